/*
 * Holds the factory presets as one table. Each entry names a preset and its file, describes it,
 * and picks the source recording it is tuned and measured on. It also lists its parameter
 * settings, the figures its render gave, and the deepest gain reduction it is meant to reach. Band
 * settings are keyed by the tone band IDs from params, and withToneKept puts a fixed set of band
 * values in front of the settings for presets that must leave the tone as it was. factoryPresets
 * builds the table once and hands out that same copy on every call.
 */
#include "FactoryPresets.h"

#include "PluginProcessor.h"

namespace vardoskquillon::presets
{
namespace
{
namespace p = params;

// Tone bands by name, in the order of params::toneIds.
constexpr const char* subBass = p::toneIds[0];
// Each alias is only as right as the order of params::toneIds; if that array were reordered, every
// band value below would land on another band.
constexpr const char* loBass = p::toneIds[1];
constexpr const char* hiBass = p::toneIds[2];
constexpr const char* loMids = p::toneIds[3];
constexpr const char* hiMids = p::toneIds[4];
constexpr const char* loTreble = p::toneIds[5];
constexpr const char* hiTreble = p::toneIds[6];
constexpr const char* air = p::toneIds[7];

// Switch parameters take these. The table gives off to p::channelMode in seven of its twelve
// presets, and the other five keep that parameter's default.
constexpr float on = 1.0f, off = 0.0f;

// The band settings that cancel the strip's own colour (it colours with every band at 0), for the
// presets that promise to keep the tone, followed by the preset's other settings.
std::vector<Setting> withToneKept(std::initializer_list<Setting> others)
{
    // These eight numbers are tied to how the strip colours with its bands flat. If that colouring
    // changes they no longer cancel it, and the Measured figures of Clean, Mix Bus Glue and Gentle
    // Master, the three presets built through here, stop matching.
    std::vector<Setting> settings{{subBass, 5.6f}, {loBass, 1.4f},   {hiBass, -2.4f},   {loMids, 2.8f},
                                  {hiMids, 0.9f},  {loTreble, 0.2f}, {hiTreble, -3.1f}, {air, -0.8f}};
    // The preset's own settings follow the bands in the order given, and an empty list leaves just
    // the eight band settings. None of the three callers lists a band ID among its others, so no
    // band appears twice.
    settings.insert(settings.end(), others);
    // Each call builds a new vector, which becomes the settings member of its table entry.
    return settings;
}
} // namespace

// The measured figures are each preset over its recording of the corpus at 48 kHz, as `quillon-presets
// measure` prints them; the tests render every preset again and hold it to them. What each
// description promises is checked by the claims in PresetClaims.cpp.
const std::vector<FactoryPreset>& factoryPresets()
{
    // As a function-local static, the table is built on the first call, with initialisation made
    // thread-safe by the language's rule for local statics, and every later call returns the same
    // object. Each entry reads name, file name, description, source and settings, then Measured as
    // peak, RMS, band reduction and leveler reduction, and last the reduction limit. In every
    // entry both measured reductions lie under the limit: Lead Vocal reaches 15.6 dB in a band and
    // 3.4 dB in the leveler against 16, and Bass Guitar 12.3 dB in the leveler against 13.
    static const std::vector<FactoryPreset> table{
        {"Clean",
         "clean",
         "A neutral start for stereo material: the bands set to cancel the strip's own colour, so the tone "
         "stays as it was; only light compression and levelling.",
         Source::mix,
         withToneKept({{p::output, -3.0f}, {p::channelMode, off}}),
         {-6.9f, -22.1f, 2.3f, 4.3f},
         5.0f},
        {"Lead Vocal",
         "lead-vocal",
         "Even, present vocal: firm band compression, rumble cut, lifted presence and air, a little drive, a "
         "gate that keeps the room down in pauses.",
         Source::leadVocal,
         {{subBass, -0.9f},
          {loBass, -1.6f},
          {hiBass, -2.9f},
          {loMids, 3.3f},
          {hiMids, 0.1f},
          {loTreble, 3.7f},
          {hiTreble, -0.4f},
          {air, -2.1f},
          {p::process, 4.0f},
          {p::dirt, 1.0f},
          {p::character, 20.0f},
          {p::gate, -36.0f},
          {p::output, -3.0f}},
         {-7.4f, -23.5f, 15.6f, 3.4f},
         16.0f},
        {"Spoken Voice",
         "spoken-voice",
         "Speech for podcasts and voice-over: steady level, thinned lows, clear consonants, a gate that "
         "lowers the room noise in pauses.",
         Source::speech,
         {{subBass, 1.4f},
          {loBass, -3.1f},
          {hiBass, -4.7f},
          {loMids, 4.8f},
          {hiMids, 2.5f},
          {loTreble, 5.7f},
          {hiTreble, -6.4f},
          {air, -2.1f},
          {p::process, 5.0f},
          {p::gate, -36.0f},
          {p::output, -6.0f}},
         {-7.8f, -27.3f, 12.6f, 5.3f},
         15.0f},
        {"Drum Bus",
         "drum-bus",
         "Punchy kit: slow attacks bring the hits forward, a touch of sub and air, some drive.",
         Source::drumKit,
         {{subBass, 5.1f},
          {loBass, -3.4f},
          {hiBass, 0.1f},
          {loMids, 3.8f},
          {hiMids, -0.3f},
          {loTreble, -2.6f},
          {hiTreble, -0.6f},
          {air, -0.6f},
          {p::transients, 1.0f},
          {p::process, 4.0f},
          {p::dirt, 2.0f},
          {p::character, 30.0f},
          {p::output, -6.0f},
          {p::channelMode, off}},
         {-3.2f, -27.8f, 4.2f, 4.8f},
         10.0f},
        {"Kick",
         "kick",
         "Round, tight kick: more sub and beater click, less boxiness, gate between hits.",
         Source::kick,
         {{subBass, 8.1f},
          {loBass, -1.7f},
          {hiBass, 1.9f},
          {loMids, 0.4f},
          {hiMids, -0.1f},
          {loTreble, 3.2f},
          {hiTreble, 1.0f},
          {air, -2.1f},
          {p::transients, 1.0f},
          {p::process, 3.0f},
          {p::gate, -38.0f},
          {p::output, -4.0f}},
         {-3.2f, -24.8f, 2.0f, 6.6f},
         8.0f},
        {"Snare",
         "snare",
         "Snare with body and crack: lifted low body and top, slow attack, some drive.",
         Source::snare,
         {{hiBass, 4.0f},
          {loMids, 2.0f},
          {hiTreble, 2.0f},
          {p::transients, 1.0f},
          {p::process, 4.0f},
          {p::dirt, 2.0f},
          {p::gate, -40.0f},
          {p::output, -9.0f}},
         {-4.4f, -29.4f, 4.8f, 4.8f},
         12.0f},
        {"Bass Guitar",
         "bass-guitar",
         "Solid bass line: even notes, fuller lows, growl from the drive and more finger definition.",
         Source::bassGuitar,
         {{subBass, -0.3f},
          {loBass, 8.1f},
          {hiBass, 5.0f},
          {loMids, 7.2f},
          {hiMids, 3.9f},
          {loTreble, -8.8f},
          {hiTreble, -4.9f},
          {air, -0.7f},
          {p::transients, 0.5f},
          {p::process, 5.0f},
          {p::dirt, 2.5f},
          {p::character, 40.0f},
          {p::output, -10.0f}},
         {-9.0f, -22.1f, 7.8f, 12.3f},
         13.0f},
        {"Acoustic Guitar",
         "acoustic-guitar",
         "Strummed guitar: boom and mud taken out, sparkle added, strums evened out, in stereo.",
         Source::acousticGuitar,
         {{subBass, 0.8f},
          {loBass, -0.3f},
          {hiBass, 1.3f},
          {loMids, 1.0f},
          {hiMids, 7.3f},
          {loTreble, 0.5f},
          {hiTreble, 0.2f},
          {air, 2.5f},
          {p::process, 3.0f},
          {p::output, -9.0f},
          {p::channelMode, off}},
         {-9.5f, -22.7f, 6.7f, 7.3f},
         15.0f},
        {"Piano",
         "piano",
         "Natural piano: light compression that keeps the dynamics, slightly clearer top, stereo.",
         Source::piano,
         {{subBass, 0.1f},
          {loBass, 2.0f},
          {hiBass, 1.2f},
          {loMids, 3.1f},
          {hiMids, 2.9f},
          {loTreble, 2.4f},
          {hiTreble, -1.4f},
          {air, 0.4f},
          {p::transients, 0.5f},
          {p::process, 1.0f},
          {p::input, -8.0f},
          {p::output, -2.0f},
          {p::channelMode, off}},
         {-5.6f, -25.0f, 0.4f, 3.0f},
         6.0f},
        {"Mix Bus Glue",
         "mix-bus-glue",
         "Holds a mix together: compression blended with 30 % of the dry mix pulls loud and quiet passages "
         "closer, tone kept.",
         Source::mix,
         withToneKept({{p::process, 2.0f}, {p::output, -3.0f}, {p::mix, 70.0f}, {p::channelMode, off}}),
         {-7.7f, -22.3f, 6.6f, 5.0f},
         8.0f},
        {"Gentle Master",
         "gentle-master",
         "Light touch for a finished mix: 6 dB less into the strip, half dry, little gain reduction, tone "
         "and level kept.",
         Source::mix,
         withToneKept({{p::transients, 1.0f},
                       {p::process, 1.0f},
                       {p::input, -6.0f},
                       {p::mix, 50.0f},
                       {p::channelMode, off}}),
         {-5.5f, -22.0f, 0.4f, 2.0f},
         3.0f},
        {"Parallel Crush",
         "parallel-crush",
         "Drums squashed hard and driven, blended under the dry kit: more weight and grit on top, the hits "
         "kept.",
         Source::drumKit,
         {{subBass, 2.0f},
          {air, 3.0f},
          {p::process, 10.0f},
          {p::dirt, 5.0f},
          {p::character, 60.0f},
          {p::mix, 35.0f},
          {p::channelMode, off}},
         {-4.7f, -25.8f, 17.9f, 6.3f},
         20.0f},
    };
    // Callers get a reference to the one static table, which stays valid until static destruction
    // at program exit.
    return table;
}
} // namespace vardoskquillon::presets
