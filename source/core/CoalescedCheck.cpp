/*
 * Keeps a three-state atomic: request moves idle to running or marks a running check as asked
 * again; finish steps back one state, and starts the check again only when it was asked again.
 */
#include "CoalescedCheck.h"

namespace VRN
{
bool CoalescedCheck::request() noexcept
{
    auto current = state.load();

    while (! state.compare_exchange_weak (current, current == idle ? running : runningAndAskedAgain))
    {
    }

    return current == idle;
}

bool CoalescedCheck::finish() noexcept
{
    auto current = state.load();

    while (! state.compare_exchange_weak (current, current == runningAndAskedAgain ? running : idle))
    {
    }

    return current == runningAndAskedAgain;
}
} // namespace VRN
