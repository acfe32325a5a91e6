/*
 * Checks EditorSettings: readScale turns whatever text is stored under scaleFactor into a scale
 * within bounds, limitScale maps numbers that are not finite to 1, and defaultOptions describes
 * the settings file shared by every editor. The cases show a range of 0.25 to 4. Values outside it
 * are clamped, while text that is not a number, or a number that is not finite, gives the default
 * of 1.
 */
#include "editor/EditorSettings.h"

#include <gtest/gtest.h>

namespace
{
struct ScaleCase
{
    const char* stored;
    double expected;
};

class EditorSettingsTest : public testing::Test
{
protected:
    // An empty in-memory property set, so readScale first sees no value at all.
    juce::PropertySet settings;
};
} // namespace

TEST_F (EditorSettingsTest, MissingScaleIsOne)
{
    EXPECT_EQ (EditorSettings::readScale (&settings), 1.0);
    // A null set is treated like an empty one.
    EXPECT_EQ (EditorSettings::readScale (nullptr), 1.0);
}

// The file may have been edited by hand or damaged: no stored value may open a
// window of no size or of millions of pixels.
TEST_F (EditorSettingsTest, StoredScaleIsKeptInAUsableRange)
{
    // Zero and negative values clamp to the lower end, 0.25, not to the default. Long decimals
    // such as the single-precision value the editor stores come back exactly.
    const ScaleCase cases[] = {
        { "0.5", 0.5 },
        { "0.5999999642372131", 0.5999999642372131 },
        { "4", 4.0 },
        { "0.25", 0.25 },
        { "0", 0.25 },
        { "-2", 0.25 },
        { "1e9", 4.0 },
        { "1e-9", 0.25 },
        { "nan", 1.0 },
        { "inf", 1.0 },
        { "-inf", 1.0 },
        { "wide", 1.0 },
        { "", 1.0 },
    };

    for (const auto& c : cases)
    {
        // The same key is overwritten by each case, so no earlier value remains.
        settings.setValue (EditorSettings::scaleFactor, c.stored);
        EXPECT_EQ (EditorSettings::readScale (&settings), c.expected) << "stored \"" << c.stored << "\"";
    }
}

TEST_F (EditorSettingsTest, NonFiniteNumbersCountAsMissing)
{
    EXPECT_EQ (EditorSettings::limitScale (std::numeric_limits<double>::quiet_NaN()), 1.0);
    EXPECT_EQ (EditorSettings::limitScale (std::numeric_limits<double>::infinity()), 1.0);
    EXPECT_EQ (EditorSettings::limitScale (1.5), 1.5);
}

TEST_F (EditorSettingsTest, OptionsNameTheSharedFile)
{
    const auto options = EditorSettings::defaultOptions();
    EXPECT_EQ (options.applicationName, "Zarnovik");
    EXPECT_EQ (options.filenameSuffix, "settings");
    // With no folder name and commonToAllUsers set, the file's place comes from the platform's
    // default for all users.
    EXPECT_TRUE (options.folderName.isEmpty());
    EXPECT_TRUE (options.commonToAllUsers);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    // The default file name is the application name plus the "settings" suffix.
    EXPECT_EQ (options.getDefaultFile().getFileName(), "Zarnovik.settings");
}
