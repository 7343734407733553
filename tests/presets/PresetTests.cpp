// The factory presets: the committed files are exactly what the table writes, the state files load
// through quillon-render with the table's values, and every preset still measures as the table says
// on its recording.

#include "Corpus.h"
#include "FactoryPresets.h"
#include "Measurement.h"
#include "PluginProcessor.h"
#include "PresetFiles.h"
#include "Sources.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <map>

namespace
{
using namespace vardoskquillon::presets;

// Checks the factory preset table against what is committed and against quillon-render. A fresh
// write into a scratch folder is compared byte for byte with the committed tree. The table's own
// rules are checked, and settings the plug-in could not load are refused. For each preset,
// quillon-render loads and re-saves its state file, renders its recording to the table's figures,
// and plays a demo. Helpers turn folders into path-to-bytes maps and processors into ID-to-value
// maps so results compare as maps. runQuillonRender runs the executable as a child process and
// reports its exit code and output.
const juce::File committed(QUILLON_PRESET_FILES);

// Owns a temporary directory for one test. createTempFile only yields an unused path, the
// constructor makes the directory, and the destructor deletes it with everything written below it,
// so each test starts from an empty folder.
class ScratchFolder
{
public:
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }

    // Member initialisers run before the constructor body, which is what lets the constructor
    // create this directory.
    const juce::File folder = juce::File::createTempFile("presets");
};

// Every file below root by its relative path, with its bytes.
std::map<juce::String, juce::MemoryBlock> filesBelow(const juce::File& root)
{
    // Keys are paths relative to root, so the scratch tree and the committed tree compare
    // directly. The search is recursive and lists files only, so directories never appear as keys.
    // operator[] creates the block that loadFileAsData then fills in place.
    std::map<juce::String, juce::MemoryBlock> files;
    for (const auto& file : root.findChildFiles(juce::File::findFiles, true))
        file.loadFileAsData(files[file.getRelativePathFrom(root)]);
    return files;
}

struct RunResult
{
    // Stays -1 unless the process both starts and finishes within the wait, so a failed start or a
    // timeout fails every check that expects 0.
    int status = -1;
    juce::String output;
};

RunResult runQuillonRender(juce::StringArray arguments)
{
    // ChildProcess takes the executable as the first argument, so its path is put in front of the
    // caller's arguments.
    arguments.insert(0, QUILLON_RENDER_EXECUTABLE);
    juce::ChildProcess process;
    RunResult result;
    if (process.start(arguments))
    {
        // All output is read before the exit code is asked for; the wait after that is capped at
        // 60000 ms.
        result.output = process.readAllProcessOutput();
        if (process.waitForProcessToFinish(60000))
            result.status = static_cast<int>(process.getExitCode());
    }
    return result;
}

// Every parameter's value in its own units, by ID.
std::map<juce::String, float> valuesOf(juce::AudioProcessor& processor)
{
    // Only RangedAudioParameter entries are included. Each is converted from its normalised value
    // back into its own range, e.g. a -20..20 parameter at normalised 0.65 gives 6.
    std::map<juce::String, float> values;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            values[ranged->paramID] = ranged->convertFrom0to1(ranged->getValue());
    return values;
}

// What the table says: its settings, and the defaults for the parameters it leaves alone.
std::map<juce::String, float> tableValues(const FactoryPreset& preset)
{
    // A freshly constructed processor supplies the defaults. at() is used rather than [] so that a
    // setting naming an unknown ID throws instead of adding a key the processor never reports.
    VardoskQuillonAudioProcessor fresh;
    auto values = valuesOf(fresh);
    for (const auto& setting : preset.settings)
        values.at(setting.id) = setting.value;
    return values;
}

} // namespace

namespace vardoskquillon::presets
{
// Found by argument-dependent lookup in the preset's namespace, so gtest prints a failing
// parameter as its name.
void PrintTo(const FactoryPreset& preset, std::ostream* out)
{
    *out << preset.name;
}
} // namespace vardoskquillon::presets

namespace
{
// gtest instance names may hold only letters, digits and underscores, so hyphens are stripped from
// the file name, e.g. "soft-kick" names the instance softkick.
std::string presetName(const testing::TestParamInfo<FactoryPreset>& info)
{
    return juce::String(info.param.fileName).removeCharacters("-").toStdString();
}

TEST(FactoryPresetFiles, CommittedFilesAreExactlyWhatTheTableWrites)
{
    ScratchFolder scratch;
    // An empty string from writePresetFiles means no problem was reported.
    ASSERT_EQ(writePresetFiles(factoryPresets(), scratch.folder), "");
    const auto written = filesBelow(scratch.folder);
    const auto stored = filesBelow(committed);

    // Three files per preset and the LV2 bundle's manifest.
    EXPECT_EQ(written.size(), 3 * factoryPresets().size() + 1);
    // Each written file must exist in the committed tree with identical bytes.
    for (const auto& [path, bytes] : written)
    {
        const auto match = stored.find(path);
        ASSERT_NE(match, stored.end())
            << path << " is not committed; run quillon-presets write resources/presets";
        EXPECT_TRUE(match->second == bytes) << path << " differs from what the table writes";
    }
    // The reverse direction: a file left committed that the table no longer produces also fails.
    for (const auto& [path, bytes] : stored)
        EXPECT_EQ(written.count(path), 1u) << path << " is committed but no longer written";
}

TEST(FactoryPresetTable, NamesAndFileNamesAreUnique)
{
    std::set<juce::String> names, fileNames;
    for (const auto& preset : factoryPresets())
    {
        EXPECT_TRUE(names.insert(preset.name).second) << preset.name;
        EXPECT_TRUE(fileNames.insert(preset.fileName).second) << preset.fileName;
        // A description is required for every entry, as well as unique names and file names.
        EXPECT_TRUE(juce::String(preset.description).isNotEmpty()) << preset.name;
    }
}

TEST(FactoryPresetTable, SettingsThePlugInWouldNotLoadAsWrittenAreRefused)
{
    // One unknown ID, one value outside its range (input spans -20..20), and one value off its
    // step (process steps by 0.1). The gate value -40 lies inside -80..-20 on its step, so it must
    // not be reported.
    const std::vector<FactoryPreset> broken{{"Broken",
                                             "broken",
                                             "",
                                             Source::kick,
                                             {{"noSuchParameter", 1.0f},
                                              {params::input, 25.0f},
                                              {params::process, 2.25f},
                                              {params::gate, -40.0f}},
                                             {},
                                             0.0f}};
    // Problems come back in the order of the settings, which the indexed checks below rely on.
    const auto problems = problemsWith(broken[0]);
    ASSERT_EQ(problems.size(), 3) << problems.joinIntoString("; ").toStdString();
    EXPECT_TRUE(problems[0].contains("noSuchParameter"));
    EXPECT_TRUE(problems[1].contains(params::input));
    EXPECT_TRUE(problems[2].contains(params::process));

    ScratchFolder scratch;
    // Writing stops at the first problem and returns its text, and nothing at all may be left in
    // the folder.
    EXPECT_EQ(writePresetFiles(broken, scratch.folder), problems[0]);
    EXPECT_TRUE(scratch.folder.findChildFiles(juce::File::findFilesAndDirectories, true).isEmpty());
}

class EveryFactoryPreset : public testing::TestWithParam<FactoryPreset>
{
};

TEST_P(EveryFactoryPreset, StateFileLoadsThroughQuillonRenderWithTheTableValues)
{
    const auto& preset = GetParam();
    ScratchFolder scratch;
    const auto saved = scratch.folder.getChildFile("saved.state");
    // The committed state file is loaded and saved again by the executable. Reading the saved
    // chunk into a fresh processor then shows what quillon-render actually ended up with.
    const auto run = runQuillonRender({"--state", stateFileFor(committed, preset).getFullPathName(),
                                       "--save-state", saved.getFullPathName()});
    ASSERT_EQ(run.status, 0) << run.output;

    juce::MemoryBlock chunk;
    ASSERT_TRUE(saved.loadFileAsData(chunk));
    VardoskQuillonAudioProcessor processor;
    processor.setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));

    // Every parameter the processor reports must match, not only those the preset sets, so unset
    // ones must land on their defaults.
    const auto expected = tableValues(preset);
    for (const auto& [id, value] : valuesOf(processor))
        EXPECT_NEAR(value, expected.at(id), 1.0e-4f) << id;
}

TEST_P(EveryFactoryPreset, MeasuresAsTheTableStatesOnItsRecording)
{
    const auto& preset = GetParam();
    juce::MemoryBlock state;
    ASSERT_TRUE(stateFileFor(committed, preset).loadFileAsData(state));
    // The recording is loaded and rendered at the same 48 kHz rate.
    constexpr double tableRate = 48000.0;
    const auto measured =
        render(state,
               loadRecording(juce::File(QUILLON_PRESET_CORPUS), recordingFor(preset.source), tableRate),
               tableRate)
            .measured;

    // The table gives the figures to a tenth of a decibel.
    constexpr float tolerance = 0.05f + 1.0e-4f;
    EXPECT_NEAR(measured.peakDb, preset.measured.peakDb, tolerance);
    EXPECT_NEAR(measured.rmsDb, preset.measured.rmsDb, tolerance);
    EXPECT_NEAR(measured.bandReductionDb, preset.measured.bandReductionDb, tolerance);
    EXPECT_NEAR(measured.levelerReductionDb, preset.measured.levelerReductionDb, tolerance);

    // Beyond matching the table, the peak must stay below 0 dB, and neither reduction may exceed
    // the preset's own limit.
    EXPECT_LT(measured.peakDb, 0.0f);
    EXPECT_LE(std::max(measured.bandReductionDb, measured.levelerReductionDb), preset.reductionLimitDb);
}

TEST_P(EveryFactoryPreset, QuillonRenderPlaysTheDemoBelowFullScale)
{
    const auto& preset = GetParam();
    ScratchFolder scratch;
    const auto output = scratch.folder.getChildFile("demo.wav");
    const auto run = runQuillonRender(
        {"--demo", output.getFullPathName(), "--state", stateFileFor(committed, preset).getFullPathName()});
    ASSERT_EQ(run.status, 0) << run.output;

    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(output.createInputStream().release(), true));
    ASSERT_NE(reader, nullptr);
    juce::AudioBuffer<float> audio(static_cast<int>(reader->numChannels),
                                   static_cast<int>(reader->lengthInSamples));
    ASSERT_TRUE(reader->read(&audio, 0, audio.getNumSamples(), 0, true, true));
    // getMagnitude spans all channels, so the loudest sample anywhere must exceed 0.1 and stay
    // below 1.0.
    EXPECT_GT(audio.getMagnitude(0, audio.getNumSamples()), 0.1f);
    EXPECT_LT(audio.getMagnitude(0, audio.getNumSamples()), 1.0f);
}

// One instance per table entry, each named by presetName.
INSTANTIATE_TEST_SUITE_P(Table, EveryFactoryPreset, testing::ValuesIn(factoryPresets()), presetName);
} // namespace
