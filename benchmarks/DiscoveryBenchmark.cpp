// Figures for finding units on the test network of tests/net/testnet.sh:
//  1. the time of one discovery cycle with 0, 1 and 3 units answering at once,
//     and with units on both subnets;
//  2. the time of findDevice for a stored unit that answers, for a unit found by
//     discovery, and for a stored address that answers nothing (bounded by three
//     5 s connection probes and one discovery pass).
//
// Run it inside the test network, as root:
//   tests/net/testnet.sh run -- build/<folder>/vrn_discovery_benchmark

#include "device/StateIdentifiers.h"
#include "simulated_unit/DiscoveryResponder.h"
#include "simulated_unit/SimulatedUnit.h"
#include "support/NetUnit.h"
#include "support/TemporaryHome.h"
#include "support/TestNetwork.h"

#include <vrn_device_finder/vrn_device_finder.h>

#include <algorithm>
#include <cstdio>
#include <future>
#include <vector>

using namespace StateIdentifiers;
using TestSupport::DiscoveryFault;
using TestSupport::SimulatedUnit;
namespace TestNetwork = TestSupport::TestNetwork;
using TestSupport::NetUnit;
using Clock = std::chrono::steady_clock;

namespace
{
constexpr std::uint16_t httpPort = 8080;

// Runs fn off the message thread, as the reconnect pool does, while this thread
// applies the posts; returns fn's result and its time in milliseconds.
template <typename Function>
std::pair<int, double> timed (Function fn)
{
    const auto start = Clock::now();
    auto call = std::async (std::launch::async, fn);

    while (call.wait_for (std::chrono::seconds (0)) != std::future_status::ready)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);

    const auto elapsed = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return { call.get(), elapsed };
}

void report (const char* what, std::vector<double> times, const juce::String& outcome)
{
    std::sort (times.begin(), times.end());
    std::printf ("  %-46s runs %2zu  min %8.1f  median %8.1f  max %8.1f ms   %s\n", what, times.size(), times.front(),
                 times[times.size() / 2], times.back(), outcome.toRawUTF8());
}

struct Setup
{
    juce::ValueTree state { "ZARNOV" };
    std::unique_ptr<VRN::TcpIp> tcpIp;
    std::unique_ptr<VRN::Broadcast> broadcast;
    std::unique_ptr<VRN::DeviceFinder> finder;

    Setup()
    {
        state.setProperty (DEVICE_NAME, "ZARNOV", nullptr);
        state.setProperty (HTTP_PORT, (int) httpPort, nullptr);
        tcpIp = std::make_unique<VRN::TcpIp> ("ZARNOV", state);
        broadcast = std::make_unique<VRN::Broadcast> ("ZARNOV", state);
        finder = std::make_unique<VRN::DeviceFinder> (tcpIp.get(), broadcast.get(), state);
    }

    ~Setup()
    {
        finder.reset();
        broadcast.reset();
        tcpIp.reset();
    }
};

void cycleFigures (const char* what, const std::vector<TestNetwork::UnitPlace>& places, int runs)
{
    std::vector<std::unique_ptr<NetUnit>> units;

    for (auto& place : places)
        units.push_back (std::make_unique<NetUnit> (place, std::string ("ZN") + place.name + "000000"));

    Setup setup;
    std::vector<double> times;
    int found = 0;

    for (int i = 0; i < runs; ++i)
    {
        auto [result, ms] = timed ([&]
                                   { return setup.broadcast->broadcastToAllInterfaces(); });
        times.push_back (ms);

        const juce::ScopedLock sl (setup.broadcast->listLock);
        found = result == 1 ? setup.broadcast->deviceCount : -1;
    }

    report (what, times, "units found: " + juce::String (found));
}

void findDeviceFigures (const char* what, const juce::String& storedAddress, const juce::String& serial,
                        const std::vector<TestNetwork::UnitPlace>& places, int runs)
{
    std::vector<std::unique_ptr<NetUnit>> units;

    for (auto& place : places)
        units.push_back (std::make_unique<NetUnit> (place, "ZNA0000001"));

    Setup setup;
    std::vector<double> times;
    int lastResult = 0;

    for (int i = 0; i < runs; ++i)
    {
        setup.state.setProperty (DEVICE_IP, storedAddress, nullptr);
        setup.state.setProperty (SERIAL, serial, nullptr);
        auto [result, ms] = timed ([&]
                                   { return setup.finder->findDevice(); });
        times.push_back (ms);
        lastResult = result;
    }

    report (what, times, "findDevice " + juce::String (lastResult) + ", DEVICE_IP \"" + setup.state[DEVICE_IP].toString() + "\"");
}
} // namespace

int main()
{
    if (const auto exitCode = TestNetwork::enterHostForBenchmark ("discovery benchmark"))
        return *exitCode;

    juce::ScopedJuceInitialiser_GUI juce;
    TestSupport::TemporaryHome home; // the diagnostic log goes there

    std::printf ("One discovery cycle (the host has one interface on each of two subnets):\n");
    cycleFigures ("no unit answering", {}, 5);
    cycleFigures ("1 unit answering", { TestNetwork::a1 }, 5);
    cycleFigures ("3 units answering at once, one subnet", { TestNetwork::a1, TestNetwork::a2, TestNetwork::a3 }, 5);
    cycleFigures ("2 units on two subnets", { TestNetwork::a1, TestNetwork::b1 }, 5);
    cycleFigures ("5 units on two subnets", { TestNetwork::a1, TestNetwork::a2, TestNetwork::a3, TestNetwork::b1, TestNetwork::b2 }, 5);

    std::printf ("findDevice:\n");
    findDeviceFigures ("stored unit that answers", TestNetwork::a1.address, "ZNA0000001", { TestNetwork::a1 }, 10);
    findDeviceFigures ("no stored address, one unit found by discovery", "", "", { TestNetwork::a1 }, 5);
    findDeviceFigures ("stored address that answers nothing, no unit", TestNetwork::silentAddress, "ZNA0000001", {}, 1);
    return 0;
}
