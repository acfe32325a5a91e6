#pragma once

#include <memory>

namespace Platform
{
// A counting signal that a real-time thread may raise: raising it takes no lock
// and allocates nothing (it is async-signal-safe), so the audio thread can wake
// a helper thread without ever waiting for it.
class WakeSignal
{
public:
    WakeSignal();
    ~WakeSignal();

    // Any thread, the audio thread included.
    void raise() noexcept;

    // Blocks until the signal has been raised, and takes one raise back.
    void wait() noexcept;

private:
    struct Handle;
    std::unique_ptr<Handle> handle;

    WakeSignal (const WakeSignal&) = delete;
    WakeSignal& operator= (const WakeSignal&) = delete;
};
} // namespace Platform
