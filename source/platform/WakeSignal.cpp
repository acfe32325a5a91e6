/*
 * Backs the signal with an unnamed POSIX semaphore that starts at zero and is shared only among
 * this process's threads.
 */
#include "WakeSignal.h"

#include <cerrno>
#include <semaphore.h>

namespace Platform
{
struct WakeSignal::Handle
{
    sem_t semaphore;
};

WakeSignal::WakeSignal() : handle (std::make_unique<Handle>())
{
    sem_init (&handle->semaphore, 0, 0);
}

WakeSignal::~WakeSignal()
{
    sem_destroy (&handle->semaphore);
}

void WakeSignal::raise() noexcept
{
    sem_post (&handle->semaphore);
}

void WakeSignal::wait() noexcept
{
    // A wait cut short by a signal handler is retried.
    while (sem_wait (&handle->semaphore) != 0 && errno == EINTR)
    {
    }
}
} // namespace Platform
