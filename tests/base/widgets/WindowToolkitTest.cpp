// The windows' shared toolkit: the error boundary that keeps every exception
// inside the slot that threw it, captions by window name, and twips.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <new>
#include <stdexcept>

#include "WindowTestSupport.h"
#include "base/Errors.h"
#include "base/widgets/ErrorBoundary.h"
#include "base/widgets/Messages.h"
#include "base/widgets/Twips.h"
#include "base/widgets/WidgetCaptions.h"

namespace ferovia::test {
namespace {

// One kind of exception, with the text the boundary must produce from each of its two entry
// points.
struct Thrown {
    const char* label;
    std::function<void()> work;
    QString told;                 // with the unnamed operation
    QString toldForTheOperation;  // with "La commande"
};

// The boundary tells four kinds apart: a UserError keeps its own text, with only its spacing
// changed; any std::exception gets its what() after a prefix naming the operation; anything else
// gets "sans description".
const Thrown kThrown[] = {
    {"UserError", [] { throw UserError("Le fichier « f1.txt » est vide."); },
     QStringLiteral("Le fichier «\u00A0f1.txt\u00A0» est vide."),
     QStringLiteral("Le fichier «\u00A0f1.txt\u00A0» est vide.")},
    {"std::exception", [] { throw std::runtime_error("disque plein"); },
     QStringLiteral("L'action s'est arrêtée sur une erreur inattendue\u00A0: disque plein"),
     QStringLiteral("La commande s'est arrêtée sur une erreur inattendue\u00A0: disque plein")},
    {"std::bad_alloc", [] { throw std::bad_alloc(); },
     QStringLiteral("L'action s'est arrêtée sur une erreur inattendue\u00A0: std::bad_alloc"),
     QStringLiteral("La commande s'est arrêtée sur une erreur inattendue\u00A0: std::bad_alloc")},
    {"not a std::exception", [] { throw 42; },
     QStringLiteral("L'action s'est arrêtée sur une erreur inattendue, sans description."),
     QStringLiteral("La commande s'est arrêtée sur une erreur inattendue, sans description.")},
};

TEST(ErrorBoundary, EveryExceptionIsToldInFrenchAndGoesNoFurther)
{
    for (const Thrown& t : kThrown) {
        SCOPED_TRACE(t.label);
        QWidget window;
        // attempt returns false when the work threw, and the text is queued on the window, where
        // takeMessages collects it.
        EXPECT_FALSE(attempt(&window, t.work));
        EXPECT_EQ(takeMessages(window), QStringList({t.told}));

        QStringList told;
        // attemptTelling hands the text to the given teller instead of a window, and "La commande"
        // replaces "L'action" in the prefix; a UserError's text is the same under both.
        EXPECT_FALSE(
            attemptTelling([&told](const QString& text) { told << text; }, QStringLiteral("La commande"), t.work));
        EXPECT_EQ(told, QStringList({t.toldForTheOperation}));
    }
    QWidget window;
    int runs = 0;
    // When nothing throws, the work runs exactly once, attempt returns true and no message is
    // queued.
    EXPECT_TRUE(attempt(&window, [&runs] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(takeMessages(window).isEmpty());
}

// A text composed with plain spaces reads in French typography in the box.
TEST(UserMessage, TheBoxKeepsTheSignsWithTheirWords)
{
    QWidget window;
    // The plain spaces before ':', ';' and '?' and inside « » come out as no-break spaces
    // (U+00A0), as the expected string shows.
    showUserMessage(&window, QStringLiteral("Port COM4 : refusé ; « dialout » ?"));
    EXPECT_EQ(takeMessages(window),
              QStringList({QStringLiteral("Port COM4\u00A0: refusé\u00A0; «\u00A0dialout\u00A0»\u00A0?")}));
}

// As the windows use it: a button's slot that throws shows its message, and
// the window goes on answering its buttons.
TEST(ErrorBoundary, AGuardedSlotThatThrowsLeavesTheWindowWorking)
{
    QWidget window;
    auto* failing = new QPushButton(QStringLiteral("Échoue"), &window);
    auto* working = new QPushButton(QStringLiteral("Marche"), &window);
    int worked = 0;
    // guarded turns the callable into a slot for connect, so each click runs it inside the
    // boundary.
    QObject::connect(failing, &QPushButton::clicked, &window,
                     guarded(&window, [] { throw std::logic_error("état imprévu"); }));
    QObject::connect(working, &QPushButton::clicked, &window, guarded(&window, [&worked] { ++worked; }));

    // Two clicks give two messages, so a slot that threw still runs on the next click.
    failing->click();
    failing->click();
    working->click();
    EXPECT_EQ(takeMessages(window),
              QStringList(2, QStringLiteral("L'action s'est arrêtée sur une erreur inattendue\u00A0: état imprévu")));
    EXPECT_EQ(worked, 1);
}

// Both the teller and the work throw; the call still returns false, and neither exception leaves
// it.
TEST(ErrorBoundary, AFailingTellerIsDropped)
{
    EXPECT_FALSE(attemptTelling([](const QString&) { throw std::runtime_error("pas d'affichage"); }, kUnnamedOperation,
                                [] { throw 1; }));
}

TEST(NamedWindowCaptions, SetTheLabelOfTheWindowOfThatNameWhileItExists)
{
    // The window is on the heap so that it can be deleted partway through the test.
    auto* recording = new QWidget;
    recording->setObjectName(QStringLiteral("Form2"));
    auto* label38 = new QLabel(QStringLiteral("Label38"), recording);
    label38->setObjectName(QStringLiteral("Label38"));
    QWidget other;
    other.setObjectName(QStringLiteral("Form1"));
    auto* otherLabel = new QLabel(QStringLiteral("Label38"), &other);
    otherLabel->setObjectName(QStringLiteral("Label38"));

    // Windows are found by object name; Form1 holds a label with the same name, to show that only
    // Form2 is touched.
    NamedWindowCaptions captions(QStringLiteral("Form2"));
    captions.setCaption("Label38", "12");
    // A label name that matches nothing is ignored.
    captions.setCaption("NoSuchLabel", "x");
    EXPECT_EQ(label38->text(), "12");
    EXPECT_EQ(otherLabel->text(), "Label38");

    // An empty window name reaches neither window.
    NamedWindowCaptions(QString()).setCaption("Label38", "13");
    EXPECT_EQ(label38->text(), "12");
    EXPECT_EQ(otherLabel->text(), "Label38");

    delete recording;  // the window gone: the caption goes nowhere
    // With Form2 deleted, the caption reaches no label, and Form1's label is still unchanged.
    captions.setCaption("Label38", "14");
    EXPECT_EQ(otherLabel->text(), "Label38");
}

TEST(Twips, FifteenToAPixelRoundedToTheNearest)
{
    // Fifteen twips make one pixel, rounded to the nearest: 7/15≈0.47 gives 0, 8/15≈0.53 gives 1,
    // 22 gives 1 and 23 gives 2; 13455/15 is exactly 897.
    const std::pair<int, int> cases[] = {{0, 0}, {7, 0}, {8, 1}, {15, 1}, {22, 1}, {23, 2}, {13455, 897}};
    for (auto [twips, pixels] : cases) EXPECT_EQ(fromTwips(twips), pixels) << twips;
    // Each value is converted alone into QRect's left, top, width and height: 120→8, 1080→72,
    // 1695→113, 855→57.
    EXPECT_EQ(twipsRect(120, 1080, 1695, 855), QRect(8, 72, 113, 57));
}

}  // namespace
}  // namespace ferovia::test
