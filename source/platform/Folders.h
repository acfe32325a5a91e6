#pragma once

#include <juce_core/juce_core.h>

// The user's folders that the system keeps its files in. They follow the XDG
// base directories, so that HOME and the XDG_* variables redirect them.
namespace Platform
{
// Settings that roam with the user: $XDG_CONFIG_HOME, else ~/.config.
juce::File roamingAppDataFolder();

// Data that stays on this machine: $XDG_DATA_HOME, else ~/.local/share.
juce::File localAppDataFolder();

// Documents the user sees and shares: $XDG_DOCUMENTS_DIR, else ~/Documents.
juce::File commonDocumentsFolder();

// Whether a name from outside (a preset name, a device name) names exactly one
// entry inside a folder: not empty, "." or "..", and without separators or NUL.
bool isSingleFolderEntry (const juce::String& name);
} // namespace Platform
