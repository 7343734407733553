#include "ClaimMeasurement.h"

#include "Corpus.h"
#include "PresetFiles.h"
#include "Sources.h"

#include <cmath>
#include <numeric>
#include <stdexcept>

namespace vardoskquillon::presets
{
namespace
{
double sumOf(const std::array<double, numRegions>& energies)
{
    return std::accumulate(energies.begin(), energies.end(), 0.0);
}

float decibelRatio(double after, double before)
{
    return static_cast<float>(10.0 * std::log10(after / before));
}
} // namespace

const FactoryPreset& presetNamed(const juce::String& name)
{
    for (const auto& preset : factoryPresets())
        if (name == preset.name)
            return preset;
    throw std::invalid_argument(("no factory preset is named " + name).toStdString());
}

const juce::AudioBuffer<float>& ClaimMeasurement::recording(const juce::String& name, double sampleRate)
{
    const auto key = std::make_pair(name, sampleRate);
    auto found = recordings.find(key);
    if (found == recordings.end())
        found = recordings.emplace(key, loadRecording(corpus, name, sampleRate)).first;
    return found->second;
}

const Rendering& ClaimMeasurement::rendering(const FactoryPreset& preset, const juce::String& recordingName,
                                             double sampleRate)
{
    const auto key = std::make_tuple(juce::String(preset.name), recordingName, sampleRate);
    auto found = renderings.find(key);
    if (found == renderings.end())
        found =
            renderings
                .emplace(key, render(stateChunk(preset), recording(recordingName, sampleRate), sampleRate))
                .first;
    return found->second;
}

const Rendering& ClaimMeasurement::onOwnSource(const char* preset, double sampleRate)
{
    const auto& named = presetNamed(preset);
    return rendering(named, recordingFor(named.source), sampleRate);
}

const juce::AudioBuffer<float>& ClaimMeasurement::ownSource(const char* preset, double sampleRate)
{
    return recording(recordingFor(presetNamed(preset).source), sampleRate);
}

float ClaimMeasurement::measure(const ToneClaim& claim, double sampleRate)
{
    const auto before = regionEnergies(ownSource(claim.preset, sampleRate), sampleRate);
    const auto after = regionEnergies(onOwnSource(claim.preset, sampleRate).output, sampleRate);
    const auto region = static_cast<std::size_t>(claim.region);
    return decibelRatio(after[region], before[region]) - decibelRatio(sumOf(after), sumOf(before));
}

float ClaimMeasurement::measure(const DynamicsClaim& claim, double sampleRate)
{
    const auto& input = ownSource(claim.preset, sampleRate);
    const auto& output = onOwnSource(claim.preset, sampleRate).output;
    switch (claim.figure)
    {
        case Dynamics::crestFactor:
            return crestFactorDb(output) - crestFactorDb(input);
        case Dynamics::level:
            return rmsDb(output) - rmsDb(input);
        case Dynamics::levelSpread:
        {
            const double segment = segmentSecondsFor(presetNamed(claim.preset).source);
            return levelSpreadDb(output, input, sampleRate, segment) -
                   levelSpreadDb(input, input, sampleRate, segment);
        }
    }
    return 0.0f;
}

float ClaimMeasurement::measure(const ReductionClaim& claim, double sampleRate)
{
    const auto& measured = onOwnSource(claim.preset, sampleRate).measured;
    return claim.meter == Meter::bands ? measured.bandReductionDb : measured.levelerReductionDb;
}

float ClaimMeasurement::measure(const QuietClaim& claim, double sampleRate)
{
    return quietChangeDb(ownSource(claim.preset, sampleRate), onOwnSource(claim.preset, sampleRate).output,
                         sampleRate);
}

float ClaimMeasurement::measure(const PeakClaim& claim, double sampleRate)
{
    const auto& output = claim.onHotMix ? rendering(presetNamed(claim.preset), hotMix, sampleRate).output
                                        : onOwnSource(claim.preset, sampleRate).output;
    return truePeakDb(output, sampleRate);
}
} // namespace vardoskquillon::presets
