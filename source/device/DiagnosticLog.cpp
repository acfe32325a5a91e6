#include "DiagnosticLog.h"

#include "../platform/AppendFile.h"
#include "../platform/Folders.h"

#include <cstring>
#include <ctime>

namespace
{
// Chosen by the first line of the process and kept, so that a process running
// past midnight stays with one file. Static initialisation makes concurrent
// first calls wait for the one that chooses.
const std::string& logFileName()
{
    static const std::string name = []
    {
        const auto now = std::time (nullptr);
        std::tm local {};
        char date[80] = {};

        if (localtime_r (&now, &local) != nullptr)
            std::strftime (date, sizeof (date), "%d-%m-%Y", &local);

        return std::string (date) + ".txt";
    }();

    return name;
}

// Callers on other threads may be making the same folders at the same moment;
// JUCE then gives up on a folder whose parent "failed" only because a racer had
// just made it, so the line would be lost. Each attempt gets at least one level further.
juce::File existingFolder (const juce::File& folder)
{
    for (int attempt = 0; attempt < 8 && ! folder.isDirectory(); ++attempt)
        folder.createDirectory();

    return folder;
}

// The device name comes from the state tree, which a preset file or a host's
// saved state can replace: it may name one folder below the company's and no
// other, so "..", separators and absolute paths give the product's own folder.
juce::String deviceFolderName (const std::string& deviceName)
{
    const juce::String name (juce::CharPointer_UTF8 (deviceName.c_str()));

    // A NUL inside the bytes ends the text early, so it is looked for in the bytes themselves.
    if (! Platform::isSingleFolderEntry (name) || deviceName.size() > 255 || deviceName.size() != std::strlen (deviceName.c_str()))
        return DiagnosticLog::fallbackDeviceName;

    return name;
}

juce::String fileNamePart (const char* sourceFile)
{
    const juce::String path (juce::CharPointer_UTF8 (sourceFile != nullptr ? sourceFile : ""));
    return path.fromLastOccurrenceOf ("\\", false, false);
}
} // namespace

void logToFile (int code, juce::String message, const char* sourceFile, int line, std::string deviceName)
{
    const auto base = Platform::localAppDataFolder();

    if (base == juce::File())
        return;

    const auto company = existingFolder (base.getChildFile ("Varnholt Audio Works"));
    const auto folder = existingFolder (company.getChildFile (deviceFolderName (deviceName)));
    const auto file = folder.getChildFile (logFileName());

    const auto text = juce::String (code) + ":::" + message + ":::" + fileNamePart (sourceFile) + ":::"
                    + juce::String (line) + ":::\r\n";

    // One write for the whole line: concurrent callers never interleave within it.
    const auto bytes = text.toUTF8();
    Platform::appendToFile (file, bytes.getAddress(), bytes.sizeInBytes() - 1);
}
