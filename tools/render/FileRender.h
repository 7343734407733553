#pragma once

#include "CommandLine.h"
#include "Loudness.h"
#include "PluginProcessor.h"

#include <array>
#include <functional>

namespace vardoskquillon::render
{
struct Level
{
    float peak = 0.0f;
    double sumOfSquares = 0.0;
    juce::int64 count = 0;

    void add(const juce::AudioBuffer<float>& audio, int startSample, int numSamples);
    double rms() const;
};

// The bands' meters, then the leveler's.
inline constexpr size_t numMeters = params::numToneBands + 1;

// What rendering one file gave, for its report.
struct FileReport
{
    juce::String source; // the input's path, or "the built-in demo"
    juce::File outputFile;
    double seconds = 0.0; // rendering time, all passes
    double duration = 0.0;
    int numChannels = 0;
    double sampleRate = 0.0;
    juce::String outputFormat; // "WAV, 24-bit"
    bool monoSum = false;      // a stereo input processed as its mono sum
    Level inputLevel, outputLevel;
    LoudnessFigures inputLoudness, outputLoudness;
    std::array<float, numMeters> lowestMeterGains{};
    float outputDb = 0.0f; // the Output parameter the file was rendered with
    int passes = 0;
    juce::StringArray warnings;
};

struct FileJob
{
    juce::File input; // unset for the demo
    juce::File output;
};

// Renders one file with the settings in the state chunk, and with Output chosen for --target-lufs
// when given; writes it atomically unless --strict refuses it. Throws a RenderError on failure,
// leaving no file; stopRequested is asked between blocks, progress told the fraction done.
FileReport renderFile(const FileJob& job, const juce::MemoryBlock& settings, const RenderOptions& options,
                      const std::function<bool()>& stopRequested,
                      const std::function<void(double)>& progress);

juce::String decibels(double gain, const char* unit);
} // namespace vardoskquillon::render
