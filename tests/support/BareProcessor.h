#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace TestSupport
{
// A processor that does nothing but own a parameter state, for testing the
// classes that work on the shared state tree without the whole plug-in.
class BareProcessor : public juce::AudioProcessor
{
public:
    BareProcessor() :
        BareProcessor (makeLayout())
    {
    }

    // A processor with the given parameters in place of the one Attack knob.
    explicit BareProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout) :
        state (*this, nullptr, "ZARNOV", std::move (layout))
    {
    }

    juce::AudioProcessorValueTreeState state;

    const juce::String getName() const override { return "Bare"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "0", 1 }, "Attack",
                                                                 juce::NormalisableRange<float> (0.0f, 255.0f, 0.01f), 0.0f));
        return layout;
    }
};
} // namespace TestSupport
