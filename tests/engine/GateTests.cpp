#include "engine/Coefficients.h"
#include "engine/Gate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using vardoskquillon::Gate;

constexpr double sampleRate = 48000.0;

struct GateFixture : testing::Test
{
    Gate gate;
    float slowDecay = vardoskquillon::decay(sampleRate, 0.010);
    float fastDecay = vardoskquillon::decay(sampleRate, 0.003);

    void SetUp() override
    {
        gate.setThreshold(-80.0f);
        gate.reset();
    }

    float process(float x) { return gate.process(x, slowDecay, fastDecay); }
};

struct ThresholdCase
{
    float thresholdDb;
    float expected;
};

class GateThreshold : public testing::TestWithParam<ThresholdCase>
{
};

TEST_P(GateThreshold, FollowsTheSettingDownToItsFloor)
{
    Gate gate;
    gate.setThreshold(GetParam().thresholdDb);
    EXPECT_NEAR(gate.threshold, GetParam().expected, GetParam().expected * 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Settings, GateThreshold,
                         testing::Values(ThresholdCase{-80.0f, 0.0001f}, ThresholdCase{-20.0f, 0.1f},
                                         ThresholdCase{-120.0f, 0.000001f}, ThresholdCase{-150.0f, 0.000001f},
                                         ThresholdCase{-400.0f, 0.000001f}));

TEST_F(GateFixture, SignalBelowThresholdIsSilencedAndAboveItPassesAtUnity)
{
    for (int n = 0; n < 4800; ++n)
        ASSERT_EQ(process(n % 2 ? 0.00009f : -0.00009f), 0.0f) << n;

    gate.reset();
    process(0.00011f);
    for (int n = 1; n < 4800; ++n)
    {
        const float x = n % 2 ? 0.00011f : -0.00011f;
        ASSERT_EQ(process(x), x) << n;
    }
}

// The first loud sample opens the gate at the evaluation that sees it: at once, or at most 9 samples later.
TEST_F(GateFixture, OpensWithinNineSamplesOfTheFirstLoudSample)
{
    for (int onset = 1; onset <= 20; ++onset)
    {
        gate.reset();
        int firstPassed = -1;
        for (int n = 0; n < 40 && firstPassed < 0; ++n)
        {
            const float x = n < onset ? 0.00001f : 0.5f;
            if (process(x) == x && n >= onset)
                firstPassed = n;
        }
        EXPECT_GE(firstPassed, onset);
        EXPECT_LE(firstPassed, onset + 9) << "onset " << onset;
        EXPECT_EQ(gate.gain, 1.0f);
    }
}

TEST_F(GateFixture, QuietInputRightAfterResetGivesExactSilence)
{
    for (int n = 0; n < 100; ++n)
        ASSERT_EQ(process(0.00005f), 0.0f);
}

struct ClosingCase
{
    double secondsOfSilence;
    float expectedGain;
};

class GateClosing : public testing::TestWithParam<ClosingCase>
{
};

TEST_P(GateClosing, FallsAlongTwoCascadedDecays)
{
    Gate gate;
    gate.setThreshold(-80.0f);
    gate.reset();
    const float slow = vardoskquillon::decay(sampleRate, 0.010);
    const float fast = vardoskquillon::decay(sampleRate, 0.003);
    for (int n = 0; n < 4800; ++n)
        gate.process(0.5f, slow, fast);
    ASSERT_EQ(gate.gain, 1.0f);

    const int silentSamples = static_cast<int>(GetParam().secondsOfSilence * sampleRate);
    for (int n = 0; n < silentSamples; ++n)
        gate.process(0.0f, slow, fast);
    EXPECT_NEAR(gate.gain, GetParam().expectedGain, 0.005f);
    EXPECT_GT(gate.gain, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(AfterSilence, GateClosing,
                         testing::Values(ClosingCase{0.1, 0.51f}, ClosingCase{0.2, 0.19f},
                                         ClosingCase{0.3, 0.07f}));

TEST_F(GateFixture, NanSampleNeverEntersTheWindow)
{
    process(0.0f);
    process(std::numeric_limits<float>::quiet_NaN());
    process(0.5f);
    for (int n = 0; n < 8; ++n)
        process(0.0f);
    EXPECT_EQ(gate.gain, 1.0f);
}

} // namespace
