#pragma once

#include "PosixSocket.h"
#include "SimulatedUnit.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TestSupport
{
// What a unit's discovery answer can be told to do wrong.
enum class DiscoveryFault
{
    none,
    noReply,              // the probe is heard and not answered
    duplicateReply,       // the same reply twice in a row
    nameInsideLongerWord, // the model name only inside a longer word ("XZARNOV2")
    oversizedReply,       // a reply of setOversizedReplySize bytes (512 by default)
    lateReply             // the reply comes after setLateReplyDelay (1500 ms by default)
};

// The discovery part of a simulated unit: listens on UDP 4029 of every address
// of its network namespace and answers each probe, to the probe's sender, with
// the model name and the serial three characters after the first ":".
class DiscoveryResponder final : public SimulatedUnit::Service
{
public:
    static constexpr std::uint16_t port = 4029;

    struct Probe
    {
        std::string bytes;
        std::string senderAddress;
        std::uint16_t senderPort = 0;
    };

    DiscoveryResponder();
    ~DiscoveryResponder() override;

    bool start (SimulatedUnit& unit) override;
    void stop() override;

    void setFault (DiscoveryFault fault);
    void setLateReplyDelay (std::chrono::milliseconds delay);
    void setOversizedReplySize (std::size_t bytes);

    // Answers every probe with exactly these datagrams, in this order, in place of
    // the unit's own reply (for reply forms the faults don't cover); an empty list
    // takes the override back.
    void setReplyOverride (std::vector<std::string> datagrams);

    // The unit's own reply: the model, " SN: ", and the serial in double quotes.
    static std::string replyFor (const std::string& model, const std::string& serial);

    std::vector<Probe> probes() const;
    bool waitForProbes (std::size_t count, std::chrono::milliseconds timeout) const;
    int repliesSent() const { return replies.load(); }

private:
    std::string model, serial;
    FileDescriptor socket;
    std::unique_ptr<StopSignal> stopSignal;
    std::thread thread;

    mutable std::mutex lock;
    mutable std::condition_variable probeArrived;
    std::vector<Probe> heard;
    DiscoveryFault fault = DiscoveryFault::none;
    std::chrono::milliseconds lateDelay { 1500 };
    std::size_t oversizedBytes = 512;
    std::vector<std::string> replyOverride;
    std::atomic<int> replies { 0 };

    void serve();
    std::vector<std::string> answersFor();
    void send (const std::string& bytes, const sockaddr_in& to);
};
} // namespace TestSupport
