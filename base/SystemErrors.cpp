#include "base/SystemErrors.h"

#include <cerrno>
#include <cstring>

namespace ferovia {

namespace {

struct Words {
    int error;
    const char* text;
};

// Each errno a user can meet with files, folders and ports. Some systems lack
// a few of these numbers; the table holds those it has.
constexpr Words kWords[] = {
    {EACCES, "accès refusé"},
    {EPERM, "accès refusé"},
    {ENOENT, "fichier ou dossier introuvable"},
    {ENOSPC, "plus de place sur le disque"},
#ifdef EDQUOT
    {EDQUOT, "quota de disque dépassé"},
#endif
    {ENAMETOOLONG, "nom trop long pour le système"},
    {ENOTTY, "ce n'est ni un port série ni un terminal"},
    {EIO, "erreur d'entrée-sortie du disque ou de l'appareil"},
    {ENOTDIR, "un élément du chemin n'est pas un dossier"},
    {EISDIR, "c'est un dossier"},
    {EBUSY, "occupé par un autre programme"},
    {EROFS, "support en lecture seule"},
    {EEXIST, "existe déjà"},
    {ENXIO, "appareil absent ou débranché"},
    {ENODEV, "appareil absent ou débranché"},
    {EFBIG, "fichier trop gros pour la limite de taille des fichiers"},
    {EMFILE, "trop de fichiers ouverts"},
    {ENFILE, "trop de fichiers ouverts"},
#ifdef ELOOP
    {ELOOP, "trop de liens symboliques à la suite"},
#endif
#ifdef ETXTBSY
    {ETXTBSY, "fichier en cours d'utilisation"},
#endif
    {ENOMEM, "mémoire insuffisante"},
};

}  // namespace

std::string systemErrorText(int errorNumber)
{
    for (const Words& w : kWords) {
        if (w.error == errorNumber) return w.text;
    }
    // Outside the table: the system's own text, as it stands.
    return std::strerror(errorNumber);
}

}  // namespace ferovia
