#pragma once

#include "CommandLine.h"
#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vardoskquillon::render
{
// Loads a state chunk through the processor's own loader. A chunk that the processor refuses, which
// a host would ignore silently, is an error here, with nothing loaded; source names it in the message.
void loadStateChunk(VardoskQuillonAudioProcessor& processor, const juce::MemoryBlock& chunk,
                    const juce::File& source);
// A state chunk, or a VST3 preset file holding one; another plug-in's preset is refused by name.
void loadStateFile(VardoskQuillonAudioProcessor& processor, const juce::File& file);

juce::MemoryBlock stateChunk(juce::AudioProcessor& processor);

// Sets one parameter through its own text-to-value conversion. Returns a warning when the value
// had to be limited to the parameter's range, or an empty string.
juce::String applySetting(juce::AudioProcessor& processor, const ParameterSetting& setting);

// The --list-params table: ID, name, range, default and current value of every parameter.
juce::String describeParameters(juce::AudioProcessor& processor);
} // namespace vardoskquillon::render
