/*
 * Checks logToFile, which appends one line per call to a text file in a folder named after the
 * device. The tests cover the exact text of each line, the choice of folder and file name, silence
 * when the folder cannot be made, whole lines under concurrent writers, and the fallback folder
 * for device names that are not plain folder names. Each test of the fixture gets its own
 * TemporaryHome, and folderOf points into it. diagnosticLogText and diagnosticLogLines read back
 * what was written for a device. Some tests point XDG_DATA_HOME elsewhere to move the whole data
 * folder and clear it again before they end.
 */
#include "device/DiagnosticLog.h"
#include "platform/Folders.h"
#include "support/LogFiles.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <thread>

using namespace TestSupport;

namespace
{
class DiagnosticLogTest : public testing::Test
{
protected:
    // The folder where the log under test is expected to write: the local app-data folder, then
    // the company's folder, then the device name as given.
    juce::File folderOf (const juce::String& device) const
    {
        return Platform::localAppDataFolder().getChildFile ("Varnholt Audio Works").getChildFile (device);
    }

    // Lives as long as the test, so every test starts with no device folder;
    // OneFileNamedAfterTheFirstDayInEachDeviceFolder relies on this.
    TemporaryHome home;
};

// Formats a moment as day-month-year in local time, the form a log file's name is expected to
// take. localtime_r is the POSIX thread-safe variant of localtime.
juce::String dateText (std::time_t when)
{
    std::tm local {};
    localtime_r (&when, &local);
    // Ample room: "%d-%m-%Y" gives ten characters plus the terminator.
    char text[80] = {};
    std::strftime (text, sizeof (text), "%d-%m-%Y", &local);
    return text;
}
} // namespace

TEST_F (DiagnosticLogTest, LineIsFieldsJoinedByColonsEndingInCrLf)
{
    // The source is cut after its last backslash, leaving "vrn_device_finder/DeviceFinder.cpp".
    // The message keeps its trailing space. Every field, the last included, is followed by ":::",
    // and the line ends in CRLF.
    logToFile (35, "Device gefunden ", "C:\\build\\modules\\vrn_device_finder\\vrn_device_finder/DeviceFinder.cpp", 161, "ZARNOV");

    EXPECT_EQ (diagnosticLogText ("ZARNOV"), "35:::Device gefunden :::vrn_device_finder/DeviceFinder.cpp:::161:::\r\n");
}

TEST_F (DiagnosticLogTest, FieldsAreWrittenUnchanged)
{
    struct Case { int code; const char* message; const char* source; int line; const char* expected; };
    // Nothing is escaped. A message holding ":::" makes the line ambiguous, and newlines stay
    // inside it. Only the part after the last backslash of the source is kept, so "C:\a\b/c" gives
    // "b/c", a source ending in a backslash gives an empty field, and a null source also gives an
    // empty field.
    const Case cases[] = {
        { 1, "", "src.cpp", 2, "1::::::src.cpp:::2:::" },
        { -5, "a:::b", "C:\\a\\b/c", 0, "-5:::a:::b:::b/c:::0:::" },
        { 3, "two\nlines", "no/backslash/at/all.cpp", 9, "3:::two\nlines:::no/backslash/at/all.cpp:::9:::" },
        { 4, "\xc3\xbc" "ber", "ends\\with\\", 10, "4:::\xc3\xbc" "ber::::::10:::" },
        { 5, "no source", nullptr, 11, "5:::no source::::::11:::" },
    };

    juce::String expected;

    for (const auto& c : cases)
    {
        // CharPointer_UTF8 makes the bytes of the umlaut case read as UTF-8 rather than through
        // the default char conversion.
        logToFile (c.code, juce::CharPointer_UTF8 (c.message), c.source, c.line, "ZARNOV");
        expected << juce::String (juce::CharPointer_UTF8 (c.expected)) << "\r\n";
    }

    EXPECT_EQ (diagnosticLogText ("ZARNOV"), expected);
}

TEST_F (DiagnosticLogTest, OneFileNamedAfterTheFirstDayInEachDeviceFolder)
{
    // Taken before the first write of this test, so it gives a lower bound for the day the file
    // name can carry.
    const auto before = std::time (nullptr);
    EXPECT_FALSE (folderOf ("ZARNOV").exists());

    logToFile (1, "Start Broadcast To All Interfaces", "Broadcast.cpp", 63, "ZARNOV");
    logToFile (1, "Ended Broadcast To All Interfaces", "Broadcast.cpp", 290, "Zarnovik");
    logToFile (1, "again", "Broadcast.cpp", 63, "ZARNOV");

    const auto model = folderOf ("ZARNOV").findChildFiles (juce::File::findFiles, false);
    const auto product = folderOf ("Zarnovik").findChildFiles (juce::File::findFiles, false);
    ASSERT_EQ (model.size(), 1);
    ASSERT_EQ (product.size(), 1);
    // Both device folders hold a file of the same name, so the name is chosen once per process,
    // not once per device.
    EXPECT_EQ (model[0].getFileName(), product[0].getFileName());

    // The name was chosen by the process's first line, which may be older than this test.
    const auto name = model[0].getFileName();
    // The day before is also accepted because the process may have started before midnight.
    // Stepping back 24 * 3600 seconds gives that day.
    EXPECT_TRUE (name == dateText (before) + ".txt" || name == dateText (before - 24 * 3600) + ".txt") << name;
    // Only the two lines for the first device count toward the length, so the line for the other
    // device went to its own folder, not here.
    EXPECT_EQ (model[0].loadFileAsString().length(), juce::String ("1:::Start Broadcast To All Interfaces:::Broadcast.cpp:::63:::\r\n1:::again:::Broadcast.cpp:::63:::\r\n").length());
}

TEST_F (DiagnosticLogTest, UnwritableFolderIsSilent)
{
    // A plain file where the data folder would be, so no folder can be made below it.
    const auto blocker = home.folder().getChildFile ("data-is-a-file");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    ::setenv ("XDG_DATA_HOME", blocker.getFullPathName().toRawUTF8(), 1);

    // Must return without error or exception, and must not touch the blocking file.
    logToFile (1, "lost", "x.cpp", 1, "ZARNOV");

    EXPECT_EQ (blocker.loadFileAsString(), "not a folder");
    ::unsetenv ("XDG_DATA_HOME");
    // With XDG_DATA_HOME cleared, folderOf points at the usual place again. This shows the lost
    // line did not fall back there.
    EXPECT_FALSE (folderOf ("ZARNOV").exists());
}

TEST_F (DiagnosticLogTest, ConcurrentCallersNeverSplitALine)
{
    // 8 writers × 200 lines = 1600 lines in all.
    constexpr int threads = 8, linesEach = 200;
    std::vector<std::thread> writers;

    for (int t = 0; t < threads; ++t)
        writers.emplace_back ([t]
        {
            // Writer t logs code t and a message of 100 + t "x"s, so each line's own code says how
            // long its message must be.
            for (int i = 0; i < linesEach; ++i)
                logToFile (t, juce::String::repeatedString ("x", 100 + t), "w.cpp", i, "ZARNOV");
        });

    for (auto& writer : writers)
        writer.join();

    const auto lines = diagnosticLogLines ("ZARNOV");
    ASSERT_EQ (lines.size(), threads * linesEach);

    for (const auto& line : lines)
    {
        // A whole line has twelve colons, four fields each followed by ":::". Splitting on ":"
        // keeps the empty tokens, giving 13 fields with the message at index 3.
        const auto fields = juce::StringArray::fromTokens (line, ":", "");
        ASSERT_EQ (fields.size(), 13) << line;
        const auto code = fields[0].getIntValue();
        // A line spliced from two writers would fail either the field count or the length that its
        // code implies.
        EXPECT_EQ (fields[3], juce::String::repeatedString ("x", 100 + code)) << line;
    }
}

TEST (DiagnosticLogSourceName, CallersNameTheirSourceByModuleFolderAndFile)
{
    struct Case { const char* path; const char* expected; };
    // In every case the last two path components are kept, whichever separator stands between
    // them. Paths with two or fewer components come back whole.
    const Case cases[] = {
        { "/work/main/modules/vrn_broadcast/vrn_broadcast/Broadcast.cpp", "vrn_broadcast/Broadcast.cpp" },
        { "../../modules/vrn_tcp_ip/vrn_tcp_ip/TcpIp.cpp", "vrn_tcp_ip/TcpIp.cpp" },
        { "C:\\src\\modules\\vrn_broadcast\\vrn_broadcast/Broadcast.cpp", "vrn_broadcast/Broadcast.cpp" },
        { "folder/File.cpp", "folder/File.cpp" },
        { "File.cpp", "File.cpp" },
    };

    for (const auto& c : cases)
        EXPECT_STREQ (DiagnosticLog::sourceName (c.path), c.expected) << c.path;

    // The macro yields the calling file's name in the same two-component form.
    EXPECT_STREQ (VRN_LOG_SOURCE_FILE, "tests/DiagnosticLogTest.cpp");
}

TEST_F (DiagnosticLogTest, CallersMakingTheFoldersAtTheSameMomentLoseNoLine)
{
    // Every round starts from folders that do not exist yet, so the callers
    // race each other through every level of them.
    constexpr int rounds = 30, threads = 8;

    for (int round = 0; round < rounds; ++round)
    {
        const auto data = home.folder().getChildFile ("round" + juce::String (round)).getChildFile ("a/b/c");
        ::setenv ("XDG_DATA_HOME", data.getFullPathName().toRawUTF8(), 1);

        // Start barrier: each caller counts itself in and then spins until all eight have arrived,
        // so their first writes race as closely as possible.
        std::atomic<int> ready { 0 };
        std::vector<std::thread> callers;

        for (int t = 0; t < threads; ++t)
            callers.emplace_back ([&ready, t]
            {
                for (++ready; ready < threads;)
                    std::this_thread::yield();

                logToFile (t, "first line", "w.cpp", 1, "ZARNOV");
            });

        for (auto& caller : callers)
            caller.join();

        // Read while XDG_DATA_HOME still names this round's folder. Every caller's line must be
        // there, even though all of them found the folders missing.
        ASSERT_EQ (diagnosticLogLines ("ZARNOV").size(), threads) << "round " << round;
    }

    ::unsetenv ("XDG_DATA_HOME");
}

TEST_F (DiagnosticLogTest, ADeviceNameThatIsNoPlainFolderNameLogsToTheProductsFolder)
{
    const auto company = Platform::localAppDataFolder().getChildFile ("Varnholt Audio Works");
    // Resolves two levels above the company's folder. No device name may make a folder there.
    const auto outside = company.getChildFile ("../../x"); // beside "share", in the test's home
    const juce::File absolute ("/tmp/x");
    // The folder may already exist on the machine, so the check at the end compares it with this
    // earlier state instead of expecting it to be absent.
    const bool absoluteExistedBefore = absolute.exists();

    struct Case
    {
        std::string name;
        const char* folder; // below the company's folder
    };

    // Names that climb out, are absolute, are "." or "..", are empty, hold either separator or run
    // to 300 characters all go to the product's folder. Dots inside a name and spaces are accepted
    // as they are.
    const Case cases[] = {
        { "../../x", "Zarnovik" },
        { "/tmp/x", "Zarnovik" },
        { "..", "Zarnovik" },
        { ".", "Zarnovik" },
        { "", "Zarnovik" },
        { "a/b", "Zarnovik" },
        { "a\\b", "Zarnovik" },
        { std::string (300, 'n'), "Zarnovik" },
        { "ZARNOV..2", "ZARNOV..2" },
        { "Studio A", "Studio A" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE ("device name \"" + c.name + "\"");
        // Several cases share the fallback folder, so each case counts its own single added line.
        const auto before = diagnosticLogLines (c.folder).size();

        logToFile (7, "where", "x.cpp", 1, c.name);

        EXPECT_EQ (diagnosticLogLines (c.folder).size(), before + 1);
    }

    EXPECT_FALSE (outside.exists()) << "a folder outside the company's was made";
    EXPECT_EQ (absolute.exists(), absoluteExistedBefore);
    // Exactly the product's folder and the two accepted names were made below the company's
    // folder.
    EXPECT_EQ (company.findChildFiles (juce::File::findDirectories, false).size(), 3) << "Zarnovik, ZARNOV..2 and Studio A";
}
