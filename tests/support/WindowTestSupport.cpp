/*
 * Registers a gtest global environment that builds one QApplication before any test and deletes it
 * after all. It offers helpers that read what windows show, collect their message boxes,
 * screenshot them, script the answers to their questions and set environment variables for one
 * scope. ScriptedQuestions hands out three callbacks that pull answers from its queues through
 * nextAnswer and log every question asked.
 */
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <cstdlib>

namespace ferovia::test {

namespace {

// One QApplication for every test of the program.
class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // A platform already set in the environment wins; otherwise windows draw offscreen with no
        // display needed.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // argc and argv are static because QApplication keeps referring to them for its whole
        // life.
        static int argc = 1;
        static char name[] = "ferovia_window_tests";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override { delete app_; }

private:
    QApplication* app_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace

QString captionOf(QWidget* w)
{
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    return QString();
}

QStringList takeMessages(QWidget& window)
{
    // Runs pending events first, so boxes opened by queued work exist before the search.
    QCoreApplication::processEvents();
    QStringList texts;
    for (QMessageBox* box : window.findChildren<QMessageBox*>()) {
        texts << box->text();
        // Deleting each box removes it from window, so a later call returns only newer messages.
        delete box;
    }
    return texts;
}

std::filesystem::path screenshot(QWidget& window, const std::string& name)
{
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "ferovia-screenshots";
    std::filesystem::create_directories(folder);
    std::filesystem::path file = folder / (name + ".png");
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.grab().save(QString::fromStdString(file.string()))) << file;
    return file;
}

QStringList visibleWindows()
{
    QStringList names;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) names << w->objectName();
    }
    // Sorted, so results do not depend on the order windows were created.
    names.sort();
    return names;
}

namespace {

// The next answer of answers to question, kept in asked; none left fails the
// test and gives unanswered.
template <typename Answer>
Answer nextAnswer(std::deque<Answer>& answers, QStringList& asked, const QString& question, Answer unanswered)
{
    asked << question;
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << question.toStdString();
        return unanswered;
    }
    Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

}  // namespace

Questions ScriptedQuestions::questions()
{
    return {[this](QWidget*, const QString& question, const QString&) {
                return nextAnswer(texts, asked, question, std::optional<QString>());
            },
            [this](QWidget*, const QString& question, const QStringList& buttons) {
                // Out of choices, the last button is taken: with three buttons, index 2.
                return nextAnswer(choices, asked, question, static_cast<int>(buttons.size()) - 1);
            },
            [this](QWidget*, const QString& question, FolderUse) {
                return nextAnswer(folders, asked, question, std::optional<QString>());
            }};
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name)
{
    // The old value is copied at once, since setenv may reuse the storage getenv pointed to.
    if (const char* old = std::getenv(name)) previous_ = old;
    ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (previous_) {
        ::setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

}  // namespace ferovia::test
