/*
 * Gives each network test a thread inside the host namespace. The constructor records why the
 * network is unusable, or saves the thread's current namespace and enters host. SetUp skips on a
 * reason, and the destructor returns the thread.
 */
#include "NetworkTest.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace TestSupport
{
NetworkTest::NetworkTest()
    : unavailable (TestNetwork::unavailableReason())
{
    if (! unavailable.empty())
        return;

    originalNamespace = ::open ("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);

    if (originalNamespace < 0 || ! TestNetwork::enterNamespace ("host"))
        unavailable = "could not enter the host namespace of the test network";
}

NetworkTest::~NetworkTest()
{
    if (originalNamespace >= 0)
    {
        ::setns (originalNamespace, CLONE_NEWNET);
        ::close (originalNamespace);
    }
}

void NetworkTest::SetUp()
{
    if (! unavailable.empty())
        GTEST_SKIP() << unavailable;
}
} // namespace TestSupport
