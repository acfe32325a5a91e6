/*
 * Drives a KnobBatchProcessor against a SimulatedUnit listening on a loopback address, then checks
 * the HTTP requests, accepted connections and knob state that the unit records. Values are queued
 * in one of two ways: with an explicit host and port through queueKnob, or by numeric id through
 * queueKnobValue, which takes its host and port from the source given to setTargetSource. The
 * tests pump the message loop with runMessageLoopFor or runMessageLoopUntil so that the
 * processor's tick can run and the unit's records can be awaited. Each request path is "/knob?"
 * followed by id/value pairs, and where the order of two ids is not fixed, either order is
 * accepted.
 */
#include "device/KnobBatchProcessor.h"
#include "simulated_unit/SimulatedUnit.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <thread>

using namespace TestSupport;
using namespace std::chrono_literals;

namespace
{
using Clock = std::chrono::steady_clock;

// Builds the exact bytes expected of a knob request, ending in the blank line, so a test can
// compare the whole request byte for byte.
std::string knobRequest (const std::string& path, const std::string& host)
{
    return "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
}

// Keeps only the paths, in the order requests() returns them, so a test can compare the whole
// sequence of requests at once.
std::vector<std::string> pathsOf (const SimulatedUnit& unit)
{
    std::vector<std::string> paths;

    for (const auto& request : unit.requests())
        paths.push_back (request.path);

    return paths;
}

// Each test gets a fresh unit and processor; sender is held in a unique_ptr so one test can
// destroy it while a request is still under way.
class KnobBatchProcessorTest : public testing::Test
{
protected:
    // Stops the test at setup if the unit cannot listen, since every later wait would only time
    // out.
    void SetUp() override { ASSERT_TRUE (unit.start()) << "cannot listen on " << unit.address(); }

    // Targets the fixture's unit; tests that need another host, or no host, call queueKnob
    // directly.
    void queue (const char* id, float value) { sender->queueKnob (id, value, unit.address(), unit.httpPort()); }

    // Uses ">=" so that extra requests do not fail the wait; tests check exact counts afterwards.
    // Returns false once timeoutMs passes.
    bool waitForRequests (size_t count, int timeoutMs = 2000)
    {
        return runMessageLoopUntil ([&] { return unit.requests().size() >= count; }, timeoutMs);
    }

    SimulatedUnit unit;
    std::unique_ptr<KnobBatchProcessor> sender = std::make_unique<KnobBatchProcessor>();
};
} // namespace

// Expects printf-style %g output: trailing zeros are dropped, and exponent form is used below 1e-4
// or from 1e6 up. For example, 12.345678 rounds to 12.3457, and 1234567 gives 1.23457e+06 while
// 123456 still fits in six digits.
TEST (KnobValueText, GeneralNotationWithSixSignificantDigits)
{
    struct Case { float value; const char* text; };
    const Case cases[] = {
        { 127.0f, "127" },     { 0.0f, "0" },           { 255.0f, "255" },       { 127.5f, "127.5" },
        { 12.345678f, "12.3457" }, { 1000000.0f, "1e+06" }, { 123456.0f, "123456" }, { 1234567.0f, "1.23457e+06" },
        { 0.0001f, "0.0001" }, { 0.00001f, "1e-05" },   { -3.0f, "-3" },         { 22.0f, "22" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (KnobBatchProcessor::valueText (c.value), c.text) << "value " << c.value;
}

TEST_F (KnobBatchProcessorTest, OneValueGoesOutByteForByte)
{
    queue ("0", 127.0f);

    ASSERT_TRUE (waitForRequests (1));
    EXPECT_EQ (unit.requests()[0].bytes, knobRequest ("/knob?0/127", "127.0.0.2"));
    // Waits for the unit to apply the value too, showing that the path was parsed and not just
    // received.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return unit.knobs().get (0).value == 127.0; }, 1000));
}

TEST_F (KnobBatchProcessorTest, PendingValuesShareOneRequestAndANewerValueReplacesAnOlder)
{
    // No tick runs between these calls: the message loop is not pumped.
    queue ("0", 1.0f);
    queue ("10", 3.0f);
    // Replaces the earlier 1 for id 0, and id 0 keeps its place before 10 in the path.
    queue ("0", 127.0f);

    ASSERT_TRUE (waitForRequests (1));
    // The extra pumping gives any stray second request time to arrive before the test checks that
    // there was only one.
    runMessageLoopFor (50);
    EXPECT_EQ (pathsOf (unit), std::vector<std::string> { "/knob?0/127/10/3" });
}

TEST_F (KnobBatchProcessorTest, OneRequestInFlightAndTheNextCarriesEverythingQueuedMeanwhile)
{
    // The first request stays unanswered for 200 ms, long enough to queue more values behind it.
    unit.setFault (UnitFault::answerSlowly);
    unit.setAnswerDelay (200ms);

    queue ("1", 10.0f);
    ASSERT_TRUE (waitForRequests (1));

    queue ("2", 20.0f);
    runMessageLoopFor (30);
    queue ("3", 30.0f);
    queue ("2", 21.0f);
    runMessageLoopFor (50);
    EXPECT_EQ (unit.requests().size(), 1u) << "a second request while the first is under way";

    ASSERT_TRUE (waitForRequests (2));
    runMessageLoopFor (50);
    ASSERT_EQ (unit.requests().size(), 2u);

    const auto second = unit.requests()[1].path;
    // Either order of ids is accepted, but id 2 must carry its newer value, 21.
    EXPECT_TRUE (second == "/knob?2/21/3/30" || second == "/knob?3/30/2/21") << second;

    // The second request came only after the first was answered.
    const auto requests = unit.requests();
    // A gap of at least the 200 ms answer delay shows that the second request waited for the first
    // answer.
    EXPECT_GE (requests[1].receivedAt - requests[0].receivedAt, 200ms);
}

TEST_F (KnobBatchProcessorTest, BatchWithoutAHostIsDropped)
{
    // An empty host drops the value without opening any connection.
    sender->queueKnob ("0", 5.0f, "", unit.httpPort());
    runMessageLoopFor (50);
    EXPECT_EQ (unit.acceptedConnections(), 0);

    queue ("1", 6.0f);
    ASSERT_TRUE (waitForRequests (1));
    runMessageLoopFor (50);
    EXPECT_EQ (pathsOf (unit), std::vector<std::string> { "/knob?1/6" }) << "the dropped value stays dropped";
}

TEST_F (KnobBatchProcessorTest, NothingPendingSendsNothing)
{
    runMessageLoopFor (100);
    EXPECT_EQ (unit.acceptedConnections(), 0);
}

TEST_F (KnobBatchProcessorTest, BatchGoesToTheHostAndPortOfTheLastValue)
{
    SimulatedUnit other (SimulatedUnit::Config { "ZARNOV", "ZN00000002", "127.0.0.3", 0, 0 });
    ASSERT_TRUE (other.start());

    queue ("0", 1.0f);
    sender->queueKnob ("1", 2.0f, other.address(), other.httpPort());

    ASSERT_TRUE (runMessageLoopUntil ([&] { return other.requests().size() == 1; }, 2000));
    runMessageLoopFor (50);
    // Id 0, queued for the fixture unit, still went to the other unit, because the whole batch
    // follows the target of the last value queued.
    EXPECT_EQ (unit.acceptedConnections(), 0);

    const auto path = other.requests()[0].path;
    EXPECT_TRUE (path == "/knob?0/1/1/2" || path == "/knob?1/2/0/1") << path;
    EXPECT_EQ (other.requests()[0].bytes, knobRequest (path, "127.0.0.3"));
}

TEST_F (KnobBatchProcessorTest, RefusingUnitLosesTheBatchAndTheNextIsTriedNormally)
{
    // A refused connection loses the batch for good: the later path holds only id 1, with no retry
    // of id 0.
    unit.setFault (UnitFault::refuseConnections);
    queue ("0", 1.0f);
    runMessageLoopFor (100);

    unit.setFault (UnitFault::none);
    queue ("1", 2.0f);
    ASSERT_TRUE (waitForRequests (1, 1000));
    runMessageLoopFor (50);
    EXPECT_EQ (pathsOf (unit), std::vector<std::string> { "/knob?1/2" });
}

TEST_F (KnobBatchProcessorTest, SilentUnitHoldsTheNextBatchForAboutTheAnswerWait)
{
    unit.setFault (UnitFault::acceptAndNeverAnswer);
    queue ("0", 1.0f);
    ASSERT_TRUE (waitForRequests (1));

    queue ("1", 2.0f);
    // The second request can only go out once the processor gives up on the silent first one.
    ASSERT_TRUE (waitForRequests (2, 3000));

    const auto requests = unit.requests();
    const auto held = requests[1].receivedAt - requests[0].receivedAt;
    // The 290 ms to 1500 ms bounds leave slack for a loaded machine around the processor's answer
    // wait.
    EXPECT_GE (held, 290ms) << std::chrono::duration_cast<std::chrono::milliseconds> (held).count();
    EXPECT_LT (held, 1500ms) << std::chrono::duration_cast<std::chrono::milliseconds> (held).count();
}

TEST_F (KnobBatchProcessorTest, DestructionWhileARequestIsUnderWayIsBounded)
{
    unit.setFault (UnitFault::acceptAndNeverAnswer);
    queue ("0", 1.0f);
    ASSERT_TRUE (waitForRequests (1));

    const auto start = Clock::now();
    // Destruction must return within 1.5 s even though the unit will never answer.
    sender.reset();
    EXPECT_LT (Clock::now() - start, 1500ms);
}

TEST_F (KnobBatchProcessorTest, ValuesFromManyThreadsAllArrive)
{
    std::vector<std::thread> threads;

    // Four threads queue 0 to 100 for ids "0" to "3". Newer values replace older ones, so only
    // each id's final 100 must arrive, in whatever batches carry it.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([this, t]
        {
            for (int i = 0; i <= 100; ++i)
                queue (juce::String (t).toRawUTF8(), (float) i);
        });

    ASSERT_TRUE (runMessageLoopUntil ([&]
    {
        for (int t = 0; t < 4; ++t)
            if (unit.knobs().get (t).value != 100.0)
                return false;
        return true;
    }, 5000));

    for (auto& thread : threads)
        thread.join();
}

TEST_F (KnobBatchProcessorTest, TheTickRestsWhileNothingWaitsAndValuesFromAnyThreadWakeIt)
{
    // queueKnobValue takes a numeric id, and the host and port are asked of this source.
    sender->setTargetSource ([this] { return KnobBatchProcessor::Target { unit.address(), unit.httpPort() }; });
    runMessageLoopFor (50);
    EXPECT_FALSE (sender->isTicking()) << "nothing was queued";

    sender->queueKnobValue (3, 42.0f);
    ASSERT_TRUE (waitForRequests (1));
    EXPECT_EQ (pathsOf (unit), std::vector<std::string> { "/knob?3/42" });
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! sender->isTicking(); }, 1000)) << "the tick stops once everything has left";

    // From a thread that is not the message thread, the tick at rest.
    std::thread audio ([this] { sender->queueKnobValue (7, 9.0f); sender->queueKnobValue (99, 1.0f); });
    audio.join();
    ASSERT_TRUE (waitForRequests (2));
    // Id 99 adds nothing to the path, so the request carries only 7/9.
    EXPECT_EQ (pathsOf (unit).back(), "/knob?7/9") << "id 99 is no knob";
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! sender->isTicking(); }, 1000));
}

TEST_F (KnobBatchProcessorTest, ValuesSoonAfterARequestWaitOutTheTickInterval)
{
    sender->setTargetSource ([this] { return KnobBatchProcessor::Target { unit.address(), unit.httpPort() }; });

    for (int round = 0; round < 20; ++round)
    {
        unit.clearRequests();
        // Taken before queueing, so the 5 ms bound below is measured from the first value of the
        // round.
        const auto firstQueued = Clock::now();
        sender->queueKnobValue (1, (float) round);
        ASSERT_TRUE (waitForRequests (1));
        // Waits for the answer and for the tick to rest, so the next values are queued right after
        // a completed send.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return unit.requestLog().all().back().answered && ! sender->isTicking(); }, 1000));

        // Right after the first request: these wait for the rest of its interval.
        sender->queueKnobValue (2, (float) round);
        sender->queueKnobValue (3, (float) round);

        ASSERT_TRUE (waitForRequests (2));
        runMessageLoopFor (20);
        const auto requests = unit.requests();
        ASSERT_EQ (requests.size(), 2u);
        // 5 ms is the floor the test holds the tick interval to.
        EXPECT_GE (requests[1].receivedAt - firstQueued, 5ms) << "two requests within one tick interval";

        const auto value = std::to_string (round);
        EXPECT_TRUE (requests[1].path == "/knob?2/" + value + "/3/" + value || requests[1].path == "/knob?3/" + value + "/2/" + value)
            << requests[1].path;
        // Lets this round settle before clearRequests starts the next one.
        runMessageLoopFor (6);
    }
}

TEST_F (KnobBatchProcessorTest, ValuesQueuedTogetherStillShareOneRequestAfterARest)
{
    sender->setTargetSource ([this] { return KnobBatchProcessor::Target { unit.address(), unit.httpPort() }; });

    // No message-loop turn between these: one batch, as a full resend makes.
    for (int id : { 0, 1, 2, 10 })
        sender->queueKnobValue (id, (float) (id + 100));
    sender->queueKnobValue (1, 7.0f);

    ASSERT_TRUE (waitForRequests (1));
    runMessageLoopFor (50);
    ASSERT_EQ (unit.requests().size(), 1u);
    // Ids come out in ascending order, and id 1 keeps its place with its newer value of 7.
    EXPECT_EQ (unit.requests()[0].bytes, knobRequest ("/knob?0/100/1/7/2/102/10/110", unit.address()));
}

TEST_F (KnobBatchProcessorTest, QueueingAKnobValueNeverAllocates)
{
    sender->setTargetSource ([this] { return KnobBatchProcessor::Target { unit.address(), unit.httpPort() }; });
    // A value of -1 shows that the thread never reached its measurement.
    long allocations = -1;

    // On a thread other than the message thread, as the audio thread is.
    std::thread audio ([&]
    {
        // The counter is per thread, so allocations the tick makes on the message thread do not
        // count.
        const auto before = allocationsOnThisThread();

        for (int i = 0; i < 1000; ++i)
            sender->queueKnobValue (i % KnobBatchProcessor::numKnobIds, (float) i);

        allocations = allocationsOnThisThread() - before;
    });
    audio.join();

    EXPECT_EQ (allocations, 0);
    // Waits for the last value, 999, to reach the unit, showing that values queued without
    // allocating were still sent.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return unit.knobs().get (999 % 23).value == 999.0; }, 2000));
}
