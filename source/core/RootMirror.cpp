/*
 * Mirrors root properties for readers off the message thread: address and serial as strings behind
 * one lock, the HTTP port, PLUGIN_INIT and whether an address is set as atomics. Each change of
 * one of the four names, and a redirect, rereads them all from the root.
 */
#include "RootMirror.h"

#include "../device/StateIdentifiers.h"

namespace VRN
{
using namespace StateIdentifiers;

RootMirror::RootMirror (juce::ValueTree& stateTree) :
    state (stateTree)
{
    copyFromRoot();
    state.addListener (this);
}

RootMirror::~RootMirror()
{
    state.removeListener (this);
}

juce::String RootMirror::address() const
{
    const juce::ScopedLock lock (textLock);
    return deviceIp;
}

juce::String RootMirror::serial() const
{
    const juce::ScopedLock lock (textLock);
    return deviceSerial;
}

void RootMirror::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // DEVICE_IP and SERIAL also name properties of the found-units entries below the root: the root's values count.
    if (property == DEVICE_IP || property == SERIAL || property == HTTP_PORT || property == PLUGIN_INIT)
        copyFromRoot();
}

void RootMirror::copyFromRoot()
{
    const auto address = state.getProperty (DEVICE_IP).toString();
    const auto serial = state.getProperty (SERIAL).toString();

    {
        const juce::ScopedLock lock (textLock);
        deviceIp = address;
        deviceSerial = serial;
    }

    // Stored outside textLock as an atomic, so hasAddress never waits on the lock.
    addressKnown.store (address.isNotEmpty());

    // A root without HTTP_PORT reads as port 80, one without PLUGIN_INIT as false.
    httpPort.store ((int) state.getProperty (HTTP_PORT, 80));
    pluginInit.store ((bool) state.getProperty (PLUGIN_INIT, false));
}
} // namespace VRN
