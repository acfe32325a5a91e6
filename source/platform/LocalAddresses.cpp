/*
 * Reads the machine's IPv4 interface addresses through getifaddrs into host-order rows, skipping
 * non-IPv4 and loopback entries, and formats host-order addresses as dotted text. The rows keep
 * getifaddrs' order, and an interface with several IPv4 addresses gives several rows.
 */
#include "LocalAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace Platform
{
namespace
{
    juce::uint32 hostOrder (const sockaddr* socketAddress)
    {
        // Valid only for AF_INET data; read checks the entry's family before calling it.
        return ntohl (reinterpret_cast<const sockaddr_in*> (socketAddress)->sin_addr.s_addr);
    }
} // namespace

std::optional<std::vector<LocalIpv4Address>> SystemAddressTable::read() const
{
    ifaddrs* interfaces = nullptr;

    if (getifaddrs (&interfaces) != 0)
        return std::nullopt;

    std::vector<LocalIpv4Address> rows;

    for (auto* entry = interfaces; entry != nullptr; entry = entry->ifa_next)
    {
        // Some entries carry no address at all. Entries of other families, such as IPv6 and packet
        // entries, are left out as well.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;

        // Probing loopback would only ever find ourselves.
        if ((entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;

        LocalIpv4Address row;
        row.address = hostOrder (entry->ifa_addr);
        // A missing netmask becomes 0, a mask that matches every address.
        row.mask = entry->ifa_netmask != nullptr ? hostOrder (entry->ifa_netmask) : 0;
        row.hasBroadcast = (entry->ifa_flags & IFF_BROADCAST) != 0;
        rows.push_back (row);
    }

    freeifaddrs (interfaces);
    // An empty vector, unlike nullopt, means that the table was read but held no usable address.
    return rows;
}

juce::String ipv4ToString (juce::uint32 address)
{
    return juce::String (address >> 24) + "." + juce::String ((address >> 16) & 0xff) + "."
           + juce::String ((address >> 8) & 0xff) + "." + juce::String (address & 0xff);
}
} // namespace Platform
