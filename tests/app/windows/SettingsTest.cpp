// The hardware settings: config.txt through the "Système" menu and the window
// changes each choice makes, the station port field and its file.
#include <fcntl.h>
#include <sys/stat.h>

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "app/windows/Form1.h"
#include "base/Errors.h"
#include "run/Settings.h"

namespace ferovia::test {
namespace {

// What the menu choices change in the window.
struct HardwareView {
    // Caption of Label19, which names the station port field; the station's kind sets it.
    std::string label19;
    bool stationPortShown;  // Label19, Text1 and Command2 alike
    std::string stationName;
    bool stationGroup;
    std::string label39;
    bool feedbackPortShown;  // Label39 and the feedback group alike
    bool command5;
    std::string feedbackName;
    // The defaulted comparison checks all eight fields, so one EXPECT_EQ between views catches a
    // change in any caption, name or shown flag.
    bool operator==(const HardwareView&) const = default;
};

// Lets gtest print both views when a comparison fails; the bools print as 1 or 0, since no
// boolalpha is set.
std::ostream& operator<<(std::ostream& out, const HardwareView& v)
{
    return out << "{" << v.label19 << "," << v.stationPortShown << "," << v.stationName << "," << v.stationGroup
               << " | " << v.label39 << "," << v.feedbackPortShown << "," << v.command5 << "," << v.feedbackName << "}";
}

// Uses isHidden rather than isVisible so the view can be read from a form that was never shown.
// The controls that must move together are checked here, and one flag stands for each set in the
// returned view.
HardwareView viewOf(Form1& form)
{
    auto shown = [&form](const char* name) { return !control<QWidget>(form, name)->isHidden(); };
    bool label19 = shown("Label19");
    EXPECT_EQ(shown("Text1"), label19);
    EXPECT_EQ(shown("Command2"), label19);
    bool label39 = shown("Label39");
    EXPECT_EQ(shown("FeedbackGroup"), label39);
    return {captionOf(control<QLabel>(form, "Label19")).toStdString(),
            label19,
            captionOf(control<QLabel>(form, "StationName")).toStdString(),
            shown("StationGroup"),
            captionOf(control<QLabel>(form, "Label39")).toStdString(),
            label39,
            shown("Command5"),
            captionOf(control<QLabel>(form, "FeedbackName")).toStdString()};
}

// The window as designed: every control shown, both kind names blank, and Label39 still bearing
// its own name as caption.
const HardwareView kDesign{"Port COM ARDUINO", true, "", true, "Label39", true, true, ""};

// The window as it opens: its design state, with the names of the kinds that
// config.txt keeps.
HardwareView opened(const char* stationName, const char* feedbackName)
{
    // Copies the design state and changes only the two names, since opening never shows or hides
    // anything.
    HardwareView view = kDesign;
    view.stationName = stationName;
    view.feedbackName = feedbackName;
    return view;
}

// Takes the view by value so the const views of a test stay as they are.
HardwareView withFeedbackName(HardwareView view, const char* feedbackName)
{
    view.feedbackName = feedbackName;
    return view;
}

HardwareView withStationName(HardwareView view, const char* stationName)
{
    view.stationName = stationName;
    return view;
}

// Fires the QAction named entry as a menu click would, so it runs the window's own handler for
// that entry.
void choose(Form1& form, const char* entry)
{
    control<QAction>(form, entry)->trigger();
}

// One menu choice, with the exact bytes config.txt must hold after it and the window it must
// leave.
struct Step {
    const char* entry;
    const char* config;  // config.txt afterwards
    HardwareView view;
};

// Each sequence starts a fresh window in a fresh folder, so what the window shows at opening
// depends only on config.txt.
struct Sequence {
    const char* name;
    std::optional<const char*> config;  // nothing: no config.txt
    HardwareView opened;
    std::vector<Step> steps;
};

TEST(Settings, MenuChoicesRewriteConfigAndShapeTheWindow)
{
    // Views the cases share. In none, the station port field and the station group are hidden. In
    // usbio, Label39 takes the feedback port caption.
    const HardwareView sprog{"Port Com SPROG", true, "SPROG", true, "Label39", true, true, ""};
    const HardwareView none{"Port COM ARDUINO", false, "aucune", false, "Label39", true, true, ""};
    const HardwareView li101f{"Port Com LI 101F", true, "LENZ", true, "Label39", true, true, ""};
    const HardwareView usbio{"Port COM ARDUINO", true, "", true, "Port Com USB IO24", true, true, "USB IO24"};
    // The data shows config.txt as "station,feedback", with each menu entry rewriting only its own
    // number. For example, "3,4" then SPROG gives "1,4", and then VM110 gives "1,1", which hides
    // the feedback port and Command5.
    const std::vector<Sequence> sequences = {
        {"3,4 then SPROG then VM110",
         "3,4\r\n",
         opened("LENZ", "HSI 88"),
         {{"SPROG", "1,4\r\n", withFeedbackName(sprog, "HSI 88")},
          {"VM110", "1,1\r\n", {"Port Com SPROG", true, "SPROG", true, "Label39", false, false, "VM 110"}}}},
        {"7,9 then aucune then HSI_88",
         "7,9\r\n",
         kDesign,
         {{"aucune", "0,9\r\n", none},
          {"HSI_88",
           "0,4\r\n",
           {"Port COM ARDUINO", false, "aucune", false, "Port Com HSI 88", true, true, "HSI 88"}}}},
        {"no config.txt: the first choice creates it",
         std::nullopt,
         kDesign,
         {{"LENZ_LI101F", "2,0\r\n", li101f},
          {"LENZ_LAN_USB", "3,0\r\n", {"Port Com LAN/USB", true, "LENZ", true, "Label39", true, true, ""}}}},
        {"a hidden Label39 keeps its caption",
         "0,0\r\n",
         opened("aucune", ""),
         {{"USBIO24", "0,2\r\n", withStationName(usbio, "aucune")},
          {"LENZRS",
           "0,3\r\n",
           {"Port COM ARDUINO", true, "aucune", true, "Port Com USB IO24", false, false, "RS LENZ"}}}},
        {"the same entry twice",
         "1,2\r\n",
         opened("SPROG", "USB IO24"),
         {{"SPROG", "1,2\r\n", withFeedbackName(sprog, "USB IO24")},
          {"SPROG", "1,2\r\n", withFeedbackName(sprog, "USB IO24")}}},
        {"a station after aucune shows the port again",
         "0,0\r\n",
         opened("aucune", ""),
         {{"aucune", "0,0\r\n", none}, {"LENZ_LI101F", "2,0\r\n", li101f}}},
    };
    // A new TempWorkingDir for each sequence keeps one sequence's config.txt out of the next.
    for (const Sequence& s : sequences) {
        SCOPED_TRACE(s.name);
        TempWorkingDir dir;
        if (s.config) dir.write("config.txt", *s.config);
        Form1 form;
        EXPECT_EQ(viewOf(form), s.opened);
        for (const Step& step : s.steps) {
            SCOPED_TRACE(step.entry);
            choose(form, step.entry);
            // Compared as raw bytes, so the CRLF line ending is part of what is checked.
            EXPECT_EQ(dir.read("config.txt"), step.config);
            EXPECT_EQ(viewOf(form), step.view);
        }
        // A whole sequence of valid choices must pass without a single message box.
        EXPECT_TRUE(takeMessages(form).isEmpty());
    }
}

TEST(Settings, AConfigThatDoesNotHoldTwoIntegersIsToldAndLeftAlone)
{
    // Covers one number alone, an empty file, a non-numeric first field, and a second number the
    // reader refuses.
    for (const char* content : {"5\r\n", "", "abc,1\r\n", "1,99999\r\n"}) {
        SCOPED_TRACE(content);
        TempWorkingDir dir;
        dir.write("config.txt", content);
        Form1 form;
        // Each of the three entries must give exactly one message, leave the file byte for byte,
        // and leave the window in its design state.
        for (const char* entry : {"SPROG", "HSI_88", "TCO"}) {
            choose(form, entry);
            QStringList messages = takeMessages(form);
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].contains("config.txt")) << messages[0].toStdString();
            EXPECT_TRUE(messages[0].contains("n'a pas été modifié"));
            EXPECT_EQ(dir.read("config.txt"), content);
            EXPECT_EQ(viewOf(form), kDesign);
        }
    }
}

// A FIFO of config.txt's name would hold the window at its start until
// something wrote into it: it opens at once, in its design state, and a menu
// choice says why config.txt cannot be read.
TEST(Settings, TheWindowStartsWhenConfigIsAFifo)
{
    TempWorkingDir dir;
    // Created by a relative name, so it lands in the temporary working folder the window reads.
    ASSERT_EQ(::mkfifo("config.txt", 0644), 0);
    // Should the window wait on the FIFO, a writer ends the wait after a
    // generous delay, and the test fails.
    std::atomic<bool> started{false};
    std::atomic<bool> unblocked{false};
    // Polls every 20 ms for up to 20 s. A non-blocking write-only open of a FIFO succeeds only
    // while a reader has it open, so success here means the window is stuck opening it. The open
    // and close release that reader.
    std::thread rescue([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!started && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (started) return;
        const int fd = ::open((dir.path() / "config.txt").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd), unblocked = true;
    });
    {
        Form1 form;
        // Set only once the constructor has returned. The join comes before the checks, so
        // unblocked holds its final value when it is read.
        started = true;
        rescue.join();
        EXPECT_FALSE(unblocked) << "the window waited on the FIFO";
        EXPECT_EQ(viewOf(form), kDesign);
        choose(form, "SPROG");
        const QStringList messages = takeMessages(form);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(
            messages[0].contains(QString::fromUtf8("ne peut pas être lu (c'est un tube nommé (FIFO), pas un "
                                                   "fichier)")))
            << messages[0].toStdString();
    }
    // The FIFO is still in place, so neither the start nor the refused choice replaced it with a
    // file.
    EXPECT_TRUE(std::filesystem::is_fifo("config.txt"));
}

TEST(Settings, ReadAndWriteInterfaceSettings)
{
    TempWorkingDir dir;
    EXPECT_EQ(ReadInterfaceSettings(), InterfaceSettings{});  // missing: 0 and 0
    // Confirms the default came from reading alone and that no file was made to hold it.
    EXPECT_FALSE(std::filesystem::exists("config.txt"));      // reading never creates it
    WriteInterfaceSettings({StationKind::SPROG, FeedbackKind::USBIO24});
    EXPECT_EQ(dir.read("config.txt"), "1,2\r\n");
    // Numbers beyond the kinds any menu entry writes are kept as they are, cast straight into the
    // enums.
    dir.write("config.txt", "-7,300\r\n");
    InterfaceSettings odd = ReadInterfaceSettings();
    EXPECT_EQ(static_cast<int>(odd.StationKind), -7);
    EXPECT_EQ(static_cast<int>(odd.FeedbackKind), 300);
    // Writes only the feedback number and keeps the odd station value as read, giving "-7,1".
    chooseFeedbackKind(FeedbackKind::VM110);
    EXPECT_EQ(dir.read("config.txt"), "-7,1\r\n");
}

TEST(Settings, HiddenStationPortFieldKeepsItsText)
{
    TempWorkingDir dir;
    Form1 form;
    QLineEdit* text1 = control<QLineEdit>(form, "Text1");
    text1->setText("12");
    // Hiding the field through "aucune" must not clear what was typed, and showing it again
    // through SPROG must bring the same text back.
    choose(form, "aucune");
    EXPECT_TRUE(text1->isHidden());
    EXPECT_EQ(text1->text(), "12");
    choose(form, "SPROG");
    EXPECT_FALSE(text1->isHidden());
    EXPECT_EQ(text1->text(), "12");
}

TEST(Settings, ValiderWritesTheStationPortNumber)
{
    struct Case {
        const char* typed;
        const char* written;  // nullptr: refused with a message, file unchanged
    };
    // Leading zeros and spaces are accepted and written back bare ("05" becomes "5"), and a
    // negative number is allowed. Fractions, commas, letters, an empty field and 70000 are
    // refused; 70000 lies outside the range the message quotes.
    const Case cases[] = {
        {"05", "5\r\n"},  {" 7 ", "7\r\n"}, {"4.5", nullptr},   {"12", "12\r\n"}, {"-3", "-3\r\n"},
        {"abc", nullptr}, {"", nullptr},    {"70000", nullptr}, {"3,5", nullptr}, {"COM4", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TempWorkingDir dir;
        // A prior value, so a refused entry can be seen to leave the file untouched.
        dir.write("portcomarduino.txt", "9\r\n");
        Form1 form;
        control<QLineEdit>(form, "Text1")->setText(QString::fromUtf8(c.typed));
        control<QPushButton>(form, "Command2")->click();
        QStringList messages = takeMessages(form);
        if (c.written) {
            EXPECT_EQ(dir.read("portcomarduino.txt"), c.written);
            EXPECT_TRUE(messages.isEmpty());
        } else {
            EXPECT_EQ(dir.read("portcomarduino.txt"), "9\r\n");
            ASSERT_EQ(messages.size(), 1);
            // The message of a refused number, naming the field as its caption
            // shows it, what was typed (or that nothing was) and the range.
            const QString typed = QString::fromUtf8(c.typed);
            // The caption comes first, then a no-break space before the colon, in French style.
            EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Port COM ARDUINO\u00A0: ")) &&
                        messages[0].contains(typed.isEmpty() ? QStringLiteral("le champ est vide") : typed) &&
                        messages[0].contains(QStringLiteral("-32768")) && messages[0].contains(QStringLiteral("32767")))
                << messages[0].toStdString();
        }
    }
}

TEST(Settings, WindowLoadsTheStationPortNumber)
{
    struct Case {
        std::optional<const char*> file;
        const char* shown;
        bool told;
    };
    // A missing, empty or blank file shows 4 without a word. An unreadable or out-of-range file
    // also shows 4, but with one message. "0012" without a line end is still read as 12.
    const Case cases[] = {
        {"12\r\n", "12", false}, {"0012", "12", false},  {std::nullopt, "4", false}, {"", "4", false},
        {"\r\n", "4", false},    {"abc\r\n", "4", true}, {"40000\r\n", "4", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.value_or("(missing)"));
        TempWorkingDir dir;
        if (c.file) dir.write("portcomarduino.txt", *c.file);
        Form1 form;
        form.show();
        EXPECT_EQ(control<QLineEdit>(form, "Text1")->text(), c.shown);
        QStringList messages = takeMessages(form);
        EXPECT_EQ(messages.size(), c.told ? 1 : 0);
        if (c.told && !messages.isEmpty()) {
            EXPECT_TRUE(messages[0].contains("portcomarduino.txt"));
        }
    }
}

// After a restart the window is in its design state but for the names of the
// kinds chosen before, which config.txt keeps; without a config.txt, or with
// one that does not hold two integers, the names are blank.
TEST(Settings, ARestartShowsTheSavedChoicesNamesInTheDesignState)
{
    TempWorkingDir dir;
    {
        Form1 form;
        EXPECT_EQ(viewOf(form), kDesign);
        choose(form, "aucune");
        choose(form, "VM110");
        EXPECT_EQ(viewOf(form),
                  (HardwareView{"Port COM ARDUINO", false, "aucune", false, "Label39", false, false, "VM 110"}));
    }
    EXPECT_EQ(dir.read("config.txt"), "0,1\r\n");
    {
        Form1 again;
        EXPECT_EQ(viewOf(again), opened("aucune", "VM 110"));
    }
    // "abc,1" is refused as a whole, so even the valid feedback number yields no name. Opening
    // never raises a message; only a menu choice reports a bad config.txt.
    const struct {
        const char* config;
        HardwareView view;
    } cases[] = {
        {"2,3\r\n", opened("LENZ", "RS LENZ")},
        {"3,2\r\n", opened("LENZ", "USB IO24")},
        {"1,4\r\n", opened("SPROG", "HSI 88")},
        {"7,1\r\n", opened("", "VM 110")},  // a kind no menu entry writes has no name
        {"abc,1\r\n", kDesign},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        dir.write("config.txt", c.config);
        Form1 form;
        EXPECT_EQ(viewOf(form), c.view);
        EXPECT_TRUE(takeMessages(form).isEmpty());
    }
}

TEST(Settings, PortFilesForTheRecordingWindow)
{
    TempWorkingDir dir;
    // Unlike config.txt, a missing portcomb.txt gives no value instead of a default, and bad
    // content throws UserError rather than being passed over.
    EXPECT_EQ(readRecordingPortNumber(), std::nullopt);
    writeRecordingPortNumber(12);
    EXPECT_EQ(dir.read("portcomb.txt"), "12\r\n");
    EXPECT_EQ(readRecordingPortNumber(), 12);
    dir.write("portcomb.txt", "x\r\n");
    EXPECT_THROW(readRecordingPortNumber(), UserError);
}

// A settings file holds a line of one or two numbers: up to 4 Kio it is
// read, one byte more and it is refused unread.
TEST(Settings, ASettingsFileLargerThanFourKibibytesIsRefusedUnread)
{
    TempWorkingDir dir;
    // Pads with newlines to an exact byte count, so the one line of numbers stays the same and
    // only the size changes.
    auto padded = [](std::string text, std::size_t size) {
        text.resize(size, '\n');
        return text;
    };
    // Exactly 4096 bytes is still read in full for all three files.
    dir.write("config.txt", padded("1,2\r\n", 4096));
    dir.write("portcomarduino.txt", padded("4\r\n", 4096));
    dir.write("portcomb.txt", padded("5\r\n", 4096));
    EXPECT_EQ(ReadInterfaceSettings(), (InterfaceSettings{StationKind::SPROG, FeedbackKind::USBIO24}));
    EXPECT_EQ(readStationPortNumber(), 4);
    EXPECT_EQ(readRecordingPortNumber(), 5);

    dir.write("config.txt", padded("1,2\r\n", 4097));
    dir.write("portcomarduino.txt", padded("4\r\n", 4097));
    dir.write("portcomb.txt", padded("5\r\n", 4097));
    // Returns the UserError's text, or "(read)" when no exception is thrown, so a read that
    // wrongly succeeds shows up clearly in the failure output.
    auto messageOf = [](auto read) {
        try {
            read();
        } catch (const UserError& e) {
            return std::string(e.what());
        }
        return std::string("(read)");
    };
    const std::string config = messageOf([] { ReadInterfaceSettings(); });
    // Only the first line of the config.txt message is checked, as a prefix found at offset 0. The
    // two port files' messages must match in full.
    EXPECT_EQ(config.rfind("Le fichier «\u00A0config.txt\u00A0» fait plus de 4 Kio\u00A0: il est refusé.\n", 0), 0u)
        << config;
    EXPECT_EQ(messageOf([] { readStationPortNumber(); }),
              "Le fichier «\u00A0portcomarduino.txt\u00A0» fait plus de 4 Kio\u00A0: il est refusé.");
    EXPECT_EQ(messageOf([] { readRecordingPortNumber(); }),
              "Le fichier «\u00A0portcomb.txt\u00A0» fait plus de 4 Kio\u00A0: il est refusé.");
}

}  // namespace
}  // namespace ferovia::test
