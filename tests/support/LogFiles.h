#pragma once

#include <juce_core/juce_core.h>

namespace TestSupport
{
// The diagnostic log lines written under the local application data of the
// current (temporary) home for one device folder, all files together, in order.
juce::StringArray diagnosticLogLines (const juce::String& deviceFolder);

// The raw bytes of every log file in that folder.
juce::String diagnosticLogText (const juce::String& deviceFolder);
} // namespace TestSupport
