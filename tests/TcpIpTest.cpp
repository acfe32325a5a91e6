/*
 * Drives VRN::TcpIp against a SimulatedUnit on a loopback address. The tests check the exact bytes
 * the client sends and what httpGet, sendRequest and lastResponse give under each fault the unit
 * can stage. They also check how long failures take, the cut on oversized replies, and how the
 * client reacts to its state tree. SetUp starts the unit and writes DEVICE_NAME, HTTP_PORT and
 * DEVICE_IP before building the client, because the HTTP port is read once at construction. Some
 * tests then change the tree and run the message loop until a posted change lands.
 */
#include "device/StateIdentifiers.h"
#include "simulated_unit/SimulatedUnit.h"
#include "support/LogFiles.h"
#include "support/MessageLoop.h"
#include "support/TemporaryHome.h"
#include "vrn_tcp_ip/vrn_tcp_ip.h"

#include <gtest/gtest.h>

#include <thread>

using namespace StateIdentifiers;
using namespace TestSupport;
using namespace std::chrono_literals;

namespace
{
using Clock = std::chrono::steady_clock;

long long millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - start).count();
}

class TcpIpTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (unit.start()) << "cannot listen on " << unit.address();
        state.setProperty (DEVICE_NAME, "ZARNOV", nullptr);
        state.setProperty (HTTP_PORT, (int) unit.httpPort(), nullptr);
        state.setProperty (DEVICE_IP, juce::String (unit.address()), nullptr);
        client = std::make_unique<VRN::TcpIp> ("ZARNOV", state);
    }

    juce::String host() const { return unit.address(); }

    TemporaryHome home;
    SimulatedUnit unit;
    juce::ValueTree state { "ZARNOV" };
    std::unique_ptr<VRN::TcpIp> client;
};

struct FaultCase
{
    const char* name;
    UnitFault fault;
    const char* path;
    int expectedResult;
    bool expectError;                 // httpGet gives "Error"
    // Builds the text the client should return from the running unit, so the serial and port in
    // the page match it.
    std::string (*expectedText) (const SimulatedUnit&);
};

std::string nothing (const SimulatedUnit&) { return {}; }
std::string dinfoPage (const SimulatedUnit& unit) { return unit.dinfoResponse(); }
std::string infoPage (const SimulatedUnit& unit) { return unit.infoResponse(); }
} // namespace

TEST_F (TcpIpTest, RequestGoesOutByteForByte)
{
    EXPECT_EQ (client->httpGet ("/info", host()), juce::String (unit.infoResponse()));

    const auto requests = unit.requests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].bytes, "GET /info HTTP/1.1\r\nHost: 127.0.0.2\r\nConnection: close\r\n\r\n");
}

TEST_F (TcpIpTest, ResultsAgainstEachFaultOfTheUnit)
{
    // Pages that fail the unit's own checks still come back as they came:
    // judging them is the reader's business.
    const FaultCase cases[] = {
        { "well unit", UnitFault::none, "/dinfo", 1, false, dinfoPage },
        { "refusing unit", UnitFault::refuseConnections, "/dinfo", -6, true, nothing },
        { "closes without a byte", UnitFault::closeWithoutAByte, "/dinfo", 1, false, nothing },
        { "never answers", UnitFault::acceptAndNeverAnswer, "/dinfo", 1, false, nothing },
        { "answers slowly", UnitFault::answerSlowly, "/info", 1, false, infoPage },
        { "keeps the connection open", UnitFault::keepOpenAfterAnswer, "/info", 1, false, infoPage },
        { "short dinfo", UnitFault::shortDinfo, "/dinfo", 1, false,
          [] (const SimulatedUnit& u) { return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nZARNOV SNR: \"" + u.config().serial + "\""; } },
        { "dinfo not found", UnitFault::notFoundDinfo, "/dinfo", 1, false,
          [] (const SimulatedUnit&) { return SimulatedUnit::notFoundResponse ("/dinfo"); } },
        { "info server error", UnitFault::serverErrorInfo, "/info", 1, false,
          [] (const SimulatedUnit&) { return std::string ("HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/plain\r\n"
                                                          "Content-Length: 21\r\nConnection: close\r\n\r\nInternal Server Error"); } },
    };

    // Set once for every case; 500 ms is well below the two-second read bound checked further
    // down, so the slow case still returns the full info page.
    unit.setAnswerDelay (500ms);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        unit.setFault (c.fault);
        const auto expected = juce::String (c.expectedText (unit));

        // Seeding lastResponse shows whether a call overwrote it. In the refused case
        // (expectError) it must stay "before"; in every other case it must take the page, or the
        // empty text.
        client->setLastResponse ("before");
        const auto text = client->httpGet (c.path, host());
        EXPECT_EQ (text, c.expectError ? juce::String ("Error") : expected);
        EXPECT_EQ (client->lastResponse(), c.expectError ? juce::String ("before") : expected);

        client->setLastResponse ("before");
        // A connection that was made yields 1 even for silent, empty, 404 or 500 replies; only the
        // refusal gives -6.
        EXPECT_EQ (client->sendRequest (c.path, host()), c.expectedResult);
        EXPECT_EQ (client->lastResponse(), c.expectError ? juce::String ("before") : expected)
            << "a failed request leaves the last response alone";
    }
}

TEST_F (TcpIpTest, RefusedRequestFailsAtOnce)
{
    unit.setFault (UnitFault::refuseConnections);
    const auto start = Clock::now();
    EXPECT_EQ (client->sendRequest ("/dinfo", host()), -6);
    // A refusal comes back from connect at once, so the call must not spend the read's two-second
    // bound.
    EXPECT_LT (millisecondsSince (start), 1000);
}

TEST_F (TcpIpTest, SilentOrLingeringUnitEndsTheReadAfterTwoSeconds)
{
    for (auto fault : { UnitFault::acceptAndNeverAnswer, UnitFault::keepOpenAfterAnswer })
    {
        unit.setFault (fault);
        const auto start = Clock::now();
        client->httpGet ("/info", host());
        const auto elapsed = millisecondsSince (start);
        // A silent unit, and one that answers but keeps the socket open, both end only at the read
        // bound, so elapsed must fall between 1.9 and 4 seconds.
        EXPECT_GE (elapsed, 1900);
        EXPECT_LT (elapsed, 4000);
    }
}

TEST_F (TcpIpTest, LongAnswerArrivesWhole)
{
    std::string page = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";

    // Grows to just over 20000 bytes of numbered lines, so any lost or reordered chunk changes the
    // comparison.
    for (int i = 0; page.size() < 20000; ++i)
        page += "line " + std::to_string (i) + " of a long page\n";

    unit.setResponseOverride ("/dinfo", page);
    EXPECT_EQ (client->httpGet ("/dinfo", host()), juce::String (page));
}

TEST_F (TcpIpTest, OversizedAnswerIsCutAtOneMebibyteAndLeftUnread)
{
    unit.setFault (UnitFault::oversizedResponse);
    // 64 MiB is far beyond the bound, so the unit is still sending when the client stops reading.
    unit.setOversizedResponseSize (64 * 1024 * 1024);

    const auto text = client->httpGet ("/dinfo", host());
    EXPECT_EQ (text.getNumBytesAsUTF8(), (size_t) VRN::TcpIp::maximumResponseBytes);
    EXPECT_TRUE (text.startsWith ("HTTP/1.1 200 OK\r\n"));

    ASSERT_EQ (client->sendRequest ("/dinfo", host()), 1);
    EXPECT_EQ (client->lastResponse().getNumBytesAsUTF8(), (size_t) VRN::TcpIp::maximumResponseBytes);

    // Each request gets up to ten seconds for the unit to finish its answer before its flags are
    // read below.
    for (const auto& request : unit.requests())
    {
        ASSERT_TRUE (unit.requestLog().waitForAnswer (request.sequence, 10s));
    }

    for (const auto& request : unit.requests())
    {
        EXPECT_TRUE (request.responseCutShort) << "the client read on past its bound";
        // Socket buffers let the unit send more than the client read, but staying under 32 of the
        // 64 MiB shows the client stopped rather than draining the reply.
        EXPECT_LT (request.responseBytesSent, 32u * 1024 * 1024);
    }
}

TEST_F (TcpIpTest, CutNeverSplitsACharacter)
{
    // A body of three-byte characters whose cut at the bound falls inside one.
    std::string page = "HTTP/1.1 200 OK\r\n\r\n";

    // Whole characters are appended until the page passes the bound by at least 10 bytes, so the
    // client must cut somewhere inside this run.
    while (page.size() < (size_t) VRN::TcpIp::maximumResponseBytes + 10)
        page += "\xe2\x82\xac";

    unit.setResponseOverride ("/dinfo", page);
    const auto text = client->httpGet ("/dinfo", host());

    // The kept bytes must lie in the range bound minus 2 up to the bound: dropping a partial
    // character loses at most two bytes, and the text must end on a whole character.
    EXPECT_LE (text.getNumBytesAsUTF8(), (size_t) VRN::TcpIp::maximumResponseBytes);
    EXPECT_GT (text.getNumBytesAsUTF8(), (size_t) VRN::TcpIp::maximumResponseBytes - 3);
    EXPECT_TRUE (text.endsWith (juce::CharPointer_UTF8 ("\xe2\x82\xac")));
}

TEST_F (TcpIpTest, EmptyPathIsLoggedAndEmptyHostIsNot)
{
    // Both the empty-path and the empty-host calls give Error and -3 without ever connecting, but
    // only the two empty-path calls write a diagnostic entry.
    EXPECT_EQ (client->httpGet ("", host()), "Error");
    EXPECT_EQ (client->sendRequest ("", host()), -3);
    EXPECT_EQ (client->httpGet ("/dinfo", ""), "Error");
    EXPECT_EQ (client->sendRequest ("/dinfo", ""), -3);
    EXPECT_EQ (unit.acceptedConnections(), 0);

    const auto lines = diagnosticLogLines ("ZARNOV");
    ASSERT_EQ (lines.size(), 2) << lines.joinIntoString ("\n");
    // Entries are separated by ":::" and must match exactly, with httpGet's entry first and
    // sendRequest's second.
    EXPECT_EQ (lines[0], "202:::No webpage specified:::vrn_tcp_ip/TcpIp.cpp:::129:::");
    EXPECT_EQ (lines[1], "202:::No webpage specified:::vrn_tcp_ip/TcpIp.cpp:::193:::");
}

TEST_F (TcpIpTest, CheckConnectionAgainstTheUnit)
{
    EXPECT_EQ (client->checkConnection(), 1);
    // The unit's accept count is polled while the message loop runs, for up to 2 s, and no request
    // bytes may arrive.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return unit.acceptedConnections() == 1; }, 2000));
    EXPECT_TRUE (unit.requests().empty()) << "the check sends nothing";

    unit.setFault (UnitFault::acceptAndNeverAnswer);
    // Accepting the connection is enough for 1, since the check sends nothing to wait for an
    // answer to.
    EXPECT_EQ (client->checkConnection(), 1);

    unit.setFault (UnitFault::refuseConnections);
    const auto start = Clock::now();
    EXPECT_EQ (client->checkConnection(), 0);
    EXPECT_LT (millisecondsSince (start), 1000) << "a refusal must not wait for the 5 s bound";
}

TEST_F (TcpIpTest, CheckConnectionWithoutAUsableAddress)
{
    // An empty string, a non-address and an out-of-range octet must each fail fast with 0.
    for (auto* address : { "", "not an address", "127.0.0.300" })
    {
        SCOPED_TRACE (address);
        state.setProperty (DEVICE_IP, address, nullptr);
        const auto start = Clock::now();
        EXPECT_EQ (client->checkConnection(), 0);
        EXPECT_LT (millisecondsSince (start), 1000);
    }
}

TEST_F (TcpIpTest, HttpPortIsTakenOnceAtConstruction)
{
    juce::ValueTree bare { "ZARNOV" };
    VRN::TcpIp withoutPort ("ZARNOV", bare);
    // With no HTTP_PORT in the tree the client uses 80, and a port set afterwards is not picked
    // up.
    EXPECT_EQ (withoutPort.getHttpPort(), 80);

    bare.setProperty (HTTP_PORT, 8080, nullptr);
    EXPECT_EQ (withoutPort.getHttpPort(), 80);

    state.setProperty (HTTP_PORT, 1, nullptr);
    // SetUp built the client after writing the unit's real port, so port 1 written now still lets
    // the check reach the unit.
    EXPECT_EQ (client->checkConnection(), 1) << "a later HTTP_PORT changes nothing";
}

TEST_F (TcpIpTest, DeviceIpAnywhereInTheTreeMirrorsTheRootIntoSlaveConnectedIp)
{
    state.setProperty (DEVICE_IP, "127.0.0.7", nullptr);
    // Setting DEVICE_IP on the root copies it into SLAVE_CONNECTED_IP, both in the tree and in the
    // client's own copy.
    EXPECT_EQ (state[SLAVE_CONNECTED_IP].toString(), "127.0.0.7");
    EXPECT_EQ (client->getSlaveConnectedIp(), "127.0.0.7");

    juce::ValueTree child (DEVICE_IP);
    state.appendChild (child, nullptr);
    state.setProperty (DEVICE_IP, "127.0.0.8", nullptr);
    state.setProperty (SLAVE_CONNECTED_IP, "other", nullptr);
    child.setProperty (DEVICE_IP, "127.0.0.9", nullptr);
    // A DEVICE_IP change on a child still triggers the copy, but the value copied is the root's,
    // which overwrites the "other" written just before.
    EXPECT_EQ (state[SLAVE_CONNECTED_IP].toString(), "127.0.0.8");
}

TEST_F (TcpIpTest, SetIpOffTheMessageThreadIsPosted)
{
    std::thread other ([&] { client->setIp ("127.0.0.5"); });
    other.join();

    // The client's copy is updated on the calling thread inside setIp, while the tree write needs
    // the message loop to run.
    EXPECT_EQ (client->getSlaveConnectedIp(), "127.0.0.5") << "readable at once on any thread";
    EXPECT_TRUE (runMessageLoopUntil ([&] { return state[SLAVE_CONNECTED_IP].toString() == "127.0.0.5"; }, 2000));
}

TEST_F (TcpIpTest, TcpQuitSetsTcpExit)
{
    state.setProperty (TCP_QUIT, true, nullptr);
    // Checked straight after setProperty, with no message loop run, so TCP_EXIT is set within the
    // property-change call itself.
    EXPECT_TRUE ((bool) state[TCP_EXIT]);
}

TEST_F (TcpIpTest, ReplacedStateIsSeenAtOnce)
{
    SimulatedUnit second (SimulatedUnit::Config { "ZARNOV", "ZN00000002", "127.0.0.3", unit.httpPort(), 0 });
    ASSERT_TRUE (second.start());

    unit.setFault (UnitFault::refuseConnections);
    EXPECT_EQ (client->checkConnection(), 0);

    juce::ValueTree replacement { "ZARNOV" };
    replacement.setProperty (DEVICE_IP, "127.0.0.3", nullptr);
    state = replacement;

    EXPECT_EQ (client->checkConnection(), 1);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return second.acceptedConnections() == 1; }, 2000));
}
