#include "ParameterSettings.h"

#include "PanelDesign.h"
#include "PresetFiles.h"
#include "RenderError.h"
#include "Suggestions.h"

#include <limits>
#include <vector>

namespace vardoskquillon::render
{
namespace
{
juce::String displayName(const juce::RangedAudioParameter& parameter)
{
    return parameter.getName(64);
}

std::vector<juce::RangedAudioParameter*> rangedParameters(juce::AudioProcessor& processor)
{
    std::vector<juce::RangedAudioParameter*> parameters;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            parameters.push_back(ranged);
    return parameters;
}

// The caption under a band's fader where it is shorter than the parameter's name ("Sub").
juce::String bandCaption(const juce::RangedAudioParameter& parameter)
{
    for (size_t band = 0; band < params::numToneBands; ++band)
        if (parameter.paramID == params::toneIds[band])
            return panel::bandCaptions[band];
    return {};
}

// By ID, by name or by the caption the panel shows, in any case: "process", "Compress", "lo mids"
// and "sub" all work.
juce::RangedAudioParameter* findParameter(juce::AudioProcessor& processor, const juce::String& key)
{
    const auto wanted = key.trim();
    for (auto* parameter : rangedParameters(processor))
        if (parameter->paramID.equalsIgnoreCase(wanted) || displayName(*parameter).equalsIgnoreCase(wanted) ||
            bandCaption(*parameter).equalsIgnoreCase(wanted))
            return parameter;
    return nullptr;
}

juce::StringArray idsAndNames(juce::AudioProcessor& processor)
{
    juce::StringArray keys;
    for (auto* parameter : rangedParameters(processor))
        keys.add(parameter->paramID);
    for (auto* parameter : rangedParameters(processor))
        keys.add(displayName(*parameter));
    return keys;
}

bool isSwitch(const juce::RangedAudioParameter& parameter)
{
    return dynamic_cast<const juce::AudioParameterBool*>(&parameter) != nullptr;
}

juce::String textAt(const juce::RangedAudioParameter& parameter, float normalisedValue)
{
    return parameter.getText(normalisedValue, 0);
}

// The unit a float parameter prints after its number ("dB", "%" or nothing).
juce::String unitOf(const juce::RangedAudioParameter& parameter)
{
    return textAt(parameter, parameter.getDefaultValue()).trimCharactersAtStart("-0123456789.").trim();
}

// The plug-in reads any text, and one without digits becomes 0. On the command line that would turn
// a typo into a setting, so a value must be a plain number, optionally followed by the unit the
// parameter shows, or one of the words that a switch understands.
bool isReadable(const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    const auto trimmed = text.trim();
    if (isSwitch(parameter))
    {
        for (const auto* word : {"on", "off", "yes", "no", "true", "false", "1", "0"})
            if (trimmed.equalsIgnoreCase(word))
                return true;
        return false;
    }

    const auto rest =
        trimmed.startsWithChar('+') || trimmed.startsWithChar('-') ? trimmed.substring(1) : trimmed;
    const auto number = rest.initialSectionContainingOnly("0123456789.");
    if (!number.containsAnyOf("0123456789") || number.indexOfChar('.') != number.lastIndexOfChar('.'))
        return false;
    const auto unit = rest.substring(number.length()).trim();
    return unit.isEmpty() || unit.equalsIgnoreCase(unitOf(parameter));
}

juce::String rangeText(const juce::RangedAudioParameter& parameter)
{
    if (isSwitch(parameter))
        return textAt(parameter, 0.0f) + " / " + textAt(parameter, 1.0f);
    return textAt(parameter, 0.0f) + " to " + textAt(parameter, 1.0f);
}

juce::String rangeAndStepText(const juce::RangedAudioParameter& parameter)
{
    if (isSwitch(parameter))
        return rangeText(parameter);
    return rangeText(parameter) + ", step " + juce::String(parameter.getNormalisableRange().interval);
}
} // namespace

void loadStateChunk(VardoskQuillonAudioProcessor& processor, const juce::MemoryBlock& chunk,
                    const juce::File& source)
{
    if (const auto refusal = processor.restoreState(chunk.getData(), chunk.getSize()); refusal.isNotEmpty())
        throw RenderError(exitFailure, quoted(source) + " is not a usable Vardosk Quillon state chunk (" +
                                           refusal + "); nothing was loaded");
}

void loadStateFile(VardoskQuillonAudioProcessor& processor, const juce::File& file)
{
    if (file.isDirectory())
        throw RenderError(exitFailure, "cannot read state file " + quoted(file) +
                                           ": it is a folder; name a .state or .vstpreset file in it");
    if (!file.exists())
        throw RenderError(exitFailure, "cannot read state file " + quoted(file) +
                                           ": no such file (for a factory preset by name, use --preset)");

    // Read as a stream, not by the file's size, so that a pipe works too. A host hands over no more
    // than an int's worth of bytes.
    constexpr auto largestChunk = static_cast<juce::int64>(std::numeric_limits<int>::max());
    juce::FileInputStream stream(file);
    juce::MemoryBlock chunk;
    if (!stream.openedOk() ||
        static_cast<juce::int64>(stream.readIntoMemoryBlock(chunk, largestChunk + 1)) > largestChunk ||
        stream.getStatus().failed())
        throw RenderError(exitFailure, "cannot read state file " + quoted(file));

    // A host's VST3 preset file carries the state chunk as its audio component's state.
    if (const auto vst3Preset = presets::readVst3PresetFile(chunk))
    {
        if (vst3Preset->classId != presets::vst3ClassId())
            throw RenderError(exitFailure, quoted(file) + " is a VST3 preset of another plug-in (class " +
                                               vst3Preset->classId + "), not of Vardosk Quillon");
        if (vst3Preset->componentState.isEmpty())
            throw RenderError(exitFailure, quoted(file) + " is a VST3 preset without the plug-in's state");
        chunk = vst3Preset->componentState;
    }
    loadStateChunk(processor, chunk, file);
}

juce::MemoryBlock stateChunk(juce::AudioProcessor& processor)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation(chunk);
    return chunk;
}

juce::String applySetting(juce::AudioProcessor& processor, const ParameterSetting& setting)
{
    auto* parameter = findParameter(processor, setting.id);
    if (parameter == nullptr)
    {
        const auto suggestion = didYouMean(setting.id, idsAndNames(processor));
        throw RenderError(exitUsage,
                          "unknown parameter '" + setting.id + "'" +
                              (suggestion.isNotEmpty() ? suggestion : juce::String(" (see --list-params)")));
    }
    const auto name = displayName(*parameter);
    // Trimmed: a switch compares its words exactly, so " on" would read as off. A typed minus sign
    // counts as "-", as in the plug-in.
    const auto text = params::withPlainMinus(setting.text.trim());
    if (!isReadable(*parameter, text))
        throw RenderError(exitUsage, "cannot read '" + setting.text + "' as a value of " + name + " (" +
                                         (isSwitch(*parameter) ? juce::String("on or off")
                                                               : "a number from " + rangeText(*parameter)) +
                                         ")");

    parameter->setValueNotifyingHost(parameter->getValueForText(text));

    if (isSwitch(*parameter))
        return {};
    // The text passed isReadable, so it is a plain number here, read as the parameter reads it.
    const auto requested = text.getDoubleValue();
    const auto range = parameter->getNormalisableRange();
    if (requested >= range.start && requested <= range.end)
        return {};
    return name + "=" + setting.text + " is outside " + rangeText(*parameter) + "; using " +
           parameter->getCurrentValueAsText();
}

juce::String describeParameters(juce::AudioProcessor& processor)
{
    juce::StringArray ids{"ID"}, names{"Name"}, ranges{"Range"}, defaults{"Default"}, currents{"Current"};
    for (auto* ranged : rangedParameters(processor))
    {
        ids.add(ranged->paramID);
        names.add(displayName(*ranged));
        ranges.add(rangeAndStepText(*ranged));
        defaults.add(textAt(*ranged, ranged->getDefaultValue()));
        currents.add(ranged->getCurrentValueAsText());
    }

    const auto widthOf = [](const juce::StringArray& column)
    {
        int width = 0;
        for (const auto& text : column)
            width = std::max(width, text.length());
        return width + 2;
    };
    const int idWidth = widthOf(ids), nameWidth = widthOf(names), rangeWidth = widthOf(ranges),
              defaultWidth = widthOf(defaults);

    juce::String table;
    for (int row = 0; row < ids.size(); ++row)
        table << ids[row].paddedRight(' ', idWidth) << names[row].paddedRight(' ', nameWidth)
              << ranges[row].paddedRight(' ', rangeWidth) << defaults[row].paddedRight(' ', defaultWidth)
              << currents[row] << "\n";
    return table;
}
} // namespace vardoskquillon::render
