#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The editor's settings file: where it lies and the one value it keeps, the
// scale of the front panel. The file is shared by every deliverable and every
// instance, so whatever it holds was perhaps written by hand or by a damaged
// write; the scale read from it is always brought into a usable range.
class EditorSettings
{
public:
    static constexpr double minScale = 0.25;
    static constexpr double maxScale = 4.0;

    inline static const juce::Identifier scaleFactor { "scaleFactor" };

    // The options of the settings files as every deliverable opens them.
    static juce::PropertiesFile::Options defaultOptions();

    // The stored scale, 1.0 without settings, limited to minScale..maxScale;
    // a value that is not a finite number counts as missing.
    static double readScale (const juce::PropertySet* settings);

    static double limitScale (double scale);
};
