/*
 * Turns SIGINT and SIGTERM into a quit request on the message thread, using a pipe. The handler
 * writes one byte into the non-blocking pipe. The JUCE Linux event loop watches the read end and
 * calls onWake, which drains the pipe and asks the running application to quit.
 */
#include "QuitSignals.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace Platform
{
namespace
{
    // Both ends stay -1 until the pipe exists, and the handlers are installed only after it does.
    int wakePipe[2] = { -1, -1 };

    // Only what a signal handler may do: one write, which wakes the message loop.
    void onQuitSignal (int)
    {
        // write may change errno while the interrupted code is in the middle of reading it.
        const auto savedErrno = errno;
        [[maybe_unused]] const auto written = ::write (wakePipe[1], "q", 1);
        errno = savedErrno;
    }

    void onWake (int fd)
    {
        char drained[64];

        // Several signals before the loop runs leave several bytes. Draining them all lets one
        // quit request answer them, and the non-blocking read end stops the loop once the pipe is
        // empty.
        while (::read (fd, drained, sizeof (drained)) > 0)
        {
        }

        if (auto* application = juce::JUCEApplicationBase::getInstance())
            application->systemRequestedQuit();
    }
} // namespace

void quitNormallyOnSignals()
{
    static bool installed = false;

    if (installed)
        return;

    if (::pipe2 (wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    installed = true;
    juce::LinuxEventLoop::registerFdCallback (wakePipe[0], onWake);

    struct sigaction action
    {
    };
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);
    // SA_RESTART makes system calls that the signal interrupts resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;

    ::sigaction (SIGINT, &action, nullptr);
    ::sigaction (SIGTERM, &action, nullptr);
}
} // namespace Platform
