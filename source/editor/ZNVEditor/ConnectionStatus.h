#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

// What the status strips under the meters say, worked out from the state
// tree's root and the Mode parameter. Kept apart from the strips so that the
// table can be checked without drawing anything.
struct ConnectionStatus
{
    enum State
    {
        normal = 0,
        searching = 1,
        fault = 2
    };

    int state = normal;
    juce::String text;

    // mode is the Mode parameter on its own 0..10 scale; none when there is no such parameter.
    static ConnectionStatus fromState (const juce::ValueTree& root, std::optional<float> mode);

    // While the editor checks a unit that the user chose or typed.
    static ConnectionStatus connectingToUnit();

    // Whether the controls are live: an address, no search, a connection and data arriving.
    static bool isConnected (const juce::ValueTree& root);

    // The strip text of a Mode value, rounded half away from zero and limited to 0..10.
    static juce::String modeText (float mode);

    static bool hasAddress (const juce::ValueTree& root);

    bool operator== (const ConnectionStatus& other) const { return state == other.state && text == other.text; }
};
