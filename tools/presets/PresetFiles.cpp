#include "PresetFiles.h"

#include "PluginProcessor.h"

#include <cmath>

namespace vardoskquillon::presets
{
namespace
{
// A VST3 preset file's layout: magic, format version, class ID and the chunk list's offset, then the
// chunks, then the list of their IDs, offsets and sizes.
constexpr const char* vst3Magic = "VST3";
constexpr const char* vst3ListMagic = "List";
constexpr const char* vst3ComponentChunk = "Comp";
constexpr int vst3FormatVersion = 1;
constexpr int vst3ClassIdLength = 32;
constexpr juce::int64 vst3HeaderSize = 4 + 4 + vst3ClassIdLength + 8;

// The value the parameter takes when set to value: clamped to its range and snapped to its step.
float legalValue(const juce::RangedAudioParameter& parameter, float value)
{
    return parameter.convertFrom0to1(parameter.convertTo0to1(value));
}

// Half a step would load as the neighbouring step; anything well below that is float rounding.
bool isOnAStep(const juce::RangedAudioParameter& parameter, float value)
{
    const auto& range = parameter.getNormalisableRange();
    const float tolerance = 0.001f * (range.interval > 0.0f ? range.interval : range.end - range.start);
    return value >= range.start && value <= range.end &&
           std::abs(legalValue(parameter, value) - value) <= tolerance;
}

juce::String turtleString(const juce::String& text)
{
    return "\"" + text.replace("\\", "\\\\").replace("\"", "\\\"") + "\"";
}

constexpr const char* turtlePrefixes = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                       "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                                       "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                       "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";

juce::String lv2PresetUri(const FactoryPreset& preset)
{
    return JucePlugin_LV2URI "/presets/" + juce::String(preset.fileName);
}

// What the manifest and the preset's own file both say of it.
juce::String lv2PresetHeading(const FactoryPreset& preset)
{
    return "<" + lv2PresetUri(preset) +
           ">\n    a pset:Preset ;\n    lv2:appliesTo <" JucePlugin_LV2URI "> ;\n";
}

juce::String lv2PresetTurtle(const FactoryPreset& preset, const juce::MemoryBlock& state)
{
    // The framework's LV2 wrapper saves and restores the whole state as this one property: the state
    // chunk in the framework's base-64 text.
    juce::String turtle(turtlePrefixes);
    turtle << lv2PresetHeading(preset) << "    rdfs:label " << turtleString(preset.name) << " ;\n"
           << "    rdfs:comment " << turtleString(preset.description) << " ;\n"
           << "    state:state [\n"
           << "        <" JucePlugin_LV2URI ":StateString> " << turtleString(state.toBase64Encoding()) << "\n"
           << "    ] .\n";
    return turtle;
}

juce::String lv2Manifest(const std::vector<FactoryPreset>& table)
{
    juce::String manifest(turtlePrefixes);
    for (const auto& preset : table)
        manifest << lv2PresetHeading(preset) << "    rdfs:seeAlso <" << preset.fileName << ".ttl> .\n\n";
    return manifest;
}

bool writeText(const juce::File& file, const juce::String& text)
{
    return file.getParentDirectory().createDirectory() && file.replaceWithText(text, false, false, "\n");
}

bool writeData(const juce::File& file, const juce::MemoryBlock& data)
{
    return file.getParentDirectory().createDirectory() &&
           file.replaceWithData(data.getData(), data.getSize());
}
} // namespace

juce::StringArray problemsWith(const FactoryPreset& preset)
{
    VardoskQuillonAudioProcessor processor;
    juce::StringArray problems;
    for (const auto& setting : preset.settings)
    {
        const auto* parameter = processor.parameters.getParameter(setting.id);
        if (parameter == nullptr)
            problems.add(juce::String(preset.name) + ": no parameter '" + setting.id + "'");
        else if (!isOnAStep(*parameter, setting.value))
            problems.add(juce::String(preset.name) + ": " + setting.id + " = " + juce::String(setting.value) +
                         " is outside its range or between two steps");
    }
    return problems;
}

void applyPreset(juce::AudioProcessor& processor, const FactoryPreset& preset)
{
    for (const auto& setting : preset.settings)
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
                ranged != nullptr && ranged->paramID == setting.id)
                ranged->setValueNotifyingHost(ranged->convertTo0to1(setting.value));
}

juce::MemoryBlock stateChunk(const FactoryPreset& preset)
{
    VardoskQuillonAudioProcessor processor;
    applyPreset(processor, preset);
    juce::MemoryBlock chunk;
    processor.getStateInformation(chunk);
    return chunk;
}

juce::String vst3ClassId()
{
    // The audio component's class ID as the framework's VST3 wrapper forms it from the plug-in's
    // manufacturer and plug-in codes, in the 32 hexadecimal digits of the file header.
    return ("ABCDEF019182FAEB" +
            juce::String::toHexString(static_cast<juce::uint32>(JucePlugin_ManufacturerCode))
                .paddedLeft('0', 8) +
            juce::String::toHexString(static_cast<juce::uint32>(JucePlugin_PluginCode)).paddedLeft('0', 8))
        .toUpperCase();
}

juce::MemoryBlock vst3PresetFile(const juce::MemoryBlock& componentState)
{
    // Header, the one chunk of data, then the chunk list that the header points to; all integers
    // little-endian.
    juce::MemoryOutputStream file;
    file.write(vst3Magic, 4);
    file.writeInt(vst3FormatVersion);
    file.write(vst3ClassId().toRawUTF8(), vst3ClassIdLength);
    file.writeInt64(vst3HeaderSize + static_cast<juce::int64>(componentState.getSize()));
    file.write(componentState.getData(), componentState.getSize());
    file.write(vst3ListMagic, 4);
    file.writeInt(1);
    file.write(vst3ComponentChunk, 4);
    file.writeInt64(vst3HeaderSize);
    file.writeInt64(static_cast<juce::int64>(componentState.getSize()));
    return file.getMemoryBlock();
}

std::optional<Vst3Preset> readVst3PresetFile(const juce::MemoryBlock& data)
{
    const auto size = static_cast<juce::int64>(data.getSize());
    juce::MemoryInputStream file(data, false);
    const auto readTag = [&file]
    {
        char tag[4]{};
        file.read(tag, 4);
        return std::string(tag, 4);
    };
    if (size < vst3HeaderSize || readTag() != vst3Magic)
        return std::nullopt;
    file.readInt(); // the format version; the layout below is the same in all
    char classId[vst3ClassIdLength];
    file.read(classId, vst3ClassIdLength);
    Vst3Preset preset{juce::String(classId, vst3ClassIdLength), {}};

    const auto listOffset = file.readInt64();
    if (listOffset < vst3HeaderSize || listOffset > size - 8 || !file.setPosition(listOffset) ||
        readTag() != vst3ListMagic)
        return std::nullopt;
    constexpr juce::int64 entrySize = 4 + 8 + 8;
    const int entries = file.readInt();
    if (entries < 0 || entries > (size - file.getPosition()) / entrySize)
        return std::nullopt;
    for (int entry = 0; entry < entries; ++entry)
    {
        const auto id = readTag();
        const auto offset = file.readInt64(), length = file.readInt64();
        if (offset < vst3HeaderSize || length < 0 || offset > size - length)
            return std::nullopt;
        if (id == vst3ComponentChunk)
            preset.componentState.replaceAll(data.begin() + offset, static_cast<size_t>(length));
    }
    return preset;
}

juce::File vst3PresetFileFor(const juce::File& root, const FactoryPreset& preset)
{
    // Hosts list a VST3 preset under its file name.
    return root.getChildFile(vst3Folder).getChildFile(juce::String(preset.name) + ".vstpreset");
}

juce::File stateFileFor(const juce::File& root, const FactoryPreset& preset)
{
    return root.getChildFile(stateFolder).getChildFile(juce::String(preset.fileName) + ".state");
}

juce::String writePresetFiles(const std::vector<FactoryPreset>& table, const juce::File& root)
{
    juce::StringArray problems;
    for (const auto& preset : table)
        problems.addArray(problemsWith(preset));
    if (!problems.isEmpty())
        return problems[0];

    // Whole folders are replaced, so that a renamed or removed preset leaves no file behind.
    for (const auto* folder : {"vst3", "lv2", stateFolder})
        if (!root.getChildFile(folder).deleteRecursively())
            return "cannot remove " + root.getChildFile(folder).getFullPathName();

    const auto bundle = root.getChildFile(lv2Bundle);
    bool written = writeText(bundle.getChildFile("manifest.ttl"), lv2Manifest(table));
    for (const auto& preset : table)
    {
        const auto state = stateChunk(preset);
        written = written && writeData(stateFileFor(root, preset), state) &&
                  writeData(vst3PresetFileFor(root, preset), vst3PresetFile(state)) &&
                  writeText(bundle.getChildFile(juce::String(preset.fileName) + ".ttl"),
                            lv2PresetTurtle(preset, state));
    }
    return written ? juce::String() : "cannot write the preset files below " + root.getFullPathName();
}
} // namespace vardoskquillon::presets
