#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace VRN
{
// The state as a host's save should carry it, for hosts that save on a thread
// of their own. Such a thread must neither read the tree while the message
// thread writes it nor wait for the message thread: the host may hold a lock of
// its own that the message thread needs. So the message thread makes a fresh
// copy soon after every change, and a saving thread takes the latest one.
class HostStateSnapshot : private juce::ValueTree::Listener,
                          private juce::AsyncUpdater
{
public:
    struct Copy
    {
        juce::ValueTree tree; // never changed once made: take a deep copy to change it
        bool unitConnected = false;
    };

    // makeCopy runs on the message thread: a deep copy of the state, and whether a unit has taken the connection.
    HostStateSnapshot (juce::ValueTree& stateTree, std::function<Copy()> makeCopy);
    ~HostStateSnapshot() override;

    // Any thread: the latest copy.
    Copy latest() const;

    // Message thread: copies the state now.
    void refresh();

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { triggerAsyncUpdate(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { triggerAsyncUpdate(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { triggerAsyncUpdate(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { triggerAsyncUpdate(); }
    void valueTreeRedirected (juce::ValueTree&) override { triggerAsyncUpdate(); }
    void handleAsyncUpdate() override { refresh(); }

    juce::ValueTree& state;
    std::function<Copy()> makeCopy;
    mutable juce::SpinLock copyLock; // held only to swap or take the handle, never while copying
    Copy copy;

    JUCE_DECLARE_NON_COPYABLE (HostStateSnapshot)
};
} // namespace VRN
