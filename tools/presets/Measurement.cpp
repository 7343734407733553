/*
 * Renders audio through the plugin offline and measures it. render restores a saved state into a
 * fresh processor and feeds the recording through in 256-sample blocks, followed by enough silence
 * to flush the latency. It drops the first latency samples so the output lines up with the input.
 * After each block it keeps the lowest band and leveler meter gains, then reports peak, RMS and
 * the deepest reductions in dB.
 */
#include "Measurement.h"

#include "Analysis.h"
#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace vardoskquillon::presets
{
namespace
{
constexpr int blockSize = 256;

float decibels(double gain)
{
    return static_cast<float>(20.0 * std::log10(gain));
}
} // namespace

Rendering render(const juce::MemoryBlock& state, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    VardoskQuillonAudioProcessor processor;
    processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    processor.setNonRealtime(true);
    processor.prepareToPlay(sampleRate, blockSize);

    const int latency = processor.getLatencySamples();
    // With 1000 input samples and 64 of latency, 1064 are rendered so that the last input sample
    // comes out.
    const int total = audio.getNumSamples() + latency;
    juce::AudioBuffer<float> block(2, blockSize);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> output(2, audio.getNumSamples());
    float lowestBandGain = 1.0f, lowestLevelerGain = 1.0f;

    for (int position = 0; position < total; position += blockSize)
    {
        const int numSamples = std::min(blockSize, total - position);
        const int numInput = std::clamp(audio.getNumSamples() - position, 0, numSamples);
        block.setSize(2, numSamples, false, false, true);
        block.clear();
        for (int channel = 0; channel < 2; ++channel)
            block.copyFrom(channel, 0, audio, channel, position, numInput);

        processor.processBlock(block, midi);

        for (const auto& gain : processor.meterBandGains)
            lowestBandGain = std::min(lowestBandGain, gain.load());
        lowestLevelerGain = std::min(lowestLevelerGain, processor.meterLevelerGain.load());

        // With a latency of 300, the first block is skipped whole, and the second writes its last
        // 212 samples starting at output index 0.
        const int skipped = std::clamp(latency - position, 0, numSamples);
        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom(channel, position + skipped - latency, block, channel, skipped,
                            numSamples - skipped);
    }
    processor.releaseResources();

    const float peak = output.getMagnitude(0, output.getNumSamples());
    // Gains are linear, so a lowest gain of 0.5 reports about 6 dB of reduction.
    Measured measured{decibels(peak), rmsDb(output), -decibels(lowestBandGain), -decibels(lowestLevelerGain)};
    return {std::move(output), measured};
}
} // namespace vardoskquillon::presets
