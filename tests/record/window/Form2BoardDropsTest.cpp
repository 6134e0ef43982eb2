// The drops on "Canton 4" and "Canton 7" of the recording window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QGroupBox>
#include <QMessageBox>
#include <QMimeData>
#include <QRadioButton>
#include <system_error>
#include <utility>

#include "HardwareTrace.h"
#include "TestSupport.h"
#include "base/EscapeKey.h"
#include "record/window/BoardDrops.h"
#include "record/window/Form2.h"

using namespace ferovia;
using namespace ferovia::test;

namespace {

// Each test gets its own working folder, virtual clock, trace and fake board. The form is declared
// last because its services refer to the clock, latch, sound and board, and members are built in
// declaration order.
class Form2Drops : public ::testing::Test {
protected:
    // Drags the control onto the frame of the window (the fixture's form by
    // default) as Qt delivers it: enter, then drop. Returns whether the frame
    // took the drag.
    bool drop(const char* frameName, std::unique_ptr<QMimeData> data, QWidget* window = nullptr)
    {
        auto* frame = (window ? *window : form).findChild<QGroupBox*>(QString::fromUtf8(frameName));
        EXPECT_NE(frame, nullptr) << frameName;
        // A frame that does not take drops gets no events and counts as refused.
        if (!frame || !frame->acceptDrops()) return false;
        QPoint inside(frame->width() / 2, frame->height() / 2);
        QDragEnterEvent enter(inside, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame, &enter);
        // As in Qt, a drop follows only an accepted enter, so a refused enter ends the drag here.
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(QPointF(inside), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame, &dropped);
        return dropped.isAccepted();
    }
    // The pointer from controlDragData is adopted, so the drag data is deleted once the drop that
    // receives it returns.
    std::unique_ptr<QMimeData> dragOf(const char* control)
    {
        QWidget* w = form.findChild<QWidget*>(QString::fromUtf8(control));
        EXPECT_NE(w, nullptr) << control;
        return std::unique_ptr<QMimeData>(controlDragData(*w));
    }

    TempWorkingDir dir;
    VirtualClock clock;
    // The trace stamps each board call with the virtual clock. No test here advances that clock,
    // hence 0.000 in every entry.
    HardwareTrace trace{clock};
    FakeBoard board{trace};
    EscapeLatch escape;
    RecordingSound sound{clock};
    Form2 form{RecordingWindowServices{
        clock, clock, escape, sound, [](int) -> std::unique_ptr<StationPort> { throw UserError("pas de port"); },
        []() -> std::optional<int16_t> { return std::nullopt; }, [](int16_t) {}, [] {}, &board}};
};

}  // namespace

// Frame k+4 is titled Canton k+1, so Frame7 is Canton 4 and Frame10 is Canton 7. The target frame
// alone decides the call, whichever button the drag came from.
TEST_F(Form2Drops, Canton4SwitchesOutput4OffAndCanton7Output7On)
{
    EXPECT_TRUE(drop("Frame7", dragOf("Frame5ON")));
    EXPECT_TRUE(drop("Frame10", dragOf("Frame4ON")));
    EXPECT_TRUE(drop("Frame7", dragOf("Frame10OFF")));
    EXPECT_EQ(trace.entries,
              (std::vector<std::string>{"0.000 board clear 4", "0.000 board set 7", "0.000 board clear 4"}));
}

TEST_F(Form2Drops, OtherFramesAndForeignDragsDoNothing)
{
    // The other Canton frames and both option frames refuse the drag, and no board call is made.
    for (const char* frame : {"Frame4", "Frame5", "Frame6", "Frame8", "Frame9", "Frame11", "Frame12"}) {
        EXPECT_FALSE(drop(frame, dragOf("Frame5ON"))) << frame;
    }
    // Mime data that no control built, holding only text, is refused even by Canton 4.
    auto file = std::make_unique<QMimeData>();
    file->setText("/home/moi/trajet.txt");
    EXPECT_FALSE(drop("Frame7", std::move(file)));
    EXPECT_TRUE(trace.entries.empty());
}

TEST_F(Form2Drops, NoBoardIsToldAndNothingBreaks)
{
    // With the board missing, the drop is still taken and one message naming the VM110 is shown.
    // Once the board is back, the same drop reaches it and only that call is traced.
    board.missing = true;
    EXPECT_TRUE(drop("Frame10", dragOf("Frame6OFF")));
    QStringList texts;
    for (QMessageBox* box : form.findChildren<QMessageBox*>()) texts << box->text();
    EXPECT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.join("").contains("VM110")) << texts.join("").toStdString();
    board.missing = false;
    EXPECT_TRUE(drop("Frame10", dragOf("Frame6OFF")));
    EXPECT_EQ(trace.entries, std::vector<std::string>{"0.000 board set 7"});
}

// A board whose library fails in a way nobody planned: told in French, and the
// next drop still reaches the board.
TEST_F(Form2Drops, AnUnexpectedBoardFailureIsToldAndNothingBreaks)
{
    struct FailingOnce : k8055d {
        k8055d& board;
        bool failed = false;
        explicit FailingOnce(k8055d& b) : board(b) {}
        void SetDigitalChannel(int32_t channel) override
        {
            // std::exchange returns the old flag and sets it, so only the first set throws an EIO
            // system error, before reaching the wrapped board.
            if (!std::exchange(failed, true)) throw std::system_error(EIO, std::generic_category(), "hid_write");
            board.SetDigitalChannel(channel);
        }
        void ClearDigitalChannel(int32_t channel) override { board.ClearDigitalChannel(channel); }
    } failing(board);
    // The unused services are null and the board is the wrapper; the fixture's trace still records
    // what the wrapper forwards.
    Form2 other{RecordingWindowServices{clock, clock, escape, sound, nullptr, nullptr, nullptr, nullptr, &failing}};
    EXPECT_TRUE(drop("Frame10", dragOf("Frame6OFF"), &other));
    EXPECT_TRUE(drop("Frame10", dragOf("Frame6OFF"), &other));
    QStringList texts;
    for (QMessageBox* box : other.findChildren<QMessageBox*>()) texts << box->text();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(
        texts[0].startsWith(QStringLiteral("L'action s'est arrêtée sur une erreur inattendue\u00A0: hid_write")))
        << texts[0].toStdString();
    EXPECT_EQ(trace.entries, std::vector<std::string>{"0.000 board set 7"});
}
