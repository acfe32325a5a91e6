#pragma once

#include "simulated_unit/DiscoveryResponder.h"
#include "simulated_unit/SimulatedUnit.h"
#include "simulated_unit/UnitDataSender.h"
#include "support/TestNetwork.h"

#include <memory>
#include <string>

namespace TestSupport
{
// A simulated unit with its web pages and its discovery replies, and on request
// its data datagrams, its sockets made inside its own namespace of the test network.
struct NetUnit
{
    enum class Data
    {
        none,
        sent
    };

    NetUnit (const TestNetwork::UnitPlace& place, const std::string& serial, std::uint16_t httpPort = 8080, Data withData = Data::none) :
        unit (SimulatedUnit::Config { "ZARNOV", serial, place.address, httpPort, 0 })
    {
        auto owned = std::make_unique<DiscoveryResponder>();
        discovery = owned.get();
        unit.addService (std::move (owned));

        if (withData == Data::sent)
        {
            auto sender = std::make_unique<UnitDataSender>();
            data = sender.get();
            unit.addService (std::move (sender));
        }

        started = TestNetwork::runInNamespace (place, [this]
                                               { started = unit.start(); })
                  && started;
    }

    SimulatedUnit unit;
    DiscoveryResponder* discovery = nullptr;
    UnitDataSender* data = nullptr;
    bool started = false;
};
} // namespace TestSupport
