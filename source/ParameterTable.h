#pragma once

#include "engine/Parameters.h"
#include "engine/ToneBands.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstddef>
#include <string_view>

// Every parameter the plug-in shows the host, in one table: the layout the host sees, the values
// the processor caches and the snapshot it takes each block all follow from it.
namespace params
{
inline constexpr int numToneBands = vardoskquillon::bandCount;

// Band order, low to high.
inline constexpr std::array<const char*, numToneBands> toneIds{
    "subBass", "loBass", "hiBass", "fullness", "articulation", "presence", "treble", "air"};
inline constexpr std::array<const char*, numToneBands> toneLabels{
    "Sub Bass", "Lo Bass", "Hi Bass", "Lo Mids", "Hi Mids", "Lo Treble", "Hi Treble", "Air"};

inline constexpr const char* bypass = "bypass";
inline constexpr const char* transients = "transients";
inline constexpr const char* process = "process";
inline constexpr const char* dirt = "dirt";
inline constexpr const char* character = "character";
inline constexpr const char* input = "input";
inline constexpr const char* gate = "gate";
inline constexpr const char* output = "output";
inline constexpr const char* mix = "mix";
inline constexpr const char* channelMode = "channelMode";

enum class Group
{
    none, // listed at the top level, beside the groups
    tone,
    dynamics,
    drive,
    io
};

// How a value reads as text; a switch is an on/off parameter, all others are floats.
enum class Text
{
    plain,    // "2.5"
    decibels, // "-12.5 dB"
    percent,  // "50 %"
    onOff     // the framework's "On" / "Off"
};

// Where a value goes in the block's snapshot, and how it is scaled on the way.
enum class Target
{
    engineValue,    // an engine field, as read
    enginePercent,  // an engine field, a percentage as a fraction (not limited)
    mixPercent,     // the mix, a percentage as a fraction limited to 0..1
    outputDecibels, // the output gain, decibels as a gain factor
    stereoSwitch,   // stereo processing while the switch is off
    bypassSwitch    // not in the snapshot: the processor reads it where it fades
};

using EngineParameters = vardoskquillon::Parameters;

struct Parameter
{
    const char* id;
    const char* name;
    // What the control does, in one phrase, for assistive technology.
    const char* description;
    Group group;
    float start, end, step, defaultValue;
    Text text;
    Target target;
    float EngineParameters::*engineField; // for the engine targets, else nullptr
    // Position among the values the processor reads per block.
    std::size_t readPosition;
};

// The eight tone bands share their range and text; they are read first, in band order.
constexpr Parameter toneBand(std::size_t band, float EngineParameters::*field, const char* description)
{
    return {toneIds[band], toneLabels[band], description,         Group::tone, -10.0f, 10.0f, 0.1f,
            0.0f,          Text::plain,      Target::engineValue, field,       band};
}

// In the order the host lists them.
inline constexpr std::array<Parameter, 18> table{{
    {bypass, "Bypass", "Passes the input through unprocessed", Group::none, 0.0f, 1.0f, 1.0f, 0.0f,
     Text::onOff, Target::bypassSwitch, nullptr, 17},
    toneBand(0, &EngineParameters::subBass, "Cuts or boosts the sub bass band"),
    toneBand(1, &EngineParameters::loBass, "Cuts or boosts the low bass band"),
    toneBand(2, &EngineParameters::hiBass, "Cuts or boosts the high bass band"),
    toneBand(3, &EngineParameters::fullness, "Cuts or boosts the low mids band"),
    toneBand(4, &EngineParameters::articulation, "Cuts or boosts the high mids band"),
    toneBand(5, &EngineParameters::presence, "Cuts or boosts the low treble band"),
    toneBand(6, &EngineParameters::treble, "Cuts or boosts the high treble band"),
    toneBand(7, &EngineParameters::air, "Cuts or boosts the air band"),
    {transients, "Transient", "Lets the start of each note through the band compressors", Group::dynamics,
     0.0f, 10.0f, 0.1f, 0.0f, Text::plain, Target::engineValue, &EngineParameters::transients, 8},
    {process, "Compress", "How hard the eight band compressors work", Group::dynamics, 0.0f, 10.0f, 0.1f,
     0.0f, Text::plain, Target::engineValue, &EngineParameters::process, 9},
    {dirt, "Drive", "Amount of saturation added to the upper spectrum", Group::drive, 0.0f, 10.0f, 0.1f, 0.0f,
     Text::plain, Target::engineValue, &EngineParameters::dirt, 10},
    {character, "Character", "Makes the drive asymmetric, adding even harmonics", Group::drive, 0.0f, 100.0f,
     1.0f, 0.0f, Text::percent, Target::enginePercent, &EngineParameters::character, 13},
    {input, "Input", "Gain before the gate and the tone bands", Group::io, -20.0f, 20.0f, 0.1f, 0.0f,
     Text::decibels, Target::engineValue, &EngineParameters::input, 11},
    {gate, "Gate", "Level below which the noise gate mutes the signal", Group::io, -80.0f, -20.0f, 0.1f,
     -80.0f, Text::decibels, Target::engineValue, &EngineParameters::gate, 12},
    {output, "Output", "Gain after the dry and processed signals are mixed", Group::io, -20.0f, 20.0f, 0.1f,
     0.0f, Text::decibels, Target::outputDecibels, nullptr, 15},
    {mix, "Mix", "Share of the processed signal against the dry input", Group::io, 0.0f, 100.0f, 1.0f, 100.0f,
     Text::percent, Target::mixPercent, nullptr, 14},
    {channelMode, "Input Mode", "Processes the two channels apart or as one mono sum", Group::io, 0.0f, 1.0f,
     1.0f, 1.0f, Text::onOff, Target::stereoSwitch, nullptr, 16},
}};

inline constexpr std::size_t numParameters = table.size();

// The table's row for a parameter ID, or nullptr for an ID it does not hold.
constexpr const Parameter* find(std::string_view id)
{
    for (const auto& parameter : table)
        if (id == parameter.id)
            return &parameter;
    return nullptr;
}

// Every parameter ID in the host's order.
inline constexpr auto allIds = []
{
    std::array<const char*, numParameters> ids{};
    for (std::size_t index = 0; index < numParameters; ++index)
        ids[index] = table[index].id;
    return ids;
}();

// The table's rows in read order.
inline constexpr auto readOrder = []
{
    std::array<const Parameter*, numParameters> rows{};
    for (const auto& parameter : table)
        rows[parameter.readPosition] = &parameter;
    return rows;
}();

static_assert(
    []
    {
        for (std::size_t position = 0; position < numParameters; ++position)
            if (readOrder[position] == nullptr)
                return false;
        return true;
    }(),
    "each read position is taken once");

// The text with each minus sign U+2212 (what text substitution and typeset tables give) as "-".
juce::String withPlainMinus(const juce::String& text);

// The one text-to-value reading shared by every float parameter: units, signs and letters are
// dropped and the leading number is read, so "-12.5 dB", "−" "12.5", "+6" and "50 %" all parse.
float valueFromText(const juce::String& text);

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
} // namespace params
