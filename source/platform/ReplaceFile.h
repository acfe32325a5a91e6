#pragma once

#include <juce_core/juce_core.h>

namespace Platform
{
// Replaces the file's content as a whole: the bytes go to a hidden temporary file
// in the same folder, are flushed to the disk and then renamed over the file, so
// that a crash or a full disk leaves either the old content or the new one,
// never a truncated file. Returns false, with the old file untouched and no
// temporary file left behind, when any step fails.
bool replaceFileContent (const juce::File& file, const void* data, size_t size);

inline bool replaceFileContent (const juce::File& file, const juce::String& text)
{
    return replaceFileContent (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace Platform
