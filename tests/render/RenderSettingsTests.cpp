#include "ParameterSettings.h"
#include "RenderError.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

using namespace rendertest;
namespace render = vardoskquillon::render;

namespace
{
float realValue(VardoskQuillonAudioProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue(id)->load();
}

const std::vector<Setting> typicalSettings{{"input", 6.0f},       {"process", 5.0f},   {"mix", 50.0f},
                                           {"channelMode", 0.0f}, {"air", -3.5f},      {"character", 37.0f},
                                           {"gate", -60.0f},      {"transients", 2.5f}};
const std::vector<std::string> typicalSettingsAsText{
    "--set", "input=+6 dB", "--set", "process=5",      "--set", "mix=50 %",   "--set", "channelMode=off",
    "--set", "air=-3.5",    "--set", "character=37 %", "--set", "gate=-60dB", "--set", "transients=2.5"};

std::vector<std::string> concatenated(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}
} // namespace

// Values are read by each parameter's own conversion; texts it would silently turn into something
// else are refused, and values beyond the range are limited with a warning.
TEST(RenderSettings, TextsAreReadByTheParameterOrRefused)
{
    struct Case
    {
        const char* id;
        const char* text;
        bool readable;
        float expected;
        bool warns;
    };
    const Case cases[] = {
        {"input", "+6 dB", true, 6.0f, false},
        {"input", "-12.5dB", true, -12.5f, false},
        {"input", "6", true, 6.0f, false},
        {"gate", "-60 DB", true, -60.0f, false},
        {"mix", "50 %", true, 50.0f, false},
        {"mix", " 25% ", true, 25.0f, false},
        {"air", "-3.5", true, -3.5f, false},
        {"air", ".5", true, 0.5f, false},
        {"input", "+30 dB", true, 20.0f, true},
        {"gate", "-100", true, -80.0f, true},
        {"channelMode", "off", true, 0.0f, false},
        {"bypass", "On", true, 1.0f, false},
        {"bypass", " on ", true, 1.0f, false},
        {"bypass", "0", true, 0.0f, false},
        {"gate", "loud", false, 0.0f, false},
        {"input", "", false, 0.0f, false},
        {"input", "1e3", false, 0.0f, false},
        {"input", "5-3", false, 0.0f, false},
        {"input", "1.2.3", false, 0.0f, false},
        {"mix", "6 dB", false, 0.0f, false},
        {"input", "dB", false, 0.0f, false},
        {"bypass", "maybe", false, 0.0f, false},
        // A typed minus sign U+2212 reads as "-", as in the plug-in.
        {"input", "\u22126 dB", true, -6.0f, false},
        {"air", "\u22123.5", true, -3.5f, false},
        {"gate", "\u2212100", true, -80.0f, true},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(juce::String(testCase.id) + "=" + testCase.text);
        VardoskQuillonAudioProcessor processor;
        const float before = realValue(processor, testCase.id);
        try
        {
            const auto warning =
                render::applySetting(processor, {testCase.id, juce::String::fromUTF8(testCase.text)});
            EXPECT_TRUE(testCase.readable);
            EXPECT_FLOAT_EQ(realValue(processor, testCase.id), testCase.expected);
            EXPECT_EQ(warning.isNotEmpty(), testCase.warns) << warning;
        }
        catch (const render::RenderError& error)
        {
            EXPECT_FALSE(testCase.readable) << error.what();
            EXPECT_EQ(error.exitStatus, render::exitUsage);
            EXPECT_EQ(realValue(processor, testCase.id), before);
        }
    }
}

// A parameter is found by its ID or by the name the panel shows, in any case; a near miss is a usage
// error that names the nearest one.
TEST(RenderSettings, ParametersAreFoundByIdOrPanelName)
{
    const std::vector<std::pair<const char*, const char*>> found{{"process", "process"},
                                                                 {"Compress", "process"},
                                                                 {"compress", "process"},
                                                                 {"DRIVE", "dirt"},
                                                                 {"Lo Mids", "fullness"},
                                                                 {"sub", "subBass"},
                                                                 {"input mode", "channelMode"},
                                                                 {"Transient", "transients"},
                                                                 {"MIX", "mix"}};
    for (const auto& [key, id] : found)
    {
        SCOPED_TRACE(key);
        VardoskQuillonAudioProcessor processor;
        auto* parameter = processor.parameters.getParameter(id);
        ASSERT_NE(parameter, nullptr);
        const auto text = juce::String(parameter->getText(parameter->getValue() > 0.5f ? 0.0f : 1.0f, 0));
        render::applySetting(processor, {key, text});
        EXPECT_EQ(parameter->getCurrentValueAsText(), text);
    }

    const std::vector<std::pair<const char*, const char*>> refused{{"compres", "did you mean 'Compress'?"},
                                                                   {"lo mid", "did you mean 'Lo Mids'?"},
                                                                   {"gtae", "did you mean 'gate'?"},
                                                                   {"volume", "(see --list-params)"}};
    for (const auto& [key, message] : refused)
    {
        SCOPED_TRACE(key);
        VardoskQuillonAudioProcessor processor;
        try
        {
            render::applySetting(processor, {key, "3"});
            ADD_FAILURE() << "an unknown name was accepted";
        }
        catch (const render::RenderError& error)
        {
            EXPECT_EQ(error.exitStatus, render::exitUsage);
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
}

// The same settings given as texts, as a state chunk made by the processor, or as the chunk that
// --save-state wrote, render the same samples.
TEST(RenderSettings, TextStateFileAndSavedStateRenderIdentically)
{
    ScratchFolder scratch;
    writeAudioFile(scratch.file("in.wav"), testSignal(2, 8000), 44100.0, 32);
    {
        VardoskQuillonAudioProcessor processor;
        applySettings(processor, typicalSettings);
        scratch.file("made.state")
            .replaceWithData(render::stateChunk(processor).getData(),
                             render::stateChunk(processor).getSize());
    }

    const auto byText = runInProcess(concatenated(
        {scratch.path("in.wav"), scratch.path("text.wav"), "--save-state", scratch.path("saved.state")},
        typicalSettingsAsText));
    ASSERT_EQ(byText.status, 0) << byText.err;
    const auto byState = runInProcess(
        {scratch.path("in.wav"), scratch.path("state.wav"), "--state", scratch.path("made.state")});
    ASSERT_EQ(byState.status, 0) << byState.err;
    const auto bySavedState = runInProcess(
        {scratch.path("in.wav"), scratch.path("saved.wav"), "--state", scratch.path("saved.state")});
    ASSERT_EQ(bySavedState.status, 0) << bySavedState.err;

    const auto reference = readAudioFile(scratch.file("text.wav")).audio;
    EXPECT_TRUE(sameSamples(reference, readAudioFile(scratch.file("state.wav")).audio));
    EXPECT_TRUE(sameSamples(reference, readAudioFile(scratch.file("saved.wav")).audio));
    EXPECT_FALSE(sameSamples(reference, readAudioFile(scratch.file("in.wav")).audio));

    VardoskQuillonAudioProcessor restored;
    render::loadStateFile(restored, scratch.file("saved.state"));
    for (const auto& setting : typicalSettings)
        EXPECT_FLOAT_EQ(realValue(restored, setting.id), setting.value) << setting.id;
}

TEST(RenderSettings, SetValuesApplyOnTopOfTheStateFile)
{
    ScratchFolder scratch;
    {
        VardoskQuillonAudioProcessor processor;
        applySettings(processor, {{"input", -4.0f}, {"air", 2.0f}});
        const auto chunk = render::stateChunk(processor);
        scratch.file("base.state").replaceWithData(chunk.getData(), chunk.getSize());
    }

    const auto result = runInProcess({"--state", scratch.path("base.state"), "--set", "air=5", "--save-state",
                                      scratch.path("result.state")});
    ASSERT_EQ(result.status, 0) << result.err;

    VardoskQuillonAudioProcessor restored;
    render::loadStateFile(restored, scratch.file("result.state"));
    EXPECT_FLOAT_EQ(realValue(restored, "input"), -4.0f);
    EXPECT_FLOAT_EQ(realValue(restored, "air"), 5.0f);
}

TEST(RenderSettings, ListShowsEveryParameterWithItsCurrentValue)
{
    const auto result = runInProcess(
        {"--list-params", "--set", "input=+6 dB", "--set", "Input Mode=off", "--set", "Air=\u22122"});
    ASSERT_EQ(result.status, 0) << result.err;

    juce::StringArray lines;
    lines.addLines(result.out);
    lines.removeEmptyStrings();
    VardoskQuillonAudioProcessor processor;
    ASSERT_EQ(lines.size(), processor.getParameters().size() + 1) << result.out;

    const auto lineOf = [&lines](const juce::String& id)
    {
        for (const auto& line : lines)
            if (line.startsWith(id + " "))
                return line;
        return juce::String();
    };
    for (const auto* id : params::allIds)
        EXPECT_TRUE(lineOf(id).isNotEmpty()) << id;
    EXPECT_TRUE(lineOf("input").endsWith("6.0 dB")) << lineOf("input");
    EXPECT_TRUE(lineOf("input").contains("-20.0 dB to 20.0 dB")) << lineOf("input");
    EXPECT_TRUE(lineOf("gate").endsWith("-80.0 dB")) << lineOf("gate");
    EXPECT_TRUE(lineOf("channelMode").endsWith("Off")) << lineOf("channelMode");
    EXPECT_TRUE(lineOf("mix").contains("100 %")) << lineOf("mix");
    EXPECT_TRUE(lineOf("air").endsWith("-2.0")) << lineOf("air");
    EXPECT_TRUE(lineOf("process").contains(" Compress ")) << lineOf("process");
    EXPECT_TRUE(lineOf("channelMode").contains(" Input Mode ")) << lineOf("channelMode");
}
