#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace TestSupport
{
// One request as it reached a simulated unit, byte for byte.
struct RecordedRequest
{
    using Clock = std::chrono::steady_clock;

    std::uint64_t sequence = 0;  // counts from 1 over the unit's life
    std::string bytes;           // everything read from the connection up to the end of the header
    std::string path;            // the request target of the request line ("/knob?0/127")
    std::string peerAddress;     // dotted address of the host that sent it
    Clock::time_point firstByteAt;
    Clock::time_point receivedAt; // when the header was complete

    // Filled in once the answer has been sent (or given up).
    bool answered = false;
    std::size_t responseBytesSent = 0;
    bool responseCutShort = false; // the peer stopped taking the answer before its end
};

// The requests a unit has received, for tests to compare and to wait for. Thread-safe.
class RequestLog
{
public:
    using Observer = std::function<void (const RecordedRequest&)>;

    // Returns the request's sequence number.
    std::uint64_t add (RecordedRequest request);
    void markAnswered (std::uint64_t sequence, std::size_t bytesSent, bool cutShort);

    std::vector<RecordedRequest> all() const;
    std::size_t size() const;
    void clear();

    // Waits until at least count requests are recorded (since the last clear); bounded.
    bool waitForCount (std::size_t count, std::chrono::milliseconds timeout) const;

    // Waits until the request with this sequence number has been answered; bounded.
    bool waitForAnswer (std::uint64_t sequence, std::chrono::milliseconds timeout) const;

    // Called on the unit's connection thread for every new request, outside the lock.
    void setObserver (Observer newObserver);

private:
    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::vector<RecordedRequest> requests;
    std::uint64_t nextSequence = 1;
    Observer observer;
};
} // namespace TestSupport
