#include "platform/LocalAddresses.h"

#include <gtest/gtest.h>

// Every processor broadcasts on every interface that it finds, so the tests run
// in a network namespace of their own (tests/net/isolated.sh, applied by ctest),
// where the system's table holds no interface but loopback, which it leaves out.
// The Net tests move on from there into the test network.
TEST (Isolation, TestsSeeNoInterfaceButLoopback)
{
    const auto rows = Platform::SystemAddressTable().read();

    ASSERT_TRUE (rows.has_value());
    EXPECT_TRUE (rows->empty()) << "this test process sees a network interface: run the tests through ctest, "
                                   "or as tests/net/isolated.sh build/<folder>/vrn_tests";
}
