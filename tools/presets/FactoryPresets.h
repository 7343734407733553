#pragma once

#include <vector>

namespace vardoskquillon::presets
{
// The material a preset is designed on and measured with (see Sources.h).
enum class Source
{
    leadVocal,
    speech,
    drumKit,
    kick,
    snare,
    bassGuitar,
    acousticGuitar,
    piano,
    mix
};

struct Setting
{
    const char* id; // a parameter ID from params::
    float value;    // in the parameter's own units; parameters not listed keep their defaults
};

// What rendering the preset's source through it gives, as the render summary reports it: the output's
// peak and RMS over both channels, and the deepest gain reduction of any band and of the leveler.
struct Measured
{
    float peakDb;
    float rmsDb;
    float bandReductionDb;
    float levelerReductionDb;
};

struct FactoryPreset
{
    const char* name;     // as preset browsers list it
    const char* fileName; // the file and URI name, without extension
    const char* description;
    Source source;
    std::vector<Setting> settings;
    Measured measured;
    float reductionLimitDb; // the most gain reduction, band or leveler, the preset is meant to apply
};

const std::vector<FactoryPreset>& factoryPresets();
} // namespace vardoskquillon::presets
