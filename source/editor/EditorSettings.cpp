/*
 * Builds the options under which the shared settings file is opened, and turns the scale text
 * stored in it into a number the editor can use: 1.0 when it is missing or unreadable, otherwise
 * bounded to minScale..maxScale.
 */
#include "EditorSettings.h"

#include <cmath>

juce::PropertiesFile::Options EditorSettings::defaultOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Zarnovik";
    options.filenameSuffix = "settings";
    options.folderName = {};
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = true;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 3000;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.processLock = nullptr;
    return options;
}

double EditorSettings::readScale (const juce::PropertySet* settings)
{
    if (settings == nullptr)
        return 1.0;

    // Text that is no plain number ("nan", "inf", a damaged write) counts as missing.
    const auto text = settings->getValue (scaleFactor).trim();

    // Text such as "1e" or "-" still passes this check; getDoubleValue reads what it can from it,
    // and limitScale bounds the result.
    if (text.isEmpty() || ! text.containsOnly ("0123456789.+-eE"))
        return 1.0;

    return limitScale (text.getDoubleValue());
}

double EditorSettings::limitScale (double scale)
{
    if (! std::isfinite (scale))
        return 1.0;

    // For example, a stored 10 becomes 4.0 and a stored 0.1 becomes 0.25.
    return juce::jlimit (minScale, maxScale, scale);
}
