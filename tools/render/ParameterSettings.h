#pragma once

#include "CommandLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vardoskquillon::render
{
// Loads a state chunk exactly as a host would, after checking that the processor will accept it:
// the processor ignores a chunk it cannot read, which on the command line must be an error.
void loadStateFile(juce::AudioProcessor& processor, const juce::Identifier& stateType,
                   const juce::File& file);

juce::MemoryBlock stateChunk(juce::AudioProcessor& processor);

// Sets one parameter through its own text-to-value conversion. Returns a warning when the value
// had to be limited to the parameter's range, or an empty string.
juce::String applySetting(juce::AudioProcessor& processor, const ParameterSetting& setting);

// The --list-params table: ID, name, range, default and current value of every parameter.
juce::String describeParameters(juce::AudioProcessor& processor);
} // namespace vardoskquillon::render
