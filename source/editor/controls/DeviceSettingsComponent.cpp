/*
 * Lays out the device settings controls in a single column. The brightness slider is created
 * first, and controls passed to addItem are appended below it.
 */
#include "DeviceSettingsComponent.h"

DeviceSettingsComponent::DeviceSettingsComponent (juce::AudioProcessorValueTreeState& state) :
    apvts (state)
{
    // The slider exists only if the state has parameter "7"; otherwise the column starts with the
    // added items.
    if (auto* brightness = apvts.getParameter ("7"))
    {
        brightnessSlider = std::make_unique<LabeledSlider> (*brightness, apvts, "Brightness Screen & LED");
        addAndMakeVisible (*brightnessSlider);
    }
}

DeviceSettingsComponent::~DeviceSettingsComponent()
{
    items.clear();
    brightnessSlider.reset();
}

void DeviceSettingsComponent::addItem (std::unique_ptr<juce::Component> item)
{
    addAndMakeVisible (*item);
    items.add (item.release());
}

void DeviceSettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2f4f4f));
}

void DeviceSettingsComponent::resized()
{
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.flexWrap = juce::FlexBox::Wrap::noWrap;
    column.alignContent = juce::FlexBox::AlignContent::stretch;
    column.alignItems = juce::FlexBox::AlignItems::center;
    column.justifyContent = juce::FlexBox::JustifyContent::flexStart;

    // Every child, the slider included, gets a 220 by 80 box with a 10-unit top and left margin,
    // stacked from the top and centred across.
    for (auto* child : getChildren())
        column.items.add (juce::FlexItem (*child).withWidth (220.0f).withHeight (80.0f).withMargin ({ 10.0f, 0.0f, 0.0f, 10.0f }));

    column.performLayout (getLocalBounds().toFloat());
}
