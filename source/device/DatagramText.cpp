#include "DatagramText.h"

#include "ReceivedText.h"

#include <algorithm>
#include <cstring>

namespace DatagramText
{
juce::String fromBytes (const char* bytes, size_t numBytes)
{
    const auto* end = static_cast<const char*> (std::memchr (bytes, 0, numBytes));
    const auto length = end != nullptr ? (size_t) (end - bytes) : numBytes;

    // Each byte is one character (Latin-1), so character positions are byte
    // positions and no byte sequence can make an invalid text.
    const auto* first = reinterpret_cast<const unsigned char*> (bytes);

    if (std::all_of (first, first + length, [] (unsigned char c)
                     { return c < 0x80; }))
        return juce::String (juce::CharPointer_UTF8 (bytes), length);

    return ReceivedText::fromLatin1 (bytes, length);
}

std::optional<Parts> split (const juce::String& text)
{
    const auto n = text.indexOf ("]],");

    if (n < 0)
        return std::nullopt;

    return Parts { text.substring (0, n + 2) + "}", "{" + text.substring (n + 4) };
}
} // namespace DatagramText
