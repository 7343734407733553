#include "ParameterTable.h"

#include <cmath>

namespace params
{
namespace
{
using ToText = std::function<juce::String(float, int)>;

ToText toTextFunction(Text text)
{
    switch (text)
    {
        case Text::decibels:
            return [](float value, int) { return juce::String(value, 1) + " dB"; };
        case Text::percent:
            // std::rint rounds an exact half to the even neighbour in the default rounding mode.
            return [](float value, int) { return juce::String(static_cast<int>(std::rint(value))) + " %"; };
        case Text::plain:
        case Text::onOff:
            break;
    }
    return [](float value, int) { return juce::String(value, 1); };
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter(const Parameter& parameter)
{
    const juce::ParameterID id{parameter.id, 1};
    if (parameter.text == Text::onOff)
        return std::make_unique<juce::AudioParameterBool>(id, parameter.name, parameter.defaultValue >= 0.5f);

    return std::make_unique<juce::AudioParameterFloat>(
        id, parameter.name,
        juce::NormalisableRange<float>(parameter.start, parameter.end, parameter.step, 1.0f),
        parameter.defaultValue,
        juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction(toTextFunction(parameter.text))
            .withValueFromStringFunction([](const juce::String& text) { return valueFromText(text); }));
}

std::unique_ptr<juce::AudioProcessorParameterGroup> makeGroup(Group group)
{
    struct Names
    {
        const char* id;
        const char* name;
    };
    // Indexed by Group; the top level has no group of its own.
    static constexpr std::array<Names, 5> groupNames{
        {{"", ""}, {"tone", "Tone"}, {"dynamics", "Dynamics"}, {"drive", "Drive"}, {"io", "I/O"}}};
    const auto& names = groupNames[static_cast<std::size_t>(group)];
    return std::make_unique<juce::AudioProcessorParameterGroup>(names.id, names.name, "|");
}
} // namespace

juce::String withPlainMinus(const juce::String& text)
{
    constexpr juce::juce_wchar minusSign = 0x2212;
    return text.replaceCharacter(minusSign, '-');
}

float valueFromText(const juce::String& text)
{
    return static_cast<float>(withPlainMinus(text).retainCharacters("0123456789.-").getDoubleValue());
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    // The rows of a group stand together in the table; each run of them becomes one group.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    std::unique_ptr<juce::AudioProcessorParameterGroup> group;
    Group groupOfRun = Group::none;
    for (const auto& parameter : table)
    {
        if (group != nullptr && parameter.group != groupOfRun)
            layout.add(std::move(group));
        groupOfRun = parameter.group;
        if (parameter.group == Group::none)
        {
            layout.add(makeParameter(parameter));
            continue;
        }
        if (group == nullptr)
            group = makeGroup(parameter.group);
        group->addChild(makeParameter(parameter));
    }
    if (group != nullptr)
        layout.add(std::move(group));
    return layout;
}
} // namespace params
