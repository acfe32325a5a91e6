#pragma once

#include <juce_graphics/juce_graphics.h>

namespace EditorColours
{
// The editor's own windows (information, About) and the settings tab.
inline const juce::Colour windowBackground { 0xff30514c };
inline const juce::Colour labelText { 0xffc0c0c0 };
inline const juce::Colour settingsTab { 0xff555555 };
} // namespace EditorColours
