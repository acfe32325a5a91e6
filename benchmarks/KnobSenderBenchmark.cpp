// Figures for the knob sender against a simulated unit on loopback:
//  1. latency from a parameter change on the message thread to the request's arrival at the unit;
//  2. requests per second and values coalesced away under 1 kHz automation of all twenty parameters;
//  3. how long a refusing or silent unit holds up the next batch;
//  4. the time a host's thread spends in a parameter change (the path to the
//     batch) while the sender's tick and full resends run;
//  5. the CPU one processor uses at rest, without a unit and with a connected
//     unit whose knobs do not move.
// Every figure section can be run alone: latency, stream, held, audio, idle.

#include "core/DeviceValue.h"
#include "core/PluginProcessor.h"
#include "device/KnobBatchProcessor.h"
#include "device/StateIdentifiers.h"
#include "simulated_unit/SimulatedUnit.h"
#include "simulated_unit/UnitDataSender.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <map>
#include <thread>
#include <vector>

using namespace StateIdentifiers;
using namespace TestSupport;
using Clock = std::chrono::steady_clock;

namespace
{
double milliseconds (Clock::duration d) { return std::chrono::duration<double, std::milli> (d).count(); }

bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds (timeoutMs);

    while (! condition())
    {
        if (Clock::now() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    return true;
}

void pumpFor (int ms) { pumpUntil ([] { return false; }, ms); }

double percentile (std::vector<double> values, double p)
{
    std::sort (values.begin(), values.end());
    const auto index = (size_t) std::ceil (p / 100.0 * (double) values.size()) - 1;
    return values[std::min (index, values.size() - 1)];
}

const char* const parameterIds[] = { "0", "1", "2", "3", "8", "10", "11", "12", "17", "15",
                                     "18", "19", "16", "20", "21", "14", "5", "22", "6", "7" };

struct ChangeCounter : juce::AudioProcessorValueTreeState::Listener
{
    std::atomic<long> changes { 0 };
    void parameterChanged (const juce::String&, float) override { ++changes; }
};

// The unit sends its knobs 30 times a second. A datagram it sent just before a
// change reached it reports the knob's previous value; the processor holds such
// a report back while the change is on its way, and a change that the report
// replaced all the same is counted apart (it should never be). Returns when the
// request carrying the change's value arrived, if it has.
struct Arrival
{
    bool arrived = false;
    Clock::time_point at;
};

Arrival arrivalOfChange (SimulatedUnit& unit, size_t requestsBefore, int value)
{
    const auto wanted = "/knob?0/" + std::to_string (value);
    const auto requests = unit.requests();

    for (auto i = requestsBefore; i < requests.size(); ++i)
        if (requests[i].path == wanted)
            return { true, requests[i].receivedAt };

    return {};
}

struct LatencyFigures
{
    std::vector<double> latencies;
    int overwritten = 0; // changes replaced by the unit's older report before they left

    void print (const char* where) const
    {
        std::printf ("latency from a parameter change to the request's arrival%s (%zu changes; %d more replaced "
                     "before they left by the unit's report of the knob's previous value):\n",
                     where, latencies.size(), overwritten);
        std::printf ("  median %.2f ms, 99th percentile %.2f ms, max %.2f ms\n",
                     percentile (latencies, 50), percentile (latencies, 99), *std::max_element (latencies.begin(), latencies.end()));
    }
};

std::unique_ptr<VRN::PluginProcessor> makeProcessor (const SimulatedUnit& unit)
{
    ::setenv ("VRN_DEVICE_HTTP_PORT", std::to_string (unit.httpPort()).c_str(), 1);
    auto processor = std::make_unique<VRN::PluginProcessor>();
    processor->apvts.state.setProperty (DEVICE_IP, juce::String (unit.address()), nullptr);
    return processor;
}

// The new address starts a reconnect, which checks the unit and connects to it;
// this unit sends no data, so single changes are let through by hand after that.
bool isConnected (VRN::PluginProcessor& processor)
{
    auto& state = processor.apvts.state;

    if (! (bool) state[CONNECTION] || (bool) state[DEVICE_FINDER_SEARCHING])
        return false;

    state.setProperty (PLUGIN_INIT, false, nullptr);
    return true;
}

std::unique_ptr<VRN::PluginProcessor> makeConnectedProcessor (SimulatedUnit& unit)
{
    auto processor = makeProcessor (unit);

    if (! pumpUntil ([&] { return isConnected (*processor); }, 10000))
        std::printf ("  the processor did not connect to the unit\n");

    pumpFor (50);
    unit.clearRequests();
    return processor;
}

void latency (SimulatedUnit& unit, int changes)
{
    auto processor = makeConnectedProcessor (unit);
    auto* attack = processor->apvts.getParameter ("0");
    LatencyFigures figures;
    juce::Random random (1);

    for (int i = 1; i <= changes; ++i)
    {
        const auto before = unit.requests().size();
        const auto value = i % 256;
        const auto start = Clock::now();
        attack->setValueNotifyingHost (attack->convertTo0to1 ((float) value));

        if (! pumpUntil ([&] { return unit.requests().size() > before; }, 2000))
        {
            std::printf ("  change %d never arrived\n", i);
            continue;
        }

        Arrival arrival;
        pumpUntil ([&] { return (arrival = arrivalOfChange (unit, before, value)).arrived; }, 100);
        pumpUntil ([&] { return unit.requestLog().all().back().answered; }, 1000);

        // Lets the sender's job end, then lands the next change anywhere in the
        // tick interval that follows the request, as a hand on a knob would: a
        // fixed pause would make every change wait the same part of it.
        pumpFor (1 + random.nextInt (5));

        if (arrival.arrived)
            figures.latencies.push_back (milliseconds (arrival.at - start));
        else
            ++figures.overwritten;
    }

    figures.print ("");
}

void automationStream (SimulatedUnit& unit, int seconds)
{
    auto processor = makeConnectedProcessor (unit);
    unit.clearRequests();
    ChangeCounter counter;

    for (auto* id : parameterIds)
        processor->apvts.addParameterListener (id, &counter);

    std::atomic<bool> running { true };

    // The host's automation thread: every millisecond a new value for each of the twenty parameters.
    std::thread host ([&]
    {
        auto next = Clock::now();
        long tick = 0;

        while (running.load())
        {
            for (int p = 0; p < 20; ++p)
            {
                auto* parameter = processor->apvts.getParameter (parameterIds[p]);
                const auto phase = (double) tick / 1000.0 + p * 0.05;
                parameter->setValueNotifyingHost ((float) (0.5 + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * phase)));
            }

            ++tick;
            next += std::chrono::milliseconds (1);
            std::this_thread::sleep_until (next);
        }
    });

    const auto start = Clock::now();
    pumpFor (seconds * 1000);
    running = false;
    host.join();
    const auto streamTime = Clock::now() - start;
    const auto requestsDuringStream = unit.requests().size();

    pumpFor (500);

    long pairsDelivered = 0;

    for (const auto& request : unit.requests())
        pairsDelivered += juce::StringArray::fromTokens (juce::String (request.path).fromFirstOccurrenceOf ("?", false, false), "/", "").size() / 2;

    int lastValuesArrived = 0;

    for (auto* id : parameterIds)
    {
        const auto plain = processor->apvts.getRawParameterValue (id)->load();
        const auto expected = VRN::toDeviceValue (id, plain, processor->dualMonoMode.load());

        if (unit.knobs().get (juce::String (id).getIntValue()).value == expected)
            ++lastValuesArrived;
        else
            std::printf ("  parameter %s: unit has %g, last value %d\n", id, unit.knobs().get (juce::String (id).getIntValue()).value, expected);
    }

    for (auto* id : parameterIds)
        processor->apvts.removeParameterListener (id, &counter);

    const auto changes = counter.changes.load();
    std::printf ("1 kHz automation of 20 parameters for %.1f s:\n", milliseconds (streamTime) / 1000.0);
    std::printf ("  %ld parameter changes, %zu requests (%.0f requests/s), %ld values delivered, %ld coalesced away (%.1f %%)\n",
                 changes, requestsDuringStream, (double) requestsDuringStream / (milliseconds (streamTime) / 1000.0),
                 pairsDelivered, changes - pairsDelivered, 100.0 * (double) (changes - pairsDelivered) / (double) changes);
    std::printf ("  last value of every parameter at the unit: %d of 20\n", lastValuesArrived);
}

void heldBatch (SimulatedUnit& good, const char* name, UnitFault fault, int rounds)
{
    SimulatedUnit bad (SimulatedUnit::Config { "ZARNOV", "ZN00000009", "127.0.0.9", good.httpPort(), 0 });

    if (! bad.start())
    {
        std::printf ("cannot start the faulty unit on 127.0.0.9\n");
        return;
    }

    bad.setFault (fault);
    KnobBatchProcessor sender;
    std::vector<double> holds, waits;

    for (int i = 0; i < rounds; ++i)
    {
        good.clearRequests();
        const auto failedAt = Clock::now();
        sender.queueKnob ("0", (float) i, bad.address(), bad.httpPort());
        pumpFor (10); // the failing batch leaves at the next tick

        const auto nextAt = Clock::now();
        sender.queueKnob ("1", (float) i, good.address(), good.httpPort());

        if (! pumpUntil ([&] { return good.requests().size() == 1; }, 5000))
            continue;

        holds.push_back (milliseconds (good.requests().front().receivedAt - failedAt));
        waits.push_back (milliseconds (good.requests().front().receivedAt - nextAt));
    }

    std::printf ("next batch after a %s unit (%zu rounds): arrives median %.1f ms, max %.1f ms after the failing batch "
                 "was queued; waits median %.1f ms, max %.1f ms from its own queueing (10 ms later)\n",
                 name, holds.size(), percentile (holds, 50), *std::max_element (holds.begin(), holds.end()),
                 percentile (waits, 50), *std::max_element (waits.begin(), waits.end()));
}

void audioThread (SimulatedUnit& unit, int seconds)
{
    auto processor = makeConnectedProcessor (unit);
    std::atomic<bool> running { true };
    std::vector<double> callUs;
    callUs.reserve (4000000);

    // The host's audio thread: automation of all twenty parameters, as fast as it goes.
    std::thread host ([&]
    {
        for (long tick = 0; running.load(); ++tick)
        {
            for (int p = 0; p < 20 && running.load(); ++p)
            {
                auto* parameter = processor->apvts.getParameter (parameterIds[p]);
                const auto value = (float) ((tick + p) % 200) / 200.0f;
                const auto start = Clock::now();
                parameter->setValueNotifyingHost (value);
                callUs.push_back (std::chrono::duration<double, std::micro> (Clock::now() - start).count());
            }

            if (tick % 20 == 0)
                std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    // A state restore's full resend, again and again, on another thread.
    std::thread resend ([&]
    {
        while (running.load())
        {
            processor->sendAllParameters();
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    pumpFor (seconds * 1000);
    running = false;
    host.join();
    resend.join();
    pumpFor (200);

    std::printf ("parameter changes on a host thread while the tick and full resends run (%zu calls in %d s):\n", callUs.size(), seconds);
    std::printf ("  median %.2f us, 99.9th percentile %.2f us, max %.1f us\n",
                 percentile (callUs, 50), percentile (callUs, 99.9), *std::max_element (callUs.begin(), callUs.end()));
}

double processCpuMs()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
         + (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// Runs fn on the message thread and waits for it.
void onMessageThread (std::function<void()> fn)
{
    juce::MessageManager::getInstance()->callFunctionOnMessageThread ([] (void* f) -> void*
                                                                      {
                                                                          (*static_cast<std::function<void()>*> (f))();
                                                                          return nullptr; },
                                                                      &fn);
}

// CPU of the whole process over the given time, as a percentage of one core,
// while the message thread runs JUCE's own loop (which sleeps when idle).
double cpuPercentOver (int seconds)
{
    const auto cpuBefore = processCpuMs();
    const auto start = Clock::now();
    std::this_thread::sleep_for (std::chrono::seconds (seconds));
    return 100.0 * (processCpuMs() - cpuBefore) / milliseconds (Clock::now() - start);
}

// The same, with the message thread in JUCE's own loop as in a host (the loop
// above polls with 1 ms sleeps): the change is made on the message thread and
// its arrival watched from here. Called on a thread of its own.
void latencyInRunningLoop (SimulatedUnit& unit, int changes)
{
    std::unique_ptr<VRN::PluginProcessor> processor;
    onMessageThread ([&] { processor = makeProcessor (unit); });
    bool connected = false;

    for (int i = 0; i < 1000 && ! connected; ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        onMessageThread ([&] { connected = isConnected (*processor); });
    }

    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    unit.clearRequests();
    auto* attack = processor->apvts.getParameter ("0");
    LatencyFigures figures;

    for (int i = 1; i <= changes; ++i)
    {
        const auto before = unit.requests().size();
        const auto value = i % 256;
        Clock::time_point start;
        onMessageThread ([&]
                         {
                             start = Clock::now();
                             attack->setValueNotifyingHost (attack->convertTo0to1 ((float) value)); });

        const auto end = Clock::now() + std::chrono::seconds (2);

        while (unit.requests().size() == before && Clock::now() < end)
            std::this_thread::sleep_for (std::chrono::microseconds (100));

        if (unit.requests().size() == before)
        {
            std::printf ("  change %d never arrived\n", i);
            continue;
        }

        const auto lastChance = Clock::now() + std::chrono::milliseconds (100);
        auto arrival = arrivalOfChange (unit, before, value);

        while (! arrival.arrived && Clock::now() < lastChance)
        {
            std::this_thread::sleep_for (std::chrono::microseconds (100));
            arrival = arrivalOfChange (unit, before, value);
        }

        while (! unit.requestLog().all().back().answered && Clock::now() < end)
            std::this_thread::sleep_for (std::chrono::microseconds (100));

        // A pause as between two knob moves, so that every change starts from rest.
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

        if (arrival.arrived)
            figures.latencies.push_back (milliseconds (arrival.at - start));
        else
            ++figures.overwritten;
    }

    onMessageThread ([&] { processor.reset(); });
    figures.print (", message thread in its own loop");
}

// Called on a thread of its own while the message thread runs its loop.
void idleCost (int seconds)
{
    std::printf ("CPU at rest, %d s each, in %% of one core (whole process):\n", seconds);
    const auto nothing = cpuPercentOver (seconds);
    std::printf ("  nothing but the message loop: %.3f %%\n", nothing);

    std::unique_ptr<VRN::PluginProcessor> processor;
    onMessageThread ([&] { processor = std::make_unique<VRN::PluginProcessor>(); });
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    const auto alone = cpuPercentOver (seconds);
    std::printf ("  one processor without a unit: %.3f %% (%.3f %% more)\n", alone, alone - nothing);
    onMessageThread ([&] { processor.reset(); });

    // A unit sending its 30 datagrams a second, its knobs still.
    SimulatedUnit unit (SimulatedUnit::Config { "ZARNOV", "ZN00000010", "127.0.0.3", 0, 0 });
    auto owned = std::make_unique<UnitDataSender>();
    auto* data = owned.get();
    unit.addService (std::move (owned));

    if (! unit.start())
    {
        std::printf ("  cannot start the unit on 127.0.0.3\n");
        return;
    }

    data->addReader ("127.0.0.1", unit.dataPort());
    const auto unitAlone = cpuPercentOver (seconds);

    onMessageThread ([&]
                     {
                         processor = makeProcessor (unit);
                         processor->apvts.state.setProperty (DEVICE_PORT, (int) unit.dataPort(), nullptr); });
    std::this_thread::sleep_for (std::chrono::milliseconds (1000));
    bool connected = false;
    onMessageThread ([&] { connected = (bool) processor->apvts.state[UDP_CONNECTED]; });
    const auto following = cpuPercentOver (seconds);
    std::printf ("  the simulated unit sending 30 datagrams/s, nobody following: %.3f %%\n", unitAlone);
    std::printf ("  with one processor following it (knobs still%s): %.3f %% (%.3f %% more)\n",
                 connected ? "" : ", NOT CONNECTED", following, following - unitAlone);
    onMessageThread ([&] { processor.reset(); });
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    // Keep the processor's files out of the user's folders.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vrn-bench", "", false);
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");
    ::unsetenv ("XDG_DATA_HOME");
    ::unsetenv ("XDG_DOCUMENTS_DIR");

    // A unit as the processor meets it: its pages, and its data 30 times a second.
    SimulatedUnit unit;
    unit.addService (std::make_unique<UnitDataSender>());

    if (! unit.start())
    {
        std::printf ("cannot start the simulated unit on 127.0.0.2\n");
        return 1;
    }

    const auto wanted = [&] (const char* section)
    {
        return argc < 2 || std::any_of (argv + 1, argv + argc, [section] (const char* arg) { return juce::String (arg) == section; });
    };

    if (wanted ("latency"))
        latency (unit, 1000);

    if (wanted ("stream"))
        automationStream (unit, 5);

    if (wanted ("held"))
    {
        heldBatch (unit, "refusing", UnitFault::refuseConnections, 20);
        heldBatch (unit, "silent (accepts, never answers)", UnitFault::acceptAndNeverAnswer, 20);
        heldBatch (unit, "slow (answers after 1 s)", UnitFault::answerSlowly, 10);
    }

    if (wanted ("audio"))
        audioThread (unit, 5);

    if (wanted ("loop-latency") || wanted ("idle"))
    {
        std::thread figures ([&]
                             {
                                 if (wanted ("loop-latency"))
                                     latencyInRunningLoop (unit, 1000);

                                 if (wanted ("idle"))
                                     idleCost (10);

                                 juce::MessageManager::getInstance()->stopDispatchLoop(); });
        juce::MessageManager::getInstance()->runDispatchLoop();
        figures.join();
    }

    unit.stop();
    home.deleteRecursively();
    return 0;
}
