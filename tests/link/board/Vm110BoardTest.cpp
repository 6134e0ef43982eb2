#include <gtest/gtest.h>

#include "base/Errors.h"
#include "link/board/Vm110Board.h"

using namespace ferovia;

namespace {

using Report = std::vector<uint8_t>;

// Stands for the USB device: keeps every output report, and can be unplugged.
struct FakeHidDevice : HidReportDevice {
    explicit FakeHidDevice(std::vector<Report>& reports, bool& unplugged) : reports(reports), unplugged(unplugged) {}
    void writeReport(const Vm110Report& report) override
    {
        if (unplugged) throw UserError("La carte VM110 ne répond plus.");
        reports.emplace_back(report.begin(), report.end());
    }
    std::vector<Report>& reports;
    bool& unplugged;
};

class Vm110BoardTest : public ::testing::Test {
protected:
    Vm110Board board{[this]() -> std::unique_ptr<HidReportDevice> {
        ++opens;
        if (absent) throw UserError("Aucune carte VM110 n'est branchée.");
        return std::make_unique<FakeHidDevice>(reports, unplugged);
    }};
    std::vector<Report> reports;
    int opens = 0;
    bool absent = false;
    bool unplugged = false;
};

Report outputs(uint8_t digital)
{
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
    EXPECT_EQ(reports, (std::vector<Report>{outputs(0x10), outputs(0x02)}));
    EXPECT_EQ(opens, 2);
}

TEST_F(Vm110BoardTest, ChannelsOutsideOneToEightAreRefusedWithoutOpeningTheBoard)
{
    for (int channel : {0, 9, -1}) {
        EXPECT_THROW(board.SetDigitalChannel(channel), UserError) << channel;
        EXPECT_THROW(board.ClearDigitalChannel(channel), UserError) << channel;
    }
    EXPECT_EQ(opens, 0);
    EXPECT_TRUE(reports.empty());
}
