// Figures for finding and keeping a unit, in the test network of
// tests/net/testnet.sh, with simulated units that send their data:
//  1. from the processor's construction to CONNECTION true and the unit's first
//     knob data applied;
//  2. from a unit's return (after it was gone long enough for the processor to
//     search again) to being connected again;
//  3. the longest stall of the message thread (a 10 ms timer measuring its own
//     lateness) while a connected unit is switched off, its packets dropped
//     rather than refused, and for 30 s after;
//  4. the time to delete a processor while connected, while a search runs, and
//     while a search waits on a stored address that answers nothing.
//
// Run it inside the test network, as root (scripts/benchmarks.sh does):
//   tests/net/testnet.sh run -- build/<folder>/vrn_reconnect_benchmark

#include "core/PluginProcessor.h"
#include "device/StateIdentifiers.h"
#include "support/MessageLoop.h"
#include "support/NetUnit.h"
#include "support/ProcessorHelpers.h"
#include "support/StallMeter.h"
#include "support/TemporaryHome.h"
#include "support/TestNetwork.h"

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace StateIdentifiers;
using namespace TestSupport;
using Clock = std::chrono::steady_clock;

namespace
{
constexpr std::uint16_t httpPort = 8080;
const char* const serial = "ZNA0000001";

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

bool isConnectedTo (VRN::PluginProcessor& processor, const NetUnit& unit)
{
    auto& tree = processor.apvts.state;
    return (bool) tree[CONNECTION] && ! (bool) tree[DEVICE_FINDER_SEARCHING]
           && tree[DEVICE_IP].toString() == juce::String (unit.unit.address());
}

bool hasAdoptedTheKnobs (VRN::PluginProcessor& processor, float attack)
{
    return ! (bool) processor.apvts.state[PLUGIN_INIT] && processor.apvts.getRawParameterValue ("0")->load() == attack;
}

std::unique_ptr<NetUnit> makeUnit (float attack = 120.0f)
{
    auto unit = std::make_unique<NetUnit> (TestNetwork::a1, serial, httpPort, NetUnit::Data::sent);
    unit->unit.knobs().setValue (0, attack);
    return unit;
}

void printFigures (const char* what, std::vector<double> ms)
{
    std::sort (ms.begin(), ms.end());
    std::printf ("  %-66s median %8.1f ms, min %8.1f, max %8.1f (%zu runs)\n", what, ms[ms.size() / 2], ms.front(), ms.back(), ms.size());
}

void connectionFigures (int runs)
{
    std::vector<double> connected, adopted;

    for (int i = 0; i < runs; ++i)
    {
        auto unit = makeUnit();
        const auto start = Clock::now();
        VRN::PluginProcessor processor;

        runMessageLoopUntil ([&]
                             { return isConnectedTo (processor, *unit); },
                             30000);
        connected.push_back (millisecondsSince (start));
        runMessageLoopUntil ([&]
                             { return hasAdoptedTheKnobs (processor, 120.0f); },
                             30000);
        adopted.push_back (millisecondsSince (start));
    }

    printFigures ("construction to CONNECTION true", connected);
    printFigures ("construction to the unit's first knob data applied", adopted);
}

void returnFigures (int runs)
{
    std::vector<double> back;
    auto unit = makeUnit();
    VRN::PluginProcessor processor;
    runMessageLoopUntil ([&]
                         { return isConnectedTo (processor, *unit) && (bool) processor.apvts.state[UDP_CONNECTED]; },
                         30000);

    for (int i = 0; i < runs; ++i)
    {
        unit.reset();
        runMessageLoopUntil ([&]
                             { return ! (bool) processor.apvts.state[CONNECTION]; },
                             30000);
        runMessageLoopFor (2000 + 1000 * i); // the unit stays away for a while, its return falls anywhere in the attempts' rhythm

        const auto start = Clock::now();
        unit = makeUnit();
        runMessageLoopUntil ([&]
                             { return isConnectedTo (processor, *unit) && (bool) processor.apvts.state[UDP_CONNECTED]; },
                             30000);
        back.push_back (millisecondsSince (start));
    }

    printFigures ("unit's return to connected and receiving again", back);
}

void stallFigures (bool switchOff = true)
{
    auto unit = makeUnit();
    VRN::PluginProcessor processor;
    runMessageLoopUntil ([&]
                         { return isConnectedTo (processor, *unit) && (bool) processor.apvts.state[UDP_CONNECTED]; },
                         30000);

    StallMeter meter;
    runMessageLoopFor (1000);
    const auto before = meter.longestStallMs();

    if (switchOff)
        TestNetwork::setUnitLinkUp (TestNetwork::a1, false);

    const auto start = Clock::now();
    const auto startCounter = juce::Time::getMillisecondCounterHiRes();
    bool searching = false;
    double searchingAfter = 0.0;

    runMessageLoopUntil ([&]
                         {
                             if (! searching && (bool) processor.apvts.state[DEVICE_FINDER_SEARCHING])
                             {
                                 searching = true;
                                 searchingAfter = millisecondsSince (start);
                             }

                             return millisecondsSince (start) > 33000.0; },
                         40000);

    std::printf ("  longest message-thread stall while connected, 1 s: %.1f ms\n", before);
    std::printf (switchOff ? "  longest message-thread stall from switching the unit off (packets dropped) through 33 s after: %.1f ms\n"
                           : "  longest message-thread stall in 33 s with the unit left on (for comparison): %.1f ms\n",
                 meter.longestStallMs());
    std::printf ("  (that stall ended %.0f ms after the switch-off; the processor searched again after %.0f ms)\n",
                 meter.longestStallEndedAt() - startCounter, searching ? searchingAfter : -1.0);

    TestNetwork::setUnitLinkUp (TestNetwork::a1, true);
}

void deletionFigures (int runs)
{
    std::vector<double> connected, searching, silent;

    for (int i = 0; i < runs; ++i)
    {
        {
            auto unit = makeUnit();
            auto processor = std::make_unique<VRN::PluginProcessor>();
            runMessageLoopUntil ([&]
                                 { return isConnectedTo (*processor, *unit) && (bool) processor->apvts.state[UDP_CONNECTED]; },
                                 30000);
            const auto start = Clock::now();
            processor.reset();
            connected.push_back (millisecondsSince (start));
        }

        {
            // No unit: the constructor's search is in its broadcast, waiting for replies.
            auto processor = std::make_unique<VRN::PluginProcessor>();
            runMessageLoopFor (300 + 100 * i);
            const auto start = Clock::now();
            processor.reset();
            searching.push_back (millisecondsSince (start));
        }

        {
            auto processor = std::make_unique<VRN::PluginProcessor>();
            runMessageLoopUntil ([&]
                                 { return ! (bool) processor->apvts.state[DEVICE_FINDER_SEARCHING]; },
                                 30000);
            processor->apvts.state.setProperty (DEVICE_IP, TestNetwork::silentAddress, nullptr);
            runMessageLoopFor (1000 + 500 * i);
            const auto start = Clock::now();
            processor.reset();
            silent.push_back (millisecondsSince (start));
        }
    }

    printFigures ("deleting while connected", connected);
    printFigures ("deleting while a search runs (its broadcast listening)", searching);
    printFigures ("deleting while a search waits on a silent stored address", silent);
}
} // namespace

// "stall" as the only argument runs the stall figures alone.
int main (int argc, char** argv)
{
    const bool stallOnly = argc > 1 && juce::String (argv[1]) == "stall";
    const bool controlOnly = argc > 1 && juce::String (argv[1]) == "stall-control";

    if (const auto exitCode = TestNetwork::enterHostForBenchmark ("reconnect benchmark"))
        return *exitCode;

    juce::ScopedJuceInitialiser_GUI juce;
    TemporaryHome home;
    HttpPortEnvironment portEnvironment { httpPort };

    if (controlOnly)
    {
        stallFigures (false);
        return 0;
    }

    if (stallOnly)
    {
        stallFigures();
        return 0;
    }

    std::printf ("Connecting (one unit on the test network):\n");
    connectionFigures (5);
    std::printf ("A unit's return:\n");
    returnFigures (5);
    std::printf ("Message thread while the unit is switched off:\n");
    stallFigures();
    std::printf ("Deleting the processor:\n");
    deletionFigures (5);
    return 0;
}
