/*
 * Records, per knob, the unit's last report and what applying it left behind, so an identical
 * report can be skipped: remember stores it after a knob is applied, isUnchanged compares the next
 * report with it, and both find parameters through parameterFor.
 */
#include "DeviceKnobMemory.h"

#include "../device/StateIdentifiers.h"

namespace VRN
{
juce::RangedAudioParameter* DeviceKnobMemory::parameterFor (int id)
{
    if (id < 0 || id >= numKnobs)
        return nullptr;

    // The lookup runs on the first in-range call and fills all 23 slots at once; an id with no
    // parameter stays nullptr.
    if (! parametersFound)
    {
        for (int i = 0; i < numKnobs; ++i)
            parameters[(size_t) i] = apvts.getParameter (juce::String (i));

        parametersFound = true;
    }

    return parameters[(size_t) id];
}

bool DeviceKnobMemory::isUnchanged (int id, float reported, bool manualOverride, bool dragging)
{
    if (id < 0 || id >= numKnobs)
        return false;

    const auto& entry = entries[(size_t) id];
    auto* parameter = parameterFor (id);

    // The flag's child must still be where it was and hold the flag: a replaced
    // state or a loaded preset brings new trees.
    return entry.known && parameter != nullptr
           && juce::exactlyEqual (entry.reported, reported) && entry.manualOverride == manualOverride && entry.dragging == dragging
           && juce::exactlyEqual (entry.parameterValue, parameter->getValue())
           && entry.flagTree.isValid() && entry.flagTree.getParent().getParent() == apvts.state
           && entry.flagTree[StateIdentifiers::MANUAL_OVERRIDE] == juce::var (manualOverride);
}

void DeviceKnobMemory::remember (int id, float reported, bool manualOverride, bool dragging, const juce::ValueTree& flagTree)
{
    auto* parameter = parameterFor (id);

    if (parameter == nullptr)
        return;

    // The parameter's value is read after the knob was applied, so a later change to that
    // parameter by a host or a preset makes isUnchanged return false.
    entries[(size_t) id] = { true, reported, manualOverride, dragging, parameter->getValue(), flagTree };
}
} // namespace VRN
