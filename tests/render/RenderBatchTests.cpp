/*
 * Tests for the render tool's batch mode, loudness targeting and reports, and the ways of loading
 * a factory preset. Each test runs the tool in process through runInProcess, with arguments
 * written as on a command line. It builds inputs in a ScratchFolder, then checks the exit status,
 * the text on out or err, and the files read back with readAudioFile. sameSamples compares files
 * that different routes should render identically. The local helpers make a scaled copy of the
 * test signal and measure a written file's loudness with render::LoudnessMeter.
 */
#include "FactoryPresets.h"
#include "Loudness.h"
#include "PresetFiles.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rendertest;
namespace render = vardoskquillon::render;
namespace presets = vardoskquillon::presets;

namespace
{
// Rate of every file these tests write. At this rate the 72000-sample take lasts 72000 / 48000 =
// 1.5 s.
constexpr double sampleRate = 48000.0;

// A second and a half of the test signal: long enough for the integrated loudness (0.4 s blocks),
// short enough to render in a moment.
juce::AudioBuffer<float> take(float gain)
{
    // Two channels of 72000 samples. The gain scales every channel, so take(0.5f) is the same
    // signal about 6 dB lower.
    auto audio = testSignal(2, 72000);
    audio.applyGain(gain);
    return audio;
}

// Reads the file back and feeds the whole buffer to a meter in one add call. The meter uses the
// file's own channel count and rate, so the figures describe what was written rather than what was
// asked for.
render::LoudnessFigures measured(const juce::File& file)
{
    const auto audio = readAudioFile(file);
    render::LoudnessMeter meter(audio.audio.getNumChannels(), audio.sampleRate);
    meter.add(audio.audio, 0, audio.audio.getNumSamples());
    return meter.figures();
}

// Plain substring test on the tool's out or err text. An empty part is always found.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
} // namespace

// Several inputs into one folder, in parallel: each output is what a single render gives, a failing
// file is reported while the others complete, and existing outputs are kept unless --force.
TEST(RenderBatch, RendersEveryFileIntoTheFolderAndReportsFailures)
{
    ScratchFolder scratch;
    // a.wav is a 24-bit full-level take and b.flac a 16-bit take at half level. broken.wav is
    // plain text, so reading it fails while the other two still render.
    writeAudioFile(scratch.file("a.wav"), take(1.0f), sampleRate, 24);
    writeAudioFile(scratch.file("b.flac"), take(0.5f), sampleRate, 16);
    scratch.file("broken.wav").replaceWithText("not audio");
    // Two inputs plus one unreadable file go to one output folder. -j 2 runs two jobs at once, and
    // one --set applies to every file.
    const std::vector<std::string> batch{scratch.path("a.wav"),
                                         scratch.path("b.flac"),
                                         scratch.path("broken.wav"),
                                         "--out-dir",
                                         scratch.path("out"),
                                         "-j",
                                         "2",
                                         "--set",
                                         "Compress=5"};

    const auto result = runInProcess(batch);
    // One failed file makes the whole run end with status 1, even though the other two were
    // written.
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_TRUE(contains(result.err, "broken.wav: cannot read")) << result.err;
    EXPECT_TRUE(contains(result.out, "Rendered 2 of 3 files into")) << result.out;
    EXPECT_TRUE(contains(result.out, "a-strip.wav: ")) << result.out;
    // The folder holds exactly the two outputs, so the failing file leaves no partial or temporary
    // file behind.
    EXPECT_EQ(scratch.file("out").findChildFiles(juce::File::findFilesAndDirectories, false, "*").size(), 2);

    // Each batch output must equal a single render of the same input. The single run sets
    // process=5 where the batch set Compress=5, so this comparison expects both spellings to reach
    // the same parameter value.
    for (const auto* name : {"a", "b"})
    {
        SCOPED_TRACE(name);
        // The file's extension follows from its first letter: "a" gives a.wav and "b" gives
        // b.flac.
        const auto input = scratch.file(juce::String(name) + (name[0] == 'a' ? ".wav" : ".flac"));
        const auto single = runInProcess(
            {input.getFullPathName().toStdString(),
             scratch.path(juce::String(name) + "-single" + input.getFileExtension()), "--set", "process=5"});
        ASSERT_EQ(single.status, 0) << single.err;
        // Batch outputs are named <name>-strip plus the input's extension inside the out folder.
        EXPECT_TRUE(sameSamples(
            readAudioFile(scratch.file(juce::String(name) + "-single" + input.getFileExtension())).audio,
            readAudioFile(
                scratch.file("out").getChildFile(juce::String(name) + "-strip" + input.getFileExtension()))
                .audio));
    }

    // a-strip.wav already exists from the batch above, so rendering a.wav again without --force is
    // refused with status 1.
    const auto again = runInProcess({scratch.path("a.wav"), "--out-dir", scratch.path("out")});
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(contains(again.err, "already exists; use --force")) << again.err;
    // The --out-name template replaces <name> and <ext>, so a.wav becomes a-wav.flac. The .flac
    // extension then picks the FLAC writer, as the formatName check confirms.
    const auto forced = runInProcess({scratch.path("a.wav"), "--out-dir", scratch.path("out"), "--force",
                                      "--out-name", "<name>-<ext>.flac"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(readAudioFile(scratch.file("out/a-wav.flac")).formatName, "FLAC file");
}

// --target-lufs: each file of a batch gets its own Output and ends within 0.1 LU of the target, and
// the file is exactly what the plug-in gives with that Output.
TEST(RenderBatch, TargetLoudnessSetsOutputPerFile)
{
    ScratchFolder scratch;
    // Both inputs are 32-bit files. quiet.wav is the take at 0.1, that is 20 dB down, so the two
    // files need Outputs about 20 dB apart to reach the same target.
    writeAudioFile(scratch.file("loud.wav"), take(1.0f), sampleRate, 32);
    writeAudioFile(scratch.file("quiet.wav"), take(0.1f), sampleRate, 32);

    const auto result =
        runInProcess({scratch.path("loud.wav"), scratch.path("quiet.wav"), "--out-dir", scratch.path("out"),
                      "--preset", "spoken voice", "--target-lufs", "-16"});
    ASSERT_EQ(result.status, 0) << result.err;
    // Every file must reach the target within 0.1 LU, whatever its starting level.
    for (const auto* name : {"loud-strip.wav", "quiet-strip.wav"})
        EXPECT_NEAR(measured(scratch.file("out").getChildFile(name)).integratedLufs, -16.0, 0.1) << name;
    EXPECT_TRUE(contains(result.out, "quiet-strip.wav: ")) << result.out;
    // Each file's report line names the Output chosen for it.
    EXPECT_TRUE(contains(result.out, ", Output ")) << result.out;

    // One file with --save-state: the state holds the Output used and renders the same file again.
    const auto single =
        runInProcess({scratch.path("quiet.wav"), scratch.path("quiet-16.wav"), "--preset", "Spoken Voice",
                      "--target-lufs", "-16", "--save-state", scratch.path("used.state")});
    // The preset name is given here as "Spoken Voice" and as "spoken voice" in the batch above,
    // and both spellings are expected to resolve to the same preset.
    ASSERT_EQ(single.status, 0) << single.err;
    EXPECT_TRUE(contains(single.out, "for -16.0 LUFS")) << single.out;
    EXPECT_TRUE(contains(single.out, "processed as its mono sum")) << single.out;
    // Rendering from the saved state without --target-lufs must reproduce quiet-16.wav exactly.
    // That only works if the state stored the Output the target loudness picked.
    const auto again = runInProcess(
        {scratch.path("quiet.wav"), scratch.path("again.wav"), "--state", scratch.path("used.state")});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(sameSamples(readAudioFile(scratch.file("quiet-16.wav")).audio,
                            readAudioFile(scratch.file("again.wav")).audio));
    // The batch output for the same file must also match, so batch and single runs pick an
    // identical Output.
    EXPECT_TRUE(sameSamples(readAudioFile(scratch.file("out/quiet-strip.wav")).audio,
                            readAudioFile(scratch.file("again.wav")).audio));
}

// The figures printed, and the findings on loudness and peaks, each as a warning or, with --strict,
// as a failure that writes nothing.
TEST(RenderBatch, LoudnessFiguresAndPeakFindings)
{
    ScratchFolder scratch;
    // A 1 kHz sine at -20 dBFS in both channels measures -20.0 LUFS with a -20.0 dBTP true peak.
    juce::AudioBuffer<float> sine(2, 96000);
    // Amplitude 0.1 is -20 dBFS. The buffer holds 96000 samples, which is 2 s at 48000 Hz, and
    // both channels are identical.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < sine.getNumSamples(); ++i)
            sine.setSample(channel, i,
                           0.1f * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * 1000.0 *
                                                              i / sampleRate)));
    writeAudioFile(scratch.file("sine.wav"), sine, sampleRate, 32);
    writeAudioFile(scratch.file("take.wav"), take(0.05f), sampleRate, 24);

    // bypass=on writes the sine unchanged, so the printed figures are those of the sine itself. A
    // steady tone has a loudness range of 0.0 LU.
    const auto plain =
        runInProcess({scratch.path("sine.wav"), scratch.path("plain.wav"), "--set", "bypass=on"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_TRUE(contains(plain.out, "-20.0 LUFS, range 0.0 LU, true peak -20.0 dBTP")) << plain.out;

    // options follows the input and output. status is the expected exit code, and message must
    // appear on err.
    struct Case
    {
        std::vector<std::string> options;
        int status;
        const char* message;
    };
    // The take at 0.05 is quiet. A -1 LUFS target needs an Output the tool warns about, +20 dB
    // input and output push the peaks up, and a -30 dBTP ceiling is exceeded. Each of these is
    // only a warning with status 0, until --strict turns the last one into a failure.
    const Case cases[] = {
        {{"--target-lufs", "-1"}, 0, "needs Output at"},
        {{"--set", "output=20", "--set", "input=20"}, 0, "peaks at"},
        {{"--true-peak-max", "-30"}, 0, "is above --true-peak-max -30.0 dBTP"},
        {{"--true-peak-max", "-30", "--strict"}, 1, "nothing was written"},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(testCase.options));
        auto arguments = testCase.options;
        // The input, output and --force go in front, so the case's options follow the positional
        // arguments.
        arguments.insert(arguments.begin(), {scratch.path("take.wav"), scratch.path("out.wav"), "--force"});
        const auto result = runInProcess(arguments);
        EXPECT_EQ(result.status, testCase.status) << result.err;
        EXPECT_TRUE(contains(result.err, testCase.message)) << result.err;
        // The output exists exactly when the status is 0. A warning still writes the file, while a
        // --strict failure writes nothing.
        EXPECT_EQ(scratch.file("out.wav").existsAsFile(), testCase.status == 0);
        // Removed so that each case starts with no out.wav present.
        scratch.file("out.wav").deleteFile();
    }

    // +40 dB in total takes the -20 dBFS sine above full scale. The 32-bit float file keeps those
    // values, and err warns that players will clip them.
    const auto loudFloat = runInProcess(
        {scratch.path("sine.wav"), scratch.path("loud.wav"), "--set", "input=20", "--set", "output=20"});
    EXPECT_EQ(loudFloat.status, 0) << loudFloat.err;
    EXPECT_TRUE(contains(loudFloat.err, "kept in the float file, but players clip it")) << loudFloat.err;
}

// A factory preset by name, by file name in any case, as the state chunk it makes and as a host's
// VST3 preset file: the same samples.
TEST(RenderPresets, NamedPresetStateAndVst3PresetRenderIdentically)
{
    ScratchFolder scratch;
    writeAudioFile(scratch.file("in.wav"), take(0.5f), sampleRate, 32);
    // The factory preset whose fileName is lead-vocal, looked up by that field rather than by its
    // display name.
    const auto& leadVocal =
        *std::find_if(presets::factoryPresets().begin(), presets::factoryPresets().end(),
                      [](const auto& preset) { return preset.fileName == std::string("lead-vocal"); });
    // The same preset is written both as a raw state chunk and wrapped as a VST3 preset file.
    const auto state = presets::stateChunk(leadVocal);
    scratch.file("lead.state").replaceWithData(state.getData(), state.getSize());
    const auto vst3 = presets::vst3PresetFile(state);
    scratch.file("Lead Vocal.vstpreset").replaceWithData(vst3.getData(), vst3.getSize());

    // As a host saves it through the framework's VST3 wrapper, which appends data of its own that the
    // state reader passes over.
    juce::MemoryOutputStream wrapperData;
    // Layout of the appended data: an 8-byte zero, the serialised ValueTree, an 8-byte length,
    // then the marker text.
    wrapperData.writeInt64(0);
    juce::ValueTree privateData("JUCEPrivateData");
    privateData.setProperty("Bypass", true, nullptr);
    privateData.writeToStream(wrapperData);
    // The length is everything written so far minus the leading 8 bytes. If the tree serialises to
    // N bytes, the stream holds 8 + N bytes and N is written.
    wrapperData.writeInt64(static_cast<juce::int64>(wrapperData.getDataSize()) - 8);
    wrapperData << "JUCEPrivateData";
    // The plug-in's chunk comes first, followed by the wrapper's data.
    juce::MemoryBlock hostState(state);
    hostState.append(wrapperData.getData(), wrapperData.getDataSize());
    const auto hostPreset = presets::vst3PresetFile(hostState);
    scratch.file("host.vstpreset").replaceWithData(hostPreset.getData(), hostPreset.getSize());

    // Six routes to the same preset: three spellings of the name and three state files.
    const std::vector<std::vector<std::string>> ways{{"--preset", "Lead Vocal"},
                                                     {"--preset", "LEAD-VOCAL"},
                                                     {"--preset", "lead vocal"},
                                                     {"--state", scratch.path("lead.state")},
                                                     {"--state", scratch.path("Lead Vocal.vstpreset")},
                                                     {"--state", scratch.path("host.vstpreset")}};
    // Holds the first route's output, which every later route is compared against.
    juce::AudioBuffer<float> first;
    for (size_t way = 0; way < ways.size(); ++way)
    {
        SCOPED_TRACE(::testing::PrintToString(ways[way]));
        auto arguments = ways[way];
        const auto name = "out" + std::to_string(way) + ".wav";
        arguments.insert(arguments.begin(), {scratch.path("in.wav"), scratch.path(name)});
        const auto result = runInProcess(arguments);
        ASSERT_EQ(result.status, 0) << result.err;
        const auto output = readAudioFile(scratch.file(name)).audio;
        if (way == 0)
            first = output;
        else
            EXPECT_TRUE(sameSamples(first, output));
    }
    // The preset must actually change the audio, so matching outputs cannot come from every route
    // passing the input through untouched.
    EXPECT_FALSE(sameSamples(first, readAudioFile(scratch.file("in.wav")).audio));
}

// Every factory preset's name and description must appear in the --list-presets output, and the
// command must succeed.
TEST(RenderPresets, ListShowsEveryPresetWithItsDescription)
{
    const auto result = runInProcess({"--list-presets"});
    ASSERT_EQ(result.status, 0) << result.err;
    for (const auto& preset : presets::factoryPresets())
    {
        EXPECT_TRUE(contains(result.out, preset.name)) << preset.name;
        EXPECT_TRUE(contains(result.out, preset.description)) << preset.name;
    }
}
