#include "run/ItineraryRun.h"

#include <algorithm>

#include "base/AtomicFile.h"
#include "base/Errors.h"
#include "base/FrenchText.h"
#include "base/LabelNames.h"
#include "base/StationLineGuard.h"
#include "base/TextRecord.h"
#include "link/StationLink.h"
#include "run/ItineraryFiles.h"
#include "run/ItinerarySelection.h"
#include "run/RouteFiles.h"
#include "run/Settings.h"
#include "run/TrainStepMachine.h"

namespace ferovia {

namespace {

bool stopAsked(const RunEnvironment& env)
{
    return env.emergencyStop != nullptr && env.emergencyStop->pressed();
}

// One pass; returns true when it read bytes or moved a train, so that the
// next pass follows at once instead of after an idle wait. An emergency stop
// asked for during a train pass keeps the later trains from moving.
bool pass(ItineraryState& state, TrainContext& context, const RunEnvironment& env)
{
    StationLink& link = context.link;
    std::array<int16_t, kTrainSlots + 1> indexBefore{};
    for (int k = 1; k <= kTrainSlots; ++k) indexBefore[k] = state.Slots[k].StepIndex;
    link.pump.yield();
    std::vector<uint8_t> bytes = link.port.readAll();
    link.pump.yield();
    // A lone byte is the station's last code, whatever it is. Of bytes that
    // queued up together only the detector reports count: each is taken in
    // order as if it had come alone, so the table holds the last state of each
    // group and no report the station sent is lost.
    if (bytes.size() == 1) state.LastStationCode = bytes[0];
    for (size_t i = 0; bytes.size() > 1 && i < bytes.size(); ++i) {
        if (!isDetectorReport(bytes[i])) continue;
        state.LastStationCode = bytes[i];
        DecodeDetectorReport(bytes[i], state.Detectors, link.captions, link.pump);
    }
    link.captions.setCaption(mainLabels::kStationCode, std::to_string(state.LastStationCode));
    DecodeDetectorReport(state.LastStationCode, state.Detectors, link.captions, link.pump);

    for (int k = 1; k <= state.RouteCount; ++k) {
        if (stopAsked(env)) return true;
        if (env.observer) env.observer->trainPassStarting(k);
        TrainPass(k, state, context);
    }

    for (int k = 1; k <= state.RouteCount; ++k) {
        TrainSlot& slot = state.Slots[k];
        if (slot.StepIndex == slot.Route.StepCount && slot.Finished == 0) {
            ++state.FinishedCount;
            slot.Finished = 1;
        }
    }

    if (env.observer) env.observer->passEnded(state);

    bool moved = false;
    for (int k = 1; k <= kTrainSlots; ++k) moved = moved || state.Slots[k].StepIndex != indexBefore[k];
    return moved || !bytes.empty();
}

}  // namespace

namespace {

// An itinerary's routes in fresh train slots; throws UserError naming the
// file at the first fault.
std::unique_ptr<ItineraryState> loadItinerary(const std::string& fileName)
{
    auto state = std::make_unique<ItineraryState>();
    std::vector<std::string> names = readItineraryFile(fileName);
    if (names.size() > kTrainSlots) {
        throw UserError("L'itinéraire « " + fileName + " » nomme " + std::to_string(names.size()) +
                        " trajets : 4 trains au plus roulent ensemble.");
    }
    state->RouteCount = static_cast<int16_t>(names.size());
    for (int k = 1; k <= state->RouteCount; ++k) {
        state->Slots[k].Route = readRouteFile(routeFilePath(names[k - 1]));
    }
    return state;
}

}  // namespace

RunEnd RunItinerary(const std::string& fileName, RunEnvironment& env, StationPort& port, DrivenLocomotives& driven)
{
    // Everything is read, and checked, before the first train moves.
    std::unique_ptr<ItineraryState> state = loadItinerary(fileName);
    for (int k = 1; k <= kTrainSlots; ++k) state->Slots[k].StepStart = env.clock.now();
    env.captions.setCaption(mainLabels::kAlarm, "OFF");
    if (env.observer) env.observer->itineraryLoaded(*state);

    StationLink link{port, env.clock, env.pump, env.captions, env.emergencyStop};
    TrainContext context{link, env.sound, &driven};
    driven.beginItinerary();
    while (true) {
        bool busy = pass(*state, context, env);
        if (stopAsked(env)) return RunEnd::EmergencyStop;
        // Both are evaluated: a press of ESC is taken even by the last pass.
        bool allFinished = state->FinishedCount == state->RouteCount;
        bool escape = env.escape.pressedSinceLastQuery();
        if (allFinished || escape) break;
        if (!busy) env.pump.idle(kPassIdleSeconds);
    }
    if (env.observer) env.observer->itineraryEnded(*state);
    env.captions.setCaption(mainLabels::kRunProgress, "Fin du trajet");
    return RunEnd::Completed;
}

void CheckSelection(const std::vector<int16_t>& selection)
{
    for (int16_t number : selection) {
        if (isItineraryNumber(number)) loadItinerary(itineraryFileName(number));
    }
}

RunEnd RunSelection(int16_t portNumber, const std::function<std::vector<int16_t>()>& readSelection, RunEnvironment& env)
{
    // Opening the port restarts the station: a run that cannot go is refused
    // before, the selection and every file it names read and checked. A
    // faulty itinerary stops the run before any train moves, not after the
    // ones before it have run; each is read again at its turn all the same.
    std::vector<int16_t> selection = readSelection();
    if (std::none_of(selection.begin(), selection.end(), [](int16_t n) { return isItineraryNumber(n); })) {
        throw UserError("Choisissez au moins un itinéraire avant d'exécuter : la sélection " +
                        guillemets(kSelectionListFile) + " n'en nomme aucun.");
    }
    CheckSelection(selection);

    std::unique_ptr<StationPort> port = env.openPort(portNumber);
    env.pump.yield();
    // The station settles; window events wait.
    waitWatchingLine(*port, env.clock, env.pump, env.clock.now() + kStationSettleSeconds, false);

    DrivenLocomotives driven;
    for (int16_t number : selection) {
        if (stopAsked(env)) break;
        if (!isItineraryNumber(number)) continue;
        env.captions.setCaption(mainLabels::kRunProgress, "itinéraire N° " + std::to_string(number));
        env.pump.yield();
        if (stopAsked(env)) break;
        if (env.observer) env.observer->itineraryStarting(number);
        if (RunItinerary(itineraryFileName(number), env, *port, driven) == RunEnd::EmergencyStop) break;
    }
    // Asked for at any point of the run, even while its last pass ended.
    if (stopAsked(env)) {
        env.captions.setCaption(mainLabels::kRunProgress, kEmergencyStopCaption);
        StationLink link{*port, env.clock, env.pump, env.captions};
        if (driven.empty()) {
            // Asked before this run moved a train (during the settle, say):
            // trains of an earlier run may be moving.
            stopSelectionLocomotives(link, selection);
        } else {
            sendEmergencyStop(link, driven.toStop());
        }
        port.reset();
        return RunEnd::EmergencyStop;
    }
    env.captions.setCaption(mainLabels::kRunProgress, "fin de l'itinéraire");
    port.reset();
    return RunEnd::Completed;
}

RunEnd ItineraryRun(int16_t portNumber, RunEnvironment& env)
{
    StationLineGuard guard(LineUse::itineraryRun);
    // Presses made before the run began count; one made during the stop adds
    // nothing to it, and none outlives the run.
    struct ClearOnEnd {
        EmergencyStopRequest* request;
        ~ClearOnEnd()
        {
            if (request) request->clear();
        }
    } clearStopRequest{env.emergencyStop};
    // A press of ESC made before the run started stops nothing.
    env.escape.pressedSinceLastQuery();
    writeStationPortNumber(portNumber);
    return RunSelection(portNumber, selectionToRun, env);
}

}  // namespace ferovia
