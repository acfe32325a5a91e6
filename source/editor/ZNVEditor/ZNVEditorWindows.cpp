// The information window of the panel.

#include "ZNVEditor.h"

void ZNVEditor::showInfoWindow (const juce::String& title, const juce::String& text)
{
    // One at a time: a second message while one is shown is dropped, not queued.
    if (infoWindow != nullptr)
        return;

    infoWindow = new InfoWindow (title, text);
}
