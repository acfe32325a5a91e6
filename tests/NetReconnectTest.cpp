#include "core/PluginProcessor.h"
#include "device/StateIdentifiers.h"
#include "support/MessageLoop.h"
#include "support/NetUnit.h"
#include "support/NetworkTest.h"
#include "support/ProcessorHelpers.h"
#include "support/StallMeter.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <iostream>
#include <optional>

using namespace StateIdentifiers;
using namespace TestSupport;
using Clock = std::chrono::steady_clock;

namespace
{
constexpr std::uint16_t httpPort = 8080;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// A processor in the host namespace of the test network, finding simulated units
// by broadcast as it would on a studio's network.
class NetReconnectTest : public NetworkTest
{
protected:
    TemporaryHome home;
    HttpPortEnvironment portEnvironment { httpPort };
    std::unique_ptr<VRN::PluginProcessor> processor;

    void TearDown() override { processor.reset(); }

    void makeProcessor() { processor = std::make_unique<VRN::PluginProcessor>(); }

    juce::ValueTree& tree() { return processor->apvts.state; }
    float valueOf (const juce::String& id) { return processor->apvts.getRawParameterValue (id)->load(); }

    void setPlain (const juce::String& id, float value)
    {
        auto* parameter = processor->apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    bool isConnectedTo (const NetUnit& unit)
    {
        return (bool) tree()[CONNECTION] && ! (bool) tree()[DEVICE_FINDER_SEARCHING]
               && tree()[DEVICE_IP].toString() == juce::String (unit.unit.address());
    }

    bool receivesFrom (const NetUnit& unit) { return isConnectedTo (unit) && (bool) tree()[UDP_CONNECTED]; }

    // The user's choice of a unit, made as the editor makes it; true when it answered.
    std::optional<bool> choose (const NetUnit& unit, const juce::String& serialInItsEntry = {})
    {
        std::optional<bool> outcome;
        processor->connectToDevice (unit.unit.address(), serialInItsEntry, [&] (bool answered)
                                    { outcome = answered; });
        runMessageLoopUntil ([&]
                             { return outcome.has_value(); },
                             10000);
        return outcome;
    }
};

// Every address that the state's root names while it listens.
struct AddressesNamed final : juce::ValueTree::Listener
{
    juce::StringArray addresses;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
    {
        if (property == DEVICE_IP && ! tree.hasType (DEVICE_IP))
            addresses.add (tree[DEVICE_IP].toString());
    }
};

std::size_t requestsFor (const SimulatedUnit& unit, const std::string& path)
{
    std::size_t count = 0;

    for (const auto& request : unit.requests())
        count += request.path == path ? 1 : 0;

    return count;
}
} // namespace

TEST_F (NetReconnectTest, FindsTheUnitAdoptsItsKnobsThenSendsChangesAndFollowsItsHand)
{
    NetUnit a1 (TestNetwork::a1, "ZNA0000001", httpPort, NetUnit::Data::sent);
    ASSERT_TRUE (a1.started);
    a1.unit.knobs().setValue (0, 120);
    a1.unit.knobs().setValue (10, 3);

    makeProcessor();

    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return receivesFrom (a1) && ! (bool) tree()[PLUGIN_INIT]; },
                                      15000));
    EXPECT_GE (a1.discovery->probes().size(), 1u) << "found by broadcast";
    EXPECT_EQ (tree()[SERIAL].toString(), "ZNA0000001");
    EXPECT_EQ ((int) tree()[DEVICE_PORT], (int) a1.unit.dataPort());
    EXPECT_EQ (valueOf ("0"), 120.0f);
    EXPECT_EQ (valueOf ("10"), 3.0f);

    runMessageLoopFor (300);
    EXPECT_TRUE (knobRequestsTo (a1.unit).empty()) << "the unit's own knobs are not sent back to it";

    setPlain ("1", 77.0f);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! knobRequestsTo (a1.unit).empty(); },
                                      3000));
    runMessageLoopFor (100);
    EXPECT_EQ (knobRequestsTo (a1.unit), std::vector<std::string> { "/knob?1/77" });

    a1.data->turnKnobByHand (2, 33.0, false);
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return valueOf ("2") == 33.0f; },
                                      3000))
        << "a knob turned on the unit is followed";
}

TEST_F (NetReconnectTest, GoesBackToSearchingWhenTheUnitIsGoneAndReconnectsWhenItReturns)
{
    auto a1 = std::make_unique<NetUnit> (TestNetwork::a1, "ZNA0000001", httpPort, NetUnit::Data::sent);
    ASSERT_TRUE (a1->started);
    makeProcessor();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return receivesFrom (*a1); },
                                      15000));

    // Switched off: no data, and its address refuses connections.
    a1.reset();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! (bool) tree()[CONNECTION] && (bool) tree()[DEVICE_FINDER_SEARCHING]; },
                                      10000));
    EXPECT_EQ (tree()[UDP_CONNECTION_REASON].toString(), "Heartbeat timeout");
    EXPECT_TRUE (processor->currentIp.isEmpty());
    EXPECT_EQ (tree()[DEVICE_IP].toString(), TestNetwork::a1.address) << "the address is kept for the next attempt";

    a1 = std::make_unique<NetUnit> (TestNetwork::a1, "ZNA0000001", httpPort, NetUnit::Data::sent);
    ASSERT_TRUE (a1->started);
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return receivesFrom (*a1) && (int) tree()[DEVICE_PORT] == (int) a1->unit.dataPort(); },
                                      15000))
        << "back again, on the data port it has now";
}

TEST_F (NetReconnectTest, PreferredSerialPicksItsUnitAlsoWhenAnotherAnswersFirst)
{
    // No unit at first: the constructor's attempt finds none.
    makeProcessor();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! (bool) tree()[DEVICE_FINDER_SEARCHING]; },
                                      10000));

    const auto block = hostStateWith ("ZNA0000002", { { "0", 55.0 } });
    processor->setStateInformation (block.getData(), (int) block.getSize());

    NetUnit a1 (TestNetwork::a1, "ZNA0000001", httpPort, NetUnit::Data::sent);
    NetUnit a2 (TestNetwork::a2, "ZNA0000002", httpPort, NetUnit::Data::sent);
    ASSERT_TRUE (a1.started && a2.started);
    a2.discovery->setFault (DiscoveryFault::lateReply);
    a2.discovery->setLateReplyDelay (std::chrono::milliseconds (300));

    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return receivesFrom (a2); },
                                      20000));
    EXPECT_EQ (tree()[SERIAL].toString(), "ZNA0000002");
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return a2.unit.knobs().get (0).value == 55.0; },
                                      3000))
        << "the restored state went to the preferred unit";

    runMessageLoopFor (2000);
    EXPECT_TRUE (receivesFrom (a2)) << "and it stays there";
    EXPECT_TRUE (knobRequestsTo (a1.unit).empty());
}

TEST_F (NetReconnectTest, RescanSearchesAtOnceAndFindsTheUnitAgain)
{
    NetUnit a1 (TestNetwork::a1, "ZNA0000001", httpPort, NetUnit::Data::sent);
    ASSERT_TRUE (a1.started);
    makeProcessor();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return receivesFrom (a1); },
                                      15000));
    const auto probes = a1.discovery->probes().size();

    processor->rescanDevices();

    EXPECT_TRUE ((bool) tree()[DEVICE_FINDER_SEARCHING]);
    EXPECT_EQ (tree()[DEVICE_IP].toString(), juce::String());
    EXPECT_FALSE ((bool) tree()[CONNECTION]);

    // Without the message loop no timer runs: the rescan itself sent the probe.
    EXPECT_TRUE (a1.discovery->waitForProbes (probes + 1, std::chrono::seconds (3)));
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return receivesFrom (a1); },
                                      15000));
}

TEST_F (NetReconnectTest, ChecksOfASilentUnitLeaveTheMessageThreadFree)
{
    makeProcessor();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! (bool) tree()[DEVICE_FINDER_SEARCHING]; },
                                      10000));

    tree().setProperty (DEVICE_IP, TestNetwork::silentAddress, nullptr);

    // The reactions to the end of a broadcast and to a change of the data's state
    // wait on the network (an "/info" read, three 5 s connects): not here.
    const auto start = Clock::now();
    tree().setProperty (BROADCAST, true, nullptr);
    tree().setProperty (BROADCAST, false, nullptr);
    tree().setProperty (UDP_CONNECTED, true, nullptr);
    EXPECT_LT (millisecondsSince (start), 500.0);

    // Their outcome still arrives: the unit did not answer, so the search begins again.
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return processor->currentIp.isEmpty() && (bool) tree()[DEVICE_FINDER_SEARCHING]; },
                                      25000));
}

TEST_F (NetReconnectTest, AResultForAUnitSwitchedOffSinceIsAppliedWithoutWaitingOnIt)
{
    NetUnit a1 (TestNetwork::a1, "ZNA0000001", httpPort, NetUnit::Data::sent);
    ASSERT_TRUE (a1.started);
    makeProcessor();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return receivesFrom (a1) && processor->currentIp == juce::String (a1.unit.address()); },
                                      20000));

    // An attempt for the stored unit reads its "/dinfo" and "/info" pages and
    // posts its result; the message loop does not run meanwhile, so the result
    // waits. Right after the last page the unit is switched off (its packets vanish).
    a1.unit.clearRequests();
    tree().setProperty (DEVICE_IP, juce::String(), nullptr);
    tree().setProperty (DEVICE_IP, juce::String (a1.unit.address()), nullptr);
    ASSERT_TRUE (a1.unit.waitForRequests (2, std::chrono::seconds (10)));
    const auto lastPage = a1.unit.requests()[1];
    ASSERT_EQ (lastPage.path, "/info");
    ASSERT_TRUE (a1.unit.requestLog().waitForAnswer (lastPage.sequence, std::chrono::seconds (5)));
    ASSERT_TRUE (TestNetwork::setUnitLinkUp (TestNetwork::a1, false));

    StallMeter meter;
    runMessageLoopFor (7000);
    TestNetwork::setUnitLinkUp (TestNetwork::a1, true);

    EXPECT_LT (meter.longestStallMs(), 1000.0) << "applying the result waited on the unit";
}

// An attempt for the unit in use reads its pages slowly; meanwhile the user
// switches to another unit, which answers. The late attempt's result, begun
// before the choice, applies nothing: the unit before never comes back.
TEST_F (NetReconnectTest, AnAttemptBegunBeforeTheUsersChoiceAppliesNothing)
{
    NetUnit a1 (TestNetwork::a1, "ZNA0000001", httpPort, NetUnit::Data::sent);
    NetUnit a2 (TestNetwork::a2, "ZNA0000002", httpPort, NetUnit::Data::sent);
    ASSERT_TRUE (a1.started && a2.started);
    makeProcessor();
    const auto preferringA1 = hostStateWith ("ZNA0000001", {});
    processor->setStateInformation (preferringA1.getData(), (int) preferringA1.getSize());
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return receivesFrom (a1) && processor->currentIp == juce::String (a1.unit.address()); },
                                      20000));

    a1.unit.clearRequests();
    a1.unit.setAnswerDelay (std::chrono::milliseconds (1500));
    a1.unit.setFault (UnitFault::answerSlowly);
    processor->kickReconnect();
    ASSERT_TRUE (a1.unit.waitForRequests (1, std::chrono::seconds (10))) << "the attempt has begun";

    // Every address the state names from the choice's outcome on.
    AddressesNamed named;

    std::optional<bool> outcome;
    processor->connectToDevice (a2.unit.address(), "ZNA0000002", [&] (bool answered)
                                {
                                    outcome = answered;
                                    tree().addListener (&named); });
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return outcome.has_value(); },
                                      10000));
    EXPECT_TRUE (*outcome);

    runMessageLoopFor (5000); // the late attempt's pages and its result
    tree().removeListener (&named);

    EXPECT_FALSE (named.addresses.contains (juce::String (a1.unit.address()))) << "named since: " << named.addresses.joinIntoString (", ");
    EXPECT_TRUE (receivesFrom (a2));
    EXPECT_EQ (processor->getSavedSerial(), "ZNA0000002");
}

// The user types the address of a unit that discovery does not reach (another
// subnet, broadcasts blocked), while a unit that discovery finds is in use. The
// typed unit becomes the unit in use and stays: the attempts that follow confirm
// it by the serial it gave, and the other unit is never taken back.
TEST_F (NetReconnectTest, AUnitChosenByItsAddressStaysInUseAcrossReconnectAttempts)
{
    NetUnit found (TestNetwork::a1, "ZNA0000001", httpPort, NetUnit::Data::sent);
    NetUnit typed (TestNetwork::a2, "ZNA0000002", httpPort, NetUnit::Data::sent);
    ASSERT_TRUE (found.started && typed.started);
    typed.discovery->setFault (DiscoveryFault::noReply);
    found.unit.knobs().setValue (0, 120);
    typed.unit.knobs().setValue (0, 33);

    makeProcessor();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return receivesFrom (found) && valueOf ("0") == 120.0f; },
                                      20000));

    ASSERT_EQ (choose (typed), std::optional<bool> (true));
    EXPECT_EQ (tree()[SERIAL].toString(), "ZNA0000002") << "the serial the unit gave itself";
    EXPECT_EQ (processor->getSavedSerial(), "ZNA0000002");

    // Attempts after the choice, each reading the unit's pages and applying its result.
    AddressesNamed named;
    tree().addListener (&named);
    const auto start = Clock::now();

    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const auto infoReads = requestsFor (typed.unit, "/info");
        processor->kickReconnect();
        runMessageLoopUntil ([&]
                             { return requestsFor (typed.unit, "/info") > infoReads; },
                             10000);
        runMessageLoopFor (2500);
        EXPECT_TRUE (receivesFrom (typed)) << "after attempt " << attempt + 1 << ", on " << tree()[DEVICE_IP].toString();
    }

    tree().removeListener (&named);
    std::cout << "the typed unit was checked by 4 attempts over " << juce::roundToInt (millisecondsSince (start)) << " ms after its outcome" << std::endl;

    EXPECT_FALSE (named.addresses.contains (juce::String (found.unit.address()))) << "named since: " << named.addresses.joinIntoString (", ");
    EXPECT_EQ (valueOf ("0"), 33.0f) << "the typed unit's knobs";
    EXPECT_TRUE (knobRequestsTo (found.unit).empty());

    const auto saved = savedStateOf (*processor);
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("DEVICE_IP"), juce::String (typed.unit.address()));
    EXPECT_EQ (saved->getStringAttribute ("SERIAL"), "ZNA0000002");
}

// The user chooses a unit while a search begun before the choice still waits for
// discovery replies; the reply of another unit comes after the choice's outcome.
// That search names no unit in the state (no address, serial, port or connection).
TEST_F (NetReconnectTest, ASearchBegunBeforeTheUsersChoiceNamesNoUnit)
{
    NetUnit found (TestNetwork::a1, "ZNA0000001", httpPort, NetUnit::Data::sent);
    NetUnit chosen (TestNetwork::a2, "ZNA0000002", httpPort, NetUnit::Data::sent);
    ASSERT_TRUE (found.started && chosen.started);
    chosen.discovery->setFault (DiscoveryFault::noReply);
    found.discovery->setFault (DiscoveryFault::lateReply);
    found.discovery->setLateReplyDelay (std::chrono::milliseconds (700));

    makeProcessor();
    ASSERT_TRUE (found.discovery->waitForProbes (1, std::chrono::seconds (5))) << "the first search is waiting for replies";

    AddressesNamed named;
    ASSERT_EQ (choose (chosen), std::optional<bool> (true));
    ASSERT_EQ (found.discovery->repliesSent(), 0) << "the case to show: the reply comes after the outcome";
    tree().addListener (&named);

    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return found.discovery->repliesSent() > 0; },
                                      5000));
    runMessageLoopFor (4000); // the search's pages, its posts and its result

    tree().removeListener (&named);
    EXPECT_FALSE (named.addresses.contains (juce::String (found.unit.address()))) << "named since: " << named.addresses.joinIntoString (", ");
    EXPECT_TRUE (receivesFrom (chosen));
    EXPECT_EQ (tree()[SERIAL].toString(), "ZNA0000002");
}

// The user types an address where nothing answers while the unit in use sends
// its data. The data is refused while the choice is checked, so the change of
// the data's state starts a check of the typed address: three connects that time
// out. The unit comes back, and goes off before that check ends; the changes
// that tell so come during the check. Its going off is still noticed.
TEST_F (NetReconnectTest, AUnitThatGoesOffWhileAnotherAddressIsCheckedIsNoticed)
{
    NetUnit inUse (TestNetwork::a1, "ZNA0000001", httpPort, NetUnit::Data::sent);
    ASSERT_TRUE (inUse.started);
    makeProcessor();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return receivesFrom (inUse) && processor->currentIp == juce::String (inUse.unit.address()); },
                                      20000));

    // When the data's state first changed while the typed address was named.
    struct TypedAddressChecked final : juce::ValueTree::Listener
    {
        std::optional<Clock::time_point> since;

        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
        {
            if (property == UDP_CONNECTED && ! since && tree[DEVICE_IP].toString() == TestNetwork::silentAddress)
                since = Clock::now();
        }
    } typedAddressChecked;

    tree().addListener (&typedAddressChecked);
    std::optional<bool> outcome;
    processor->connectToDevice (TestNetwork::silentAddress, {}, [&] (bool answered)
                                { outcome = answered; });
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return outcome.has_value(); },
                                      10000));
    tree().removeListener (&typedAddressChecked);
    EXPECT_FALSE (*outcome);
    ASSERT_TRUE (typedAddressChecked.since.has_value()) << "no check of the typed address began";

    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return receivesFrom (inUse) && processor->currentIp == juce::String (inUse.unit.address()); },
                                      5000))
        << "the unit in use is back";

    // Off, its packets vanishing, with time left in the running check for the
    // heartbeat to give up on it (3 s) before that check ends (15 s).
    ASSERT_LT (millisecondsSince (*typedAddressChecked.since), 11000.0)
        << "the case to show: the check of the typed address still runs";
    ASSERT_TRUE (TestNetwork::setUnitLinkUp (TestNetwork::a1, false));
    const auto silenced = Clock::now();

    // The rest of the running check, the heartbeat, and one check of the unit's own address.
    const auto noticed = runMessageLoopUntil ([&]
                                              { return ! (bool) tree()[CONNECTION] && (bool) tree()[DEVICE_FINDER_SEARCHING]
                                                       && processor->currentIp.isEmpty(); },
                                              40000);
    const auto searchAfterMs = millisecondsSince (silenced);
    TestNetwork::setUnitLinkUp (TestNetwork::a1, true);

    EXPECT_TRUE (noticed) << "the unit still counts as connected";
    std::cout << "from the unit's silence to the search: " << juce::roundToInt (searchAfterMs) << " ms" << std::endl;
}

TEST_F (NetReconnectTest, DeletingWhileASearchWaitsOnASilentAddressIsQuick)
{
    makeProcessor();
    tree().setProperty (DEVICE_IP, TestNetwork::silentAddress, nullptr);
    runMessageLoopFor (1500); // the attempt now waits on its connects

    const auto start = Clock::now();
    processor.reset();
    EXPECT_LT (millisecondsSince (start), 3000.0) << "three 5 s connects would hold a host for 15 s";
}
