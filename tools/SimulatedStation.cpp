/*
 * Tracks how many programs hold the port, a boot window after the first opening, and an ended
 * flag. Received bytes pass the boot filter, then go to the log with their decoded commands and to
 * the script player; playDue and sendTyped push codes out through the sender. The player works in
 * seconds since start_, and nextDue turns them back into clock time by adding start_.
 */
#include "tools/SimulatedStation.h"

#include <algorithm>
#include <cstdio>

namespace ferovia {

namespace {

std::string codesText(std::span<const uint8_t> codes)
{
    std::string text;
    for (size_t i = 0; i < codes.size(); ++i) text += (i > 0 ? ", " : "") + std::to_string(codes[i]);
    return text;
}

}  // namespace

SimulatedStation::SimulatedStation(SimulatedStationSettings settings, Clock& clock, std::ostream& log, Sender send)
    : settings_(std::move(settings)),
      clock_(clock),
      log_(log),
      send_(std::move(send)),
      start_(clock.now()),
      player_(settings_.script)
{
    // With no opening events the station boots at its start, elapsed 0, so at rules count from
    // construction.
    if (!settings_.seesPortOpenings) player_.booted(0.0);
}

double SimulatedStation::elapsed() const
{
    return clock_.now() - start_;
}

void SimulatedStation::logLine(double time, const std::string& text)
{
    // A stream with failbit or badbit set tests false, so nothing is formatted for it.
    if (!log_) return;
    char stamp[32];
    // 2.5 seconds gives "   2.500 ", the number right-aligned in eight characters.
    std::snprintf(stamp, sizeof stamp, "%8.3f ", time);
    log_ << stamp << text << '\n' << std::flush;
}

void SimulatedStation::portOpened()
{
    if (ended_) return;
    double now = elapsed();
    // Only the first program to open the port raises DTR and restarts it.
    bool boots = openCount_++ == 0;
    if (boots) bootEnds_ = now + settings_.bootSeconds;
    logLine(now, "port ouvert par un programme");
    if (boots) player_.booted(now);
    player_.portOpened(now);
}

bool SimulatedStation::portClosed()
{
    // A close with no holder returns false, so the count never goes below 0.
    if (ended_ || openCount_ == 0) return false;
    if (--openCount_ > 0) return false;
    logLine(elapsed(), "port fermé par le programme");
    return true;
}

bool SimulatedStation::programHasPort() const
{
    return !settings_.seesPortOpenings || openCount_ > 0;
}

void SimulatedStation::receive(std::span<const uint8_t> bytes)
{
    if (ended_) return;
    double now = elapsed();
    for (uint8_t byte : bytes) take(byte, now);
}

void SimulatedStation::take(uint8_t byte, double now)
{
    // Bytes ignored during boot never reach the player, so they neither trigger nor complete an
    // after rule.
    if (now < bootEnds_) {
        logLine(now, "démarrage : octet " + std::to_string(byte) + " ignoré");
        return;
    }
    // Commands are decoded only when there is a usable log to write them to.
    if (log_) {
        logLine(now, "reçu : " + std::to_string(byte));
        for (const StationCommand& command : decoder_.feed(byte)) logLine(now, describe(command));
    }
    player_.received(byte, now);
}

void SimulatedStation::sendTyped(std::span<const uint8_t> codes)
{
    if (ended_ || codes.empty()) return;
    send(codes, elapsed(), "");
}

std::optional<double> SimulatedStation::nextDue() const
{
    std::optional<double> due = player_.nextDue();
    if (ended_ || !due) return std::nullopt;
    return start_ + *due;
}

bool SimulatedStation::playDue()
{
    if (ended_) return true;
    double now = elapsed();
    for (const ScriptAction& action : player_.takeDue(now)) {
        std::string origin = " (ligne " + std::to_string(action.line) + " du script)";
        if (action.exit) {
            // An exit stops the loop; actions taken in the same batch after it are not sent.
            end(now, origin);
            return true;
        }
        send(action.send, now, origin);
    }
    return false;
}

void SimulatedStation::stopRequested()
{
    if (!ended_) end(elapsed(), " (arrêt demandé)");
}

void SimulatedStation::end(double now, const std::string& why)
{
    logLine(now, "fin de la simulation" + why);
    ended_ = true;
}

void SimulatedStation::send(std::span<const uint8_t> codes, double now, const std::string& origin)
{
    // The sender is not called while no program holds the port; the codes are only logged as not
    // sent.
    if (!programHasPort()) {
        logLine(now, "non envoyé, aucun programme n'a ouvert le port : " + codesText(codes) + origin);
        return;
    }
    // min keeps the count within the codes given; if the sender takes 2 of 3 codes, two are logged
    // as sent and the third as not sent.
    size_t written = std::min(send_(codes), codes.size());
    if (written > 0) logLine(now, "envoyé : " + codesText(codes.first(written)) + origin);
    if (written < codes.size()) {
        logLine(now, "non envoyé, le programme ne lit plus le port : " + codesText(codes.subspan(written)) + origin);
    }
}

}  // namespace ferovia
