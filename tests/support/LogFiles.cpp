/*
 * Collects the diagnostic log of one device folder. diagnosticLogText joins the .txt files found
 * there, and diagnosticLogLines splits that text into non-empty lines.
 */
#include "LogFiles.h"

#include "platform/Folders.h"

namespace TestSupport
{
juce::String diagnosticLogText (const juce::String& deviceFolder)
{
    const auto folder = Platform::localAppDataFolder().getChildFile ("Varnholt Audio Works").getChildFile (deviceFolder);
    juce::String text;

    // Only the top level is searched, in the order findChildFiles returns.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.txt"))
        text << file.loadFileAsString();

    return text;
}

juce::StringArray diagnosticLogLines (const juce::String& deviceFolder)
{
    juce::StringArray lines;
    lines.addTokens (diagnosticLogText (deviceFolder), "\n", "");
    lines.removeEmptyStrings();

    // Trimming "\r" makes files with CRLF line ends give the same lines.
    for (auto& line : lines)
        line = line.trimCharactersAtEnd ("\r");

    return lines;
}
} // namespace TestSupport
