/*
 * Keeps an ordered vector of requests under one mutex, with a condition variable that add and
 * markAnswered notify so that waitForCount and waitForAnswer wake on each change. Sequence numbers
 * start at 1 and clear does not reset them.
 */
#include "RequestLog.h"

namespace TestSupport
{
std::uint64_t RequestLog::add (RecordedRequest request)
{
    Observer toCall;
    std::uint64_t sequence = 0;

    {
        std::lock_guard<std::mutex> guard (lock);
        sequence = nextSequence++;
        request.sequence = sequence;
        requests.push_back (request);
        // The observer is copied under the lock and called after it is released, so it may call
        // back into the log without deadlocking on the non-recursive mutex.
        toCall = observer;
    }

    changed.notify_all();

    if (toCall)
        toCall (request);

    return sequence;
}

void RequestLog::markAnswered (std::uint64_t sequence, std::size_t bytesSent, bool cutShort)
{
    {
        std::lock_guard<std::mutex> guard (lock);

        for (auto& request : requests)
        {
            if (request.sequence == sequence)
            {
                request.answered = true;
                request.responseBytesSent = bytesSent;
                request.responseCutShort = cutShort;
            }
        }
    }

    changed.notify_all();
}

std::vector<RecordedRequest> RequestLog::all() const
{
    std::lock_guard<std::mutex> guard (lock);
    return requests;
}

std::size_t RequestLog::size() const
{
    std::lock_guard<std::mutex> guard (lock);
    return requests.size();
}

void RequestLog::clear()
{
    std::lock_guard<std::mutex> guard (lock);
    requests.clear();
}

bool RequestLog::waitForCount (std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> guard (lock);
    return changed.wait_for (guard, timeout, [&] { return requests.size() >= count; });
}

bool RequestLog::waitForAnswer (std::uint64_t sequence, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> guard (lock);
    // A sequence no longer in the log, for example after clear, never reads as answered, so the
    // wait runs to its timeout and returns false.
    return changed.wait_for (guard, timeout, [&]
    {
        for (auto& request : requests)
            if (request.sequence == sequence)
                return request.answered;

        return false;
    });
}

void RequestLog::setObserver (Observer newObserver)
{
    std::lock_guard<std::mutex> guard (lock);
    observer = std::move (newObserver);
}
} // namespace TestSupport
