/*
 * Keeps copies of the root state's device address, HTTP port and init flag for other threads to
 * read: the address under a lock, the port and the flag as atomics, all refreshed whenever the
 * listener sees one of those properties change.
 */
#include "KnobTarget.h"

#include "../device/StateIdentifiers.h"

namespace VRN
{
using namespace StateIdentifiers;

KnobTarget::KnobTarget (juce::ValueTree& stateTree) : state (stateTree)
{
    copyFromRoot();
    state.addListener (this);
}

KnobTarget::~KnobTarget()
{
    state.removeListener (this);
}

juce::String KnobTarget::address() const
{
    const juce::ScopedLock lock (addressLock);
    return deviceIp;
}

void KnobTarget::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // DEVICE_IP also names a property of the found-units list below the root: the root's value counts.
    if (property == DEVICE_IP || property == HTTP_PORT || property == PLUGIN_INIT)
        copyFromRoot();
}

void KnobTarget::copyFromRoot()
{
    const auto address = state.getProperty (DEVICE_IP).toString();

    {
        const juce::ScopedLock lock (addressLock);
        deviceIp = address;
    }

    // A missing property reads as port 80 and false.
    httpPort.store ((int) state.getProperty (HTTP_PORT, 80));
    pluginInit.store ((bool) state.getProperty (PLUGIN_INIT, false));
}
} // namespace VRN
