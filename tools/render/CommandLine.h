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

struct RenderOptions
{
    juce::File input;  // unset when rendering the demo
    juce::File output; // unset when only listing parameters or saving a state
    bool demo = false;
    std::vector<ParameterSetting> settings; // applied in the order given, after the state file
    juce::File stateFile;
    juce::File saveStateFile;
    int blockSize = 256;
    int bits = 0; // 0: the output format's default depth
    bool keepLatency = false;
    bool force = false;
    bool quiet = false;
    bool listParameters = false;

    bool rendersAudio() const { return output != juce::File(); }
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
