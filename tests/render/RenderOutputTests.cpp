/*
 * Tests of the samples the tool writes, each run in process and compared with sameSamples.
 * Settings that change nothing must return the input exactly, and --keep-latency keeps the
 * processor's delay. Default settings must match processDirectly, and the block size must not
 * change the result. Every supported format, depth, rate and channel count must be written back in
 * kind, the output extension picks the container, and --demo must render the built-in signal
 * through the strip.
 */
#include "DemoSignal.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

using namespace rendertest;

namespace
{
// Appends a "--set" pair for each setting to a copy of the arguments. For example, {"mix=0"} adds
// "--set", "mix=0".
std::vector<std::string> withSettings(std::vector<std::string> arguments,
                                      const std::vector<std::string>& settings)
{
    for (const auto& setting : settings)
    {
        arguments.push_back("--set");
        arguments.push_back(setting);
    }
    return arguments;
}
} // namespace

// Settings that leave the signal untouched must give back the input sample for sample, with the
// latency removed and the length kept.
TEST(RenderOutput, TransparentSettingsReturnTheInputExactly)
{
    struct Case
    {
        const char* name;
        int numChannels;
        std::vector<std::string> settings;
    };
    // The values may carry units, as in "mix=0 %" and "input=+12 dB". With bypass on, the other
    // settings in a case must not touch the signal.
    const Case cases[] = {
        {"stereo, mix 0", 2, {"mix=0", "channelMode=off"}},
        {"stereo, bypass", 2, {"bypass=on", "channelMode=off", "process=8", "dirt=6"}},
        {"mono, mix 0", 1, {"mix=0 %"}},
        {"mono, bypass", 1, {"bypass=on", "input=+12 dB"}},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        ScratchFolder scratch;
        const auto input = testSignal(testCase.numChannels, 5000);
        // Written as 32-bit files, so the comparison below is exact.
        writeAudioFile(scratch.file("in.wav"), input, 48000.0, 32);

        const auto result =
            runInProcess(withSettings({scratch.path("in.wav"), scratch.path("out.wav")}, testCase.settings));
        ASSERT_EQ(result.status, 0) << result.err;
        // Equal sample for sample and in length, so the tool trimmed the latency and kept the
        // input's length.
        EXPECT_TRUE(sameSamples(input, readAudioFile(scratch.file("out.wav")).audio));
    }
}

TEST(RenderOutput, KeepLatencyWritesTheRawPluginOutput)
{
    ScratchFolder scratch;
    const auto input = testSignal(2, 3000);
    writeAudioFile(scratch.file("in.wav"), input, 44100.0, 32);

    const auto result = runInProcess({scratch.path("in.wav"), scratch.path("out.wav"), "--keep-latency",
                                      "--set", "mix=0", "--set", "channelMode=off"});
    ASSERT_EQ(result.status, 0) << result.err;

    // The processor's fixed delay in samples.
    constexpr int latency = VardoskQuillonAudioProcessor::latencySamples;
    // The expected output is the input shifted by the latency, with zeros in front and the same
    // length. With latency L, output sample L is input sample 0, and the last L input samples are
    // cut off.
    juce::AudioBuffer<float> delayed(2, input.getNumSamples());
    delayed.clear();
    for (int channel = 0; channel < 2; ++channel)
        delayed.copyFrom(channel, latency, input, channel, 0, input.getNumSamples() - latency);
    EXPECT_TRUE(sameSamples(delayed, readAudioFile(scratch.file("out.wav")).audio));
}

// Default settings, mono and stereo: what the tool writes is what the processor gives a host.
TEST(RenderOutput, DefaultSettingsMatchTheProcessorCalledDirectly)
{
    for (const int numChannels : {1, 2})
    {
        SCOPED_TRACE(numChannels);
        ScratchFolder scratch;
        const auto input = testSignal(numChannels, 20000);
        writeAudioFile(scratch.file("in.wav"), input, 44100.0, 32);

        const auto result = runInProcess({scratch.path("in.wav"), scratch.path("out.wav")});
        ASSERT_EQ(result.status, 0) << result.err;
        // The reference is the processor run directly at 44100 Hz in 256-sample blocks, with no
        // parameter overrides.
        EXPECT_TRUE(sameSamples(processDirectly(input, 44100.0, 256, {}),
                                readAudioFile(scratch.file("out.wav")).audio));
    }
}

TEST(RenderOutput, BlockSizeDoesNotChangeTheSamples)
{
    ScratchFolder scratch;
    const auto input = testSignal(2, 12000);
    writeAudioFile(scratch.file("in.wav"), input, 44100.0, 32);
    // Many settings changed at once, so the block-size check covers most of the processing.
    const std::vector<std::string> settings{"process=5",       "transients=3", "dirt=4",
                                            "character=40",    "gate=-50",     "mix=70",
                                            "channelMode=off", "air=4",        "subBass=-3"};

    juce::AudioBuffer<float> first;
    // Block sizes from a single sample up to 4096. The result of the first size is the reference
    // for the others.
    for (const char* blockSize : {"1", "64", "4096"})
    {
        SCOPED_TRACE(blockSize);
        const juce::String name = juce::String("out-") + blockSize + ".wav";
        const auto result = runInProcess(
            withSettings({scratch.path("in.wav"), scratch.path(name), "--block", blockSize}, settings));
        ASSERT_EQ(result.status, 0) << result.err;
        const auto output = readAudioFile(scratch.file(name)).audio;
        if (first.getNumSamples() == 0)
            first = output;
        else
            EXPECT_TRUE(sameSamples(first, output));
    }
    // The output must not be near silence, so matching outputs are not trivially equal.
    EXPECT_GT(first.getMagnitude(0, first.getNumSamples()), 0.01f);
}

// Every supported format, channel count, rate and depth is read and written back in kind; with
// the strip bypassed the samples come back unchanged, which also checks the integer conversion at
// both full-scale ends.
TEST(RenderOutput, FormatsRatesAndDepthsAreKept)
{
    struct Format
    {
        const char* extension;
        std::vector<int> depths;
    };
    // WAV is tried at 16, 24 and 32 bits, AIFF and FLAC at 16 and 24. With two channel counts and
    // three rates that makes 42 runs.
    const Format formats[] = {{".wav", {16, 24, 32}}, {".aif", {16, 24}}, {".flac", {16, 24}}};

    ScratchFolder scratch;
    for (const auto& format : formats)
        for (const int numChannels : {1, 2})
            for (const double sampleRate : {44100.0, 48000.0, 96000.0})
                for (const int bits : format.depths)
                {
                    SCOPED_TRACE(juce::String(format.extension) + " " + juce::String(numChannels) + " ch " +
                                 juce::String(sampleRate) + " Hz " + juce::String(bits) + " bits");
                    const auto in = scratch.file(juce::String("in") + format.extension);
                    const auto out = scratch.file(juce::String("out") + format.extension);
                    // For 32-bit float the third argument is 0, otherwise it is the integer depth.
                    const auto input = testSignal(numChannels, 2000, bits == 32 ? 0 : bits);
                    writeAudioFile(in, input, sampleRate, bits);

                    // --force is needed because the same output name is reused on every run.
                    const auto result = runInProcess(
                        {in.getFullPathName().toStdString(), out.getFullPathName().toStdString(), "--force",
                         "--bits", std::to_string(bits), "--set", "bypass=on", "--set", "channelMode=off"});
                    ASSERT_EQ(result.status, 0) << result.err;

                    const auto written = readAudioFile(out);
                    EXPECT_EQ(written.formatName, readAudioFile(in).formatName);
                    EXPECT_EQ(written.sampleRate, sampleRate);
                    EXPECT_EQ(written.bits, bits);
                    EXPECT_TRUE(sameSamples(input, written.audio));
                }
}

// The output keeps the input's sample format wherever its own format can hold it, and its
// extension picks the format, whatever the input's.
TEST(RenderOutput, OutputKeepsTheInputsSampleFormatInAnyContainer)
{
    struct Case
    {
        const char* input;
        int inputBits;
        const char* output;
        int outputBits;
        bool floatingPoint;
    };
    // A 32-bit float WAV written as FLAC becomes 24-bit integer, and the .aiff extension selects
    // AIFF just as .aif does.
    const Case cases[] = {{"in.wav", 16, "out.wav", 16, false},   {"in.wav", 24, "out.wav", 24, false},
                          {"in.wav", 32, "out.wav", 32, true},    {"in.aif", 16, "out.aif", 16, false},
                          {"in.flac", 24, "out.flac", 24, false}, {"in.wav", 32, "out.flac", 24, false},
                          {"in.flac", 16, "out.wav", 16, false},  {"in.wav", 24, "out.aiff", 24, false}};

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(juce::String(testCase.input) + " " + juce::String(testCase.inputBits) + " to " +
                     testCase.output);
        ScratchFolder scratch;
        const auto input = testSignal(2, 500, testCase.inputBits == 32 ? 0 : testCase.inputBits);
        writeAudioFile(scratch.file(testCase.input), input, 48000.0, testCase.inputBits);

        const auto result = runInProcess({scratch.path(testCase.input), scratch.path(testCase.output),
                                          "--set", "bypass=on", "--set", "channelMode=off"});
        ASSERT_EQ(result.status, 0) << result.err;
        const auto written = readAudioFile(scratch.file(testCase.output));
        EXPECT_EQ(written.bits, testCase.outputBits);
        EXPECT_EQ(written.floatingPoint, testCase.floatingPoint);
        // The exact comparison only runs when no depth was lost. It skips the 32-bit float to
        // 24-bit case.
        if (testCase.outputBits >= testCase.inputBits)
        {
            EXPECT_TRUE(sameSamples(input, written.audio));
        }
    }
}

TEST(RenderOutput, DemoIsTheBuiltInSignalThroughTheStrip)
{
    ScratchFolder scratch;
    const auto result = runInProcess({"--demo", scratch.path("demo.wav"), "--set", "process=4"});
    ASSERT_EQ(result.status, 0) << result.err;

    // The demo is stereo, about 10 s long at its own rate, and peaks at 0.5.
    const auto demo = vardoskquillon::render::makeDemoSignal();
    EXPECT_EQ(demo.getNumChannels(), 2);
    EXPECT_NEAR(demo.getNumSamples() / vardoskquillon::render::demoSampleRate, 10.0, 0.5);
    EXPECT_NEAR(demo.getMagnitude(0, demo.getNumSamples()), 0.5f, 1.0e-6f);

    const auto written = readAudioFile(scratch.file("demo.wav"));
    EXPECT_EQ(written.sampleRate, vardoskquillon::render::demoSampleRate);
    // The file must equal the demo run directly through the processor with process set to 4 in
    // 256-sample blocks, at the demo's own rate.
    EXPECT_TRUE(
        sameSamples(processDirectly(demo, vardoskquillon::render::demoSampleRate, 256, {{"process", 4.0f}}),
                    written.audio));
    EXPECT_NE(result.out.find("Rendered the built-in demo"), std::string::npos) << result.out;
}
