#pragma once

#include <juce_core/juce_core.h>

// Where the editor puts each control on the 1600-unit-wide front panel and
// which parameter it drives. The editor uses only paramId and the bounds.
struct KnobLayout
{
    juce::String paramId;
    int kind = 1;
    juce::String name;
    float min = 0.0f;
    float max = 255.0f;
    float spare = 0.0f;
    int x = 0, y = 0, w = 128, h = 113;
};

struct ButtonLayout
{
    juce::String paramId;
    int kind = 1;
    juce::String name;
    bool flag = false;
    int x = 0, y = 0, w = 0, h = 0;
};
