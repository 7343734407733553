#pragma once

#include "FactoryPresets.h"

#include <juce_core/juce_core.h>

namespace vardoskquillon::render
{
// The factory preset with this name or file name, in any case ("Lead Vocal", "lead-vocal", "lead
// vocal"). A usage error, with the nearest name when there is one, otherwise.
const presets::FactoryPreset& factoryPresetNamed(const juce::String& name);

// The --list-presets text: each preset's name, file name and description.
juce::String describeFactoryPresets();
} // namespace vardoskquillon::render
