// The spreadsheet layer against the real LibreOffice: cells, saving or not,
// and the application's process always ended.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <thread>

#include "OfficeTestSupport.h"
#include "TestSupport.h"
#include "base/Errors.h"
#include "base/spreadsheet/OfficeProcess.h"
#include "base/spreadsheet/Spreadsheet.h"

namespace ferovia {
namespace {

using test::copyTestWorkbook;
using test::fileBytes;
using test::officeProcessesLeft;
using test::privateProfilesLeft;
using test::processGone;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Sum of column 1 of Trajet1 in the test workbook: 900 + r for rows 6 to 20 but row 13.
constexpr double kColumn1Sum = 14 * 900 + (6 + 20) * 15 / 2 - 13;

// The error's message is returned, or "(no error)" if the call succeeds, so tests can compare
// outcomes as strings. Exceptions other than UserError pass through.
template <class F>
std::string userErrorOf(F f)
{
    try {
        f();
    } catch (const UserError& e) {
        return e.what();
    }
    return "(no error)";
}

// Checks reading, writing and saving against a real office process. Cells are addressed as (row,
// column) from 1, so row 6 of column 1 holds 900 + 6 = 906.
TEST(Spreadsheet, ReadsAndWritesCellsAndSavesOnlyWhenAsked)
{
    test::TempWorkingDir dir;
    // A name with an accent and a space, as the layout workbook's.
    const auto path = copyTestWorkbook(dir.path(), "dessin_réseau 1.xls");
    // The original bytes are kept to prove that closing without saving leaves the file untouched.
    const std::string original = fileBytes(path);
    int pid = -1;
    {
        SpreadsheetApp app;
        pid = app.processId();
        ASSERT_GT(pid, 0);
        EXPECT_FALSE(processGone(pid));

        Workbook book = app.open(path);
        EXPECT_EQ(book.sheetCount(), 4);
        Worksheet sheet = book.sheet(1);
        EXPECT_TRUE(sheet.holdsText(1, 1));
        EXPECT_EQ(sheet.text(1, 1), "Adresse");
        EXPECT_EQ(sheet.text(3, 2), "non");
        EXPECT_FALSE(sheet.holdsText(6, 1));
        // Row 13 holds nothing, so it reads 0; that is the row the sum constant leaves out.
        EXPECT_EQ(sheet.number(6, 1), 906);
        EXPECT_EQ(sheet.number(6, 16), 6);
        EXPECT_EQ(sheet.number(13, 1), 0);
        EXPECT_EQ(sheet.number(50, 1), 0);  // empty
        // The formula cell sums column 1: 14 × 900 + 195 − 13 = 12782.
        EXPECT_EQ(sheet.number(1, 2), kColumn1Sum);

        sheet.setInteger(30, 1, -1234);
        EXPECT_EQ(sheet.number(30, 1), -1234);
        // Writing −1234 to row 30 is picked up by the formula: 12782 − 1234 = 11548.
        EXPECT_EQ(sheet.number(1, 2), kColumn1Sum - 1234);  // the workbook's formula follows
        sheet.setText(31, 1, "réseau, voie 2");
        EXPECT_EQ(sheet.text(31, 1), "réseau, voie 2");
        EXPECT_TRUE(sheet.holdsText(31, 1));

        // Sheets are numbered from 1 to sheetCount(), so 0 and 5 are both refused, and the message
        // gives the count of 4.
        EXPECT_THAT(userErrorOf([&] { book.sheet(5); }), HasSubstr("n'a pas de feuille numéro 5\u00A0: il en a 4"));
        EXPECT_THAT(userErrorOf([&] { book.sheet(0); }), HasSubstr("n'a pas de feuille numéro 0"));
        EXPECT_THAT(userErrorOf([&] { app.open(dir.path() / "absent.xls"); }), HasSubstr("est introuvable"));

        book.closeWithoutSaving();
        EXPECT_TRUE(fileBytes(path) == original) << "the workbook changed";

        // A second open of the same file shows the first edit gone, since it was dropped at close.
        Workbook second = app.open(path);
        Worksheet secondSheet = second.sheet(2);
        EXPECT_EQ(second.sheet(1).number(30, 1), 0);  // the first edit was dropped
        secondSheet.setInteger(7, 3, 77);
        second.closeSaving();
        EXPECT_FALSE(fileBytes(path) == original) << "the workbook did not change";

        Workbook third = app.open(path);
        EXPECT_EQ(third.sheet(2).number(7, 3), 77);
        EXPECT_EQ(third.sheet(1).number(6, 1), 906);
        EXPECT_EQ(third.sheet(1).number(1, 2), kColumn1Sum);

        // After quit() the process is gone, and a workbook opened by it refuses any further call
        // with "déjà arrêté".
        app.quit();
        EXPECT_TRUE(processGone(pid));
        EXPECT_THAT(userErrorOf([&] { third.sheet(1); }), HasSubstr("déjà arrêté"));
    }
    // By the end of the scope, no office process and no private profile folder may remain.
    EXPECT_THAT(officeProcessesLeft(), IsEmpty());
    EXPECT_THAT(privateProfilesLeft(), IsEmpty());
}

TEST(Spreadsheet, AFailureMidwayLeavesTheFileUnsavedAndTheApplicationQuit)
{
    test::TempWorkingDir dir;
    const auto path = copyTestWorkbook(dir.path(), "trajet 1.xls");
    const std::string original = fileBytes(path);
    int pid = -1;
    // The throw unwinds the scope. The destructors of sheet, book and app then run, which must
    // drop the 16 edits and end the process.
    try {
        SpreadsheetApp app;
        pid = app.processId();
        Workbook book = app.open(path);
        Worksheet sheet = book.sheet(1);
        for (int column = 1; column <= 16; ++column) sheet.setInteger(6, column, 1);
        throw UserError("interrompu");
    } catch (const UserError& e) {
        EXPECT_STREQ(e.what(), "interrompu");
    }
    EXPECT_TRUE(processGone(pid));
    EXPECT_TRUE(fileBytes(path) == original) << "the workbook changed";
    EXPECT_THAT(officeProcessesLeft(), IsEmpty());
    EXPECT_THAT(privateProfilesLeft(), IsEmpty());
}

// A save that fails says why in French, then what LibreOffice said.
TEST(Spreadsheet, AFailedSaveGivesItsCauseThenLibreOfficesOwnText)
{
    test::TempWorkingDir dir;
    const auto path = copyTestWorkbook(dir.path(), "trajet 6.xls");
    std::string error;
    {
        SpreadsheetApp app;
        Workbook book = app.open(path);
        book.sheet(1).setInteger(6, 1, 5);
        // The file gives way to a folder of its name: it cannot be written.
        std::filesystem::rename(path, dir.path() / "kept.xls");
        std::filesystem::create_directory(path);
        error = userErrorOf([&] { book.closeSaving(); });
    }
    // [^(]+ matches the French cause, which carries no parenthesis. LibreOffice's own text follows
    // in parentheses, starting from the failing call.
    EXPECT_THAT(error, ::testing::MatchesRegex("LibreOffice Calc\u00A0: échec de l'enregistrement du classeur "
                                               "«\u00A0trajet 6.xls\u00A0»\u00A0: [^(]+ \\(LibreOffice\u00A0: "
                                               "SfxBaseModel::storeSelf.*\\)\\."));
    EXPECT_THAT(officeProcessesLeft(), IsEmpty());
}

// A folder that takes no new file (read only) is found before the
// application starts, with the system's reason.
TEST(Spreadsheet, AWorkbookThatCannotBeSavedIsFoundBeforehand)
{
    test::TempWorkingDir dir;
    const auto folder = dir.path() / "programme";
    const auto path = copyTestWorkbook(folder, "trajet 7.xls");
    // The child sends back its error text through this pipe, since its mount namespace is its own.
    int toTest[2];
    ASSERT_EQ(pipe(toTest), 0);
    const pid_t child = fork();
    // Only the child sees the folder read-only, so the parent's check below runs on the same
    // folder still writable.
    if (child == 0) {
        // The folder made read only in a mount namespace of this child's own.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            // Exit code 77 means the namespace could not be made, and the parent skips the test.
            _exit(77);
        }
        const std::string error = userErrorOf([&] { checkWorkbookWritable(path); });
        const ssize_t written = write(toTest[1], error.data(), error.size());
        _exit(written == static_cast<ssize_t>(error.size()) ? 0 : 1);
    }
    close(toTest[1]);
    std::string error;
    char chunk[512];
    // The parent closed its own write end earlier, so read() ends once the child exits.
    for (ssize_t n; (n = read(toTest[0], chunk, sizeof chunk)) > 0;) error.append(chunk, static_cast<std::size_t>(n));
    close(toTest[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
    // The read-only folder gives EROFS, whose French words appear in the message, which names the
    // full path.
    EXPECT_EQ(error, "Le classeur «\u00A0" + path.string() +
                         "\u00A0» ne peut pas être écrit (support en lecture seule)\u00A0: il n'a pas été modifié.");
    EXPECT_EQ(userErrorOf([&] { checkWorkbookWritable(path); }), "(no error)");
    // After both checks the folder holds only the workbook, so the writability check leaves no
    // file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "the probe stays";
}

TEST(Spreadsheet, AnApplicationThatStopsAnsweringIsKilled)
{
    test::TempWorkingDir dir;
    const auto path = copyTestWorkbook(dir.path(), "trajet 2.xls");
    const std::string original = fileBytes(path);
    OfficeOptions options;
    // A call that gets no answer within 2 s is taken as a hung application.
    options.callTimeoutSeconds = 2;
    int pid = -1;
    std::string error;
    {
        SpreadsheetApp app(options);
        pid = app.processId();
        Workbook book = app.open(path);
        Worksheet sheet = book.sheet(1);
        sheet.setInteger(6, 1, 5);
        // The application hangs; its launcher does not.
        for (int process : officeProcessesLeft()) {
            if (process != pid) kill(process, SIGSTOP);
        }
        error = userErrorOf([&] { sheet.number(6, 1); });
    }
    EXPECT_THAT(error, HasSubstr("ne répond plus"));
    EXPECT_TRUE(processGone(pid));
    EXPECT_TRUE(fileBytes(path) == original) << "the workbook changed";
    EXPECT_THAT(officeProcessesLeft(), IsEmpty());
    EXPECT_THAT(privateProfilesLeft(), IsEmpty());
}

// Killed with a workbook open (as the watchdog kills it), the application
// leaves its lock beside the workbook: ours is removed once it is gone; a
// lock of another user, on a workbook the application also had open, stays.
TEST(Spreadsheet, ALockLeftByOurKilledApplicationIsRemovedAndNoOtherLock)
{
    test::TempWorkingDir dir;
    const auto ours = copyTestWorkbook(dir.path(), "trajet 3.xls");
    const auto theirs = copyTestWorkbook(dir.path(), "trajet 4.xls");
    // LibreOffice's own name for the lock beside a workbook.
    auto lockOf = [](const std::filesystem::path& workbook) {
        // The lock is named .~lock.<workbook name># and sits in the workbook's folder.
        return workbook.parent_path() / (".~lock." + workbook.filename().string() + "#");
    };
    const std::string foreignLock = ",marie,poste-2,13.12.2024 09:12,file:///home/marie/.config/libreoffice/4;";
    dir.write(lockOf(theirs).filename(), foreignLock);
    std::string lockWhileOpen;
    std::string error;
    {
        SpreadsheetApp app;
        Workbook first = app.open(ours);
        Workbook second = app.open(theirs);
        first.sheet(1).setInteger(6, 1, 5);
        lockWhileOpen = fileBytes(lockOf(ours));
        // SIGKILL ends the application with both workbooks open, leaving their locks behind.
        for (int process : officeProcessesLeft()) kill(process, SIGKILL);
        error = userErrorOf([&] { first.sheet(1).number(6, 1); });
    }
    EXPECT_THAT(
        error,
        HasSubstr("LibreOffice Calc\u00A0: échec de la lecture des feuilles de «\u00A0trajet 3.xls\u00A0»\u00A0: "
                  "l'application s'est arrêtée en cours de route (elle a été tuée ou a planté) "
                  "(LibreOffice\u00A0: "));
    // The lock written while the workbook was open names our private profile, whose path holds
    // this test's pid. That is how our lock is told apart from anyone else's.
    EXPECT_THAT(lockWhileOpen, HasSubstr("file:///tmp/ferovia-office-" + std::to_string(getpid()) + "-"));
    EXPECT_FALSE(std::filesystem::exists(lockOf(ours))) << lockWhileOpen;
    // The other user's lock is left byte for byte, even though our application had that workbook
    // open too.
    EXPECT_EQ(fileBytes(lockOf(theirs)), foreignLock);
    EXPECT_THAT(officeProcessesLeft(), IsEmpty());
    EXPECT_THAT(privateProfilesLeft(), IsEmpty());
}

TEST(Spreadsheet, OnlyALockNamingOurProfileIsRemoved)
{
    test::TempWorkingDir dir;
    const auto workbook = dir.path() / "trajet 5.xls";
    const std::filesystem::path profile = "/tmp/ferovia-office-77-AbC123";
    struct Case {
        const char* what;
        std::optional<std::string> lock;  // nothing: no lock file
        bool removed;
    };
    // A lock is ours only if its file URL names exactly our profile, followed by ";", and an
    // optional line end after that is allowed. A longer name (AbC1234), the same path under
    // another folder, an empty lock and no lock all return false.
    const Case cases[] = {
        {"ours", ",root,poste-1,13.12.2024 09:12,file:///tmp/ferovia-office-77-AbC123;", true},
        {"ours, with a line end", ",,poste-1,13.12.2024 09:12,file:///tmp/ferovia-office-77-AbC123;\n", true},
        {"another user's", ",marie,poste-2,13.12.2024 09:12,file:///home/marie/.config/libreoffice/4;", false},
        {"another profile whose name starts like ours",
         ",root,poste-1,13.12.2024 09:12,file:///tmp/ferovia-office-77-AbC1234;", false},
        {"our profile's folder inside another", ",root,poste-1,13.12.2024,file:///x/tmp/ferovia-office-77-AbC123;",
         false},
        {"empty", "", false},
        {"none", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.lock) dir.write(officeLockFile(workbook).filename().string(), *c.lock);
        EXPECT_EQ(removeOwnLockFile(workbook, profile), c.removed);
        // The lock must exist afterwards only when one was written and it was not removed.
        EXPECT_EQ(std::filesystem::exists(officeLockFile(workbook)), c.lock && !c.removed);
        if (c.lock && !c.removed) {
            EXPECT_EQ(fileBytes(officeLockFile(workbook)), *c.lock);
        }
        // Each case starts without a lock.
        std::filesystem::remove(officeLockFile(workbook));
    }
    EXPECT_EQ(officeLockFile("/a/b/trajet 5.xls"), "/a/b/.~lock.trajet 5.xls#");  // LibreOffice's own name
    // A FIFO of the lock's name is neither waited on nor removed.
    ASSERT_EQ(::mkfifo(officeLockFile(workbook).c_str(), 0644), 0);
    // A FIFO is refused as a lock without being opened, so the call cannot block and the FIFO
    // stays.
    EXPECT_FALSE(removeOwnLockFile(workbook, profile));
    EXPECT_TRUE(std::filesystem::is_fifo(officeLockFile(workbook)));
}

// Profiles go once the program that made them has ended, and only ours by
// their exact name; LibreOffice's temporaries beside the workbook go too.
TEST(Spreadsheet, WhatKilledApplicationsLeftIsRemoved)
{
    test::TempWorkingDir dir;
    // The child exits at once and is reaped, so its pid names a process that has ended.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(child);
    const std::string alive = std::to_string(getpid());
    struct Case {
        std::string path;
        bool removed;
    };
    // A profile folder of an ended pid is removed. One of the living test process and a
    // "-readback" folder are kept. An lu…tmp file is removed only beside the workbook, not in the
    // temporary folder, and "lu.tmp" and the other files stay.
    const Case cases[] = {
        {"tmp/ferovia-office-" + dead + "-AbC123/user/registrymodifications.xcu", true},
        {"tmp/ferovia-office-" + alive + "-AbC123/user/registrymodifications.xcu", false},
        {"tmp/ferovia-office-" + dead + "-readback/csv/a.csv", false},
        {"tmp/lu4711abc9.tmp", false},
        {"programme/lu4711abc9.tmp", true},
        {"programme/lu.tmp", false},
        {"programme/lunettes.txt", false},
        {"programme/trajet 5.xls", false},
    };
    for (const Case& c : cases) dir.write(c.path, "x");
    // TMPDIR points the search for profiles at this test's own folder and is restored right after.
    setenv("TMPDIR", (dir.path() / "tmp").c_str(), 1);
    removeOfficeLeftovers(dir.path() / "programme");
    unsetenv("TMPDIR");
    for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(dir.path() / c.path), !c.removed) << c.path;
    // The whole profile folder goes, not just the file inside it.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / ("tmp/ferovia-office-" + dead + "-AbC123")));
}

TEST(Spreadsheet, AnApplicationThatCannotStartIsReportedAndEnded)
{
    test::TempWorkingDir dir;
    auto script = [&](const std::string& name, const std::string& body) {
        dir.write(name, "#!/bin/sh\n" + body);
        chmod((dir.path() / name).c_str(), 0755);
        return dir.path() / name;
    };
    struct Case {
        const char* label;
        std::filesystem::path program;
        const char* message;
    };
    // With startTimeoutSeconds 1, the silent script is reported "après 1 s". The others fail
    // before that, each with its own cause: no program, exit code 3, or signal 9.
    const Case cases[] = {
        {"missing program", dir.path() / "absent" / "soffice", "Impossible de lancer"},
        {"stops at once", script("stops", "exit 3\n"), "s'est arrêté au démarrage (code 3)"},
        {"killed at its start", script("killed", "kill -KILL $$\n"),
         "LibreOffice Calc a été arrêté au démarrage par le signal 9\u00A0: il a été tué ou a planté."},
        // Runs on (with a child of its own) but never opens its pipe.
        {"never answers", script("silent", "( while :; do sleep 1; done ) &\nwait\n"), "ne répond pas après 1 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OfficeOptions options;
        options.program = c.program;
        options.startTimeoutSeconds = 1;
        // A start that fails must still end everything it launched, including the silent script's
        // looping child.
        EXPECT_THAT(userErrorOf([&] { SpreadsheetApp app(options); }), HasSubstr(c.message));
        EXPECT_THAT(officeProcessesLeft(), IsEmpty());
        EXPECT_THAT(privateProfilesLeft(), IsEmpty());
    }
}

// Running processes (zombies aside) of a process group.
std::vector<int> groupMembers(int group)
{
    std::vector<int> members;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Only numeric entries in /proc are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string line = fileBytes(entry.path() / "stat");
        // The command name in stat is in parentheses and may itself hold spaces or ")", so the
        // state, parent and group fields are read after the last ")".
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        int parent = 0, pgrp = 0;
        if (rest >> state >> parent >> pgrp && pgrp == group && state != 'Z') members.push_back(std::stoi(name));
    }
    return members;
}

// A program started from a process that is then killed ends with it: at once
// when it ends on SIGTERM; after the grace period when it ignores SIGTERM, as
// an office launcher may stay behind.
TEST(OfficeProcess, TheProgramEndsWithTheProcessThatStartedIt)
{
    test::TempWorkingDir dir;
    // The first script ends on SIGTERM. The second ignores SIGTERM, so it can only end after the
    // grace period.
    const char* const scripts[] = {"sleep 300 & wait\n", "trap '' TERM\nsleep 300 & wait\n"};
    for (const char* body : scripts) {
        SCOPED_TRACE(body);
        dir.write("program", std::string("#!/bin/sh\n") + body);
        chmod((dir.path() / "program").c_str(), 0755);
        int toTest[2], toStarter[2];
        ASSERT_EQ(pipe(toTest), 0);
        ASSERT_EQ(pipe(toStarter), 0);
        const pid_t starter = fork();
        if (starter == 0) {
            // Starts the program, tells its group, waits for the word, dies.
            OfficeProcess process(dir.path() / "program", {});
            // The program's pid is used as its process group's id, which is what groupMembers
            // looks for.
            const int group = process.pid();
            if (write(toTest[1], &group, sizeof group) != sizeof group) _exit(1);
            char go = 0;
            if (read(toStarter[0], &go, 1) != 1) _exit(1);
            // SIGKILL ends the starter without running the OfficeProcess destructor, so the
            // program must end by way of its guard alone.
            kill(getpid(), SIGKILL);
        }
        close(toTest[1]);
        close(toStarter[0]);
        int group = 0;
        ASSERT_EQ(read(toTest[0], &group, sizeof group), static_cast<ssize_t>(sizeof group));
        // The guard, the shell and its sleep.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The three members, guard, shell and sleep, may take a moment to appear, so the test
        // polls for up to 10 s.
        while (groupMembers(group).size() < 3 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(groupMembers(group).size(), 3u);
        ASSERT_EQ(write(toStarter[1], "x", 1), 1);
        int status = 0;
        waitpid(starter, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        // Up to 20 s are allowed, enough for the grace period when SIGTERM is ignored.
        const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!groupMembers(group).empty() && std::chrono::steady_clock::now() < patience) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_THAT(groupMembers(group), IsEmpty());
        // Anything still left is killed so that it cannot disturb later tests.
        for (int member : groupMembers(group)) kill(member, SIGKILL);
        close(toTest[0]);
        close(toStarter[1]);
    }
}

TEST(Spreadsheet, FileUrlsKeepAccentsAndSpaces)
{
    // A space becomes %20 and é becomes its UTF-8 bytes %C3%A9, while a hyphen and slashes are
    // kept as they are.
    EXPECT_EQ(fileUrl("/home/a b/dessin_réseau.xls"), "file:///home/a%20b/dessin_r%C3%A9seau.xls");
    EXPECT_EQ(fileUrl("/x/trajet-3.xls"), "file:///x/trajet-3.xls");
}

}  // namespace
}  // namespace ferovia
