#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace vardoskquillon::presets
{
// The spectral regions a preset's tone is judged by.
enum class Region
{
    below60Hz,
    from60To150Hz,
    from150To400Hz,
    from400HzTo2kHz,
    from2To5kHz,
    above5kHz
};
inline constexpr int numRegions = 6;
inline constexpr std::array<double, numRegions> regionLowEdgesHz{0.0, 60.0, 150.0, 400.0, 2000.0, 5000.0};

const char* regionName(Region region);

// Energy per region (both channels, Hann-windowed spectra averaged over the whole recording).
std::array<double, numRegions> regionEnergies(const juce::AudioBuffer<float>& audio, double sampleRate);

// True peak over both channels, four times oversampled as ITU-R BS.1770 measures it, in dBTP.
float truePeakDb(const juce::AudioBuffer<float>& audio, double sampleRate);

float rmsDb(const juce::AudioBuffer<float>& audio);
float crestFactorDb(const juce::AudioBuffer<float>& audio); // sample peak over RMS

// Standard deviation of the levels of pieces of the given length, over the pieces where the
// reference (the input the audio was made from, or the audio itself) plays within 30 dB of its
// loudest piece.
float levelSpreadDb(const juce::AudioBuffer<float>& audio, const juce::AudioBuffer<float>& reference,
                    double sampleRate, double segmentSeconds);

// Where the input stays quieter than this over 10 ms pieces for at least 100 ms, it holds only room
// noise (a speaker's pause) or the end of a decay (a drum's tail before the next hit).
inline constexpr float quietBelowDb = -54.0f;
inline constexpr double quietForSeconds = 0.1;

// The output's energy over the input's quiet stretches against the input's, in dB.
float quietChangeDb(const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                    double sampleRate);
} // namespace vardoskquillon::presets
