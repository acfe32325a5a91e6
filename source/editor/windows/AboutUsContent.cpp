/*
 * Builds the About window's content. The constructor makes a Close button and a link to the
 * maker's site as child components and loads the logo from embedded PNG data. The version and
 * serial lines are composed once and then drawn in paint. Layout uses fixed pixel positions that
 * assume a content area about 300 wide, matching the drawn text boxes. Clicking Close hands
 * closing to the enclosing DocumentWindow's close handling.
 */
#include "AboutUsContent.h"

#include "EditorColours.h"
#include "MakerWebsite.h"

#include "PanelImages.h"

// serialLabel goes directly in front of serial with no separator, so any colon or space must be
// part of the label itself.
AboutUsContent::AboutUsContent (const juce::String& serial, const juce::String& version, const juce::String& serialLabel) :
    versionText ("Version: " + version),
    serialText (serialLabel + serial)
{
    closeButton = std::make_unique<juce::TextButton> ("new button");
    closeButton->setButtonText (TRANS ("Close"));
    closeButton->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    closeButton->addListener (this);
    addAndMakeVisible (*closeButton);

    const auto shortAddress = MakerWebsite::shortForm();
    // The link text passes through TRANS, so a translation can replace the shown host name, while
    // the tooltip keeps the untranslated host.
    websiteLink = std::make_unique<juce::HyperlinkButton> (TRANS (shortAddress), MakerWebsite::url);
    websiteLink->setTooltip (shortAddress);
    websiteLink->setColour (juce::HyperlinkButton::textColourId, juce::Colours::white);
    addAndMakeVisible (*websiteLink);

    // ImageCache keeps the decoded image, so reopening the window does not decode the PNG again. A
    // failed decode gives an invalid image, which paint skips.
    logo = juce::ImageCache::getFromMemory (PanelImages::logo_png, PanelImages::logo_pngSize);
}

AboutUsContent::~AboutUsContent() { closeButton->removeListener (this); }

void AboutUsContent::paint (juce::Graphics& g)
{
    g.fillAll (EditorColours::windowBackground);
    g.setColour (juce::Colours::white);

    if (logo.isValid())
        g.drawImage (logo, 50, 30, 200, 36, 0, 0, logo.getWidth(), logo.getHeight());

    g.setFont (juce::FontOptions (13.0f));
    g.drawText (versionText, 0, 100, 300, 24, juce::Justification::centred, true);
    g.drawText (serialText, 0, 175, 300, 24, juce::Justification::centred, true);
}

void AboutUsContent::resized()
{
    // These are fixed positions. The 78-wide button at x 112 has its centre at 151, about the
    // middle of the 300-wide text area.
    closeButton->setBounds (112, 240, 78, 24);
    websiteLink->setBounds (75, 137, 150, 20);
}

void AboutUsContent::buttonClicked (juce::Button* button)
{
    // Clicks from any button other than Close are ignored.
    if (button != closeButton.get())
        return;

    // Deletes the window and this content: nothing of this object is used afterwards.
    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        window->closeButtonPressed();
}
