#pragma once

#include "PosixSocket.h"
#include "SimulatedUnit.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace TestSupport
{
// The unit's data: once a host has read "/info", the unit sends it a datagram
// from its own address to the data port that page names, about 30 times a
// second, of the form
//   {"knobs": [[value, 0, 0, 0, override], ... knobs 0 to 22], "comp": [left, right]}
// The values are the unit's own knob positions (what "/knob?" set, or what was
// turned by hand), reported as the unit's panel shows them.
class UnitDataSender : public SimulatedUnit::Service
{
public:
    explicit UnitDataSender (double datagramsPerSecond = 30.0);
    ~UnitDataSender() override;

    bool start (SimulatedUnit& unit) override;
    void stop() override;
    void requestReceived (const RecordedRequest& request) override;

    // The datagram's text as the unit would send it now.
    std::string datagram() const;

    // Turns a knob at the unit itself; with the override flag the unit reports
    // the knob as held by hand.
    void turnKnobByHand (int id, double value, bool withOverride);
    void releaseKnob (int id);

    // Reports Mode as "/knob?" set it, with the 12 of dual mono, in place of the
    // knob's own 0 to 10.
    void setModeReportedAsSent (bool asSent);

    void setMeters (int left, int right);
    void setRate (double datagramsPerSecond);

    // Stops (or resumes) the regular datagrams; whatever is sent on demand still goes.
    void setSilent (bool shouldBeSilent);

    // Sends these bytes once to every reader, from the unit's address.
    void sendRaw (const std::string& bytes);

    // Sends the current datagram once to every reader, now.
    void sendNow();

    // Sends these bytes once to every reader from another local address, as a
    // stranger on the network would.
    bool sendFromAddress (const std::string& fromAddress, const std::string& bytes);

    // Sends to this host as if it had read "/info" (for hosts the test names itself).
    void addReader (const std::string& address, std::uint16_t port);

    std::vector<std::pair<std::string, std::uint16_t>> readers() const;
    std::uint64_t datagramsSent() const { return sentCount.load(); }

    // Bytes that are no JSON at all, zero bytes included.
    static std::string garbage();

private:
    std::atomic<SimulatedUnit*> unit { nullptr };
    FileDescriptor socket;
    std::thread thread;

    mutable std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
    std::vector<std::pair<std::string, std::uint16_t>> targets;
    int meterLeft = 0, meterRight = 0;

    std::atomic<double> rate;
    std::atomic<bool> silent { false };
    std::atomic<bool> modeAsSent { false };
    std::atomic<std::uint64_t> sentCount { 0 };

    void run();
    void sendToReaders (int fd, const std::string& bytes);
};
} // namespace TestSupport
