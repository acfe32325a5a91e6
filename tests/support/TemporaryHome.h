#pragma once

#include <juce_core/juce_core.h>

namespace TestSupport
{
// Points HOME and the XDG folders into a fresh temporary folder for the life of
// the object, so that tests never write into the user's own folders.
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();

    juce::File folder() const { return home; }

private:
    juce::File home;
    juce::StringPairArray saved;
};
} // namespace TestSupport
