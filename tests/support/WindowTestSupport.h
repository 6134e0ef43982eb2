#pragma once
// Helpers for the window tests: one QApplication on the offscreen platform for
// the whole test program (linking these helpers brings it), controls found by name, the messages a window showed,
// screenshots for review, and environment variables set for one test.
#include <gtest/gtest.h>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>

#include "base/widgets/Questions.h"

namespace ferovia::test {

// The control of that objectName among window's children; fails the test when
// there is none.
template <class T>
T* control(QWidget& window, const char* name)
{
    T* found = window.findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << "no control " << name;
    return found;
}

// The text a control shows: a label's caption, a button's or a field's text,
// a frame's title.
QString captionOf(QWidget* w);

// The texts of the message boxes that window opened, oldest first; the boxes
// are closed. Lets pending events run first.
QStringList takeMessages(QWidget& window);

// Saves a picture of the window under <temp>/ferovia-screenshots/<name>.png and
// returns the path.
std::filesystem::path screenshot(QWidget& window, const std::string& name);

// The top-level windows now shown, by objectName.
QStringList visibleWindows();

// The questions of a window answered by the test: each question asked is
// kept in asked, and answered from the front of texts (a text typed, or none
// for a cancel), choices (the index of the button chosen) or folders (a path,
// or none for a cancel). A question with
// no answer left fails the test and is cancelled.
struct ScriptedQuestions {
    std::deque<std::optional<QString>> texts;
    std::deque<int> choices;
    std::deque<std::optional<QString>> folders;
    QStringList asked;
    // Bound to this object, which must outlive the window.
    Questions questions();
};

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();

private:
    std::string name_;
    std::optional<std::string> previous_;
};

}  // namespace ferovia::test
