/*
 * Tests drive a UDPReceiver attached to a bare processor's state through real loopback sockets.
 * The fixture names the unit in the tree through DEVICE_IP and DEVICE_PORT, and LoopbackSender
 * objects on two loopback addresses send JSON datagrams. A ValueTree listener records, in order,
 * every status, knobs text and comp text the receiver writes. The receiver reads on its own thread
 * and its results reach the tree through the message loop, so each test pumps the loop with
 * runMessageLoopUntil or runMessageLoopFor before comparing the recorded sequences. The cases
 * cover address filtering, port restarts, the heartbeat, repeated texts, stopping, bind failure,
 * zero bytes, destruction and a replaced state.
 */
#include "device/StateIdentifiers.h"
#include "device/UDPReceiver.h"
#include "support/BareProcessor.h"
#include "support/LoopbackSender.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace StateIdentifiers;
using TestSupport::LoopbackSender;

namespace
{
// A status as the listener sees it when UDP_CONNECTION_REASON changes. Equality and the stream
// operator below let gtest compare and print whole vectors of them.
struct Status
{
    bool connected;
    juce::String reason;

    bool operator== (const Status& other) const { return connected == other.connected && reason == other.reason; }
};

// Prints a status as (true, "Receiving data"), so a failing EXPECT_EQ on statuses shows readable
// values.
std::ostream& operator<< (std::ostream& out, const Status& status)
{
    return out << "(" << (status.connected ? "true" : "false") << ", \"" << status.reason << "\")";
}

// Builds the datagram a unit sends: attack in the first slot of the first knobs element, and the
// two comp needles. The first test shows the expected split: datagram(120) ends up as
// knobsText(120) and "{\"comp\": [40, 70]}".
std::string datagram (int attack, int left = 40, int right = 70)
{
    return "{\"knobs\": [[" + std::to_string (attack) + ", 0, 0, 0, 0], [0, 0, 0, 0, 0]], \"comp\": ["
         + std::to_string (left) + ", " + std::to_string (right) + "]}";
}

// The knobs half expected from datagram(attack), with the comp part cut off and the object closed.
// It is compared against the recorded texts and the tree.
juce::String knobsText (int attack)
{
    return "{\"knobs\": [[" + juce::String (attack) + ", 0, 0, 0, 0], [0, 0, 0, 0, 0]]}";
}

// The four statuses tests expect the receiver to post. Whole sequences are compared, so both the
// order and the number of posts matter.
const Status receiving { true, "Receiving data" };
const Status heartbeatLost { false, "Heartbeat timeout" };
const Status stopped { false, "Stopped" };
const Status waiting { false, "Waiting for data" };

// Holds a UDP port without allowing it to be shared, so that binding it fails.
class PortBlocker
{
public:
    // The socket sets no reuse option. bound records whether this bind itself worked, and tests
    // assert it first, so a port that is already taken shows up as a failed precondition rather
    // than as a receiver result.
    explicit PortBlocker (int port) : fd (::socket (AF_INET, SOCK_DGRAM, 0))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons ((uint16_t) port);
        address.sin_addr.s_addr = htonl (INADDR_ANY);
        bound = ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;
    }

    ~PortBlocker() { release(); }

    // Closes at most once and then marks fd as -1, so the destructor does nothing after an
    // explicit release.
    void release()
    {
        if (fd >= 0)
            ::close (fd);

        fd = -1;
    }

    bool bound = false;

private:
    int fd;
};

// Members are built in declaration order, so the receiver already exists and has written to the
// tree before SetUp attaches the listener. Nothing the constructor writes is recorded.
class UDPReceiverTest : public testing::Test,
                        private juce::ValueTree::Listener
{
protected:
    TestSupport::BareProcessor processor;
    juce::ValueTree& tree = processor.state.state;
    // Held in a unique_ptr so the destruction test can reset it in the middle of a test and time
    // the teardown.
    std::unique_ptr<VRN::UDPReceiver> receiver = std::make_unique<VRN::UDPReceiver> (processor.state);

    // Each test gets one free port. The unit and the stranger differ only in their source address,
    // which is what the receiver filters on.
    const int port = LoopbackSender::findFreePort();
    LoopbackSender unit { "127.0.0.2" };
    LoopbackSender stranger { "127.0.0.3" };

    // Every change the listener saw, in order, so tests can assert exactly what was posted and how
    // often.
    std::vector<Status> statuses;
    juce::StringArray knobsTexts, compTexts;

    void SetUp() override { tree.addListener (this); }
    void TearDown() override { tree.removeListener (this); }

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override
    {
        // The receiver sets UDP_CONNECTED first and the reason second, so the
        // reason's change sees both.
        if (property == UDP_CONNECTION_REASON)
            statuses.push_back ({ (bool) changed[UDP_CONNECTED], changed[property].toString() });
        else if (property == UDP_JSON_DATA_KNOBS)
            knobsTexts.add (changed[property].toString());
        else if (property == UDP_JSON_DATA_COMP)
            compTexts.add (changed[property].toString());
    }

    // Two separate tree changes, address first and then port. The receiver reacts to both
    // properties, as the later address and port tests show.
    void connectTo (const juce::String& address, int dataPort)
    {
        tree.setProperty (DEVICE_IP, address, nullptr);
        tree.setProperty (DEVICE_PORT, dataPort, nullptr);
    }

    // Empty before any knobs text has arrived, so comparing it with an expected text simply fails
    // until data comes.
    juce::String lastKnobs() const { return knobsTexts.isEmpty() ? juce::String() : knobsTexts[knobsTexts.size() - 1]; }

    // The first datagrams of a run may come before its socket is bound, so this
    // sends until the receiver has taken the datagram in (bounded).
    bool sendUntilKnobs (LoopbackSender& from, int toPort, int attack, int timeoutMs = 5000)
    {
        // Checked on every pass of the loop. A datagram already taken in ends the wait before
        // anything is sent again.
        const auto expected = knobsText (attack);
        int round = 0;

        return TestSupport::runMessageLoopUntil ([&]
                                                 {
                                                     if (lastKnobs() == expected)
                                                         return true;

                                                     // Sends on pass 0, 10, 20 and so on. A socket bound
                                                     // late still gets a datagram, and the receiver is
                                                     // not flooded. Extra copies leave no trace, because
                                                     // identical texts are recorded once
                                                     // (IdenticalTextsChangeTheTreeOnce).
                                                     if (round++ % 10 == 0)
                                                         from.send (toPort, datagram (attack));

                                                     return false;
                                                 },
                                                 timeoutMs);
    }
};
} // namespace

// One datagram gives two tree texts and exactly one status: receiving is posted for the first
// accepted datagram only.
TEST_F (UDPReceiverTest, DeviceDatagramBecomesKnobsAndCompTextsAndReportsReceiving)
{
    connectTo ("127.0.0.2", port);
    ASSERT_TRUE (sendUntilKnobs (unit, port, 120));

    EXPECT_EQ (tree[UDP_JSON_DATA_KNOBS].toString(), "{\"knobs\": [[120, 0, 0, 0, 0], [0, 0, 0, 0, 0]]}");
    EXPECT_EQ (tree[UDP_JSON_DATA_COMP].toString(), "{\"comp\": [40, 70]}");
    EXPECT_EQ (statuses, std::vector<Status> { receiving });
    EXPECT_TRUE ((bool) tree[UDP_CONNECTED]);
    EXPECT_FALSE ((bool) tree[MANUAL_OVERRIDE]);
    EXPECT_TRUE (tree.hasProperty (MANUAL_OVERRIDE)) << "the receiver sets the root's flag at construction";
    EXPECT_EQ (receiver->getThreadName(), "UDP Receiver Thread");
}

TEST_F (UDPReceiverTest, DatagramsFromAnotherAddressAreDropped)
{
    connectTo ("127.0.0.2", port);
    ASSERT_TRUE (sendUntilKnobs (unit, port, 1));

    for (int i = 0; i < 20; ++i)
        stranger.send (port, datagram (99));

    ASSERT_TRUE (sendUntilKnobs (unit, port, 2));
    // Gives any late post from the stranger's datagrams time to land before the exact comparison.
    TestSupport::runMessageLoopFor (100);

    EXPECT_EQ (knobsTexts, juce::StringArray (knobsText (1), knobsText (2)));
}

TEST_F (UDPReceiverTest, NewDeviceIpTakesEffectFromTheNextDatagramWithoutRestart)
{
    connectTo ("127.0.0.2", port);
    ASSERT_TRUE (sendUntilKnobs (unit, port, 1));
    // Compared after the address change to show that the same thread keeps running.
    const auto threadBefore = receiver->getThreadId();

    tree.setProperty (DEVICE_IP, "127.0.0.3", nullptr);

    // Sent before the first datagram that the new address gets in: refused at once.
    for (int i = 0; i < 10; ++i)
        unit.send (port, datagram (50));

    stranger.send (port, datagram (3));
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return lastKnobs() == knobsText (3); }, 5000))
        << "a single datagram from the new address reaches the tree: the socket was not replaced";

    EXPECT_EQ (knobsTexts, juce::StringArray (knobsText (1), knobsText (3)));
    EXPECT_EQ (receiver->getThreadId(), threadBefore);
    EXPECT_EQ (statuses, (std::vector<Status> { receiving, waiting, receiving }))
        << "the switch to another unit shows in the tree, and so does the new unit's data";
}

TEST_F (UDPReceiverTest, NewDevicePortRestartsOnTheNewPort)
{
    connectTo ("127.0.0.2", port);
    ASSERT_TRUE (sendUntilKnobs (unit, port, 1));

    const auto newPort = LoopbackSender::findFreePort();
    // findFreePort could return the same number again, which would make this test meaningless, so
    // it is ruled out first.
    ASSERT_NE (newPort, port);
    tree.setProperty (DEVICE_PORT, newPort, nullptr);

    // Getting the text on newPort also proves that the restarted thread has bound it.
    ASSERT_TRUE (sendUntilKnobs (unit, newPort, 2));

    // Datagrams to the old port must be lost. If any arrived, knobsText(77) would appear in the
    // sequence.
    for (int i = 0; i < 10; ++i)
        unit.send (port, datagram (77));

    ASSERT_TRUE (sendUntilKnobs (unit, newPort, 3));
    TestSupport::runMessageLoopFor (100);

    EXPECT_EQ (knobsTexts, juce::StringArray (knobsText (1), knobsText (2), knobsText (3)));
    EXPECT_TRUE (receiver->isThreadRunning());

    // The old port is free again: the restart closed its socket.
    PortBlocker oldPort (port);
    EXPECT_TRUE (oldPort.bound);
    EXPECT_EQ (statuses, (std::vector<Status> { receiving, waiting, receiving }));
}

TEST_F (UDPReceiverTest, HeartbeatPostsOncePerLossOfData)
{
    connectTo ("127.0.0.2", port);
    ASSERT_TRUE (sendUntilKnobs (unit, port, 1));

    // After the last datagram, the loss is expected within 6 s. The extra 500 ms checks that the
    // loss is posted once and not repeated while the silence lasts.
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return statuses.size() >= 2; }, 6000));
    TestSupport::runMessageLoopFor (500);
    EXPECT_EQ (statuses, (std::vector<Status> { receiving, heartbeatLost }));
    EXPECT_FALSE ((bool) tree[UDP_CONNECTED]);

    // New data brings receiving back, and the next silence posts a second loss: one loss for each
    // stretch without data.
    ASSERT_TRUE (sendUntilKnobs (unit, port, 2));
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return statuses.size() >= 4; }, 6000));
    TestSupport::runMessageLoopFor (300);
    EXPECT_EQ (statuses, (std::vector<Status> { receiving, heartbeatLost, receiving, heartbeatLost }));
}

TEST_F (UDPReceiverTest, DatagramWithoutSplitKeepsTheHeartbeatAliveAndPostsNoText)
{
    connectTo ("127.0.0.2", port);
    ASSERT_TRUE (sendUntilKnobs (unit, port, 1));

    // Longer than the heartbeat's time-out, fed only with datagrams that hold no "]],".
    for (int i = 0; i < 9; ++i)
    {
        // Nine rounds of 500 ms give 4.5 s. Each datagram lacks a split point, so neither text is
        // posted, as the sizes below show. Yet no heartbeatLost appears, so such datagrams still
        // count as data for the heartbeat.
        unit.send (port, "{\"knobs\": [], \"comp\": [1, 2]}");
        TestSupport::runMessageLoopFor (500);
    }

    EXPECT_EQ (statuses, std::vector<Status> { receiving });
    EXPECT_EQ (knobsTexts, juce::StringArray (knobsText (1)));
    EXPECT_EQ (compTexts.size(), 1);
}

TEST_F (UDPReceiverTest, IdenticalTextsChangeTheTreeOnce)
{
    connectTo ("127.0.0.2", port);
    ASSERT_TRUE (sendUntilKnobs (unit, port, 1));

    // Five copies of the text already in the tree. The recorded sequence still holds one entry per
    // distinct text.
    for (int i = 0; i < 5; ++i)
        unit.send (port, datagram (1));

    ASSERT_TRUE (sendUntilKnobs (unit, port, 2));
    TestSupport::runMessageLoopFor (100);

    EXPECT_EQ (knobsTexts, juce::StringArray (knobsText (1), knobsText (2)));
    EXPECT_EQ (compTexts.size(), 1) << "the meter text never changed";
}

TEST_F (UDPReceiverTest, AddressWithLeadingZerosNeverMatchesAndNothingIsPostedWithoutData)
{
    // The text with leading zeros never matches the sender 127.0.0.2. The 35 rounds of 100 ms run
    // 3.5 s, long enough that a heartbeat loss would have been posted if the receiver had ever
    // been connected.
    connectTo ("127.0.0.002", port);

    for (int i = 0; i < 35; ++i)
    {
        unit.send (port, datagram (5));
        TestSupport::runMessageLoopFor (100);
    }

    EXPECT_TRUE (knobsTexts.isEmpty());
    EXPECT_TRUE (statuses.empty()) << "no status leaves the receiver before its first accepted datagram";
    // No status was ever posted, so UDP_CONNECTED was never even created on the tree.
    EXPECT_FALSE (tree.hasProperty (UDP_CONNECTED));

    // It was listening all along: the written-out address is taken at once.
    tree.setProperty (DEVICE_IP, "127.0.0.2", nullptr);
    // A bound of 1000 ms, shorter than the default, is enough: the socket is already bound and
    // only the address changes.
    EXPECT_TRUE (sendUntilKnobs (unit, port, 6, 1000));
}

TEST_F (UDPReceiverTest, ClearingTheAddressOrThePortStopsTheThread)
{
    struct Case
    {
        const char* what;
        juce::Identifier property;
        juce::var stopValue;
    };

    // Each case reconnects first, so every stop starts from a running receiver that has taken in
    // data.
    const Case cases[] = { { "empty address", DEVICE_IP, juce::String() }, { "port 0", DEVICE_PORT, 0 }, { "port -1", DEVICE_PORT, -1 } };

    int attack = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        connectTo ("127.0.0.2", port);
        ASSERT_TRUE (sendUntilKnobs (unit, port, ++attack));

        tree.setProperty (c.property, c.stopValue, nullptr);
        // Checked straight after setProperty, without pumping the loop, so the thread is expected
        // to have stopped by the time the change returns.
        EXPECT_FALSE (receiver->isThreadRunning());

        for (int i = 0; i < 5; ++i)
            unit.send (port, datagram (200));

        TestSupport::runMessageLoopFor (100);
        // Datagrams sent after the stop must not reach the tree. The last text stays that of this
        // case's attack.
        EXPECT_EQ (lastKnobs(), knobsText (attack));
    }

    // After every stop the tree no longer says that data arrives.
    TestSupport::runMessageLoopFor (100);
    // Each case adds one receiving and one stopped, so three cases give six statuses.
    EXPECT_EQ (statuses, (std::vector<Status> { receiving, stopped, receiving, stopped, receiving, stopped }));
    EXPECT_FALSE ((bool) tree[UDP_CONNECTED]);
}

TEST_F (UDPReceiverTest, FailedBindEndsTheThreadAndTheNextChangeTriesAgain)
{
    PortBlocker blocker (port);
    ASSERT_TRUE (blocker.bound);

    connectTo ("127.0.0.2", port);
    // A failed bind should end the thread on its own within 3 s, without any other change.
    EXPECT_TRUE (TestSupport::runMessageLoopUntil ([&] { return ! receiver->isThreadRunning(); }, 3000));
    EXPECT_TRUE (statuses.empty()) << "never connected, so nothing to report";

    blocker.release();
    // Changing the address starts the receiver again. The port is now free, so the bind works, and
    // the stranger's address is the one that matches.
    tree.setProperty (DEVICE_IP, "127.0.0.3", nullptr);
    EXPECT_TRUE (sendUntilKnobs (stranger, port, 4));
}

TEST_F (UDPReceiverTest, LargeAndBinaryDatagramsAreCutAtTheirFirstZeroByte)
{
    connectTo ("127.0.0.2", port);
    ASSERT_TRUE (sendUntilKnobs (unit, port, 1));

    // A datagram of about 60 KB checks that a large datagram is read whole and that both texts
    // keep all of it.
    std::string large = "{\"knobs\": [[9, 0, 0, 0, 0]], \"comp\": [\"" + std::string (60000, 'x') + "\"]}";
    ASSERT_TRUE (unit.send (port, large));
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return lastKnobs() == "{\"knobs\": [[9, 0, 0, 0, 0]]}"; }, 5000));
    EXPECT_EQ (tree[UDP_JSON_DATA_COMP].toString(), "{\"comp\": [\"" + juce::String::repeatedString ("x", 60000) + "\"]}");

    std::string binary = "{\"knobs\": [[8, 0, 0, 0, 0]], \"comp\": [\xff\xfe]}";
    // After the zero byte comes another "]]," split point. The expected texts show that nothing
    // after the zero is used, and that 0xff and 0xfe arrive as the characters with those codes.
    binary += '\0';
    binary += "]], trailing bytes after the zero";
    ASSERT_TRUE (unit.send (port, binary));
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return lastKnobs() == "{\"knobs\": [[8, 0, 0, 0, 0]]}"; }, 5000));
    EXPECT_EQ (tree[UDP_JSON_DATA_COMP].toString(), juce::String ("{\"comp\": [") + juce::String::charToString (0xff) + juce::String::charToString (0xfe) + "]}");
}

TEST_F (UDPReceiverTest, DestructionWhileWaitingEndsAtOnceAndPostsNothing)
{
    connectTo ("127.0.0.2", port);
    ASSERT_TRUE (sendUntilKnobs (unit, port, 1));

    // Taken in by the thread and posted, but not yet applied when the receiver goes.
    unit.send (port, datagram (2));
    // Sleeps without pumping the loop, so the thread's post is left waiting in the queue.
    juce::Thread::sleep (300);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    // Timed around the reset alone, because destruction has to end the waiting thread.
    receiver.reset();
    const auto tookMs = juce::Time::getMillisecondCounterHiRes() - started;

    // Pumped only after destruction. The queued post must not apply, so knobsText(2) never
    // appears.
    TestSupport::runMessageLoopFor (200);

    EXPECT_LT (tookMs, 1000.0) << "the shut-down socket wakes the waiting thread; the bound is 5000 ms";
    EXPECT_EQ (knobsTexts, juce::StringArray (knobsText (1)));
    EXPECT_EQ (statuses, std::vector<Status> { receiving });
    EXPECT_TRUE ((bool) tree[UDP_CONNECTED]);
}

TEST_F (UDPReceiverTest, ReplacedStateIsFollowedWithoutStartingOrStopping)
{
    juce::ValueTree replacement ("ZARNOV");
    replacement.setProperty (DEVICE_IP, "127.0.0.2", nullptr);
    replacement.setProperty (DEVICE_PORT, port, nullptr);
    // The new tree already carries the address and port. The receiver follows this tree from now
    // on, but replacing the state alone neither starts it nor sets MANUAL_OVERRIDE again.
    processor.state.replaceState (replacement);

    EXPECT_FALSE (receiver->isThreadRunning()) << "a replaced state is no change of DEVICE_IP or DEVICE_PORT";
    EXPECT_FALSE (tree.hasProperty (MANUAL_OVERRIDE)) << "the flag is not set again";

    // JUCE sends no change when a property is set to the value it already holds. The detour
    // through another free port is therefore what makes DEVICE_PORT change back to port.
    tree.setProperty (DEVICE_PORT, LoopbackSender::findFreePort(), nullptr);
    tree.setProperty (DEVICE_PORT, port, nullptr);
    ASSERT_TRUE (receiver->isThreadRunning());
    ASSERT_TRUE (sendUntilKnobs (unit, port, 9)) << "the texts go into the state that replaced the old one";
    // After replaceState, tree and replacement share the same data, so replacement sees the texts
    // the receiver wrote.
    EXPECT_EQ (replacement[UDP_JSON_DATA_KNOBS].toString(), knobsText (9));
}
