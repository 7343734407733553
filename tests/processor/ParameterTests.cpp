/*
 * Pins down the host-facing parameter surface of the processor. expectedLayout fixes the ordered
 * IDs, names, groups, ranges, steps and defaults, and the tests also check the four group names
 * and their separator and which parameter is the host bypass. Other tests cover how values print
 * as text and how params::valueFromText reads text back, including range limiting and step
 * snapping when a parameter applies them. A fixture owns one processor and looks parameters up by
 * ID through its parameters member.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// One row per host parameter. start, end, step and defaultValue are all in the parameter's own
// units; the default is compared after converting the normalised default back.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    const char* group; // empty for the top level
    bool isBool;
    float start, end, step, defaultValue;
};

// The host-visible layout, in the order hosts list it.
const std::vector<ExpectedParameter> expectedLayout{
    {"bypass", "Bypass", "", true, 0, 1, 1, 0},
    {"subBass", "Sub Bass", "tone", false, -10, 10, 0.1f, 0},
    {"loBass", "Lo Bass", "tone", false, -10, 10, 0.1f, 0},
    {"hiBass", "Hi Bass", "tone", false, -10, 10, 0.1f, 0},
    {"fullness", "Lo Mids", "tone", false, -10, 10, 0.1f, 0},
    {"articulation", "Hi Mids", "tone", false, -10, 10, 0.1f, 0},
    {"presence", "Lo Treble", "tone", false, -10, 10, 0.1f, 0},
    {"treble", "Hi Treble", "tone", false, -10, 10, 0.1f, 0},
    {"air", "Air", "tone", false, -10, 10, 0.1f, 0},
    {"transients", "Transient", "dynamics", false, 0, 10, 0.1f, 0},
    {"process", "Compress", "dynamics", false, 0, 10, 0.1f, 0},
    {"dirt", "Drive", "drive", false, 0, 10, 0.1f, 0},
    {"character", "Character", "drive", false, 0, 100, 1, 0},
    {"input", "Input", "io", false, -20, 20, 0.1f, 0},
    {"gate", "Gate", "io", false, -80, -20, 0.1f, -80},
    {"output", "Output", "io", false, -20, 20, 0.1f, 0},
    {"mix", "Mix", "io", false, 0, 100, 1, 100},
    {"channelMode", "Input Mode", "io", true, 0, 1, 1, 1},
};

// Looks only one level down (getSubgroups(false)) and only at direct members. A top-level
// parameter therefore gives an empty ID, matching the empty group in the table.
juce::String groupIdOf(const juce::AudioProcessorParameterGroup& root, const juce::AudioProcessorParameter* p)
{
    for (const auto* group : root.getSubgroups(false))
        for (const auto* member : group->getParameters(false))
            if (member == p)
                return group->getID();
    return {};
}

class ParameterLayoutTest : public testing::Test
{
protected:
    VardoskQuillonAudioProcessor processor;

    // Requires an ID that the processor's parameters hold.
    juce::RangedAudioParameter& parameter(const char* id) { return *processor.parameters.getParameter(id); }
};

TEST_F(ParameterLayoutTest, HostSeesEveryParameterInOrderWithItsGroupRangeAndDefault)
{
    const auto& list = processor.getParameters();
    // The count is checked first so that the indexed loop below cannot step past the host's list.
    ASSERT_EQ(list.size(), static_cast<int>(expectedLayout.size()));

    for (std::size_t index = 0; index < expectedLayout.size(); ++index)
    {
        const auto& expected = expectedLayout[index];
        SCOPED_TRACE(expected.id);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(list[static_cast<int>(index)]);
        ASSERT_NE(ranged, nullptr);
        EXPECT_EQ(ranged->getParameterID(), expected.id);
        // Every parameter carries version hint 1 and an empty label; units appear in the value
        // text instead, as ValueTexts shows.
        EXPECT_EQ(ranged->getVersionHint(), 1);
        EXPECT_EQ(ranged->getName(100), expected.name);
        EXPECT_EQ(ranged->getLabel(), "");
        EXPECT_TRUE(ranged->isAutomatable());
        EXPECT_FALSE(ranged->isMetaParameter());
        EXPECT_EQ(groupIdOf(processor.getParameterTree(), ranged), expected.group);
        EXPECT_EQ(dynamic_cast<juce::AudioParameterBool*>(ranged) != nullptr, expected.isBool);

        const auto& range = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ(range.start, expected.start);
        EXPECT_FLOAT_EQ(range.end, expected.end);
        EXPECT_FLOAT_EQ(range.interval, expected.step);
        // Skew 1 means the normalised value maps linearly onto the range.
        EXPECT_FLOAT_EQ(range.skew, 1.0f);
        EXPECT_FLOAT_EQ(ranged->convertFrom0to1(ranged->getDefaultValue()), expected.defaultValue);
        // The raw value held in the processor's state must equal the default in parameter units,
        // not the normalised value.
        EXPECT_FLOAT_EQ(processor.parameters.getRawParameterValue(expected.id)->load(),
                        expected.defaultValue);
    }
}

TEST_F(ParameterLayoutTest, GroupsHaveTheirNamesAndSeparator)
{
    const std::vector<std::pair<const char*, const char*>> groups{
        {"tone", "Tone"}, {"dynamics", "Dynamics"}, {"drive", "Drive"}, {"io", "I/O"}};
    // Subgroups are compared in order, and each must use "|" as its separator.
    const auto subgroups = processor.getParameterTree().getSubgroups(false);
    ASSERT_EQ(subgroups.size(), static_cast<int>(groups.size()));
    for (std::size_t index = 0; index < groups.size(); ++index)
    {
        EXPECT_EQ(subgroups[static_cast<int>(index)]->getID(), groups[index].first);
        EXPECT_EQ(subgroups[static_cast<int>(index)]->getName(), groups[index].second);
        EXPECT_EQ(subgroups[static_cast<int>(index)]->getSeparator(), "|");
    }
}

TEST_F(ParameterLayoutTest, BypassParameterIsTheHostBypass)
{
    EXPECT_EQ(processor.getBypassParameter(), &parameter("bypass"));
}

TEST_F(ParameterLayoutTest, ValueTexts)
{
    // Tone and dynamics controls print one decimal with no unit. Character and mix print whole
    // percent. Gate, input and output print one decimal followed by dB.
    const std::vector<std::tuple<const char*, float, const char*>> cases{
        {"subBass", -10.0f, "-10.0"}, {"subBass", 0.0f, "0.0"},     {"air", -3.5f, "-3.5"},
        {"process", 10.0f, "10.0"},   {"character", 37.0f, "37 %"}, {"mix", 100.0f, "100 %"},
        {"gate", -80.0f, "-80.0 dB"}, {"input", 6.0f, "6.0 dB"},    {"output", -12.5f, "-12.5 dB"},
        {"mix", 0.0f, "0 %"},         {"transients", 0.1f, "0.1"},
    };
    for (const auto& [id, value, text] : cases)
    {
        auto& p = parameter(id);
        // getText takes a normalised value, hence the convertTo0to1 first.
        EXPECT_EQ(p.getText(p.convertTo0to1(value), 0), text) << id << " at " << value;
    }
}

TEST(ParameterText, SharedTextToValueReading)
{
    // Units, signs and surrounding spaces are handled as these cases show: "1e3" reads as 13
    // rather than 1000, "5-3" reads as 5, and text without digits reads as 0. The Unicode minus
    // sign counts as a minus.
    const std::vector<std::pair<const char*, float>> cases{
        {"-12.5 dB", -12.5f},
        {"-12.5", -12.5f},
        {"50 %", 50.0f},
        {"+6", 6.0f},
        {"dB", 0.0f},
        {"", 0.0f},
        {"1e3", 13.0f},
        {"5-3", 5.0f},
        {" 7.25 ", 7.25f},
        // The minus sign U+2212, as text substitution and typeset tables give it.
        {"\u22126 dB", -6.0f},
        {"\u221212.5", -12.5f},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_FLOAT_EQ(params::valueFromText(juce::String::fromUTF8(text)), expected) << '"' << text << '"';
}

TEST_F(ParameterLayoutTest, TextWithoutDigitsIsLimitedByTheParameterRange)
{
    // "off" has no digits, so it reads as 0, which the parameter then limits to its range. Gate
    // spans -80..-20, so 0 lands on -20; input and mix include 0 and keep it.
    const std::vector<std::pair<const char*, float>> cases{{"gate", -20.0f}, {"input", 0.0f}, {"mix", 0.0f}};
    for (const auto& [id, expected] : cases)
    {
        auto& p = parameter(id);
        p.setValueNotifyingHost(p.getValueForText("off"));
        EXPECT_FLOAT_EQ(processor.parameters.getRawParameterValue(id)->load(), expected) << id;
    }
}

TEST_F(ParameterLayoutTest, TextIsSnappedToTheParameterStep)
{
    auto& p = parameter("input");
    // "+6.04 dB" reads as 6.04 and is stored as 6.0 because input steps by 0.1.
    p.setValueNotifyingHost(p.getValueForText("+6.04 dB"));
    EXPECT_NEAR(processor.parameters.getRawParameterValue("input")->load(), 6.0f, 1e-5f);
}
} // namespace
