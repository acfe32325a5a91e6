#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Appends one line to the device link's diagnostic log: the file named after the
// day of the process's first line, in the folder deviceName under "Varnholt Audio
// Works" in the local application data. The line is the code, the message, the
// part of sourceFile after its last backslash and the line, each followed by
// ":::", ended by CR LF. Never fails its caller: a log that cannot be written is skipped.
// A deviceName that is not one plain folder name logs to the folder fallbackDeviceName.
void logToFile (int code, juce::String message, const char* sourceFile, int line, std::string deviceName);

namespace DiagnosticLog
{
    inline constexpr const char* fallbackDeviceName = "Zarnovik";

    // The compiler's path of a source file cut to its last folder and its name
    // ("vrn_broadcast/Broadcast.cpp"), which is how the log names a source,
    // whatever folder the build ran in.
    constexpr const char* sourceName (const char* path)
    {
        const char* last = nullptr;
        const char* beforeLast = nullptr;

        for (const char* c = path; *c != '\0'; ++c)
        {
            if (*c == '/' || *c == '\\')
            {
                beforeLast = last;
                last = c;
            }
        }

        return beforeLast != nullptr ? beforeLast + 1 : path;
    }
} // namespace DiagnosticLog

// The source file argument of logToFile for the file that uses it.
#define VRN_LOG_SOURCE_FILE (DiagnosticLog::sourceName (__FILE__))
