#pragma once

#include "FactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace vardoskquillon::presets
{
// What is wrong with a preset's settings: an unknown parameter ID, a value outside its range or off
// its step (the plug-in would load it as another value). Empty when the preset can be written.
juce::StringArray problemsWith(const FactoryPreset& preset);

// Sets the processor's parameters to the preset's values; the others keep theirs.
void applyPreset(juce::AudioProcessor& processor, const FactoryPreset& preset);

// The preset as the plug-in's own state chunk: a fresh processor with the preset's settings applied,
// saved as a host would save it.
juce::MemoryBlock stateChunk(const FactoryPreset& preset);

// A VST3 preset file holding the state as the audio component's state.
juce::MemoryBlock vst3PresetFile(const juce::MemoryBlock& componentState);

// The plug-in's audio component class ID as a VST3 preset file's header gives it.
juce::String vst3ClassId();

// What a VST3 preset file holds: the class ID of the plug-in it is for and the audio component's
// state (empty when it has none).
struct Vst3Preset
{
    juce::String classId;
    juce::MemoryBlock componentState;
};

// Empty when data is not a well-formed VST3 preset file.
std::optional<Vst3Preset> readVst3PresetFile(const juce::MemoryBlock& data);

// Where each kind of file goes below the folder they are written to. The VST3 files are in the
// company's and the plug-in's folders, as hosts look for them below their preset folders; the LV2
// bundle is one of its own, beside the plug-in's.
inline constexpr const char* vst3Folder = "vst3/" JucePlugin_Manufacturer "/" JucePlugin_Name;
inline constexpr const char* lv2Bundle = "lv2/" JucePlugin_Name " Presets.lv2";
inline constexpr const char* stateFolder = "state";

juce::File vst3PresetFileFor(const juce::File& root, const FactoryPreset& preset);
juce::File stateFileFor(const juce::File& root, const FactoryPreset& preset);

// Writes every preset of the table in all three forms below root, replacing what was there.
// Returns the first problem, or an empty string.
juce::String writePresetFiles(const std::vector<FactoryPreset>& table, const juce::File& root);
} // namespace vardoskquillon::presets
