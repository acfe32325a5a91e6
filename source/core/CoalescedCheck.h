#pragma once

#include <atomic>

namespace VRN
{
// One of the processor's checks of the unit, asked for by a tree reaction and
// run in the background. A request made while a run is under way is not
// dropped: it asks for one more run, made when the running one ends, as handling
// the requests one after another would. Any number of such requests make one
// run, since that run looks at the state as it is when it starts.
//
// Requests may come from any thread that changes the tree.
class CoalescedCheck
{
public:
    // True when the caller is to start a run now; false when a run is under way,
    // which will then be followed by one more.
    bool request() noexcept;

    // Called when a run has ended. True when the caller is to start the run asked
    // for meanwhile (the check then counts as running); false when it is idle.
    bool finish() noexcept;

private:
    enum State
    {
        idle,
        running,
        runningAndAskedAgain
    };

    std::atomic<int> state { idle };
};
} // namespace VRN
