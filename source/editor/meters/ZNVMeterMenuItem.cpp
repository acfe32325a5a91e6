/*
 * A popup entry sized to its preview picture, which is highlighted while the mouse is over it.
 */
#include "ZNVMeterMenuItem.h"

namespace
{
constexpr int previewWidth = 200;
constexpr int previewHeight = 120;
constexpr int previewInset = 10;
} // namespace

// true lets a click on this entry trigger the menu item like a plain entry.
ZNVMeterMenuItem::ZNVMeterMenuItem (const juce::Image* previewToShow) :
    juce::PopupMenu::CustomComponent (true),
    preview (previewToShow)
{
}

ZNVMeterMenuItem::~ZNVMeterMenuItem() = default;

// The hover shows at the entry's next paint; the popup repaints entries as the mouse moves.
void ZNVMeterMenuItem::mouseEnter (const juce::MouseEvent&) { hovered = true; }

void ZNVMeterMenuItem::mouseExit (const juce::MouseEvent&) { hovered = false; }

void ZNVMeterMenuItem::paint (juce::Graphics& g)
{
    if (hovered)
        g.fillAll (juce::Colour (0x96133ba4));

    if (preview == nullptr || preview->isNull())
        return;

    // Draws a fixed 200x120 region from the preview's top-left corner, placed 10 pixels in from
    // the entry's corner.
    g.drawImage (*preview, previewInset, previewInset, previewWidth, previewHeight, 0, 0, previewWidth, previewHeight);
}

void ZNVMeterMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    // A missing or null preview asks for a zero size.
    const auto hasPicture = preview != nullptr && preview->isValid();
    idealWidth = hasPicture ? preview->getWidth() : 0;
    idealHeight = hasPicture ? preview->getHeight() : 0;
}
