/*
 * Tests Vm110Board, which keeps the eight digital outputs of a VM110 card as one byte. It sends
 * the whole byte in a report on every call and saves it in a per-address state file, so a later
 * run starts from it. The fixture builds each run as a fresh Vm110Board over the same state
 * folder. Its device factory counts opens and can report that no card is there. The fake devices
 * it returns share the fixture's report list and unplug flag. Channel n is bit n-1 of the byte.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "base/Errors.h"
#include "link/board/Vm110Board.h"

using namespace ferovia;

namespace {

using Report = std::vector<uint8_t>;

// Stands for the USB device: keeps every output report, and can be unplugged.
struct FakeHidDevice : HidReportDevice {
    // Holds references into the fixture, so the reports and the unplug flag outlive every device
    // and program.
    FakeHidDevice(std::vector<Report>& reports, bool& unplugged, int address)
        : reports(reports), unplugged(unplugged), address(address)
    {
    }
    void writeReport(const Vm110Report& report) override
    {
        if (unplugged) throw UserError("La carte VM110 ne répond plus.");
        reports.emplace_back(report.begin(), report.end());
    }
    int cardAddress() const override { return address; }
    std::vector<Report>& reports;
    bool& unplugged;
    int address;
};

class Vm110BoardTest : public ::testing::Test {
protected:
    // The board as one run of the program sees it: a fresh layer over the
    // same state folder.
    std::unique_ptr<Vm110Board> newProgram(int address = 0)
    {
        // The factory runs only when the board needs a device, which is what the opens count
        // measures.
        return std::make_unique<Vm110Board>(
            [this, address]() -> std::unique_ptr<HidReportDevice> {
                ++opens;
                if (absent) throw UserError("Aucune carte VM110 n'est branchée.");
                return std::make_unique<FakeHidDevice>(reports, unplugged, address);
            },
            dir.path() / "state");
    }

    test::TempWorkingDir dir;
    std::vector<Report> reports;
    int opens = 0;
    bool absent = false;
    bool unplugged = false;
    // Declared after the fields newProgram uses and before board, since members initialise in
    // declaration order and board binds to *program.
    std::unique_ptr<Vm110Board> program = newProgram();
    Vm110Board& board = *program;
};

Report outputs(uint8_t digital)
{
    // Expected report: 0x05 first, the output byte second, then six zeros.
    return {0x05, digital, 0, 0, 0, 0, 0, 0};
}

}  // namespace

TEST_F(Vm110BoardTest, EachCallChangesOneOutputAndKeepsTheOthers)
{
    board.SetDigitalChannel(1);
    board.SetDigitalChannel(3);
    board.ClearDigitalChannel(1);
    board.SetDigitalChannel(8);
    board.SetDigitalChannel(8);
    board.ClearDigitalChannel(2);  // already off
    board.ClearDigitalChannel(8);
    // Worked: set 1 gives 0x01, set 3 adds 0x04 for 0x05, clear 1 leaves 0x04, and set 8 adds 0x80
    // for 0x84. Calls that change nothing still send a report, and the device is opened once for
    // all seven calls.
    EXPECT_EQ(reports, (std::vector<Report>{outputs(0x01), outputs(0x05), outputs(0x04), outputs(0x84), outputs(0x84),
                                            outputs(0x84), outputs(0x04)}));
    EXPECT_EQ(opens, 1);
}

TEST_F(Vm110BoardTest, NoBoardIsAClearMessageAndTheNextCallLooksAgain)
{
    absent = true;
    try {
        board.SetDigitalChannel(7);
        ADD_FAILURE() << "no message";
    } catch (const UserError& e) {
        EXPECT_NE(std::string(e.what()).find("VM110"), std::string::npos);
    }
    absent = false;
    board.ClearDigitalChannel(4);
    // The failed open leaves no device behind, so the next call opens again.
    EXPECT_EQ(reports, std::vector<Report>{outputs(0x00)});
    EXPECT_EQ(opens, 2);
}

TEST_F(Vm110BoardTest, AnUnpluggedBoardIsReopenedWithEveryOutputOff)
{
    board.SetDigitalChannel(5);
    unplugged = true;
    EXPECT_THROW(board.SetDigitalChannel(6), UserError);
    EXPECT_EQ(board.digitalOutputs(), 0x10);  // the refused change is not kept
    unplugged = false;
    board.SetDigitalChannel(2);
    // After the write failure the board reopens and starts from zero, so setting channel 2 sends
    // 0x02 rather than 0x12.
    EXPECT_EQ(reports, (std::vector<Report>{outputs(0x10), outputs(0x02)}));
    EXPECT_EQ(opens, 2);
}

TEST_F(Vm110BoardTest, OutputsOutliveTheProgramThatSetThem)
{
    // "board-output 3 1", then "board-output 5 1", then "board-output 3 0".
    newProgram()->SetDigitalChannel(3);
    newProgram()->SetDigitalChannel(5);
    newProgram()->ClearDigitalChannel(3);
    EXPECT_EQ(reports, (std::vector<Report>{outputs(0x04), outputs(0x14), outputs(0x10)}));
    // The state file holds the byte in decimal followed by CRLF: 0x10 is 16.
    EXPECT_EQ(dir.read("state/vm110-0.txt"), "16\r\n");

    // Each card address keeps its own outputs.
    newProgram(2)->SetDigitalChannel(1);
    newProgram(2)->SetDigitalChannel(8);
    newProgram(0)->SetDigitalChannel(1);
    // Address 2 starts at zero, while address 0 still has 0x10 from above and gains 0x01 for 0x11.
    EXPECT_EQ(std::vector<Report>(reports.begin() + 3, reports.end()),
              (std::vector<Report>{outputs(0x01), outputs(0x81), outputs(0x11)}));
}

TEST_F(Vm110BoardTest, AFaultyStateFileIsNamedAndNothingIsSent)
{
    // A number above a byte, a non-number and two values each make the file faulty. The message
    // names the file, and no report goes out.
    for (const char* content : {"300\r\n", "zz\r\n", "1,2\r\n"}) {
        dir.write("state/vm110-0.txt", content);
        try {
            newProgram()->SetDigitalChannel(1);
            ADD_FAILURE() << "no message for " << content;
        } catch (const UserError& e) {
            EXPECT_NE(std::string(e.what()).find("vm110-0.txt"), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(Vm110BoardTest, ABoardThatStoppedAnsweringIsForgottenByTheNextProgram)
{
    board.SetDigitalChannel(5);
    unplugged = true;
    EXPECT_THROW(board.SetDigitalChannel(6), UserError);
    unplugged = false;
    newProgram()->SetDigitalChannel(2);
    // The failure also affects the saved state, so a new program sends 0x02, not 0x12.
    EXPECT_EQ(reports, (std::vector<Report>{outputs(0x10), outputs(0x02)}));
}

TEST_F(Vm110BoardTest, ChannelsOutsideOneToEightAreRefusedWithoutOpeningTheBoard)
{
    for (int channel : {0, 9, -1}) {
        EXPECT_THROW(board.SetDigitalChannel(channel), UserError) << channel;
        EXPECT_THROW(board.ClearDigitalChannel(channel), UserError) << channel;
    }
    // The range is checked before the factory runs.
    EXPECT_EQ(opens, 0);
    EXPECT_TRUE(reports.empty());
}
