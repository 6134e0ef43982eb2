/*
 * Keeps the interface choices and the two COM numbers in small text files. Reading checks that the
 * file exists, reads it whole within kMaxSettingsFileBytes and parses comma-separated 16-bit
 * integers with TextRecordReader. Writing builds one record with TextRecordWriter and replaces the
 * file atomically under LayoutLock. The two choose functions hold the lock across a read and the
 * write that follows it.
 */
#include "run/Settings.h"

#include <filesystem>

#include "base/AtomicFile.h"
#include "base/Errors.h"
#include "base/FrenchText.h"
#include "base/LayoutLock.h"
#include "base/TextRecord.h"

namespace ferovia {

namespace {

std::optional<int16_t> readPortFile(const char* fileName)
{
    std::error_code ec;
    // A failed existence check leaves ec set and reads as a missing file, so the result is no COM
    // number rather than an error.
    if (!std::filesystem::exists(fileName, ec)) return std::nullopt;
    TextRecordReader in(readDataFile(fileName, kMaxSettingsFileBytes), fileName);
    // An empty file also gives no number, and only the first integer of the record is read.
    if (in.atEnd()) return std::nullopt;
    return in.readInt16();
}

void writePortFile(const char* fileName, int16_t comNumber)
{
    const LayoutLock lock;
    writeFileAtomically(fileName, TextRecordWriter().integer(comNumber).endRecord().text());
}

}  // namespace

InterfaceSettings ReadInterfaceSettings()
{
    std::error_code ec;
    if (!std::filesystem::exists(kConfigFile, ec)) return {};
    try {
        TextRecordReader in(readDataFile(kConfigFile, kMaxSettingsFileBytes), kConfigFile);
        InterfaceSettings settings;
        settings.StationKind = static_cast<StationKind>(in.readInt16());
        settings.FeedbackKind = static_cast<FeedbackKind>(in.readInt16());
        return settings;
    } catch (const UserError& e) {
        throw UserError(std::string(e.what()) + "\nLe fichier " + guillemets(kConfigFile) +
                        " doit contenir deux nombres entiers séparés par une virgule : le type de centrale puis "
                        "le type de rétrosignalisation (par exemple 1,2). Corrigez-le ou supprimez-le ; il n'a "
                        "pas été modifié.");
    }
}

void WriteInterfaceSettings(const InterfaceSettings& settings)
{
    // The record is built before the lock is taken, so the lock covers only the write.
    TextRecordWriter line;
    line.integer(static_cast<int16_t>(settings.StationKind))
        .integer(static_cast<int16_t>(settings.FeedbackKind))
        .endRecord();
    const LayoutLock lock;
    writeFileAtomically(kConfigFile, line.text());
}

InterfaceSettings chooseStationKind(StationKind kind)
{
    const LayoutLock lock;  // from the reading to the writing
    InterfaceSettings settings = ReadInterfaceSettings();
    settings.StationKind = kind;
    WriteInterfaceSettings(settings);
    return settings;
}

InterfaceSettings chooseFeedbackKind(FeedbackKind kind)
{
    const LayoutLock lock;  // from the reading to the writing
    InterfaceSettings settings = ReadInterfaceSettings();
    settings.FeedbackKind = kind;
    WriteInterfaceSettings(settings);
    return settings;
}

std::optional<int16_t> readStationPortNumber()
{
    return readPortFile(kStationPortFile);
}
void writeStationPortNumber(int16_t comNumber)
{
    writePortFile(kStationPortFile, comNumber);
}
std::optional<int16_t> readRecordingPortNumber()
{
    return readPortFile(kRecordingPortFile);
}
void writeRecordingPortNumber(int16_t comNumber)
{
    writePortFile(kRecordingPortFile, comNumber);
}

}  // namespace ferovia
