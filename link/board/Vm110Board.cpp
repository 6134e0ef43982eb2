/*
 * Drives the VM110 outputs one bit at a time while each HID report sets all eight, so the byte is
 * kept in memory and in a state file per card address. The first call opens the board and loads
 * the byte; each call then changes one bit, sends the whole byte and replaces the file.
 */
#include "link/board/Vm110Board.h"

#include <string>
#include <system_error>

#include "base/AtomicFile.h"
#include "base/Errors.h"
#include "base/TextRecord.h"

namespace ferovia {

namespace {

// The byte the state file keeps; 0 (all off) when there is none.
uint8_t keptOutputs(const std::filesystem::path& file)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return 0;
    try {
        TextRecordReader reader(readDataFile(file, kMaxSettingsFileBytes), file.string());
        int16_t outputs = reader.readInt16();
        // Only a single value from 0 to 255 passes; 300 or a second record stops the call before
        // anything is sent.
        if (outputs < 0 || outputs > 255 || !reader.atEnd()) throw UserError("un octet 0 à 255 est attendu");
        return static_cast<uint8_t>(outputs);
    } catch (const UserError& e) {
        throw UserError("Le fichier d'état de la carte VM110 « " + file.string() + " » est illisible (" + e.what() +
                        ") : supprimez-le, les sorties repartiront toutes éteintes. Rien n'a été envoyé.");
    }
}

void keepOutputs(const std::filesystem::path& file, uint8_t outputs)
{
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    try {
        writeFileAtomically(file, TextRecordWriter().integer(outputs).endRecord().text());
    } catch (const UserError& e) {
        throw UserError(std::string("La sortie de la carte VM110 a changé, mais son état n'a pas pu être gardé : ") +
                        e.what() + " La prochaine commande pourrait changer les autres sorties.");
    }
}

}  // namespace

Vm110Report vm110OutputReport(uint8_t digitalOutputs)
{
    return {kVm110SetOutputs, digitalOutputs, 0, 0, 0, 0, 0, 0};
}

std::filesystem::path vm110StateFile(const std::filesystem::path& stateFolder, int cardAddress)
{
    return stateFolder / ("vm110-" + std::to_string(cardAddress) + ".txt");
}

void Vm110Board::SetDigitalChannel(int32_t channel)
{
    writeOutputs(channel, true);
}

void Vm110Board::ClearDigitalChannel(int32_t channel)
{
    writeOutputs(channel, false);
}

void Vm110Board::writeOutputs(int32_t channel, bool on)
{
    if (channel < 1 || channel > 8) {
        throw UserError("La carte VM110 n'a pas de sortie " + std::to_string(channel) + " (sorties 1 à 8).");
    }
    if (!device_) {
        std::unique_ptr<HidReportDevice> device = open_();
        // The byte is read before device_ is set, so a faulty file leaves the board closed and the
        // next call tries again.
        outputs_ = keptOutputs(vm110StateFile(stateFolder_, device->cardAddress()));
        device_ = std::move(device);
    }
    const std::filesystem::path file = vm110StateFile(stateFolder_, device_->cardAddress());
    // Channel 3 gives bit 0x04; clearing it from 0x0F leaves 0x0B.
    uint8_t bit = static_cast<uint8_t>(1u << (channel - 1));
    uint8_t outputs = on ? (outputs_ | bit) : (outputs_ & ~bit);
    try {
        device_->writeReport(vm110OutputReport(outputs));
    } catch (const UserError&) {
        // A board that refused the report is taken to have lost its outputs: closing it and
        // removing the file makes the reopen start from all off.
        device_.reset();
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        throw;
    }
    // Set only after the report went out, so a failing keepOutputs still leaves outputs_ matching
    // the board.
    outputs_ = outputs;
    keepOutputs(file, outputs);
}

}  // namespace ferovia
