#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace VRN
{
// What the unit last reported for each knob and what that left behind: the
// parameter's value and the override flag's child in the tree. The unit sends
// all 23 knobs thirty times a second while few of them move, so a knob whose
// report, parameter, flag and drag state are all as they were after the last
// datagram can be passed over: applying it again would change nothing.
class DeviceKnobMemory
{
public:
    static constexpr int numKnobs = 23;

    explicit DeviceKnobMemory (juce::AudioProcessorValueTreeState& stateToUse) : apvts (stateToUse) {}

    // The parameter of knob id (0 to 22), or nullptr when there is none; found once.
    juce::RangedAudioParameter* parameterFor (int id);

    bool isUnchanged (int id, float reported, bool manualOverride, bool dragging);

    // After knob id has been applied; flagTree is its MANUAL_OVERRIDE child.
    void remember (int id, float reported, bool manualOverride, bool dragging, const juce::ValueTree& flagTree);

private:
    struct Entry
    {
        bool known = false;
        float reported = 0.0f;
        bool manualOverride = false;
        bool dragging = false;
        float parameterValue = 0.0f;
        juce::ValueTree flagTree;
    };

    juce::AudioProcessorValueTreeState& apvts;
    std::array<Entry, numKnobs> entries;
    std::array<juce::RangedAudioParameter*, numKnobs> parameters {};
    bool parametersFound = false;

    JUCE_DECLARE_NON_COPYABLE (DeviceKnobMemory)
};
} // namespace VRN
