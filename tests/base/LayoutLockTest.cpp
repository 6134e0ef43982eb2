// The layout lock on the virtual clock. Another writer is played by a
// LockFile of the test's own on the lock file: the system lock excludes it as
// it excludes another process (the processes themselves meet in the
// end-to-end tests).
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "base/AtomicFile.h"
#include "base/FrenchText.h"
#include "base/LayoutLock.h"
#include "base/LockFile.h"
#include "base/VirtualClock.h"

using namespace ferovia;
namespace fs = std::filesystem;

namespace {

bool heldByAnother()
{
    return LockFile::tryTake(kLayoutLockFile, "essai").busy;
}

}  // namespace

TEST(LayoutLock, ASecondWriterWaitsTwoSecondsThenIsRefusedNamingTheHolder)
{
    test::TempWorkingDir dir;
    VirtualClock clock(100.0);
    LayoutLockWaits waits(clock, clock);
    const fs::path folder = fs::weakly_canonical(dir.path());
    struct Case {
        const char* holderLine;  // the lock file as the holder left it; none: as it writes it
        std::string words;
    };
    const Case cases[] = {
        {nullptr, ": « ferovia itinerary set 5 --name Gare nord » (processus PID) y écrit"},
        {"", "par un autre programme FEROVIA"},
        {"ferovia", "par un autre programme FEROVIA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        LockFile::Attempt other = LockFile::tryTake(kLayoutLockFile, "ferovia itinerary set 5 --name Gare nord");
        ASSERT_TRUE(other.lock);
        const std::string line = LockFile::holderLine(kLayoutLockFile);
        std::string words = c.words;
        if (auto at = words.find("PID"); at != std::string::npos) words.replace(at, 3, line.substr(0, line.find(' ')));
        if (c.holderLine) dir.write(kLayoutLockFile, c.holderLine);
        const double start = clock.now();
        EXPECT_EQ(test::messageOf([] { LayoutLock lock; }),
                  frenchSpacing("Le dossier « " + folder.generic_string() + " » est occupé " + words +
                                ". Rien n'a été écrit après 2 s d'attente ; réessayez quand il aura fini."));
        EXPECT_DOUBLE_EQ(clock.now(), start + kLayoutLockPatience);
    }
}

TEST(LayoutLock, IsTakenAsSoonAsTheOtherWriterLetsGoAndNamesItsHolder)
{
    test::TempWorkingDir dir;
    VirtualClock clock(0.0);
    LayoutLockWaits waits(clock, clock);
    setLayoutLockHolder("ferovia route save nord");
    LockFile::Attempt other = LockFile::tryTake(kLayoutLockFile, "ferovia build");
    ASSERT_TRUE(other.lock);
    clock.at(1.2, [&] { other.lock.reset(); });
    {
        LayoutLock lock;
        EXPECT_NEAR(clock.now(), 1.2, 0.05 + 1e-9);
        const std::string line = LockFile::holderLine(kLayoutLockFile);
        EXPECT_EQ(line.substr(line.find(' ')), " ferovia route save nord");
        EXPECT_TRUE(heldByAnother());
    }
    EXPECT_FALSE(heldByAnother());
    setLayoutLockHolder("ferovia");
}

// An operation that calls another holds the lock once; the folder is free
// when the outermost lets go.
TEST(LayoutLock, IsTakenAgainFreelyWithinTheProcess)
{
    test::TempWorkingDir dir;
    VirtualClock clock(0.0);
    LayoutLockWaits waits(clock, clock);
    {
        LayoutLock outer;
        {
            LayoutLock inner(dir.path());  // the same folder, named otherwise
            EXPECT_DOUBLE_EQ(clock.now(), 0.0);
        }
        EXPECT_TRUE(heldByAnother());
    }
    EXPECT_FALSE(heldByAnother());
}

// The temporaries of writers that died go when the next writer takes the
// lock, in the folder and in its route folder; the user's files stay, and so
// does everything while another writer holds the folder.
TEST(LayoutLock, TheWriterThatTakesItRemovesTheTemporariesOfWritersThatDied)
{
    test::TempWorkingDir dir;
    VirtualClock clock(0.0);
    LayoutLockWaits waits(clock, clock);
    const char* const leftovers[] = {"liste.txt.ferovia-AbC123", "temp/nord.txt.ferovia-x1Y2z3"};
    const char* const kept[] = {"liste.txt", "liste.txt.backup", "temp/nord.txt.ferovia-x1Y2",
                                "sound/1.wav.ferovia-AbC123"};
    for (const char* name : leftovers) dir.write(name, "à moitié");
    for (const char* name : kept) dir.write(name, "gardé");

    LockFile::Attempt other = LockFile::tryTake(kLayoutLockFile, "ferovia build");
    test::messageOf([] { LayoutLock lock; });
    for (const char* name : leftovers) EXPECT_TRUE(fs::exists(name)) << name;
    other.lock.reset();

    {
        LayoutLock lock;
    }
    for (const char* name : leftovers) EXPECT_FALSE(fs::exists(name)) << name;
    for (const char* name : kept) EXPECT_EQ(dir.read(name), "gardé") << name;
}

// Where no lock file can be made, the writer goes on without one (its write
// then says why it fails) and removes nothing.
TEST(LayoutLock, AFolderWithoutALockFileIsWrittenWithoutALock)
{
    test::TempWorkingDir dir;
    VirtualClock clock(0.0);
    LayoutLockWaits waits(clock, clock);
    fs::create_directories(kLayoutLockFile);
    dir.write("f1.txt.ferovia-AbC123", "à moitié");
    {
        LayoutLock lock;
        EXPECT_DOUBLE_EQ(clock.now(), 0.0);
    }
    EXPECT_TRUE(fs::exists("f1.txt.ferovia-AbC123"));
}
