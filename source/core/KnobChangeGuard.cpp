#include "KnobChangeGuard.h"

#include <cmath>

namespace VRN
{
namespace
{
    constexpr std::uint64_t valueBits = 0xffff;

    // A report is of the value sent when it lies within half the parameters'
    // finest step (0.01) of it.
    constexpr float sameValueTolerance = 0.005f;
} // namespace

KnobChangeGuard::ApplyingUnitReports::ApplyingUnitReports (KnobChangeGuard& guardToUse) :
    guard (guardToUse),
    previous (guardToUse.applyingUnitReportsOn.exchange (juce::Thread::getCurrentThreadId()))
{
}

KnobChangeGuard::ApplyingUnitReports::~ApplyingUnitReports()
{
    guard.applyingUnitReportsOn = previous;
}

void KnobChangeGuard::changeQueued (int id, int deviceValue, float plainValue, std::int64_t nowMs) noexcept
{
    if (id < 0 || id >= numKnobs || nowMs < 0)
        return;

    // Only the thread that applies the unit's reports can be inside one, so a
    // host's thread never takes its own change for the unit's.
    if (applyingUnitReportsOn.load() == juce::Thread::getCurrentThreadId())
        return;

    // The plain value first: whoever sees the hold sees its value.
    heldPlainValue[(size_t) id] = plainValue;

    const auto deadline = (std::uint64_t) (nowMs + holdMs);
    held[(size_t) id] = (deadline << 16) | ((std::uint64_t) (std::uint16_t) (std::int16_t) deviceValue);
}

std::optional<float> KnobChangeGuard::changeQueuedMeanwhile (int id) const noexcept
{
    if (id < 0 || id >= numKnobs || held[(size_t) id].load() == 0)
        return std::nullopt;

    return heldPlainValue[(size_t) id].load();
}

bool KnobChangeGuard::admitsReport (int id, float reportedOnSentScale, bool winsAtOnce, std::int64_t nowMs) noexcept
{
    if (id < 0 || id >= numKnobs)
        return true;

    auto& slot = held[(size_t) id];

    for (auto word = slot.load(); word != 0;)
    {
        const auto queued = (float) (std::int16_t) (std::uint16_t) (word & valueBits);
        const auto deadline = (std::int64_t) (word >> 16);

        if (! winsAtOnce && nowMs < deadline && std::abs (reportedOnSentScale - queued) > sameValueTolerance)
            return false;

        // A change queued meanwhile is judged afresh.
        if (slot.compare_exchange_weak (word, 0))
            return true;
    }

    return true;
}
} // namespace VRN
