#include "run/RouteFiles.h"

#include "base/Errors.h"
#include "base/TextRecord.h"
#include "link/ArduinoStation.h"
#include "link/XpressNet.h"

namespace ferovia {

namespace {

std::string quoted(const std::string& fileName)
{
    return "« " + fileName + " »";
}

void refuseEmpty(const TextRecordReader& in)
{
    if (in.atEnd()) throw UserError("Le fichier " + quoted(in.fileName()) + " est vide.");
}

void refuseOverCapacity(const TextRecordReader& in, std::size_t count, int limit, const char* what)
{
    if (count > static_cast<std::size_t>(limit)) {
        throw UserError("Le fichier " + quoted(in.fileName()) + " contient plus de " + std::to_string(limit) + " " +
                        what + " : il est refusé.");
    }
}

void checkStep(const std::string& fileName, int stepNumber, const RouteStep& s)
{
    auto refuse = [&](const char* field, const std::string& why) {
        throw UserError("Trajet " + quoted(fileName) + ", séquence " + std::to_string(stepNumber) + ", champ « " +
                        field + " » : " + why);
    };
    auto byte = [&](const char* field, int value, int sent) {
        if (sent < 0 || sent > 255) {
            refuse(field, std::to_string(value) + " donne l'octet " + std::to_string(sent) +
                              " qui ne tient pas dans un octet (0 à 255).");
        }
    };
    byte("adresse", s.Address, s.Address);
    byte("sens", s.Direction, s.Direction);
    byte("vitesse", s.Speed, speedCode(s.Speed));
    int group1 = functionGroup1Value(s.F[0], s.F[1], s.F[2], s.F[3], s.F[4]);
    int group2 = functionGroup2Value(s.F[5], s.F[6], s.F[7], s.F[8]);
    byte("fonctions F0 à F4", group1, group1Code(group1));
    byte("fonctions F5 à F8", group2, group2Code(group2));

    int code = s.DurationCode;
    if (code > kLastDetectorCode && code != kExportedLoopCode) {
        refuse("durée", "le code " + std::to_string(code) +
                            " n'est ni une durée (moins de 100), ni 100 ou 200 (boucle), ni un détecteur (101 à 110).");
    }
    if (s.AccessoryNumber > kMaxAccessoryNumber) {
        refuse("numéro d'accessoire",
               std::to_string(s.AccessoryNumber) + " dépasse " + std::to_string(kMaxAccessoryNumber) + ".");
    }
    if (s.AccessoryNumber > 0) {
        // The run sends the activate request.
        byte("position d'accessoire", s.AccessoryPosition,
             accessoryRequestSecondByte(s.AccessoryNumber, s.AccessoryPosition, true));
    }
}

}  // namespace

std::filesystem::path routeFilePath(const std::string& routeName)
{
    bool leaves = routeName.empty() || routeName == "." || routeName == ".." ||
                  routeName.find_first_of(std::string("/\\:\0", 4)) != std::string::npos;
    if (leaves) {
        throw UserError("Le nom de trajet « " + shownField(routeName) +
                        " » est refusé : il doit désigner un fichier du dossier " + kRouteFolder + ", sans chemin.");
    }
    return std::filesystem::path(kRouteFolder) / (routeName + kRouteFileExtension);
}

std::vector<int16_t> parseSelectionList(std::string_view text, const std::string& fileName)
{
    TextRecordReader in(std::string(text), fileName);
    refuseEmpty(in);
    std::vector<int16_t> entries;
    while (!in.atEnd()) {
        refuseOverCapacity(in, entries.size() + 1, kMaxSelectionEntries, "itinéraires");
        entries.push_back(in.readInt16());
    }
    return entries;
}

std::vector<std::string> parseItineraryFile(std::string_view text, const std::string& fileName)
{
    TextRecordReader in(std::string(text), fileName);
    refuseEmpty(in);
    std::vector<std::string> names;
    while (!in.atEnd()) {
        refuseOverCapacity(in, names.size() + 1, kMaxItineraryNames, "noms de trajet");
        names.push_back(in.readString());
    }
    return names;
}

RouteStep readRouteStep(TextRecordReader& in, int stepNumber)
{
    const std::string& fileName = in.fileName();
    RouteStep step;
    std::size_t first = in.fieldNumber();
    int16_t values[kRouteStepFields];
    for (int k = 0; k < kRouteStepFields; ++k) {
        if (in.atEnd()) {
            throw UserError("Fichier " + quoted(fileName) + " : l'enregistrement " + std::to_string(stepNumber) +
                            " est incomplet (" + std::to_string(in.fieldNumber() - first) + " champs sur " +
                            std::to_string(kRouteStepFields) + ").");
        }
        values[k] = in.readInt16();
    }
    step.Address = values[0];
    step.Direction = values[1];
    step.Speed = values[2];
    for (int f = 0; f < 9; ++f) step.F[f] = values[3 + f];
    step.DurationCode = values[12];
    step.AccessoryNumber = values[13];
    step.AccessoryPosition = values[14];
    step.SoundNumber = values[15];
    checkStep(fileName, stepNumber, step);
    return step;
}

std::array<int16_t, kRouteStepFields> routeStepFields(const RouteStep& s)
{
    return {s.Address,
            s.Direction,
            s.Speed,
            s.F[0],
            s.F[1],
            s.F[2],
            s.F[3],
            s.F[4],
            s.F[5],
            s.F[6],
            s.F[7],
            s.F[8],
            s.DurationCode,
            s.AccessoryNumber,
            s.AccessoryPosition,
            s.SoundNumber};
}

void writeRouteStep(TextRecordWriter& out, const RouteStep& step)
{
    for (int16_t field : routeStepFields(step)) out.integer(field);
    out.endRecord();
}

RouteFile parseRouteFile(std::string_view text, const std::string& fileName)
{
    TextRecordReader in(std::string(text), fileName);
    refuseEmpty(in);
    RouteFile route;
    int count = 0;
    while (!in.atEnd()) {
        ++count;
        if (count > kMaxRouteSteps) {
            throw UserError("Le fichier " + quoted(fileName) + " contient plus de " + std::to_string(kMaxRouteSteps) +
                            " séquences : il est refusé.");
        }
        route.Steps[count] = readRouteStep(in, count);
    }
    route.StepCount = static_cast<int16_t>(count);
    return route;
}

std::vector<int16_t> readSelectionList(const std::filesystem::path& path)
{
    return parseSelectionList(readDataFile(path, kMaxDataFileBytes), shownFileName(path));
}

std::vector<std::string> readItineraryFile(const std::filesystem::path& path)
{
    return parseItineraryFile(readDataFile(path, kMaxDataFileBytes), shownFileName(path));
}

RouteFile readRouteFile(const std::filesystem::path& path)
{
    return parseRouteFile(readDataFile(path, kMaxDataFileBytes), shownFileName(path));
}

}  // namespace ferovia
