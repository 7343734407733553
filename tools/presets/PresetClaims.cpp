/*
 * Holds the fixed tables of measurable promises the factory presets make (tone per frequency
 * region, dynamics, gain reduction, noise in quiet stretches and true peak) and turns any claim
 * into a pair of dB bounds and a short label. Each table is built once, on its first call, in a
 * function-local static and handed out by reference, so the references stay valid for the rest of
 * the program. boundsOf gives one-sided claims a far-off limit so that every claim can be checked
 * the same way, as lowest <= figure <= highest.
 */
#include "PresetClaims.h"

#include "FactoryPresets.h"

namespace vardoskquillon::presets
{
namespace
{
// Short names for the analysis regions, so that each claim in the tables below fits on one line.
constexpr auto sub = Region::below60Hz;
constexpr auto lows = Region::from60To150Hz;
constexpr auto lowMids = Region::from150To400Hz;
constexpr auto mids = Region::from400HzTo2kHz;
constexpr auto presence = Region::from2To5kHz;
constexpr auto highs = Region::above5kHz;

// Marks the open side of a one-sided claim: it lies far outside any bound the tables use, so
// boundsOf can still return a closed interval.
constexpr float unbounded = 1000.0f;

// A tone left as it was: every region within this many dB of the whole.
void addFlat(std::vector<ToneClaim>& claims, const char* preset, float withinDb)
{
    // Adds six claims, one per region, each from -withinDb to +withinDb. With 1.5 dB, each
    // region's change less the whole's must lie in [-1.5, 1.5].
    for (const auto region : {sub, lows, lowMids, mids, presence, highs})
        claims.push_back({preset, region, -withinDb, withinDb});
}
} // namespace

const std::vector<ToneClaim>& toneClaims()
{
    // The lambda lets addFlat append to the list before it becomes the const static. Initialising
    // a local static is thread-safe and happens only once.
    static const auto claims = []
    {
        // Each claim gives lowestDb and then highestDb. A cut is written as a negative range such
        // as -60 to -3 dB and a boost as a positive one. A preset may carry several claims, one
        // per region.
        std::vector<ToneClaim> list{
            {"Lead Vocal", sub, -60.0f, -3.0f},          // rumble cut
            {"Lead Vocal", presence, 1.0f, 8.0f},        // lifted presence
            {"Lead Vocal", highs, 1.0f, 8.0f},           // and air
            {"Spoken Voice", sub, -60.0f, -3.0f},        // thinned lows
            {"Spoken Voice", lows, -60.0f, -1.0f},       //
            {"Spoken Voice", presence, 1.0f, 8.0f},      // clear consonants
            {"Drum Bus", sub, 0.5f, 4.0f},               // a touch of sub
            {"Drum Bus", highs, 0.5f, 4.0f},             // and air
            {"Kick", sub, 1.0f, 10.0f},                  // more sub
            {"Kick", lowMids, -20.0f, -2.0f},            // less boxiness
            {"Kick", presence, 1.0f, 10.0f},             // beater click
            {"Snare", lows, 1.0f, 10.0f},                // lifted low body
            {"Snare", lowMids, -1.5f, 8.0f},             // kept
            {"Snare", highs, 1.0f, 8.0f},                // and top
            {"Bass Guitar", lows, 1.0f, 8.0f},           // fuller lows
            {"Bass Guitar", mids, 0.5f, 8.0f},           // finger definition
            {"Acoustic Guitar", lows, -40.0f, -2.0f},    // boom taken out
            {"Acoustic Guitar", lowMids, -40.0f, -1.0f}, // mud taken out
            {"Acoustic Guitar", highs, 1.0f, 10.0f},     // sparkle added
            {"Piano", highs, 0.5f, 3.0f},                // slightly clearer top
            {"Piano", lows, -2.0f, 2.0f},                // natural otherwise
            {"Piano", lowMids, -2.0f, 2.0f},
            {"Piano", mids, -2.0f, 2.0f},
            {"Parallel Crush", highs, 2.0f, 10.0f}, // grit on top
        };
        // These presets promise to leave the tone alone, so each gets a claim for every region.
        // With the 24 claims above, the table holds 42.
        addFlat(list, "Clean", 1.5f);
        addFlat(list, "Gentle Master", 1.5f);
        addFlat(list, "Mix Bus Glue", 2.0f);
        return list;
    }();
    return claims;
}

const std::vector<DynamicsClaim>& dynamicsClaims()
{
    // Each figure is the output's less the input's. A negative crest-factor range therefore means
    // the hits were squashed, and a range around zero means they were kept.
    static const std::vector<DynamicsClaim> claims{
        {"Clean", Dynamics::crestFactor, -3.0f, 0.5f},             // light compression
        {"Lead Vocal", Dynamics::levelSpread, -20.0f, -0.5f},      // even
        {"Spoken Voice", Dynamics::levelSpread, -20.0f, -0.5f},    // steady level
        {"Drum Bus", Dynamics::crestFactor, -1.0f, 6.0f},          // keeps the hits
        {"Kick", Dynamics::crestFactor, -1.0f, 10.0f},             // tight
        {"Snare", Dynamics::crestFactor, -1.0f, 10.0f},            // slow attack
        {"Bass Guitar", Dynamics::levelSpread, -20.0f, -1.0f},     // even notes
        {"Acoustic Guitar", Dynamics::levelSpread, -20.0f, -0.5f}, // strums evened out
        {"Piano", Dynamics::levelSpread, -1.5f, 1.0f},             // keeps the dynamics
        {"Mix Bus Glue", Dynamics::crestFactor, -6.0f, 0.0f},      // holds together
        {"Mix Bus Glue", Dynamics::levelSpread, -6.0f, -0.5f},     //
        {"Gentle Master", Dynamics::level, -1.0f, 1.0f},           // light touch
        {"Gentle Master", Dynamics::crestFactor, -2.0f, 0.5f},     //
        {"Parallel Crush", Dynamics::crestFactor, -1.5f, 1.5f},    // the hits kept
        {"Parallel Crush", Dynamics::level, 0.5f, 6.0f},           // weight added under them
    };
    return claims;
}

const std::vector<ReductionClaim>& reductionClaims()
{
    // Each value is a lower limit on the meter's deepest reduction; boundsOf pairs it with the
    // open upper limit.
    static const std::vector<ReductionClaim> claims{
        {"Lead Vocal", Meter::bands, 6.0f},      // firm band compression
        {"Parallel Crush", Meter::bands, 10.0f}, // squashed hard
        {"Mix Bus Glue", Meter::bands, 1.0f},    // compression
    };
    return claims;
}

const std::vector<QuietClaim>& quietClaims()
{
    // These are ceilings on how much the quiet stretches may change: 0 dB allows no rise, and -10
    // dB demands a drop of at least 10 dB.
    static const std::vector<QuietClaim> claims{
        {"Lead Vocal", 0.0f},    // no louder room
        {"Spoken Voice", -3.0f}, // gate for room noise
        {"Kick", -10.0f},        // gate between hits
    };
    return claims;
}

const std::vector<PeakClaim>& peakClaims()
{
    static const auto claims = []
    {
        // Every factory preset gets a -1 dBTP ceiling on its own source. The five presets named
        // below also get a second claim, at -0.5 dBTP on the hot mix.
        std::vector<PeakClaim> list;
        for (const auto& preset : factoryPresets())
            list.push_back({preset.name, false, -1.0f});
        for (const auto* preset : {"Clean", "Drum Bus", "Mix Bus Glue", "Gentle Master", "Parallel Crush"})
            list.push_back({preset, true, -0.5f});
        return list;
    }();
    return claims;
}

Bounds boundsOf(const ToneClaim& claim)
{
    return {claim.lowestDb, claim.highestDb};
}

Bounds boundsOf(const DynamicsClaim& claim)
{
    return {claim.lowestDb, claim.highestDb};
}

Bounds boundsOf(const ReductionClaim& claim)
{
    // The claim is one-sided from below: a claimed reduction of 6 dB gives the bounds [6, 1000].
    return {claim.atLeastDb, unbounded};
}

Bounds boundsOf(const QuietClaim& claim)
{
    // The claim is one-sided from above, the same shape that PeakClaim uses.
    return {-unbounded, claim.highestDb};
}

Bounds boundsOf(const PeakClaim& claim)
{
    return {-unbounded, claim.ceilingDbtp};
}

std::string describe(const ToneClaim& claim)
{
    return std::string("tone ") + regionName(claim.region);
}

std::string describe(const DynamicsClaim& claim)
{
    // Each enumerator has its own case; the return after the switch serves only values outside the
    // enum.
    switch (claim.figure)
    {
        case Dynamics::crestFactor:
            return "crest factor";
        case Dynamics::levelSpread:
            return "level spread";
        case Dynamics::level:
            return "level";
    }
    return {};
}

std::string describe(const ReductionClaim& claim)
{
    // Any meter other than bands is reported as the leveler.
    return claim.meter == Meter::bands ? "band gain reduction" : "leveler gain reduction";
}

std::string describe(const QuietClaim&)
{
    return "noise in quiet stretches";
}

std::string describe(const PeakClaim& claim)
{
    return claim.onHotMix ? "true peak on the hot mix" : "true peak";
}
} // namespace vardoskquillon::presets
