/*
 * Resolves a factory preset from user-typed text and formats the preset list; a failed lookup
 * becomes a usage error that carries the nearest display name.
 */
#include "PresetChoice.h"

#include "PresetFiles.h"
#include "RenderError.h"
#include "Suggestions.h"

namespace vardoskquillon::render
{
namespace
{
// Spaces, hyphens and underscores are one and the same: "lead vocal", "Lead-Vocal", "lead_vocal".
juce::String comparable(const juce::String& name)
{
    // Trimming and lowering first means " LEAD_VOCAL " and "lead-vocal" both become "lead-vocal".
    return name.trim().toLowerCase().replaceCharacters(" _", "--");
}
} // namespace

const presets::FactoryPreset& factoryPresetNamed(const juce::String& name)
{
    // Only on the failing path has every display name been collected; file names are matched but
    // never suggested.
    juce::StringArray names;
    for (const auto& preset : presets::factoryPresets())
    {
        if (comparable(preset.name) == comparable(name) || comparable(preset.fileName) == comparable(name))
            return preset;
        names.add(preset.name);
    }
    const auto suggestion = didYouMean(name, names);
    throw RenderError(exitUsage, "no factory preset '" + name + "'" +
                                     (suggestion.isNotEmpty() ? suggestion : juce::String()) +
                                     "; --list-presets shows them all");
}

void applyFactoryPreset(juce::AudioProcessor& processor, const juce::String& name)
{
    presets::applyPreset(processor, factoryPresetNamed(name));
}

juce::String describeFactoryPresets()
{
    // Each name is padded to the widest plus two spaces, so with "Lead Vocal" (10) and "Podcast"
    // (7) every file name starts in column 12.
    int nameWidth = 0;
    for (const auto& preset : presets::factoryPresets())
        nameWidth = std::max(nameWidth, juce::String(preset.name).length());

    juce::String list;
    for (const auto& preset : presets::factoryPresets())
        list << juce::String(preset.name).paddedRight(' ', nameWidth + 2) << preset.fileName << "\n"
             << "    " << preset.description << "\n";
    return list;
}
} // namespace vardoskquillon::render
