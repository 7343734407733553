#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

namespace vardoskquillon::render
{
// Exit statuses, as documented in the help text.
enum ExitStatus
{
    exitSuccess = 0,
    exitFailure = 1,
    exitUsage = 2,
    exitInterrupted = 130
};

struct ParameterSetting
{
    juce::String id;
    juce::String text;
};

inline constexpr const char* defaultNamePattern = "<name>-strip.<ext>";

struct RenderOptions
{
    juce::File input;  // unset when rendering the demo or a batch
    juce::File output; // unset when only listing or saving a state, or rendering a batch
    bool demo = false;

    // A batch: every input rendered into outputFolder, named by namePattern.
    std::vector<juce::File> batchInputs;
    juce::File outputFolder;
    juce::String namePattern = defaultNamePattern;
    int jobs = 0; // files rendered at once; 0: one per core

    std::vector<ParameterSetting> settings; // applied in the order given, after the state or preset
    juce::File stateFile;
    juce::String presetName;
    juce::File saveStateFile;

    std::optional<double> targetLufs;  // sets Output so that each file reaches this integrated loudness
    std::optional<double> truePeakMax; // in dBTP; a file above it is reported
    bool strict = false;               // the report above is a failure, not a warning

    int blockSize = 256;
    int bits = 0; // 0: the input's own sample format where the output's format can hold it
    bool keepLatency = false;
    bool force = false;
    bool quiet = false;
    bool listParameters = false;
    bool listPresets = false;

    bool isBatch() const { return outputFolder != juce::File(); }
    bool rendersAudio() const { return output != juce::File() || isBatch(); }
};

// What the command line asks for: either options to run, or a text to print and a status to exit
// with (help, version or a usage error).
struct ParsedCommandLine
{
    std::optional<RenderOptions> options;
    int exitStatus = exitSuccess;
    std::string message;
};

// Relative paths are taken from the current working directory.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments);

std::string helpText();
std::string versionText();
} // namespace vardoskquillon::render
