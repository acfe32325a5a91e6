/*
 * Writes the new content to a freshly created temporary file beside the target, flushes it,
 * renames it over the target and then flushes the folder. Any failure up to and including the
 * rename removes the temporary file. Only the folder flush runs after a successful rename, and its
 * result is ignored.
 */
#include "ReplaceFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace Platform
{
namespace
{
    bool writeAll (int fd, const char* data, size_t size)
    {
        while (size > 0)
        {
            const auto written = ::write (fd, data, size);

            // A signal came before any byte was written, so the same write is tried again.
            if (written < 0 && errno == EINTR)
                continue;

            // A write that returns 0 for a positive size counts as a failure, so the loop cannot
            // spin forever.
            if (written <= 0)
                return false;

            data += written;
            size -= (size_t) written;
        }

        return true;
    }

    // Hidden and without the file's extension, so that no folder listing by
    // extension (the preset list) ever shows a temporary file.
    int createTemporaryNextTo (const juce::File& file, juce::String& temporaryPath)
    {
        // O_EXCL makes a name collision fail with EEXIST. Only that error leads to a new random
        // suffix, for up to 16 tries; any other error returns at once.
        for (int attempt = 0; attempt < 16; ++attempt)
        {
            // For presets/Warm.xml this gives presets/.Warm.xml.tmp followed by the hex digits of
            // a random number.
            temporaryPath = file.getParentDirectory()
                                .getChildFile ("." + file.getFileName() + ".tmp"
                                               + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()))
                                .getFullPathName();

            const int fd = ::open (temporaryPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

            if (fd >= 0 || errno != EEXIST)
                return fd;
        }

        return -1;
    }

    // The rename itself reaches the disk only with the folder's entry.
    void syncFolder (const juce::File& folder)
    {
        const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (fd >= 0)
        {
            ::fsync (fd);
            ::close (fd);
        }
    }
} // namespace

bool replaceFileContent (const juce::File& file, const void* data, size_t size)
{
    juce::String temporaryPath;
    const int fd = createTemporaryNextTo (file, temporaryPath);

    if (fd < 0)
        return false;

    // The data must reach the disk before the rename, or a crash could leave the file's name
    // pointing at incomplete content.
    bool written = writeAll (fd, static_cast<const char*> (data), size) && ::fsync (fd) == 0;
    // close always runs, and a close error also counts as a failed write.
    written = (::close (fd) == 0) && written;

    // A rename over an existing name is atomic only within one file system, which is why the
    // temporary file sits in the target's own folder.
    if (! written || ::rename (temporaryPath.toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
    {
        ::unlink (temporaryPath.toRawUTF8());
        return false;
    }

    syncFolder (file.getParentDirectory());
    return true;
}
} // namespace Platform
