/*
 * Holds the root's DEVICE_IP and SERIAL under one lock, refreshed on each change of either name
 * and on redirection; the getters return copies taken under that lock.
 */
#include "ReconnectInputs.h"

#include "../device/StateIdentifiers.h"

namespace VRN
{
using namespace StateIdentifiers;

ReconnectInputs::ReconnectInputs (juce::ValueTree& stateTree) :
    state (stateTree)
{
    // Filled before listening begins, so values already in the tree are readable at once.
    copyFromRoot();
    state.addListener (this);
}

ReconnectInputs::~ReconnectInputs()
{
    state.removeListener (this);
}

juce::String ReconnectInputs::storedAddress() const
{
    const juce::ScopedLock sl (lock);
    return address;
}

juce::String ReconnectInputs::storedSerial() const
{
    const juce::ScopedLock sl (lock);
    return serial;
}

void ReconnectInputs::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // Both names are also properties of the found-units entries: the root's values count.
    if (property == DEVICE_IP || property == SERIAL)
        copyFromRoot();
}

void ReconnectInputs::copyFromRoot()
{
    // The tree is read outside the lock, which is held only while the strings are stored.
    const auto newAddress = state.getProperty (DEVICE_IP).toString();
    const auto newSerial = state.getProperty (SERIAL).toString();

    const juce::ScopedLock sl (lock);
    address = newAddress;
    serial = newSerial;
}
} // namespace VRN
