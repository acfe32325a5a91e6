/*
 * Runs a real plugin processor in the test network's host namespace against simulated units, and
 * checks how host-saved state works with unit discovery. A state restored before any unit exists
 * is sent in full to the first unit found, and that unit's own differing values are ignored during
 * a pause after the resend. A state saved by a connected processor brings back its parameters and
 * preferred serial, even when another unit answers discovery first. So does a state saved while no
 * unit was about.
 */
#include "core/PluginProcessor.h"
#include "device/StateIdentifiers.h"
#include "support/MessageLoop.h"
#include "support/NetUnit.h"
#include "support/NetworkTest.h"
#include "support/ProcessorHelpers.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>

using namespace StateIdentifiers;
using namespace TestSupport;

namespace
{
// A processor in the test network's host namespace, as a host would have it.
class NetHostState : public NetworkTest
{
protected:
    static constexpr int connectTimeoutMs = 30000;

    // Destroys the processor while the temporary home and port environment are still in place.
    void TearDown() override { processor.reset(); }

    juce::ValueTree& state() { return processor->apvts.state; }
    // JUCE's raw parameter value is on the parameter's plain scale, so tests compare against
    // values such as 50, not 0..1 fractions.
    float parameter (const juce::String& id) const { return processor->apvts.getRawParameterValue (id)->load(); }

    void setParameter (const juce::String& id, float value)
    {
        auto* parameter = processor->apvts.getParameter (id);
        // Converts the plain value to 0..1 and notifies the host, so the change takes the same
        // path as a host's edit.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    bool waitForConnectionTo (const NetUnit& unit)
    {
        // Both conditions are needed: CONNECTION alone would also hold when some other unit is
        // connected.
        return runMessageLoopUntil ([&]
                                    { return (bool) state()[CONNECTION]
                                             && state()[DEVICE_IP].toString() == juce::String (unit.unit.address()); },
                                    connectTimeoutMs);
    }

    // Collects the distinct knob ids the unit was sent. The query after "?" splits on "/" into
    // id/value pairs, so "/knob?1/77" gives fields "1","77" and id "1". The set counts a knob sent
    // twice only once.
    static std::set<std::string> knobIdsReceived (const NetUnit& unit)
    {
        std::set<std::string> ids;

        for (const auto& path : knobRequestsTo (unit.unit))
        {
            juce::StringArray fields;
            fields.addTokens (juce::String (path).fromFirstOccurrenceOf ("?", false, false), "/", "");

            // The i + 1 bound skips a trailing id that has no value.
            for (int i = 0; i + 1 < fields.size(); i += 2)
                ids.insert (fields[i].toStdString());
        }

        return ids;
    }

    TemporaryHome home;
    HttpPortEnvironment httpPort { 8080 };
    std::unique_ptr<VRN::PluginProcessor> processor;
};

} // namespace

TEST_F (NetHostState, RestoredStateWithoutAUnitIsSentInFullToTheNextUnit)
{
    processor = std::make_unique<VRN::PluginProcessor>();
    // The empty serial means no preferred unit; only knobs 0, 1 and 7 are restored.
    const auto block = hostStateWith ({}, { { "0", 100.0 }, { "1", 50.0 }, { "7", 3.0 } });
    processor->setStateInformation (block.getData(), (int) block.getSize());
    ASSERT_FALSE ((bool) state()[CONNECTION]);

    // The unit's own knob differs: without the pause after the resend the processor would adopt it.
    NetUnit unit (TestNetwork::a1, "ZN00000011", 8080, NetUnit::Data::sent);
    ASSERT_TRUE (unit.started);
    // Knob 1 now reads 200 on the unit against the restored 50, so adopting the unit would show at
    // once.
    unit.data->turnKnobByHand (1, 200.0, false);

    ASSERT_TRUE (waitForConnectionTo (unit)) << "no connection within " << connectTimeoutMs << " ms";
    const auto connectedAt = juce::Time::getMillisecondCounter();

    // For the next 1500 ms the unit's data is ignored, though it keeps arriving.
    while (juce::Time::getMillisecondCounter() - connectedAt < 1300)
    {
        runMessageLoopFor (20);
        // Polled every 20 ms up to 1300 ms, inside the 1500 ms pause, so a taken value fails here.
        ASSERT_FLOAT_EQ (parameter ("1"), 50.0f) << "the unit's data was taken during the pause";
    }

    // Twenty distinct ids means every parameter was sent, not only the three restored ones.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return knobIdsReceived (unit).size() == 20; },
                                      3000))
        << "the unit received " << knobIdsReceived (unit).size() << " of the 20 parameters";
    EXPECT_EQ (unit.unit.knobs().get (0).value, 100.0);
    EXPECT_EQ (unit.unit.knobs().get (1).value, 50.0);
    EXPECT_EQ (unit.unit.knobs().get (7).value, 3.0);

    // After the pause, the unit is followed again.
    runMessageLoopFor (500);
    unit.data->turnKnobByHand (2, 77.0, false);
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return parameter ("2") == 77.0f; },
                                      3000));
}

TEST_F (NetHostState, StateSavedByOneProcessorBringsBackParametersAndThePreferredUnit)
{
    NetUnit preferred (TestNetwork::a2, "ZN00000012");
    ASSERT_TRUE (preferred.started);

    processor = std::make_unique<VRN::PluginProcessor>();
    ASSERT_TRUE (waitForConnectionTo (preferred));
    ASSERT_EQ (state()[SERIAL].toString(), "ZN00000012");

    // PLUGIN_INIT is cleared before the edits, so the saved state carries user-set values.
    state().setProperty (PLUGIN_INIT, false, nullptr);
    setParameter ("0", 33.0f);
    setParameter ("10", 6.0f);
    setParameter ("22", 1.0f);

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    // Saving and then destroying the processor stands for closing the project; the next processor
    // starts fresh.
    processor.reset();

    // The project is reopened with another unit on the network as well, one that answers first.
    NetUnit other (TestNetwork::a1, "ZN00000011");
    ASSERT_TRUE (other.started);
    preferred.discovery->setLateReplyDelay (std::chrono::milliseconds (300));
    // The preferred unit's discovery reply is delayed 300 ms, so the other unit answers first.
    preferred.discovery->setFault (DiscoveryFault::lateReply);
    // Clearing the log leaves only what the reopened processor sends.
    preferred.unit.clearRequests();

    processor = std::make_unique<VRN::PluginProcessor>();
    processor->setStateInformation (saved.getData(), (int) saved.getSize());

    // The parameters are back straight from setStateInformation, before any unit is connected.
    EXPECT_FLOAT_EQ (parameter ("0"), 33.0f);
    EXPECT_FLOAT_EQ (parameter ("10"), 6.0f);
    EXPECT_FLOAT_EQ (parameter ("22"), 1.0f);
    EXPECT_EQ (processor->getSavedSerial(), "ZN00000012");

    ASSERT_TRUE (waitForConnectionTo (preferred)) << "connected to " << state()[DEVICE_IP].toString();
    EXPECT_EQ (state()[SERIAL].toString(), "ZN00000012");

    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return preferred.unit.knobs().get (0).value == 33.0; },
                                      3000))
        << "the restored parameters reach the preferred unit";
    // The other unit answered first, yet it gets no knob at all.
    EXPECT_TRUE (knobIdsReceived (other).empty()) << "nothing is sent to the other unit";
}

TEST_F (NetHostState, AProjectSavedWhileItsUnitWasOffStillPrefersItWhenReopened)
{
    // At home: the project that prefers ZN00000012 is opened and saved with no unit about.
    processor = std::make_unique<VRN::PluginProcessor>();
    const auto atStudio = hostStateWith ("ZN00000012", { { "0", 44.0 } });
    processor->setStateInformation (atStudio.getData(), (int) atStudio.getSize());
    // Lets the processor run with no unit about, so the save below is made while it is
    // disconnected.
    runMessageLoopFor (200);

    juce::MemoryBlock savedAtHome;
    processor->getStateInformation (savedAtHome);
    processor.reset();

    // In the studio again, where another unit answers first.
    NetUnit preferred (TestNetwork::a2, "ZN00000012");
    NetUnit other (TestNetwork::a1, "ZN00000011");
    ASSERT_TRUE (preferred.started && other.started);
    preferred.discovery->setLateReplyDelay (std::chrono::milliseconds (300));
    preferred.discovery->setFault (DiscoveryFault::lateReply);

    processor = std::make_unique<VRN::PluginProcessor>();
    processor->setStateInformation (savedAtHome.getData(), (int) savedAtHome.getSize());
    // The preferred serial survived a save made with no unit connected.
    EXPECT_EQ (processor->getSavedSerial(), "ZN00000012");

    ASSERT_TRUE (waitForConnectionTo (preferred)) << "connected to " << state()[DEVICE_IP].toString();
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return preferred.unit.knobs().get (0).value == 44.0; },
                                      3000));
}
