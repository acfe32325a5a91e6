#pragma once

#include "simulated_unit/SimulatedUnit.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace TestSupport
{
// The processor reads the unit's HTTP port from the environment once, when it is made.
struct HttpPortEnvironment
{
    explicit HttpPortEnvironment (int port) { ::setenv ("VRN_DEVICE_HTTP_PORT", std::to_string (port).c_str(), 1); }
    ~HttpPortEnvironment() { ::unsetenv ("VRN_DEVICE_HTTP_PORT"); }
};

// A host state block as a host keeps it: the preferred unit's serial and some
// parameter values.
inline juce::MemoryBlock hostStateWith (const juce::String& serial, const std::map<juce::String, double>& parameters)
{
    juce::XmlElement root ("ZARNOV");
    root.setAttribute ("SERIAL", serial);

    for (const auto& [id, value] : parameters)
    {
        auto* parameter = root.createNewChildElement ("PARAM");
        parameter->setAttribute ("id", id);
        parameter->setAttribute ("value", value);
    }

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    return block;
}

// The state that a host saves, as its XML.
inline std::unique_ptr<juce::XmlElement> savedStateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// Splits "/knob?a/b/c/d" into its id/value pairs.
inline std::map<std::string, std::string> knobPairsOf (const std::string& path)
{
    std::map<std::string, std::string> pairs;
    juce::StringArray fields;
    fields.addTokens (juce::String (path).fromFirstOccurrenceOf ("?", false, false), "/", "");

    for (int i = 0; i + 1 < fields.size(); i += 2)
        pairs[fields[i].toStdString()] = fields[i + 1].toStdString();

    return pairs;
}

// The paths of the knob requests that reached the unit, in order.
inline std::vector<std::string> knobRequestsTo (const SimulatedUnit& unit)
{
    std::vector<std::string> paths;

    for (const auto& request : unit.requests())
        if (request.path.rfind ("/knob?", 0) == 0)
            paths.push_back (request.path);

    return paths;
}
} // namespace TestSupport
