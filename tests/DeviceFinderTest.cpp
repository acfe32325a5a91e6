/*
 * Tests the device finder against simulated units. DeviceFinderTest puts one unit on a loopback
 * address and gives Broadcast no local addresses. NetDeviceFinderTest finds several units on the
 * test network by broadcast. Searches run on a worker thread through offMessageThread while this
 * thread pumps the message loop, so the finder's posted property changes land on the shared
 * ValueTree in order, and PostRecorder writes that order down. Log checks compare the model's
 * diagnostic log, with discovery start lines removed, against lines built by logLine. Each fixture
 * builds TcpIp, then Broadcast, then DeviceFinder over one state tree, and tears them down in
 * reverse.
 */
#include "device/StateIdentifiers.h"
#include "simulated_unit/DiscoveryResponder.h"
#include "simulated_unit/SimulatedUnit.h"
#include "support/LogFiles.h"
#include "support/MessageLoop.h"
#include "support/TemporaryHome.h"
#include "support/NetworkTest.h"
#include "support/NetUnit.h"

#include <vrn_device_finder/vrn_device_finder.h>

#include <gtest/gtest.h>

#include <future>

using namespace StateIdentifiers;
using TestSupport::DiscoveryFault;
using TestSupport::SimulatedUnit;
using TestSupport::UnitFault;
namespace TestNetwork = TestSupport::TestNetwork;
using TestSupport::NetUnit;


namespace
{
// The finder's own properties, in the order the message thread applied them.
class PostRecorder final : public juce::ValueTree::Listener
{
public:
    // Registers on the tree for its whole life, so a recorder must be destroyed before the tree it
    // watches.
    explicit PostRecorder (juce::ValueTree& treeToWatch) : tree (treeToWatch) { tree.addListener (this); }
    ~PostRecorder() override { tree.removeListener (this); }

    // One "NAME=value" entry per change to a watched property. Bools are written as true/false, so
    // a bool CONNECTION reads "CONNECTION=true" while an int 1 reads "CONNECTION=1".
    juce::StringArray changes;

private:
    juce::ValueTree& tree;

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override
    {
        // Only these properties are recorded; changes to any other property of the tree are
        // ignored.
        static const juce::Identifier finderProperties[] = { SEARCHING_DEVICE_NUMBER, DEVICE_IP, SERIAL, DEVICE_PORT,
                                                             DEVICE_FINDER, CONNECTION, DEVICE_CHECKER, DEVICE_FINDER_RESULT,
                                                             DEVICE_FINDER_SEARCHING, SERIAL_ALERT_WRONG_SERIAL };

        // A ValueTree listener also hears property changes in child trees, such as SERIAL in the
        // SERIAL_ARRAY children, so the root check keeps those out.
        if (changed == tree && std::find (std::begin (finderProperties), std::end (finderProperties), property) != std::end (finderProperties))
        {
            const auto& value = changed[property];
            changes.add (property.toString() + "=" + (value.isBool() ? juce::String ((bool) value ? "true" : "false") : value.toString()));
        }
    }
};

// Builds a StringArray from literals so expected post sequences read as one list.
juce::StringArray texts (std::initializer_list<juce::String> items)
{
    juce::StringArray result;

    for (auto& item : items)
        result.add (item);

    return result;
}

// Lets every call posted so far reach the tree.
void flushPosts()
{
    // The flag is shared rather than on the stack, so the queued lambda still has a valid flag if
    // the wait times out and this function returns first.
    auto done = std::make_shared<std::atomic<bool>> (false);
    // The JUCE message queue delivers in order, so once this runs, every call posted before it has
    // been delivered.
    juce::MessageManager::callAsync ([done] { *done = true; });
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([done] { return done->load(); }, 5000));
}

// Runs fn on a pool-like thread, as the reconnect job does, while this (the
// message) thread applies the posts; then lets the last posts land.
template <typename Function>
auto offMessageThread (Function fn, int timeoutMs = 60000)
{
    // std::launch::async forces a new thread, so fn never runs on the thread that pumps messages.
    auto call = std::async (std::launch::async, fn);
    // Polls the future with a zero wait while pumping, so posts made by fn land as fn makes them,
    // interleaved with its work. A timeout only records a failure and does not stop the test.
    EXPECT_TRUE (TestSupport::runMessageLoopUntil ([&] { return call.wait_for (std::chrono::seconds (0)) == std::future_status::ready; },
                                                   timeoutMs))
        << "no result within " << timeoutMs << " ms";
    // Still waits after a timeout, because fn captures test locals by reference and must finish
    // before they go out of scope.
    call.wait();
    // Posts made just before fn returned may still be queued.
    flushPosts();
    return call.get();
}

// The same with a busy message thread: nothing posted lands until fn has returned.
template <typename Function>
auto offBusyMessageThread (Function fn, int timeoutMs = 60000)
{
    // Unlike offMessageThread, this thread blocks on the future without pumping, so nothing fn
    // posts can land until fn has returned.
    auto call = std::async (std::launch::async, fn);
    EXPECT_EQ (call.wait_for (std::chrono::milliseconds (timeoutMs)), std::future_status::ready) << "no result within " << timeoutMs << " ms";
    call.wait();
    flushPosts();
    return call.get();
}

// Reads an empty list rather than no list, so Broadcast has a table but no local address to send
// to.
class NoAddresses final : public Platform::LocalAddressTable
{
public:
    std::optional<std::vector<Platform::LocalIpv4Address>> read() const override { return std::vector<Platform::LocalIpv4Address>(); }
};

// One line of the finder's log as it lands in the file; a message may hold line ends.
std::string logLine (int code, const juce::String& message, int line)
{
    // For example, logLine (35, "Device gefunden ", 161) gives "35:::Device gefunden
    // :::vrn_device_finder/DeviceFinder.cpp:::161:::\r\n".
    return (juce::String (code) + ":::" + message + ":::vrn_device_finder/DeviceFinder.cpp:::" + juce::String (line) + ":::\r\n").toStdString();
}

// The model's log without the discovery's own lines.
std::string finderLog()
{
    // replace removes every occurrence, so the finder's own lines keep their order however many
    // discovery passes ran.
    return TestSupport::diagnosticLogText ("ZARNOV")
        .replace ("1:::Start Broadcast To All Interfaces:::vrn_broadcast/Broadcast.cpp:::63:::\r\n", "")
        .toStdString();
}

// A "/dinfo" answer of exactly this many characters (not bytes) in all.
std::string pageOfLength (int characters, const std::string& body)
{
    // The header counts toward the length as well as the body.
    std::string page = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body;
    // Measured in characters after UTF-8 decoding, so a two-byte "é" counts once.
    const auto length = juce::String::fromUTF8 (page.data(), (int) page.size()).length();
    // Pads with dots up to the target. A page already as long or longer is left as it is, because
    // of the jmax with 0.
    page.append ((size_t) juce::jmax (0, characters - length), '.');
    return page;
}

//==============================================================================
// One unit on a loopback address, and no local broadcast address: the parts of
// the search that need no network of their own.
class DeviceFinderTest : public testing::Test
{
protected:
    // The unit is started first so its address and HTTP port can go into the state before the
    // finder is built. The finder takes raw pointers to tcpIp and broadcast, so those two must
    // exist first.
    void SetUp() override
    {
        ASSERT_TRUE (unit.start()) << "cannot listen on " << unit.address();
        state.setProperty (DEVICE_NAME, "ZARNOV", nullptr);
        state.setProperty (HTTP_PORT, (int) unit.httpPort(), nullptr);
        state.setProperty (DEVICE_IP, juce::String (unit.address()), nullptr);
        tcpIp = std::make_unique<VRN::TcpIp> ("ZARNOV", state);
        broadcast = std::make_unique<VRN::Broadcast> ("ZARNOV", state, std::make_unique<NoAddresses>());
        finder = std::make_unique<VRN::DeviceFinder> (tcpIp.get(), broadcast.get(), state);
    }

    // Resets in reverse order of construction, because the finder holds raw pointers to broadcast
    // and tcpIp.
    void TearDown() override
    {
        finder.reset();
        broadcast.reset();
        tcpIp.reset();
    }

    // Cases delete its .local/share folder before running, so each case's log starts empty.
    TestSupport::TemporaryHome home;
    SimulatedUnit unit { SimulatedUnit::Config { "ZARNOV", "ZN12345678", "127.0.0.2", 0, 0 } };
    // The one tree shared by TcpIp, Broadcast and DeviceFinder, and read by the test.
    juce::ValueTree state { "ZARNOV" };
    std::unique_ptr<VRN::TcpIp> tcpIp;
    std::unique_ptr<VRN::Broadcast> broadcast;
    std::unique_ptr<VRN::DeviceFinder> finder;
};
} // namespace

TEST_F (DeviceFinderTest, ConstructionAppendsOneEmptyNameListThatStays)
{
    // The name list must be empty and must be the tree's last child.
    EXPECT_EQ (state.getChildWithName (DNAME_ARRAY).getNumChildren(), 0);
    EXPECT_EQ (state.indexOf (state.getChildWithName (DNAME_ARRAY)), state.getNumChildren() - 1);

    // Destroying the finder does not remove the list from the tree.
    finder.reset();
    EXPECT_TRUE (state.getChildWithName (DNAME_ARRAY).isValid());
}

// The stored address answers, and no SERIAL is set, so the finder accepts the unit without a
// broadcast and publishes these properties in this order.
TEST_F (DeviceFinderTest, StoredUnitConfirmedIsPublishedWithoutABroadcast)
{
    PostRecorder recorder (state);

    EXPECT_EQ (offMessageThread ([&] { return finder->findDevice(); }), 1);

    EXPECT_EQ (recorder.changes, texts ({ "SEARCHING_DEVICE_NUMBER=1", "SERIAL=ZN12345678",
                                                      "DEVICE_PORT=" + juce::String (unit.dataPort()), "DEVICE_FINDER=false",
                                                      "CONNECTION=true", "DEVICE_CHECKER=false", "DEVICE_FINDER_RESULT=1",
                                                      "DEVICE_FINDER_SEARCHING=false" }));
    // CONNECTION is stored as a bool, not as the discovery's int.
    EXPECT_TRUE (state[CONNECTION].isBool());
    EXPECT_FALSE (state.hasProperty (BROADCAST)) << "no discovery for a confirmed unit";
    EXPECT_EQ (finderLog(), logLine (35, "Device gefunden ", 161));
}

TEST_F (DeviceFinderTest, FailedStoredUnitWithoutABroadcastAddressEndsTheSearchEmptyHanded)
{
    // Every case ends with -1. What differs is whether DEVICE_IP is cleared, what is logged and
    // how many pages the unit served.
    struct Case
    {
        const char* what;
        bool storedAddress;
        const char* serial;
        const char* model;
        UnitFault fault;
        std::string log;
        bool forgetsAddress;
        // Counted from the simulated unit's request record after the search.
        int requests; // pages the unit was asked for
    };

    const juce::String shortPage = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nZARNOV SNR: \"ZN12345678\"";
    const auto wrongUnit = logLine (121, "Could load a ip and a device is answering but has not the right device name or serial number", 400);
    // A matching model with another serial costs one page and logs nothing. Another model costs
    // two pages and logs the wrong-unit line. A page too short to hold a serial logs three errors
    // and clears DEVICE_IP.
    const Case cases[] = {
        { "no stored address", false, "", "ZARNOV", UnitFault::none, {}, false, 0 },
        { "a refusing unit", true, "", "ZARNOV", UnitFault::refuseConnections, {}, false, 0 },
        { "the right model with another serial", true, "ZNOTHER000", "ZARNOV", UnitFault::none, {}, false, 1 },
        { "another model", true, "", "OTHER", UnitFault::none, wrongUnit, false, 2 },
        { "a short page without a serial", true, "", "ZARNOV", UnitFault::shortDinfo,
          logLine (101, "Error in CheckRightDevice, length is " + juce::String (shortPage.length()) + " returned = " + shortPage + " 1", 449)
              + wrongUnit
              + logLine (101, "Error in GetSerialFromDevice, length is " + juce::String (shortPage.length()) + " returned = " + shortPage + " 1", 87),
          true, 2 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Listens on the fixture unit's HTTP port at its own address, since HTTP_PORT in the state
        // holds that port.
        SimulatedUnit asked (SimulatedUnit::Config { c.model, "ZN12345678", "127.0.0.3", unit.httpPort(), 0 });
        ASSERT_TRUE (asked.start());
        asked.setFault (c.fault);

        // An empty address stands for "no stored address".
        const juce::String storedAddress = c.storedAddress ? asked.address() : "";
        state.setProperty (DEVICE_IP, storedAddress, nullptr);
        state.setProperty (SERIAL, c.serial, nullptr);
        // A ValueTree only notifies when a value changes, so these are removed so that each case's
        // recorder sees them set again.
        state.removeProperty (SEARCHING_DEVICE_NUMBER, nullptr);
        state.removeProperty (DEVICE_FINDER_SEARCHING, nullptr);
        home.folder().getChildFile (".local/share").deleteRecursively();
        // Created after the resets, so the resets are not recorded.
        PostRecorder recorder (state);

        EXPECT_EQ (offMessageThread ([&] { return finder->findDevice(); }), -1);

        auto expectedPosts = juce::StringArray ({ "SEARCHING_DEVICE_NUMBER=1", "DEVICE_FINDER_SEARCHING=false" });
        if (c.forgetsAddress)
            expectedPosts.insert (1, "DEVICE_IP=");

        EXPECT_EQ (recorder.changes, expectedPosts);
        EXPECT_EQ (state[DEVICE_IP].toString(), c.forgetsAddress ? juce::String() : storedAddress);
        EXPECT_EQ (finderLog(), c.log);
        EXPECT_EQ ((int) asked.requests().size(), c.requests);
    }
}

// The stored address is empty, and Broadcast has no address to send to.
TEST_F (DeviceFinderTest, ServerWithSeveralPluginsBroadcastsOnceMoreAfterAFailedSearch)
{
    state.setProperty (DEVICE_IP, juce::String(), nullptr);

    // Each tuple is SERVER, PLUGIN_COUNT, and the expected number of discovery passes. Only a
    // server with two plugins searches twice.
    for (auto [server, pluginCount, cycles] : { std::tuple { false, 2, 1 }, std::tuple { true, 1, 1 }, std::tuple { true, 2, 2 } })
    {
        SCOPED_TRACE ("SERVER " + juce::String ((int) server) + ", PLUGIN_COUNT " + juce::String (pluginCount));
        home.folder().getChildFile (".local/share").deleteRecursively();
        state.setProperty (SERVER, server, nullptr);
        state.setProperty (PLUGIN_COUNT, pluginCount, nullptr);

        EXPECT_EQ (offMessageThread ([&] { return finder->findDevice(); }), -1);
        // The finder writes no line of its own here, so every line left in the log is a discovery
        // start line, one per pass.
        EXPECT_EQ (TestSupport::diagnosticLogLines ("ZARNOV").size(), cycles) << "one start line per discovery pass";
    }
}

// The finder reads the serial only from pages of at least 200 characters, counted in characters
// rather than bytes.
TEST_F (DeviceFinderTest, SerialIsReadFromPagesOfTwoHundredCharactersOrMore)
{
    const std::string marker = "ZARNOV <p>SNR: \"ZN00000042\"</p>";

    struct Case
    {
        const char* what;
        std::string response;
        const char* serial;
        // Names the source line of the expected error log entry.
        int logLine; // 0: none
    };

    // Four "é" add four bytes, so 199 characters become 203 bytes and are still refused. "Error
    // 404" in the body refuses the page, but a 404 inside "1404" does not. An empty serial between
    // the quotes is returned as "". A missing marker or closing quote gives "Error" with nothing
    // logged.
    const Case cases[] = {
        { "199 characters", pageOfLength (199, marker), "Error", 87 },
        { "200 characters", pageOfLength (200, marker), "ZN00000042", 0 },
        { "200 characters in more bytes", pageOfLength (200, marker + "\xc3\xa9\xc3\xa9"), "ZN00000042", 0 },
        { "199 characters in 203 bytes", pageOfLength (199, marker + "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"), "Error", 87 },
        { "Error 404 in the page", pageOfLength (300, marker + " Error 404"), "Error", 81 },
        { "404 elsewhere", pageOfLength (300, "Content-Length: 1404 " + marker), "ZN00000042", 0 },
        { "an empty serial", pageOfLength (300, "ZARNOV SNR: \"\" rest"), "", 0 },
        { "no marker", pageOfLength (300, "ZARNOV SNR \"ZN00000042\""), "Error", 0 },
        { "no closing quote", pageOfLength (300, "ZARNOV SNR: \"ZN00000042"), "Error", 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        home.folder().getChildFile (".local/share").deleteRecursively();
        unit.setResponseOverride ("/dinfo", c.response);

        // Called directly on the test thread, with no search around it.
        EXPECT_EQ (finder->GetSerialFromDevice (unit.address()), juce::String (c.serial));

        const auto page = juce::String::fromUTF8 (c.response.data(), (int) c.response.size());
        // The length entry reports 199 even for the 203-byte page and quotes the whole page,
        // decoded from UTF-8.
        const auto expectedLog = c.logLine == 81 ? logLine (101, "Error in GetSerialFromDevice, find 404 1", 81)
                               : c.logLine == 87 ? logLine (101, "Error in GetSerialFromDevice, length is 199 returned = " + page + " 1", 87)
                                                 : std::string();
        EXPECT_EQ (finderLog(), expectedLog);
    }

    // No connection also gives "Error".
    unit.setFault (UnitFault::refuseConnections);
    EXPECT_EQ (finder->GetSerialFromDevice (unit.address()), "Error");
}

// The expected results are: 1 when the model matches and the serial matches or none is expected; 2
// when the serial differs, even with no model name to look for; -1 for another model; -2 when the
// unit refuses connections.
TEST_F (DeviceFinderTest, RightDeviceByModelNameAndSerial)
{
    struct Case
    {
        const char* what;
        const char* deviceName;
        const char* serial;
        int expected;
    };

    const Case cases[] = {
        { "right unit", "ZARNOV", "ZN12345678", 1 },
        { "no expected serial", "ZARNOV", "", 1 },
        { "another serial", "ZARNOV", "ZN87654321", 2 },
        { "another model", "OTHERMODEL", "ZN12345678", -1 },
        { "no model name to look for", "", "ZN87654321", 2 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        state.setProperty (DEVICE_NAME, c.deviceName, nullptr);
        state.setProperty (SERIAL, c.serial, nullptr);
        EXPECT_EQ (finder->CheckRightDevice(), c.expected);
    }

    unit.setFault (UnitFault::refuseConnections);
    EXPECT_EQ (finder->CheckRightDevice(), -2);
}

// Only a 404 status line or an "Error 404" text refuses the page. A 404 inside the serial or
// inside a Content-Length value does not.
TEST_F (DeviceFinderTest, RightDeviceRefusesANotFoundPageButNotA404ElsewhereInTheAnswer)
{
    // Each page is long enough and names the model and the expected serial, so
    // only the not-found test can refuse it.
    const std::string body = "<html><body><h1>Varnholt Audio Works ZARNOV</h1><p>SNR: \"ZN00404000\"</p>"
                             "<p>Firmware 2.5.0, a page of device information long enough to be read.</p></body></html>";
    struct Case
    {
        const char* what;
        std::string response;
        int expected;
    };

    const Case cases[] = {
        { "a serial holding 404", "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n" + body, 1 },
        { "a length of 1404", "HTTP/1.1 200 OK\r\nContent-Length: 1404\r\nConnection: close\r\n\r\n" + body, 1 },
        { "a length of 404", "HTTP/1.1 200 OK\r\nContent-Length: 404\r\nConnection: close\r\n\r\n" + body, 1 },
        { "a not-found status", "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n" + body, -1 },
        { "a not-found page", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n<title>Error 404</title>" + body, -1 },
    };

    state.setProperty (SERIAL, "ZN00404000", nullptr);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        home.folder().getChildFile (".local/share").deleteRecursively();
        unit.setResponseOverride ("/dinfo", c.response);

        EXPECT_EQ (finder->CheckRightDevice(), c.expected);
        // Every refusal logs the same "find 404" entry.
        EXPECT_EQ (finderLog(), c.expected == 1 ? std::string() : logLine (101, "Error in CheckRightDevice, find 404", 441));
    }

    // The simulated unit's own not-found answer, rather than a written-out one.
    unit.setResponseOverride ("/dinfo", unit.notFoundResponse ("/dinfo"));
    EXPECT_EQ (finder->CheckRightDevice(), -1) << "the unit's own not-found page";
}

// A page one character short is refused, and the finder makes one extra connection to check the
// unit.
TEST_F (DeviceFinderTest, RightDeviceRefusesAShortPageAfterAConnectionCheck)
{
    const auto page = pageOfLength (199, "ZARNOV SNR: \"ZN12345678\"");
    unit.setResponseOverride ("/dinfo", page);
    unit.clearRequests();
    const auto connectionsBefore = unit.acceptedConnections();

    EXPECT_EQ (finder->CheckRightDevice(), -1);

    EXPECT_EQ (finderLog(), logLine (101, "Error in CheckRightDevice, length is 199 returned = " + juce::String (page) + " 1", 449));
    // The unit may count the check's connection after CheckRightDevice returns, so this polls for
    // up to 2 s before the exact count is tested.
    TestSupport::runMessageLoopUntil ([&] { return unit.acceptedConnections() - connectionsBefore >= 2; }, 2000);
    EXPECT_EQ (unit.acceptedConnections() - connectionsBefore, 2) << "the request and one connection check";
}

TEST_F (DeviceFinderTest, DataPortIsReadFromTheInfoPage)
{
    struct Case
    {
        const char* what;
        std::string response; // empty: the unit's own page
        UnitFault fault;
        int expected;
        // DEVICE_PORT starts at 77 so a case that leaves it alone can be told apart from one that
        // writes 0 or -1.
        int published; // DEVICE_PORT afterwards; it starts at 77
    };

    // At most five digits are read (123456 gives 12345). Text that is not a number gives 0 and
    // publishes it. An empty value gives 0 but keeps 77. A missing key or a server error gives -1
    // and keeps 77. No answer gives -1 and publishes it.
    const Case cases[] = {
        { "the unit's own page", {}, UnitFault::none, (int) unit.dataPort(), (int) unit.dataPort() },
        { "a comma after the number", "HTTP/1.1 200 OK\r\n\r\n{\"port\": 8000, \"x\": 1}", UnitFault::none, 8000, 8000 },
        { "five digits and more", "HTTP/1.1 200 OK\r\n\r\n{\"port\": 123456}", UnitFault::none, 12345, 12345 },
        { "letters", "HTTP/1.1 200 OK\r\n\r\n{\"port\": \"none\"}", UnitFault::none, 0, 0 },
        { "the number at the very end", "HTTP/1.1 200 OK\r\n\r\n\"port\": 12", UnitFault::none, 12, 12 },
        { "nothing after port", "HTTP/1.1 200 OK\r\n\r\n\"port\": ", UnitFault::none, 0, 77 },
        { "no port", "HTTP/1.1 200 OK\r\n\r\n{\"data\": 9000}", UnitFault::none, -1, 77 },
        { "port at the start", "port\": 9000", UnitFault::none, -1, 77 },
        { "a server error", {}, UnitFault::serverErrorInfo, -1, 77 },
        { "no answer", {}, UnitFault::refuseConnections, -1, -1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Clears the previous case's page so the unit's own page is served when the case has none.
        unit.clearResponseOverrides();
        if (! c.response.empty())
            unit.setResponseOverride ("/info", c.response);
        unit.setFault (c.fault);
        state.setProperty (DEVICE_PORT, 77, nullptr);

        EXPECT_EQ (finder->getPortFromInfo (unit.address()), c.expected);
        EXPECT_EQ ((int) state[DEVICE_PORT], c.published);
    }
}

TEST_F (DeviceFinderTest, ReachableUnitAnswersTheFirstProbe)
{
    const auto before = unit.acceptedConnections();
    // Run on the test thread; the probe does not need the message loop.
    EXPECT_EQ (finder->isDeviceReachable(), 1);
    TestSupport::runMessageLoopUntil ([&] { return unit.acceptedConnections() - before >= 1; }, 2000);
    // The extra 50 ms lets a second probe, had one been made, be counted too.
    TestSupport::runMessageLoopFor (50);
    EXPECT_EQ (unit.acceptedConnections() - before, 1) << "one probe is enough";

    unit.setFault (UnitFault::refuseConnections);
    EXPECT_EQ (finder->isDeviceReachable(), -1) << "three refused tries";
}

//==============================================================================
namespace
{

// Uses the real Broadcast and its default address table on the test network. No address is stored,
// so every search starts with discovery. Units are added per test.
class NetDeviceFinderTest : public TestSupport::NetworkTest
{
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();

        // A skipped base setup builds nothing. TearDown then resets empty pointers, which does
        // nothing.
        if (IsSkipped())
            return;

        state.setProperty (DEVICE_NAME, "ZARNOV", nullptr);
        state.setProperty (HTTP_PORT, 8080, nullptr);
        state.setProperty (DEVICE_IP, juce::String(), nullptr);
        tcpIp = std::make_unique<VRN::TcpIp> ("ZARNOV", state);
        broadcast = std::make_unique<VRN::Broadcast> ("ZARNOV", state);
        finder = std::make_unique<VRN::DeviceFinder> (tcpIp.get(), broadcast.get(), state);
    }

    void TearDown() override
    {
        finder.reset();
        broadcast.reset();
        tcpIp.reset();
        units.clear();
    }

    // Each NetUnit is held by a unique_ptr, so the returned reference stays valid when later
    // push_backs reallocate the vector.
    NetUnit& addUnit (const TestNetwork::UnitPlace& place, const std::string& serial)
    {
        units.push_back (std::make_unique<NetUnit> (place, serial));
        EXPECT_TRUE (units.back()->started) << "the unit at " << place.address << " did not start";
        return *units.back();
    }

    // The serials of the SERIAL_ARRAY children, in order.
    juce::StringArray otherSerials() const
    {
        juce::StringArray serials;

        // Iterates the root's direct children, taking SERIAL from the SERIAL_ARRAY_ITEM inside
        // each SERIAL_ARRAY child.
        for (const auto& child : state)
            if (child.hasType (SERIAL_ARRAY))
                serials.add (child.getChildWithName (SERIAL_ARRAY_ITEM)[SERIAL].toString());

        return serials;
    }

    TestSupport::TemporaryHome home;
    juce::ValueTree state { "ZARNOV" };
    std::unique_ptr<VRN::TcpIp> tcpIp;
    std::unique_ptr<VRN::Broadcast> broadcast;
    std::unique_ptr<VRN::DeviceFinder> finder;
    std::vector<std::unique_ptr<NetUnit>> units;
};
} // namespace

// The expected serial does not match, but as the only unit found the unit is still taken, and its
// serial replaces the expected one.
TEST_F (NetDeviceFinderTest, OnlyUnitFoundByBroadcastIsTakenWhateverItsSerial)
{
    auto& a = addUnit (TestNetwork::b1, "ZNB0000001");
    state.setProperty (SERIAL, "ZNEXPECTED", nullptr);
    PostRecorder recorder (state);

    EXPECT_EQ (offMessageThread ([&] { return finder->findDevice(); }), 1);

    // CONNECTION=1 is the discovery job's int, CONNECTION=true the finder's bool.
    EXPECT_EQ (recorder.changes, texts ({ "SEARCHING_DEVICE_NUMBER=1", "CONNECTION=1", "DEVICE_IP=10.91.2.11", "SERIAL=ZNB0000001",
                                                      "DEVICE_PORT=" + juce::String (a.unit.dataPort()), "DEVICE_FINDER=false",
                                                      "CONNECTION=true", "DEVICE_FINDER_RESULT=1", "DEVICE_FINDER_SEARCHING=false" }));
    // TcpIp keeps the chosen unit's address.
    EXPECT_EQ (tcpIp->getSlaveConnectedIp(), "10.91.2.11");
    EXPECT_EQ (finderLog(), logLine (35, " Mit Broadcast Device gefunden ", 184));
}

// The discovery's posts land, but the refused unit publishes no port, no CONNECTION=true and no
// DEVICE_FINDER_RESULT.
TEST_F (NetDeviceFinderTest, OnlyUnitFoundButNotReachableEndsTheSearchWithoutAUnit)
{
    auto& a = addUnit (TestNetwork::a1, "ZNA0000001");
    a.unit.setFault (UnitFault::refuseConnections);
    PostRecorder recorder (state);

    EXPECT_EQ (offMessageThread ([&] { return finder->findDevice(); }), -1);

    EXPECT_EQ (recorder.changes, juce::StringArray ({ "SEARCHING_DEVICE_NUMBER=1", "SERIAL=ZNA0000001", "CONNECTION=1",
                                                      "DEVICE_IP=10.91.1.11", "DEVICE_FINDER_SEARCHING=false" }));
}

TEST_F (NetDeviceFinderTest, SeveralUnitsAreChosenByTheExpectedSerial)
{
    // The later units answer later, so that the reply order is known.
    addUnit (TestNetwork::a1, "ZNA0000001");
    // a1 answers at once. b1 answers 150 ms late and a3 300 ms late, so replies arrive in the
    // order a1, b1, a3.
    for (auto [place, serial, delayMs] : { std::tuple { TestNetwork::b1, "ZNB0000002", 150 }, std::tuple { TestNetwork::a3, "ZNA0000003", 300 } })
    {
        auto& later = addUnit (place, serial);
        later.discovery->setFault (DiscoveryFault::lateReply);
        later.discovery->setLateReplyDelay (std::chrono::milliseconds (delayMs));
    }

    struct Case
    {
        const char* what;
        const char* expectedSerial;
        const char* chosenIp;     // nullptr: none chosen
        juce::StringArray others; // SERIAL_ARRAY children after this search, one per unit passed over so far
    };

    // The cases run in order on one finder and one tree, so passed-over units add up. A repeated
    // search that passes over all three leaves three entries, not six. With no expected serial,
    // the first reply wins.
    const Case cases[] = {
        { "the second has it", "ZNB0000002", "10.91.2.11", { "ZNA0000001" } },
        { "the third has it", "ZNA0000003", "10.91.1.13", { "ZNA0000001", "ZNB0000002" } },
        { "none has it", "ZNX0000009", nullptr, { "ZNA0000001", "ZNB0000002", "ZNA0000003" } },
        { "none has it, again", "ZNX0000009", nullptr, { "ZNA0000001", "ZNB0000002", "ZNA0000003" } },
        { "no expected serial: the first", "", "10.91.1.11", { "ZNA0000001", "ZNB0000002", "ZNA0000003" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Resets the published properties so each case's checks see only its own search.
        // SERIAL_ARRAY children are kept on purpose.
        for (auto property : { DEVICE_IP, SEARCHING_DEVICE_NUMBER, DEVICE_PORT, DEVICE_FINDER, CONNECTION,
                               DEVICE_FINDER_RESULT, DEVICE_FINDER_SEARCHING, SERIAL_ALERT_WRONG_SERIAL })
            state.removeProperty (property, nullptr);
        state.setProperty (SERIAL, c.expectedSerial, nullptr);

        // findDevice returns 1 even when no unit matches. The miss shows as
        // SERIAL_ALERT_WRONG_SERIAL with DEVICE_IP removed.
        EXPECT_EQ (offMessageThread ([&] { return finder->findDevice(); }), 1);

        EXPECT_EQ (otherSerials(), c.others);
        EXPECT_EQ ((int) state[DEVICE_FINDER_RESULT], 1);
        EXPECT_FALSE ((bool) state[DEVICE_FINDER_SEARCHING]);

        if (c.chosenIp != nullptr)
        {
            EXPECT_EQ (state[DEVICE_IP].toString(), c.chosenIp);
            EXPECT_TRUE (state[CONNECTION].isBool() && (bool) state[CONNECTION]);
            EXPECT_GT ((int) state[DEVICE_PORT], 0);
            EXPECT_FALSE (state.hasProperty (SERIAL_ALERT_WRONG_SERIAL));
        }
        else
        {
            EXPECT_FALSE (state.hasProperty (DEVICE_IP));
            EXPECT_TRUE ((bool) state[SERIAL_ALERT_WRONG_SERIAL]);
            EXPECT_FALSE (state[CONNECTION].isBool()) << "only the discovery's int 1";
        }
    }
}

TEST_F (NetDeviceFinderTest, SeveralUnitsWithoutAReadableSerialChooseNone)
{
    // Neither unit serves a readable serial: one gives a short page and the other a not-found
    // page.
    addUnit (TestNetwork::a1, "ZNA0000001").unit.setFault (UnitFault::shortDinfo);
    addUnit (TestNetwork::a2, "ZNA0000002").unit.setFault (UnitFault::notFoundDinfo);

    // With the message thread busy the discovery's SERIAL post has not landed
    // when the finder reads SERIAL, which stays empty.
    EXPECT_EQ (offBusyMessageThread ([&] { return finder->searchViaBroadcast(); }), 10);
    // Neither unit is remembered as passed over.
    EXPECT_EQ (otherSerials().size(), 0);

    state.setProperty (SERIAL, "ZNA0000001", nullptr);
    // With SERIAL set, the same search returns 12 instead of 10, and still remembers no unit.
    EXPECT_EQ (offMessageThread ([&] { return finder->searchViaBroadcast(); }), 12);
    EXPECT_EQ (otherSerials().size(), 0);
}

TEST_F (NetDeviceFinderTest, NoUnitAnsweringEndsWithResultMinusOne)
{
    PostRecorder recorder (state);

    // No unit answers the broadcast, so the search publishes DEVICE_FINDER_RESULT=-1.
    EXPECT_EQ (offMessageThread ([&] { return finder->findDevice(); }), -1);

    EXPECT_EQ (recorder.changes, juce::StringArray ({ "SEARCHING_DEVICE_NUMBER=1", "DEVICE_FINDER=false", "DEVICE_FINDER_RESULT=-1",
                                                      "DEVICE_FINDER_SEARCHING=false" }));
}

TEST_F (NetDeviceFinderTest, UnreachableStoredUnitIsTriedThreeTimesThenTheSearchBroadcasts)
{
    addUnit (TestNetwork::a2, "ZNA0000002");
    // Nothing answers at the stored address, so the three tries use up time before discovery finds
    // a2. Hence the 40 s limit.
    state.setProperty (DEVICE_IP, TestNetwork::silentAddress, nullptr);
    state.setProperty (SERIAL, "ZNA0000002", nullptr);

    EXPECT_EQ (offMessageThread ([&] { return finder->findDevice(); }, 40000), 1);

    EXPECT_EQ (state[DEVICE_IP].toString(), "10.91.1.12");
    // Only the broadcast success line is logged.
    EXPECT_EQ (finderLog(), logLine (35, " Mit Broadcast Device gefunden ", 184));
}

TEST_F (DeviceFinderTest, AReplacedStateTreeIsSeenAtOnce)
{
    juce::ValueTree replacement ("ZARNOV");
    replacement.setProperty (DEVICE_NAME, "ZARNOV", nullptr);
    replacement.setProperty (DEVICE_IP, "127.0.0.9", nullptr);
    // ValueTree assignment makes the fixture's state refer to the new tree's shared data. The
    // finder is expected to read the new address on its next call.
    state = replacement; // as a restored host state replaces the processor's tree

    EXPECT_EQ (finder->isDeviceReachable(), -1) << "nothing listens at the new tree's address";

    // checkStoredIp posts to the tree, so it runs off the message thread.
    state.setProperty (DEVICE_IP, juce::String (unit.address()), nullptr);
    EXPECT_EQ (offMessageThread ([&] { return finder->checkStoredIp(); }), 1);
}

// Calls the static rememberOtherUnit directly on a bare tree, with no search.
TEST_F (DeviceFinderTest, AThousandSearchesPassingOverTheSameUnitsLeaveOneEntryEach)
{
    juce::ValueTree root ("ZARNOV");
    const auto searchOnce = [&]
    {
        for (auto serial : { "ZNA0000001", "ZNB0000002" })
            VRN::DeviceFinder::rememberOtherUnit (root, serial);
    };

    searchOnce();
    const auto afterOne = root.toXmlString();

    // Adding the same two serials another 999 times must add no children and change no value.
    for (int i = 1; i < 1000; ++i)
        searchOnce();

    EXPECT_EQ (root.getNumChildren(), 2);
    EXPECT_EQ (root.toXmlString(), afterOne);
}
