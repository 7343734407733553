#pragma once

#include "FactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vardoskquillon::render
{
// The factory preset with this name or file name, in any case ("Lead Vocal", "lead-vocal", "lead
// vocal"). A usage error, with the nearest name when there is one, otherwise.
const presets::FactoryPreset& factoryPresetNamed(const juce::String& name);

// Sets the parameters that the factory preset of this name lists; the others keep their values.
void applyFactoryPreset(juce::AudioProcessor& processor, const juce::String& name);

// The --list-presets text: each preset's name, file name and description.
juce::String describeFactoryPresets();
} // namespace vardoskquillon::render
