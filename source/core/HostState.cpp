// The processor's host state: what a host project saves and recalls, and the
// device settings file written with every save.

#include "PluginProcessor.h"

#include "../device/StateIdentifiers.h"
#include "../platform/ReplaceFile.h"

#include <vrn_device_finder/vrn_device_finder.h>
#include <vrn_tcp_ip/vrn_tcp_ip.h>

namespace VRN
{
using namespace StateIdentifiers;

namespace
{
    // Hosts call the state overrides on threads of their own, often while they
    // hold a lock of their own that their message thread also takes. So these
    // calls never wait for the message thread: off it they read the state from
    // the snapshot and post their tree work. Where the tree may be touched (the
    // message thread, or a wrapper that has locked it) all happens at once.
    bool mayTouchStateTree()
    {
        auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        return messageManager == nullptr || messageManager->currentThreadHasLockedMessageManager();
    }

    // The framework's names for a parameter's child of the state and its
    // properties, made once: a host's thread that saves must not take the
    // string pool's lock for every child.
    const juce::Identifier parameterType { "PARAM" }, parameterId { "id" }, parameterValue { "value" };

    // The value of a legacy property or a saved PARAM as its parameter takes it:
    // snapped to the range and its step.
    void setParameterToPlainValue (juce::RangedAudioParameter& parameter, double value)
    {
        const auto& range = parameter.getNormalisableRange();
        parameter.setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue ((float) value)));
    }
} // namespace

HostStateSnapshot::Copy PluginProcessor::copyStateForHost()
{
    // copyState writes the parameter values into the tree before it copies it.
    HostStateSnapshot::Copy copy { apvts.copyState(), unitTookConnection() };

    // While the user's choice is checked, DEVICE_IP names the chosen address and
    // SERIAL still the unit in use: a save names that unit, address and serial.
    if (unitBeforeChoice.has_value())
        copy.tree.setProperty (DEVICE_IP, *unitBeforeChoice, nullptr);

    return copy;
}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    HostStateSnapshot::Copy copy;

    if (mayTouchStateTree())
    {
        copy = copyStateForHost();
    }
    else
    {
        // The snapshot may be a moment old; the parameters, which hosts check
        // right after a restore, are read as they are now.
        copy = stateSnapshot.latest();
        copy.tree = copy.tree.createCopy();

        for (auto child : copy.tree)
            if (child.hasType (parameterType))
                if (const auto* value = apvts.getRawParameterValue (child[parameterId].toString()))
                    child.setProperty (parameterValue, value->load(), nullptr);
    }

    const auto identifiedSerial = copy.tree[SERIAL].toString();

    // A unit that is away does not make the project forget which unit it prefers.
    if (! copy.unitConnected)
        if (const auto preferred = getSavedSerial(); preferred.isNotEmpty())
            copy.tree.setProperty (SERIAL, preferred, nullptr);

    if (auto xml = copy.tree.createXml())
        copyXmlToBinary (*xml, destData);

    saveDeviceSettings (copy.tree, identifiedSerial);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The tagged block: size, magic number and length checks, then the XML text.
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    // Exactly this product's state, case included.
    if (xml == nullptr || xml->getTagName() != stateTreeType)
        return;

    {
        const juce::ScopedLock lock (savedSerialLock);
        savedSerial = xml->getStringAttribute ("SERIAL");
    }

    // From the first restored value until the resend is queued, the unit's data
    // would undo what is restored: it waits (see the tree reactions).
    ++restoresInFlight;

    for (auto* element : xml->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = element->getStringAttribute ("id");

        if (id.isEmpty())
            continue;

        if (auto* parameter = apvts.getParameter (id))
            setParameterToPlainValue (*parameter, element->getStringAttribute ("value").getDoubleValue());
    }

    if (mayTouchStateTree())
    {
        finishRestore();
        return;
    }

    juce::MessageManager::callAsync ([weak = weakThis]
                                     {
                                         if (auto* processor = weak.get())
                                             processor->finishRestore(); });
}

// Message thread. A host restores on its own message thread too (a project
// loaded, an undo, a preset of its own), so the unit in use is checked on the
// pool: a unit that has gone silent would hold the whole host for seconds.
void PluginProcessor::finishRestore()
{
    // Without a unit in use there is nothing to check: the unit that the
    // reconnect logic applies next gets the restored values whole.
    if (! unitTookConnection())
    {
        completeRestores (1, UnitCheck::unconfirmed, {});
        return;
    }

    // One check serves every restore made while it runs.
    if (restoresAwaitingUnitCheck++ > 0 || closing.load())
        return;

    reconnectPool.addJob ([this, address = apvts.state[DEVICE_IP].toString()]
                          {
                              const auto check = closing.load() ? UnitCheck::unconfirmed : checkUnitInUse (address);

                              juce::MessageManager::callAsync ([weak = weakThis, check, address]
                                                               {
                                                                   if (auto* processor = weak.get())
                                                                       processor->completeRestores (std::exchange (processor->restoresAwaitingUnitCheck, 0), check, address);
                                                               }); });
}

// Pool thread.
PluginProcessor::UnitCheck PluginProcessor::checkUnitInUse (const juce::String& address)
{
    const auto connection = tcpIp->checkConnection (address);

    if (connection == TcpIp::checkNoConnection)
        return UnitCheck::gone;

    // A socket of our own that failed says nothing of the unit.
    if (connection == TcpIp::checkSocketFailed)
        return UnitCheck::unconfirmed;

    switch (deviceFinder->CheckRightDevice (address))
    {
        case 1:
            return UnitCheck::unitInUse;
        case 2:
            return UnitCheck::unconfirmed; // another unit of the model: the connection state decides, as ever
        default:
            return UnitCheck::gone; // no "/dinfo" page, or none that a unit gives
    }
}

void PluginProcessor::completeRestores (int count, UnitCheck check, const juce::String& checkedAddress)
{
    // The unit at the address is the one in use: its knobs count as adopted again.
    if (check == UnitCheck::unitInUse)
        pluginInitValue = true;

    // The unit went off before its loss was noticed: the values would go nowhere.
    // The state says that it is gone, and they wait for the next unit, as when
    // no unit was in use. A unit applied since the check keeps the connection.
    if (check == UnitCheck::gone && apvts.state[DEVICE_IP].toString() == checkedAddress)
        unitLost();

    migrateLegacyProperty (BRIGHTNESS_SCREEN_LED, "7");
    migrateLegacyProperty (METER_IMAGE_INDEX, "6");

    // Taken together with the flag on the message thread, where reconnect results
    // are applied too: a unit applied at any moment gets the restored values.
    if ((bool) apvts.state[CONNECTION] && (int) apvts.state[DEVICE_PORT] > 0)
    {
        sendAllParameters();
        ignoreDeviceDataFor (1500);
    }
    else
    {
        resendPending = true;
    }

    restoresInFlight -= count;
}

juce::String PluginProcessor::getSavedSerial() const
{
    const juce::ScopedLock lock (savedSerialLock);
    return savedSerial;
}

// Message thread.
void PluginProcessor::migrateLegacyProperty (const juce::Identifier& legacyProperty, const juce::String& parameterId)
{
    auto& state = apvts.state;

    if (! state.hasProperty (legacyProperty))
        return;

    if (auto* parameter = apvts.getParameter (parameterId))
        setParameterToPlainValue (*parameter, (double) state[legacyProperty]);

    state.removeProperty (legacyProperty, nullptr);
}

void PluginProcessor::saveDeviceSettings (const juce::ValueTree& savedState, const juce::String& identifiedSerial)
{
    const auto foundUnits = savedState.getChildWithName (DEVICE_IP_LIST);

    if (! foundUnits.isValid() || foundUnits.getNumChildren() == 0)
        return;

    juce::ValueTree deviceSettings ("VRNState");
    deviceSettings.appendChild (foundUnits.createCopy(), nullptr);
    deviceSettings.setProperty (DEVICE_IP, savedState[DEVICE_IP], nullptr);
    deviceSettings.setProperty (SERIAL, identifiedSerial, nullptr);

    const auto xml = deviceSettings.createXml();
    const auto folderPath = savedState[APPDATA_PATH].toString();

    if (xml == nullptr || ! juce::File::isAbsolutePath (folderPath))
        return;

    const auto text = xml->toString();
    const juce::File file = juce::File (folderPath).getChildFile ("device_settings.xml");

    // Hosts save often (undo points, autosave): the file, flushed to the disk on
    // every write, is written only when what it says has changed. The write is
    // made outside the lock, so that a save on the message thread never waits
    // for a host thread's disk: a thread that finds another writing leaves its
    // text to that one, which writes the newest text before it stops.
    {
        const juce::ScopedLock lock (deviceSettingsLock);
        wantedDeviceSettingsFile = file;
        wantedDeviceSettingsText = text;

        if (writingDeviceSettings)
            return;

        if (file == lastDeviceSettingsFile && text == lastDeviceSettingsText && file.existsAsFile())
            return;

        writingDeviceSettings = true;
    }

    for (;;)
    {
        juce::File target;
        juce::String targetText;

        {
            const juce::ScopedLock lock (deviceSettingsLock);
            target = wantedDeviceSettingsFile;
            targetText = wantedDeviceSettingsText;
        }

        // Nobody is told of a failed write: the host's state has been saved already.
        const auto folder = target.getParentDirectory();
        const auto written = (folder.isDirectory() || folder.createDirectory().wasOk())
                             && Platform::replaceFileContent (target, targetText);

        const juce::ScopedLock lock (deviceSettingsLock);

        if (written)
        {
            lastDeviceSettingsFile = target;
            lastDeviceSettingsText = targetText;
        }

        if (! written || (wantedDeviceSettingsFile == target && wantedDeviceSettingsText == targetText))
        {
            writingDeviceSettings = false;
            return;
        }
    }
}
} // namespace VRN
