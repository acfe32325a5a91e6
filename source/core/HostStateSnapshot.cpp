#include "HostStateSnapshot.h"

namespace VRN
{
HostStateSnapshot::HostStateSnapshot (juce::ValueTree& stateTree, std::function<Copy()> makeCopyToUse) :
    state (stateTree),
    makeCopy (std::move (makeCopyToUse))
{
    refresh();
    state.addListener (this);
}

HostStateSnapshot::~HostStateSnapshot()
{
    state.removeListener (this);
    cancelPendingUpdate();
}

HostStateSnapshot::Copy HostStateSnapshot::latest() const
{
    const juce::SpinLock::ScopedLockType lock (copyLock);
    return copy;
}

void HostStateSnapshot::refresh()
{
    auto fresh = makeCopy();

    // The old copy is let go outside the lock: freeing a tree is no work for a spin lock.
    {
        const juce::SpinLock::ScopedLockType lock (copyLock);
        std::swap (copy, fresh);
    }
}
} // namespace VRN
