/*
 * Checks VRN::Broadcast discovery cycles. A cycle reads a local IPv4 address table and probes each
 * subnet from port 4028. It records replies naming the model in ipList and serialList under
 * listLock. It posts BROADCAST, DEVICE_COUNT, SERIAL, CONNECTION and the device list to the state
 * tree on the message thread. BroadcastTest injects a FixedAddressTable and needs no network,
 * while NetBroadcastTest answers from simulated units on two subnets. runCycle runs a cycle on its
 * own thread while this thread pumps messages, then flushPosts lets queued posts land;
 * PropertyRecorder logs root changes in order and flags writes made off the message thread.
 */
#include "device/StateIdentifiers.h"
#include "support/MessageLoop.h"
#include "support/TemporaryHome.h"
#include "support/NetworkTest.h"
#include "support/simulated_unit/DiscoveryResponder.h"
#include "support/simulated_unit/SimulatedUnit.h"
#include "support/NetUnit.h"

#include <vrn_broadcast/vrn_broadcast.h>

#include <gtest/gtest.h>

#include <future>

using namespace StateIdentifiers;
using TestSupport::DiscoveryFault;
using TestSupport::DiscoveryResponder;
namespace TestNetwork = TestSupport::TestNetwork;
using TestSupport::NetUnit;


namespace
{
juce::uint32 ipv4 (const char* dotted)
{
    const auto parts = juce::StringArray::fromTokens (dotted, ".", {});
    return ((juce::uint32) parts[0].getIntValue() << 24) | ((juce::uint32) parts[1].getIntValue() << 16)
         | ((juce::uint32) parts[2].getIntValue() << 8) | (juce::uint32) parts[3].getIntValue();
}

// An address table of the test's own making.
class FixedAddressTable final : public Platform::LocalAddressTable
{
public:
    explicit FixedAddressTable (std::optional<std::vector<Platform::LocalIpv4Address>> rowsToUse)
        : rows (std::move (rowsToUse))
    {
    }

    // Hands back the same rows on every read: std::nullopt stands for a table that could not be
    // read, and an empty vector for a machine with no IPv4 address, as the labels in the
    // no-address test name them.
    std::optional<std::vector<Platform::LocalIpv4Address>> read() const override { return rows; }

private:
    std::optional<std::vector<Platform::LocalIpv4Address>> rows;
};

// Every change of a root property, in the order the message thread applied them.
class PropertyRecorder final : public juce::ValueTree::Listener
{
public:
    // Holds a reference, so the recorder must be destroyed before the tree it watches; the
    // destructor unhooks the listener so no callback reaches a dead recorder.
    explicit PropertyRecorder (juce::ValueTree& treeToWatch) : tree (treeToWatch) { tree.addListener (this); }
    ~PropertyRecorder() override { tree.removeListener (this); }

    // Gives the values one property took, oldest first; a property changed twice appears twice.
    juce::Array<juce::var> valuesOf (const juce::Identifier& property) const
    {
        juce::Array<juce::var> values;

        for (auto& [name, value] : changes)
            if (name == property)
                values.add (value);

        return values;
    }

    // One name per recorded change, so the whole order of posts can be compared at once.
    juce::StringArray names() const
    {
        juce::StringArray result;

        for (auto& change : changes)
            result.add (change.first.toString());

        return result;
    }

    // JUCE notifies only when setProperty really changes a value, so a post that repeats the
    // current value leaves no entry here; several tests count on that.
    std::vector<std::pair<juce::Identifier, juce::var>> changes;

private:
    juce::ValueTree& tree;

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override
    {
        // EXPECT rather than ASSERT: each off-thread write is reported with the property's name
        // and recording goes on.
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread())
            << property.toString() << " was written off the message thread";

        // Listeners of a tree also hear property changes on its descendants, so only changes on
        // the watched tree itself are kept.
        if (changed == tree)
            changes.emplace_back (property, changed[property]);
    }
};

// Lets every call posted so far reach the tree.
void flushPosts()
{
    // Posted messages run in order, so once this marker has run every earlier post has too. The
    // flag is shared rather than captured by reference, so the marker stays valid if the 5 s wait
    // gives up and this function returns first.
    auto done = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([done] { *done = true; });
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([done] { return done->load(); }, 5000));
}

// Runs a cycle on a thread of its own, as the reconnect pool does, while this
// (the message) thread applies the posts; then lets the last posts land.
int runCycle (VRN::Broadcast& broadcast)
{
    // std::launch::async forces a separate thread, leaving this thread free to deliver the cycle's
    // posts as they arrive, which is what lets PropertyRecorder see them on the message thread.
    auto cycle = std::async (std::launch::async, [&] { return broadcast.broadcastToAllInterfaces(); });
    // Polls with a zero wait so message pumping never blocks; gives up after 20 s.
    const bool ended = TestSupport::runMessageLoopUntil ([&]
                                                         { return cycle.wait_for (std::chrono::seconds (0)) == std::future_status::ready; },
                                                         20000);
    EXPECT_TRUE (ended) << "the cycle did not end within 20 s";
    // Even after a timeout the cycle is waited for, so the posts it makes at its very end are
    // queued before flushPosts runs.
    cycle.wait();
    flushPosts();
    // The cycle's own result: -1 with no local address, 1 in every other case these tests run.
    return cycle.get();
}

// Reads every .txt file directly inside the named log folder of the temporary home, one entry per
// line, dropping blank lines. An absent folder gives an empty array, which is how a test checks
// that nothing was logged.
juce::StringArray logLines (const juce::File& home, const juce::String& folder)
{
    juce::StringArray lines;

    for (auto& file : home.getChildFile (".local/share/Varnholt Audio Works").getChildFile (folder).findChildFiles (juce::File::findFiles, false, "*.txt"))
        lines.addLines (file.loadFileAsString());

    lines.removeEmptyStrings();
    return lines;
}

// One recorded unit; equality needs both fields to match, and operator<< below lets gtest print a
// mismatching vector.
struct FoundUnit
{
    juce::String ip, serial;
    bool operator== (const FoundUnit& other) const { return ip == other.ip && serial == other.serial; }
};

std::ostream& operator<< (std::ostream& out, const FoundUnit& unit)
{
    return out << "(" << unit.ip << ", " << unit.serial << ")";
}

// Copies the first deviceCount entries under listLock so the lists cannot change mid-read. Entries
// past deviceCount, left from an earlier cycle, are not returned.
std::vector<FoundUnit> recorded (VRN::Broadcast& broadcast)
{
    const juce::ScopedLock sl (broadcast.listLock);
    std::vector<FoundUnit> units;

    for (int i = 0; i < broadcast.deviceCount; ++i)
        units.push_back ({ broadcast.ipList[i], broadcast.serialList[i] });

    return units;
}

// Reads the device list that the broadcaster keeps as a DEVICE_IP_LIST child, in child order,
// taking each child's DEVICE_IP and SERIAL.
std::vector<FoundUnit> listedInTree (const juce::ValueTree& root)
{
    std::vector<FoundUnit> units;

    for (const auto& child : root.getChildWithName (DEVICE_IP_LIST))
        units.push_back ({ child[DEVICE_IP].toString(), child[SERIAL].toString() });

    return units;
}

//==============================================================================
class BroadcastTest : public testing::Test
{
protected:
    // Gives each test its own home folder, which logLines reads back.
    TestSupport::TemporaryHome home;
    juce::ValueTree root { "ZARNOV" };

    // Injects a FixedAddressTable, so the cycle sees only the given rows and never the machine's
    // interfaces.
    std::unique_ptr<VRN::Broadcast> makeBroadcast (std::optional<std::vector<Platform::LocalIpv4Address>> rows)
    {
        return std::make_unique<VRN::Broadcast> ("ZARNOV", root, std::make_unique<FixedAddressTable> (std::move (rows)));
    }
};
} // namespace

TEST_F (BroadcastTest, ConstructionAppendsAnEmptyFoundUnitsListThatOutlivesTheBroadcaster)
{
    auto broadcast = makeBroadcast (std::nullopt);

    ASSERT_EQ (root.getNumChildren(), 1);
    EXPECT_EQ (root.getChild (0).getType(), DEVICE_IP_LIST);
    EXPECT_EQ (root.getChild (0).getNumChildren(), 0);
    EXPECT_EQ (broadcast->deviceCount, 0);
    EXPECT_EQ (broadcast->ipList.size(), 0);
    // The serial list starts with five empty entries while the address list starts empty;
    // deviceCount alone says how many entries are in use.
    EXPECT_EQ (broadcast->serialList, juce::StringArray ({ "", "", "", "", "" }));

    // Destroying the broadcaster removes nothing: the list child stays in the tree.
    broadcast.reset();
    EXPECT_TRUE (root.getChildWithName (DEVICE_IP_LIST).isValid());
}

TEST_F (BroadcastTest, NoLocalAddressEndsTheCycleAtOnceWithAnEmptyList)
{
    // Runs once with an unreadable table (nullopt) and once with an empty one; both must behave
    // alike.
    for (auto rows : { std::optional<std::vector<Platform::LocalIpv4Address>>(),
                       std::optional<std::vector<Platform::LocalIpv4Address>> (std::vector<Platform::LocalIpv4Address>()) })
    {
        SCOPED_TRACE (rows.has_value() ? "empty table" : "unreadable table");
        // A leftover list entry and a stale count show that the cycle clears both even when it has
        // nothing to probe.
        juce::ValueTree stale (DEVICE_IP);
        stale.setProperty (DEVICE_IP, "10.0.0.9", nullptr);

        auto broadcast = makeBroadcast (rows);
        root.getChildWithName (DEVICE_IP_LIST).appendChild (stale, nullptr);
        root.setProperty (DEVICE_COUNT, 3, nullptr);
        // Made after the setup, so only the cycle's own changes are recorded.
        PropertyRecorder recorder (root);

        EXPECT_EQ (runCycle (*broadcast), -1);

        // With no address the cycle raises BROADCAST, resets DEVICE_COUNT to 0 and lowers
        // BROADCAST again, and it posts no CONNECTION.
        EXPECT_EQ (recorder.names(), juce::StringArray ({ "BROADCAST", "DEVICE_COUNT", "BROADCAST" }));
        EXPECT_EQ (recorder.valuesOf (BROADCAST), juce::Array<juce::var> ({ true, false }));
        EXPECT_EQ ((int) root[DEVICE_COUNT], 0);
        EXPECT_EQ (root.getChildWithName (DEVICE_IP_LIST).getNumChildren(), 0);

        broadcast.reset();
        // Clearing the root lets the next iteration's broadcaster append the only DEVICE_IP_LIST,
        // so getChildWithName finds that one and not this iteration's list.
        root.removeAllChildren (nullptr);
    }

    // One start line per cycle, two in all, in the model's log folder.
    EXPECT_EQ (logLines (home.folder(), "ZARNOV"),
               juce::StringArray ({ "1:::Start Broadcast To All Interfaces:::vrn_broadcast/Broadcast.cpp:::63:::",
                                    "1:::Start Broadcast To All Interfaces:::vrn_broadcast/Broadcast.cpp:::63:::" }));
    EXPECT_TRUE (logLines (home.folder(), "Zarnovik").isEmpty()) << "no end line without an address";
}

TEST_F (BroadcastTest, AJobWhoseSocketCannotBeBoundReportsAndTheCycleStillSucceeds)
{
    // No interface of this machine has this address, so the bind fails before
    // anything is sent.
    auto broadcast = makeBroadcast (std::vector<Platform::LocalIpv4Address> { { ipv4 ("192.0.2.77"), 0xffffff00u, true } });
    // Called directly with a broadcast and a local address, the job returns 10 when the bind
    // fails; the cycle below still returns 1.
    EXPECT_EQ (broadcast->broadcastOnInterface (ipv4 ("192.0.2.255"), ipv4 ("192.0.2.77")), 10);

    PropertyRecorder recorder (root);
    EXPECT_EQ (runCycle (*broadcast), 1);

    EXPECT_EQ (broadcast->deviceCount, 0);
    EXPECT_TRUE (recorder.valuesOf (CONNECTION).isEmpty()) << "a job that failed is not ok";
    EXPECT_FALSE ((bool) root[BROADCAST]);
    // The cycle still logs its end line in the other log folder, even though its only job failed.
    EXPECT_EQ (logLines (home.folder(), "Zarnovik"),
               juce::StringArray ({ "1:::Ended Broadcast To All Interfaces:::vrn_broadcast/Broadcast.cpp:::290:::" }));
}

TEST_F (BroadcastTest, BroadcastAddressIsTheSubnetsOrTheNetworkAddressWithoutBroadcast)
{
    EXPECT_EQ (VRN::Broadcast::broadcastAddressOf ({ ipv4 ("192.168.7.20"), ipv4 ("255.255.255.0"), true }), ipv4 ("192.168.7.255"));
    EXPECT_EQ (VRN::Broadcast::broadcastAddressOf ({ ipv4 ("10.1.2.3"), ipv4 ("255.255.0.0"), true }), ipv4 ("10.1.255.255"));
    EXPECT_EQ (VRN::Broadcast::broadcastAddressOf ({ ipv4 ("10.1.2.3"), ipv4 ("255.255.0.0"), false }), ipv4 ("10.1.0.0"));
}

TEST_F (BroadcastTest, SerialIsTenCharactersThreeAfterTheFirstColon)
{
    struct Case { const char* reply; const char* serial; };
    // The serial starts three characters after the first colon and runs for ten characters or up
    // to the end. In the first case the colon sits at index 9, so the serial starts at 12, after
    // the blank and the quote. With no colon the start is 2, as if the colon were at -1.
    const Case cases[] = {
        { "ZARNOV SN: \"ZN12345678\"", "ZN12345678" },
        { "ZARNOV SN: \"ZN1234567890123\"", "ZN12345678" },
        { "ZARNOV without colon here", "RNOV witho" },  // no ":": positions 2 to 11
        { "ZARNOV SN: \"ZN12", "ZN12" },                 // cut at the reply's end
        { "ZARNOV SN:", "" },                            // ":" at the very end
        { "ZARNOV a:1 b:\"ZN99999999\"", "b:\"ZN99999" }, // only the first ":" counts
        { "", "" },
    };

    for (auto& c : cases)
        EXPECT_EQ (VRN::Broadcast::serialFromReply (c.reply), juce::String (c.serial)) << "reply: " << c.reply;
}

TEST_F (BroadcastTest, TcpQuitOnTheRootPostsBroadcastDownButNotOnAChild)
{
    // A broadcaster without table rows is enough, since only its reaction to TCP_QUIT is checked.
    auto broadcast = makeBroadcast (std::nullopt);
    juce::ValueTree child ("CHILD");
    root.appendChild (child, nullptr);

    // The reaction is posted, so each check first flushes the message queue.
    child.setProperty (TCP_QUIT, 1, nullptr);
    flushPosts();
    EXPECT_FALSE (root.hasProperty (BROADCAST_DOWN));

    root.setProperty (TCP_QUIT, 1, nullptr);
    flushPosts();
    EXPECT_TRUE ((bool) root[BROADCAST_DOWN]);
}

TEST_F (BroadcastTest, AListSnapshotArrivingAfterTheBroadcasterIsGoneChangesNothing)
{
    // An empty table makes the cycle end at once, so all its posts are queued before any is
    // delivered.
    auto broadcast = makeBroadcast (std::vector<Platform::LocalIpv4Address>());
    juce::ValueTree stale (DEVICE_IP);
    root.getChildWithName (DEVICE_IP_LIST).appendChild (stale, nullptr);

    // The cycle runs to its end without the message thread: its posts wait.
    std::async (std::launch::async, [&] { return broadcast->broadcastToAllInterfaces(); }).wait();
    // The broadcaster is gone before its queued posts run.
    broadcast.reset();
    flushPosts();

    // The stale child is still there: the list snapshot posted by the cycle changed nothing once
    // its broadcaster was destroyed.
    EXPECT_EQ (root.getChildWithName (DEVICE_IP_LIST).getNumChildren(), 1);
    EXPECT_FALSE ((bool) root[BROADCAST]) << "property posts hold the tree and still land";
}

//==============================================================================
namespace
{
// Each test gets a broadcaster without an injected table, so its cycles probe the host's subnets a
// and b, where simulated units answer.
class NetBroadcastTest : public TestSupport::NetworkTest
{
protected:
    TestSupport::TemporaryHome home;
    juce::ValueTree root { "ZARNOV" };
    std::unique_ptr<VRN::Broadcast> broadcast;
    std::vector<std::unique_ptr<NetUnit>> units;

    void SetUp() override
    {
        NetworkTest::SetUp();

        // When the base fixture skipped the test, no broadcaster is made and gtest runs no test
        // body.
        if (IsSkipped())
            return;

        // Made in the host namespace: its pool's threads are there.
        broadcast = std::make_unique<VRN::Broadcast> ("ZARNOV", root);
    }

    void TearDown() override
    {
        broadcast.reset();
        units.clear();
    }

    // Starting a unit is checked with EXPECT, so a unit that failed to start is reported and the
    // test carries on. The returned reference stays valid as units grows, because each unit lives
    // behind its own pointer.
    NetUnit& addUnit (const TestNetwork::UnitPlace& place, const std::string& serial)
    {
        units.push_back (std::make_unique<NetUnit> (place, serial));
        EXPECT_TRUE (units.back()->started) << "the unit at " << place.address << " did not start";
        return *units.back();
    }
};
} // namespace

TEST_F (NetBroadcastTest, UnitsOnBothSubnetsAreFoundInOneCycle)
{
    auto& a = addUnit (TestNetwork::a1, "ZNA0000001");
    auto& b = addUnit (TestNetwork::b1, "ZNB0000002");
    PropertyRecorder recorder (root);

    EXPECT_EQ (runCycle (*broadcast), 1);

    // Reply order across subnets is not fixed, so this comparison sorts by address first.
    auto found = recorded (*broadcast);
    std::sort (found.begin(), found.end(), [] (auto& x, auto& y) { return x.ip < y.ip; });
    EXPECT_EQ (found, (std::vector<FoundUnit> { { "10.91.1.11", "ZNA0000001" }, { "10.91.2.11", "ZNB0000002" } }));
    EXPECT_EQ (listedInTree (root), recorded (*broadcast)) << "the tree lists the units in reply order";

    // One 17-byte probe per subnet, from port 4028 of the host's address there.
    for (auto [unit, hostAddress] : { std::pair { &a, TestNetwork::hostAddressA }, std::pair { &b, TestNetwork::hostAddressB } })
    {
        const auto probes = unit->discovery->probes();
        ASSERT_EQ (probes.size(), 1u) << "at " << unit->unit.address();
        // The probe is exactly the first 17 bytes of probeText.
        EXPECT_EQ (probes[0].bytes, std::string (VRN::Broadcast::probeText, 17));
        EXPECT_EQ (probes[0].senderAddress, hostAddress);
        EXPECT_EQ (probes[0].senderPort, 4028);
    }

    // DEVICE_COUNT goes to 0 at the start, then counts up once per unit recorded.
    EXPECT_EQ (recorder.valuesOf (DEVICE_COUNT), juce::Array<juce::var> ({ 0, 1, 2 }));
    EXPECT_EQ (recorder.valuesOf (BROADCAST), juce::Array<juce::var> ({ true, false }));
    EXPECT_EQ (recorder.valuesOf (CONNECTION), juce::Array<juce::var> ({ 1 })) << "every ok job posts the int 1; the second post changes nothing";
    // The posted 1 must stay an int in the tree, not a bool.
    EXPECT_TRUE (root[CONNECTION].isInt());

    EXPECT_EQ (logLines (home.folder(), "ZARNOV"),
               juce::StringArray ({ "1:::Start Broadcast To All Interfaces:::vrn_broadcast/Broadcast.cpp:::63:::" }));
    EXPECT_EQ (logLines (home.folder(), "Zarnovik"),
               juce::StringArray ({ "1:::Ended Broadcast To All Interfaces:::vrn_broadcast/Broadcast.cpp:::290:::" }));
}

TEST_F (NetBroadcastTest, PostsOfOneUnitFollowTheCycle)
{
    addUnit (TestNetwork::a1, "ZNA0000001");
    PropertyRecorder recorder (root);

    EXPECT_EQ (runCycle (*broadcast), 1);

    // BROADCAST turns false when the first job ends; the second job's end and the
    // last report post the same value again, which changes nothing.
    EXPECT_EQ (recorder.names(), juce::StringArray ({ "BROADCAST", "DEVICE_COUNT", "SERIAL", "DEVICE_COUNT", "BROADCAST", "CONNECTION" }));
    // SERIAL was absent, so the first found unit's serial was posted and lastIp names that unit.
    EXPECT_EQ (root[SERIAL].toString(), "ZNA0000001");
    EXPECT_EQ (listedInTree (root), (std::vector<FoundUnit> { { "10.91.1.11", "ZNA0000001" } }));

    // lastIp is read under listLock, like the other lists.
    const juce::ScopedLock sl (broadcast->listLock);
    EXPECT_EQ (broadcast->lastIp, "10.91.1.11");
}

TEST_F (NetBroadcastTest, SerialAlreadySetIsNeitherPostedNorChangesLastIp)
{
    addUnit (TestNetwork::a1, "ZNA0000001");
    // A serial set before the cycle is kept: there is no SERIAL post and lastIp is not filled in,
    // though the unit is still recorded.
    root.setProperty (SERIAL, "ZNSAVED001", nullptr);
    PropertyRecorder recorder (root);

    EXPECT_EQ (runCycle (*broadcast), 1);

    EXPECT_TRUE (recorder.valuesOf (SERIAL).isEmpty());
    EXPECT_EQ (recorded (*broadcast), (std::vector<FoundUnit> { { "10.91.1.11", "ZNA0000001" } }));
    const juce::ScopedLock sl (broadcast->listLock);
    EXPECT_EQ (broadcast->lastIp, "");
}

TEST_F (NetBroadcastTest, RepliesAreRecordedOrIgnoredAsTheyDeserve)
{
    // The unit's normal reply, reused as the first datagram of a case that sends two.
    const auto own = DiscoveryResponder::replyFor ("ZARNOV", "ZNA0000001");

    // Each case keeps the same unit and changes only how it answers; expected is what recorded and
    // listedInTree must both return.
    struct Case
    {
        const char* what;
        DiscoveryFault fault;
        std::vector<std::string> datagrams; // in place of the unit's own reply when not empty
        std::vector<FoundUnit> expected;
        juce::Array<juce::var> deviceCounts; // DEVICE_COUNT as posted, after the 0 of the start
        bool connection;                     // the job ended with 1
    };

    // A repeated reply from one address and serial is kept once, while two serials from one
    // address make two entries. The model name must stand as a word of its own: inside a longer
    // word or under another name the reply is ignored, and next to punctuation it still counts.
    // Without a colon the serial is cut from position 2. A 511-byte reply is read, while a
    // 512-byte one is dropped and the job ends without a 1.
    const std::vector<Case> cases = {
        { "a reply twice", DiscoveryFault::duplicateReply, {}, { { "10.91.1.11", "ZNA0000001" } }, { 1 }, true },
        { "one address, two serials", DiscoveryFault::none, { own, DiscoveryResponder::replyFor ("ZARNOV", "ZNA0000002") },
          { { "10.91.1.11", "ZNA0000001" }, { "10.91.1.11", "ZNA0000002" } }, { 1, 2 }, true },
        { "the name inside a longer word", DiscoveryFault::nameInsideLongerWord, {}, {}, {}, true },
        { "a foreign model name", DiscoveryFault::none, { "ZARNOVIK SN: \"ZNA0000001\"", "MODEL2 ZARNOV2 SN: \"ZNA0000001\"" }, {}, {}, true },
        { "the name beside punctuation", DiscoveryFault::none, { "<ZARNOV>:: ZNA0000009" }, { { "10.91.1.11", "ZNA0000009" } }, { 1 }, true },
        { "no colon", DiscoveryFault::none, { "ZARNOV ZNA0000001" }, { { "10.91.1.11", "RNOV ZNA00" } }, { 1 }, true },
        { "a reply of 511 bytes", DiscoveryFault::oversizedReply, {}, { { "10.91.1.11", "ZNA0000001" } }, { 1 }, true },
        { "a reply of 512 bytes", DiscoveryFault::oversizedReply, {}, {}, {}, false },
        { "a late reply", DiscoveryFault::lateReply, {}, {}, {}, false },
        { "no reply", DiscoveryFault::noReply, {}, {}, {}, false },
    };

    auto& unit = addUnit (TestNetwork::a1, "ZNA0000001");

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Fault and override are set afresh for every case, so nothing carries over from the case
        // before.
        unit.discovery->setFault (c.fault);
        unit.discovery->setReplyOverride (c.datagrams);
        // Only the oversized fault reads this size; the case name picks 511 or 512.
        unit.discovery->setOversizedReplySize (juce::String (c.what).contains ("511") ? 511 : 512);
        // Removing these first makes every post of this case a real change that the recorder sees;
        // with no SERIAL, the first serial found is posted as well.
        root.removeProperty (SERIAL, nullptr);
        root.removeProperty (CONNECTION, nullptr);
        root.removeProperty (DEVICE_COUNT, nullptr);
        PropertyRecorder recorder (root);

        EXPECT_EQ (runCycle (*broadcast), 1);

        EXPECT_EQ (recorded (*broadcast), c.expected);
        EXPECT_EQ (listedInTree (root), c.expected);
        auto counts = recorder.valuesOf (DEVICE_COUNT);
        // The first DEVICE_COUNT post is the cycle's reset to 0, which is dropped before
        // comparing.
        counts.removeRange (0, 1);
        EXPECT_EQ (counts, c.deviceCounts);
        // CONNECTION appears once when the job ended with 1 and not at all otherwise.
        EXPECT_EQ (recorder.valuesOf (CONNECTION).size(), c.connection ? 1 : 0);
        EXPECT_FALSE ((bool) root[BROADCAST]);

        // A late reply must not reach the next case.
        if (c.fault == DiscoveryFault::lateReply)
            TestSupport::runMessageLoopFor (1000);
    }
}

TEST_F (NetBroadcastTest, SameSerialFromTwoAddressesMakesTwoEntries)
{
    addUnit (TestNetwork::a1, "ZNSAME0001");
    addUnit (TestNetwork::a2, "ZNSAME0001");

    EXPECT_EQ (runCycle (*broadcast), 1);

    // Entries are not merged by serial: one serial from two addresses makes two entries.
    auto found = recorded (*broadcast);
    std::sort (found.begin(), found.end(), [] (auto& x, auto& y) { return x.ip < y.ip; });
    EXPECT_EQ (found, (std::vector<FoundUnit> { { "10.91.1.11", "ZNSAME0001" }, { "10.91.1.12", "ZNSAME0001" } }));
}

TEST_F (NetBroadcastTest, ALaterCycleWithFewerUnitsLeavesTheOlderEntriesBehindItsCount)
{
    addUnit (TestNetwork::a1, "ZNA0000001");
    addUnit (TestNetwork::a2, "ZNA0000002");
    addUnit (TestNetwork::a3, "ZNA0000003");
    EXPECT_EQ (runCycle (*broadcast), 1);
    ASSERT_EQ (recorded (*broadcast).size(), 3u);

    const auto first = recorded (*broadcast);
    // Only the unit that answered first keeps replying, so the second cycle records just that
    // unit, at index 0.
    for (auto& unit : units)
        if (unit->unit.address() != first[0].ip.toStdString())
            unit->discovery->setFault (DiscoveryFault::noReply);

    EXPECT_EQ (runCycle (*broadcast), 1);

    const juce::ScopedLock sl (broadcast->listLock);
    // The count drops to 1 while the lists keep three entries: entries 1 and 2 still hold the
    // first cycle's units, and the tree shows only the counted one.
    EXPECT_EQ (broadcast->deviceCount, 1);
    ASSERT_EQ (broadcast->ipList.size(), 3);
    EXPECT_EQ (broadcast->ipList[1], first[1].ip);
    EXPECT_EQ (broadcast->serialList[2], first[2].serial);
    EXPECT_EQ (listedInTree (root).size(), 1u);
}

TEST_F (NetBroadcastTest, CyclesOfTwoCallersRunOneAfterTheOther)
{
    auto& unit = addUnit (TestNetwork::a1, "ZNA0000001");

    // A second caller starts a cycle at the same time as runCycle's.
    auto other = std::async (std::launch::async, [&] { return broadcast->broadcastToAllInterfaces(); });
    EXPECT_EQ (runCycle (*broadcast), 1);
    // The other cycle may end after runCycle returns, so messages are pumped until it is done too.
    EXPECT_TRUE (TestSupport::runMessageLoopUntil ([&] { return other.wait_for (std::chrono::seconds (0)) == std::future_status::ready; }, 20000));
    EXPECT_EQ (other.get(), 1);

    // Side by side, the second cycle's job could not have bound port 4028 and
    // would not have probed.
    EXPECT_EQ (unit.discovery->probes().size(), 2u);
    // Both cycles heard the same unit, and it is still one entry.
    EXPECT_EQ (recorded (*broadcast), (std::vector<FoundUnit> { { "10.91.1.11", "ZNA0000001" } }));
}

TEST_F (NetBroadcastTest, ThreeUnitsAnsweringAtOnceAreAllRecorded)
{
    addUnit (TestNetwork::a1, "ZNA0000001");
    addUnit (TestNetwork::a2, "ZNA0000002");
    addUnit (TestNetwork::b1, "ZNB0000001");
    PropertyRecorder recorder (root);

    // Meanwhile the message thread keeps changing SERIAL, which the jobs read.
    auto cycle = std::async (std::launch::async, [&] { return broadcast->broadcastToAllInterfaces(); });
    // At most 4000 rounds of about 5 ms each, while SERIAL flips between empty and a serial so the
    // jobs read it as it changes.
    for (int i = 0; cycle.wait_for (std::chrono::milliseconds (0)) != std::future_status::ready && i < 4000; ++i)
    {
        root.setProperty (SERIAL, i % 2 == 0 ? juce::String() : juce::String ("ZNX"), nullptr);
        TestSupport::runMessageLoopFor (5);
    }
    EXPECT_EQ (cycle.get(), 1);
    flushPosts();

    // All three replies are recorded, whatever SERIAL held when each was read.
    EXPECT_EQ (recorded (*broadcast).size(), 3u);
    EXPECT_EQ (listedInTree (root).size(), 3u);
}

TEST_F (NetBroadcastTest, AJobListensUntilHalfASecondPassesWithoutAReply)
{
    addUnit (TestNetwork::a1, "ZNA0000001");

    // Delays of 350 ms and 1000 ms sit on either side of the half-second quiet window.
    for (auto [place, serial, delayMs] : { std::tuple { TestNetwork::a2, "ZNA0000002", 350 }, std::tuple { TestNetwork::a3, "ZNA0000003", 1000 } })
    {
        auto& later = addUnit (place, serial);
        later.discovery->setFault (DiscoveryFault::lateReply);
        later.discovery->setLateReplyDelay (std::chrono::milliseconds (delayMs));
    }

    EXPECT_EQ (runCycle (*broadcast), 1);

    // The reply 350 ms after the first one keeps the job listening; the one that
    // comes 650 ms after that finds the job ended.
    EXPECT_EQ (recorded (*broadcast), (std::vector<FoundUnit> { { "10.91.1.11", "ZNA0000001" }, { "10.91.1.12", "ZNA0000002" } }));
}

TEST_F (NetBroadcastTest, AReplacedStateTreeIsFollowedByTheJobsAndThePosts)
{
    addUnit (TestNetwork::a1, "ZNA0000001");
    // A handle to the first tree, the one the broadcaster was built with.
    auto oldTree = root;

    juce::ValueTree replacement ("ZARNOV");
    replacement.setProperty (SERIAL, "ZNSAVED001", nullptr);
    // Assignment makes the fixture's root share a different tree, while oldTree still shares the
    // first one.
    root = replacement; // as a restored host state replaces the processor's tree

    EXPECT_EQ (runCycle (*broadcast), 1);

    EXPECT_EQ (root[SERIAL].toString(), "ZNSAVED001") << "the jobs saw the new tree's SERIAL";
    // DEVICE_COUNT lands on the new tree and not on the old one.
    EXPECT_EQ ((int) root[DEVICE_COUNT], 1);
    EXPECT_FALSE (oldTree.hasProperty (DEVICE_COUNT));
    EXPECT_EQ (listedInTree (oldTree), (std::vector<FoundUnit> { { "10.91.1.11", "ZNA0000001" } }))
        << "the list stays the child the broadcaster appended";
}

namespace
{
// Sends the same datagram to port 4028 of the host's address on subnet a every
// 50 ms until it goes, from a unit's namespace or, without one, from the host's
// address on subnet b: a stranger that never goes quiet.
class Flood
{
public:
    Flood (const TestNetwork::UnitPlace* place, std::string bytesToSend)
        : bytes (std::move (bytesToSend))
    {
        // The thread starts at once. Inside a unit's namespace the socket binds to that unit's
        // address; otherwise it binds to host address B.
        thread = std::thread ([this, place]
                              {
            if (place != nullptr)
                TestNetwork::runInNamespace (*place, [this, place] { send (place->address); });
            else
                send (TestNetwork::hostAddressB); });
    }

    // Stop is checked once per 50 ms round, so destruction waits about one round plus a write.
    ~Flood()
    {
        stop = true;
        thread.join();
    }

    // Counts only writes that sent bytes. It stays 0 when the bind failed, which the tests catch
    // with their 5 s wait for a first send.
    int sent() const { return count.load(); }

private:
    std::string bytes;
    std::atomic<bool> stop { false };
    std::atomic<int> count { 0 };
    std::thread thread;

    void send (const char* fromAddress)
    {
        juce::DatagramSocket socket;

        // Port 0 lets the system pick a free source port; a failed bind ends the thread quietly.
        if (! socket.bindToPort (0, fromAddress))
            return;

        while (! stop)
        {
            // Aimed at the probe port on host address A, where a subnet-a job listens for replies.
            if (socket.write (TestNetwork::hostAddressA, VRN::Broadcast::probePort, bytes.data(), (int) bytes.size()) > 0)
                ++count;

            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }
    }
};

// Discovery on subnet a only, so that a cycle is just the one job under test.
std::unique_ptr<VRN::Broadcast> broadcastOnSubnetA (juce::ValueTree& root)
{
    return std::make_unique<VRN::Broadcast> ("ZARNOV", root, std::make_unique<FixedAddressTable> (std::vector<Platform::LocalIpv4Address> { { ipv4 (TestNetwork::hostAddressA), ipv4 ("255.255.255.0"), true } }));
}

// Wall time of a whole runCycle in seconds, message pumping and the final flush included; the
// cycle's result goes out through result.
double cycleSeconds (VRN::Broadcast& broadcast, int& result)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    result = runCycle (broadcast);
    return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
}
} // namespace

TEST_F (NetBroadcastTest, StrangersThatNeverGoQuietDoNotKeepAJobListening)
{
    addUnit (TestNetwork::a1, "ZNA0000001");
    auto subnetA = broadcastOnSubnetA (root);

    // Bytes without the model name from inside the subnet, and replies naming
    // the model from outside it: neither restarts the quiet wait.
    Flood junk (&TestNetwork::a2, "hello");
    Flood outsider (nullptr, DiscoveryResponder::replyFor ("ZARNOV", "ZNB0000009"));
    // Both floods must already be sending when the cycle starts, or the cycle could end before
    // they disturb it.
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return junk.sent() > 0 && outsider.sent() > 0; }, 5000));

    int result = 0;
    const auto seconds = cycleSeconds (*subnetA, result);

    EXPECT_EQ (result, 1);
    EXPECT_LT (seconds, 2.5) << "the unit's reply is followed by 500 ms of quiet from units";
    const auto found = recorded (*subnetA);
    ASSERT_FALSE (found.empty());
    // The first recorded entry is the real unit; neither flood got in before it.
    EXPECT_EQ (found[0], (FoundUnit { "10.91.1.11", "ZNA0000001" }));
}

TEST_F (NetBroadcastTest, AUnitThatNeverGoesQuietIsHeardForThreeSecondsAtMost)
{
    auto subnetA = broadcastOnSubnetA (root);
    Flood chatty (&TestNetwork::a2, DiscoveryResponder::replyFor ("ZARNOV", "ZNA0000002"));
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return chatty.sent() > 0; }, 5000));

    int result = 0;
    const auto seconds = cycleSeconds (*subnetA, result);

    EXPECT_EQ (result, 1);
    // A job that keeps hearing replies stops at maxListenMs; the bound allows 1500 ms beyond that
    // for the rest of the cycle.
    EXPECT_LT (seconds, (VRN::Broadcast::maxListenMs + 1500) / 1000.0);
    // The flood's endless replies give one entry, since one address and serial are recorded once.
    EXPECT_EQ (recorded (*subnetA), (std::vector<FoundUnit> { { "10.91.1.12", "ZNA0000002" } }));
}

TEST_F (NetBroadcastTest, AStopRequestEndsAnExchangeThatWouldGoOnListening)
{
    Flood chatty (&TestNetwork::a2, DiscoveryResponder::replyFor ("ZARNOV", "ZNA0000002"));
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return chatty.sent() > 0; }, 5000));

    std::atomic<int> result { 0 };
    juce::ThreadPool pool (juce::ThreadPoolOptions {}.withNumberOfThreads (1));
    // The job runs on a juce::ThreadPool so that removeAllJobs can ask it to stop. It uses the
    // fixture's broadcaster with the subnet-a broadcast address, local address and mask.
    pool.addJob ([&]
                 { result = broadcast->broadcastOnInterface (ipv4 ("10.91.1.255"), ipv4 (TestNetwork::hostAddressA), ipv4 ("255.255.255.0")); });
    // 600 ms is past the half-second quiet window, so from here only the flood's ongoing replies
    // keep the exchange listening.
    TestSupport::runMessageLoopFor (600);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Passing true interrupts the running job, which then has up to 5 s to leave.
    EXPECT_TRUE (pool.removeAllJobs (true, 5000));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0) << "the exchange would have listened for 3 s";
    EXPECT_EQ (result.load(), 1) << "the job still reports what it heard";
}
