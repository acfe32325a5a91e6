#pragma once

#include <functional>
#include <optional>
#include <string>

namespace TestSupport
{
// The private network that tests/net/testnet.sh builds out of network
// namespaces (the script holds the same table). The process under test stays in
// the "host" namespace, which has one interface on each of two subnets; each
// simulated unit makes its sockets inside a unit namespace.
namespace TestNetwork
{
    inline constexpr const char* hostAddressA = "10.91.1.1";
    inline constexpr const char* hostAddressB = "10.91.2.1";

    // Nobody has this address: connects to it time out instead of being refused.
    inline constexpr const char* silentAddress = "10.91.1.99";

    struct UnitPlace
    {
        const char* name;    // namespace suffix
        const char* address; // the unit's address there
    };

    inline constexpr UnitPlace a1 { "a1", "10.91.1.11" };
    inline constexpr UnitPlace a2 { "a2", "10.91.1.12" };
    inline constexpr UnitPlace a3 { "a3", "10.91.1.13" };
    inline constexpr UnitPlace b1 { "b1", "10.91.2.11" };
    inline constexpr UnitPlace b2 { "b2", "10.91.2.12" };

    // Why this process cannot use the test network, or empty when it can.
    std::string unavailableReason();

    // Moves the calling thread into the named namespace of the test network
    // ("host", "a1", ...); threads it starts from then on start there too.
    bool enterNamespace (const std::string& name);

    // For a benchmark's main: moves the process into the "host" namespace, where
    // everything made from then on lives. Empty when it got there; otherwise the
    // exit code (0 skipped, 1 failed), with the reason printed under the name.
    std::optional<int> enterHostForBenchmark (const char* benchmarkName);

    // Takes the unit's interface down or up again: while it is down the unit is
    // switched off as the network sees it, its packets dropped rather than refused.
    bool setUnitLinkUp (const UnitPlace& unit, bool up);

    // Runs fn on a thread of its own inside the unit's namespace and waits for it.
    // Sockets made there stay in that namespace, and threads started there start
    // in it too. False when the namespace cannot be entered.
    bool runInNamespace (const UnitPlace& unit, const std::function<void()>& fn);
} // namespace TestNetwork

} // namespace TestSupport
