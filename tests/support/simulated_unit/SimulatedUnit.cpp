/*
 * Builds a unit's HTTP answers and ties its web server, knob state, request log and services
 * together. The server's handler calls answer on a connection thread: it applies knob requests,
 * tells each service, then picks the bytes under pageLock from an override, the active page fault
 * or the path. setFault stores the fault and switches the server's behaviour; start brings up the
 * server before the services, and stop takes them down in reverse.
 */
#include "SimulatedUnit.h"

namespace TestSupport
{
namespace
{
    std::string response (const std::string& status, const std::string& contentType, const std::string& body)
    {
        // Content-Length is computed from the body, so callers supply only status, type and body,
        // and every answer asks the client to close.
        return "HTTP/1.1 " + status + "\r\n"
             + "Content-Type: " + contentType + "\r\n"
             + "Content-Length: " + std::to_string (body.size()) + "\r\n"
             + "Connection: close\r\n"
             + "\r\n"
             + body;
    }

    // The finder refuses a "/dinfo" page with "404" anywhere after its start, so
    // the unit's own page must not get one by chance from its length header.
    std::string withoutAccidental404 (const std::string& status, const std::string& contentType, std::string body)
    {
        auto text = response (status, contentType, body);

        // Each extra newline raises Content-Length by one, for example a 404-byte body becomes
        // 405. When "404" sits in the body itself, the four tries change nothing and the last text
        // is returned.
        for (int i = 0; i < 4 && text.find ("404") != std::string::npos; ++i)
        {
            body += "\n";
            text = response (status, contentType, body);
        }

        return text;
    }
} // namespace

SimulatedUnit::SimulatedUnit() : SimulatedUnit (Config {}) {}

SimulatedUnit::SimulatedUnit (Config config)
    : settings (std::move (config)),
      httpServer (log, [this] (const RecordedRequest& request) { return answer (request); })
{
}

SimulatedUnit::~SimulatedUnit()
{
    stop();
}

bool SimulatedUnit::start()
{
    if (isRunning())
        return true;

    // The data port is fixed before anything starts so that "/info" and the services report the
    // same port; findFreeUdpPort gives 0 when it binds nothing.
    if (settings.dataPort == 0)
        settings.dataPort = findFreeUdpPort();

    if (! httpServer.start (settings.address, settings.httpPort))
        return false;

    std::lock_guard<std::mutex> guard (serviceLock);

    for (auto& service : services)
    {
        // Services start in the order they were added; when one returns false, stop is called on
        // every service, started or not, and the web server is stopped before start returns false.
        if (! service->start (*this))
        {
            for (auto& started : services)
                started->stop();

            httpServer.stop();
            return false;
        }
    }

    return true;
}

void SimulatedUnit::stop()
{
    {
        std::lock_guard<std::mutex> guard (serviceLock);

        // Services stop in the reverse of their start order, and all of them before the web
        // server.
        for (auto it = services.rbegin(); it != services.rend(); ++it)
            (*it)->stop();
    }

    httpServer.stop();
}

std::uint16_t SimulatedUnit::httpPort() const
{
    const auto port = httpServer.port();
    // While the server reports 0, as before start, the configured port is returned.
    return port != 0 ? port : settings.httpPort;
}

void SimulatedUnit::setFault (UnitFault fault)
{
    {
        std::lock_guard<std::mutex> guard (pageLock);
        currentFault = fault;
    }

    using Behaviour = HttpServer::Behaviour;

    // pageLock is released before setBehaviour, which waits until a switch between listening and
    // refusing is in place. Page faults only change what answer picks, so they and none put the
    // server back to plain answering.
    switch (fault)
    {
        case UnitFault::refuseConnections:    httpServer.setBehaviour (Behaviour::refuse); break;
        case UnitFault::acceptAndNeverAnswer: httpServer.setBehaviour (Behaviour::neverAnswer); break;
        case UnitFault::answerSlowly:         httpServer.setBehaviour (Behaviour::answerSlowly); break;
        case UnitFault::closeWithoutAByte:    httpServer.setBehaviour (Behaviour::closeWithoutAByte); break;
        case UnitFault::keepOpenAfterAnswer:  httpServer.setBehaviour (Behaviour::keepOpenAfterAnswer); break;
        case UnitFault::none:
        case UnitFault::shortDinfo:
        case UnitFault::notFoundDinfo:
        case UnitFault::serverErrorInfo:
        case UnitFault::oversizedResponse:    httpServer.setBehaviour (Behaviour::answer); break;
    }
}

UnitFault SimulatedUnit::fault() const
{
    std::lock_guard<std::mutex> guard (pageLock);
    return currentFault;
}

void SimulatedUnit::setAnswerDelay (std::chrono::milliseconds delay)
{
    httpServer.setAnswerDelay (delay);
}

void SimulatedUnit::setOversizedResponseSize (std::size_t bytes)
{
    std::lock_guard<std::mutex> guard (pageLock);
    oversizedBytes = bytes;
}

void SimulatedUnit::setResponseOverride (const std::string& path, std::string responseBytes)
{
    std::lock_guard<std::mutex> guard (pageLock);
    responseOverrides[path] = std::move (responseBytes);
}

void SimulatedUnit::clearResponseOverrides()
{
    std::lock_guard<std::mutex> guard (pageLock);
    responseOverrides.clear();
}

std::string SimulatedUnit::dinfoResponse() const
{
    const auto& model = settings.model;
    const auto body = "<!DOCTYPE html>\n<html><head><title>" + model + " - device information</title></head>\n"
                      "<body>\n<h1>Varnholt Audio Works " + model + "</h1>\n"
                      "<p>Model: " + model + "</p>\n"
                      "<p>SNR: \"" + settings.serial + "\"</p>\n"
                      "<p>Firmware: 2.5.0</p>\n"
                      "<p>Address: " + settings.address + "</p>\n"
                      "</body></html>\n";

    return withoutAccidental404 ("200 OK", "text/html", body);
}

std::string SimulatedUnit::infoResponse() const
{
    const auto body = "{\"model\": \"" + settings.model + "\", \"serial\": \"" + settings.serial
                    + "\", \"port\": " + std::to_string (settings.dataPort) + ", \"firmware\": \"2.5.0\"}";

    return response ("200 OK", "application/json", body);
}

std::string SimulatedUnit::knobResponse()
{
    return response ("200 OK", "text/plain", "OK");
}

std::string SimulatedUnit::notFoundResponse (const std::string& path)
{
    return response ("404 Not Found", "text/html",
                     "<!DOCTYPE html>\n<html><head><title>Error 404 Not Found</title></head>\n"
                     "<body><h1>Error 404 Not Found</h1>\n<p>The page " + path
                         + " does not exist on this unit. The unit serves its device information, "
                           "its network information and its knob settings.</p></body></html>\n");
}

std::string SimulatedUnit::answer (const RecordedRequest& request)
{
    static const std::string knobPrefix = "/knob?";
    const bool isKnobRequest = request.path.compare (0, knobPrefix.size(), knobPrefix) == 0;

    // Knobs change before overrides and faults are looked at, so a knob request updates the knob
    // state even when its answer is overridden or faulted.
    if (isKnobRequest)
        knobState.applyPairs (request.path.substr (knobPrefix.size()));

    {
        std::lock_guard<std::mutex> guard (serviceLock);

        for (auto& service : services)
            service->requestReceived (request);
    }

    std::lock_guard<std::mutex> guard (pageLock);

    // Knob requests are looked up under the prefix "/knob?", all others by exact path; a matching
    // override wins over every page fault.
    if (auto found = responseOverrides.find (isKnobRequest ? knobPrefix : request.path); found != responseOverrides.end())
        return found->second;

    if (currentFault == UnitFault::oversizedResponse)
    {
        std::string body (oversizedBytes, 'x');

        // A newline at indices 63, 127, ... splits the default 4 MiB body into 65536 lines of 64
        // bytes.
        for (std::size_t i = 63; i < body.size(); i += 64)
            body[i] = '\n';

        return response ("200 OK", "text/plain", body);
    }

    if (request.path == "/dinfo")
    {
        // This answer carries no Content-Length or Content-Type, only the model and serial after
        // the header.
        if (currentFault == UnitFault::shortDinfo)
            return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + settings.model + " SNR: \"" + settings.serial + "\"";

        if (currentFault == UnitFault::notFoundDinfo)
            return notFoundResponse (request.path);

        return dinfoResponse();
    }

    if (request.path == "/info")
    {
        if (currentFault == UnitFault::serverErrorInfo)
            return response ("500 Internal Server Error", "text/plain", "Internal Server Error");

        return infoResponse();
    }

    if (isKnobRequest)
        return knobResponse();

    return notFoundResponse (request.path);
}

void SimulatedUnit::addService (std::unique_ptr<Service> service)
{
    if (service == nullptr)
        return;

    std::lock_guard<std::mutex> guard (serviceLock);
    services.push_back (std::move (service));

    // A service added to a running unit is started at once, while serviceLock is held.
    if (isRunning())
        services.back()->start (*this);
}
} // namespace TestSupport
