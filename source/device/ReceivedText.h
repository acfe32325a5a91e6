#pragma once

#include <juce_core/juce_core.h>

// Text made of bytes that came from the network. The framework's UTF-8 check
// passes some malformed sequences, and a string holding them is read past its
// end by the string's own searches; bytes that are not strictly valid UTF-8 are
// therefore taken one character per byte (Latin-1), which no byte sequence can
// turn into an invalid text.
namespace ReceivedText
{
// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing beyond U+10FFFF, no sequence cut short).
bool isStrictUtf8 (const char* bytes, size_t numBytes);

// Each byte as one character.
juce::String fromLatin1 (const char* bytes, size_t numBytes);

// UTF-8 when the bytes are strictly valid UTF-8, else Latin-1.
juce::String fromBytes (const char* bytes, size_t numBytes);
} // namespace ReceivedText
