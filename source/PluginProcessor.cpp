#include "PluginProcessor.h"

#include "Lv2HostSync.h"
#include "PluginEditor.h"
#include "StateChunk.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double rampSeconds = 0.02;

const juce::Identifier editorWidthProperty{"editorWidth"};
} // namespace

VardoskQuillonAudioProcessor::VardoskQuillonAudioProcessor()
    : AudioProcessor(BusesProperties()
                         .withInput("Input", juce::AudioChannelSet::stereo(), true)
                         .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, nullptr, "VardoskQuillonState", params::createParameterLayout())
{
    for (auto& gain : meterBandGains)
        gain.store(1.0f);
    if (wrapperType == wrapperType_LV2)
        lv2HostSync = std::make_unique<Lv2HostSync>(*this, *parameters.getParameter(params::bypass));
}

VardoskQuillonAudioProcessor::~VardoskQuillonAudioProcessor() = default;

const juce::String VardoskQuillonAudioProcessor::getName() const
{
    return JucePlugin_Name;
}

void VardoskQuillonAudioProcessor::prepareToPlay(double sampleRate, int)
{
    setLatencySamples(latencySamples);
    currentSampleRate = sampleRate;

    // The engines are given the current settings before they are prepared, so that preparation's
    // first application starts them settled instead of gliding from stale values.
    const auto snapshot = snapshotParameters();
    for (auto& engine : engines)
    {
        engine.setParameters(snapshot.engineParameters);
        engine.prepare(sampleRate);
    }
    zeroDryDelays();
    blockPath.prepare();

    const auto rampLength = static_cast<int>(std::floor(sampleRate * rampSeconds));
    outputGainSmoother.reset(rampLength);
    mixSmoother.reset(rampLength);
    bypassFade.reset(rampLength);
    outputGainSmoother.setCurrentAndTargetValue(snapshot.outputGain);
    mixSmoother.setCurrentAndTargetValue(snapshot.mix);
    bypassFade.setCurrentAndTargetValue(bypassTarget());

    lastStereo = snapshot.stereo;

    parametersPushed = false;
    for (auto& engine : engines)
        engine.setParameters(snapshot.engineParameters);
    pushedParameters = snapshot.engineParameters;
    parametersPushed = true;

    if (lv2HostSync != nullptr)
        lv2HostSync->announceAllValues();
}

float VardoskQuillonAudioProcessor::bypassTarget() const noexcept
{
    const bool bypassed = parameterReader.bypassed();
    return (lv2HostSync != nullptr ? lv2HostSync->bypassed(bypassed) : bypassed) ? 0.0f : 1.0f;
}

void VardoskQuillonAudioProcessor::zeroDryDelays() noexcept
{
    for (auto& delay : dryDelays)
        delay.clear();
}

void VardoskQuillonAudioProcessor::reset()
{
    for (auto& engine : engines)
        engine.reset();
    zeroDryDelays();
    outputGainSmoother.setCurrentAndTargetValue(outputGainSmoother.getTargetValue());
    mixSmoother.setCurrentAndTargetValue(mixSmoother.getTargetValue());
    bypassFade.setCurrentAndTargetValue(bypassFade.getTargetValue());
}

juce::AudioProcessorParameter* VardoskQuillonAudioProcessor::getBypassParameter() const
{
    // LV2's wrapper would set a reported bypass parameter from its "enabled" port on every block.
    if (lv2HostSync != nullptr)
        return nullptr;
    return parameters.getParameter(params::bypass);
}

juce::AudioProcessorEditor* VardoskQuillonAudioProcessor::createEditor()
{
    return new VardoskQuillonAudioProcessorEditor(*this);
}

void VardoskQuillonAudioProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    auto state = parameters.copyState();
    if (const auto width = editorWidth.load(); width != noEditorWidth)
        state.setProperty(editorWidthProperty, width, nullptr);
    state.setProperty("stateVersion", 2, nullptr);
    if (state.isValid())
        if (auto xml = state.createXml())
            copyXmlToBinary(*xml, destination);
}

void VardoskQuillonAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    restoreState(data, static_cast<std::size_t>(std::max(sizeInBytes, 0)));
}

juce::String VardoskQuillonAudioProcessor::restoreState(const void* data, std::size_t sizeInBytes)
{
    auto reading = state_chunk::read(data, sizeInBytes, parameters.state.getType(), params::allIds);
    if (reading.accepted())
    {
        state_chunk::addMissingParameters(reading.tree, parameters, params::allIds);
        editorWidth = reading.tree.hasProperty(editorWidthProperty)
                          ? static_cast<int>(reading.tree[editorWidthProperty])
                          : noEditorWidth;
        reading.tree.removeProperty(editorWidthProperty, nullptr);
        parameters.replaceState(reading.tree);
        if (lv2HostSync != nullptr)
            lv2HostSync->announceAllValues();
    }
    return reading.refusal;
}

bool VardoskQuillonAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto& in = layouts.getMainInputChannelSet();
    const auto& out = layouts.getMainOutputChannelSet();
    if (in.isDisabled() || out.isDisabled())
        return false;
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    return in == out || (in == juce::AudioChannelSet::mono() && out == juce::AudioChannelSet::stereo());
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VardoskQuillonAudioProcessor();
}
