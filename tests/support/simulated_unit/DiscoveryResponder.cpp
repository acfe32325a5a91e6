/*
 * Runs a UDP responder on its own thread. start copies the unit's model and serial and binds the
 * socket. serve waits for probes, records each one and sends the replies that answersFor builds
 * from the fault settings. stop wakes and joins the thread. The setters and probes() share one
 * mutex with serve, so a change applies from the next probe on.
 */
#include "DiscoveryResponder.h"

#include <arpa/inet.h>
#include <sys/socket.h>

namespace TestSupport
{
DiscoveryResponder::DiscoveryResponder() = default;

DiscoveryResponder::~DiscoveryResponder()
{
    stop();
}

std::string DiscoveryResponder::replyFor (const std::string& model, const std::string& serial)
{
    return model + " SN: \"" + serial + "\"";
}

bool DiscoveryResponder::start (SimulatedUnit& unit)
{
    // A second start while running keeps the first socket and the model and serial copied then.
    if (thread.joinable())
        return true;

    model = unit.config().model;
    serial = unit.config().serial;

    // Bound to any address: a socket bound to the unit's own address would not
    // hear probes sent to the broadcast address.
    FileDescriptor fd (::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in address {};

    // On any failure fd closes as it goes out of scope, and nothing is left running.
    if (! fd.isValid() || ! makeAddress ("0.0.0.0", port, address)
        || ::bind (fd.get(), reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
        return false;

    socket = std::move (fd);
    stopSignal = std::make_unique<StopSignal>();
    thread = std::thread ([this] { serve(); });
    return true;
}

void DiscoveryResponder::stop()
{
    if (! thread.joinable())
        return;

    // The signal wakes serve out of its wait or its late-reply sleep; the socket closes only after
    // the thread has gone.
    stopSignal->signal();
    thread.join();
    socket.reset();
}

void DiscoveryResponder::setFault (DiscoveryFault newFault)
{
    std::lock_guard<std::mutex> guard (lock);
    fault = newFault;
}

void DiscoveryResponder::setLateReplyDelay (std::chrono::milliseconds delay)
{
    std::lock_guard<std::mutex> guard (lock);
    lateDelay = delay;
}

void DiscoveryResponder::setOversizedReplySize (std::size_t bytes)
{
    std::lock_guard<std::mutex> guard (lock);
    oversizedBytes = bytes;
}

void DiscoveryResponder::setReplyOverride (std::vector<std::string> datagrams)
{
    std::lock_guard<std::mutex> guard (lock);
    replyOverride = std::move (datagrams);
}

std::vector<DiscoveryResponder::Probe> DiscoveryResponder::probes() const
{
    std::lock_guard<std::mutex> guard (lock);
    return heard;
}

bool DiscoveryResponder::waitForProbes (std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> guard (lock);
    return probeArrived.wait_for (guard, timeout, [&] { return heard.size() >= count; });
}

std::vector<std::string> DiscoveryResponder::answersFor()
{
    std::lock_guard<std::mutex> guard (lock);

    // An override is sent even under duplicateReply or lateReply (after the delay); only noReply
    // silences it.
    if (! replyOverride.empty() && fault != DiscoveryFault::noReply)
        return replyOverride;

    const auto ownReply = replyFor (model, serial);

    switch (fault)
    {
        case DiscoveryFault::noReply:              return {};
        case DiscoveryFault::duplicateReply:       return { ownReply, ownReply };
        case DiscoveryFault::nameInsideLongerWord: return { replyFor ("X" + model + "2", serial) };
        case DiscoveryFault::oversizedReply:
        {
            // Pads with spaces or truncates to exactly oversizedBytes. A 20-byte reply becomes 512
            // bytes with 492 trailing spaces, and a setting of 10 keeps only its first 10 bytes.
            auto reply = ownReply;
            reply.resize (std::max (oversizedBytes, reply.size()), ' ');
            reply.resize (oversizedBytes);
            return { reply };
        }
        case DiscoveryFault::none:
        case DiscoveryFault::lateReply:            return { ownReply };
    }

    // Reached only for a value outside the listed faults.
    return {};
}

void DiscoveryResponder::serve()
{
    for (;;)
    {
        // The 1-second timeout only loops back to wait again, so a stop is noticed through the
        // signal.
        const auto wait = waitFor (socket.get(), false, *stopSignal, std::chrono::milliseconds (1000));

        if (wait == WaitResult::stopped || wait == WaitResult::failed)
            return;

        if (wait == WaitResult::timedOut)
            continue;

        // A datagram longer than this buffer is cut to 2048 bytes by recvfrom.
        char buffer[2048];
        sockaddr_in sender {};
        socklen_t senderSize = sizeof (sender);
        const auto length = ::recvfrom (socket.get(), buffer, sizeof (buffer), 0,
                                        reinterpret_cast<sockaddr*> (&sender), &senderSize);

        if (length < 0)
            continue;

        char senderText[INET_ADDRSTRLEN] = {};
        ::inet_ntop (AF_INET, &sender.sin_addr, senderText, sizeof (senderText));

        std::chrono::milliseconds delay { 0 };

        {
            std::lock_guard<std::mutex> guard (lock);
            heard.push_back ({ std::string (buffer, (std::size_t) length), senderText, ntohs (sender.sin_port) });

            if (fault == DiscoveryFault::lateReply)
                delay = lateDelay;
        }

        // Wakes waitForProbes once the probe is already in heard.
        probeArrived.notify_all();

        // The delay is read under the lock and slept outside it, so setters and probes() stay
        // free. A stop during the sleep ends the thread without answering.
        if (delay.count() > 0 && ! sleepUnlessStopped (*stopSignal, delay))
            return;

        for (auto& answer : answersFor())
            send (answer, sender);
    }
}

void DiscoveryResponder::send (const std::string& bytes, const sockaddr_in& to)
{
    // replies counts only datagrams that went out in full.
    if (::sendto (socket.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*> (&to), sizeof (to))
        == (ssize_t) bytes.size())
        ++replies;
}
} // namespace TestSupport
