// Keeping one unit connected: the timer, the reconnect attempts on the pool,
// applying their results, the rescan, and the processor's reactions to the
// state tree.
//
// Every call that waits on the network (a TCP check, a page read, a discovery)
// runs on the reconnect pool; the message thread, which in a plug-in is the
// host's own, only applies what they found and never waits on a unit.

#include "PluginProcessor.h"

#include "../device/StateIdentifiers.h"

#include <vrn_broadcast/vrn_broadcast.h>
#include <vrn_device_finder/vrn_device_finder.h>
#include <vrn_tcp_ip/vrn_tcp_ip.h>

#include <utility>
#include <vector>

namespace VRN
{
using namespace StateIdentifiers;

namespace
{
    constexpr juce::int64 reconnectIntervalMs = 5000;
    constexpr int ignoreAfterResendMs = 1500;

    juce::int64 wallClockMs() { return juce::Time::currentTimeMillis(); }

    bool containsNonBlank (const juce::String& text)
    {
        return text.trim().isNotEmpty();
    }
} // namespace

//==============================================================================
bool PluginProcessor::unitTookConnection() const
{
    return (bool) apvts.state[CONNECTION] && currentIp.isNotEmpty();
}

void PluginProcessor::timerCallback()
{
    // Counting a unit that merely answered the discovery as connected would stop the attempts for good.
    if (unitTookConnection() || reconnectPending.load())
        return;

    const auto now = wallClockMs();

    if (now - lastReconnectMs >= reconnectIntervalMs)
    {
        lastReconnectMs = now;
        kickReconnect();
    }
}

void PluginProcessor::kickReconnect()
{
    // While the user's choice is checked its outcome starts the next attempt: one
    // begun now would only check the chosen address a second time.
    if (unitBeforeChoice.has_value() || closing.load() || reconnectPending.exchange (true))
        return;

    reconnectPool.addJob ([this, generation = connectionGeneration]
                          {
                              attemptReconnect (generation);
                              reconnectPending = false; });
}

bool PluginProcessor::attemptIsCurrent (int generation) const
{
    return connectionGeneration == generation && ! unitBeforeChoice.has_value();
}

void PluginProcessor::attemptReconnect (int generation)
{
    // A unit that the user chose meanwhile, or a rescan, wins over what this
    // attempt finds with what it knew before; each starts an attempt of its own.
    // So neither its search's posts nor its result land once it is overtaken.
    const PostCondition stillWanted = [weak = weakThis, generation]
    {
        auto* processor = weak.get();
        return processor != nullptr && processor->attemptIsCurrent (generation);
    };

    // What the message thread last wrote, read through copies: never the tree itself.
    const auto storedAddress = rootMirror.address();
    juce::String preferredSerial;

    {
        const juce::ScopedLock sl (savedSerialLock);
        preferredSerial = savedSerial;
    }

    const auto expectedSerial = preferredSerial.isNotEmpty() ? preferredSerial : rootMirror.serial();

    juce::String address, serial;

    if (storedAddress.isNotEmpty() && expectedSerial.isNotEmpty())
    {
        const auto answer = deviceFinder->GetSerialFromDevice (storedAddress);

        if (answer != "Error" && answer == expectedSerial)
        {
            address = storedAddress;
            serial = answer;
        }
    }

    if (address.isEmpty())
    {
        if (closing.load() || deviceFinder->findDevice (stillWanted) == -1 || closing.load())
            return;

        std::vector<std::pair<juce::String, juce::String>> candidates;
        juce::String fallback;

        {
            const juce::ScopedLock sl (broadcast->listLock);

            for (int i = 0; i < broadcast->deviceCount; ++i)
            {
                const auto ip = broadcast->ipList[i];
                const auto ipSerial = broadcast->serialList[i];

                if (ip.isNotEmpty() && ipSerial.isNotEmpty())
                    candidates.emplace_back (ip, ipSerial);
            }

            fallback = broadcast->lastIp;
        }

        if (candidates.empty())
        {
            // The search may have confirmed the stored unit without any broadcast:
            // it pointed the client at the unit it confirmed.
            if (fallback.isEmpty())
                fallback = tcpIp->getSlaveConnectedIp();

            if (fallback.isNotEmpty())
                candidates.emplace_back (fallback, deviceFinder->GetSerialFromDevice (fallback));
        }

        if (candidates.empty())
            return;

        address = candidates.front().first;

        // Read again: a host restores its project's state just after creating the
        // processor, while the first search is already under way.
        {
            const juce::ScopedLock sl (savedSerialLock);
            preferredSerial = savedSerial;
        }

        if (preferredSerial.isNotEmpty())
            for (auto& [ip, ipSerial] : candidates)
                if (ipSerial == preferredSerial)
                {
                    address = ip;
                    break;
                }

        serial = deviceFinder->GetSerialFromDevice (address);
    }

    if (closing.load())
        return;

    // Read without publishing: the result publishes it, if it still applies.
    const auto portReading = deviceFinder->readPortFromInfo (address);

    if (closing.load())
        return;

    // The connection check is made here, so that applying the result waits on nothing.
    const auto answered = tcpIp->checkConnection (address) > 0;

    if (closing.load())
        return;

    juce::MessageManager::callAsync ([weak = weakThis, stillWanted, address, serial, port = portReading.port, portShown = portReading.shown, answered]
                                     {
                                         if (stillWanted())
                                             weak->applyReconnectResult (address, serial, port, portShown, answered); });
}

void PluginProcessor::applyReconnectResult (const juce::String& address, const juce::String& serial, int port, bool portShown, bool answered)
{
    auto& state = apvts.state;
    applyingReconnect = true;

    state.setProperty (DEVICE_IP, address, nullptr);

    // What the unit's "/info" page showed, a failed read as -1 (the data
    // receiver then waits); a page that shows nothing there leaves the port.
    if (portShown)
        state.setProperty (DEVICE_PORT, port, nullptr);

    // "Error" is no serial: written into SERIAL it would be saved with the host
    // project as the unit to prefer.
    if (serial != "Error")
        state.setProperty (SERIAL, serial, nullptr);

    state.setProperty (CONNECTION, port > 0, nullptr);
    state.setProperty (DEVICE_FINDER_SEARCHING, false, nullptr);

    if (startConnection (address))
        applyConnectionCheck (address, answered);

    if (currentIp.isEmpty())
    {
        // The unit did not take the connection after all: the state says so, the
        // next timer tick searches again, and a restored state stays pending for
        // the unit that really takes it.
        state.setProperty (CONNECTION, false, nullptr);
        state.setProperty (DEVICE_FINDER_SEARCHING, true, nullptr);
        lastReconnectMs = 0;
    }
    else if (port > 0 && resendPending.exchange (false))
    {
        sendAllParameters();
        ignoreDeviceDataFor (ignoreAfterResendMs);
    }

    applyingReconnect = false;
}

//==============================================================================
bool PluginProcessor::startConnection (const juce::String& address)
{
    if (address.isNotEmpty())
    {
        tcpIp->setIp (address);

        if (apvts.state.getChildWithName (DEVICE_IP_LIST).isValid())
            pluginInitValue = true;
    }

    // The previous unit keeps its entry in the found-units list: it may still be
    // there to be chosen again, and the next discovery rebuilds the list anyway.
    currentIp = address;
    return address.isNotEmpty();
}

void PluginProcessor::applyConnectionCheck (const juce::String& address, bool answered)
{
    auto& state = apvts.state;

    if (! answered)
    {
        state.setProperty (DEVICE_IP, juce::String(), nullptr);
        currentIp.clear();
        pluginInitValue = true;
        return;
    }

    state.setProperty (DEVICE_IP, address, nullptr);
    pluginInitValue = true;

    const auto entry = state.getChildWithName (DEVICE_IP_LIST).getChildWithProperty (DEVICE_IP, address);
    preferUnit (entry[SERIAL].toString());
}

void PluginProcessor::preferUnit (const juce::String& serial)
{
    if (serial.isEmpty())
        return;

    apvts.state.setProperty (SERIAL, serial, nullptr);

    const juce::ScopedLock sl (savedSerialLock);
    savedSerial = serial;
}

void PluginProcessor::rescanDevices()
{
    // Counts as the user's newest choice: what was begun before it applies nothing.
    ++connectionGeneration;
    unitBeforeChoice.reset();
    lastReconnectMs = 0;

    // The unit is forgotten: the timer must not count it as connected while the search runs.
    currentIp.clear();

    auto& state = apvts.state;
    state.setProperty (DEVICE_FINDER_SEARCHING, true, nullptr);
    state.setProperty (DEVICE_IP, juce::String(), nullptr);
    state.setProperty (DEVICE_PORT, 0, nullptr);
    state.setProperty (CONNECTION, false, nullptr);

    // An attempt still running goes on; this one starts beside it.
    reconnectPending = false;
    kickReconnect();
}

//==============================================================================
void PluginProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    auto& root = apvts.state;

    if (property == BROADCAST)
    {
        if (! (bool) tree[BROADCAST])
            if (root[DEVICE_IP].toString().isNotEmpty())
                checkPortAfterBroadcast();
    }
    else if (property == DEVICE_IP)
    {
        if (applyingReconnect.load() || tree.getParent().hasType (DEVICE_IP_LIST))
            return;

        if (const auto address = tree[DEVICE_IP].toString(); containsNonBlank (address))
        {
            tcpIp->setIp (address);
            kickReconnect();
        }
    }
    else if (property == UDP_CONNECTED)
    {
        checkReachabilityAfterDataChange();
    }
    else if (property == UDP_JSON_DATA_KNOBS || property == UDP_JSON_DATA_COMP)
    {
        // A restore sets its values first and decides on the resend next: the
        // unit's data in between would undo them.
        if (restoresInFlight.load() == 0)
            processDeviceJson (tree[property].toString(), tree[DEVICE_IP].toString());
    }
    else if (property == PLUGIN_INIT)
    {
        // The last knob data is applied again at once, which ends PLUGIN_INIT when
        // it holds knobs. Values of a restore still in flight are kept: the
        // unit's older text would replace them before their resend.
        if ((bool) tree[PLUGIN_INIT])
        {
            const juce::ScopedValueSetter<bool> keep (keepingRestoredValues, restoresInFlight.load() > 0);
            processDeviceJson (tree[UDP_JSON_DATA_KNOBS].toString(), tree[DEVICE_IP].toString());
        }
    }
}

void PluginProcessor::valueTreeRedirected (juce::ValueTree&)
{
    pluginInitValue.referTo (apvts.state.getPropertyAsValue (PLUGIN_INIT, nullptr));
    devicePortValue.referTo (apvts.state.getPropertyAsValue (DEVICE_PORT, nullptr));
}

//==============================================================================
// The two automatic checks of the tree reactions wait on the network for
// seconds when the unit is gone (an "/info" read, three 5 s connects): they run
// on the pool, and their outcome is applied on the message thread, to the unit
// that they checked. A reaction while its check runs is not lost: the unit may
// have come back and gone again meanwhile, and no later change would tell. It
// is answered by one more check, of the unit in use when that check starts.

void PluginProcessor::checkPortAfterBroadcast()
{
    if (! closing.load() && portCheck.request())
        startPortCheck();
}

void PluginProcessor::startPortCheck()
{
    const auto address = apvts.state[DEVICE_IP].toString();

    // No unit in use, nothing to read: this run ends at once.
    if (address.isEmpty())
    {
        if (portCheck.finish())
            startPortCheck();

        return;
    }

    reconnectPool.addJob ([this, address]
                          {
                              // Read without publishing: the port belongs in the tree
                              // only while the address it was read from is still in use.
                              const auto reading = closing.load() ? DeviceFinder::PortReading {} : deviceFinder->readPortFromInfo (address);

                              if (closing.load())
                                  return;

                              juce::MessageManager::callAsync ([weak = weakThis, address, reading]
                                                               {
                                                                   auto* processor = weak.get();

                                                                   if (processor == nullptr)
                                                                       return;

                                                                   if (reading.shown && processor->apvts.state[DEVICE_IP].toString() == address)
                                                                       processor->apvts.state.setProperty (DEVICE_PORT, reading.port, nullptr);

                                                                   if (processor->portCheck.finish())
                                                                       processor->startPortCheck();
                                                               }); });
}

void PluginProcessor::checkReachabilityAfterDataChange()
{
    if (! closing.load() && reachabilityCheck.request())
        startReachabilityCheck();
}

void PluginProcessor::startReachabilityCheck()
{
    const auto address = apvts.state[DEVICE_IP].toString();

    reconnectPool.addJob ([this, address]
                          {
                              const auto reachable = closing.load() ? 1 : deviceFinder->isDeviceReachable (address);

                              if (closing.load())
                                  return;

                              juce::MessageManager::callAsync ([weak = weakThis, address, reachable]
                                                               {
                                                                   auto* processor = weak.get();

                                                                   if (processor == nullptr)
                                                                       return;

                                                                   // A unit applied meanwhile was not the one found unreachable.
                                                                   if (reachable < 0 && processor->apvts.state[DEVICE_IP].toString() == address)
                                                                       processor->unitLost();

                                                                   if (processor->reachabilityCheck.finish())
                                                                       processor->startReachabilityCheck();
                                                               }); });
}

void PluginProcessor::unitLost()
{
    // DEVICE_IP keeps the address: the next attempt tries it first.
    currentIp.clear();
    apvts.state.setProperty (CONNECTION, false, nullptr);
    apvts.state.setProperty (DEVICE_FINDER_SEARCHING, true, nullptr);
    lastReconnectMs = 0;
    kickReconnect();
}
} // namespace VRN
