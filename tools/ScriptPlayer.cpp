/*
 * Keeps pending actions in one queue sorted by due time. Boots, received bytes and port openings
 * each schedule the actions of their matching rules, and the caller polls nextDue and takeDue to
 * play them. Byte rules are matched against a sliding window of the latest bytes, sized to the
 * longest trigger.
 */
#include "tools/ScriptPlayer.h"

#include <algorithm>

namespace ferovia {

ScriptPlayer::ScriptPlayer(std::vector<ScriptRule> rules) : rules_(std::move(rules))
{
    for (const ScriptRule& rule : rules_) {
        // At and after-open rules have no received bytes, so longest_ stays 0 when no rule is
        // byte-triggered, and received() then does nothing.
        longest_ = std::max(longest_, rule.received.size());
    }
}

void ScriptPlayer::booted(double now)
{
    // Only actions of at rules are dropped; actions scheduled by bytes or openings stay queued
    // across a boot.
    std::erase_if(waiting_, [](const ScriptAction& a) { return a.fromBoot; });
    for (const ScriptRule& rule : rules_) {
        if (rule.trigger == ScriptRule::Trigger::At) schedule(rule, now + rule.seconds);
    }
}

void ScriptPlayer::received(uint8_t byte, double now)
{
    if (longest_ == 0) return;
    history_.push_back(byte);
    // With longest_ 3, the bytes 5, 1, 112, 7 leave 1, 112, 7 in the window.
    if (history_.size() > longest_) history_.erase(history_.begin());
    for (const ScriptRule& rule : rules_) {
        if (rule.trigger != ScriptRule::Trigger::AfterBytes || rule.received.size() > history_.size()) continue;
        // Compared from the end, so a rule's bytes must be the latest ones: 1, 112 matches the
        // window 5, 1, 112 but not 1, 112, 7.
        if (std::equal(rule.received.rbegin(), rule.received.rend(), history_.rbegin())) {
            schedule(rule, now + rule.seconds);
        }
    }
}

void ScriptPlayer::portOpened(double now)
{
    for (const ScriptRule& rule : rules_) {
        if (rule.trigger == ScriptRule::Trigger::AfterOpen) schedule(rule, now + rule.seconds);
    }
}

std::optional<double> ScriptPlayer::nextDue() const
{
    if (waiting_.empty()) return std::nullopt;
    return waiting_.front().due;
}

std::vector<ScriptAction> ScriptPlayer::takeDue(double now)
{
    // As waiting_ is sorted, the first action due after now ends the due prefix.
    auto end = std::find_if(waiting_.begin(), waiting_.end(), [&](const ScriptAction& a) { return a.due > now; });
    std::vector<ScriptAction> due(waiting_.begin(), end);
    waiting_.erase(waiting_.begin(), end);
    return due;
}

void ScriptPlayer::schedule(const ScriptRule& rule, double due)
{
    // After every action due at the same time or earlier, so equal times keep their order.
    auto place = std::upper_bound(waiting_.begin(), waiting_.end(), due,
                                  [](double t, const ScriptAction& a) { return t < a.due; });
    waiting_.insert(place, ScriptAction{due, rule.send, rule.exit, rule.line, rule.trigger == ScriptRule::Trigger::At});
}

}  // namespace ferovia
