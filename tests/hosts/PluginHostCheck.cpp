// Loads the built plug-in through JUCE's own VST3 or VST2 hosting, as a host
// would, and checks what a host sees: the parameters, the audio path and the
// state round trip. Prints what it checked; exits non-zero on the first failure.
//
//   vrn_plugin_host_check vst3|vst2 <path of the plug-in>

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace
{
// One parameter as a host should see it. It is matched by position in the table below against the
// loaded plug-in's list, so the table order is the order the plug-in must report.
struct ExpectedParameter
{
    const char* name;
    // Whether the host must report the parameter as automatable; only the last two entries are
    // not.
    bool automatable;
};

// clang-format off
const ExpectedParameter expectedParameters[] = {
    { "Attack", true },      { "Release", true },     { "Input", true },      { "Output", true },
    { "Threshold", true },   { "Mode", true },        { "ScFilter", true },   { "Mix", true },
    { "Input2", true },      { "Attack2", true },     { "Output2", true },    { "Threshold2", true },
    { "Release2", true },    { "ScFilter2", true },   { "Mix2", true },       { "Bypass", true },
    { "Autogain", true },    { "Dual Mono", true },   { "Meter Image", false }, { "Display Brightness", false },
};
// clang-format on

int failures = 0;

// Prints one line for each check and counts failures in the file-wide counter that main turns into
// the exit status. A failing check does not stop the checks after it.
void check (bool condition, const juce::String& what)
{
    std::cout << (condition ? "  ok:   " : "  FAIL: ") << what << std::endl;
    if (! condition)
        ++failures;
}

// Scans the file for plug-in types and instantiates the first one at 48 kHz with 256-sample
// blocks, the same rate and size that checkAudioPassesThrough prepares with. Returns null when the
// file yields no description or no instance; only the second case prints the format's error.
std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format, const juce::String& path)
{
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, path);

    if (descriptions.isEmpty())
        return {};

    juce::String error;
    auto instance = format.createInstanceFromDescription (*descriptions[0], 48000.0, 256, error);

    if (instance == nullptr)
        std::cout << "  load error: " << error << std::endl;

    return instance;
}

void checkParameters (juce::AudioPluginInstance& plugin)
{
    const auto& parameters = plugin.getParameters();
    check (parameters.size() >= 20, "at least 20 parameters (" + juce::String (parameters.size()) + ")");

    // Compares only as many positions as both lists hold. With 18 parameters, positions 0 to 17
    // are compared and the count check above has already failed.
    for (int i = 0; i < juce::jmin (20, parameters.size()); ++i)
    {
        const auto& expected = expectedParameters[i];
        const auto name = parameters[i]->getName (100);
        check (name == expected.name && parameters[i]->isAutomatable() == expected.automatable,
               "parameter " + juce::String (i) + " is \"" + expected.name + "\""
                   + (expected.automatable ? ", automatable" : ", not automatable")
                   + " (host sees \"" + name + "\"" + (parameters[i]->isAutomatable() ? ", automatable)" : ", not automatable)"));
    }

    // A wrapper may add parameters of its own after ours, never one of ours again.
    for (int i = 20; i < parameters.size(); ++i)
        std::cout << "  note: wrapper parameter " << i << " \"" << parameters[i]->getName (100) << "\"" << std::endl;
}

void checkAudioPassesThrough (juce::AudioPluginInstance& plugin)
{
    plugin.prepareToPlay (48000.0, 256);

    // Uses at least two channels, so the two-channel comparison below always has data to read.
    // Each channel gets a sine whose phase is offset by its index: sample 10 of channel 1 is 0.5
    // sin(1.5).
    juce::AudioBuffer<float> buffer (juce::jmax (2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), 256);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 0.5f * std::sin (0.05f * (float) i + (float) ch));

    // Copied before processBlock overwrites the buffer in place, so the output can be compared
    // with what went in.
    const juce::AudioBuffer<float> input (buffer);
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);

    float largestDifference = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            largestDifference = juce::jmax (largestDifference, std::abs (buffer.getSample (ch, i) - input.getSample (ch, i)));

    check (plugin.getTotalNumInputChannels() == 2 && plugin.getTotalNumOutputChannels() == 2, "stereo in and out");
    // Exact equality: any change to a sample of the first two channels, even a rounding one, fails
    // the check.
    check (largestDifference == 0.0f, "a block passes through unchanged");
    plugin.releaseResources();
}

void checkStateRoundTrip (juce::AudioPluginFormat& format, const juce::String& path, juce::AudioPluginInstance& plugin)
{
    // Positions 0 and 19 are Attack and Display Brightness in the expected table, one automatable
    // and one not, so both kinds must survive the saved state.
    auto* attack = plugin.getParameters()[0];
    auto* brightness = plugin.getParameters()[19];
    attack->setValueNotifyingHost (0.5f);
    brightness->setValueNotifyingHost (0.2f);
    // Read back after setting, so the comparison uses the value each parameter actually holds
    // after any snapping to its range, not 0.5 and 0.2 themselves.
    const auto attackValue = attack->getValue();
    const auto brightnessValue = brightness->getValue();

    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    check (state.getSize() > 0, "the plug-in saves a state (" + juce::String ((int) state.getSize()) + " bytes)");

    // A fresh instance from the same file, so its values can come only from the saved block.
    auto second = load (format, path);
    // check returns void, so this line records the failure and leaves in one step.
    if (second == nullptr)
        return check (false, "a second instance loads");

    second->setStateInformation (state.getData(), (int) state.getSize());
    check (std::abs (second->getParameters()[0]->getValue() - attackValue) < 1.0e-4f
               && std::abs (second->getParameters()[19]->getValue() - brightnessValue) < 1.0e-4f,
           "a second instance restores the saved parameter values");
}
} // namespace

int main (int argc, char** argv)
{
    // Exit code 2 marks a usage error, apart from 1 for failed checks.
    if (argc != 3)
    {
        std::cerr << "usage: vrn_plugin_host_check vst3|vst2 <plug-in path>" << std::endl;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::String kind (argv[1]);
    // A relative path is resolved against the working directory before loading.
    const juce::String path = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]).getFullPathName();

    std::unique_ptr<juce::AudioPluginFormat> format;
    // Any kind other than "vst3" selects VST2 hosting.
    if (kind == "vst3")
        format = std::make_unique<juce::VST3PluginFormat>();
    else
        format = std::make_unique<juce::VSTPluginFormat>();

    std::cout << "Loading " << path << " as " << format->getName() << std::endl;

    {
        // The inner block destroys the instance before the summary is printed and before the JUCE
        // initialiser goes out of scope.
        auto plugin = load (*format, path);
        check (plugin != nullptr, "the plug-in loads");

        if (plugin != nullptr)
        {
            check (plugin->getName() == "Zarnovikv2", "its name is Zarnovikv2 (\"" + plugin->getName() + "\")");
            checkParameters (*plugin);
            checkAudioPassesThrough (*plugin);
            checkStateRoundTrip (*format, path, *plugin);
        }
    }

    std::cout << (failures == 0 ? "all checks passed" : juce::String (failures) + " checks failed") << std::endl;
    return failures == 0 ? 0 : 1;
}
