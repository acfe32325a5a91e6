#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace VRN
{
// Keeps a knob change of ours from being undone by the unit's older report.
// The unit sends its knobs thirty times a second, so a datagram it sent before
// a change reached it reports the knob's previous value; applied, that value
// would replace the change and go back to the unit. Until the unit reports the
// value queued for a knob, or holdMs have passed, its reports of another value
// are held back, unless a hand on the unit holds the knob (an overridden report
// wins at once).
//
// The audio thread queues changes: everything but the scope class is wait-free
// and free of allocation.
class KnobChangeGuard
{
public:
    static constexpr int numKnobs = 23;
    static constexpr std::int64_t holdMs = 1500;

    // While one lives, the changes that its thread makes are the unit's own reports
    // being applied: they go back to the unit, but they are not ours to guard.
    class ApplyingUnitReports
    {
    public:
        explicit ApplyingUnitReports (KnobChangeGuard& guardToUse);
        ~ApplyingUnitReports();

    private:
        KnobChangeGuard& guard;
        juce::Thread::ThreadID previous;

        JUCE_DECLARE_NON_COPYABLE (ApplyingUnitReports)
    };

    // A value on the unit's scale (plainValue on the parameter's own) was queued
    // for knob id (0 to 22) at nowMs.
    void changeQueued (int id, int deviceValue, float plainValue, std::int64_t nowMs) noexcept;

    // Whether the unit's report of knob id, brought onto the scale values are sent
    // on, may be applied at nowMs. A report of the queued value, a passed deadline
    // or a report that wins at once (an overridden one) ends the hold.
    bool admitsReport (int id, float reportedOnSentScale, bool winsAtOnce, std::int64_t nowMs) noexcept;

    // After an admitted report was applied: the plain value of a change queued
    // for knob id since the report was admitted, if there is one. A host's thread
    // may change the parameter between the admission and the write, and the
    // unit's older value, written over it, would replace that change.
    std::optional<float> changeQueuedMeanwhile (int id) const noexcept;

private:
    // Per knob, 0 when nothing is held, else the deadline above the low 16 bits
    // and the queued value in them: one word, so that a change queued while the
    // message thread ends a hold is never lost half-way.
    std::array<std::atomic<std::uint64_t>, numKnobs> held {};
    std::array<std::atomic<float>, numKnobs> heldPlainValue {};
    std::atomic<juce::Thread::ThreadID> applyingUnitReportsOn { nullptr };

    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);
};
} // namespace VRN
