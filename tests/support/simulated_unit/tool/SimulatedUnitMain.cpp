// A simulated unit to try the standalone program against by hand:
//   simulated-unit --address 127.0.0.2 --http-port 8080 --serial ZN00000001
// then start the program with VRN_DEVICE_HTTP_PORT=8080.

#include "simulated_unit/DiscoveryResponder.h"
#include "simulated_unit/SimulatedUnit.h"
#include "simulated_unit/UnitDataSender.h"

#include <csignal>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <iostream>
#include <string>

namespace
{
void printUsage (const char* program)
{
    std::cerr << "usage: " << program
              << " [--address A.B.C.D] [--http-port PORT] [--data-port PORT] [--serial TEN_CHARS] [--model NAME]"
                 " [--moving-meters yes]\n"
                 "Serves the unit's pages until interrupted (Ctrl+C). With --moving-meters the two meter\n"
                 "readings swing slowly, as they do while music plays through the unit.\n";
}

bool readPort (const char* text, std::uint16_t& port)
{
    char* end = nullptr;
    const auto value = std::strtol (text, &end, 10);

    if (end == text || *end != '\0' || value < 0 || value > 65535)
        return false;

    port = (std::uint16_t) value;
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    TestSupport::SimulatedUnit::Config config;
    bool movingMeters = false;

    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;

        if (value == nullptr)
        {
            printUsage (argv[0]);
            return 2;
        }

        bool ok = true;

        if (option == "--address")        config.address = value;
        else if (option == "--http-port") ok = readPort (value, config.httpPort);
        else if (option == "--data-port") ok = readPort (value, config.dataPort);
        else if (option == "--serial")    config.serial = value;
        else if (option == "--model")     config.model = value;
        else if (option == "--moving-meters") movingMeters = std::string (value) == "yes";
        else                              ok = false;

        if (! ok)
        {
            printUsage (argv[0]);
            return 2;
        }

        ++i;
    }

    // The signals are taken by sigwait below, not by a handler.
    sigset_t signals;
    sigemptyset (&signals);
    sigaddset (&signals, SIGINT);
    sigaddset (&signals, SIGTERM);
    pthread_sigmask (SIG_BLOCK, &signals, nullptr);

    TestSupport::SimulatedUnit unit (config);
    unit.addService (std::make_unique<TestSupport::DiscoveryResponder>()); // answers probes on its address
    auto sender = std::make_unique<TestSupport::UnitDataSender>();       // its data, to whoever reads "/info"
    auto* data = sender.get();
    unit.addService (std::move (sender));

    unit.requestLog().setObserver ([] (const TestSupport::RecordedRequest& request)
    {
        std::cout << "request " << request.sequence << ": GET " << request.path << std::endl;
    });

    if (! unit.start())
    {
        std::cerr << "cannot listen on " << config.address << ":" << config.httpPort << ": " << std::strerror (errno) << "\n";
        return 1;
    }

    std::cout << "unit " << config.model << " serial " << config.serial << " at " << unit.address() << ", HTTP port "
              << unit.httpPort() << ", data port " << unit.dataPort() << std::endl;

    // The readings follow two slow swings of different speed, so the needles
    // never rest and never move in step.
    const timespec tick { 0, 50 * 1000 * 1000 };

    for (int step = 0;; ++step)
    {
        if (! movingMeters)
        {
            int received = 0;
            sigwait (&signals, &received);
            break;
        }

        if (sigtimedwait (&signals, nullptr, &tick) > 0)
            break;

        const auto swing = [step] (double period) { return 0.5 + 0.5 * std::sin (step * 0.05 * 2.0 * M_PI / period); };
        // Readings run from -16000 (no signal, -20 on the meters) to 0 (0 VU).
        data->setMeters ((int) std::lround (-16000.0 * swing (2.3)), (int) std::lround (-16000.0 * swing (3.1)));
    }

    unit.stop();
    return 0;
}
