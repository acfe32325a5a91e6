#pragma once

#include <juce_core/juce_core.h>

// The one form of request the unit's web server is sent: a GET with the host and
// "Connection: close" and nothing else, so that the unit ends the connection
// once it has answered. The Host header carries no port.
inline juce::String makeHttpGetRequest (const juce::String& path, const juce::String& host)
{
    return "GET " + path + " HTTP/1.1\r\n"
         + "Host: " + host + "\r\n"
         + "Connection: close\r\n"
         + "\r\n";
}
