#include "run/TrainStepMachine.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "link/XpressNet.h"
#include "run/EmergencyStop.h"

namespace ferovia {

namespace {

const RouteStep kZeroStep{};

// The step at an index; index 0 and every index past the route hold zeros.
const RouteStep& stepAt(const TrainSlot& slot, int index)
{
    if (index < 0 || index >= static_cast<int>(slot.Route.Steps.size())) return kZeroStep;
    return slot.Route.Steps[index];
}

// 200, the looping mark of an exported route, behaves as 100.
int durationCode(const RouteStep& step)
{
    return step.DurationCode == kExportedLoopCode ? kLoopCode : step.DurationCode;
}

bool detectorReportsTrain(const ItineraryState& state, int code)
{
    return code >= kFirstDetectorCode && code <= kLastDetectorCode && state.Detectors[code - 100] == 1;
}

void finishCheck(TrainSlot& slot, ItineraryState& state)
{
    if (slot.StepIndex > slot.Route.StepCount) {
        if (slot.Finished == 0) {
            ++state.FinishedCount;
            slot.Finished = 1;
        }
        slot.StepIndex = slot.Route.StepCount;
        slot.AccessoryRequested = false;
    }
}

// What each slot clears when a step's time ends.
void clearOnTimeStep(int slot, ItineraryState& state)
{
    switch (slot) {
        case 1:
            state.SoundPlayed = 0;
            state.AlarmRaised = 0;
            break;
        case 2:
        case 4:
            state.AlarmRaised = 0;
            break;
        default:
            break;
    }
}

}  // namespace

const SlotLabels& slotLabels(int slot)
{
    return mainLabels::kTrains[slot];
}

void TrainPass(int k, ItineraryState& state, TrainContext& context)
{
    TrainSlot& slot = state.Slots[k];
    StationLink& link = context.link;
    Captions& captions = link.captions;
    const SlotLabels& labels = slotLabels(k);
    // The step at the slot's index as it stands when read: the index moves
    // during the pass and later reads use the new one.
    auto step = [&]() -> const RouteStep& { return stepAt(slot, slot.StepIndex); };
    // Once an emergency stop is asked for, no command starts: the stop comes
    // right after the one under way.
    auto stopAsked = [&link] { return link.stopRequest != nullptr && link.stopRequest->pressed(); };

    // 1-2. Finish check (slot 1 before its labels, the others after), labels.
    if (k == 1) finishCheck(slot, state);
    captions.setCaption(labels.stepIndex, std::to_string(slot.StepIndex));
    captions.setCaption(labels.direction, std::to_string(step().Direction));
    captions.setCaption(labels.address, std::to_string(step().Address));
    captions.setCaption(labels.speed, std::to_string(step().Speed));
    captions.setCaption(labels.duration, std::to_string(step().DurationCode));
    if (k == 2) captions.setCaption(mainLabels::kAlarm, std::to_string(state.AlarmRaised));
    link.pump.yield();
    if (k != 1) finishCheck(slot, state);

    // 3. The step's sound, once, held back by a sound of any slot.
    if (step().SoundNumber != 0 && state.SoundPlayed == 0) {
        context.sound.play(soundFilePath(step().SoundNumber));
        state.SoundPlayed = 1;
    }
    if (k != 1) link.pump.yield();

    // 4. Speed and direction; slot 1 repeats it every 30 s on a detector wait.
    if (stopAsked()) return;
    {
        const RouteStep& s = step();
        int sum = s.Address + s.Direction + s.Speed;
        double now = link.clock.now();
        bool due = sum != slot.LastSpeedSum ||
                   (k == 1 && durationCode(s) > kLoopCode && now > slot.LastSpeedTime + kSpeedKeepAlive);
        if (due) {
            SendSpeed(link, s.Address, s.Direction, s.Speed);
            if (context.driven) context.driven->speedSent(k, s.Address, s.Direction);
            slot.LastSpeedSum = sum;
            if (k == 1) slot.LastSpeedTime = link.clock.now();
        }
    }

    // 5-6. Function groups.
    {
        const RouteStep& s = step();
        int sum1 = s.Address + s.F[0] + s.F[1] + s.F[2] + s.F[3] + s.F[4];
        if (stopAsked()) return;
        if (sum1 != slot.LastGroup1Sum) {
            SendFunctionGroup1(link, s.Address, functionGroup1Value(s.F[0], s.F[1], s.F[2], s.F[3], s.F[4]));
            slot.LastGroup1Sum = sum1;
        }
        int sum2 = s.Address + s.F[5] + s.F[6] + s.F[7] + s.F[8];
        if (stopAsked()) return;
        if (sum2 != slot.LastGroup2Sum) {
            SendFunctionGroup2(link, s.Address, functionGroup2Value(s.F[5], s.F[6], s.F[7], s.F[8]));
            slot.LastGroup2Sum = sum2;
        }
    }

    // 7. Accessory.
    if (stopAsked()) return;
    {
        const RouteStep& s = step();
        if (k == 1) {
            // Repeated on every pass while the step differs from the one before
            // it. The first request of the step always goes out, queued behind
            // the step's own commands still on the line; a repeat waits until
            // the line is free, so a fast run of passes never outruns it.
            const RouteStep& before = stepAt(slot, slot.StepIndex - 1);
            bool differs =
                s.AccessoryNumber != before.AccessoryNumber || s.AccessoryPosition != before.AccessoryPosition;
            if (s.AccessoryNumber > 0 && differs && (!slot.AccessoryRequested || !link.port.outputPending())) {
                SendAccessoryRequest(link, s.AccessoryNumber, s.AccessoryPosition);
                slot.AccessoryRequested = true;
            }
        } else {
            int sum = s.AccessoryNumber + s.AccessoryPosition;
            if (sum != slot.LastAccessorySum) {
                SendAccessoryRequest(link, s.AccessoryNumber, s.AccessoryPosition);
                slot.LastAccessorySum = sum;
            }
        }
    }

    // 8. Step time.
    {
        int code = durationCode(step());
        if (code < kLoopCode && link.clock.now() > slot.StepStart + code) {
            ++slot.StepIndex;
            slot.AccessoryRequested = false;
            slot.StepStart = link.clock.now();
            clearOnTimeStep(k, state);
        }
    }

    // 9. Detector wait, on the step the index now points at.
    if (durationCode(step()) > kLoopCode && detectorReportsTrain(state, durationCode(step()))) {
        ++slot.StepIndex;
        slot.AccessoryRequested = false;
        slot.StepStart = link.clock.now();
        state.AlarmRaised = 0;
        state.SoundPlayed = 0;
        link.pump.yield();
    }

    // 10. Loop back to step 1; the step start does not change.
    if (durationCode(step()) == kLoopCode) {
        slot.StepIndex = 1;
        slot.AccessoryRequested = false;
        if (k == 1) state.SoundPlayed = 0;
    }

    // 11. Elapsed time in whole seconds.
    double elapsed = std::floor(link.clock.now() - slot.StepStart);
    slot.Elapsed = static_cast<int16_t>(std::clamp(elapsed, -32768.0, 32767.0));
    captions.setCaption(labels.elapsed, std::to_string(slot.Elapsed));
    link.pump.yield();

    // 12. Alarm after 100 s in one step (slots 2 to 4), one at a time.
    if (k != 1 && slot.Elapsed > kAlarmSeconds && state.AlarmRaised == 0) {
        context.sound.play(kAlarmSound);
        state.AlarmRaised = 1;
    }
}

}  // namespace ferovia
