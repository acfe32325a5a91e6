/*
 * Turns bytes from the network into a juce::String. A strict UTF-8 check of its own decides how
 * they are read, and any input it rejects is re-encoded byte by byte from Latin-1 into UTF-8
 * before the string is built.
 */
#include "ReceivedText.h"

namespace ReceivedText
{
bool isStrictUtf8 (const char* bytes, size_t numBytes)
{
    const auto* p = reinterpret_cast<const unsigned char*> (bytes);
    const auto* end = p + numBytes;

    while (p < end)
    {
        const auto lead = *p++;

        if (lead < 0x80)
            continue;

        int continuations = 0;
        unsigned char low = 0x80, high = 0xbf; // the allowed range of the first continuation byte

        // Narrowing the range of the first continuation byte rejects overlong forms (E0 needs A0
        // or more, F0 needs 90 or more), surrogates (ED stops at 9F) and code points past U+10FFFF
        // (F4 stops at 8F). Leads C0, C1, F5 and above, and stray continuation bytes, fail at
        // once.
        if (lead >= 0xc2 && lead <= 0xdf)
            continuations = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            continuations = 2;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            continuations = 3;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false;

        // The length test comes first, so a sequence cut short at the end is rejected before *p is
        // read past the buffer.
        if (end - p < continuations || *p < low || *p > high)
            return false;

        for (int i = 0; i < continuations; ++i)
            if ((p[i] & 0xc0) != 0x80)
                return false;

        p += continuations;
    }

    return true;
}

juce::String fromLatin1 (const char* bytes, size_t numBytes)
{
    // Each byte becomes at most two, hence twice the size. For example, 0xE9 becomes C3 A9, from
    // 0xC0 | (0xE9 >> 6) and 0x80 | (0xE9 & 0x3f).
    juce::MemoryOutputStream utf8 (numBytes * 2 + 1);

    for (size_t i = 0; i < numBytes; ++i)
    {
        const auto c = static_cast<unsigned char> (bytes[i]);

        if (c < 0x80)
        {
            utf8.writeByte ((char) c);
        }
        else
        {
            utf8.writeByte ((char) (0xc0 | (c >> 6)));
            utf8.writeByte ((char) (0x80 | (c & 0x3f)));
        }
    }

    return juce::String::fromUTF8 (static_cast<const char*> (utf8.getData()), (int) utf8.getDataSize());
}

juce::String fromBytes (const char* bytes, size_t numBytes)
{
    if (isStrictUtf8 (bytes, numBytes))
        return juce::String::fromUTF8 (bytes, (int) numBytes);

    return fromLatin1 (bytes, numBytes);
}
} // namespace ReceivedText
