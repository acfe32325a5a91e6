// Feeds arbitrary discovery replies through their reading: the text of the
// bytes (up to the first zero, as received into the zeroed buffer), the model
// word and the serial. Stops on crashes, hangs, and a serial that is not part
// of its reply or is longer than ten characters.

#include <vrn_broadcast/vrn_broadcast.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    // As the exchange receives it: at most 511 bytes into a zeroed buffer of 512.
    char buffer[VRN::Broadcast::maxReplyBytes + 1] = {};
    std::memcpy (buffer, data, std::min (size, (size_t) VRN::Broadcast::maxReplyBytes));

    const auto reply = VRN::Broadcast::replyText (buffer);
    VRN::Broadcast::namesModel (reply, "ZARNOV");
    const auto serial = VRN::Broadcast::serialFromReply (reply);

    if (serial.length() > 10 || (serial.isNotEmpty() && ! reply.contains (serial)))
    {
        std::fprintf (stderr, "a serial that is not the reply's own: [%s] of [%s]\n", serial.toRawUTF8(), reply.toRawUTF8());
        std::abort();
    }

    return 0;
}
