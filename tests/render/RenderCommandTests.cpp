/*
 * Tests that start the built tool as a child process, found at QUILLON_RENDER_EXECUTABLE, and
 * check its command-line behaviour. They cover exit codes and one-line messages for bad arguments
 * and files, --force, --demo, --help and --version, plus one interrupted in-process render. Before
 * each BadInput test, the fixture fills a fresh ScratchFolder with one usable input, one output to
 * protect, and many malformed inputs. Each failing case then compares a folder snapshot taken
 * before the runs, so a refused command must leave every file exactly as it found it.
 */
#include "PresetFiles.h"
#include "RenderTestSupport.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

using namespace rendertest;

namespace
{
// Result of one run. exitCode stays -1 when the process could not be started.
struct Finished
{
    int exitCode = -1;
    juce::String output; // stdout and stderr together
};

// Builds the command as the executable followed by the arguments. It reads all output before
// waiting up to 60 s for the process to finish, then takes the exit code.
Finished runExecutable(const std::vector<std::string>& arguments)
{
    juce::StringArray command{QUILLON_RENDER_EXECUTABLE};
    for (const auto& argument : arguments)
        command.add(argument);

    juce::ChildProcess process;
    if (!process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        // Returns a default Finished, with exit code -1 and no output, so the caller's checks fail
        // as well.
        ADD_FAILURE() << "cannot start " << QUILLON_RENDER_EXECUTABLE;
        return {};
    }
    Finished finished;
    finished.output = process.readAllProcessOutput();
    if (!process.waitForProcessToFinish(60000))
        ADD_FAILURE() << "the tool did not finish";
    // The child's exit code, converted to int for comparison with the expected values.
    finished.exitCode = static_cast<int>(process.getExitCode());
    return finished;
}

// A state chunk around any text, in the framework's binary layout: magic, length, text, zero byte.
void writeStateChunk(const juce::File& file, const std::string& text)
{
    // writeInt writes little-endian 32-bit values. The length counts only the text, so 10 bytes of
    // text are stored as 10 followed by 11 bytes.
    juce::MemoryOutputStream chunk;
    chunk.writeInt(0x21324356);
    chunk.writeInt(static_cast<int>(text.size()));
    chunk.write(text.data(), text.size());
    chunk.writeByte(0);
    file.replaceWithData(chunk.getData(), chunk.getDataSize());
}

// Default prolog for stateText. The DOCTYPE case replaces it.
const std::string xmlDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";

// Builds a state whose root carries stateVersion="2" and a gate PARAM, then inserts children after
// that PARAM. For example, stateText("<x/>") yields the declaration, the root, the PARAM, <x/> and
// the closing tag.
std::string stateText(const std::string& children, const std::string& prolog = xmlDeclaration)
{
    return prolog + R"(<VardoskQuillonState stateVersion="2"><PARAM id="gate" value="-40"/>)" + children +
           "</VardoskQuillonState>";
}

// A folder with a valid input, an output that must survive, and assorted bad inputs.
class BadInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // in.wav is stereo with 1000 samples. existing.wav is mono with 300, so a replaced file
        // can be told apart by its length. surround.wav has three channels.
        writeAudioFile(scratch.file("in.wav"), testSignal(2, 1000), 44100.0, 32);
        writeAudioFile(scratch.file("existing.wav"), testSignal(1, 300), 44100.0, 16);
        writeAudioFile(scratch.file("surround.wav"), testSignal(3, 300), 44100.0, 24);
        scratch.file("garbage.wav").replaceWithText("not audio at all");
        scratch.file("noise.state").replaceWithText("VC2! but not really a state chunk");
        scratch.file("directory").createDirectory();

        // Chunks the plug-in refuses because the framework's XML reader would hang, crash or read
        // them wrongly; the tool must refuse them just the same.
        writeStateChunk(scratch.file("instruction.state"), stateText("<Note>text<?mark?>more</Note>"));
        // 200000 levels of nesting, far beyond the 1000-element limit the tool reports.
        std::string nested;
        for (int level = 0; level < 200000; ++level)
            nested += "<a>";
        for (int level = 0; level < 200000; ++level)
            nested += "</a>";
        writeStateChunk(scratch.file("nested.state"), stateText(nested));
        // The entity e refers to itself inside a DOCTYPE.
        writeStateChunk(
            scratch.file("entity.state"),
            stateText(R"(<Note text="&e;"/>)", R"(<!DOCTYPE VardoskQuillonState [<!ENTITY e "x&e;">]>)"));
        // A parameter value that cannot be read as a number.
        writeStateChunk(scratch.file("nan.state"), stateText(R"(<PARAM id="output" value="nan"/>)"));

        juce::MemoryBlock otherPlugin;
        // A well-formed chunk whose root element is not the plug-in's own, which the tool rejects
        // by root name.
        juce::AudioProcessor::copyXmlToBinary(juce::XmlElement("SomeOtherPluginState"), otherPlugin);
        scratch.file("other.state").replaceWithData(otherPlugin.getData(), otherPlugin.getSize());
        const auto otherPreset = vardoskquillon::presets::vst3PresetFile(otherPlugin);
        juce::MemoryBlock foreign(otherPreset);
        // Overwrites 32 bytes from offset 8 of the preset file with other characters. The tool
        // must then reject the file as another plug-in's preset, as the existing note says.
        foreign.copyFrom("0123456789ABCDEF0123456789ABCDEF", 8, 32); // another class ID
        scratch.file("other.vstpreset").replaceWithData(foreign.getData(), foreign.getSize());

        // A real audio file in a format the tool does not read, which must get the same message as
        // a text file with a .wav name.
        juce::OggVorbisAudioFormat ogg;
        auto stream = scratch.file("in.ogg").createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer(
            ogg.createWriterFor(stream.get(), 44100.0, 2, 16, {}, 5));
        ASSERT_NE(writer, nullptr);
        // On success the writer owns the stream and deletes it itself, so the unique_ptr gives it
        // up to avoid a second delete.
        stream.release();
        writer->writeFromAudioSampleBuffer(testSignal(2, 4000), 0, 4000);
    }

    // Recreated for every test, so no test sees files left by another.
    ScratchFolder scratch;
};
} // namespace

TEST_F(BadInput, FailsWithOneLineAndLeavesEveryFileAsItWas)
{
    struct Case
    {
        std::vector<std::string> arguments;
        int exitCode;
        const char* message;
    };
    // Shorthand for a file's full path inside the scratch folder.
    const auto at = [this](const char* name) { return scratch.path(name); };
    // Exit code 1 marks files or state that cannot be read or written, while 2 marks misuse of the
    // arguments themselves, such as unknown options, bad --set text or clashing options.
    const Case cases[] = {
        {{at("missing.wav"), at("out.wav")}, 1, "no such file"},
        {{at("directory"), at("out.wav")}, 1, "it is a folder"},
        {{at("garbage.wav"), at("out.wav")}, 1, "not a WAV, AIFF or FLAC audio file"},
        {{at("in.ogg"), at("out.ogg")}, 1, "not a WAV, AIFF or FLAC audio file"},
        {{at("surround.wav"), at("out.wav")}, 1, "only mono and stereo"},
        {{at("in.wav"), at("out.mp3")}, 1, "'.mp3' names no format the tool writes; use .wav, .aif"},
        {{at("in.wav"), at("directory")},
         1,
         "it is a folder; name the output file, or render into the folder"},
        {{at("in.wav"), at("out.wav"), at("more.wav")}, 2, "got 3 files; to render several, add --out-dir"},
        {{at("in.wav"), at("out.wav"), "--set", "volume=3"}, 2, "unknown parameter 'volume'"},
        {{at("in.wav"), at("out.wav"), "--set", "compres=3"}, 2, "did you mean 'Compress'?"},
        {{at("in.wav"), at("out.wav"), "--set", "gate=loud"}, 2, "cannot read 'loud' as a value of Gate"},
        {{at("in.wav"), at("out.wav"), "--set", "input"}, 2, "--set expects NAME=TEXT"},
        {{at("in.wav"), at("out.wav"), "--preset", "kik"},
         2,
         "no factory preset 'kik' (did you mean 'Kick'?)"},
        {{at("in.wav"), at("out.wav"), "--preset", "kick", "--state", at("noise.state")},
         2,
         "use one of them"},
        {{at("in.wav"), at("out.wav"), "--state"}, 2, "--state needs a FILE after it"},
        {{at("in.wav"), at("out.wav"), "--state", at("directory")}, 1, "it is a folder; name a .state or"},
        {{at("in.wav"), at("out.wav"), "--state", at("other.vstpreset")},
         1,
         "VST3 preset of another plug-in"},
        {{at("in.wav"), at("out.wav"), "--strict"}, 2, "--strict applies to --true-peak-max"},
        {{at("in.wav"), at("out.wav"), "-j", "2"}, 2, "--jobs applies to a batch, which needs --out-dir"},
        {{at("in.wav"), at("existing.wav"), "--out-dir", at("directory"), "--target-lufs", "-16",
          "--save-state", at("used.state")},
         2,
         "each file's line shows its Output"},
        {{at("in.wav"), at("in.wav"), "--out-dir", at("directory"), "--out-name", "<name>"},
         2,
         "would both be written to"},
        {{at("in.wav"), at("out.wav"), "--state", at("noise.state")}, 1, "not well-formed XML"},
        {{at("in.wav"), at("out.wav"), "--state", at("other.state")}, 1, "not <VardoskQuillonState>"},
        {{at("in.wav"), at("out.wav"), "--state", at("instruction.state")}, 1, "processing instruction"},
        {{at("in.wav"), at("out.wav"), "--state", at("nested.state")}, 1, "more than 1000 elements"},
        {{at("in.wav"), at("out.wav"), "--state", at("entity.state")}, 1, "DOCTYPE"},
        {{at("in.wav"), at("out.wav"), "--state", at("nan.state")}, 1, "value of output is not a number"},
        {{"--state", at("nan.state"), "--save-state", at("saved.state")},
         1,
         "not a usable Vardosk Quillon state"},
        {{at("in.wav"), at("out.wav"), "--state", at("missing.state")}, 1, "no such file"},
        {{at("in.wav"), at("in.wav"), "--force"}, 1, "is the input file"},
        {{at("in.wav"), at("existing.wav")}, 1, "already exists; use --force"},
        {{at("in.wav"), at("out.wav"), "--save-state", at("in.wav"), "--force"},
         1,
         "would overwrite an audio file"},
        {{at("in.wav"), at("missing/out.wav")}, 1, "does not exist"},
        {{at("in.wav"), at("garbage.wav/out.wav")}, 1, "is not a folder"},
        {{at("in.wav"), "/sys/quillon-render-test.wav"}, 1, "cannot write"},
        {{at("in.wav"), at("out.flac"), "--bits", "32"}, 2, "FLAC files cannot hold 32-bit samples"},
        {{"--demo", at("demo.flac"), "--bits", "32"}, 2, "FLAC files cannot hold 32-bit samples"},
        {{"--demo", at("demo.wav"), at("in.wav")}, 2, "--demo takes no input file"},
        {{at("in.wav")}, 2, "missing OUT"},
        {{at("in.wav"), at("out.wav"), "--block", "0"}, 2, "--block"},
        {{at("in.wav"), at("out.wav"), "--unknown-option"}, 2, "--unknown-option"},
    };

    // Taken once before every case. Each case must match it, so no case may create, change or
    // delete a file, including outputs and temporaries.
    const auto before = scratch.snapshot();
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(testCase.arguments));
        const auto finished = runExecutable(testCase.arguments);
        EXPECT_EQ(finished.exitCode, testCase.exitCode);
        // Every message starts with the tool's name.
        EXPECT_TRUE(finished.output.startsWith("quillon-render: ")) << finished.output;
        EXPECT_TRUE(finished.output.contains(testCase.message)) << finished.output;
        // After trailing whitespace is trimmed no newline is left, so the message is exactly one
        // line.
        EXPECT_EQ(finished.output.trimEnd().indexOfChar('\n'), -1) << finished.output;
        EXPECT_EQ(scratch.snapshot(), before);
    }
}

TEST_F(BadInput, ForceReplacesAnExistingOutput)
{
    // -q suppresses all output on success, as the isEmpty check requires.
    const auto finished =
        runExecutable({scratch.path("in.wav"), scratch.path("existing.wav"), "--force", "-q"});
    EXPECT_EQ(finished.exitCode, 0) << finished.output;
    EXPECT_TRUE(finished.output.isEmpty()) << finished.output;
    // The 300-sample file now has in.wav's 1000 samples, which proves it was replaced.
    EXPECT_EQ(readAudioFile(scratch.file("existing.wav")).audio.getNumSamples(), 1000);
}

// An interrupted render removes its temporary file and leaves the output's name unused.
TEST_F(BadInput, InterruptedRenderLeavesNoFile)
{
    const auto before = scratch.snapshot();
    // The stop callback returns false for three calls and true on the fourth: 3, 2 and 1 are above
    // zero and 0 is not. The render therefore stops after a few 64-sample blocks.
    int blocksBeforeStop = 3;
    const auto result = runInProcess({scratch.path("in.wav"), scratch.path("out.wav"), "--block", "64"},
                                     [&blocksBeforeStop] { return blocksBeforeStop-- <= 0; });
    // An interrupted render ends with status 130 and leaves the folder as it was.
    EXPECT_EQ(result.status, 130);
    EXPECT_NE(result.err.find("interrupted"), std::string::npos) << result.err;
    EXPECT_EQ(scratch.snapshot(), before);
}

TEST(RenderCommand, DemoRunsFromTheCommandLineAndSummarises)
{
    ScratchFolder scratch;
    // Writes a 10 s, stereo, 48000 Hz, 24-bit FLAC file of the built-in demo. The summary lines
    // are checked below.
    const auto finished = runExecutable({"--demo", scratch.path("demo.flac")});
    ASSERT_EQ(finished.exitCode, 0) << finished.output;
    for (const char* line : {"Rendered the built-in demo", "10.00 s, stereo, 48000 Hz, FLAC, 24-bit",
                             "input ", "output ", "gain reduction", "realtime"})
        EXPECT_TRUE(finished.output.contains(line)) << line << "\n" << finished.output;
    // One file in the folder means the temporary file was renamed or removed.
    EXPECT_EQ(scratch.snapshot().size(), 1) << "only the output, no temporary file";
    EXPECT_EQ(readAudioFile(scratch.file("demo.flac")).bits, 24);
}

TEST(RenderCommand, HelpAndVersionPrintAndSucceed)
{
    // Each listed fragment must appear in the help text, and the command must exit with 0.
    const auto help = runExecutable({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* part : {"Usage: quillon-render IN OUT",
                             "--set NAME=TEXT",
                             "--state FILE",
                             "--preset NAME",
                             "--list-presets",
                             "--out-dir DIR",
                             "--jobs N",
                             "--target-lufs L",
                             "--true-peak-max DB",
                             "/usr/share/vardosk-quillon/presets",
                             "--save-state FILE",
                             "--list-params",
                             "--demo OUT",
                             "--bits",
                             "--block N",
                             "--keep-latency",
                             "--force",
                             "--quiet",
                             "Examples:",
                             "Exit status:"})
        EXPECT_TRUE(help.output.contains(part)) << part;

    const auto version = runExecutable({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The version text starts with the tool's name and version.
    EXPECT_TRUE(version.output.startsWith("quillon-render 0.5.0")) << version.output;
}
