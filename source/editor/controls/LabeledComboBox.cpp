/*
 * Wraps a combo box in a titled group and binds its selection to the parameter, without an undo
 * manager.
 */
#include "LabeledComboBox.h"

LabeledComboBox::LabeledComboBox (const juce::String& title, juce::RangedAudioParameter& parameter) :
    comboBox (title)
{
    setText (title);
    setTextLabelPosition (juce::Justification::centredTop);
    addAndMakeVisible (comboBox);
    attachment = std::make_unique<juce::ComboBoxParameterAttachment> (parameter, comboBox, nullptr);
}

LabeledComboBox::~LabeledComboBox() = default;

void LabeledComboBox::resized()
{
    comboBox.setBounds (getLocalBounds().reduced (20));
}
