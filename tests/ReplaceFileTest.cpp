/*
 * Checks Platform::replaceFileContent against a real folder in a temporary home. It must replace a
 * file's text in place and create a file that did not exist. On a failed write, or on a target
 * that cannot take the write, it must return false and leave the old content and no extra file
 * behind.
 */
#include "platform/ReplaceFile.h"
#include "support/FileSizeLimit.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
class ReplaceFileTest : public testing::Test
{
protected:
    // Declared before folder and target so it is constructed first, since both of their
    // initialisers read its folder.
    TestSupport::TemporaryHome home;
    juce::File folder = home.folder().getChildFile ("files");
    juce::File target = folder.getChildFile ("settings.xml");

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
};
} // namespace

TEST_F (ReplaceFileTest, ReplacesTheContentAndLeavesNoOtherFile)
{
    // The old text is longer than the new, so a write that kept stale tail bytes would fail the
    // comparison.
    ASSERT_TRUE (target.replaceWithText ("old content that is longer than the new one"));

    EXPECT_TRUE (Platform::replaceFileContent (target, juce::String ("new")));
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    EXPECT_TRUE (Platform::replaceFileContent (folder.getChildFile ("fresh.xml"), juce::String ("created")));
    EXPECT_EQ (folder.getChildFile ("fresh.xml").loadFileAsString(), "created");
}

TEST_F (ReplaceFileTest, AFailedWriteLeavesTheOldFileIntact)
{
    const juce::String oldContent ("old content");
    ASSERT_TRUE (target.replaceWithText (oldContent));
    const juce::String newContent = juce::String::repeatedString ("new content ", 1000);

    {
        // Scoped to this block so it ends before the checks below; 256 bytes is far below the
        // 12000 bytes of newContent (12 characters repeated 1000 times).
        const TestSupport::FileSizeLimit diskFull (256);
        EXPECT_FALSE (Platform::replaceFileContent (target, newContent));
    }

    EXPECT_EQ (target.loadFileAsString(), oldContent);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "no temporary file is left";
}

TEST_F (ReplaceFileTest, FailsWithoutTheFolderOrOverAFolder)
{
    EXPECT_FALSE (Platform::replaceFileContent (folder.getChildFile ("missing/settings.xml"), juce::String ("x")));

    const auto subfolder = folder.getChildFile ("taken");
    ASSERT_TRUE (subfolder.getChildFile ("inside").create());
    // A folder as target must fail without touching what it holds, and the parent must still hold
    // only that folder, with no temporary file beside it.
    EXPECT_FALSE (Platform::replaceFileContent (subfolder, juce::String ("x")));
    EXPECT_TRUE (subfolder.getChildFile ("inside").existsAsFile());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}
