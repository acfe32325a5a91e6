/*
 * Serves HTTP for the simulated unit. acceptLoop runs on one thread and hands each accepted
 * connection to a thread of its own. That thread reads one request up to its blank line, logs it,
 * and answers it with the handler's reply, shaped by the behaviour current at accept time.
 * setBehaviour passes listener changes to acceptLoop through a counter under listenerLock plus a
 * wake-up signal, and waits until they are applied. stop signals every wait and joins all threads.
 */
#include "HttpServer.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestSupport
{
namespace
{
    using namespace std::chrono_literals;

    constexpr std::size_t maximumRequestBytes = 64 * 1024;

    // A held connection ends with the server; this only keeps a wait finite.
    constexpr auto untilStopped = std::chrono::hours (1);

    // Takes the text between the first two spaces of the first line: "GET /knob?a/b HTTP/1.1"
    // gives "/knob?a/b". No space gives empty, and a single space gives the rest of the line.
    std::string requestTarget (const std::string& bytes)
    {
        const auto lineEnd = bytes.find ("\r\n");
        const auto line = bytes.substr (0, lineEnd);
        const auto first = line.find (' ');

        if (first == std::string::npos)
            return {};

        const auto second = line.find (' ', first + 1);
        return line.substr (first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    }
} // namespace

HttpServer::HttpServer (RequestLog& requestLog, Handler requestHandler)
    : log (requestLog), handler (std::move (requestHandler))
{
}

HttpServer::~HttpServer()
{
    stop();
}

// Returns an invalid descriptor when the socket, the address, bind or listen fails. The socket is
// non-blocking, with a backlog of 64.
FileDescriptor HttpServer::openListener (std::uint16_t port) const
{
    FileDescriptor listener (::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    sockaddr_in address {};

    if (! listener.isValid() || ! makeAddress (bindAddress, port, address))
        return {};

    // The refusing fault closes the listener and opens it again on the same port,
    // while earlier connections may still linger in TIME_WAIT.
    const int yes = 1;
    ::setsockopt (listener.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));

    if (::bind (listener.get(), reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
        || ::listen (listener.get(), 64) != 0)
        return {};

    return listener;
}

bool HttpServer::start (const std::string& address, std::uint16_t port)
{
    if (running.load())
        return false;

    bindAddress = address;
    auto listener = openListener (port);

    if (! listener.isValid())
        return false;

    // The stored port is the bound one, and acceptLoop binds it again when refusing ends.
    listeningPort.store (boundPort (listener.get()));
    stopSignal = std::make_unique<StopSignal>();
    listenerChange = std::make_unique<StopSignal>();
    running.store (true);

    // The socket listens before the thread starts, so connections made as soon
    // as start() returns wait in the backlog and are served.
    acceptThread = std::thread ([this, l = std::move (listener)]() mutable { acceptLoop (std::move (l)); });

    // A refuse set before start is applied now: acceptLoop closes the listener just opened, within
    // setBehaviour's two-second wait.
    if (currentBehaviour.load() == Behaviour::refuse)
        setBehaviour (Behaviour::refuse);

    return true;
}

void HttpServer::stop()
{
    // exchange lets only one caller past; any later call returns at once.
    if (! running.exchange (false))
        return;

    stopSignal->signal();

    if (acceptThread.joinable())
        acceptThread.join();

    // Connection threads end because each of their waits watches stopSignal.
    for (auto& connection : connections)
        if (connection.thread.joinable())
            connection.thread.join();

    connections.clear();
}

void HttpServer::setBehaviour (Behaviour newBehaviour)
{
    currentBehaviour.store (newBehaviour);

    if (! running.load())
        return;

    std::unique_lock<std::mutex> guard (listenerLock);
    // The behaviour is stored before the counter rises, so an acknowledged number means acceptLoop
    // read this behaviour or a later one. The wait gives up after two seconds or once the server
    // stops.
    const auto request = ++listenerRequests;
    listenerChange->signal();
    listenerChanged.wait_for (guard, 2s, [&] { return listenerApplied >= request || ! running.load(); });
}

void HttpServer::acceptLoop (FileDescriptor listener)
{
    for (;;)
    {
        std::uint64_t requested = 0;

        {
            std::lock_guard<std::mutex> guard (listenerLock);
            // The number is taken before the behaviour is read, so acknowledging it below never
            // claims a change that was not seen.
            requested = listenerRequests;
        }

        const bool wantListening = currentBehaviour.load() != Behaviour::refuse;

        // Reopening after refuse binds the stored port again. If that fails, the listener stays
        // invalid and the next pass retries.
        if (wantListening && ! listener.isValid())
            listener = openListener (listeningPort.load());
        else if (! wantListening && listener.isValid())
            listener.reset(); // pending connections in the backlog are reset too

        {
            std::lock_guard<std::mutex> guard (listenerLock);
            listenerApplied = requested;
        }

        listenerChanged.notify_all();

        pollfd entries[3] = { { stopSignal->fd(), POLLIN, 0 },
                              { listenerChange->fd(), POLLIN, 0 },
                              { listener.get(), POLLIN, 0 } };

        // Without a listener only the two signals are polled. The 200 ms timeout makes each pass
        // recheck the behaviour and reap finished connections.
        const auto ready = ::poll (entries, listener.isValid() ? 3 : 2, 200);

        if (entries[0].revents != 0)
            break;

        if (ready > 0 && entries[1].revents != 0)
            listenerChange->drain();

        if (ready > 0 && listener.isValid() && entries[2].revents != 0)
        {
            const auto fd = ::accept4 (listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);

            if (fd >= 0)
            {
                ++connectionsAccepted;
                // Each thread keeps a pointer to its entry's finished flag, so entries must stay
                // in place until they are reaped.
                auto& connection = connections.emplace_back();
                // The behaviour is fixed per connection here; later setBehaviour calls affect only
                // connections accepted after.
                const auto behaviourNow = currentBehaviour.load();

                connection.thread = std::thread ([this, fd, behaviourNow, done = &connection.finished]
                {
                    FileDescriptor socket (fd);

                    RecordedRequest request;
                    request.peerAddress = peerAddress (fd);
                    const bool complete = readRequest (fd, request);

                    // A connection closed before any byte is not logged. A partial request is
                    // logged with receivedAt set now, but it is never answered.
                    if (complete || ! request.bytes.empty())
                    {
                        if (! complete)
                            request.receivedAt = RecordedRequest::Clock::now();

                        const auto sequence = log.add (request);

                        if (complete)
                            serveRequest (fd, behaviourNow, request, sequence);
                    }

                    done->store (true);
                });
            }
        }

        reapFinishedConnections();
    }
}

void HttpServer::reapFinishedConnections()
{
    for (auto it = connections.begin(); it != connections.end();)
    {
        if (it->finished.load())
        {
            it->thread.join();
            it = connections.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

void HttpServer::serveRequest (int fd, Behaviour connectionBehaviour, const RecordedRequest& request, std::uint64_t sequence)
{
    switch (connectionBehaviour)
    {
        // The descriptor closes when the connection thread's FileDescriptor goes out of scope, so
        // the peer sees a close with no reply.
        case Behaviour::closeWithoutAByte:
            return;

        case Behaviour::neverAnswer:
            // Holds the connection, discarding whatever the peer sends, until it closes or the
            // server stops.
            waitForPeerToClose (fd, untilStopped);
            return;

        case Behaviour::answerSlowly:
            if (! sleepUnlessStopped (*stopSignal, std::chrono::milliseconds (answerDelayMs.load())))
                return;
            break;

        case Behaviour::answer:
        // A connection accepted before the listener was closed is answered normally.
        case Behaviour::refuse:
        case Behaviour::keepOpenAfterAnswer:
            break;
    }

    const auto [sent, cutShort] = sendAll (fd, handler (request));
    log.markAnswered (sequence, sent, cutShort);

    if (connectionBehaviour == Behaviour::keepOpenAfterAnswer)
    {
        waitForPeerToClose (fd, untilStopped);
        return;
    }

    // Our side ends first; waiting for the peer's close before ours keeps an
    // unread byte from turning the close into a reset that could cost it the answer.
    ::shutdown (fd, SHUT_WR);
    waitForPeerToClose (fd, 2s);
}

bool HttpServer::readRequest (int fd, RecordedRequest& request)
{
    char buffer[4096];

    // Stops at 64 KiB, after 5 quiet seconds, or on stop, close or error. Only the header block up
    // to the blank line is read, never a body.
    while (request.bytes.size() < maximumRequestBytes)
    {
        if (waitFor (fd, false, *stopSignal, 5s) != WaitResult::ready)
            return false;

        const auto received = ::recv (fd, buffer, sizeof (buffer), 0);

        if (received < 0 && (errno == EAGAIN || errno == EINTR))
            continue;

        if (received <= 0)
            return false;

        if (request.bytes.empty())
            request.firstByteAt = RecordedRequest::Clock::now();

        request.bytes.append (buffer, (std::size_t) received);
        // The path is reparsed after every chunk, so a partial request that gets logged still
        // carries its target if its first line arrived.
        request.path = requestTarget (request.bytes);

        if (request.bytes.find ("\r\n\r\n") != std::string::npos)
        {
            request.receivedAt = RecordedRequest::Clock::now();
            return true;
        }
    }

    return false;
}

std::pair<std::size_t, bool> HttpServer::sendAll (int fd, const std::string& bytes)
{
    std::size_t sent = 0;

    while (sent < bytes.size())
    {
        const auto chunk = std::min<std::size_t> (bytes.size() - sent, 64 * 1024);
        const auto result = ::send (fd, bytes.data() + sent, chunk, MSG_NOSIGNAL);

        if (result > 0)
        {
            sent += (std::size_t) result;
            continue;
        }

        if (result < 0 && errno == EINTR)
            continue;

        // A peer that neither reads nor closes for this long has given up on us.
        if (result < 0 && errno == EAGAIN && waitFor (fd, true, *stopSignal, 5s) == WaitResult::ready)
            continue;

        // Returns what went out so far, with cutShort true, on a peer close, an error, a stop or
        // five seconds without room to write.
        return { sent, true };
    }

    return { sent, false };
}

void HttpServer::waitForPeerToClose (int fd, std::chrono::milliseconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    char buffer[4096];

    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - std::chrono::steady_clock::now());

        if (left.count() <= 0 || waitFor (fd, false, *stopSignal, left) != WaitResult::ready)
            return;

        const auto received = ::recv (fd, buffer, sizeof (buffer), 0);

        // Reads and discards until end of stream, a hard error, the deadline or a stop; EAGAIN and
        // EINTR just loop.
        if (received == 0 || (received < 0 && errno != EAGAIN && errno != EINTR))
            return;
    }
}
} // namespace TestSupport
