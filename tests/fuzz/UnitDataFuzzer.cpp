// Feeds arbitrary datagrams through the path the unit's data takes once the
// receiver has read it: the text of its bytes, the split into the knobs and
// meter texts, and the processor's reading of both. Besides crashes and
// hangs it stops at any input that leaves the state corrupt.

#include "core/PluginProcessor.h"
#include "device/DatagramText.h"
#include "device/StateIdentifiers.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace StateIdentifiers;

namespace
{
const juce::String unitAddress = "127.0.0.2";
constexpr size_t largestDatagram = 65535;

juce::ScopedJuceInitialiser_GUI* juceInitialiser = nullptr;
VRN::PluginProcessor* processor = nullptr;

[[noreturn]] void corrupted (const char* what)
{
    std::fprintf (stderr, "state corrupted: %s\n", what);
    std::abort();
}

void checkState()
{
    for (auto* parameter : processor->getParameters())
    {
        const auto value = parameter->getValue();

        if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
            corrupted ("a parameter outside 0 to 1");
    }

    const auto& state = processor->apvts.state;

    for (const auto& name : { COMP, juce::Identifier ("COMP_R") })
        if (state.hasProperty (name) && ! state[name].isInt())
            corrupted ("a meter reading that is no int");

    for (const auto& child : state)
    {
        if (! child.hasType ("PARAM"))
            continue;

        const auto flag = child.getChildWithName (MANUAL_OVERRIDE);

        if (flag.isValid() && (flag.getNumProperties() != 1 || ! flag[MANUAL_OVERRIDE].isBool()))
            corrupted ("a manual-override flag that is no bool");

        if (child.getNumChildren() > 1)
            corrupted ("more than one manual-override child");
    }

    if (state[DEVICE_IP].toString() != unitAddress)
        corrupted ("DEVICE_IP changed");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Both live for the whole run, as they would in a host.
    juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    processor = new VRN::PluginProcessor();
    processor->apvts.state.setProperty (DEVICE_IP, unitAddress, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    // The receiver reads at most this much of one datagram.
    const auto text = DatagramText::fromBytes (reinterpret_cast<const char*> (data), std::min (size, largestDatagram));

    processor->apvts.state.setProperty (MOUSE_DRAG, (size % 2) == 1, nullptr);

    if (const auto parts = DatagramText::split (text))
    {
        processor->processDeviceJson (parts->knobs, unitAddress);
        processor->processDeviceJson (parts->comp, unitAddress);
    }

    // The whole text as well, so that inputs without a split still reach the parser.
    processor->processDeviceJson (text, unitAddress);

    checkState();
    return 0;
}
