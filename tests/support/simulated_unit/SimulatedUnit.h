#pragma once

#include "HttpServer.h"
#include "KnobState.h"
#include "RequestLog.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace TestSupport
{
// What a simulated unit can be told to do wrong.
enum class UnitFault
{
    none,
    refuseConnections,     // nothing listens on the HTTP port
    acceptAndNeverAnswer,  // the connection is taken, the request read, and nothing ever comes back
    answerSlowly,          // every answer comes after the answer delay (setAnswerDelay)
    closeWithoutAByte,     // the request is read and the connection closed without an answer
    keepOpenAfterAnswer,   // the answer comes, but the unit leaves the connection open
    shortDinfo,            // "/dinfo" is a page of fewer than 200 characters
    notFoundDinfo,         // "/dinfo" answers "404 Not Found" with "Error 404" in the page
    serverErrorInfo,       // "/info" answers "500 Internal Server Error"
    oversizedResponse      // every answer carries a body of setOversizedResponseSize bytes
};

// A Zarnovik unit in the test process: its web pages ("/dinfo", "/info",
// "/knob?") on its own address, its knobs, and a record of every request that
// reached it. Several may run at once, each on its own loopback address
// (127.0.0.2, 127.0.0.3, ...), all of them on the same HTTP port if wanted.
//
// Further parts of a unit (its discovery replies, its data datagrams) are
// services: a class derived from SimulatedUnit::Service, added with
// addService, started after the web server and stopped before it.
class SimulatedUnit
{
public:
    struct Config
    {
        std::string model = "ZARNOV";
        std::string serial = "ZN00000001"; // ten characters, as a unit's serial
        std::string address = "127.0.0.2";
        std::uint16_t httpPort = 0;         // 0: a free port, see httpPort()
        std::uint16_t dataPort = 0;         // 0: a free UDP port is chosen at start, see dataPort()
    };

    class Service
    {
    public:
        virtual ~Service() = default;
        virtual bool start (SimulatedUnit& unit) = 0;
        virtual void stop() = 0;

        // Every request that reaches the web server, on its connection thread, before the answer.
        virtual void requestReceived (const RecordedRequest&) {}
    };

    SimulatedUnit();
    explicit SimulatedUnit (Config config);
    ~SimulatedUnit();

    // Starts the web server and the services; returns once they accept requests,
    // false when the address or port could not be bound.
    bool start();

    // Stops the services and the web server and joins all their threads. Idempotent.
    void stop();

    bool isRunning() const { return httpServer.isRunning(); }

    const Config& config() const { return settings; }
    const std::string& address() const { return settings.address; }
    std::uint16_t httpPort() const;
    std::uint16_t dataPort() const { return settings.dataPort; }

    // Faults on demand; UnitFault::none makes the unit well again.
    void setFault (UnitFault fault);
    UnitFault fault() const;
    void setAnswerDelay (std::chrono::milliseconds delay);
    void setOversizedResponseSize (std::size_t bytes);

    // Answers a path (exact, or the "/knob?" prefix written as "/knob?") with
    // these bytes in place of the unit's own page, for page forms the faults
    // don't cover.
    void setResponseOverride (const std::string& path, std::string response);
    void clearResponseOverrides();

    // The unit's own answers, as it sends them when no fault is set.
    std::string dinfoResponse() const;
    std::string infoResponse() const;
    static std::string knobResponse();
    static std::string notFoundResponse (const std::string& path);

    KnobState& knobs() { return knobState; }
    const KnobState& knobs() const { return knobState; }

    RequestLog& requestLog() { return log; }
    std::vector<RecordedRequest> requests() const { return log.all(); }
    bool waitForRequests (std::size_t count, std::chrono::milliseconds timeout) const { return log.waitForCount (count, timeout); }
    void clearRequests() { log.clear(); }

    // TCP connections taken, also those that sent no request (a connection probe).
    int acceptedConnections() const { return httpServer.acceptedConnections(); }

    void addService (std::unique_ptr<Service> service);

    template <typename ServiceType>
    ServiceType* findService() const
    {
        std::lock_guard<std::mutex> guard (serviceLock);

        for (auto& service : services)
            if (auto* found = dynamic_cast<ServiceType*> (service.get()))
                return found;

        return nullptr;
    }

private:
    Config settings;
    KnobState knobState;
    RequestLog log;

    mutable std::mutex pageLock;
    UnitFault currentFault = UnitFault::none;
    std::size_t oversizedBytes = 4 * 1024 * 1024;
    std::map<std::string, std::string> responseOverrides;

    mutable std::mutex serviceLock;
    std::vector<std::unique_ptr<Service>> services;

    HttpServer httpServer;

    std::string answer (const RecordedRequest& request);
};
} // namespace TestSupport
