#pragma once

#include <juce_core/juce_core.h>

namespace Platform
{
    // Appends the bytes to the file (created when missing) with one write in
    // append mode, so that writers in other threads and processes never split
    // them. Returns false when the file cannot be opened or the write falls short.
    bool appendToFile (const juce::File& file, const void* data, size_t size);
} // namespace Platform
