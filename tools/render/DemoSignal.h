#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vardoskquillon::render
{
inline constexpr double demoSampleRate = 48000.0;

// Ten seconds of stereo test material generated in code, the same on every run: seven seconds of a
// drum and bass groove over a quiet hiss, half a second of the hiss alone (something for the gate),
// then a sine sweep from 40 Hz to 16 kHz. Peaks at -6 dBFS.
juce::AudioBuffer<float> makeDemoSignal();
} // namespace vardoskquillon::render
