#pragma once

#include "FactoryPresets.h"
#include "Measurement.h"
#include "PresetClaims.h"

#include <map>
#include <tuple>

namespace vardoskquillon::presets
{
const FactoryPreset& presetNamed(const juce::String& name);

// Renders presets over the corpus, each preset, recording and rate once, and measures claims on the
// renderings; every measure returns the figure its claim bounds.
class ClaimMeasurement
{
public:
    explicit ClaimMeasurement(juce::File corpusFolder) : corpus(std::move(corpusFolder)) {}

    const juce::AudioBuffer<float>& recording(const juce::String& name, double sampleRate);
    const Rendering& rendering(const FactoryPreset& preset, const juce::String& recordingName,
                               double sampleRate);

    float measure(const ToneClaim& claim, double sampleRate);
    float measure(const DynamicsClaim& claim, double sampleRate);
    float measure(const ReductionClaim& claim, double sampleRate);
    float measure(const QuietClaim& claim, double sampleRate);
    float measure(const PeakClaim& claim, double sampleRate);

private:
    const Rendering& onOwnSource(const char* preset, double sampleRate);
    const juce::AudioBuffer<float>& ownSource(const char* preset, double sampleRate);

    juce::File corpus;
    std::map<std::pair<juce::String, double>, juce::AudioBuffer<float>> recordings;
    std::map<std::tuple<juce::String, juce::String, double>, Rendering> renderings;
};
} // namespace vardoskquillon::presets
