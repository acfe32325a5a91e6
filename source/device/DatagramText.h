#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// How one of the unit's datagrams becomes the two JSON texts that go into the
// state tree: the knobs member and the meter (comp) member.
namespace DatagramText
{
// The bytes up to the first zero byte (or all of them), one character per byte.
juce::String fromBytes (const char* bytes, size_t numBytes);

struct Parts
{
    juce::String knobs;
    juce::String comp;
};

// Cuts at the first "]],": the knobs text ends with that "]]" and a closing
// brace; the comp text is an opening brace and everything after the comma
// and the one character that follows it. Nothing without a "]],".
std::optional<Parts> split (const juce::String& text);
} // namespace DatagramText
