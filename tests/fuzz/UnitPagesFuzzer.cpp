// Feeds arbitrary answers of a unit's web server through the client's reading
// of the bytes and the device finder's reading of the two pages: the serial of
// "/dinfo" and the data port of "/info". Stops on crashes, hangs and a serial
// that is not part of its page.

#include <vrn_device_finder/vrn_device_finder.h>
#include <vrn_tcp_ip/vrn_tcp_ip.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    // An input's first byte tells whether it stands for an answer that the
    // client cut at its size bound.
    if (size == 0)
        return 0;

    const auto page = VRN::TcpIp::responseText (reinterpret_cast<const char*> (data + 1), size - 1, (data[0] & 1) != 0);

    const auto serial = VRN::DeviceFinder::serialFromDinfoPage (page);

    if (serial != "Error" && serial.isNotEmpty() && ! page.contains (serial))
    {
        std::fprintf (stderr, "a serial that is not the page's own\n");
        std::abort();
    }

    bool read = false;
    const auto port = VRN::DeviceFinder::portFromInfoPage (page, read);

    if (port < -99999 || port > 99999)
    {
        std::fprintf (stderr, "a port from more than five characters\n");
        std::abort();
    }

    return 0;
}
