#include "PluginProcessor.h"

#include "Lv2HostSync.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace
{
constexpr float wetScale = 1.41f;
constexpr float minimumOutputGain = 0.000001f;

// A host that hands over fewer channels than the negotiated layout must not make us write past them.
std::pair<int, int> channelCountsOf(const juce::AudioProcessor& processor,
                                    const juce::AudioBuffer<float>& buffer)
{
    return {std::min(processor.getTotalNumInputChannels(), buffer.getNumChannels()),
            std::min(processor.getTotalNumOutputChannels(), buffer.getNumChannels())};
}

// Every written sample is looked at, not only the last one: a bad sample can leave the dry delay
// after the engines have settled again, and a block that passes NaN or infinity on would hand it to
// every plug-in after ours. Testing the exponent bits keeps the test branch-free, so the blend that
// makes the samples tests them in the same loop and still vectorises.
std::uint32_t nonFiniteBit(float sample) noexcept
{
    constexpr std::uint32_t exponentMask = 0x7f800000u;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &sample, sizeof bits);
    return static_cast<std::uint32_t>((bits & exponentMask) == exponentMask);
}

float blend(float dry, float wet, float mix, float gain, float fade) noexcept
{
    return fade * gain * ((1.0f - mix) * dry + wetScale * mix * wet) + (1.0f - fade) * dry;
}

using Ramps = VardoskQuillonAudioProcessor::PassBuffers::Ramps;

// The mix, output gain and bypass fade of each sample of a pass: filled in while any of them moves,
// and otherwise the three targets, which spares a short block three fills and their reads.
struct RampValues
{
    const Ramps& ramps;
    float mix(int i) const noexcept { return ramps.mix[static_cast<std::size_t>(i)]; }
    float gain(int i) const noexcept { return ramps.gain[static_cast<std::size_t>(i)]; }
    float fade(int i) const noexcept { return ramps.fade[static_cast<std::size_t>(i)]; }
};

struct SettledValues
{
    float mixValue, gainValue, fadeValue;
    float mix(int) const noexcept { return mixValue; }
    float gain(int) const noexcept { return gainValue; }
    float fade(int) const noexcept { return fadeValue; }
};

template <class Smoother>
void fillRamp(Smoother& smoother, float* values, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        values[i] = smoother.getNextValue();
}

// Returns whether any sample written is NaN or infinite.
template <class Values>
bool blendInto(float* output, const float* dry, const float* wet, const Values& values,
               int numSamples) noexcept
{
    std::uint32_t found = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        const float sample = blend(dry[i], wet[i], values.mix(i), values.gain(i), values.fade(i));
        output[i] = sample;
        found |= nonFiniteBit(sample);
    }
    return found != 0;
}

// The largest magnitude in the samples of the given channels, in independent lanes so that the scan
// vectorises. As with std::max, a NaN is never taken, so the largest of the other values does not depend
// on their order: the lanes are folded pairwise, which keeps the chain of dependent steps short, and as
// named values, which keeps them in registers.
template <std::size_t numChannels>
float peakOf(const std::array<const float*, numChannels>& channels, int numSamples, float peak) noexcept
{
    constexpr int lanes = 8;
    std::array<float, lanes> partial{};
    for (const float* samples : channels)
    {
        int i = 0;
        for (; i + lanes <= numSamples; i += lanes)
            for (int lane = 0; lane < lanes; ++lane)
                partial[static_cast<std::size_t>(lane)] =
                    std::max(partial[static_cast<std::size_t>(lane)], std::abs(samples[i + lane]));
        for (; i < numSamples; ++i)
            partial[0] = std::max(partial[0], std::abs(samples[i]));
    }
    const auto [p0, p1, p2, p3, p4, p5, p6, p7] = partial;
    return std::max(peak, std::max(std::max(std::max(p0, p4), std::max(p2, p6)),
                                   std::max(std::max(p1, p5), std::max(p3, p7))));
}
} // namespace

template <VardoskQuillonAudioProcessor::Loop loop>
VardoskQuillonAudioProcessor::LoopResult
VardoskQuillonAudioProcessor::runLoop(juce::AudioBuffer<float>& buffer, int numInputs, int numOutputs)
{
    // The engines and dry delays run a pass at a time; the result is the same as sample by sample.
    LoopResult result;
    const int numSamples = buffer.getNumSamples();
    constexpr int passLength = PassBuffers::length;
    // References rather than a structured binding, which clang 14 cannot capture in a lambda.
    auto& dry = pass.dry;
    auto& wet = pass.wet;
    auto& monoInput = pass.monoInput;
    auto& ramps = pass.ramps;

    for (int start = 0; start < numSamples; start += passLength)
    {
        const int length = std::min(passLength, numSamples - start);
        const auto count = static_cast<std::size_t>(length);
        float* const left = buffer.getWritePointer(0) + start;
        float* const right = buffer.getNumChannels() > 1 ? buffer.getWritePointer(1) + start : nullptr;
        const bool rampsMove =
            mixSmoother.isSmoothing() || outputGainSmoother.isSmoothing() || bypassFade.isSmoothing();
        if (rampsMove)
        {
            fillRamp(mixSmoother, ramps.mix.data(), length);
            fillRamp(outputGainSmoother, ramps.gain.data(), length);
            fillRamp(bypassFade, ramps.fade.data(), length);
        }
        const SettledValues settled{mixSmoother.getTargetValue(), outputGainSmoother.getTargetValue(),
                                    bypassFade.getTargetValue()};
        auto blendChannel = [&](float* output, std::size_t channel)
        {
            result.nonFinite |=
                rampsMove
                    ? blendInto(output, dry[channel].data(), wet[channel].data(), RampValues{ramps}, length)
                    : blendInto(output, dry[channel].data(), wet[channel].data(), settled, length);
        };

        if constexpr (loop == Loop::stereo)
        {
            result.inputPeak = peakOf(std::array<const float*, 2>{left, right}, length, result.inputPeak);
            dryDelays[0].process(left, dry[0].data(), count);
            dryDelays[1].process(right, dry[1].data(), count);
            blockPath.process(engines[0], engines[1], left, right, wet[0].data(), wet[1].data(), length);
            blendChannel(left, 0);
            blendChannel(right, 1);
        }
        else
        {
            const float* input = left;
            if (numInputs > 1)
            {
                for (int i = 0; i < length; ++i)
                    monoInput[static_cast<std::size_t>(i)] = (left[i] + right[i]) * 0.5f;
                input = monoInput.data();
            }
            result.inputPeak = peakOf(std::array<const float*, 1>{input}, length, result.inputPeak);
            dryDelays[0].process(input, dry[0].data(), count);
            blockPath.process(engines[0], input, wet[0].data(), length);
            blendChannel(left, 0);
            for (int channel = 1; channel < numOutputs; ++channel)
                std::copy(left, left + length, buffer.getWritePointer(channel) + start);
        }
    }
    return result;
}

void VardoskQuillonAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (lv2HostSync != nullptr)
        lv2HostSync->followEnabledPort(true);
    processStrip(buffer);
}

void VardoskQuillonAudioProcessor::processStrip(juce::AudioBuffer<float>& buffer)
{
    juce::ScopedNoDenormals noDenormals;
    const auto [numInputs, numOutputs] = channelCountsOf(*this, buffer);
    const int numSamples = buffer.getNumSamples();

    for (int channel = numInputs; channel < numOutputs; ++channel)
        buffer.clear(channel, 0, numSamples);
    if (numInputs == 0 || numOutputs == 0)
    {
        buffer.clear();
        return;
    }

    const auto snapshot = snapshotParameters();
    outputGainSmoother.setTargetValue(std::max(snapshot.outputGain, minimumOutputGain));
    mixSmoother.setTargetValue(snapshot.mix);
    bypassFade.setTargetValue(bypassTarget());

    if (!parametersPushed || snapshot.engineParameters != pushedParameters)
    {
        for (auto& engine : engines)
            engine.setParameters(snapshot.engineParameters);
        pushedParameters = snapshot.engineParameters;
        parametersPushed = true;
    }

    if (snapshot.stereo != lastStereo)
    {
        // The right channel rejoins from silence rather than from whatever it held before mono mode.
        if (snapshot.stereo)
        {
            engines[1].reset();
            dryDelays[1].clear();
        }
        lastStereo = snapshot.stereo;
    }

    const bool stereoLoop = numOutputs != 1 && snapshot.stereo && numInputs != 1;
    const LoopResult result = stereoLoop ? runLoop<Loop::stereo>(buffer, numInputs, numOutputs)
                                         : runLoop<Loop::mono>(buffer, numInputs, numOutputs);

    if (result.nonFinite)
    {
        for (auto& engine : engines)
            engine.reset();
        zeroDryDelays();
        buffer.clear();
    }

    updateMeters(stereoLoop, result.inputPeak, numSamples);
}

void VardoskQuillonAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // LV2's wrapper calls this while the host's "enabled" port is off; there "Bypass" follows the
    // port, with the crossfade of the processed path.
    if (lv2HostSync != nullptr)
    {
        lv2HostSync->followEnabledPort(false);
        processStrip(buffer);
        return;
    }

    juce::ScopedNoDenormals noDenormals;
    const auto [numInputs, numOutputs] = channelCountsOf(*this, buffer);
    const int numSamples = buffer.getNumSamples();

    for (int channel = numInputs; channel < numOutputs; ++channel)
        buffer.clear(channel, 0, numSamples);

    const int delayedChannels = std::min(numInputs, numOutputs);
    if (delayedChannels < 1)
        return;

    for (int channel = 0; channel < std::min(delayedChannels, 2); ++channel)
    {
        auto* samples = buffer.getWritePointer(channel);
        auto& delay = dryDelays[static_cast<std::size_t>(channel)];
        for (int i = 0; i < numSamples; ++i)
            samples[i] = delay.process(samples[i]);
    }
    for (int channel = std::min(delayedChannels, 2); channel < numOutputs; ++channel)
        buffer.copyFrom(channel, 0, buffer, 0, 0, numSamples);
}
