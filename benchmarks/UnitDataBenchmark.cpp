// Figures for following the unit's data, against the simulated unit on loopback:
//  - datagrams per second that the receiver and the processor take in end to
//    end, with full 23-knob datagrams whose knobs text changes every time;
//  - the message thread's CPU time per datagram (the stores into the tree and
//    the processor's reading of both texts);
//  - the heartbeat's actual time-out after the last datagram.

#include "core/PluginProcessor.h"
#include "device/DatagramText.h"
#include "device/StateIdentifiers.h"
#include "simulated_unit/SimulatedUnit.h"
#include "simulated_unit/UnitDataSender.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <functional>
#include <type_traits>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

using namespace StateIdentifiers;
using TestSupport::SimulatedUnit;
using TestSupport::UnitDataSender;

namespace
{
double threadCpuMs()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

// Datagrams that the kernel dropped for a full receive buffer, machine-wide
// (on loopback the only way a sent datagram is lost before the receiver reads it).
long udpReceiveBufferDrops()
{
    const auto lines = juce::StringArray::fromLines (juce::File ("/proc/net/snmp").loadFileAsString());
    juce::StringArray names, values;

    for (const auto& line : lines)
    {
        if (! line.startsWith ("Udp: "))
            continue;

        (names.isEmpty() ? names : values).addTokens (line, " ", "");
    }

    const auto index = names.indexOf ("RcvbufErrors");
    return index >= 0 ? values[index].getLargeIntValue() : -1;
}

// The message thread runs JUCE's own event loop, as in a host, so that a posted
// call is taken as soon as it arrives; the figures are gathered from here.
template <typename Function>
auto onMessageThread (Function&& function)
{
    using Result = decltype (function());
    std::function<Result()> call = std::forward<Function> (function);

    if constexpr (std::is_void_v<Result>)
    {
        juce::MessageManager::getInstance()->callFunctionOnMessageThread ([] (void* f) -> void* { (*static_cast<std::function<void()>*> (f))(); return nullptr; }, &call);
    }
    else
    {
        Result result {};
        std::function<void()> wrapped = [&] { result = call(); };
        juce::MessageManager::getInstance()->callFunctionOnMessageThread ([] (void* f) -> void* { (*static_cast<std::function<void()>*> (f))(); return nullptr; }, &wrapped);
        return result;
    }
}

// Every wait is for a condition; this bound only ends a run that would never
// get there, so it is far beyond what a loaded machine needs.
constexpr int giveUpMs = 30000;

bool waitUntil (const std::function<bool()>& condition)
{
    const auto end = nowMs() + giveUpMs;

    while (! condition())
    {
        if (nowMs() >= end)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    return true;
}

// Counts, on the message thread, the knobs texts that reached the tree, and
// notes when the heartbeat reported a loss.
struct TreeWatcher : private juce::ValueTree::Listener
{
    explicit TreeWatcher (juce::ValueTree& t) : tree (t) { tree.addListener (this); }
    ~TreeWatcher() override { tree.removeListener (this); }

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override
    {
        if (property == UDP_JSON_DATA_KNOBS)
            ++knobsTexts;
        else if (property == UDP_CONNECTED)
            (bool) changed[property] ? connected = true : (connected = false, lostAtMs = nowMs());
    }

    juce::ValueTree& tree;
    std::atomic<int> knobsTexts { 0 };
    std::atomic<bool> connected { false };
    std::atomic<double> lostAtMs { 0.0 };
};

// A simulated unit sending by hand, and a processor following it; made and
// destroyed on the message thread.
struct Setup
{
    SimulatedUnit unit;
    UnitDataSender* data = nullptr;
    std::unique_ptr<VRN::PluginProcessor> processor;
    std::unique_ptr<TreeWatcher> watcher;

    Setup()
    {
        auto sender = std::make_unique<UnitDataSender> (0.0);
        data = sender.get();
        unit.addService (std::move (sender));
        unit.start();
        data->addReader ("127.0.0.1", unit.dataPort());

        // The processor reads the unit's "/info" by itself after every discovery
        // and stores the data port it finds there: on any other web server port
        // it finds no page, stores -1 and stops listening before the first datagram.
        ::setenv ("VRN_DEVICE_HTTP_PORT", std::to_string (unit.httpPort()).c_str(), 1);
        processor = std::make_unique<VRN::PluginProcessor>();
        ::unsetenv ("VRN_DEVICE_HTTP_PORT");
        watcher = std::make_unique<TreeWatcher> (processor->apvts.state);
        processor->apvts.state.setProperty (DEVICE_IP, juce::String (unit.address()), nullptr);
        processor->apvts.state.setProperty (DEVICE_PORT, (int) unit.dataPort(), nullptr);
    }

    ~Setup()
    {
        watcher.reset();
        processor.reset();
    }

    // Until the receiver is bound and the processor has taken over the first data.
    bool waitUntilFollowing()
    {
        if (waitUntil ([this]
                       {
                           data->sendNow();
                           return watcher->connected.load() && watcher->knobsTexts.load() > 0;
                       }))
            return true;

        const auto state = onMessageThread ([this] { return processor->apvts.state.createCopy(); });
        std::printf ("  the processor never followed the unit (data port %d, receiver: \"%s\")\n",
                     (int) state[DEVICE_PORT], state[UDP_CONNECTION_REASON].toString().toRawUTF8());
        return false;
    }

    // Until the message thread has stored the current knobs text. The receiver
    // reads datagrams in order, so everything sent before has then been read and
    // stored or replaced by a newer text; the text is sent again while it has
    // not arrived, since the kernel may drop it when the receive buffer is full.
    bool waitUntilStored()
    {
        const auto knobs = DatagramText::split (juce::String (data->datagram()))->knobs;

        return waitUntil ([this, &knobs]
                          {
                              data->sendNow();
                              return onMessageThread ([this] { return processor->apvts.state[UDP_JSON_DATA_KNOBS].toString(); }) == knobs;
                          });
    }
};

void throughput (double offeredPerSecond, int seconds)
{
    std::shared_ptr<Setup> setup = onMessageThread ([] { return std::make_shared<Setup>(); });

    if (! setup->waitUntilFollowing())
    {
        onMessageThread ([&setup] { setup.reset(); });
        return;
    }

    const auto appliedBefore = setup->watcher->knobsTexts.load();
    const auto dropsBefore = udpReceiveBufferDrops();
    long sent = 0;
    const auto cpuBefore = onMessageThread ([] { return threadCpuMs(); });
    const auto start = nowMs();

    for (long i = 0; nowMs() < start + seconds * 1000.0; ++i)
    {
        // A new Attack every time, so that every knobs text differs.
        setup->unit.knobs().setValue (0, (double) (i % 25000) / 100.0);
        setup->data->sendNow();
        ++sent;

        if (offeredPerSecond > 0.0)
        {
            const auto due = start + (double) (i + 1) * 1000.0 / offeredPerSecond;

            while (nowMs() < due)
                std::this_thread::sleep_for (std::chrono::microseconds (50));
        }
    }

    const auto cpuMs = onMessageThread ([] { return threadCpuMs(); }) - cpuBefore;
    const auto dropped = udpReceiveBufferDrops() - dropsBefore;

    // An Attack that the loop never sends marks the end; its own store is not counted.
    setup->unit.knobs().setValue (0, 250.0);

    if (! setup->waitUntilStored())
    {
        std::printf ("  the message thread never stored the last datagram\n");
        onMessageThread ([&setup] { setup.reset(); });
        return;
    }

    const auto applied = setup->watcher->knobsTexts.load() - appliedBefore - 1;

    std::printf ("  offered %6s/s: sent %7.0f/s, read by the receiver %7.0f/s, applied %7.0f/s (%5.1f %% of sent; the rest replaced by newer texts before the message thread took them), message thread CPU %5.1f %% of the time, %5.1f us per applied datagram\n",
                 offeredPerSecond > 0.0 ? juce::String ((int) offeredPerSecond).toRawUTF8() : "max",
                 (double) sent / seconds, (double) (sent - dropped) / seconds, (double) applied / seconds, 100.0 * applied / (double) std::max (1L, sent),
                 100.0 * cpuMs / (seconds * 1000.0), 1000.0 * cpuMs / std::max (1, applied));

    onMessageThread ([&setup] { setup.reset(); });
}

void messageThreadCost()
{
    onMessageThread ([]
                     {
                         Setup setup;
                         auto& tree = setup.processor->apvts.state;
                         tree.setProperty (DEVICE_PORT, 0, nullptr); // no receiver: the texts are stored here as its posted call does

                         std::vector<juce::String> knobsTexts, compTexts;

                         for (int i = 0; i < 200; ++i)
                         {
                             setup.unit.knobs().setValue (0, i);
                             setup.unit.knobs().setValue (3, 200 - i);
                             setup.data->setMeters (i, 2 * i);
                             const auto datagram = juce::String (setup.data->datagram());
                             const auto split = datagram.indexOf ("]],");
                             knobsTexts.push_back (datagram.substring (0, split + 2) + "}");
                             compTexts.push_back ("{" + datagram.substring (split + 4));
                         }

                         juce::Value knobs (tree.getPropertyAsValue (UDP_JSON_DATA_KNOBS, nullptr));
                         juce::Value comp (tree.getPropertyAsValue (UDP_JSON_DATA_COMP, nullptr));
                         constexpr int rounds = 20000;

                         const auto cpuBefore = threadCpuMs();

                         for (int i = 0; i < rounds; ++i)
                         {
                             knobs = knobsTexts[(size_t) i % knobsTexts.size()];
                             comp = compTexts[(size_t) i % compTexts.size()];
                         }

                         const auto perDatagramUs = (threadCpuMs() - cpuBefore) * 1000.0 / rounds;
                         std::printf ("  %d datagrams (23 knobs, both texts new each time), stored as the receiver's posted call does: %.1f us of message-thread CPU each\n",
                                      rounds, perDatagramUs);
                     });
}

void heartbeatSpread (int runs)
{
    std::shared_ptr<Setup> setup = onMessageThread ([] { return std::make_shared<Setup>(); });

    if (! setup->waitUntilFollowing())
    {
        onMessageThread ([&setup] { setup.reset(); });
        return;
    }

    std::vector<double> delays;

    for (int run = 0; run < runs; ++run)
    {
        // Connected again once a datagram has come in after the last loss.
        if (! waitUntil ([&] { setup->data->sendNow(); return setup->watcher->connected.load(); }))
            break;

        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        setup->watcher->lostAtMs = 0.0;
        setup->data->sendNow();
        const auto lastSentMs = nowMs();

        if (! waitUntil ([&] { return setup->watcher->lostAtMs.load() > 0.0; }))
            break;

        delays.push_back (setup->watcher->lostAtMs.load() - lastSentMs);
    }

    onMessageThread ([&setup] { setup.reset(); });

    if (delays.empty())
        return;

    std::sort (delays.begin(), delays.end());
    std::printf ("  time-out posted after the last datagram, %zu runs: min %.0f ms, median %.0f ms, max %.0f ms\n",
                 delays.size(), delays.front(), delays[delays.size() / 2], delays.back());
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const bool quick = argc > 1 && juce::String (argv[1]) == "--quick";
    const bool costOnly = argc > 1 && juce::String (argv[1]) == "--cost";

    std::thread figures ([quick, costOnly]
                         {
                             if (costOnly)
                             {
                                 std::printf ("Message thread\n");
                                 messageThreadCost();
                                 juce::MessageManager::getInstance()->stopDispatchLoop();
                                 return;
                             }

                             std::printf ("End to end: simulated unit -> UDP receiver -> state tree -> processor (full 23-knob datagrams)\n");

                             for (double rate : { 30.0, 1000.0, 5000.0, 20000.0, 0.0 })
                                 throughput (rate, quick ? 1 : 3);

                             std::printf ("Message thread\n");
                             messageThreadCost();

                             std::printf ("Heartbeat (%d ms)\n", VRN::UDPReceiver::heartbeatTimeoutMs);
                             heartbeatSpread (quick ? 3 : 10);

                             juce::MessageManager::getInstance()->stopDispatchLoop();
                         });

    juce::MessageManager::getInstance()->runDispatchLoop();
    figures.join();
    return 0;
}
