/*
 * Paints a wrapped message over the editor background and places an OK button centred near the
 * bottom. Pressing OK forwards to the enclosing DocumentWindow's close handling.
 */
#include "InfoWindowContent.h"

#include "EditorColours.h"

InfoWindowContent::InfoWindowContent (juce::String messageToShow) :
    message (std::move (messageToShow))
{
    okButton = std::make_unique<juce::TextButton> ("ok");
    okButton->setButtonText (TRANS ("OK"));
    okButton->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    okButton->addListener (this);
    addAndMakeVisible (*okButton);
}

InfoWindowContent::~InfoWindowContent() { okButton->removeListener (this); }

void InfoWindowContent::paint (juce::Graphics& g)
{
    g.fillAll (EditorColours::windowBackground);
    g.setColour (juce::Colours::white);
    g.setFont (juce::FontOptions (15.0f));
    // The text box leaves 24 px on each side and 96 px of height for the top margin and the
    // button. A 340 by 200 content gives a 292 by 104 box. Text that does not fit is shrunk or cut
    // to at most 6 lines.
    g.drawFittedText (message, 24, 28, getWidth() - 48, getHeight() - 96, juce::Justification::centredTop, 6, 1.0f);
}

void InfoWindowContent::resized()
{
    // The button is centred by subtracting half of its 78-px width. Placing it 44 px from the
    // bottom leaves 20 px under the 24-px button.
    okButton->setBounds (getWidth() / 2 - 39, getHeight() - 44, 78, 24);
}

void InfoWindowContent::buttonClicked (juce::Button* button)
{
    if (button != okButton.get())
        return;

    // The window deletes itself and this content with it: nothing of this
    // object may be touched after the call.
    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        window->closeButtonPressed();
}
