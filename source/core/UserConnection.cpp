// The connection that the user asks for from the editor (a unit chosen from the
// menu, an address typed). The processor owns the whole choice, so that it ends
// the same whether or not the editor is still open: its check runs on the
// reconnect pool, so a unit that does not answer never holds up the message
// thread, which in a plug-in is the host's own.

#include "PluginProcessor.h"

#include "../device/StateIdentifiers.h"

#include <vrn_device_finder/vrn_device_finder.h>
#include <vrn_tcp_ip/vrn_tcp_ip.h>

namespace VRN
{
using namespace StateIdentifiers;

void PluginProcessor::connectToDevice (const juce::String& address, const juce::String& serial, std::function<void (bool answered)> done)
{
    auto& state = apvts.state;

    // Before the tree changes: no attempt begun before this choice, nor the one
    // that the new address starts, applies its result; the outcome starts a fresh one.
    const auto generation = ++connectionGeneration;

    // The unit to go back to is the one in use before the first of the choices
    // made meanwhile. SERIAL and the unit to prefer change only when the chosen
    // unit answers, so a save made meanwhile names the unit in use before.
    if (! unitBeforeChoice.has_value())
        unitBeforeChoice = state[DEVICE_IP].toString();

    state.setProperty (DEVICE_IP, address, nullptr);

    if (! startConnection (address))
    {
        applyChoiceOutcome (address, serial, false);
        done (false);
        return;
    }

    reconnectPool.addJob ([this, address, serial, generation, done = std::move (done)]
                          {
                              const auto answered = ! closing.load() && tcpIp->checkConnection (address) > 0;

                              // The unit names itself: a typed address, or a unit that
                              // broadcasts cannot reach, is in no list, and a list may be
                              // older than the unit now at the address.
                              auto unitSerial = answered && ! closing.load() ? deviceFinder->GetSerialFromDevice (address) : juce::String();

                              if (unitSerial == "Error" || unitSerial.isEmpty())
                                  unitSerial = serial;

                              juce::MessageManager::callAsync ([weak = weakThis, address, unitSerial, generation, answered, done]
                                                               {
                                                                   auto* processor = weak.get();

                                                                   // A newer choice of the user's, or a rescan, has been made meanwhile: it wins.
                                                                   if (processor == nullptr || generation != processor->connectionGeneration)
                                                                       return;

                                                                   processor->applyChoiceOutcome (address, unitSerial, answered);
                                                                   done (answered);
                                                               }); });
}

void PluginProcessor::applyChoiceOutcome (const juce::String& address, const juce::String& serial, bool answered)
{
    const auto addressBefore = unitBeforeChoice.value_or (juce::String());
    unitBeforeChoice.reset();

    // Attempts begun while the check ran knew the unit before the outcome: the
    // unit's data port and the connection state come from a fresh one.
    ++connectionGeneration;
    reconnectPending = false;

    applyConnectionCheck (address, answered);

    if (answered)
    {
        // The attempts that follow confirm the chosen unit by this serial.
        preferUnit (serial);
        kickReconnect();
        return;
    }

    // "Staying on the current device": the unit in use before comes back, and
    // the attempt that its address starts confirms it and connects again.
    if (addressBefore.containsNonWhitespaceChars())
        apvts.state.setProperty (DEVICE_IP, addressBefore, nullptr);
}
} // namespace VRN
