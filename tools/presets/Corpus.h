#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace vardoskquillon::presets
{
// Real recordings for designing and measuring the presets, made from Debian's packages by the same
// steps on every run: drum samples from hydrogen-drumkits, instruments played by fluidsynth with the
// FluidR3 General MIDI sound font from parts written below, and speech from espeak-ng over pink room
// noise at -60 dBFS RMS. Each is stereo, 24-bit, peaks at -6 dBFS and exists at both rates; the hot
// mix peaks at -1 dBFS. Nothing of it is committed: the tests build it in the build folder.
inline constexpr std::array<double, 2> corpusSampleRates{44100.0, 48000.0};
inline constexpr float roomNoiseRmsDb = -60.0f;

// The recordings by file name: "kick", "snare", "drums", "bass", "piano", "guitar", "strings",
// "vocal", "speech", "mix" and "mix-hot".
juce::File recordingFile(const juce::File& corpus, const juce::String& recording, double sampleRate);

inline constexpr const char* hotMix = "mix-hot";

// Writes every recording at both rates into the folder. Returns the first problem, or an empty string.
juce::String buildCorpus(const juce::File& corpus);

// Reads a recording written by buildCorpus; throws std::runtime_error when it is missing.
juce::AudioBuffer<float> loadRecording(const juce::File& corpus, const juce::String& recording,
                                       double sampleRate);
} // namespace vardoskquillon::presets
