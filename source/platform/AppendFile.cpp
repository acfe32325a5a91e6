/*
 * Opens the file for appending, creating it when missing. The single write is retried only when a
 * signal interrupted it before any byte went. Success means the full size was written; a short
 * write is not continued.
 */
#include "AppendFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace Platform
{
bool appendToFile (const juce::File& file, const void* data, size_t size)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);

    if (fd < 0)
        return false;

    ssize_t written = 0;

    do
        written = ::write (fd, data, size);
    while (written < 0 && errno == EINTR);

    ::close (fd);
    return written == (ssize_t) size;
}
} // namespace Platform
