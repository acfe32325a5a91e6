/*
 * Checks the platform's IPv4 address table and its text form. The machine's own table must read
 * and hold no 127.x.x.x row. Address text must be four dotted decimal octets. Inside the test
 * network's host namespace, the table must list exactly the two subnet addresses with their masks
 * and broadcast flags.
 */
#include "platform/LocalAddresses.h"
#include "support/NetworkTest.h"

#include <gtest/gtest.h>

namespace
{
// Turns each row into "address/mask", adding " broadcast" when flagged, so a whole table compares
// in order as one string array.
juce::StringArray describe (const std::vector<Platform::LocalIpv4Address>& rows)
{
    juce::StringArray result;

    for (auto& row : rows)
        result.add (Platform::ipv4ToString (row.address) + "/" + Platform::ipv4ToString (row.mask)
                    + (row.hasBroadcast ? " broadcast" : ""));

    return result;
}
} // namespace

TEST (LocalAddressesTest, TheMachinesTableLeavesLoopbackOut)
{
    const auto rows = Platform::SystemAddressTable().read();
    ASSERT_TRUE (rows.has_value());

    // The top octet, address >> 24, is 127 for every loopback address.
    for (auto& row : *rows)
        EXPECT_NE (row.address >> 24, 127u) << "loopback row " << Platform::ipv4ToString (row.address);
}

TEST (LocalAddressesTest, AddressTextIsFourDecimalOctetsWithoutLeadingZeros)
{
    EXPECT_EQ (Platform::ipv4ToString (0x0a5b0105u), "10.91.1.5");
    EXPECT_EQ (Platform::ipv4ToString (0xffffffffu), "255.255.255.255");
    EXPECT_EQ (Platform::ipv4ToString (0u), "0.0.0.0");
}

class NetLocalAddressesTest : public TestSupport::NetworkTest
{
};

TEST_F (NetLocalAddressesTest, HostOfTheTestNetworkHasOneAddressOnEachSubnet)
{
    const auto rows = Platform::SystemAddressTable().read();
    ASSERT_TRUE (rows.has_value());

    EXPECT_EQ (describe (*rows), juce::StringArray ({ "10.91.1.1/255.255.255.0 broadcast", "10.91.2.1/255.255.255.0 broadcast" }));
}
