/*
 * Counts the live guards of each line use and, when a guard is made, checks the refusal table
 * against those counts before counting it. A run or recording guard then calls every release
 * registered through setStationPortReleaser, so a panel holding the station port closes it before
 * the guard's owner opens its own. All the state is plain globals without locking, so every call
 * must come from the one thread.
 */
#include "base/StationLineGuard.h"

#include <map>

#include "base/Errors.h"

namespace ferovia {

namespace {

// Everything runs on the window thread: plain counters are enough.
int gHolders[3] = {0, 0, 0};

// One release per owner pointer; they are called in the map's pointer order, not in order of
// registration.
std::map<const void*, std::function<void()>> gReleasers;

// Indexes gHolders by the enum's value, so the array needs one slot per LineUse, in declaration
// order.
int& holders(LineUse use)
{
    return gHolders[static_cast<int>(use)];
}

// In the order they are checked: a start meets the first refusal whose holder
// is there.
struct Refusal {
    LineUse start;
    LineUse holder;
    const char* message;
};
constexpr Refusal kRefusals[] = {
    {LineUse::itineraryRun, LineUse::itineraryRun,
     "Un itinéraire est déjà en cours d'exécution : attendez sa fin ou appuyez sur ESC."},
    {LineUse::itineraryRun, LineUse::handsetRecording,
     "Un enregistrement de trajet est en cours : arrêtez-le avec ESC avant d'exécuter les itinéraires."},
    {LineUse::handsetRecording, LineUse::handsetRecording,
     "Un enregistrement de trajet est déjà en cours : arrêtez-le avec ESC."},
    {LineUse::handsetRecording, LineUse::itineraryRun,
     "Un itinéraire est en cours d'exécution : arrêtez-le avec ESC avant d'enregistrer un trajet."},
    {LineUse::manualCommand, LineUse::manualCommand,
     "Une commande manuelle est déjà en cours d'envoi : attendez qu'elle se termine."},
    {LineUse::manualCommand, LineUse::itineraryRun,
     "Un itinéraire est en cours d'exécution : il tient le port de la centrale. La commande manuelle n'est pas "
     "envoyée ; réessayez à la fin de l'itinéraire."},
};

}  // namespace

bool lineInUse(LineUse use)
{
    return holders(use) > 0;
}

StationLineGuard::StationLineGuard(LineUse use) : use_(use)
{
    for (const Refusal& r : kRefusals) {
        if (r.start == use && lineInUse(r.holder)) throw UserError(r.message);
    }
    // Counted only after every check passed: a constructor that throws runs no destructor, so
    // counting first would leave the use held for good.
    ++holders(use);
    if (use == LineUse::itineraryRun || use == LineUse::handsetRecording) {
        for (const auto& [owner, release] : gReleasers) release();
    }
}

void setStationPortReleaser(const void* owner, std::function<void()> release)
{
    if (release) {
        gReleasers[owner] = std::move(release);
    } else {
        gReleasers.erase(owner);
    }
}

StationLineGuard::~StationLineGuard()
{
    --holders(use_);
}

}  // namespace ferovia
