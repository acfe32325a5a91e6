/*
 * Finds and enters the namespaces of the test network, whose files sit under /run/netns, each
 * named by the VRN_TESTNET prefix plus a suffix. unavailableReason checks for root, the prefix and
 * all six namespace files. enterNamespace switches only the calling thread, and runInNamespace and
 * enterHostForBenchmark build on it.
 */
#include "TestNetwork.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace TestSupport
{
namespace
{
    std::string prefix()
    {
        const char* value = std::getenv ("VRN_TESTNET");
        return value != nullptr ? value : "";
    }

    std::string namespacePath (const std::string& name)
    {
        // With prefix "t7" and name "a1" this gives /run/netns/t7a1; an unset variable leaves just
        // the bare name.
        return "/run/netns/" + prefix() + name;
    }
} // namespace

namespace TestNetwork
{
    bool enterNamespace (const std::string& name)
    {
        const int fd = ::open (namespacePath (name).c_str(), O_RDONLY | O_CLOEXEC);

        if (fd < 0)
            return false;

        // The descriptor is closed whether or not setns succeeds, and only the calling thread's
        // network namespace changes.
        const bool entered = ::setns (fd, CLONE_NEWNET) == 0;
        ::close (fd);
        return entered;
    }

    std::string unavailableReason()
    {
        if (::geteuid() != 0)
            return "needs root: the test network is made of network namespaces";

        if (prefix().empty())
            return "the test network is not up: run it through ctest, or as "
                   "tests/net/testnet.sh run -- vrn_tests --gtest_filter='Net*'";

        for (const char* name : { "host", a1.name, a2.name, a3.name, b1.name, b2.name })
            if (::access (namespacePath (name).c_str(), F_OK) != 0)
                return "the test network " + prefix() + " is incomplete: " + namespacePath (name) + " is missing";

        return {};
    }

    bool setUnitLinkUp (const UnitPlace& unit, bool up)
    {
        const auto command = "ip -n " + prefix() + unit.name + " link set eth0 " + (up ? "up" : "down");
        // Runs ip through the shell against the unit's namespace; true only when the command exits
        // with status 0.
        return std::system (command.c_str()) == 0;
    }

    bool runInNamespace (const UnitPlace& unit, const std::function<void()>& fn)
    {
        bool entered = false;

        // A fresh thread leaves the caller's own thread in its namespace. The by-reference
        // captures hold because the thread is joined before return.
        std::thread worker ([&]
                            {
        entered = enterNamespace (unit.name);

        if (entered)
            fn(); });

        worker.join();
        return entered;
    }

    std::optional<int> enterHostForBenchmark (const char* benchmarkName)
    {
        if (const auto why = unavailableReason(); ! why.empty())
        {
            std::printf ("%s skipped: %s\n", benchmarkName, why.c_str());
            return 0;
        }

        if (! enterNamespace ("host"))
        {
            std::printf ("%s: cannot enter the host namespace\n", benchmarkName);
            return 1;
        }

        return std::nullopt;
    }
} // namespace TestNetwork

} // namespace TestSupport
