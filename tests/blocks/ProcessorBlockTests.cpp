#include "PluginProcessor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>

// The processor's block processing against the same processing written sample by sample: engines
// through processSample, dry delays one sample at a time, the smoothers stepped once per sample and the
// blend per sample. Outputs and meter readings must have the same bits.

namespace
{
using Buffer = juce::AudioBuffer<float>;
using Set = juce::AudioChannelSet;

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// processBlock written sample by sample, reading its settings from the processor under test.
class SampleBySample
{
public:
    explicit SampleBySample(const VardoskQuillonAudioProcessor& processor) : source(processor) {}

    void prepare(double newSampleRate)
    {
        sampleRate = newSampleRate;
        const auto snapshot = source.snapshotParameters();
        for (auto& engine : engines)
        {
            engine.setParameters(snapshot.engineParameters);
            engine.prepare(sampleRate);
        }
        for (auto& delay : dryDelays)
            delay.clear();
        const auto rampLength = static_cast<int>(std::floor(sampleRate * 0.02));
        outputGain.reset(rampLength);
        mix.reset(rampLength);
        fade.reset(rampLength);
        outputGain.setCurrentAndTargetValue(snapshot.outputGain);
        mix.setCurrentAndTargetValue(snapshot.mix);
        fade.setCurrentAndTargetValue(bypassTarget());
        lastStereo = snapshot.stereo;
        for (auto& engine : engines)
            engine.setParameters(snapshot.engineParameters);
        lastParameters = snapshot.engineParameters;
    }

    void process(Buffer& buffer, int numInputs, int numOutputs)
    {
        juce::ScopedNoDenormals noDenormals;
        const int numSamples = buffer.getNumSamples();
        for (int channel = numInputs; channel < numOutputs; ++channel)
            buffer.clear(channel, 0, numSamples);

        const auto snapshot = source.snapshotParameters();
        outputGain.setTargetValue(std::max(snapshot.outputGain, 0.000001f));
        mix.setTargetValue(snapshot.mix);
        fade.setTargetValue(bypassTarget());
        if (snapshot.engineParameters != lastParameters)
        {
            for (auto& engine : engines)
                engine.setParameters(snapshot.engineParameters);
            lastParameters = snapshot.engineParameters;
        }
        if (snapshot.stereo != lastStereo)
        {
            if (snapshot.stereo)
            {
                engines[1].reset();
                dryDelays[1].clear();
            }
            lastStereo = snapshot.stereo;
        }

        const bool stereoLoop = numOutputs != 1 && snapshot.stereo && numInputs != 1;
        float peak = 0.0f;
        for (int i = 0; i < numSamples; ++i)
        {
            auto* const left = buffer.getWritePointer(0);
            if (stereoLoop)
            {
                auto* const right = buffer.getWritePointer(1);
                peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
                const float dryLeft = dryDelays[0].process(left[i]);
                const float dryRight = dryDelays[1].process(right[i]);
                const float wetLeft = engines[0].processSample(left[i]);
                const float wetRight = engines[1].processSample(right[i]);
                const Ramps ramps = nextRamps();
                left[i] = ramps.blend(dryLeft, wetLeft);
                right[i] = ramps.blend(dryRight, wetRight);
            }
            else
            {
                const float in = numInputs > 1 ? (left[i] + buffer.getSample(1, i)) * 0.5f : left[i];
                peak = std::max(peak, std::abs(in));
                const float dry = dryDelays[0].process(in);
                const float out = nextRamps().blend(dry, engines[0].processSample(in));
                for (int channel = 0; channel < numOutputs; ++channel)
                    buffer.setSample(channel, i, out);
            }
        }

        bool nonFinite = false;
        for (int channel = 0; channel < (stereoLoop ? 2 : 1); ++channel)
            for (int i = 0; i < numSamples; ++i)
                nonFinite = nonFinite || !std::isfinite(buffer.getSample(channel, i));
        if (nonFinite)
        {
            for (auto& engine : engines)
                engine.reset();
            for (auto& delay : dryDelays)
                delay.clear();
            buffer.clear();
        }

        if (peak > 0.001f)
        {
            auto combine = [stereoLoop](float first, float second)
            { return stereoLoop ? 0.5f * (first + second) : first; };
            for (std::size_t band = 0; band < meters.size() - 1; ++band)
                meters[band] = combine(engines[0].bandGains()[band], engines[1].bandGains()[band]);
            meters.back() = combine(engines[0].levelerGain(), engines[1].levelerGain());
        }
        else
        {
            const auto relax = static_cast<float>(std::exp(-numSamples / (0.3 * sampleRate)));
            for (auto& value : meters)
                value = 1.0f + (value - 1.0f) * relax;
        }
    }

    std::array<float, 9> meters{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};

private:
    // The smoothers' values for one sample, taken in the processor's order: mix, output gain, fade.
    struct Ramps
    {
        float mix, gain, fade;

        float blend(float dry, float wet) const
        {
            return fade * gain * ((1.0f - mix) * dry + 1.41f * mix * wet) + (1.0f - fade) * dry;
        }
    };

    Ramps nextRamps()
    {
        const float m = mix.getNextValue();
        const float g = outputGain.getNextValue();
        return {m, g, fade.getNextValue()};
    }

    float bypassTarget() const
    {
        return source.parameters.getRawParameterValue(params::bypass)->load() >= 0.5f ? 0.0f : 1.0f;
    }

    const VardoskQuillonAudioProcessor& source;
    double sampleRate = 44100.0;
    std::array<vardoskquillon::Engine, 2> engines;
    std::array<DryDelay, 2> dryDelays;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> outputGain{1.0f};
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mix{0.0f};
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> fade{0.0f};
    bool lastStereo = false;
    vardoskquillon::Parameters lastParameters{};
};

struct Layout
{
    const char* name;
    Set in, out;
    bool stereoMode;
};

void PrintTo(const Layout& layout, std::ostream* out)
{
    *out << layout.name;
}

class ProcessorBlocks : public testing::TestWithParam<Layout>
{
protected:
    VardoskQuillonAudioProcessor processor;
    SampleBySample reference{processor};
    juce::MidiBuffer midi;
    std::mt19937 random{5};
    int block = 0;

    void prepare(double sampleRate)
    {
        ASSERT_TRUE(processor.setBusesLayout(testsupport::layoutOf(GetParam().in, GetParam().out)));
        processor.prepareToPlay(sampleRate, 512);
        reference.prepare(sampleRate);
    }

    // Runs blocks of changing sizes through both; the first difference fails the test.
    void run(int totalSamples, float amplitude = 0.7f)
    {
        static constexpr std::array<int, 7> sizes{256, 1, 32, 300, 1024, 17, 512};
        const int numInputs = processor.getTotalNumInputChannels();
        const int numOutputs = processor.getTotalNumOutputChannels();
        std::uniform_real_distribution<float> noise(-amplitude, amplitude);
        for (int done = 0; done < totalSamples;)
        {
            const int length =
                std::min(sizes[static_cast<std::size_t>(block++) % sizes.size()], totalSamples - done);
            Buffer buffer(std::max(numInputs, numOutputs), length);
            buffer.clear();
            for (int channel = 0; channel < numInputs; ++channel)
                for (int i = 0; i < length; ++i)
                    buffer.setSample(channel, i, noise(random));
            Buffer expected(buffer);
            processor.processBlock(buffer, midi);
            reference.process(expected, numInputs, numOutputs);
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                for (int i = 0; i < length; ++i)
                    ASSERT_TRUE(sameBits(buffer.getSample(channel, i), expected.getSample(channel, i)))
                        << "channel " << channel << ", sample " << done + i << ": "
                        << buffer.getSample(channel, i) << " instead of " << expected.getSample(channel, i);
            for (std::size_t band = 0; band < processor.meterBandGains.size(); ++band)
                ASSERT_TRUE(sameBits(processor.meterBandGains[band].load(), reference.meters[band]))
                    << "band meter " << band << " after sample " << done + length;
            ASSERT_TRUE(sameBits(processor.meterLevelerGain.load(), reference.meters.back()));
            done += length;
        }
    }
};

TEST_P(ProcessorBlocks, MatchesSampleBySampleBitForBit)
{
    testsupport::setParameter(processor, params::channelMode, GetParam().stereoMode ? 0.0f : 1.0f);
    testsupport::setParameter(processor, params::process, 7.0f);
    testsupport::setParameter(processor, params::transients, 0.3f);
    testsupport::setParameter(processor, params::dirt, 6.0f);
    testsupport::setParameter(processor, params::character, 40.0f);
    testsupport::setParameter(processor, params::input, 4.0f);
    testsupport::setParameter(processor, params::gate, -60.0f);
    testsupport::setParameter(processor, params::toneIds[7], 3.0f);
    prepare(48000.0);
    run(6000);

    // Every control the processor smooths or passes on, moved mid-stream.
    testsupport::setParameter(processor, params::mix, 40.0f);
    run(3000);
    testsupport::setParameter(processor, params::output, -6.0f);
    run(3000);
    testsupport::setParameter(processor, params::bypass, 1.0f);
    run(2000);
    testsupport::setParameter(processor, params::bypass, 0.0f);
    testsupport::setParameter(processor, params::dirt, 0.0f);
    testsupport::setParameter(processor, params::toneIds[3], -7.0f);
    run(3000);
    testsupport::setParameter(processor, params::channelMode, GetParam().stereoMode ? 1.0f : 0.0f);
    run(2000);
    testsupport::setParameter(processor, params::channelMode, GetParam().stereoMode ? 0.0f : 1.0f);
    testsupport::setParameter(processor, params::dirt, 8.0f);
    run(4000);
    // Quiet blocks let the meters relax instead of following the engines.
    run(3000, 0.0005f);
}

TEST_P(ProcessorBlocks, SilencesANonFiniteBlockAsSampleBySample)
{
    testsupport::setParameter(processor, params::channelMode, GetParam().stereoMode ? 0.0f : 1.0f);
    testsupport::setParameter(processor, params::dirt, 5.0f);
    prepare(44100.0);
    run(2000);
    const int numChannels =
        std::max(processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    Buffer buffer(numChannels, 64);
    buffer.clear();
    buffer.setSample(0, 10, std::numeric_limits<float>::infinity());
    Buffer expected(buffer);
    processor.processBlock(buffer, midi);
    reference.process(expected, processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < 64; ++i)
            ASSERT_TRUE(sameBits(buffer.getSample(channel, i), expected.getSample(channel, i)));
    run(2000);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ProcessorBlocks,
                         testing::Values(Layout{"stereo", Set::stereo(), Set::stereo(), true},
                                         Layout{"stereoInMonoMode", Set::stereo(), Set::stereo(), false},
                                         Layout{"monoToStereo", Set::mono(), Set::stereo(), true},
                                         Layout{"mono", Set::mono(), Set::mono(), false}),
                         [](const testing::TestParamInfo<Layout>& test)
                         { return std::string(test.param.name); });

} // namespace
