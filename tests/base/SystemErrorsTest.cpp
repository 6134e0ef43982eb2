// The system's errors in French words, one table for every message.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "base/SystemErrors.h"

using namespace ferovia;

// Each errno is checked three ways: as a plain int, as a generic_category error_code, and through
// std::errc. All three lookups must give the same words.
TEST(SystemErrors, EachErrorAUserMeetsHasItsFrenchWords)
{
    // EACCES and EPERM share one wording, so the user sees no difference between the two.
    const std::pair<int, const char*> cases[] = {
        {EACCES, "accès refusé"},
        {EPERM, "accès refusé"},
        {ENOSPC, "plus de place sur le disque"},
        {ENAMETOOLONG, "nom trop long pour le système"},
        {ENOTTY, "ce n'est ni un port série ni un terminal"},
        {EIO, "erreur d'entrée-sortie du disque ou de l'appareil"},
        {ENOTDIR, "un élément du chemin n'est pas un dossier"},
        {EISDIR, "c'est un dossier"},
        {ENOENT, "fichier ou dossier introuvable"},
        {EBUSY, "occupé par un autre programme"},
        {EROFS, "support en lecture seule"},
        {EEXIST, "existe déjà"},
        {ENXIO, "appareil absent ou débranché"},
        {EFBIG, "fichier trop gros pour la limite de taille des fichiers"},
    };
    for (auto [error, words] : cases) {
        EXPECT_EQ(systemErrorText(error), words) << error;
        EXPECT_EQ(systemErrorText(std::error_code(error, std::generic_category())), words) << error;
        EXPECT_EQ(systemErrorText(std::make_error_code(std::errc(error))), words) << error;
    }
}

// Outside the table the system's own text comes back: strerror for an int, and message() for an
// error_code. That includes an iostream_category code such as io_errc::stream, which no errno
// table covers.
TEST(SystemErrors, AnErrorOutsideTheTableKeepsTheSystemsText)
{
    EXPECT_EQ(systemErrorText(EDOM), std::strerror(EDOM));
    EXPECT_EQ(systemErrorText(std::make_error_code(std::io_errc::stream)),
              std::make_error_code(std::io_errc::stream).message());
}

#ifdef _WIN32
// The numbers of GetLastError are read as the errno they stand for.
TEST(SystemErrors, WindowsErrorsHaveTheWordsOfTheirErrno)
{
    // Here system_category values are GetLastError numbers, so each must be turned into the errno
    // it stands for before its words are found; the trailing comments give each number's Windows
    // name.
    const std::pair<int, const char*> cases[] = {
        {5, "accès refusé"},                     // ERROR_ACCESS_DENIED
        {112, "plus de place sur le disque"},    // ERROR_DISK_FULL
        {206, "nom trop long pour le système"},  // ERROR_FILENAME_EXCED_RANGE
        {32, "occupé par un autre programme"},   // ERROR_SHARING_VIOLATION
        {19, "support en lecture seule"},        // ERROR_WRITE_PROTECT
        {2, "fichier ou dossier introuvable"},   // ERROR_FILE_NOT_FOUND
        {1167, "appareil absent ou débranché"},  // ERROR_DEVICE_NOT_CONNECTED
    };
    for (auto [error, words] : cases) EXPECT_EQ(systemErrorText(std::error_code(error, std::system_category())), words);
}
#else
// On Linux, system_category holds errno values, so ENOSPC under it reads exactly as it does under
// generic_category.
TEST(SystemErrors, LinuxSystemErrorsAreErrnoNumbers)
{
    EXPECT_EQ(systemErrorText(std::error_code(ENOSPC, std::system_category())), "plus de place sur le disque");
}
#endif
