// The connection that the user asks for from the editor (a unit chosen from the
// menu, an address typed): its check runs on the reconnect pool, so a unit that
// does not answer never holds up the message thread, which in a plug-in is the
// host's own.

#include "PluginProcessor.h"

#include <vrn_tcp_ip/vrn_tcp_ip.h>

namespace VRN
{
void PluginProcessor::connectToDeviceInBackground (const juce::String& address, std::function<void (bool answered)> done)
{
    const auto generation = ++userConnectionGeneration;

    if (! startConnection (address))
    {
        done (false);
        return;
    }

    reconnectPool.addJob ([this, address, generation, done = std::move (done)]
                          {
                              const auto answered = ! closing.load() && tcpIp->checkConnection (address) > 0;

                              juce::MessageManager::callAsync ([weak = weakThis, address, generation, answered, done]
                                                               {
                                                                   auto* processor = weak.get();

                                                                   // A newer choice of the user's has been made meanwhile: it wins.
                                                                   if (processor == nullptr || generation != processor->userConnectionGeneration)
                                                                       return;

                                                                   processor->applyConnectionCheck (address, answered);

                                                                   // The unit's data port and the connection state come from an
                                                                   // attempt that knows the unit chosen; one still running does not.
                                                                   if (answered)
                                                                   {
                                                                       processor->reconnectPending = false;
                                                                       processor->kickReconnect();
                                                                   }

                                                                   done (answered);
                                                               }); });
}
} // namespace VRN
