// Who holds the station line: what each use refuses, and what it lets go.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/Errors.h"
#include "base/StationLineGuard.h"

using namespace ferovia;

// Each case lets the holder take the line first and then tries to start a second use while the
// holder still has it. The nine cases pair each of the three uses shown with each of them.
TEST(StationLineGuard, EachUseRefusesWhatExcludesItAndHoldsNothingWhenRefused)
{
    const std::string runRunning =
        "Un itinéraire est déjà en cours d'exécution\u00A0: attendez sa fin ou appuyez sur ESC.";
    const std::string runRecording =
        "Un enregistrement de trajet est en cours\u00A0: arrêtez-le avec ESC avant d'exécuter les itinéraires.";
    const std::string recordingRecording = "Un enregistrement de trajet est déjà en cours\u00A0: arrêtez-le avec ESC.";
    const std::string recordingRunning =
        "Un itinéraire est en cours d'exécution\u00A0: arrêtez-le avec ESC avant d'enregistrer un trajet.";
    const std::string manualManual =
        "Une commande manuelle est déjà en cours d'envoi\u00A0: attendez qu'elle se termine.";
    const std::string manualRunning =
        "Un itinéraire est en cours d'exécution\u00A0: il tient le port de la centrale. La commande manuelle n'est pas "
        "envoyée\u00A0; réessayez à la fin de l'itinéraire.";
    struct Case {
        LineUse holder;
        LineUse start;
        std::string refusal;  // empty: the start goes ahead
    };
    // By the table, a use always refuses a second start of itself. An itinerary run and a handset
    // recording refuse each other. A manual command is refused by a running itinerary, but a run
    // or a recording may start while a manual command is being sent.
    const Case cases[] = {
        {LineUse::itineraryRun, LineUse::itineraryRun, runRunning},
        {LineUse::handsetRecording, LineUse::itineraryRun, runRecording},
        {LineUse::manualCommand, LineUse::itineraryRun, ""},
        {LineUse::handsetRecording, LineUse::handsetRecording, recordingRecording},
        {LineUse::itineraryRun, LineUse::handsetRecording, recordingRunning},
        {LineUse::manualCommand, LineUse::handsetRecording, ""},
        {LineUse::manualCommand, LineUse::manualCommand, manualManual},
        {LineUse::itineraryRun, LineUse::manualCommand, manualRunning},
        {LineUse::handsetRecording, LineUse::manualCommand, ""},
    };
    for (const Case& c : cases) {
        // The trace names the pair by the enum's numbers, so a failing assertion shows which
        // holder and start it came from.
        SCOPED_TRACE(std::to_string(static_cast<int>(c.holder)) + " then " + std::to_string(static_cast<int>(c.start)));
        {
            StationLineGuard holder(c.holder);
            // The optional stays empty when the constructor throws, so has_value() afterwards
            // tells whether the start went ahead and nothing half-built is left.
            std::optional<StationLineGuard> started;
            std::string refusal;
            try {
                started.emplace(c.start);
            } catch (const UserError& e) {
                refusal = e.what();
            }
            EXPECT_EQ(refusal, c.refusal);
            // The started use counts as in use if it was granted, or if it is the holder's own
            // use. For example, with itineraryRun held and itineraryRun started, the start is
            // refused, yet lineInUse(itineraryRun) is still true through the holder.
            EXPECT_EQ(lineInUse(c.start), started.has_value() || c.start == c.holder);
        }
        // Both let go: the line is free again.
        EXPECT_FALSE(lineInUse(c.holder));
        EXPECT_FALSE(lineInUse(c.start));
    }
}
