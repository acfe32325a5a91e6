/*
 * Tests how plugin parameter changes reach a unit simulated on the local machine over HTTP. The
 * fixture starts SimulatedUnit and points the processor's state at its address. It then waits for
 * the reconnect to finish and clears the unit's request log, so each test sees only its own
 * traffic. Tests change parameters through the host-facing API, pump the message loop, and read
 * back the knob pairs decoded from each request path. PLUGIN_INIT in the state gates single
 * changes, while a full resend goes out regardless, and a separate table test checks
 * VRN::toDeviceValue on its own.
 */
#include "core/DeviceValue.h"
#include "core/PluginProcessor.h"
#include "device/StateIdentifiers.h"
#include "simulated_unit/SimulatedUnit.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"
#include "support/ProcessorHelpers.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <thread>

using namespace StateIdentifiers;
using namespace TestSupport;

namespace
{
// Each test gets a fresh temporary home, simulated unit and processor. Members are built in
// declaration order, so the home exists before the unit and the processor.
class ParameterToUnitTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The unit must be listening before the processor is given its address, or the reconnect
        // below has nothing to reach.
        ASSERT_TRUE (unit.start()) << "cannot listen on " << unit.address();
        // The port environment is created before the processor so that it is already in place
        // while the processor is being constructed.
        portEnvironment = std::make_unique<HttpPortEnvironment> (unit.httpPort());
        processor = std::make_unique<VRN::PluginProcessor>();
        state().setProperty (DEVICE_IP, juce::String (unit.address()), nullptr);

        // A new address starts a reconnect, which checks the unit and reads its
        // pages; the tests begin once it has connected, with a clean record.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return (bool) state()[CONNECTION] && ! (bool) state()[DEVICE_FINDER_SEARCHING]; }, 10000));
        // The short extra run lets late requests from the connect arrive before the log is
        // cleared, so they are not counted against the test.
        runMessageLoopFor (50);
        unit.clearRequests();
        // The unit's connection count only grows, so this baseline lets connectionsDuringTest()
        // report just the test's own connections.
        connectionsBeforeTest = unit.acceptedConnections();
    }

    int connectionsDuringTest() const { return unit.acceptedConnections() - connectionsBeforeTest; }

    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp: the processor goes before the port
        // environment it was built with.
        processor.reset();
        portEnvironment.reset();
    }

    juce::ValueTree& state() { return processor->apvts.state; }

    void setPlain (const char* id, float value)
    {
        auto* parameter = processor->apvts.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        // The plain value is mapped through the parameter's range to 0..1; for example, 127.5 on a
        // 0..255 range becomes 0.5. setValueNotifyingHost takes the same path a host automation
        // change would.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Everything the unit received, merged, once the sender has gone quiet.
    std::map<std::string, std::string> sentPairs (size_t requests = 1)
    {
        // Waits up to 2 s for the given number of requests, then 50 ms more for stragglers. A
        // timeout is not reported here; the caller's comparison fails instead.
        runMessageLoopUntil ([&] { return unit.requests().size() >= requests; }, 2000);
        runMessageLoopFor (50);
        std::map<std::string, std::string> merged;

        // Requests are merged in arrival order, so a later value for the same id overwrites an
        // earlier one.
        for (const auto& request : unit.requests())
            for (const auto& [id, value] : knobPairsOf (request.path))
                merged[id] = value;

        return merged;
    }

    TemporaryHome home;
    SimulatedUnit unit;
    std::unique_ptr<HttpPortEnvironment> portEnvironment;
    std::unique_ptr<VRN::PluginProcessor> processor;
    int connectionsBeforeTest = 0;
};
} // namespace

TEST (DeviceValueMapping, TableOfTheUnitsScale)
{
    struct Case { const char* id; float plain; bool dualMono; int device; };
    // Each row gives an id, a plain value, the dual-mono flag and the byte the unit should get.
    // Plain values round half up: 127.5 gives 128, 127.49 gives 127, and 2.5 gives 3. Switch 5
    // maps 1 to 255. Id 6 adds one (0 gives 1, 20 gives 21). Mode (10) gains 12 only in dual mono:
    // 7 gives 19 there but 7 otherwise, and 0 gives 12.
    const Case cases[] = {
        { "5", 1.0f, false, 255 },  { "5", 0.0f, false, 0 },     { "5", 1.0f, true, 255 },
        { "10", 7.0f, true, 19 },   { "10", 7.0f, false, 7 },    { "10", 10.0f, true, 22 }, { "10", 0.0f, true, 12 },
        { "6", 0.0f, false, 1 },    { "6", 20.0f, false, 21 },   { "6", 20.0f, true, 21 },
        { "0", 127.5f, false, 128 }, { "0", 127.49f, false, 127 }, { "0", 0.5f, false, 1 },
        { "0", 0.49f, false, 0 },   { "1", 2.5f, false, 3 },     { "8", 255.0f, true, 255 },
        { "7", 8.0f, false, 8 },    { "22", 1.0f, true, 1 },     { "15", 127.5f, true, 128 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (VRN::toDeviceValue (c.id, c.plain, c.dualMono), c.device)
            << "id " << c.id << ", plain " << c.plain << (c.dualMono ? ", dual mono" : "");
}

TEST_F (ParameterToUnitTest, ChangeReachesTheUnitOnItsScale)
{
    // PLUGIN_INIT is true after construction; clearing it lets single changes through.
    state().setProperty (PLUGIN_INIT, false, nullptr);

    setPlain ("0", 127.5f);
    setPlain ("5", 1.0f);
    setPlain ("6", 20.0f);

    const auto pairs = sentPairs();
    // The three changes may arrive in one request or several; sentPairs merges them before
    // comparing.
    EXPECT_EQ (pairs, (std::map<std::string, std::string> { { "0", "128" }, { "5", "255" }, { "6", "21" } }));

    const auto request = unit.requests().front();
    // The request bytes must match exactly: a GET of the path, a fixed Host header, Connection:
    // close and a blank line, with nothing else.
    EXPECT_EQ (request.bytes, "GET " + request.path + " HTTP/1.1\r\nHost: 127.0.0.2\r\nConnection: close\r\n\r\n");
}

// While PLUGIN_INIT is set, neither a parameter change nor a mode send may open a connection.
// Clearing the flag later must not release any held change.
TEST_F (ParameterToUnitTest, PluginInitHoldsBackSingleChangesForGood)
{
    ASSERT_TRUE ((bool) state()[PLUGIN_INIT]) << "set from construction";

    setPlain ("0", 100.0f);
    processor->dualMonoMode = true;
    processor->sendModeToDevice();
    runMessageLoopFor (100);

    state().setProperty (PLUGIN_INIT, false, nullptr);
    runMessageLoopFor (100);
    EXPECT_EQ (connectionsDuringTest(), 0) << "nothing is kept for later either";
}

TEST_F (ParameterToUnitTest, FullResendIgnoresPluginInitAndSendsAllTwenty)
{
    ASSERT_TRUE ((bool) state()[PLUGIN_INIT]);
    processor->sendAllParameters();

    // Twenty ids, with 4, 9 and 13 absent. Each default goes out as 0, except id 6, whose offset
    // turns 0 into 1, and id 7, whose default is 8.
    const std::map<std::string, std::string> defaults = {
        { "0", "0" },  { "1", "0" },  { "2", "0" },  { "3", "0" },  { "5", "0" },  { "6", "1" },  { "7", "8" },
        { "8", "0" },  { "10", "0" }, { "11", "0" }, { "12", "0" }, { "14", "0" }, { "15", "0" }, { "16", "0" },
        { "17", "0" }, { "18", "0" }, { "19", "0" }, { "20", "0" }, { "21", "0" }, { "22", "0" },
    };
    EXPECT_EQ (sentPairs(), defaults);
}

TEST_F (ParameterToUnitTest, FullResendWithoutAnAddressSendsNothing)
{
    // An empty DEVICE_IP leaves no target, so a full resend must not connect at all.
    state().setProperty (DEVICE_IP, juce::String(), nullptr);
    processor->sendAllParameters();
    runMessageLoopFor (100);
    EXPECT_EQ (connectionsDuringTest(), 0);
}

TEST_F (ParameterToUnitTest, ModeIsResentWithTheDualMonoOffset)
{
    state().setProperty (PLUGIN_INIT, false, nullptr);
    setPlain ("10", 7.0f);
    ASSERT_EQ (sentPairs(), (std::map<std::string, std::string> { { "10", "7" } }));

    processor->dualMonoMode = true;
    processor->sendModeToDevice();
    // A second request must arrive carrying only id 10, now 7 plus the dual-mono offset of 12.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return unit.requests().size() == 2; }, 2000));
    EXPECT_EQ (knobPairsOf (unit.requests().back().path), (std::map<std::string, std::string> { { "10", "19" } }));
}

TEST_F (ParameterToUnitTest, FoundUnitsListDoesNotRedirectTheKnobs)
{
    state().setProperty (PLUGIN_INIT, false, nullptr);

    // A found-units entry carries its own DEVICE_IP property and is changed again after joining
    // the state. The knob change must still go only to the state's own DEVICE_IP, which is the
    // simulated unit.
    juce::ValueTree list (DEVICE_IP_LIST), entry (DEVICE_IP);
    entry.setProperty (DEVICE_IP, "127.0.0.99", nullptr);
    list.appendChild (entry, nullptr);
    state().appendChild (list, nullptr);
    entry.setProperty (DEVICE_IP, "127.0.0.98", nullptr);

    setPlain ("3", 42.0f);
    EXPECT_EQ (sentPairs(), (std::map<std::string, std::string> { { "3", "42" } }));
}

TEST_F (ParameterToUnitTest, TheUnitsOlderReportDoesNotReplaceAChangeOnItsWay)
{
    state().setProperty (PLUGIN_INIT, false, nullptr);
    setPlain ("0", 100.0f);

    // A datagram the unit sent before the change reached it, handled before the sender's tick.
    juce::StringArray knobs;

    // One entry of five zeros for each slot from 0 to 22, so every knob in the report reads 0.
    for (int id = 0; id < 23; ++id)
        knobs.add ("[0, 0, 0, 0, 0]");

    // This stale report must not overwrite either the parameter's pending value of 100 or the
    // value that is sent.
    processor->processDeviceJson ("{\"knobs\": [" + knobs.joinIntoString (", ") + "]}", unit.address());

    EXPECT_EQ (sentPairs()["0"], "100") << "the last value the unit got for Attack";
    EXPECT_EQ (processor->apvts.getRawParameterValue ("0")->load(), 100.0f);
}

TEST_F (ParameterToUnitTest, AutomationFromAnotherThreadReachesTheUnit)
{
    state().setProperty (PLUGIN_INIT, false, nullptr);

    // 256 changes come from a thread other than the message thread, as from a host's automation
    // thread. The test needs only the final value, 255, to arrive, not every step in between.
    std::thread host ([this]
    {
        for (int i = 0; i <= 255; ++i)
            setPlain ("2", (float) i);
    });

    // The wait happens before the join, so the message loop runs while the host thread is still
    // changing the parameter.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return unit.knobs().get (2).value == 255.0; }, 5000));
    host.join();
}

TEST_F (ParameterToUnitTest, EveryParameterReachesTheUnit)
{
    state().setProperty (PLUGIN_INIT, false, nullptr);

    struct Case
    {
        const char* id;
        float plain;
        const char* sent;
    };

    // One row per parameter, each at a value other than its default.
    const Case cases[] = {
        { "0", 11.0f, "11" },  { "1", 12.0f, "12" },   { "2", 13.0f, "13" },   { "3", 14.0f, "14" },   { "5", 1.0f, "255" },
        { "6", 4.0f, "5" },    { "7", 3.0f, "3" },     { "8", 15.0f, "15" },   { "10", 6.0f, "6" },    { "11", 16.0f, "16" },
        { "12", 17.0f, "17" }, { "14", 1.0f, "1" },    { "15", 18.0f, "18" },  { "16", 19.0f, "19" },  { "17", 20.0f, "20" },
        { "18", 21.0f, "21" }, { "19", 22.0f, "22" },  { "20", 23.0f, "23" },  { "21", 24.0f, "24" },  { "22", 1.0f, "1" },
    };

    std::map<std::string, std::string> expected;

    for (auto& c : cases)
    {
        setPlain (c.id, c.plain);
        expected[c.id] = c.sent;
    }

    ASSERT_EQ (expected.size(), 20u);
    // sentPairs is polled until all twenty ids have been seen, because the changes may be spread
    // over several requests.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return sentPairs().size() == 20; }, 3000));
    EXPECT_EQ (sentPairs(), expected);
}

TEST_F (ParameterToUnitTest, AChangeOnTheAudioThreadAllocatesNothingInTheProcessor)
{
    state().setProperty (PLUGIN_INIT, false, nullptr);
    auto* attack = processor->apvts.getParameter ("0");
    // -1 stays if the thread never reaches the count, so the final check fails in that case too.
    long allocations = -1;

    std::thread audio ([&]
    {
        attack->setValueNotifyingHost (0.25f); // the framework's first call may set itself up
        // The difference across the loop is the number of allocations the 200 changes cause on
        // this thread.
        const auto before = allocationsOnThisThread();

        // i % 100 / 100 cycles through 0.01 to 0.99 and then 0, so nearly every call is a real
        // change of value.
        for (int i = 1; i <= 200; ++i)
            attack->setValueNotifyingHost ((float) (i % 100) / 100.0f);

        allocations = allocationsOnThisThread() - before;
    });
    audio.join();

    EXPECT_EQ (allocations, 0);
}
