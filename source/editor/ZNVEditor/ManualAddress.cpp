/*
 * Accepts non-empty text of digits and dots with three or more dots.
 */
#include "ManualAddress.h"

bool ManualAddress::isValid (const juce::String& text)
{
    return text.isNotEmpty()
           && text.containsOnly ("0123456789.")
           && text.matchesWildcard ("*.*.*.*", true);
}
