#include <gtest/gtest.h>

#include "TestSupport.h"
#include "base/Errors.h"
#include "run/RouteFiles.h"

using namespace ferovia;

namespace {

std::string stepLine(int address, int direction, int speed, int duration, int accessory = 0, int position = 0,
                     int sound = 0)
{
    return std::to_string(address) + "," + std::to_string(direction) + "," + std::to_string(speed) +
           ",0,0,0,0,0,0,0,0,0," + std::to_string(duration) + "," + std::to_string(accessory) + "," +
           std::to_string(position) + "," + std::to_string(sound) + "\r\n";
}

std::string messageOf(auto&& call)
{
    try {
        call();
    } catch (const UserError& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

TEST(SelectionList, RunsInFileOrderWithRepeatsAndPassesOverNothing)
{
    EXPECT_EQ(parseSelectionList("3\r\n0\r\n3\r\n", "f1.txt"), (std::vector<int16_t>{3, 0, 3}));
    EXPECT_EQ(parseSelectionList("2\r\n5\r\n\r\n\r\n", "f1.txt"), (std::vector<int16_t>{2, 5}));
}

TEST(ItineraryFile, NamesAndFileNames)
{
    EXPECT_EQ(parseItineraryFile("\"gare, quai 1\"\r\nboucle\r\n", "trajet01.txt"),
              (std::vector<std::string>{"gare, quai 1", "boucle"}));
    EXPECT_EQ(itineraryFileName(1), "trajet01.txt");
    EXPECT_EQ(itineraryFileName(9), "trajet09.txt");
    EXPECT_EQ(itineraryFileName(10), "trajet10.txt");
}

TEST(RoutePaths, NamesResolveUnderTempAndSoundsUnderSound)
{
    EXPECT_EQ(routeFilePath("gare, quai 1"), std::filesystem::path("temp/gare, quai 1.txt"));
    EXPECT_EQ(soundFilePath(3), std::filesystem::path("sound/3.wav"));
    for (const char* name : {"../f1", "a/b", "/etc/passwd", "a\\b", "..", "", "C:x"}) {
        EXPECT_NE(messageOf([&] { routeFilePath(name); }).find("refusé"), std::string::npos) << name;
    }
}

TEST(RouteFile, StepSpreadOverTwoLinesReadsAsOnLine)
{
    RouteFile oneLine = parseRouteFile(stepLine(5, 1, 12, 10, 2, 1, 3), "temp/a.txt");
    RouteFile twoLines = parseRouteFile("5,1,12,0,0,0,0,0\r\n0,0,0,0,10,2,1,3\r\n", "temp/a.txt");
    ASSERT_EQ(oneLine.StepCount, 1);
    EXPECT_EQ(twoLines.StepCount, 1);
    EXPECT_EQ(oneLine.Steps[1], twoLines.Steps[1]);
    const RouteStep& s = oneLine.Steps[1];
    EXPECT_EQ(s.Address, 5);
    EXPECT_EQ(s.Direction, 1);
    EXPECT_EQ(s.Speed, 12);
    EXPECT_EQ(s.DurationCode, 10);
    EXPECT_EQ(s.AccessoryNumber, 2);
    EXPECT_EQ(s.AccessoryPosition, 1);
    EXPECT_EQ(s.SoundNumber, 3);
    EXPECT_EQ(oneLine.Steps[0], RouteStep{});
    EXPECT_EQ(oneLine.Steps[2], RouteStep{});
}

TEST(RouteFile, HundredStepsFitWithTheEntryPastTheEnd)
{
    std::string text;
    for (int i = 0; i < 100; ++i) text += stepLine(3, 1, i % 20, 5);
    RouteFile route = parseRouteFile(text, "temp/long.txt");
    EXPECT_EQ(route.StepCount, 100);
    EXPECT_EQ(route.Steps[101], RouteStep{});
    EXPECT_EQ(messageOf([&] { parseRouteFile(text + stepLine(3, 1, 0, 5), "temp/long.txt"); }),
              "Le fichier « temp/long.txt » contient plus de 100 séquences : il est refusé.");
}

TEST(RouteFile, LoopCodesAndDetectorCodesAreAccepted)
{
    for (int code : {-5, 0, 99, 100, 101, 110, 200}) {
        EXPECT_EQ(parseRouteFile(stepLine(3, 1, 0, code), "temp/a.txt").Steps[1].DurationCode, code);
    }
}

TEST(Readers, FaultsAreRefusedWithAMessageNamingFileAndRecord)
{
    std::string hundredAndOne;
    for (int i = 0; i < 101; ++i) hundredAndOne += "1\r\n";
    std::string elevenNames;
    for (int i = 0; i < 11; ++i) elevenNames += "r" + std::to_string(i) + "\r\n";

    struct Case {
        std::string message;
        std::string expected;
    };
    const Case cases[] = {
        {messageOf([] { parseSelectionList("", "f1.txt"); }), "Le fichier « f1.txt » est vide."},
        {messageOf([] { parseItineraryFile("\r\n\r\n", "trajet02.txt"); }), "Le fichier « trajet02.txt » est vide."},
        {messageOf([] { parseRouteFile("", "temp/a.txt"); }), "Le fichier « temp/a.txt » est vide."},
        {messageOf([&] { parseSelectionList(hundredAndOne, "f1.txt"); }),
         "Le fichier « f1.txt » contient plus de 100 itinéraires : il est refusé."},
        {messageOf([&] { parseItineraryFile(elevenNames, "trajet03.txt"); }),
         "Le fichier « trajet03.txt » contient plus de 10 noms de trajet : il est refusé."},
        {messageOf([] { parseRouteFile(stepLine(3, 1, 0, 5) + "3,1,0,0,0\r\n", "temp/a.txt"); }),
         "Fichier « temp/a.txt » : l'enregistrement 2 est incomplet (5 champs sur 16)."},
        {messageOf([] { parseRouteFile(stepLine(3, 1, 0, 111), "temp/a.txt"); }),
         "Trajet « temp/a.txt », séquence 1, champ « durée » : le code 111 n'est ni une durée (moins de 100), ni "
         "100 ou 200 (boucle), ni un détecteur (101 à 110)."},
        {messageOf([] { parseRouteFile(stepLine(3, 1, 0, 5) + stepLine(3, 1, 156, 5), "temp/a.txt"); }),
         "Trajet « temp/a.txt », séquence 2, champ « vitesse » : 156 donne l'octet 256 qui ne tient pas dans un "
         "octet (0 à 255)."},
        {messageOf([] { parseRouteFile(stepLine(300, 1, 0, 5), "temp/a.txt"); }),
         "Trajet « temp/a.txt », séquence 1, champ « adresse » : 300 donne l'octet 300 qui ne tient pas dans un "
         "octet (0 à 255)."},
        {messageOf([] { parseRouteFile(stepLine(3, 1, 0, 5, 1025, 0), "temp/a.txt"); }),
         "Trajet « temp/a.txt », séquence 1, champ « numéro d'accessoire » : 1025 dépasse 1024."},
        {messageOf([] { parseRouteFile("3,1,0,7,0,0,0,0,0,0,0,0,5,0,0,0", "temp/a.txt"); }),
         "Trajet « temp/a.txt », séquence 1, champ « fonctions F0 à F4 » : 112 donne l'octet 262 qui ne tient pas "
         "dans un octet (0 à 255)."},
    };
    for (const Case& c : cases) EXPECT_EQ(c.message, c.expected);
}

TEST(Readers, MissingFilesAreNamed)
{
    test::TempWorkingDir dir;
    EXPECT_EQ(messageOf([] { readSelectionList("f1.txt"); }), "Le fichier « f1.txt » est introuvable.");
    EXPECT_EQ(messageOf([] { readRouteFile(routeFilePath("nord")); }), "Le fichier « temp/nord.txt » est introuvable.");
    dir.write("temp/nord.txt", stepLine(3, 1, 4, 5));
    EXPECT_EQ(readRouteFile(routeFilePath("nord")).StepCount, 1);
}
