#include "core/PluginProcessor.h"
#include "device/StateIdentifiers.h"
#include "simulated_unit/SimulatedUnit.h"
#include "support/MessageLoop.h"
#include "support/ProcessorHelpers.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

using namespace StateIdentifiers;
using namespace TestSupport;

namespace
{
// The broadcaster's address table, as the processor is given it: empty, so that
// no probe goes anywhere, and counting its reads, one per discovery cycle.
class CountingAddressTable final : public Platform::LocalAddressTable
{
public:
    struct Reads
    {
        std::mutex lock;
        std::condition_variable changed;
        int count = 0;
        std::vector<std::chrono::steady_clock::time_point> times;

        int get()
        {
            std::lock_guard<std::mutex> guard (lock);
            return count;
        }

        std::vector<std::chrono::steady_clock::time_point> getTimes()
        {
            std::lock_guard<std::mutex> guard (lock);
            return times;
        }

        // Waits without running the message loop, so that only what is already
        // queued on the pool can make the count grow.
        bool waitFor (int atLeast, int timeoutMs)
        {
            std::unique_lock<std::mutex> guard (lock);
            return changed.wait_for (guard, std::chrono::milliseconds (timeoutMs), [&]
                                     { return count >= atLeast; });
        }
    };

    explicit CountingAddressTable (std::shared_ptr<Reads> readsToUse) :
        reads (std::move (readsToUse)) {}

    std::optional<std::vector<Platform::LocalIpv4Address>> read() const override
    {
        {
            std::lock_guard<std::mutex> guard (reads->lock);
            ++reads->count;
            reads->times.push_back (std::chrono::steady_clock::now());
        }

        reads->changed.notify_all();
        return std::vector<Platform::LocalIpv4Address>();
    }

private:
    std::shared_ptr<Reads> reads;
};

// Takes no connection once it has received so many requests (the last of them is still answered).
class RefusesAfterRequests final : public SimulatedUnit::Service
{
public:
    explicit RefusesAfterRequests (std::size_t count) :
        requestsBeforeRefusing (count) {}

    bool start (SimulatedUnit& unitToUse) override
    {
        owner = &unitToUse;
        return true;
    }

    void stop() override {}

    void requestReceived (const RecordedRequest&) override
    {
        if (++received == requestsBeforeRefusing)
            owner->setFault (UnitFault::refuseConnections);
    }

private:
    const std::size_t requestsBeforeRefusing;
    std::atomic<std::size_t> received { 0 };
    SimulatedUnit* owner = nullptr;
};

// Room for one processor at a time, made and unmade in place: the next one
// takes the memory of the one before, as an allocator may give it.
class ProcessorRoom
{
public:
    ProcessorRoom() = default;

    ~ProcessorRoom()
    {
        clear();
        ::operator delete (room, alignment);
    }

    VRN::PluginProcessor& make (std::unique_ptr<Platform::LocalAddressTable> table)
    {
        clear();
        current = new (room) VRN::PluginProcessor (std::move (table));
        return *current;
    }

    void clear()
    {
        if (current != nullptr)
            std::exchange (current, nullptr)->~PluginProcessor();
    }

private:
    static constexpr std::align_val_t alignment { alignof (VRN::PluginProcessor) };
    void* room = ::operator new (sizeof (VRN::PluginProcessor), alignment);
    VRN::PluginProcessor* current = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ProcessorRoom)
};

// A processor on loopback with one simulated unit, its discovery kept to a table
// of its own: every cycle shows as one read of the table.
class ReconnectTest : public testing::Test
{
protected:
    TemporaryHome home;
    SimulatedUnit unit;
    std::unique_ptr<HttpPortEnvironment> portEnvironment;
    std::shared_ptr<CountingAddressTable::Reads> cycles = std::make_shared<CountingAddressTable::Reads>();
    std::unique_ptr<VRN::PluginProcessor> processor;

    void SetUp() override
    {
        ASSERT_TRUE (unit.start());
        portEnvironment = std::make_unique<HttpPortEnvironment> (unit.httpPort());
        processor = std::make_unique<VRN::PluginProcessor> (std::make_unique<CountingAddressTable> (cycles));

        // The first attempt, started by the constructor, finds nothing and ends.
        ASSERT_TRUE (cycles->waitFor (1, 5000));
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return ! (bool) tree()[DEVICE_FINDER_SEARCHING]; }));
    }

    void TearDown() override
    {
        processor.reset();
        portEnvironment.reset();
    }

    // An attempt without a preferred serial reads "/dinfo" twice in the search,
    // "/info" once there, then "/dinfo" twice and "/info" once for its result.
    static constexpr std::size_t pagesReadByAnAttempt = 6;

    juce::ValueTree& tree() { return processor->apvts.state; }

    // The search's own posts already show the unit in the tree; only the attempt's
    // result, applied after them, makes it the unit in use.
    bool isConnectedToTheUnit()
    {
        return (bool) tree()[CONNECTION] && ! (bool) tree()[DEVICE_FINDER_SEARCHING]
               && tree()[DEVICE_IP].toString() == juce::String (unit.address())
               && processor->currentIp == juce::String (unit.address());
    }

    void restoreHostState (const juce::String& serial, const std::map<juce::String, double>& parameters)
    {
        const auto block = hostStateWith (serial, parameters);
        processor->setStateInformation (block.getData(), (int) block.getSize());
    }

    enum class RestoreMade
    {
        onTheMessageThread,
        onAHostThread,
        beforeTheLossIsNoticed // the unit still counts as connected
    };

    // The unit is switched off, its knobs are turned by hand, the host restores a
    // state, and the unit comes back: its data arrives before the attempt that
    // finds it again has its result applied (after a reboot, the unit streams as
    // soon as the port check that follows a discovery has read its "/info" page).
    void restoreWhileTheUnitIsOffThenBringItBack (RestoreMade restore)
    {
        tree().setProperty (DEVICE_IP, juce::String (unit.address()), nullptr);
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return isConnectedToTheUnit(); },
                                          10000));
        tree().setProperty (UDP_JSON_DATA_KNOBS, R"({"knobs": [[200, 0, 0, 0, false]]})", nullptr);

        unit.setFault (UnitFault::refuseConnections);

        const auto countedGone = [&]
        {
            return runMessageLoopUntil ([&]
                                        { return processor->currentIp.isEmpty() && ! (bool) tree()[CONNECTION]; },
                                        20000);
        };

        if (restore != RestoreMade::beforeTheLossIsNoticed)
        {
            tree().setProperty (UDP_CONNECTED, false, nullptr);
            ASSERT_TRUE (countedGone()) << "the unit is counted gone";
        }

        const std::map<juce::String, double> restored { { "0", 100.0 }, { "1", 40.0 }, { "2", 50.0 }, { "8", 201.0 }, { "12", 77.0 } };

        if (restore == RestoreMade::onAHostThread)
        {
            std::thread host ([&]
                              { restoreHostState ({}, restored); });
            host.join();
        }
        else
        {
            restoreHostState ({}, restored);
        }

        if (restore == RestoreMade::beforeTheLossIsNoticed)
        {
            // The restore's own check of the unit finds it gone, says so at once,
            // and searches: the stored unit refuses, so discovery runs.
            const auto cyclesBefore = cycles->get();
            EXPECT_TRUE (countedGone()) << "the unit still counts as connected";
            EXPECT_TRUE (cycles->waitFor (cyclesBefore + 1, 5000)) << "no search began";

            // Then, or in any case, the data's heartbeat gives up on it.
            tree().setProperty (UDP_CONNECTED, false, nullptr);
            ASSERT_TRUE (countedGone());
        }

        // Back, its pages answering slowly: the attempt that finds it has begun,
        // and the knobs turned by hand meanwhile arrive in its data first.
        unit.clearRequests();
        unit.setAnswerDelay (std::chrono::milliseconds (1000));
        unit.setFault (UnitFault::answerSlowly);
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return ! unit.requests().empty(); },
                                          10000));
        tree().setProperty (UDP_JSON_DATA_KNOBS, R"({"knobs": [[7, 0, 0, 0, 0], [9, 0, 0, 0, 0], [11, 0, 0, 0, 0], [0, 0, 0, 0, 0], [0, 0, 0, 0, 0], [0, 0, 0, 0, 0], [0, 0, 0, 0, 0], [0, 0, 0, 0, 0], [13, 0, 0, 0, 0], [0, 0, 0, 0, 0], [0, 0, 0, 0, 0], [0, 0, 0, 0, 0], [15, 0, 0, 0, 0]]})", nullptr);
        ASSERT_TRUE (processor->currentIp.isEmpty()) << "the case to show: the unit's data came before the attempt's result";
        unit.setFault (UnitFault::none);

        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return isConnectedToTheUnit(); },
                                          20000));
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          {
                                              for (const auto& [id, value] : restored)
                                                  if (unit.knobs().get (id.getIntValue()).value != value)
                                                      return false;
                                              return true; },
                                          3000))
            << "the unit has Attack at " << unit.knobs().get (0).value << ", not the restored values";

        for (const auto& [id, value] : restored)
            EXPECT_FLOAT_EQ (processor->apvts.getRawParameterValue (id)->load(), (float) value) << "parameter " << id;
    }
};
} // namespace

TEST_F (ReconnectTest, DiscoveryUsesTheAddressTableTheProcessorIsGiven)
{
    EXPECT_EQ (cycles->get(), 1) << "the first attempt's broadcast read the table handed in";
}

TEST_F (ReconnectTest, OnlyANonBlankAddressOfTheRootStartsAnAttempt)
{
    // The message loop does not run here, so the timer starts nothing: only the
    // tree reactions themselves can start an attempt.
    tree().setProperty (DEVICE_IP, "   ", nullptr);

    juce::ValueTree entry (DEVICE_IP);
    tree().getChildWithName (DEVICE_IP_LIST).appendChild (entry, nullptr);
    entry.setProperty (DEVICE_IP, "127.0.0.77", nullptr);

    EXPECT_FALSE (cycles->waitFor (2, 500)) << "blanks, or an entry of the found-units list, start no attempt";

    // Nothing listens there: the stored address fails its check and discovery runs.
    tree().setProperty (DEVICE_IP, "127.0.0.77", nullptr);
    EXPECT_TRUE (cycles->waitFor (2, 5000)) << "a real address starts one";
}

TEST_F (ReconnectTest, StoredUnitWithThePreferredSerialIsTakenWithoutBroadcastAndGetsTheRestoredState)
{
    restoreHostState (juce::String (unit.config().serial), { { "0", 55.0 }, { "7", 3.0 } });
    ASSERT_TRUE (knobRequestsTo (unit).empty()) << "no unit yet: the restored state waits";

    tree().setProperty (DEVICE_IP, juce::String (unit.address()), nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return isConnectedToTheUnit(); },
                                      10000));

    EXPECT_EQ (cycles->get(), 1) << "the stored unit answered with the preferred serial: no broadcast";
    EXPECT_EQ (tree()[SERIAL].toString(), juce::String (unit.config().serial));
    EXPECT_EQ ((int) tree()[DEVICE_PORT], (int) unit.dataPort());

    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return unit.knobs().get (0).value == 55.0 && unit.knobs().get (7).value == 3.0; },
                                      3000))
        << "the restored state reached the unit in full";

    const auto sentBefore = knobRequestsTo (unit).size();
    tree().setProperty (UDP_CONNECTED, true, nullptr);
    tree().setProperty (UDP_CONNECTED, false, nullptr);
    runMessageLoopFor (500);
    EXPECT_EQ (knobRequestsTo (unit).size(), sentBefore) << "sent once, not again at the next connection change";
    EXPECT_TRUE (isConnectedToTheUnit()) << "the unit still answers: the checks after a data change keep it";
}

TEST_F (ReconnectTest, UnitThatRefusesTheConnectionCheckOfAnAttemptLeavesTheStateSearchingAndTheResendPending)
{
    // The attempt's last page read is answered, and from then on the unit takes
    // no connection: the attempt's own check, made before its result is posted, fails.
    unit.addService (std::make_unique<RefusesAfterRequests> (pagesReadByAnAttempt));
    restoreHostState ({}, { { "0", 66.0 } });
    tree().setProperty (DEVICE_IP, juce::String (unit.address()), nullptr);

    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return (bool) tree()[DEVICE_FINDER_SEARCHING] && tree()[DEVICE_IP].toString().isEmpty(); },
                                      10000));
    EXPECT_FALSE ((bool) tree()[CONNECTION]) << "no unit took the connection";
    EXPECT_TRUE (processor->currentIp.isEmpty());
    EXPECT_TRUE (knobRequestsTo (unit).empty());

    // Well again: the next connection gets the restored state that is still pending.
    unit.setFault (UnitFault::none);
    tree().setProperty (DEVICE_IP, juce::String (unit.address()), nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return isConnectedToTheUnit(); },
                                      10000));
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return unit.knobs().get (0).value == 66.0; },
                                      3000));
}

TEST_F (ReconnectTest, AStateRestoredWhileTheUnitWasAwayReachesItWhenItReturns)
{
    tree().setProperty (DEVICE_IP, juce::String (unit.address()), nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return isConnectedToTheUnit() && processor->currentIp.isNotEmpty(); },
                                      10000));

    // The unit's data said Attack 200 before the unit went away.
    tree().setProperty (UDP_JSON_DATA_KNOBS, R"({"knobs": [[200, 0, 0, 0, false]]})", nullptr);
    ASSERT_FLOAT_EQ (processor->apvts.getRawParameterValue ("0")->load(), 200.0f);

    unit.setFault (UnitFault::refuseConnections);
    tree().setProperty (UDP_CONNECTED, false, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return processor->currentIp.isEmpty(); },
                                      20000));

    restoreHostState ({}, { { "0", 66.0 } });
    unit.clearRequests();
    unit.setFault (UnitFault::none);

    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return isConnectedToTheUnit() && processor->currentIp.isNotEmpty(); },
                                      20000));
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return unit.knobs().get (0).value == 66.0; },
                                      3000))
        << "the unit received " << unit.knobs().get (0).value << ", not the restored value";
    EXPECT_FLOAT_EQ (processor->apvts.getRawParameterValue ("0")->load(), 66.0f);
}

TEST_F (ReconnectTest, AStateRestoredWhileTheUnitIsOffReachesItWhenItsDataComesBackFirst)
{
    restoreWhileTheUnitIsOffThenBringItBack (RestoreMade::onTheMessageThread);
}

TEST_F (ReconnectTest, AStateRestoredFromAHostThreadWhileTheUnitIsOffReachesItWhenItsDataComesBackFirst)
{
    restoreWhileTheUnitIsOffThenBringItBack (RestoreMade::onAHostThread);
}

// The unit has just gone off and still counts as connected: the restore's check
// of it fails, and the values wait for the unit's return as above.
TEST_F (ReconnectTest, AStateRestoredJustAfterTheUnitWentOffReachesItWhenItComesBack)
{
    restoreWhileTheUnitIsOffThenBringItBack (RestoreMade::beforeTheLossIsNoticed);
}

// A host deletes an instance while its attempt's result is on its way, and
// creates the next one, which the allocator may well give the same memory: the
// result reaches neither.
TEST_F (ReconnectTest, ResultArrivingAfterTheProcessorIsGoneReachesNoOtherInstance)
{
    processor.reset();
    ProcessorRoom room;
    auto* first = &room.make (std::make_unique<CountingAddressTable> (cycles));
    first->apvts.state.setProperty (DEVICE_IP, juce::String (unit.address()), nullptr);

    // A kick queues a new attempt only once the job before has ended (here the
    // constructor's own, which may still run), and an attempt posts its result as
    // the last thing its job does. So when the attempt after the one for the unit
    // asks the unit for a page, that one's result is on its way (the message loop
    // does not run).
    const auto kickUntilTheUnitHasReceived = [&] (std::size_t requests)
    {
        for (int tries = 0; tries < 400; ++tries)
        {
            first->kickReconnect();

            if (unit.waitForRequests (requests, std::chrono::milliseconds (50)))
                return true;
        }

        return false;
    };

    ASSERT_TRUE (kickUntilTheUnitHasReceived (1));
    ASSERT_TRUE (unit.waitForRequests (pagesReadByAnAttempt, std::chrono::seconds (10)));
    ASSERT_TRUE (kickUntilTheUnitHasReceived (pagesReadByAnAttempt + 1));

    // The next instance, where the first one was; its own search finds no unit.
    auto* second = &room.make (std::make_unique<CountingAddressTable> (cycles));
    ASSERT_EQ ((void*) second, (void*) first);
    const auto requestsBefore = unit.requests().size();
    ASSERT_TRUE (runCallsPostedSoFar());

    EXPECT_EQ (second->apvts.state[DEVICE_IP].toString(), juce::String()) << "the first instance's result was applied to the second";
    EXPECT_TRUE (second->currentIp.isEmpty());
    EXPECT_EQ (unit.requests().size(), requestsBefore) << "nothing more was asked of the unit";
}

// The chosen address is checked by the choice alone: no attempt begins on it
// meanwhile, and the unit in use before comes back confirmed by its serial.
TEST_F (ReconnectTest, AChosenAddressThatDoesNotAnswerIsCheckedOnlyByTheChoice)
{
    tree().setProperty (DEVICE_IP, juce::String (unit.address()), nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return isConnectedToTheUnit(); },
                                      10000));
    const auto cyclesBefore = cycles->get();

    std::optional<bool> outcome;
    processor->connectToDevice ("127.0.0.9", {}, [&] (bool answered)
                                { outcome = answered; });
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return outcome.has_value(); },
                                      10000));
    EXPECT_FALSE (*outcome);

    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return isConnectedToTheUnit(); },
                                      10000));
    runMessageLoopFor (500);
    EXPECT_EQ (cycles->get(), cyclesBefore) << "an attempt checked the chosen address again, and searched";
}

TEST_F (ReconnectTest, RescanForgetsTheUnitAndSearchesAtOnce)
{
    tree().setProperty (DEVICE_IP, juce::String (unit.address()), nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return isConnectedToTheUnit(); },
                                      10000));
    const auto before = cycles->get();

    processor->rescanDevices();

    EXPECT_TRUE ((bool) tree()[DEVICE_FINDER_SEARCHING]);
    EXPECT_EQ (tree()[DEVICE_IP].toString(), juce::String());
    EXPECT_EQ ((int) tree()[DEVICE_PORT], 0);
    EXPECT_FALSE ((bool) tree()[CONNECTION]);
    EXPECT_TRUE (processor->currentIp.isEmpty()) << "the timer must not count the forgotten unit as connected";
    EXPECT_TRUE (cycles->waitFor (before + 1, 5000)) << "the search started without waiting for the timer";
}

TEST_F (ReconnectTest, APortReadAfterADiscoveryIsDroppedWhenItsUnitIsNoLongerInUse)
{
    tree().setProperty (DEVICE_IP, juce::String (unit.address()), nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return isConnectedToTheUnit() && processor->currentIp.isNotEmpty(); },
                                      10000));

    // A discovery ends: the port is read again, slowly. The unit is let go
    // before the answer arrives (an empty address starts no search).
    unit.setAnswerDelay (std::chrono::milliseconds (600));
    unit.setFault (UnitFault::answerSlowly);
    unit.clearRequests();
    tree().setProperty (BROADCAST, true, nullptr);
    tree().setProperty (BROADCAST, false, nullptr);
    tree().setProperty (DEVICE_IP, juce::String(), nullptr);
    tree().setProperty (DEVICE_PORT, 0, nullptr);

    ASSERT_TRUE (unit.waitForRequests (1, std::chrono::seconds (5)));
    const auto portRead = unit.requests().front();
    ASSERT_EQ (portRead.path, "/info");
    ASSERT_TRUE (unit.requestLog().waitForAnswer (portRead.sequence, std::chrono::seconds (5)));

    // The reading is posted as soon as the answer is in: had it been taken, the
    // port would be there within moments, not at the end of this bound.
    runMessageLoopUntil ([&]
                         { return (int) tree()[DEVICE_PORT] != 0; },
                         500);
    EXPECT_EQ ((int) tree()[DEVICE_PORT], 0) << "a port read for the unit no longer in use reached the state";
}

// Discoveries that end while the port is still being read after an earlier one
// are answered by one more read when that read ends: the unit may have moved its
// data meanwhile. However many ended, one read follows.
TEST_F (ReconnectTest, DiscoveriesEndingWhileThePortIsReadAreFollowedByOneMoreRead)
{
    tree().setProperty (DEVICE_IP, juce::String (unit.address()), nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return isConnectedToTheUnit() && (int) tree()[DEVICE_PORT] == (int) unit.dataPort(); },
                                      10000));

    unit.setAnswerDelay (std::chrono::milliseconds (800));
    unit.setFault (UnitFault::answerSlowly);
    unit.clearRequests();

    const auto discoveryEnds = [&]
    {
        tree().setProperty (BROADCAST, true, nullptr);
        tree().setProperty (BROADCAST, false, nullptr);
    };

    discoveryEnds();
    ASSERT_TRUE (unit.waitForRequests (1, std::chrono::seconds (5)));
    const auto firstRead = unit.requests().front();
    ASSERT_EQ (firstRead.path, "/info");

    discoveryEnds();
    discoveryEnds();

    // The unit shows another port from the end of the first read on.
    ASSERT_TRUE (unit.requestLog().waitForAnswer (firstRead.sequence, std::chrono::seconds (5)));
    unit.setResponseOverride ("/info", "HTTP/1.1 200 OK\r\n\r\n{\"port\": 8000}");

    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return (int) tree()[DEVICE_PORT] == 8000; },
                                      5000))
        << "the discoveries that ended during the first read were dropped";
    runMessageLoopFor (2000);
    EXPECT_EQ (unit.requests().size(), 2u) << "one read for the first discovery, one for the two that ended during it";
}

TEST_F (ReconnectTest, AttemptsGoOnWhileNoUnitTookTheConnectionWhateverConnectionSays)
{
    // The discovery sets CONNECTION when any unit answers its probe, also when the
    // search then takes none of them.
    tree().setProperty (CONNECTION, true, nullptr);

    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return cycles->get() >= 2; },
                                      8000))
        << "the timer started the next attempt";
}

TEST_F (ReconnectTest, SerialThatCouldNotBeReadNeverReplacesTheUnitsSerial)
{
    const juce::String serial (unit.config().serial);

    // A unit met before, whose "/dinfo" now names its serial in a form the finder
    // does not read: the page still passes the check that this is the stored
    // unit (it holds the serial), and every serial read of it gives "Error". The
    // page keeps its length, so its length header stays true.
    const auto readable = "SNR: \"" + unit.config().serial + "\"";
    auto page = unit.dinfoResponse();
    page.replace (page.find (readable), readable.size(), "SNR: '" + unit.config().serial + "'");
    unit.setResponseOverride ("/dinfo", page);

    tree().setProperty (SERIAL, serial, nullptr);
    tree().setProperty (DEVICE_IP, juce::String (unit.address()), nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return isConnectedToTheUnit(); },
                                      10000))
        << "the stored unit answers and takes the connection";

    EXPECT_EQ (tree()[SERIAL].toString(), serial) << "a failed serial read is no serial";

    juce::MemoryBlock block;
    processor->getStateInformation (block);
    const auto saved = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("SERIAL"), serial) << "the host project keeps preferring the unit it had";
}

TEST_F (ReconnectTest, WhileNoUnitIsConnectedTheTimerStartsAnAttemptAtMostEveryFiveSeconds)
{
    // The constructor's attempt (the first cycle) is not the timer's: the first
    // tick after it may start the next at once. Only the spacing of the timer's
    // own attempts is bounded, and only from below: a busy machine may make them later.
    constexpr int timerAttempts = 3;
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return cycles->get() >= 1 + timerAttempts; },
                                      30000));

    // The timer ticks once a second, so a shorter spacing shows whole ticks short;
    // half a tick covers a pool thread that started one attempt's search late.
    constexpr auto slack = std::chrono::milliseconds (500);
    const auto times = cycles->getTimes();

    for (std::size_t i = 2; i < times.size(); ++i)
        EXPECT_GE (times[i] - times[i - 1], std::chrono::milliseconds (5000) - slack)
            << "timer attempts " << i - 1 << " and " << i << " were "
            << std::chrono::duration_cast<std::chrono::milliseconds> (times[i] - times[i - 1]).count() << " ms apart";
}
