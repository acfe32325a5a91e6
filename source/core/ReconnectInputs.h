#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace VRN
{
// What the reconnect job reads of the state root: the stored address (DEVICE_IP)
// and the serial of the unit last identified (SERIAL). The job runs on a pool
// thread, which must not read the tree while the message thread writes it, so
// the thread that writes the tree keeps this copy as it writes.
class ReconnectInputs : private juce::ValueTree::Listener
{
public:
    explicit ReconnectInputs (juce::ValueTree& stateTree);
    ~ReconnectInputs() override;

    juce::String storedAddress() const;
    juce::String storedSerial() const;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree&) override { copyFromRoot(); }
    void copyFromRoot();

    juce::ValueTree& state;
    juce::CriticalSection lock;
    juce::String address, serial;

    JUCE_DECLARE_NON_COPYABLE (ReconnectInputs)
};
} // namespace VRN
