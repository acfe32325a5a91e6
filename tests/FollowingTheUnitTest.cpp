/*
 * Drives a real processor against a simulated unit on loopback. The unit serves HTTP (an /info
 * page and /knob? requests), and its UnitDataSender service sends JSON datagrams of knob values
 * and meters to whoever read the info page. SetUp starts the unit and sets the HTTP port in the
 * environment before building the processor. connect() reads /info, then writes the unit's address
 * and data port into the state tree and waits for the connection to settle. The tests then check
 * which reported values the processor adopts, which it sends back as /knob? requests, and how
 * overrides, drags, silence and malformed data are handled.
 */
#include "core/PluginProcessor.h"
#include "device/StateIdentifiers.h"
#include "support/MessageLoop.h"
#include "support/TemporaryHome.h"
#include "support/simulated_unit/SimulatedUnit.h"
#include "support/simulated_unit/UnitDataSender.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace StateIdentifiers;
using TestSupport::SimulatedUnit;
using TestSupport::UnitDataSender;

namespace
{
// Reads a page as a host does, so that the unit knows where to send its data.
std::string readPage (const SimulatedUnit& unit, const std::string& path)
{
    juce::StreamingSocket socket;

    // On a failed connect the empty answer makes the caller's find fail rather than throw.
    if (! socket.connect (unit.address(), unit.httpPort(), 2000))
        return {};

    // Connection: close makes the server end the stream after its answer, so the read loop below
    // stops at end of data.
    const auto request = "GET " + path + " HTTP/1.1\r\nHost: " + unit.address() + "\r\nConnection: close\r\n\r\n";
    socket.write (request.data(), (int) request.size());

    std::string answer;
    char buffer[4096];

    // waitUntilReady returns 1 only when data can be read; a timeout (0) or error (-1) ends the
    // loop, so a stalled server costs at most two seconds per wait.
    while (socket.waitUntilReady (true, 2000) == 1)
    {
        // The final false means the read returns what is available; 0 means the peer closed and a
        // negative count an error, and both stop the loop.
        const auto got = socket.read (buffer, (int) sizeof (buffer), false);

        if (got <= 0)
            break;

        answer.append (buffer, (size_t) got);
    }

    return answer;
}

// The plug-in's processor following a simulated unit's data on loopback.
class FollowingTheUnitTest : public testing::Test
{
protected:
    // Members are built in declaration order and destroyed in reverse, so the temporary home
    // exists before the unit and processor and outlives them both.
    TestSupport::TemporaryHome home;
    SimulatedUnit unit;
    // Non-owning: the unit owns the sender once SetUp hands it over, and this pointer is used only
    // while the unit lives.
    UnitDataSender* data = nullptr;
    std::unique_ptr<VRN::PluginProcessor> processor;

    void SetUp() override
    {
        auto sender = std::make_unique<UnitDataSender>();
        // The raw pointer is taken before the move, because the unique_ptr is empty afterwards.
        data = sender.get();
        unit.addService (std::move (sender));
        // An ASSERT in SetUp stops the test before any processor is built if the unit cannot
        // start.
        ASSERT_TRUE (unit.start());

        // The processor sends its knob requests to the unit's web server.
        ::setenv ("VRN_DEVICE_HTTP_PORT", std::to_string (unit.httpPort()).c_str(), 1);
        // Built only after the port variable is set, so the processor sends its knob requests to
        // this unit's server.
        processor = std::make_unique<VRN::PluginProcessor>();
    }

    void TearDown() override
    {
        // The processor goes first, so it no longer talks to the unit when the unit shuts down.
        processor.reset();
        unit.stop();
        ::unsetenv ("VRN_DEVICE_HTTP_PORT");
    }

    std::vector<std::string> knobRequests() const
    {
        std::vector<std::string> paths;

        for (const auto& request : unit.requests())
            if (request.path.rfind ("/knob?", 0) == 0)
                paths.push_back (request.path);

        return paths;
    }

    juce::ValueTree& tree() { return processor->apvts.state; }
    // Reads the atomic raw value in the parameter's own units (120 for knob 0 at 120), not the
    // normalised 0 to 1.
    float valueOf (const juce::String& id) { return processor->apvts.getRawParameterValue (id)->load(); }

    void connect()
    {
        // Reading /info is what registers this host as the datagram reader. The answer must name
        // the data port that the tree is then given.
        ASSERT_NE (readPage (unit, "/info").find ("\"port\": " + std::to_string (unit.dataPort())), std::string::npos);
        tree().setProperty (DEVICE_IP, juce::String (unit.address()), nullptr);
        tree().setProperty (DEVICE_PORT, (int) unit.dataPort(), nullptr);

        // The new address also starts a reconnect to the unit, which sets
        // PLUGIN_INIT again when it applies: the tests begin after that.
        ASSERT_TRUE (waitFor ([&] { return (bool) tree()[CONNECTION] && ! (bool) tree()[DEVICE_FINDER_SEARCHING]; }, 10000));
    }

    // Tests also pass a condition that is never true, to just run the message loop for a fixed
    // time.
    bool waitFor (const std::function<bool()>& condition, int timeoutMs = 5000)
    {
        return TestSupport::runMessageLoopUntil (condition, timeoutMs);
    }
};
} // namespace

TEST_F (FollowingTheUnitTest, UnitSendsNothingUntilItsInfoPageHasBeenRead)
{
    // Gives the unit time to send without being asked: nothing may have gone out, since no info
    // page was read.
    juce::Thread::sleep (200);
    EXPECT_TRUE (data->readers().empty());
    EXPECT_EQ (data->datagramsSent(), 0u);

    connect();
    ASSERT_EQ (data->readers().size(), 1u);
    // After connect there is exactly one reader, and the second item of its pair must equal the
    // unit's data port.
    EXPECT_EQ (data->readers()[0].second, unit.dataPort());
}

TEST_F (FollowingTheUnitTest, DatagramHasTheUnitsFormWithOneBlankAfterTheKnobs)
{
    // Knob 0 at 120, 5 (Autogain) at 255, 10 (Mode) at 17 and 6 (Meter Image) at 4, then meters 40
    // and 70.
    unit.knobs().setValue (0, 120);
    unit.knobs().setValue (5, 255);
    unit.knobs().setValue (10, 17);
    unit.knobs().setValue (6, 4);
    data->setMeters (40, 70);

    const auto text = data->datagram();

    // Each knob is a five-element array with its value first, and the text must begin with knob
    // 0's 120.
    EXPECT_EQ (text.rfind ("{\"knobs\": [[120, 0, 0, 0, 0], [0, 0, 0, 0, 0]", 0), 0u) << text;
    // The meters follow in the order they were given to setMeters.
    EXPECT_NE (text.find ("]], \"comp\": [40, 70]}"), std::string::npos) << text;
    // The first "]]," must be the one before "comp", so no stray blank element sits between the
    // knobs and the meters.
    EXPECT_EQ (text.find ("]],"), text.find ("]], \"comp\"")) << "the first \"]],\" ends the knobs";
    // Autogain's 255 appears as 1, followed directly by Meter Image's 4 unchanged.
    EXPECT_NE (text.find ("[1, 0, 0, 0, 0], [4, 0, 0, 0, 0]"), std::string::npos) << "Autogain as 1, Meter Image as sent: " << text;
    // Mode's 17 becomes 17 - 12 = 5. Twelve blank arrays follow it, so ten elements before Mode,
    // Mode itself and twelve blanks make 23.
    EXPECT_NE (text.find ("[5, 0, 0, 0, 0], [0, 0, 0, 0, 0], [0, 0, 0, 0, 0], [0, 0, 0, 0, 0], [0, 0, 0, 0, 0], [0, 0, 0, 0, 0], [0, 0, 0, 0, 0], [0, 0, 0, 0, 0], [0, 0, 0, 0, 0], [0, 0, 0, 0, 0], [0, 0, 0, 0, 0], [0, 0, 0, 0, 0], [0, 0, 0, 0, 0]]"),
               std::string::npos)
        << "Mode without the 12 of dual mono, and 23 elements: " << text;

    // Parsing shows the whole text is valid JSON, beyond the substring checks above.
    const auto parsed = juce::JSON::parse (juce::String (text));
    ASSERT_TRUE (parsed.isObject());
    EXPECT_EQ (parsed["knobs"].size(), 23);
}

TEST_F (FollowingTheUnitTest, ProcessorTakesOverTheUnitsKnobsAndMeters)
{
    // Pairs of id/value: knob 0 at 120, 10 (Mode) at 15, 6 at 3, 14 at 1.
    unit.knobs().applyPairs ("0/120/10/15/6/3/14/1");
    data->setMeters (40, 70);
    connect();

    ASSERT_TRUE (waitFor ([&] { return valueOf ("0") == 120.0f; }));
    // The unit's Mode of 15 is held as 15 - 12 = 3.
    EXPECT_EQ (valueOf ("10"), 3.0f) << "Mode reported as the knob's 0 to 10";
    // Meter Image 3 at the unit is held as one less, 2.
    EXPECT_EQ (valueOf ("6"), 2.0f);
    EXPECT_EQ (valueOf ("14"), 1.0f);
    // PLUGIN_INIT has cleared once the first data has been adopted.
    EXPECT_FALSE ((bool) tree()[PLUGIN_INIT]);
    // COMP takes the second meter (70) and COMP_R the first (40).
    EXPECT_TRUE (waitFor ([&] { return tree()[COMP] == juce::var (70) && tree()["COMP_R"] == juce::var (40); }));
    EXPECT_TRUE (waitFor ([&] { return tree()[UDP_CONNECTION_REASON] == juce::var ("Receiving data"); }));
    EXPECT_TRUE ((bool) tree()[UDP_CONNECTED]);
}

TEST_F (FollowingTheUnitTest, FirstDataIsTakenOverWithoutBeingSentBackAndLaterChangesAre)
{
    unit.knobs().setValue (0, 120);
    connect();

    ASSERT_TRUE (waitFor ([&] { return valueOf ("0") == 120.0f && ! (bool) tree()[PLUGIN_INIT]; }));
    // 300 ms more of the loop, so that any send-back of the adopted values would already have been
    // recorded.
    waitFor ([] { return false; }, 300);
    EXPECT_TRUE (knobRequests().empty()) << "the unit's own positions are not sent back to it";

    // A later turn by hand without override is adopted and, unlike the first data, echoed to the
    // unit.
    data->turnKnobByHand (1, 60, false);
    ASSERT_TRUE (waitFor ([&] { return valueOf ("1") == 60.0f; }));
    EXPECT_TRUE (waitFor ([&] { return ! knobRequests().empty(); }, 2000));
    // The echo names the knob and its value as /knob?id/value.
    EXPECT_EQ (knobRequests(), std::vector<std::string> { "/knob?1/60" }) << "a later change reported by the unit is sent back";
}

TEST_F (FollowingTheUnitTest, KnobTurnedByHandWithOverrideWinsOverADrag)
{
    connect();
    ASSERT_TRUE (waitFor ([&] { return ! (bool) tree()[PLUGIN_INIT]; }));
    // While the editor drags, plain reports from the unit must not move the knob.
    tree().setProperty (MOUSE_DRAG, true, nullptr);

    data->turnKnobByHand (1, 90, false);
    waitFor ([] { return false; }, 300);
    // Knob 1 keeps its starting 0 because the drag wins over a report without override.
    EXPECT_EQ (valueOf ("1"), 0.0f) << "turned without override during a drag: the editor keeps its value";

    data->turnKnobByHand (1, 90, true);
    ASSERT_TRUE (waitFor ([&] { return valueOf ("1") == 90.0f; }));
    // The override flag is a MANUAL_OVERRIDE child of the parameter node whose id is "1".
    const auto flag = tree().getChildWithProperty ("id", "1").getChildWithName (MANUAL_OVERRIDE);
    EXPECT_EQ (flag[MANUAL_OVERRIDE], juce::var (true));

    data->releaseKnob (1);
    // flag is a handle onto the live tree node, so it sees the property clear once the knob is
    // released at the unit.
    EXPECT_TRUE (waitFor ([&] { return flag[MANUAL_OVERRIDE] == juce::var (false); }));
}

TEST_F (FollowingTheUnitTest, SilentUnitTimesOutAndGarbageOrStrangersChangeNothing)
{
    unit.knobs().setValue (0, 33);
    connect();
    ASSERT_TRUE (waitFor ([&] { return valueOf ("0") == 33.0f; }));

    // Silences the unit's regular datagrams, so that only the raw sends below arrive.
    data->setSilent (true);
    for (int i = 0; i < 5; ++i)
    {
        // Five rounds of three sends: garbage from the unit, a list that breaks at its second
        // element, and a well-formed list from a foreign address.
        data->sendRaw (UnitDataSender::garbage());
        data->sendRaw ("{\"knobs\": [[250, 0, 0, 0, 0], [7]], \"comp\": [1, 2]}");
        ASSERT_TRUE (data->sendFromAddress ("127.0.0.9", "{\"knobs\": [[251, 0, 0, 0, 0]], \"comp\": [1, 2]}"));
        waitFor ([] { return false; }, 100);
    }

    // The broken list sets knob 0 to 250 before failing on [7], and the stranger's 251 never
    // lands.
    EXPECT_EQ (valueOf ("0"), 250.0f) << "the elements before the malformed one are applied";
    EXPECT_TRUE ((bool) tree()[UDP_CONNECTED]) << "the unit's own garbage still counts as data";

    // Once nothing more is sent, the connection must drop within six seconds.
    ASSERT_TRUE (waitFor ([&] { return ! (bool) tree()[UDP_CONNECTED]; }, 6000));
    EXPECT_EQ (tree()[UDP_CONNECTION_REASON], juce::var ("Heartbeat timeout"));

    // The processor sent the 250 it took over back to the unit, which now reports it.
    EXPECT_EQ (unit.knobs().get (0).value, 250.0);
    // Regular data resumes with the unit already reporting 250, so reconnecting leaves the value
    // as it is.
    data->setSilent (false);
    EXPECT_TRUE (waitFor ([&] { return (bool) tree()[UDP_CONNECTED]; }));
    EXPECT_EQ (valueOf ("0"), 250.0f);
}

TEST_F (FollowingTheUnitTest, ModeInDualMonoStaysWhereItWasSetWhicheverWayTheUnitReportsIt)
{
    connect();
    ASSERT_TRUE (waitFor ([&] { return ! (bool) tree()[PLUGIN_INIT]; }));
    // In dual mono the unit holds Mode plus 12.
    processor->dualMonoMode = true;
    auto* mode = processor->apvts.getParameter ("10");

    struct Case
    {
        const char* what;
        bool reportedAsSent;
        float mode;
    };

    // The simulated unit reports Mode either on the knob's 0 to 10 scale or as the +12 value it
    // was sent, and the parameter must stay put in both cases.
    for (auto& c : { Case { "reported as the knob's 0 to 10", false, 7.0f }, Case { "reported as sent, with 12 added", true, 4.0f } })
    {
        SCOPED_TRACE (c.what);
        // A datagram still on its way with the old Mode would rightly turn the
        // knob back (the unit's panel wins): the unit holds its data until it
        // has the new Mode, so only the way it reports Mode is put to the test.
        data->setSilent (true);
        // The unit is silenced and 100 ms of loop run before Mode changes, so that no datagram
        // with the old Mode is still arriving.
        waitFor ([] { return false; }, 100);
        data->setModeReportedAsSent (c.reportedAsSent);
        // Setting the parameter the way a host does sends Mode to the unit: 7 must arrive as 19.
        mode->setValueNotifyingHost (mode->convertTo0to1 (c.mode));

        ASSERT_TRUE (waitFor ([&] { return unit.knobs().get (10).value == c.mode + 12.0; }, 2000)) << "the unit gets Mode + 12";
        data->setSilent (false);
        // About a dozen datagrams arrive in 400 ms, and any of them could turn Mode back.
        waitFor ([] { return false; }, 400); // a dozen datagrams

        EXPECT_EQ (valueOf ("10"), c.mode);
        EXPECT_EQ (unit.knobs().get (10).value, c.mode + 12.0) << "the unit's Mode did not change by itself";
        // The last request carries Mode plus 12, for example /knob?10/16 for 4.
        EXPECT_EQ (knobRequests().back(), "/knob?10/" + std::to_string ((int) c.mode + 12));
    }
}

TEST_F (FollowingTheUnitTest, TheProductHoldsTheUnitsPanelAfterItsData)
{
    struct Case
    {
        int id;
        double atTheUnit; // as "/knob?" would set it on the unit's panel
        float parameter;  // what the product then holds
        bool overridden;
    };

    // Knob 5 at 255 is held as 1, knob 6 at 5 as 4, and Mode's 6 stays 6. Knobs 1 and 7 are turned
    // with override and must keep that flag.
    const Case cases[] = {
        { 0, 11, 11.0f, false },  { 1, 12, 12.0f, true },   { 2, 13, 13.0f, false },  { 3, 14, 14.0f, false },
        { 5, 255, 1.0f, false },  { 6, 5, 4.0f, false },    { 7, 3, 3.0f, true },     { 8, 15, 15.0f, false },
        { 10, 6, 6.0f, false },   { 11, 16, 16.0f, false }, { 12, 17, 17.0f, false }, { 14, 1, 1.0f, false },
        { 15, 18, 18.0f, false }, { 16, 19, 19.0f, false }, { 17, 20, 20.0f, false }, { 18, 21, 21.0f, false },
        { 19, 22, 22.0f, false }, { 20, 23, 23.0f, false }, { 21, 24, 24.0f, false }, { 22, 1, 1.0f, false },
    };

    // All turns happen before connect, so the processor receives them only as its first data.
    for (auto& c : cases)
        data->turnKnobByHand (c.id, c.atTheUnit, c.overridden);

    data->setMeters (12, 34);
    connect();

    // Waits until knob 21 holds 24 and PLUGIN_INIT has cleared, so the whole first datagram has
    // been applied.
    ASSERT_TRUE (waitFor ([&] { return valueOf ("21") == 24.0f && ! (bool) tree()[PLUGIN_INIT]; }));
    ASSERT_TRUE (waitFor ([&] { return tree()[COMP] == juce::var (34); }));

    for (auto& c : cases)
    {
        const auto id = juce::String (c.id);
        SCOPED_TRACE ("parameter " + id.toStdString());
        EXPECT_EQ (valueOf (id), c.parameter);
        EXPECT_EQ (tree().getChildWithProperty ("id", id).getChildWithName (MANUAL_OVERRIDE)[MANUAL_OVERRIDE], juce::var (c.overridden));
    }

    EXPECT_EQ (tree()["COMP_R"], juce::var (12));
    EXPECT_TRUE ((bool) tree()[UDP_CONNECTED]);
    EXPECT_TRUE (knobRequests().empty()) << "the first data is taken over, not sent back";
}
