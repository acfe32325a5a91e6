/*
 * Sends the unit's panel state as JSON datagrams over UDP from a socket bound to the unit's
 * address. A reader is added when a peer fetches "/info"; run wakes at the set rate and sends each
 * reader a datagram built from a knob snapshot and the meter values. The mutex guards the readers,
 * meters and stopping flag, and the condition variable lets stop, setRate, setSilent and addReader
 * wake the loop early.
 */
#include "UnitDataSender.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cmath>
#include <cstdio>
#include <sys/socket.h>

namespace TestSupport
{
namespace
{
    std::string formatValue (double value)
    {
        char text[32];

        // Whole values print as integers, for example 127.0 as "127"; other values, and whole
        // values of 1e9 or more, print with two decimals, for example 0.5 as "0.50".
        if (value == std::floor (value) && std::abs (value) < 1.0e9)
            std::snprintf (text, sizeof (text), "%d", (int) value);
        else
            std::snprintf (text, sizeof (text), "%.2f", value);

        return text;
    }

    // How the unit's panel reports a knob that "/knob?" set: switches as 0 or 1
    // (Autogain arrives as 255), Mode as its own 0 to 10 (dual mono arrives with
    // 12 added), Meter Image as its picture number 1 to 21.
    double reportedValue (int id, double value, bool modeAsSent)
    {
        switch (id)
        {
            case 5:
            case 14:
            case 22: return value != 0.0 ? 1.0 : 0.0;
            // For example 14 reports as 2, unless setModeReportedAsSent(true) asks for the value
            // as sent.
            case 10: return value >= 12.0 && ! modeAsSent ? value - 12.0 : value;
            case 6:  return std::min (21.0, std::max (1.0, value));
            default: return value;
        }
    }

    FileDescriptor openBoundSocket (const std::string& address)
    {
        FileDescriptor fd (::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        sockaddr_in local {};

        // Port 0 lets the system pick the port; only the address is fixed, so datagrams come from
        // the unit's address.
        if (! fd.isValid() || ! makeAddress (address, 0, local)
            || ::bind (fd.get(), reinterpret_cast<sockaddr*> (&local), sizeof (local)) != 0)
            return {};

        return fd;
    }
} // namespace

UnitDataSender::UnitDataSender (double datagramsPerSecond) : rate (datagramsPerSecond) {}

UnitDataSender::~UnitDataSender()
{
    stop();
}

bool UnitDataSender::start (SimulatedUnit& owner)
{
    // Stopping first lets start run again on a running sender without leaving a second thread.
    stop();

    unit = &owner;
    socket = openBoundSocket (owner.address());

    if (! socket.isValid())
        return false;

    {
        std::lock_guard<std::mutex> guard (lock);
        stopping = false;
    }

    thread = std::thread ([this] { run(); });
    return true;
}

void UnitDataSender::stop()
{
    {
        std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }

    wake.notify_all();

    if (thread.joinable())
        thread.join();

    // The socket is closed only after the thread has joined, so the loop never sends on a closed
    // descriptor.
    socket.reset();
}

void UnitDataSender::requestReceived (const RecordedRequest& request)
{
    auto* owner = unit.load();

    // Only an "/info" request from a peer with a known address, while the unit is not set to fail
    // "/info", adds a reader; its port is the unit's data port, not the peer's source port.
    if (request.path != "/info" || request.peerAddress.empty() || owner == nullptr
        || owner->fault() == UnitFault::serverErrorInfo)
        return;

    addReader (request.peerAddress, owner->dataPort());
}

void UnitDataSender::addReader (const std::string& address, std::uint16_t port)
{
    std::lock_guard<std::mutex> guard (lock);

    for (auto& target : targets)
        if (target.first == address && target.second == port)
            return;

    targets.emplace_back (address, port);
    wake.notify_all();
}

std::vector<std::pair<std::string, std::uint16_t>> UnitDataSender::readers() const
{
    std::lock_guard<std::mutex> guard (lock);
    return targets;
}

std::string UnitDataSender::datagram() const
{
    auto* owner = unit.load();
    const auto knobs = owner != nullptr ? owner->knobs().snapshot() : std::array<KnobState::Knob, KnobState::numKnobs> {};
    std::string text = "{\"knobs\": [";

    for (int id = 0; id < KnobState::numKnobs; ++id)
    {
        const auto& knob = knobs[(size_t) id];
        // Each knob becomes [value, 0, 0, 0, override]; knob 0 at 127 without override gives
        // "[127, 0, 0, 0, 0]".
        text += (id == 0 ? "[" : ", [") + formatValue (reportedValue (id, knob.value, modeAsSent.load())) + ", 0, 0, 0, "
              + (knob.manualOverride ? "1" : "0") + "]";
    }

    std::lock_guard<std::mutex> guard (lock);
    return text + "], \"comp\": [" + std::to_string (meterLeft) + ", " + std::to_string (meterRight) + "]}";
}

void UnitDataSender::turnKnobByHand (int id, double value, bool withOverride)
{
    if (auto* owner = unit.load())
    {
        owner->knobs().setValue (id, value);
        owner->knobs().setManualOverride (id, withOverride);
    }
}

void UnitDataSender::setModeReportedAsSent (bool asSent)
{
    modeAsSent = asSent;
}

void UnitDataSender::releaseKnob (int id)
{
    if (auto* owner = unit.load())
        owner->knobs().setManualOverride (id, false);
}

void UnitDataSender::setMeters (int left, int right)
{
    std::lock_guard<std::mutex> guard (lock);
    meterLeft = left;
    meterRight = right;
}

void UnitDataSender::setRate (double datagramsPerSecond)
{
    rate = datagramsPerSecond;
    wake.notify_all();
}

void UnitDataSender::setSilent (bool shouldBeSilent)
{
    silent = shouldBeSilent;
    wake.notify_all();
}

void UnitDataSender::sendRaw (const std::string& bytes)
{
    sendToReaders (socket.get(), bytes);
}

void UnitDataSender::sendNow()
{
    sendToReaders (socket.get(), datagram());
}

bool UnitDataSender::sendFromAddress (const std::string& fromAddress, const std::string& bytes)
{
    auto other = openBoundSocket (fromAddress);

    if (! other.isValid())
        return false;

    sendToReaders (other.get(), bytes);
    return true;
}

std::string UnitDataSender::garbage()
{
    using namespace std::string_literals;
    return "\x7f\xff]],\0{\"knobs\": [[\0\x01\x02\xfe ]]]],,,{{{"s;
}

void UnitDataSender::sendToReaders (int fd, const std::string& bytes)
{
    if (fd < 0)
        return;

    // readers returns a copy, so the sends run without the lock; only datagrams sent in full are
    // counted.
    for (auto& [address, port] : readers())
    {
        sockaddr_in target {};

        if (makeAddress (address, port, target)
            && ::sendto (fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*> (&target), sizeof (target)) == (ssize_t) bytes.size())
            ++sentCount;
    }
}

void UnitDataSender::run()
{
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now();

    for (;;)
    {
        {
            std::unique_lock<std::mutex> guard (lock);

            if (stopping)
                return;

            const auto perSecond = rate.load();

            if (silent || targets.empty() || perSecond <= 0.0)
            {
                // While idle the loop rechecks every 50 ms and resets the deadline, so resuming
                // sends no catch-up burst.
                wake.wait_for (guard, std::chrono::milliseconds (50));
                next = Clock::now();
                continue;
            }

            // The deadline advances from the previous one, not from now, so pacing does not drift
            // with send time; at 20 per second each step is 50 ms.
            next += std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (1.0 / perSecond));

            if (wake.wait_until (guard, next, [this] { return stopping; }))
                return;
        }

        // Sending happens after the lock is released because datagram and readers take the same
        // non-recursive mutex.
        if (! silent)
            sendNow();
    }
}
} // namespace TestSupport
