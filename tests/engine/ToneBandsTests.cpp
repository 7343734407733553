#include "SignalMeasurement.h"
#include "engine/ToneBands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace
{
using vardoskquillon::BandValues;
using vardoskquillon::ToneBands;

constexpr double sampleRate = 48000.0;

// The tone section alone, with every compressor gain held at 1 as for a quiet signal at rest.
struct ToneSection
{
    ToneBands bands;

    explicit ToneSection(const BandValues& settings, double rate = sampleRate)
    {
        bands.prepare(rate);
        bands.setTargets(settings, settings[3]);
        bands.reset(rate);
    }

    float operator()(float x)
    {
        BandValues unity{};
        unity.fill(1.0f);
        return bands.removeDc(bands.mix(bands.split(x), unity));
    }
};

double sectionGainDb(const BandValues& settings, double frequency)
{
    ToneSection section(settings);
    return quillontest::sineGainDb(section, frequency, sampleRate);
}

struct GainCase
{
    double frequency;
    double expectedDb;
};

class FlatToneSection : public testing::TestWithParam<GainCase>
{
};

TEST_P(FlatToneSection, GainMatchesTheVoicing)
{
    EXPECT_NEAR(sectionGainDb(BandValues{}, GetParam().frequency), GetParam().expectedDb, 0.05);
}

INSTANTIATE_TEST_SUITE_P(AllBandsAtZero, FlatToneSection,
                         testing::Values(GainCase{30, -4.2}, GainCase{100, 1.7}, GainCase{300, -0.3},
                                         GainCase{1000, 0.8}, GainCase{1800, 5.8}, GainCase{4500, 8.0},
                                         GainCase{8000, 8.2}, GainCase{16000, -0.1}, GainCase{20000, -6.9}));

struct RelativeCase
{
    const char* name;
    int band;
    float setting;
    double frequency;
    double expectedDb;
    double tolerance;
};

class ToneSettingRelativeToFlat : public testing::TestWithParam<RelativeCase>
{
};

TEST_P(ToneSettingRelativeToFlat, ChangesTheGainByTheVoicedAmount)
{
    const auto& c = GetParam();
    BandValues settings{};
    settings[c.band] = c.setting;
    const double change = sectionGainDb(settings, c.frequency) - sectionGainDb(BandValues{}, c.frequency);
    EXPECT_NEAR(change, c.expectedDb, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Settings, ToneSettingRelativeToFlat,
                         testing::Values(RelativeCase{"LoMidsCutAt300", 3, -10.0f, 300, -24.8, 0.05},
                                         RelativeCase{"LoMidsCutAt200", 3, -10.0f, 200, -10.7, 0.05},
                                         RelativeCase{"LoMidsCutAt1k", 3, -10.0f, 1000, 0.0, 0.05},
                                         RelativeCase{"AirBoostAt8k", 7, 10.0f, 8000, 25.0, 0.5}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

struct LimitCase
{
    double sampleRate;
    int band;
    double expectedCentre;
};

class BandCentreLimit : public testing::TestWithParam<LimitCase>
{
};

// A band-pass has unity gain at its centre; a centre at Nyquist would silence the band altogether.
TEST_P(BandCentreLimit, BandPeaksAtItsLimitedCentre)
{
    const auto& c = GetParam();
    ToneBands bands;
    bands.prepare(c.sampleRate);
    auto bandAlone = [&](float x) { return bands.bandFilters[c.band].process(x); };
    EXPECT_NEAR(quillontest::sineGainDb(bandAlone, c.expectedCentre, c.sampleRate), 0.0, 0.01);
    bands.reset(c.sampleRate);
    EXPECT_LT(quillontest::sineGainDb(bandAlone, c.expectedCentre * 0.8, c.sampleRate), -0.3);
}

INSTANTIATE_TEST_SUITE_P(SampleRates, BandCentreLimit,
                         testing::Values(LimitCase{16400.0, 7, 8000.0}, LimitCase{16000.0, 7, 7840.0},
                                         LimitCase{11025.0, 7, 5402.25}, LimitCase{11025.0, 6, 4500.0},
                                         LimitCase{8000.0, 6, 3920.0}));

TEST(LowMidCut, StepsOnTheSixteenSampleGridAndSnapsToItsTarget)
{
    ToneBands bands;
    bands.prepare(sampleRate);
    bands.reset(sampleRate);
    bands.setTargets(BandValues{}, -10.0f);

    std::vector<int> changes;
    float previousDb = bands.lowMidCurrentDb;
    float previousB0 = bands.lowMidCut.b0;
    for (int call = 1; call <= 48000; ++call)
    {
        bands.stepLowMidCut(sampleRate);
        if (bands.lowMidCurrentDb != previousDb)
        {
            changes.push_back(call);
            EXPECT_NE(bands.lowMidCut.b0, previousB0) << "the cut is redesigned when its level moves";
        }
        else
        {
            ASSERT_EQ(bands.lowMidCut.b0, previousB0) << "no redesign at call " << call;
        }
        previousDb = bands.lowMidCurrentDb;
        previousB0 = bands.lowMidCut.b0;
    }

    ASSERT_FALSE(changes.empty());
    for (int call : changes)
        EXPECT_EQ(call % 16, 0) << call;
    EXPECT_EQ(changes.front(), 16);
    EXPECT_EQ(bands.lowMidCurrentDb, -10.0f);

    // A 20 ms time constant in real time: within 0.01 dB of a 10 dB step after ln(1000) time constants.
    const double stepsToSnap = std::ceil(std::log(1000.0) / (16.0 / (0.02 * sampleRate)));
    EXPECT_NEAR(static_cast<double>(changes.size()), stepsToSnap, 1.0);
    EXPECT_EQ(changes.back(), 16 * static_cast<int>(changes.size()));
}

TEST(LowMidCut, PositiveSettingLeavesTheCutNeutral)
{
    ToneBands bands;
    bands.prepare(sampleRate);
    bands.setTargets(BandValues{}, 10.0f);
    bands.reset(sampleRate);
    EXPECT_EQ(bands.lowMidCurrentDb, 10.0f);
    for (int n = 0; n < 100; ++n)
    {
        const float x = quillontest::sine(300.0, sampleRate, n);
        EXPECT_NEAR(bands.lowMidCut.process(x), x, 1e-5f);
    }
}

TEST(ToneGains, SettingsMapToTwentyDecibelsEitherWay)
{
    EXPECT_NEAR(vardoskquillon::toneGain(-10.0f), 0.1f, 1e-7f);
    EXPECT_EQ(vardoskquillon::toneGain(0.0f), 1.0f);
    EXPECT_NEAR(vardoskquillon::toneGain(10.0f), 10.0f, 1e-5f);
    EXPECT_NEAR(vardoskquillon::toneGain(5.0f), std::sqrt(10.0f), 1e-5f);
}

} // namespace
