#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <memory>
#include <utility>

namespace VRN
{
// Posts a change of the state tree from another thread to the message thread.
// The tree's handle travels inside a shared pointer: moving a juce::ValueTree
// (as a lambda capture is moved into the queue) updates its shared object's
// bookkeeping of listened handles, which the message thread changes at the same
// time (a replaced state, a new listener); copying a handle does not touch it.
template <typename Change>
void postTreeChange (const juce::ValueTree& tree, Change&& change)
{
    auto held = std::make_shared<juce::ValueTree> (tree);
    juce::MessageManager::callAsync ([held, change = std::forward<Change> (change)]() mutable
                                     { change (*held); });
}
} // namespace VRN
