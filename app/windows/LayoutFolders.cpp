/*
 * Keeps the list of remembered layouts and creates, enters and recognises layout folders.
 * layoutsListed reads the list file as it stands, with no checks on its entries. rememberedLayouts
 * filters that list down to existing folders, and rememberLayout rewrites it with one folder moved
 * to the front. New layouts go through createLayout, which checks the target, fills a randomly
 * named sibling folder, then renames that sibling into place, removing it on any failure. Paths
 * are made absolute and lexically normalised before they are compared or created, so a relative
 * and an absolute spelling of one folder can match.
 */
#include "app/windows/LayoutFolders.h"

#include <algorithm>
#include <random>
#include <sstream>

#include "base/AtomicFile.h"
#include "base/DataFiles.h"
#include "base/Errors.h"
#include "base/FrenchText.h"
#include "base/LayoutLock.h"
#include "base/RegularFile.h"
#include "base/StateFolder.h"
#include "base/SystemErrors.h"
#include "base/qt/ProgramFolder.h"

namespace ferovia {

namespace fs = std::filesystem;

namespace {

fs::path rememberedLayoutsPath()
{
    return userConfigFolder() / kRememberedLayoutsFile;
}

// The list as it stands in the file, folders or not; none when unreadable.
std::vector<fs::path> layoutsListed()
{
    // The read is capped at 64 KiB. A list that is missing, not a regular file, unreadable or
    // larger than that gives an empty vector rather than an error.
    const FileReading file = readRegularFile(rememberedLayoutsPath(), 64 * 1024);
    std::vector<fs::path> layouts;
    if (file.kind != FileKind::regular || file.error || file.tooLarge) return layouts;
    std::istringstream lines(file.bytes);
    std::string line;
    while (std::getline(lines, line)) {
        // Strips a trailing CR so that a list saved with CRLF line ends still gives clean paths;
        // blank lines are then skipped.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) layouts.emplace_back(line);
    }
    return layouts;
}

std::string shownFolder(const fs::path& folder)
{
    return guillemets(folder.string());
}

// A new layout's folder may not exist yet, or be empty.
void checkNewLayoutFolder(const fs::path& folder)
{
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    // A missing folder is the expected case for a new layout, so only other errors from status
    // stop here.
    if (ec && ec != std::errc::no_such_file_or_directory) {
        throw UserError("Le dossier " + shownFolder(folder) + " ne peut pas être examiné (" + systemErrorText(ec) +
                        ").");
    }
    // The folder does not exist yet, so its parent must. The temporary sibling is created there
    // with a single-level create_directory, and the rename targets it too.
    if (!fs::exists(status)) {
        if (!fs::is_directory(folder.parent_path(), ec)) {
            throw UserError("Le dossier " + shownFolder(folder.parent_path()) +
                            " qui doit contenir le nouveau réseau est introuvable.");
        }
        return;
    }
    if (!fs::is_directory(status)) {
        throw UserError(shownFolder(folder) + " existe déjà et n'est pas un dossier : choisissez un autre nom.");
    }
    // An existing folder is accepted only when empty; the later rename then puts the built folder
    // in its place.
    if (!fs::is_empty(folder, ec)) {
        throw UserError("Le dossier " + shownFolder(folder) +
                        " n'est pas vide : un nouveau réseau se crée dans un dossier nouveau ou vide, pour ne "
                        "mélanger ses fichiers à aucun autre.");
    }
}

// A name beside folder for its copy under way.
fs::path temporarySibling(const fs::path& folder)
{
    // 36 letters and digits, so pick draws indices 0 to 35: sizeof also counts the closing null.
    // Six draws give a suffix appended after kTemporaryMark to the folder's own name.
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<int> pick(0, sizeof kLetters - 2);
    std::string suffix;
    for (int i = 0; i < 6; ++i) suffix += kLetters[pick(random)];
    return folder.parent_path() / (folder.filename().string() + std::string(kTemporaryMark) + suffix);
}

bool leftByARun(const fs::path& name)
{
    const std::string text = name.filename().string();
    // Matches the lock file, or any name holding kTemporaryMark, such as a half-built sibling left
    // by createLayout.
    return text == kLayoutLockFile || text.find(kTemporaryMark) != std::string::npos;
}

// Fills target (a new folder) with content made by fill, under a temporary
// name first.
template <typename Fill>
void createLayout(const fs::path& asked, Fill fill)
{
    std::error_code ec;
    // All later steps (the check, the sibling's parent, the rename) use this one absolute,
    // normalised path.
    const fs::path folder = fs::absolute(asked, ec).lexically_normal();
    checkNewLayoutFolder(folder);
    const fs::path building = temporarySibling(folder);
    try {
        // The throwing overloads are used here, so any filesystem failure lands in the first
        // catch.
        fs::create_directory(building);
        fill(building);
        // Over an empty folder of that name, or where none stands.
        fs::rename(building, folder);
    } catch (const fs::filesystem_error& e) {
        // Cleanup uses the error_code overload, so a failed removal cannot replace the original
        // error.
        fs::remove_all(building, ec);
        throw UserError("Le réseau " + shownFolder(folder) + " n'a pas pu être créé (" + systemErrorText(e.code()) +
                        ") : rien n'a été laissé.");
    } catch (...) {
        // Other exceptions, such as a UserError thrown by fill, are rethrown unchanged after the
        // same cleanup.
        fs::remove_all(building, ec);
        throw;
    }
}

}  // namespace

// Entries that are no longer folders are left out here but stay in the file. rememberLayout
// rebuilds from the raw list, so they only drop off past kRememberedLayoutsMax.
std::vector<fs::path> rememberedLayouts()
{
    std::vector<fs::path> layouts;
    std::error_code ec;
    for (const fs::path& folder : layoutsListed()) {
        if (fs::is_directory(folder, ec)) layouts.push_back(folder);
    }
    return layouts;
}

void rememberLayout(const fs::path& asked)
{
    std::error_code ec;
    const fs::path folder = fs::absolute(asked, ec).lexically_normal();
    std::vector<fs::path> layouts = layoutsListed();
    // Remove, then insert at the front. For example, with [B, A, C], remembering A gives [A, B,
    // C]. A new ninth folder pushes the last entry out.
    layouts.erase(std::remove(layouts.begin(), layouts.end(), folder), layouts.end());
    layouts.insert(layouts.begin(), folder);
    if (layouts.size() > kRememberedLayoutsMax) layouts.resize(kRememberedLayoutsMax);
    std::string text;
    for (const fs::path& layout : layouts) text += layout.string() + "\n";
    const fs::path settings = userConfigFolder();
    fs::create_directories(settings, ec);
    if (ec) {
        throw UserError("Le dossier de réglages " + shownFolder(settings) + " n'a pas pu être créé (" +
                        systemErrorText(ec) + ") : le réseau ouvert ne sera pas repris au prochain démarrage.");
    }
    writeFileAtomically(settings / kRememberedLayoutsFile, text);
}

void enterLayout(const fs::path& folder)
{
    std::error_code ec;
    // From here on, the layout's relative file names resolve inside folder.
    fs::current_path(folder, ec);
    if (ec) {
        throw UserError("Le réseau " + shownFolder(folder) + " ne peut pas être ouvert (" + systemErrorText(ec) + ").");
    }
}

void createEmptyLayout(const fs::path& folder)
{
    createLayout(folder, [](const fs::path& building) {
        fs::create_directory(building / kRouteFolder);
        fs::create_directory(building / kSoundFolder);
    });
}

void createLayoutFromDemo(const fs::path& folder)
{
    // findProgramFolder answers an empty path when no demo is found. The message then names
    // programFolder/../share/ferovia/examples/demo, normalised.
    const fs::path demo = findProgramFolder("examples/demo");
    if (demo.empty()) {
        const fs::path shipped =
            (programFolder() / ".." / "share" / "ferovia" / "examples" / "demo").lexically_normal();
        throw UserError("La démo est introuvable : elle est livrée avec FEROVIA dans le dossier " +
                        shownFolder(shipped) + ". Réinstallez FEROVIA.");
    }
    createLayout(folder, [&demo](const fs::path& building) {
        // The walk visits each directory before its contents, so create_directory makes each
        // target folder before any file is copied into it.
        for (auto it = fs::recursive_directory_iterator(demo); it != fs::recursive_directory_iterator(); ++it) {
            if (leftByARun(it->path())) {
                // A skipped directory's whole subtree is skipped as well.
                if (it->is_directory()) it.disable_recursion_pending();
                continue;
            }
            // Keeps the path relative to the demo. For example, demo/sub/x.wav becomes
            // building/sub/x.wav.
            const fs::path target = building / fs::relative(it->path(), demo);
            if (it->is_directory()) {
                fs::create_directory(target);
            } else {
                fs::copy_file(it->path(), target);
                // The package installs the demo read-only for the user; the copy is the user's.
                fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
            }
        }
    });
}

bool looksLikeLayout(const fs::path& folder)
{
    std::error_code ec;
    // One of these names existing is enough; the error_code overload makes an unreadable entry
    // count as absent.
    for (const char* name : {kCatalogFile, kSelectionListFile, kConfigFile, kStationPortFile, kRouteFolder}) {
        if (fs::exists(folder / name, ec)) return true;
    }
    // Itinerary files are looked for only under numbers 1 to 10.
    for (int n = 1; n <= 10; ++n) {
        if (fs::exists(folder / itineraryFileName(n), ec)) return true;
    }
    return false;
}

std::string layoutName(const fs::path& folder)
{
    fs::path clean = folder.lexically_normal();
    // A trailing separator leaves an empty filename. For example, "/home/u/reseau/" falls back to
    // its parent path and gives "reseau". For "/" the filename stays empty, so the whole "/" is
    // returned.
    if (clean.filename().empty()) clean = clean.parent_path();
    return clean.filename().empty() ? clean.string() : clean.filename().string();
}

}  // namespace ferovia
