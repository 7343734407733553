/*
 * Tests the plug-in processor's audio path against an engine driven directly. The fixture sets the
 * buses and prepares, then feeds input through processBlock or processBlockBypassed in host-sized
 * blocks. Each output sample is compared with a ReferenceEngine run on the same samples, with the
 * 64-sample dry delay, or with the output gain. Further tests cover the identity answers, accepted
 * bus layouts, how snapshotParameters maps parameters into engine settings, the bypass crossfade,
 * and starting settled. The rest cover the non-finite output guard, restarting the right engine
 * when stereo is switched on, and the meters published through atomic fields.
 */
#include "PluginProcessor.h"
#include "TestSupport.h"
#include "engine/PortableMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Buffer = juce::AudioBuffer<float>;
using Set = juce::AudioChannelSet;
using testsupport::layoutOf;
using testsupport::setParameter;
// The processor and every reference engine are prepared at this one rate, so their outputs can be
// compared exactly.
constexpr double sampleRate = 48000.0;
// The dry and bypassed paths are expected to be delayed by exactly this many samples.
constexpr int latency = VardoskQuillonAudioProcessor::latencySamples;

// A sine whose frequency rises with the channel number, plus seeded noise, scaled by amplitude.
// Since 0.6 + 0.4 = 1, no sample exceeds amplitude. The fixed seed makes calls with the same
// arguments yield the same buffer.
Buffer makeSignal(int numChannels, int numSamples, float amplitude = 0.5f, int seed = 7)
{
    juce::Random random(seed);
    Buffer buffer(numChannels, numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample(channel, i,
                             amplitude * (0.6f * std::sin(0.05f * static_cast<float>(i * (channel + 1))) +
                                          0.4f * (random.nextFloat() * 2.0f - 1.0f)));
    return buffer;
}

// The engine as the processor should run it: settings applied before preparation, so it starts settled.
struct ReferenceEngine
{
    // setParameters is called again after prepare, so the reference has the settings both before
    // preparation and afterwards. FreshlyPreparedProcessorStartsSettled shows that preparing first
    // and setting afterwards gives different output.
    explicit ReferenceEngine(const vardoskquillon::Parameters& parameters)
    {
        engine.setParameters(parameters);
        engine.prepare(sampleRate);
        engine.setParameters(parameters);
    }
    vardoskquillon::Engine engine;
};

class ProcessorTest : public testing::Test
{
protected:
    VardoskQuillonAudioProcessor processor;
    juce::MidiBuffer midi;

    void prepare(const Set& in = Set::stereo(), const Set& out = Set::stereo())
    {
        // An ASSERT inside this void helper only returns from the helper, not from the calling
        // test.
        ASSERT_TRUE(processor.setBusesLayout(layoutOf(in, out)));
        processor.prepareToPlay(sampleRate, 256);
    }

    // Runs the input through the processor in blocks and returns the output, as the host would.
    Buffer run(const Buffer& input, int blockSize = 128, bool bypassed = false)
    {
        // Blocks are as wide as the larger bus, like a host buffer that holds both inputs and
        // outputs. Only the input bus's channels receive input and the rest start cleared; with
        // mono in and stereo out, channel 1 starts as zeros.
        const int numChannels =
            std::max(processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
        Buffer output(numChannels, input.getNumSamples());
        output.clear();
        for (int start = 0; start < input.getNumSamples(); start += blockSize)
        {
            // The last block is shortened, e.g. 1000 samples in blocks of 128 end with a block of
            // 104.
            const int length = std::min(blockSize, input.getNumSamples() - start);
            Buffer block(numChannels, length);
            block.clear();
            for (int channel = 0;
                 channel < std::min(input.getNumChannels(), processor.getTotalNumInputChannels()); ++channel)
                block.copyFrom(channel, 0, input, channel, start, length);
            if (bypassed)
                processor.processBlockBypassed(block, midi);
            else
                processor.processBlock(block, midi);
            for (int channel = 0; channel < numChannels; ++channel)
                output.copyFrom(channel, start, block, channel, 0, length);
        }
        return output;
    }

    static float delayed(const Buffer& input, int channel, int index)
    {
        // The first latency samples are expected to be zero because the delay starts empty after
        // prepare.
        return index >= latency ? input.getSample(channel, index - latency) : 0.0f;
    }
};

TEST_F(ProcessorTest, IdentityAnswers)
{
    prepare();
    EXPECT_EQ(processor.getName(), "Vardosk Quillon");
    // The reported latency is 64 samples, and no tail is reported.
    EXPECT_EQ(processor.getLatencySamples(), 64);
    EXPECT_EQ(processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_FALSE(processor.isMidiEffect());
    EXPECT_TRUE(processor.hasEditor());
    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getProgramName(0), "Default");
    EXPECT_EQ(processor.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(processor.getBus(false, 0)->getName(), "Output");
}

TEST_F(ProcessorTest, BusLayouts)
{
    // Only mono to mono, stereo to stereo and mono to stereo are accepted. Folding stereo into
    // mono, disabled buses and wider layouts are refused.
    const std::vector<std::tuple<Set, Set, bool>> cases{
        {Set::mono(), Set::mono(), true},
        {Set::stereo(), Set::stereo(), true},
        {Set::mono(), Set::stereo(), true},
        {Set::stereo(), Set::mono(), false},
        {Set::disabled(), Set::stereo(), false},
        {Set::stereo(), Set::disabled(), false},
        {Set::disabled(), Set::disabled(), false},
        {Set::create5point1(), Set::create5point1(), false},
        {Set::stereo(), Set::quadraphonic(), false},
        {Set::quadraphonic(), Set::quadraphonic(), false},
    };
    for (const auto& [in, out, accepted] : cases)
        EXPECT_EQ(processor.checkBusesLayoutSupported(layoutOf(in, out)), accepted)
            << in.getDescription() << " -> " << out.getDescription();
}

TEST_F(ProcessorTest, MixZeroGivesTheDelayedInputTimesTheOutputGain)
{
    // With mix 0 the wet path is gone whatever process and channelMode say, leaving the dry delay
    // times the output gain: -6 dB gives exp10(-0.3), about 0.501. ASSERT_EQ demands bit-exact
    // equality, so the processor's gain must equal portable::exp10's result exactly.
    setParameter(processor, "mix", 0.0f);
    setParameter(processor, "output", -6.0f);
    setParameter(processor, "channelMode", 0.0f);
    setParameter(processor, "process", 7.0f);
    prepare();
    const auto input = makeSignal(2, 1000);
    const auto output = run(input);
    const float gain = vardoskquillon::portable::exp10(-6.0f / 20.0f);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ(output.getSample(channel, i), gain * delayed(input, channel, i)) << channel << ':' << i;
}

TEST_F(ProcessorTest, FullMixIsTheScaledEngineOutputPerChannel)
{
    // With mix at its default 100 and output at 0 dB, each channel must equal its engine's output
    // times the fixed factor 1.41 the test expects.
    setParameter(processor, "channelMode", 0.0f);
    setParameter(processor, "process", 6.0f);
    setParameter(processor, "input", 4.0f);
    setParameter(processor, "dirt", 3.0f);
    setParameter(processor, "presence", 2.5f);
    prepare();
    const auto input = makeSignal(2, 1500);
    // Blocks of 100 differ from the 256 given to prepareToPlay; the result must not depend on the
    // block size.
    const auto output = run(input, 100);

    // The references use the processor's own snapshot, so both sides run from identical settings.
    // Each channel is checked against its own fresh reference engine.
    const auto parameters = processor.snapshotParameters().engineParameters;
    for (int channel = 0; channel < 2; ++channel)
    {
        ReferenceEngine reference(parameters);
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ(output.getSample(channel, i),
                      1.41f * reference.engine.processSample(input.getSample(channel, i)))
                << channel << ':' << i;
    }
}

TEST_F(ProcessorTest, MonoModeProcessesTheAverageAndWritesItToBothOutputs)
{
    // channelMode keeps its default of 1, mono mode: both inputs are averaged, processed once, and
    // the result is written to each output.
    setParameter(processor, "process", 4.0f);
    prepare();
    const auto input = makeSignal(2, 800);
    const auto output = run(input);

    ReferenceEngine reference(processor.snapshotParameters().engineParameters);
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        const float expected =
            1.41f * reference.engine.processSample((input.getSample(0, i) + input.getSample(1, i)) * 0.5f);
        ASSERT_EQ(output.getSample(0, i), expected) << i;
        ASSERT_EQ(output.getSample(1, i), expected) << i;
    }
}

TEST_F(ProcessorTest, MonoInputToStereoOutputRunsTheMonoLoopWhateverTheMode)
{
    // With one input channel the mono loop runs even though channelMode 0 asks for stereo, and the
    // processed channel is copied to both outputs.
    setParameter(processor, "channelMode", 0.0f);
    prepare(Set::mono(), Set::stereo());
    const auto input = makeSignal(1, 600);
    const auto output = run(input);

    ReferenceEngine reference(processor.snapshotParameters().engineParameters);
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        const float expected = 1.41f * reference.engine.processSample(input.getSample(0, i));
        ASSERT_EQ(output.getSample(0, i), expected) << i;
        ASSERT_EQ(output.getSample(1, i), expected) << i;
    }
}

TEST_F(ProcessorTest, BypassPassesTheDelayedInputWithoutOutputGain)
{
    // +12 dB output gain is set but must not appear: bypass skips the output gain as well as the
    // processing, leaving only the dry delay.
    setParameter(processor, "bypass", 1.0f);
    setParameter(processor, "output", 12.0f);
    setParameter(processor, "channelMode", 0.0f);
    prepare();
    const auto input = makeSignal(2, 700);
    const auto output = run(input);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ(output.getSample(channel, i), delayed(input, channel, i)) << channel << ':' << i;
}

TEST_F(ProcessorTest, BypassInMonoModeGivesTheDelayedSumOnEveryOutput)
{
    setParameter(processor, "bypass", 1.0f);
    prepare();
    const auto input = makeSignal(2, 300);
    const auto output = run(input);
    // Starts at latency because earlier samples come from the empty delay. In mono mode even
    // bypass averages the two inputs before the delay.
    for (int i = latency; i < input.getNumSamples(); ++i)
    {
        const float sum = (input.getSample(0, i - latency) + input.getSample(1, i - latency)) * 0.5f;
        ASSERT_EQ(output.getSample(0, i), sum);
        ASSERT_EQ(output.getSample(1, i), sum);
    }
}

TEST_F(ProcessorTest, SwitchingBypassCrossfadesLinearlyOverTwentyMilliseconds)
{
    // Mix 0 with +6 dB output makes the active output equal gain times dry and the bypassed output
    // plain dry. On a constant 0.25 input, the crossfade between them is then directly visible.
    setParameter(processor, "mix", 0.0f);
    setParameter(processor, "output", 6.0f);
    prepare(Set::mono(), Set::mono());
    Buffer constant(1, 64 * 40);
    for (int i = 0; i < constant.getNumSamples(); ++i)
        constant.setSample(0, i, 0.25f);
    run(constant); // fill the dry delay

    setParameter(processor, "bypass", 1.0f);
    const auto output = run(constant, 64);
    // 20 ms at 48 kHz is 960 samples.
    const int rampLength = static_cast<int>(std::floor(sampleRate * 0.02));
    const float gain = vardoskquillon::portable::exp10(6.0f / 20.0f);
    // fade falls from 1 to 0: y = fade * gain * dry + (1 - fade) * dry
    const float midway = output.getSample(0, rampLength / 2 - 1);
    EXPECT_NEAR(midway, 0.25f * (0.5f * gain + 0.5f), 1e-3f);
    EXPECT_GT(output.getSample(0, 0), output.getSample(0, rampLength / 4));
    // By the last ramp sample (959) the fade has reached 0, so the output equals the dry input
    // exactly and stays there to the end.
    EXPECT_EQ(output.getSample(0, rampLength - 1), 0.25f);
    EXPECT_EQ(output.getSample(0, output.getNumSamples() - 1), 0.25f);
}

TEST_F(ProcessorTest, ProcessBlockBypassedKeepsTheLatency)
{
    const std::vector<std::pair<Set, Set>> layouts{{Set::stereo(), Set::stereo()},
                                                   {Set::mono(), Set::stereo()}};
    for (const auto& [in, out] : layouts)
    {
        // A fresh processor for each layout, with processBlockBypassed called directly on a
        // two-channel block. With mono input, output channel 1 must carry the delayed mono input,
        // hence min(channel, in.size() - 1).
        VardoskQuillonAudioProcessor fresh;
        ASSERT_TRUE(fresh.setBusesLayout(layoutOf(in, out)));
        fresh.prepareToPlay(sampleRate, 256);
        const auto input = makeSignal(in.size(), 500);
        Buffer block(2, input.getNumSamples());
        block.clear();
        for (int channel = 0; channel < in.size(); ++channel)
            block.copyFrom(channel, 0, input, channel, 0, input.getNumSamples());
        fresh.processBlockBypassed(block, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ(block.getSample(channel, i), delayed(input, std::min(channel, in.size() - 1), i))
                    << in.getDescription() << " channel " << channel << ':' << i;
    }
}

TEST_F(ProcessorTest, OnlyEngineRelevantParametersChangeTheEngineSettings)
{
    // Tone, dynamics, drive, input, gate and character reach the engine settings. Mix, output,
    // channelMode and bypass must leave them untouched.
    const std::vector<std::tuple<const char*, float, bool>> cases{
        {"subBass", 1.0f, true},  {"loBass", 1.0f, true},       {"hiBass", 1.0f, true},
        {"fullness", 1.0f, true}, {"articulation", 1.0f, true}, {"presence", 1.0f, true},
        {"treble", 1.0f, true},   {"air", 1.0f, true},          {"transients", 1.0f, true},
        {"process", 1.0f, true},  {"dirt", 1.0f, true},         {"input", 1.0f, true},
        {"gate", -50.0f, true},   {"character", 50.0f, true},   {"mix", 50.0f, false},
        {"output", 3.0f, false},  {"channelMode", 0.0f, false}, {"bypass", 1.0f, false},
    };
    for (const auto& [id, value, changesEngines] : cases)
    {
        VardoskQuillonAudioProcessor fresh;
        const auto before = fresh.snapshotParameters().engineParameters;
        setParameter(fresh, id, value);
        // Each case uses a fresh processor and changes one parameter, so any difference comes from
        // that parameter alone.
        EXPECT_EQ(fresh.snapshotParameters().engineParameters != before, changesEngines) << id;
    }
}

// Every engine field, the mix included, comes from its own parameter.
TEST_F(ProcessorTest, SnapshotFillsEachFieldFromItsParameter)
{
    using vardoskquillon::Parameters;
    // Character and mix carry no field pointer because they are rescaled from percent to
    // fractions; they are checked separately below.
    const std::vector<std::tuple<const char*, float, float Parameters::*>> values{
        {"subBass", -9.5f, &Parameters::subBass},
        {"loBass", -7.0f, &Parameters::loBass},
        {"hiBass", -5.5f, &Parameters::hiBass},
        {"fullness", -3.0f, &Parameters::fullness},
        {"articulation", -1.5f, &Parameters::articulation},
        {"presence", 1.0f, &Parameters::presence},
        {"treble", 2.5f, &Parameters::treble},
        {"air", 4.0f, &Parameters::air},
        {"transients", 5.5f, &Parameters::transients},
        {"process", 7.0f, &Parameters::process},
        {"dirt", 8.5f, &Parameters::dirt},
        {"input", -11.0f, &Parameters::input},
        {"gate", -33.0f, &Parameters::gate},
        {"character", 63.0f, nullptr},
        {"mix", 71.0f, nullptr},
    };
    for (const auto& [id, value, field] : values)
        setParameter(processor, id, value);
    setParameter(processor, "output", 6.0f);

    const auto snapshot = processor.snapshotParameters();
    for (const auto& [id, value, field] : values)
    {
        if (field != nullptr)
        {
            // Exact equality: these fields take the raw stored value without conversion.
            EXPECT_EQ(snapshot.engineParameters.*field, processor.parameters.getRawParameterValue(id)->load())
                << id;
        }
    }
    // 63 % must become exactly the float 0.63f, and 71 % exactly 0.71f in the separate mix field.
    EXPECT_EQ(snapshot.engineParameters.character, 0.63f);
    EXPECT_EQ(snapshot.mix, 0.71f);
}

TEST_F(ProcessorTest, SnapshotConvertsValues)
{
    setParameter(processor, "character", 37.0f);
    setParameter(processor, "mix", 25.0f);
    setParameter(processor, "output", -20.0f);
    setParameter(processor, "channelMode", 0.0f);
    setParameter(processor, "gate", -40.0f);
    const auto snapshot = processor.snapshotParameters();
    EXPECT_FLOAT_EQ(snapshot.engineParameters.character, 0.37f);
    EXPECT_FLOAT_EQ(snapshot.engineParameters.gate, -40.0f);
    EXPECT_FLOAT_EQ(snapshot.mix, 0.25f);
    // -20 dB output gives exp10(-1) = 0.1, compared exactly.
    EXPECT_EQ(snapshot.outputGain, vardoskquillon::portable::exp10(-20.0f / 20.0f));
    // channelMode 0 makes the snapshot stereo, so 0 selects stereo and 1 selects mono.
    EXPECT_TRUE(snapshot.stereo);
}

// Settings loaded before playback must be in force from the first sample, not glide in from the
// values the engines held before.
TEST_F(ProcessorTest, FreshlyPreparedProcessorStartsSettled)
{
    // Prepared, then parameters changed, then prepared again; the second prepare must start the
    // engines from the new settings.
    prepare(Set::mono(), Set::mono());
    setParameter(processor, "input", 20.0f);
    setParameter(processor, "process", 10.0f);
    setParameter(processor, "air", 6.0f);
    processor.prepareToPlay(sampleRate, 256);

    const auto parameters = processor.snapshotParameters().engineParameters;
    const auto input = makeSignal(1, 2000, 0.05f);
    const auto output = run(input);

    ReferenceEngine settled(parameters);
    vardoskquillon::Engine gliding; // the order that would glide: prepared first, then told the settings
    gliding.prepare(sampleRate);
    gliding.setParameters(parameters);
    bool differsFromGliding = false;
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        const float x = input.getSample(0, i);
        const float expected = 1.41f * settled.engine.processSample(x);
        ASSERT_EQ(output.getSample(0, i), expected) << i;
        // The gliding engine must differ at some sample, or the test could not tell a settled
        // start from a gliding one.
        differsFromGliding |= expected != 1.41f * gliding.processSample(x);
    }
    EXPECT_TRUE(differsFromGliding);
}

TEST_F(ProcessorTest, NonFiniteOutputSilencesTheBlockAndRecoversFromSilence)
{
    // A different seed and amplitude from the warm-up, so this input is distinct from anything
    // processed before.
    const auto next = makeSignal(2, 256, 0.3f, 11);
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()})
    {
        // For each bad value, one instance receives the poison and the other stays freshly
        // prepared as the yardstick.
        VardoskQuillonAudioProcessor poisoned, reference;
        for (auto* instance : {&poisoned, &reference})
        {
            ASSERT_TRUE(instance->setBusesLayout(layoutOf(Set::stereo(), Set::stereo())));
            auto* mode = instance->parameters.getParameter("channelMode");
            // 0 selects stereo mode, so both engines are exercised.
            mode->setValueNotifyingHost(0.0f);
            instance->prepareToPlay(sampleRate, 128);
        }
        Buffer warmUp = makeSignal(2, 128);
        // Only the poisoned instance is warmed up, so matching the untouched reference afterwards
        // shows that its history was discarded rather than carried over.
        poisoned.processBlock(warmUp, midi);

        // Longer than the latency, so the bad input reaches the block's last output through the dry path.
        Buffer block(2, 128);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample(channel, i, bad);
        // The whole block must come out as 0, not only the samples at which the bad values emerge.
        poisoned.processBlock(block, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < block.getNumSamples(); ++i)
                ASSERT_EQ(block.getSample(channel, i), 0.0f) << bad << " at " << channel << ':' << i;

        // With the history discarded it goes on exactly like a freshly prepared instance.
        Buffer fromGuard(next), fromFresh(next);
        poisoned.processBlock(fromGuard, midi);
        reference.processBlock(fromFresh, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < next.getNumSamples(); ++i)
                ASSERT_EQ(fromGuard.getSample(channel, i), fromFresh.getSample(channel, i)) << bad;
    }
}

TEST_F(ProcessorTest, SwitchingToStereoRestartsTheRightChannelFromSilence)
{
    prepare();
    run(makeSignal(2, 1024)); // mono mode: the second engine idles
    setParameter(processor, "channelMode", 0.0f);
    const auto output = run(makeSignal(2, 256, 0.5f, 5));
    // The right output is silent for the first latency samples, as that path restarts from an
    // empty delay, and carries signal by sample 74.
    for (int i = 0; i < latency; ++i)
        ASSERT_EQ(output.getSample(1, i), 0.0f) << i;
    EXPECT_NE(output.getSample(1, latency + 10), 0.0f);
}

TEST_F(ProcessorTest, MetersFollowLoudBlocksAndRelaxOnQuietOnes)
{
    setParameter(processor, "process", 10.0f);
    prepare(Set::mono(), Set::mono());
    const auto loud = makeSignal(1, 1024, 0.8f);
    // One 1024-sample block, so the meters hold the state at its end, which the reference
    // reproduces from the same samples.
    run(loud, 1024);

    ReferenceEngine reference(processor.snapshotParameters().engineParameters);
    for (int i = 0; i < loud.getNumSamples(); ++i)
        reference.engine.processSample(loud.getSample(0, i));
    const auto bands = reference.engine.bandGains();
    for (std::size_t band = 0; band < bands.size(); ++band)
        EXPECT_EQ(processor.meterBandGains[band].load(), bands[band]) << band;
    EXPECT_EQ(processor.meterLevelerGain.load(), reference.engine.levelerGain());
    ASSERT_NE(processor.meterBandGains[0].load(), 1.0f); // so that relaxing is visible

    const int quietLength = 480;
    std::array<float, 9> before{};
    for (std::size_t band = 0; band < 8; ++band)
        before[band] = processor.meterBandGains[band].load();
    // Index 8 holds the leveler after the 8 bands.
    before[8] = processor.meterLevelerGain.load();

    Buffer quiet(1, quietLength);
    for (int i = 0; i < quietLength; ++i)
        quiet.setSample(0, i, (i % 2 == 0 ? 1.0f : -1.0f) * 0.001f);
    run(quiet, quietLength);
    // The meters decay toward 1 with a 0.3 s time constant. 480 samples is 10 ms, so relax =
    // exp(-0.01 / 0.3) ≈ 0.967, and a band at 0.5 moves to about 0.516.
    const auto relax = static_cast<float>(std::exp(-quietLength / (0.3 * sampleRate)));
    for (std::size_t band = 0; band < 8; ++band)
        EXPECT_FLOAT_EQ(processor.meterBandGains[band].load(), 1.0f + (before[band] - 1.0f) * relax) << band;
    EXPECT_FLOAT_EQ(processor.meterLevelerGain.load(), 1.0f + (before[8] - 1.0f) * relax);
}

TEST_F(ProcessorTest, StereoMetersAverageTheTwoEngines)
{
    setParameter(processor, "process", 10.0f);
    setParameter(processor, "channelMode", 0.0f);
    prepare();
    auto input = makeSignal(2, 512, 0.9f);
    input.applyGain(1, 0, input.getNumSamples(), 0.01f); // the right channel is much quieter
    run(input, 512);

    const auto parameters = processor.snapshotParameters().engineParameters;
    ReferenceEngine left(parameters), right(parameters);
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        left.engine.processSample(input.getSample(0, i));
        right.engine.processSample(input.getSample(1, i));
    }
    // Each meter is the mean of the two engines' band gains, e.g. 0.4 and 1.0 show as 0.7.
    for (std::size_t band = 0; band < 8; ++band)
        EXPECT_EQ(processor.meterBandGains[band].load(),
                  0.5f * (left.engine.bandGains()[band] + right.engine.bandGains()[band]))
            << band;
}

TEST_F(ProcessorTest, BlockWithoutChannelsIsClearedAndLeavesMetersAlone)
{
    prepare();
    // A distinctive value that must survive both the channel-less block and the zero-length block.
    processor.meterLevelerGain.store(0.5f);
    Buffer empty(0, 64);
    processor.processBlock(empty, midi);
    Buffer noSamples(2, 0);
    processor.processBlock(noSamples, midi);
    EXPECT_EQ(processor.meterLevelerGain.load(), 0.5f);
}
} // namespace
