/*
 * Gathers the locomotives an emergency stop must reach and sends each a speed-0 command over a
 * StationLink, setting the speed labels and the progress caption as it goes. The locomotives come
 * either from what a run drove (DrivenLocomotives) or from the routes of the selected itineraries.
 * File errors are collected in an unreadable list instead of ending the gathering, so every
 * readable locomotive is still stopped. They are thrown together only after the commands went out.
 * EmergencyStopWithoutRun adds opening the port and the station's settle wait before sending.
 */
#include "run/EmergencyStop.h"

#include <algorithm>
#include <memory>

#include "base/Errors.h"
#include "base/LabelNames.h"
#include "link/ArduinoStation.h"
#include "run/ItineraryFiles.h"
#include "run/ItineraryRun.h"
#include "run/RouteFiles.h"
#include "run/TrainStepMachine.h"

namespace ferovia {

namespace {

// Joins the addresses of the half-open range with ", ", e.g. 3, 12, 7 gives "3, 12, 7"; an empty
// range gives an empty string.
std::string addressList(std::vector<LocomotiveToStop>::const_iterator first,
                        std::vector<LocomotiveToStop>::const_iterator last)
{
    std::string text;
    for (auto it = first; it != last; ++it) {
        if (!text.empty()) text += ", ";
        text += std::to_string(it->address);
    }
    return text;
}

// Linear search by address, so an address met again keeps the direction of its first step and its
// place in the list.
void addOnce(std::vector<LocomotiveToStop>& locomotives, int address, int direction)
{
    auto same = [address](const LocomotiveToStop& l) { return l.address == address; };
    if (std::none_of(locomotives.begin(), locomotives.end(), same)) locomotives.push_back({address, direction});
}

}  // namespace

std::string emergencyStopEndCaption(int stopped)
{
    return std::string(kEmergencyStopCaption) + " : " + std::to_string(stopped) + " locomotive(s) arrêtée(s)";
}

void DrivenLocomotives::beginItinerary()
{
    // Clears all five entries so the previous itinerary's slots stop counting as current; driven_
    // is kept, so its locomotives are still stopped.
    slotAddress_.fill(0);
}

void DrivenLocomotives::speedSent(int slot, int address, int direction)
{
    // at() throws std::out_of_range for a slot outside 0 to 4; an address already driven keeps its
    // place but takes the newest direction.
    slotAddress_.at(slot) = address;
    auto it = std::find_if(driven_.begin(), driven_.end(), [address](const Driven& d) { return d.address == address; });
    if (it == driven_.end()) {
        driven_.push_back({address, direction});
    } else {
        it->direction = direction;
    }
}

std::vector<LocomotiveToStop> DrivenLocomotives::toStop() const
{
    std::vector<LocomotiveToStop> out;
    for (const Driven& d : driven_) {
        LocomotiveToStop l{d.address, d.direction};
        // Entry 0 is never read; a locomotive driven by slots 2 and 4 gets {2, 4} and ranks by 2.
        for (int k = 1; k < static_cast<int>(slotAddress_.size()); ++k) {
            if (slotAddress_[k] == d.address) l.currentSlots.push_back(k);
        }
        out.push_back(std::move(l));
    }
    // The current slots' locomotives first, by their first slot; the others
    // after them, in their order.
    auto rank = [](const LocomotiveToStop& l) {
        // kTrainSlots + 1 ranks after any slot. Example: driven A, B, C with slots [_, C, 0, A, 0]
        // gives C (rank 1), A (rank 3), then B; stable_sort keeps the first-command order among
        // equal ranks.
        return l.currentSlots.empty() ? kTrainSlots + 1 : l.currentSlots.front();
    };
    std::stable_sort(out.begin(), out.end(),
                     [&rank](const LocomotiveToStop& a, const LocomotiveToStop& b) { return rank(a) < rank(b); });
    return out;
}

std::vector<LocomotiveToStop> selectedLocomotives(std::vector<std::string>& unreadable)
{
    std::vector<int16_t> selection;
    try {
        // An unreadable selection file gives an empty list, with its error as the only unreadable
        // entry.
        selection = readSelectionList(kSelectionListFile);
    } catch (const UserError& e) {
        unreadable.push_back(e.what());
        return {};
    }
    return selectionLocomotives(selection, unreadable);
}

std::vector<LocomotiveToStop> selectionLocomotives(const std::vector<int16_t>& selection,
                                                   std::vector<std::string>& unreadable)
{
    std::vector<LocomotiveToStop> locomotives;
    for (int16_t number : selection) {
        // Numbers outside the itinerary range are skipped without adding any error.
        if (!isItineraryNumber(number)) continue;
        std::vector<std::string> routes;
        try {
            routes = readItineraryFile(itineraryFileName(number));
        } catch (const UserError& e) {
            unreadable.push_back(e.what());
            continue;
        }
        for (const std::string& name : routes) {
            try {
                auto route = std::make_unique<RouteFile>(readRouteFile(routeFilePath(name)));
                // Steps are numbered from 1 to StepCount.
                for (int i = 1; i <= route->StepCount; ++i) {
                    const RouteStep& step = route->Steps[i];
                    if (stepFieldsSent(step, i)) addOnce(locomotives, step.Address, step.Direction);
                }
            } catch (const UserError& e) {
                // Only the failing route is skipped; the other routes of the same itinerary still
                // add their locomotives.
                unreadable.push_back(e.what());
            }
        }
    }
    return locomotives;
}

int sendEmergencyStop(StationLink& link, const std::vector<LocomotiveToStop>& locomotives)
{
    // stopped counts the commands sent and is also the index of the first locomotive not stopped.
    // With four locomotives and a failure on the third, it is 2, and the error names the third and
    // the fourth.
    int stopped = 0;
    for (const LocomotiveToStop& l : locomotives) {
        try {
            // Right after the last byte sent, as the run sends its commands.
            SendSpeed(link, l.address, l.direction, 0);
        } catch (const UserError& e) {
            // A command cut short leaves the station waiting for its end: no
            // other byte can be trusted to go through.
            link.captions.setCaption(mainLabels::kRunProgress, emergencyStopEndCaption(stopped));
            throw UserError("Arrêt d'urgence inachevé : locomotive(s) " +
                            addressList(locomotives.begin() + stopped, locomotives.end()) + " non arrêtée(s). " +
                            e.what());
        }
        ++stopped;
        // The labels go to 0 only after the command for that locomotive returned.
        for (int slot : l.currentSlots) link.captions.setCaption(mainLabels::kTrains.at(slot).speed, "0");
    }
    // Shown even for an empty list, with a count of 0.
    link.captions.setCaption(mainLabels::kRunProgress, emergencyStopEndCaption(stopped));
    return stopped;
}

namespace {

void throwIfUnreadable(const std::vector<std::string>& unreadable)
{
    if (unreadable.empty()) return;
    std::string files;
    // Each error text is appended after a space, following the fixed sentence.
    for (const std::string& e : unreadable) files += " " + e;
    throw UserError(
        "Arrêt d'urgence incomplet : les locomotives des fichiers illisibles n'ont pas reçu "
        "d'arrêt." +
        files);
}

}  // namespace

void stopSelectionLocomotives(StationLink& link, const std::vector<int16_t>& selection)
{
    std::vector<std::string> unreadable;
    // The count is discarded; a send failure throws from sendEmergencyStop before any unreadable
    // file is reported.
    sendEmergencyStop(link, selectionLocomotives(selection, unreadable));
    throwIfUnreadable(unreadable);
}

void EmergencyStopWithoutRun(int16_t portNumber, StopEnvironment& env)
{
    env.captions.setCaption(mainLabels::kRunProgress, kEmergencyStopCaption);
    std::vector<std::string> unreadable;
    std::vector<LocomotiveToStop> locomotives = selectedLocomotives(unreadable);
    // Nothing known while some file failed: throws with the first error only, and no port is
    // opened.
    if (locomotives.empty() && !unreadable.empty()) {
        throw UserError("Arrêt d'urgence impossible : aucune locomotive connue. " + unreadable.front());
    }
    if (!locomotives.empty()) {
        std::unique_ptr<StationPort> port;
        try {
            // A held port gets the longer message on how to stop the run itself; any other
            // UserError from the opener only names the locomotives and adds its own text.
            port = env.openPort(portNumber);
        } catch (const PortHeldError& e) {
            // Most likely a run, which alone can stop the trains it drives.
            throw UserError("Arrêt d'urgence impossible : locomotive(s) " +
                            addressList(locomotives.begin(), locomotives.end()) + " non arrêtée(s). " + e.what() +
                            " Si c'est une exécution d'itinéraires, arrêtez-la elle-même : bouton « Arrêt d'urgence » "
                            "ou F12 dans sa fenêtre, Ctrl+\\ dans le terminal de ferovia run ou SIGTERM "
                            "(kill PID).");
        } catch (const UserError& e) {
            throw UserError("Arrêt d'urgence impossible : locomotive(s) " +
                            addressList(locomotives.begin(), locomotives.end()) + " non arrêtée(s). " + e.what());
        }
        // Lets pending events run, then waits until now plus kStationSettleSeconds before the
        // first byte, as a run does.
        env.pump.yield();
        waitWatchingLine(*port, env.clock, env.pump, env.clock.now() + kStationSettleSeconds, false);
        StationLink link{*port, env.clock, env.pump, env.captions};
        // The port is released when this block ends, before the unreadable files are reported.
        sendEmergencyStop(link, locomotives);
    } else {
        // Neither locomotives nor errors: the end caption shows 0 and no port is opened.
        env.captions.setCaption(mainLabels::kRunProgress, emergencyStopEndCaption(0));
    }
    throwIfUnreadable(unreadable);
}

}  // namespace ferovia
