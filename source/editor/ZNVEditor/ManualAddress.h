#pragma once

#include <juce_core/juce_core.h>

// The check of an address typed into the "Set IP Address" dialog. It accepts
// digits and dots with at least three dots; it does not check the numbers,
// since the connection check that follows tells whether a unit answers there.
class ManualAddress
{
public:
    static bool isValid (const juce::String& text);
};
