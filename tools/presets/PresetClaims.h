#pragma once

#include "Analysis.h"

#include <string>
#include <vector>

namespace vardoskquillon::presets
{
// What each preset's description promises, as figures the corpus can check (at both rates). Every
// claim names its preset and is measured on the preset's own source unless it says otherwise.

// Tone: one region's change of energy, less the change of the whole spectrum, in dB.
struct ToneClaim
{
    const char* preset;
    Region region;
    float lowestDb, highestDb;
};

// Dynamics: the output's figure less the input's, in dB.
enum class Dynamics
{
    crestFactor, // sample peak over RMS: hits kept or squashed
    levelSpread, // spread of the note, strum or syllable levels: evened out or kept
    level        // RMS: louder or quieter overall
};

struct DynamicsClaim
{
    const char* preset;
    Dynamics figure;
    float lowestDb, highestDb;
};

// Gain reduction the preset applies at least (the table's reductionLimitDb is the most it may).
enum class Meter
{
    bands,
    leveler
};

struct ReductionClaim
{
    const char* preset;
    Meter meter;
    float atLeastDb;
};

// The energy of the input's quiet stretches (room noise in a speaker's pauses, a drum's tail between
// hits) after the strip, less before it, in dB: at most highestDb.
struct QuietClaim
{
    const char* preset;
    float highestDb;
};

// True peak in dBTP, on the preset's own source or on the hot mix.
struct PeakClaim
{
    const char* preset;
    bool onHotMix;
    float ceilingDbtp;
};

const std::vector<ToneClaim>& toneClaims();
const std::vector<DynamicsClaim>& dynamicsClaims();
const std::vector<ReductionClaim>& reductionClaims();
const std::vector<QuietClaim>& quietClaims();
const std::vector<PeakClaim>& peakClaims();

// Every claim's figure lies within its bounds; it is described as "what is measured (on what)".
struct Bounds
{
    float lowestDb, highestDb;
};

Bounds boundsOf(const ToneClaim& claim);
Bounds boundsOf(const DynamicsClaim& claim);
Bounds boundsOf(const ReductionClaim& claim);
Bounds boundsOf(const QuietClaim& claim);
Bounds boundsOf(const PeakClaim& claim);

std::string describe(const ToneClaim& claim);
std::string describe(const DynamicsClaim& claim);
std::string describe(const ReductionClaim& claim);
std::string describe(const QuietClaim& claim);
std::string describe(const PeakClaim& claim);
} // namespace vardoskquillon::presets
