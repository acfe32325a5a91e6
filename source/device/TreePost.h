#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <utility>

namespace VRN
{
// Whether a change still belongs in the tree, asked on the message thread when
// it lands: the search that made it may have been overtaken meanwhile (a unit
// chosen by the user, a rescan). An empty condition always holds.
using PostCondition = std::function<bool()>;

inline bool stillHolds (const PostCondition& condition)
{
    return condition == nullptr || condition();
}

// Posts a change of the state tree from another thread to the message thread.
// The tree's handle travels inside a shared pointer: moving a juce::ValueTree
// (as a lambda capture is moved into the queue) updates its shared object's
// bookkeeping of listened handles, which the message thread changes at the same
// time (a replaced state, a new listener); copying a handle does not touch it.
template <typename Change>
void postTreeChange (const juce::ValueTree& tree, Change&& change, PostCondition stillWanted = {})
{
    auto held = std::make_shared<juce::ValueTree> (tree);
    juce::MessageManager::callAsync ([held, change = std::forward<Change> (change), stillWanted = std::move (stillWanted)]() mutable
                                     {
                                         if (stillHolds (stillWanted))
                                             change (*held); });
}
} // namespace VRN
