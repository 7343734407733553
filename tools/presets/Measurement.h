#pragma once

#include "FactoryPresets.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vardoskquillon::presets
{
struct Rendering
{
    juce::AudioBuffer<float> output; // aligned with the input: the latency is removed
    Measured measured;
};

// Plays the preset's state over the audio as a host plays a stereo track in blocks of 256 samples,
// and measures the output and the deepest reading of each meter.
Rendering render(const juce::MemoryBlock& state, const juce::AudioBuffer<float>& audio, double sampleRate);
} // namespace vardoskquillon::presets
