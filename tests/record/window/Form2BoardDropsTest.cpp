// The drops on "Canton 4" and "Canton 7" of the recording window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QGroupBox>
#include <QMessageBox>
#include <QMimeData>
#include <QRadioButton>

#include "TestSupport.h"
#include "Timeline.h"
#include "base/EscapeKey.h"
#include "record/window/BoardDrops.h"
#include "record/window/Form2.h"

using namespace ferovia;
using namespace ferovia::test;

namespace {

class Form2Drops : public ::testing::Test {
protected:
    // Drags the control onto the frame as Qt delivers it: enter, then drop.
    // Returns whether the frame took the drag.
    bool drop(const char* frameName, std::unique_ptr<QMimeData> data)
    {
        auto* frame = form.findChild<QGroupBox*>(QString::fromUtf8(frameName));
        EXPECT_NE(frame, nullptr) << frameName;
        if (!frame || !frame->acceptDrops()) return false;
        QPoint inside(frame->width() / 2, frame->height() / 2);
        QDragEnterEvent enter(inside, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(QPointF(inside), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame, &dropped);
        return dropped.isAccepted();
    }
    std::unique_ptr<QMimeData> dragOf(const char* control)
    {
        QWidget* w = form.findChild<QWidget*>(QString::fromUtf8(control));
        EXPECT_NE(w, nullptr) << control;
        return std::unique_ptr<QMimeData>(controlDragData(*w));
    }

    TempWorkingDir dir;
    VirtualClock clock;
    Timeline timeline{clock};
    FakeBoard board{timeline};
    EscapeLatch escape;
    RecordingSound sound{clock};
    Form2 form{RecordingWindowServices{
        clock, clock, escape, sound, [](int) -> std::unique_ptr<StationPort> { throw UserError("pas de port"); },
        []() -> std::optional<int16_t> { return std::nullopt; }, [](int16_t) {}, [] {}, dir.path(), &board}};
};

}  // namespace

TEST_F(Form2Drops, Canton4SwitchesOutput4OffAndCanton7Output7On)
{
    EXPECT_TRUE(drop("Frame7", dragOf("Frame5ON")));
    EXPECT_TRUE(drop("Frame10", dragOf("Frame4ON")));
    EXPECT_TRUE(drop("Frame7", dragOf("Frame10OFF")));
    EXPECT_EQ(timeline.entries,
              (std::vector<std::string>{"0.000 board clear 4", "0.000 board set 7", "0.000 board clear 4"}));
}

TEST_F(Form2Drops, OtherFramesAndForeignDragsDoNothing)
{
    for (const char* frame : {"Frame4", "Frame5", "Frame6", "Frame8", "Frame9", "Frame11", "Frame12"}) {
        EXPECT_FALSE(drop(frame, dragOf("Frame5ON"))) << frame;
    }
    auto file = std::make_unique<QMimeData>();
    file->setText("/home/moi/trajet.txt");
    EXPECT_FALSE(drop("Frame7", std::move(file)));
    EXPECT_TRUE(timeline.entries.empty());
}

TEST_F(Form2Drops, NoBoardIsToldAndNothingBreaks)
{
    board.missing = true;
    EXPECT_TRUE(drop("Frame10", dragOf("Frame6OFF")));
    QStringList texts;
    for (QMessageBox* box : form.findChildren<QMessageBox*>()) texts << box->text();
    EXPECT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.join("").contains("VM110")) << texts.join("").toStdString();
    board.missing = false;
    EXPECT_TRUE(drop("Frame10", dragOf("Frame6OFF")));
    EXPECT_EQ(timeline.entries, std::vector<std::string>{"0.000 board set 7"});
}
