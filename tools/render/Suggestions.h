#pragma once

#include <juce_core/juce_core.h>

namespace vardoskquillon::render
{
// The candidate the user most likely meant by text, compared without regard to case: one that begins
// with it, or the nearest within a few typing slips. Empty when nothing is close.
juce::String closestMatch(const juce::String& text, const juce::StringArray& candidates);

// " (did you mean 'X'?)" for the closest match, or an empty string.
juce::String didYouMean(const juce::String& text, const juce::StringArray& candidates);
} // namespace vardoskquillon::render
