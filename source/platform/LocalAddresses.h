#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace Platform
{
// One IPv4 address of a local network interface. Address and mask are in host
// byte order (the first octet in the highest byte).
struct LocalIpv4Address
{
    juce::uint32 address = 0;
    juce::uint32 mask = 0;
    bool hasBroadcast = false; // the interface reaches its network by broadcast
};

// Where the discovery learns the machine's IPv4 addresses. Kept behind an
// interface so that tests can hand the broadcaster a table of their own.
class LocalAddressTable
{
public:
    virtual ~LocalAddressTable() = default;

    // The addresses of the interfaces in the system's order, loopback left out;
    // nothing when the table cannot be read.
    virtual std::optional<std::vector<LocalIpv4Address>> read() const = 0;
};

// The machine's own interfaces, as getifaddrs lists them.
class SystemAddressTable final : public LocalAddressTable
{
public:
    std::optional<std::vector<LocalIpv4Address>> read() const override;
};

// The dotted text of an address in host byte order, "%u.%u.%u.%u".
juce::String ipv4ToString (juce::uint32 address);
} // namespace Platform
