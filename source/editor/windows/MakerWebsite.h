#pragma once

#include <juce_core/juce_core.h>

// The maker's page opened by "Check for available Updates" and by the About
// window's link: a placeholder on a reserved example domain until the maker
// has a page of its own.
namespace MakerWebsite
{
inline const juce::URL url { "https://www.example.com/zarnovik" };

// The host name alone, as the About window's link shows it.
inline juce::String shortForm() { return url.getDomain(); }
} // namespace MakerWebsite
