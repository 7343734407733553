// Every factory preset does what its description says on the real recordings of the corpus, at both
// of its rates: the claims of PresetClaims.cpp, one test per kind of claim.

#include "ClaimMeasurement.h"
#include "Corpus.h"

#include <gtest/gtest.h>

namespace vardoskquillon::presets
{
// A claim as gtest names it in ctest: its preset and what it measures.
template <class Claim>
void printClaim(const Claim& claim, std::ostream* out)
{
    *out << claim.preset << ", " << describe(claim);
}

void PrintTo(const ToneClaim& claim, std::ostream* out)
{
    printClaim(claim, out);
}

void PrintTo(const DynamicsClaim& claim, std::ostream* out)
{
    printClaim(claim, out);
}

void PrintTo(const ReductionClaim& claim, std::ostream* out)
{
    printClaim(claim, out);
}

void PrintTo(const QuietClaim& claim, std::ostream* out)
{
    printClaim(claim, out);
}

void PrintTo(const PeakClaim& claim, std::ostream* out)
{
    printClaim(claim, out);
}
} // namespace vardoskquillon::presets

namespace
{
using namespace vardoskquillon::presets;

// One per test program, so the tests of one run share their renderings.
ClaimMeasurement& measurement()
{
    static ClaimMeasurement shared{juce::File(QUILLON_PRESET_CORPUS)};
    return shared;
}

template <class Claim>
class Holds : public testing::TestWithParam<std::tuple<Claim, double>>
{
protected:
    void check()
    {
        const auto& [claim, sampleRate] = this->GetParam();
        const auto bounds = boundsOf(claim);
        const float value = measurement().measure(claim, sampleRate);
        EXPECT_GE(value, bounds.lowestDb) << claim.preset << ", " << describe(claim) << " at " << sampleRate;
        EXPECT_LE(value, bounds.highestDb) << claim.preset << ", " << describe(claim) << " at " << sampleRate;
    }
};

template <class Claim>
std::string caseName(const testing::TestParamInfo<std::tuple<Claim, double>>& info)
{
    const auto& [claim, sampleRate] = info.param;
    return juce::String(juce::String(claim.preset) + " " + describe(claim) + " " +
                        juce::String(sampleRate, 0))
        .retainCharacters("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ")
        .replaceCharacter(' ', '_')
        .toStdString();
}

template <class Claim>
auto atBothRates(const std::vector<Claim>& claims)
{
    return testing::Combine(testing::ValuesIn(claims), testing::ValuesIn(corpusSampleRates));
}

using ToneClaims = Holds<ToneClaim>;
using DynamicsClaims = Holds<DynamicsClaim>;
using ReductionClaims = Holds<ReductionClaim>;
using QuietClaims = Holds<QuietClaim>;
using PeakClaims = Holds<PeakClaim>;

TEST_P(ToneClaims, OnTheRecording)
{
    check();
}

TEST_P(DynamicsClaims, OnTheRecording)
{
    check();
}

TEST_P(ReductionClaims, OnTheRecording)
{
    check();
}

TEST_P(QuietClaims, OnTheRecording)
{
    check();
}

TEST_P(PeakClaims, OnTheRecording)
{
    check();
}

INSTANTIATE_TEST_SUITE_P(Preset, ToneClaims, atBothRates(toneClaims()), caseName<ToneClaim>);
INSTANTIATE_TEST_SUITE_P(Preset, DynamicsClaims, atBothRates(dynamicsClaims()), caseName<DynamicsClaim>);
INSTANTIATE_TEST_SUITE_P(Preset, ReductionClaims, atBothRates(reductionClaims()), caseName<ReductionClaim>);
INSTANTIATE_TEST_SUITE_P(Preset, QuietClaims, atBothRates(quietClaims()), caseName<QuietClaim>);
INSTANTIATE_TEST_SUITE_P(Preset, PeakClaims, atBothRates(peakClaims()), caseName<PeakClaim>);
} // namespace
