// The fixture itself: every other network test trusts what it says.

#include "simulated_unit/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <thread>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace TestSupport;
using namespace std::chrono_literals;

namespace
{
// Refused only when connect reports ECONNREFUSED; any other connect failure is counted as
// timedOut.
enum class Outcome { answered, refused, timedOut };

struct Exchange
{
    // Starts as timedOut, so each early return in exchange reports a time-out unless the outcome
    // is set.
    Outcome outcome = Outcome::timedOut;
    std::string response;
};

// A plain client, independent of the code under test.
Exchange exchange (const std::string& address, std::uint16_t port, const std::string& request, int timeoutMs = 2000)
{
    Exchange result;
    FileDescriptor socket (::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in target {};
    makeAddress (address, port, target);

    if (::connect (socket.get(), reinterpret_cast<sockaddr*> (&target), sizeof (target)) != 0)
    {
        result.outcome = errno == ECONNREFUSED ? Outcome::refused : Outcome::timedOut;
        return result;
    }

    // A short or failed send returns with the outcome still timedOut and an empty response.
    if (::send (socket.get(), request.data(), request.size(), MSG_NOSIGNAL) != (ssize_t) request.size())
        return result;

    char buffer[65536];

    // Reads until the peer closes. Each wait is bounded by timeoutMs on its own, so a slow trickle
    // of data can take longer than timeoutMs in total.
    for (;;)
    {
        pollfd entry { socket.get(), POLLIN, 0 };

        // No data within timeoutMs, or a poll error, returns as timedOut, keeping whatever bytes
        // had already arrived.
        if (::poll (&entry, 1, timeoutMs) <= 0)
            return result;

        const auto received = ::recv (socket.get(), buffer, sizeof (buffer), 0);

        // Zero means the server closed the connection, and this break is the only way to reach
        // answered; a recv error also ends here as answered.
        if (received <= 0)
            break;

        result.response.append (buffer, (size_t) received);
    }

    result.outcome = Outcome::answered;
    return result;
}

std::string getRequest (const std::string& path, const std::string& host)
{
    // Connection: close asks the server to end its reply by closing, which is the event the read
    // loop in exchange waits for.
    return "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
}

class SimulatedUnitTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (unit.start()) << "cannot listen on " << unit.address(); }

    Exchange get (const std::string& path, int timeoutMs = 2000)
    {
        return exchange (unit.address(), unit.httpPort(), getRequest (path, unit.address()), timeoutMs);
    }

    // The serial given here is the one the dinfo and fault tests search for in replies.
    SimulatedUnit unit { SimulatedUnit::Config { "ZARNOV", "ZN12345678", "127.0.0.2", 0, 0 } };
};
} // namespace

TEST_F (SimulatedUnitTest, DinfoPageIsLongAndNamesModelAndSerial)
{
    const auto reply = get ("/dinfo");

    ASSERT_EQ (reply.outcome, Outcome::answered);
    // The page must equal dinfoResponse exactly and also pass its own checks, so a wrong page
    // cannot be hidden by the unit and the test agreeing on it.
    EXPECT_EQ (reply.response, unit.dinfoResponse());
    EXPECT_EQ (reply.response.rfind ("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_GT (reply.response.size(), 200u);
    EXPECT_NE (reply.response.find ("ZARNOV"), std::string::npos);
    EXPECT_NE (reply.response.find ("SNR: \"ZN12345678\""), std::string::npos);
    EXPECT_EQ (reply.response.find ("404"), std::string::npos) << reply.response;
}

TEST_F (SimulatedUnitTest, InfoPageNamesTheDataPort)
{
    const auto reply = get ("/info");

    ASSERT_EQ (reply.outcome, Outcome::answered);
    ASSERT_NE (unit.dataPort(), 0);
    const auto expected = "\"port\": " + std::to_string (unit.dataPort());
    EXPECT_NE (reply.response.find (expected), std::string::npos) << reply.response;
    // find(expected) lands on the opening quote, so the first "port" must start one character
    // later; any earlier occurrence fails this.
    EXPECT_EQ (reply.response.find ("port"), reply.response.find (expected) + 1) << "an earlier \"port\" would mislead a reader";
}

TEST_F (SimulatedUnitTest, KnobRequestSetsKnobsAndIsRecordedByteForByte)
{
    // The value 1e+06 checks that exponent notation is parsed, and the check below expects 1e6 for
    // knob 22.
    const auto request = getRequest ("/knob?0/127/10/3.5/22/1e+06", "127.0.0.2");
    const auto reply = exchange (unit.address(), unit.httpPort(), request);

    ASSERT_EQ (reply.outcome, Outcome::answered);
    EXPECT_EQ (reply.response, SimulatedUnit::knobResponse());
    EXPECT_EQ (unit.knobs().get (0).value, 127.0);
    EXPECT_EQ (unit.knobs().get (10).value, 3.5);
    EXPECT_EQ (unit.knobs().get (22).value, 1e6);

    const auto recorded = unit.requests();
    ASSERT_EQ (recorded.size(), 1u);
    EXPECT_EQ (recorded[0].bytes, request);
    EXPECT_EQ (recorded[0].path, "/knob?0/127/10/3.5/22/1e+06");
    // The recorded times must not run backwards from firstByteAt to receivedAt.
    EXPECT_LE (recorded[0].firstByteAt, recorded[0].receivedAt);
}

TEST_F (SimulatedUnitTest, UnknownPageIsNotFound)
{
    const auto reply = get ("/nothing");
    ASSERT_EQ (reply.outcome, Outcome::answered);
    EXPECT_EQ (reply.response.rfind ("HTTP/1.1 404 Not Found\r\n", 0), 0u);
}

TEST_F (SimulatedUnitTest, FaultsOnDemand)
{
    unit.setFault (UnitFault::refuseConnections);
    EXPECT_EQ (get ("/dinfo").outcome, Outcome::refused);

    unit.setFault (UnitFault::acceptAndNeverAnswer);
    // The 300 ms wait keeps this phase short, because the accepted but silent connection ends only
    // through poll's time-out.
    auto reply = get ("/dinfo", 300);
    EXPECT_EQ (reply.outcome, Outcome::timedOut);
    EXPECT_EQ (reply.response, "");

    unit.setFault (UnitFault::closeWithoutAByte);
    reply = get ("/dinfo");
    // A close with no bytes still counts as answered, because recv returned zero; only the empty
    // response tells it apart from a real page.
    EXPECT_EQ (reply.outcome, Outcome::answered);
    EXPECT_EQ (reply.response, "");

    unit.setFault (UnitFault::shortDinfo);
    reply = get ("/dinfo");
    EXPECT_LT (reply.response.size(), 200u);
    EXPECT_NE (reply.response.find ("SNR: \"ZN12345678\""), std::string::npos);

    unit.setFault (UnitFault::notFoundDinfo);
    reply = get ("/dinfo");
    EXPECT_EQ (reply.response.rfind ("HTTP/1.1 404 Not Found\r\n", 0), 0u);
    EXPECT_NE (reply.response.find ("Error 404"), std::string::npos);
    EXPECT_GE (reply.response.size(), 200u) << "the page fails by its status, not by its length";

    unit.setFault (UnitFault::serverErrorInfo);
    EXPECT_EQ (get ("/info").response.rfind ("HTTP/1.1 500", 0), 0u);

    unit.setFault (UnitFault::oversizedResponse);
    unit.setOversizedResponseSize (3 * 1024 * 1024);
    // exchange has no size cap, so the whole body of at least 3 MiB plus headers is read through
    // the 64 KiB buffer over many reads.
    EXPECT_GT (get ("/info").response.size(), 3u * 1024 * 1024);

    unit.setFault (UnitFault::answerSlowly);
    unit.setAnswerDelay (200ms);
    const auto before = std::chrono::steady_clock::now();
    reply = get ("/info");
    // The delayed reply must still be the normal info page, after at least the 200 ms delay that
    // was set.
    EXPECT_GE (std::chrono::steady_clock::now() - before, 200ms);
    EXPECT_EQ (reply.response, unit.infoResponse());

    unit.setFault (UnitFault::none);
    EXPECT_EQ (get ("/dinfo").response, unit.dinfoResponse());
}

TEST_F (SimulatedUnitTest, ResponseOverrideReplacesAPage)
{
    unit.setResponseOverride ("/info", "HTTP/1.1 200 OK\r\n\r\n\"port\": 8000,");
    EXPECT_EQ (get ("/info").response, "HTTP/1.1 200 OK\r\n\r\n\"port\": 8000,");

    unit.clearResponseOverrides();
    EXPECT_EQ (get ("/info").response, unit.infoResponse());
}

TEST_F (SimulatedUnitTest, StopEndsHeldConnectionsAtOnce)
{
    unit.setFault (UnitFault::acceptAndNeverAnswer);
    std::thread client ([this] { get ("/dinfo", 10000); });
    // Waiting until the request is recorded ensures the connection is being held before stop is
    // timed.
    ASSERT_TRUE (unit.waitForRequests (1, 2s));

    const auto before = std::chrono::steady_clock::now();
    unit.stop();
    // The client would wait up to 10 s, so stop returning within 1 s shows it did not wait for the
    // held client to give up.
    EXPECT_LT (std::chrono::steady_clock::now() - before, 1s);
    client.join();
}

TEST (SimulatedUnits, SeveralUnitsShareAPortOnTheirOwnAddresses)
{
    SimulatedUnit first (SimulatedUnit::Config { "ZARNOV", "ZN00000001", "127.0.0.2", 0, 0 });
    ASSERT_TRUE (first.start());
    // The second unit takes the first unit's port on another loopback address. Each reply must
    // carry its own serial, and each unit must record exactly one request.
    SimulatedUnit second (SimulatedUnit::Config { "ZARNOV", "ZN00000002", "127.0.0.3", first.httpPort(), 0 });
    ASSERT_TRUE (second.start());

    EXPECT_NE (exchange ("127.0.0.2", first.httpPort(), getRequest ("/dinfo", "127.0.0.2")).response.find ("ZN00000001"), std::string::npos);
    EXPECT_NE (exchange ("127.0.0.3", first.httpPort(), getRequest ("/dinfo", "127.0.0.3")).response.find ("ZN00000002"), std::string::npos);
    EXPECT_EQ (first.requests().size(), 1u);
    EXPECT_EQ (second.requests().size(), 1u);
}
