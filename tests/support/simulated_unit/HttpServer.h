#pragma once

#include "PosixSocket.h"
#include "RequestLog.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace TestSupport
{
// The web server of a simulated unit: HTTP/1.1, one request per connection,
// a thread per connection so that a connection held open never blocks the next.
// It records every request and asks its handler for the answer's bytes; what
// the connection does around that answer is set by its behaviour.
class HttpServer
{
public:
    // Turns a complete request into the whole answer, status line to body.
    using Handler = std::function<std::string (const RecordedRequest&)>;

    enum class Behaviour
    {
        answer,              // read the request, send the answer, close
        refuse,              // nothing listens: connections are refused
        neverAnswer,         // accept and read, then hold the connection without a byte
        answerSlowly,        // wait answerDelay before answering
        closeWithoutAByte,   // read the request and close the connection
        keepOpenAfterAnswer  // answer, then hold the connection until the peer closes it
    };

    HttpServer (RequestLog& log, Handler handler);
    ~HttpServer();

    // Binds and listens on address:port (0 for a free port) and starts serving;
    // returns once connections are accepted, false when binding failed.
    bool start (const std::string& address, std::uint16_t port);

    // Closes every connection and joins every thread. Safe to call twice.
    void stop();

    bool isRunning() const { return running.load(); }
    std::uint16_t port() const { return listeningPort.load(); }

    // Takes effect for connections accepted from now on; returns once a change
    // between listening and refusing is in place.
    void setBehaviour (Behaviour newBehaviour);
    Behaviour behaviour() const { return currentBehaviour.load(); }
    void setAnswerDelay (std::chrono::milliseconds delay) { answerDelayMs.store ((int) delay.count()); }

    // Connections accepted so far, including those that never sent a request.
    int acceptedConnections() const { return connectionsAccepted.load(); }

private:
    struct Connection
    {
        std::thread thread;
        std::atomic<bool> finished { false };
    };

    RequestLog& log;
    Handler handler;
    std::string bindAddress;

    std::atomic<bool> running { false };
    std::atomic<std::uint16_t> listeningPort { 0 };
    std::atomic<Behaviour> currentBehaviour { Behaviour::answer };
    std::atomic<int> answerDelayMs { 1000 };
    std::atomic<int> connectionsAccepted { 0 };

    std::unique_ptr<StopSignal> stopSignal;
    std::unique_ptr<StopSignal> listenerChange;
    std::thread acceptThread;
    std::list<Connection> connections; // touched by the accept thread only, then by stop()

    std::mutex listenerLock;
    std::condition_variable listenerChanged;
    std::uint64_t listenerRequests = 0, listenerApplied = 0;

    FileDescriptor openListener (std::uint16_t port) const;
    void acceptLoop (FileDescriptor listener);
    void reapFinishedConnections();
    void serveRequest (int fd, Behaviour connectionBehaviour, const RecordedRequest& request, std::uint64_t sequence);
    bool readRequest (int fd, RecordedRequest& request);
    std::pair<std::size_t, bool> sendAll (int fd, const std::string& bytes);
    void waitForPeerToClose (int fd, std::chrono::milliseconds bound);
};
} // namespace TestSupport
