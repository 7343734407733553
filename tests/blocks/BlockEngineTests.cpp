/*
 * Checks that BlockPath reproduces Engine::processSample bit for bit. Lockstep feeds the same
 * generated signal to a reference pair run sample by sample and to a subject pair run through a
 * BlockPath in blocks of cycling sizes. After each block it compares every output sample and the
 * published band and leveler gains, keeping only the first mismatch. Each Scenario picks a channel
 * count, signal, denormal flushing, in-place buffers and a Script that drives the Lockstep. The
 * parameterized suite runs every scenario on every instruction set blockProcessingRunsOn accepts,
 * and further tests cover copies of held engines and the instruction-set choice.
 */
#include "FlushDenormals.h"
#include "engine/Engine.h"
#include "engine/blocks/BlockPath.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

// The block path against processSample, which defines the sound: every output sample and every
// published gain must have the same bits (NaN on both sides counts as the same), over scenarios that
// reach every stage, counter and smoother, on every instruction set this machine runs.

namespace
{
using testsupport::FlushDenormals;
using vardoskquillon::Engine;
using vardoskquillon::InstructionSet;
using vardoskquillon::Parameters;

// Bits must match exactly, so +0 and -0 differ, while any two NaNs count as equal whatever their
// payloads.
bool sameBits(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// Prints the value together with its raw bits, so a report shows what a decimal print hides, such
// as a signed zero or a NaN payload.
std::string describe(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char text[64];
    std::snprintf(text, sizeof text, "%.9g (0x%08x)", static_cast<double>(value), bits);
    return text;
}

// Every stage busy: all bands compressing, tone settings, gate, drive with character, leveler.
Parameters busy()
{
    Parameters parameters;
    parameters.subBass = 1.0f;
    parameters.loBass = 2.0f;
    parameters.hiBass = -1.5f;
    parameters.fullness = -4.0f;
    parameters.articulation = 3.0f;
    parameters.presence = 1.5f;
    parameters.treble = -2.0f;
    parameters.air = 4.0f;
    parameters.transients = 0.5f;
    parameters.process = 8.0f;
    parameters.dirt = 7.0f;
    parameters.input = 6.0f;
    parameters.gate = -50.0f;
    parameters.character = 0.4f;
    return parameters;
}

enum class Signal
{
    noise,
    sines,
    bursts,  // noise bursts with silence between, so the gate opens and closes
    silence, // exact zeros and negative zeros
    tiny,    // magnitudes around 1e-39, below the smallest normal float
    faults   // noise with occasional NaN and infinities
};

float sampleOf(Signal signal, int channel, long frame, std::mt19937& random)
{
    // A noise value is drawn for every sample whatever the signal. Each channel's generator
    // therefore advances once per sample, and the inputs do not depend on the block sizes.
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    const float noise = uniform(random);
    // Time is measured at 48000 Hz whatever the scenario's rate; the sines only need to be the
    // same on both sides.
    const double t = static_cast<double>(frame) / 48000.0;
    switch (signal)
    {
        case Signal::noise:
            return 0.9f * noise;
        case Signal::sines:
            // The low sine is 1 Hz higher on channel 1, so the two channels never carry identical
            // samples.
            return static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * (55.0 + channel) * t) +
                                      0.2 * std::sin(2.0 * std::numbers::pi * 2500.0 * t) +
                                      0.1 * std::sin(2.0 * std::numbers::pi * 9000.0 * t));
        case Signal::bursts:
            // Noise for frames 0 to 1499 of every 4500, then 3000 frames of silence, which lets
            // the gate both open and close.
            return (frame / 1500) % 3 == 0 ? 0.6f * noise : 0.0f;
        case Signal::silence:
            // Seven +0 samples, then seven -0 samples, alternating.
            return (frame / 7) % 2 == 0 ? 0.0f : -0.0f;
        case Signal::tiny:
            return 1e-39f * noise;
        case Signal::faults:
            // A NaN at frame 1000 of every 3001. An infinity, positive on channel 0 and negative
            // on channel 1, at frame 2000 of every 4003.
            if (frame % 3001 == 1000)
                return std::numeric_limits<float>::quiet_NaN();
            if (frame % 4003 == 2000)
                return (channel == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::infinity();
            return 0.9f * noise;
    }
    return 0.0f;
}

// A reference pair of engines run sample by sample and a subject pair run in blocks, kept in lockstep.
// Blocks take turns through sizes that cross the kernel's chunks and pipelines in every way.
class Lockstep
{
public:
    Lockstep(bool twoChannels, Signal input, bool sameBuffers)
        : stereo(twoChannels), signal(input), inPlace(sameBuffers)
    {
    }

    void prepare(double sampleRate)
    {
        // Both sides are prepared identically and at the same point in the script.
        for (auto* engines : {&reference, &subject})
            for (auto& engine : *engines)
                engine.prepare(sampleRate);
    }

    void set(const Parameters& parameters)
    {
        for (int channel = 0; channel < 2; ++channel)
            setChannel(channel, parameters);
    }

    void setChannel(int channel, const Parameters& parameters)
    {
        // Every call reaches both sides, so their states can differ only through the processing
        // path.
        reference[static_cast<std::size_t>(channel)].setParameters(parameters);
        subject[static_cast<std::size_t>(channel)].setParameters(parameters);
    }

    void reset(int channel)
    {
        reference[static_cast<std::size_t>(channel)].reset();
        subject[static_cast<std::size_t>(channel)].reset();
    }

    void process(long frames)
    {
        // block persists across process calls, so a script's next process continues the cycle
        // where the last one stopped.
        static constexpr std::array<int, 12> blockSizes{1, 3, 64, 127, 128, 129, 2, 255, 256, 257, 1000, 31};
        while (frames > 0 && !mismatch)
        {
            // The last block is cut to the frames left: 100 frames from the cycle's start go as
            // blocks of 1, 3, 64 and then 32.
            const int length =
                static_cast<int>(std::min<long>(frames, blockSizes[block++ % blockSizes.size()]));
            processBlock(length);
            frames -= length;
        }
    }

    bool failed() const { return mismatch; }
    const std::string& report() const { return firstMismatch; }

private:
    void processBlock(int length)
    {
        const int channels = stereo ? 2 : 1;
        std::array<std::vector<float>, 2> input, output, expected;
        for (int channel = 0; channel < channels; ++channel)
        {
            auto& samples = input[static_cast<std::size_t>(channel)];
            samples.resize(static_cast<std::size_t>(length));
            // Each channel draws from its own generator, and the reference consumes the input
            // before the subject runs, so in-place processing cannot change what the reference
            // sees.
            for (int i = 0; i < length; ++i)
                samples[static_cast<std::size_t>(i)] =
                    sampleOf(signal, channel, frame + i, random[static_cast<std::size_t>(channel)]);
            expected[static_cast<std::size_t>(channel)].resize(samples.size());
            for (std::size_t i = 0; i < samples.size(); ++i)
                expected[static_cast<std::size_t>(channel)][i] =
                    reference[static_cast<std::size_t>(channel)].processSample(samples[i]);
            // Out of place, the output is prefilled with 12345, so any sample the block path
            // leaves unwritten shows up as a mismatch. In place, the output starts as a copy of
            // the input.
            output[static_cast<std::size_t>(channel)] =
                inPlace ? samples : std::vector<float>(samples.size(), 12345.0f);
        }

        // In place, the subject reads from and writes to the same vectors.
        auto& left = inPlace ? output[0] : input[0];
        auto& right = inPlace ? output[1] : input[1];
        if (stereo)
            blocks.process(subject[0], subject[1], left.data(), right.data(), output[0].data(),
                           output[1].data(), length);
        else
            blocks.process(subject[0], left.data(), output[0].data(), length);

        // Stops at the first mismatch. Gains are compared once per block and reported at its end,
        // frame + length.
        for (int channel = 0; channel < channels && !mismatch; ++channel)
        {
            const auto c = static_cast<std::size_t>(channel);
            for (int i = 0; i < length && !mismatch; ++i)
                if (!sameBits(output[c][static_cast<std::size_t>(i)],
                              expected[c][static_cast<std::size_t>(i)]))
                    fail("output", channel, frame + i, output[c][static_cast<std::size_t>(i)],
                         expected[c][static_cast<std::size_t>(i)]);
            const auto gains = subject[c].bandGains();
            const auto expectedGains = reference[c].bandGains();
            for (std::size_t band = 0; band < gains.size() && !mismatch; ++band)
                if (!sameBits(gains[band], expectedGains[band]))
                    fail("band gain " + std::to_string(band), channel, frame + length, gains[band],
                         expectedGains[band]);
            if (!mismatch && !sameBits(subject[c].levelerGain(), reference[c].levelerGain()))
                fail("leveler gain", channel, frame + length, subject[c].levelerGain(),
                     reference[c].levelerGain());
        }
        frame += length;
    }

    void fail(const std::string& what, int channel, long at, float got, float wanted)
    {
        // Only the first mismatch is kept, because process and processBlock stop once mismatch is
        // set.
        mismatch = true;
        firstMismatch = what + " of channel " + std::to_string(channel) + " at frame " + std::to_string(at) +
                        ": block " + describe(got) + ", sample by sample " + describe(wanted);
    }

    bool stereo;
    Signal signal;
    bool inPlace;
    std::array<Engine, 2> reference, subject;
    // Holds the subject's state between blocks; the scripts' calls on the engines take it back.
    vardoskquillon::BlockPath blocks;
    // Fixed seeds that differ per channel make every run, on every instruction set, see the same
    // inputs.
    std::array<std::mt19937, 2> random{std::mt19937(11), std::mt19937(23)};
    long frame = 0;
    std::size_t block = 0;
    bool mismatch = false;
    std::string firstMismatch;
};

// The story a scenario tells the engines between blocks of audio.
using Script = std::function<void(Lockstep&)>;

// flushDenormals holds a FlushDenormals guard for the whole test; inPlace passes the same buffers
// as input and output.
struct Scenario
{
    std::string name;
    bool stereo = true;
    Signal signal = Signal::noise;
    bool flushDenormals = false;
    bool inPlace = false;
    Script script;
};

// Lets googletest print a scenario by its name instead of by its bytes.
void PrintTo(const Scenario& scenario, std::ostream* out)
{
    *out << scenario.name;
}

// Sets parameters before prepare, then runs frames samples, 20000 by default.
Script steady(double sampleRate, Parameters parameters = busy(), long frames = 20000)
{
    return [=](Lockstep& run)
    {
        run.set(parameters);
        run.prepare(sampleRate);
        run.process(frames);
    };
}

// Each field of the record changes in turn mid-stream, then all of them at once, then back.
void everyFieldChanges(Lockstep& run)
{
    Parameters parameters = busy();
    run.set(parameters);
    run.prepare(48000.0);
    run.process(3000);
    constexpr std::array<float, 14> changed{-6.0f, 7.0f, 4.0f, 5.0f, -8.0f,  9.0f,   6.0f,
                                            10.0f, 3.0f, 2.5f, 2.0f, -12.0f, -25.0f, 1.0f};
    for (std::size_t field = 0; field < changed.size(); ++field)
    {
        // Treats the Parameters fields from subBass onward as a float array, so changed holds one
        // value per field in declaration order.
        float* const values = &parameters.subBass;
        // Each change stays in place while the later fields change, so by the last field all 14
        // differ from busy(). Then busy() restores them all at once.
        values[field] = changed[field];
        run.set(parameters);
        run.process(1500);
    }
    run.set(busy());
    run.process(6000);
}

std::vector<Scenario> scenarios()
{
    std::vector<Scenario> table;
    // Stereo noise at rates from 8000 to 192000 Hz.
    for (const double rate : {8000.0, 11025.0, 44100.0, 48000.0, 96000.0, 192000.0})
        table.push_back({"stereo at " + std::to_string(static_cast<int>(rate)) + " Hz", true, Signal::noise,
                         false, false, steady(rate)});
    table.push_back({"mono at 44100 Hz", false, Signal::noise, false, false, steady(44100.0)});
    table.push_back({"mono at 8000 Hz", false, Signal::sines, false, false, steady(8000.0)});
    table.push_back({"sines", true, Signal::sines, false, false, steady(48000.0)});
    table.push_back({"bursts through the gate", true, Signal::bursts, false, false, steady(48000.0)});
    table.push_back({"silence with signed zeros", true, Signal::silence, false, false, steady(48000.0)});
    table.push_back({"denormal-range input", true, Signal::tiny, false, false, steady(48000.0)});
    table.push_back({"denormal-range input, flushed", true, Signal::tiny, true, false, steady(48000.0)});
    table.push_back({"NaN and infinities in the input", true, Signal::faults, true, false, steady(48000.0)});
    table.push_back({"in place", true, Signal::noise, false, true, steady(48000.0)});
    table.push_back({"in place, mono", false, Signal::noise, false, true, steady(48000.0)});
    table.push_back({"drive off", true, Signal::noise, false, false,
                     steady(48000.0,
                            []
                            {
                                auto p = busy();
                                p.dirt = 0.0f;
                                return p;
                            }())});
    table.push_back({"defaults", true, Signal::noise, false, false, steady(48000.0, Parameters{})});
    table.push_back({"every field changes mid-stream", true, Signal::noise, false, false, everyFieldChanges});
    table.push_back(
        {"every field changes mid-stream, mono", false, Signal::sines, false, false, everyFieldChanges});
    // The drive goes off for 9000 frames and comes back at a different amount, covering its
    // transitions out of and into activity.
    table.push_back({"drive fades out and back", true, Signal::noise, false, false,
                     [](Lockstep& run)
                     {
                         auto parameters = busy();
                         run.set(parameters);
                         run.prepare(48000.0);
                         run.process(4000);
                         parameters.dirt = 0.0f;
                         run.set(parameters);
                         run.process(9000);
                         parameters.dirt = 3.0f;
                         run.set(parameters);
                         run.process(5000);
                     }});
    // The processor resets only the second engine when the mode turns to stereo: the channels' counters,
    // smoothers and drive activity then differ for a while.
    table.push_back({"second channel reset while gliding", true, Signal::bursts, false, false,
                     [](Lockstep& run)
                     {
                         auto parameters = busy();
                         run.set(parameters);
                         run.prepare(48000.0);
                         run.process(2345);
                         parameters.dirt = 0.0f;
                         parameters.process = 2.0f;
                         parameters.fullness = -9.0f;
                         run.set(parameters);
                         run.process(321);
                         // Only channel 1 is reset, on both sides, so the two channels' counters
                         // and smoothers drift apart.
                         run.reset(1);
                         run.process(4000);
                         parameters.dirt = 6.0f;
                         run.set(parameters);
                         run.process(777);
                         run.reset(1);
                         run.process(6000);
                     }});
    // Left starts with the drive and right without; then they swap, so the channels' drive
    // activity differs throughout.
    table.push_back({"channels with their own settings", true, Signal::noise, false, false,
                     [](Lockstep& run)
                     {
                         auto left = busy();
                         auto right = busy();
                         right.dirt = 0.0f;
                         right.transients = 0.0f;
                         right.gate = -30.0f;
                         run.setChannel(0, left);
                         run.setChannel(1, right);
                         run.prepare(44100.0);
                         run.process(5000);
                         left.dirt = 0.0f;
                         right.dirt = 9.0f;
                         run.setChannel(0, left);
                         run.setChannel(1, right);
                         run.process(12000);
                     }});
    table.push_back({"reset and prepare mid-stream", true, Signal::noise, false, false,
                     [](Lockstep& run)
                     {
                         run.set(busy());
                         run.prepare(48000.0);
                         run.process(3000);
                         run.reset(0);
                         run.reset(1);
                         run.process(3000);
                         run.prepare(48000.0);
                         run.process(3000);
                         // Preparing at a new sample rate mid-stream must also keep both sides
                         // identical.
                         run.prepare(96000.0);
                         run.process(5000);
                     }});
    table.push_back({"never prepared, then a sample rate of 0", true, Signal::noise, false, false,
                     [](Lockstep& run)
                     {
                         // Processing before any prepare or setParameters, and again after
                         // prepare(0.0), must still match sample by sample.
                         run.process(3000);
                         run.set(busy());
                         run.process(3000);
                         run.prepare(0.0);
                         run.set(busy());
                         run.process(3000);
                     }});
    return table;
}

std::vector<InstructionSet> instructionSets()
{
    std::vector<InstructionSet> sets;
    // Listed narrowest to widest, so the last entry is the set chosen at load time.
    for (auto set : {InstructionSet::portable, InstructionSet::avx2, InstructionSet::avx512})
        if (vardoskquillon::blockProcessingRunsOn(set))
            sets.push_back(set);
    return sets;
}

const char* nameOf(InstructionSet set)
{
    switch (set)
    {
        case InstructionSet::portable:
            return "portable";
        case InstructionSet::avx2:
            return "avx2";
        case InstructionSet::avx512:
            return "avx512";
    }
    return "unknown";
}

class BlockEngine : public testing::TestWithParam<std::tuple<Scenario, InstructionSet>>
{
protected:
    void SetUp() override
    {
        // The previous choice is restored in TearDown, so later tests see the same set as before
        // this one.
        previous = vardoskquillon::blockInstructionSet();
        // Succeeds because instructionSets lists only sets the machine runs.
        ASSERT_TRUE(vardoskquillon::useBlockInstructionSet(std::get<1>(GetParam())));
    }
    void TearDown() override { vardoskquillon::useBlockInstructionSet(previous); }

private:
    InstructionSet previous = InstructionSet::portable;
};

TEST_P(BlockEngine, MatchesSampleBySampleBitForBit)
{
    const Scenario& scenario = std::get<0>(GetParam());
    // The guard lives until the end of the test, so flushing covers the whole script.
    const FlushDenormals flush(scenario.flushDenormals);
    Lockstep run(scenario.stereo, scenario.signal, scenario.inPlace);
    scenario.script(run);
    // The report names the first mismatching quantity, channel, frame and both values.
    EXPECT_FALSE(run.failed()) << run.report();
}

INSTANTIATE_TEST_SUITE_P(Scenarios, BlockEngine,
                         testing::Combine(testing::ValuesIn(scenarios()),
                                          testing::ValuesIn(instructionSets())),
                         [](const testing::TestParamInfo<BlockEngine::ParamType>& test)
                         {
                             std::string name =
                                 std::get<0>(test.param).name + " " + nameOf(std::get<1>(test.param));
                             // googletest names may hold only letters, digits and underscores, so
                             // every other character becomes an underscore.
                             for (auto& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// A copy of, or an assignment from, an engine whose state the block path holds carries that state, as
// a copy of an engine run sample by sample does.
TEST(BlockPathState, CopiesOfHeldEnginesContinueAsTheReference)
{
    // Both pairs get the same settings and rate. The reference pair runs sample by sample, and the
    // held pair runs through the block path.
    std::array<Engine, 2> reference, held;
    for (auto* engines : {&reference, &held})
        for (auto& engine : *engines)
        {
            engine.setParameters(busy());
            engine.prepare(48000.0);
        }
    vardoskquillon::BlockPath blocks;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-0.9f, 0.9f);
    std::array<std::vector<float>, 2> input, output;
    for (int channel = 0; channel < 2; ++channel)
    {
        input[static_cast<std::size_t>(channel)].resize(1000);
        output[static_cast<std::size_t>(channel)].resize(1000);
        for (auto& sample : input[static_cast<std::size_t>(channel)])
        {
            sample = noise(random);
            reference[static_cast<std::size_t>(channel)].processSample(sample);
        }
    }
    blocks.process(held[0], held[1], input[0].data(), input[1].data(), output[0].data(), output[1].data(),
                   1000);

    // Copied and assigned while the block path still holds the held engines' state.
    const Engine copy = held[0];
    Engine assigned;
    assigned = held[1];
    // The continued engines run 2000 more frames sample by sample and must match the reference bit
    // for bit.
    std::array<Engine, 2> continued{copy, assigned};
    for (int frame = 0; frame < 2000; ++frame)
        for (std::size_t channel = 0; channel < 2; ++channel)
        {
            const float sample = noise(random);
            const float expected = reference[channel].processSample(sample);
            const float got = continued[channel].processSample(sample);
            ASSERT_TRUE(sameBits(got, expected)) << "channel " << channel << " frame " << frame << ": "
                                                 << describe(got) << ", " << describe(expected);
        }
}

TEST(BlockInstructionSets, PortableRunsEverywhereAndTheBestIsChosen)
{
    EXPECT_TRUE(vardoskquillon::blockProcessingRunsOn(InstructionSet::portable));
    const auto sets = instructionSets();
    // The last supported set is the widest one, which bestInstructionSet chooses at load.
    // BlockEngine's TearDown restores the choice after each parameterized test.
    EXPECT_EQ(vardoskquillon::blockInstructionSet(), sets.back());
}

TEST(BlockInstructionSets, RefusesOneTheMachineLacks)
{
    for (auto set : {InstructionSet::avx2, InstructionSet::avx512})
    {
        // Only sets the machine lacks are tried; on a machine with AVX-512 the loop checks
        // nothing.
        if (vardoskquillon::blockProcessingRunsOn(set))
            continue;
        const auto before = vardoskquillon::blockInstructionSet();
        EXPECT_FALSE(vardoskquillon::useBlockInstructionSet(set));
        EXPECT_EQ(vardoskquillon::blockInstructionSet(), before);
    }
}

} // namespace
