#include "SignalMeasurement.h"
#include "engine/Coefficients.h"
#include "engine/Leveler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
using vardoskquillon::Leveler;
using vardoskquillon::mapDynamics;

constexpr double sampleRate = 48000.0;

struct LevelerFixture : testing::Test
{
    Leveler leveler;
    float holdDecay = vardoskquillon::decay(sampleRate, 0.020);

    void configure(float process, float transients)
    {
        leveler.configure(mapDynamics(process, transients), sampleRate);
        leveler.reset();
    }

    void SetUp() override { configure(0.0f, 0.0f); }

    float process(float y) { return leveler.process(y, holdDecay); }
};

TEST_F(LevelerFixture, EachSampleLeavesSixtyFourCallsLaterTimesTheCurrentGain)
{
    std::vector<float> input;
    std::vector<float> output;
    for (int n = 0; n < 1000; ++n)
    {
        input.push_back(quillontest::sine(440.0, sampleRate, n, 0.8));
        output.push_back(process(input.back()));
        if (n < 64)
            ASSERT_EQ(output.back(), 0.0f) << n;
        else
            ASSERT_EQ(output.back(), input[n - 64] * leveler.cell.gain) << n;
    }
}

TEST_F(LevelerFixture, SilenceKeepsUnityGain)
{
    for (int n = 0; n < 4800; ++n)
        ASSERT_EQ(process(0.0f), 0.0f);
    EXPECT_EQ(leveler.cell.gain, 1.0f);
}

struct SettledCase
{
    float magnitude;
    float expectedGain;
    float tolerance;
};

class LevelerSettled : public LevelerFixture, public testing::WithParamInterface<SettledCase>
{
};

TEST_P(LevelerSettled, SustainedMagnitudeSettlesAtOneOverOnePlusEnvelope)
{
    for (int n = 0; n < 48000; ++n)
        process(n % 2 ? GetParam().magnitude : -GetParam().magnitude);
    EXPECT_NEAR(leveler.cell.gain, GetParam().expectedGain, GetParam().tolerance);
}

INSTANTIATE_TEST_SUITE_P(Magnitudes, LevelerSettled,
                         testing::Values(SettledCase{1.0f, 0.5f, 0.0005f},
                                         SettledCase{0.1f, 0.909f, 0.0005f}));

TEST_F(LevelerFixture, OnsetLowersTheGainOnTheCallItEnters)
{
    for (int n = 0; n < 480; ++n)
        process(0.0f);
    EXPECT_EQ(process(1.0f), 0.0f);
    EXPECT_LT(leveler.cell.gain, 1.0f);
}

struct ReleaseCase
{
    float process;
    double releaseMs;
};

class LevelerRelease : public LevelerFixture, public testing::WithParamInterface<ReleaseCase>
{
};

// After a sustained signal stops, the envelope falls by 1/e in one release time.
TEST_P(LevelerRelease, EnvelopeFallsWithTheCompressRelease)
{
    configure(GetParam().process, 0.0f);
    for (int n = 0; n < 48000; ++n)
        process(1.0f);
    const float settled = leveler.cell.peak;
    const int releaseSamples = static_cast<int>(GetParam().releaseMs * sampleRate / 1000.0);
    for (int n = 0; n < releaseSamples; ++n)
        process(0.0f);
    EXPECT_NEAR(leveler.cell.peak / settled, std::exp(-1.0f), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Compress, LevelerRelease,
                         testing::Values(ReleaseCase{0.0f, 10.0}, ReleaseCase{10.0f, 120.0}));

// The slower detector at full Transient lets a short burst raise the envelope less.
TEST_F(LevelerFixture, FullTransientSlowsTheDetector)
{
    auto envelopeAfterBurst = [this](float transients)
    {
        configure(0.0f, transients);
        for (int n = 0; n < 48; ++n)
            process(1.0f);
        return leveler.cell.hold2;
    };
    // A one-pole low-pass at fc reaches 1 - exp(-2 pi fc t) of a step after t seconds; 48 samples is 1 ms.
    auto stepResponse = [](double cutoff)
    { return 1.0 - std::exp(-2.0 * std::numbers::pi * cutoff * 0.001); };
    const float fast = envelopeAfterBurst(0.0f);
    const float slow = envelopeAfterBurst(1.0f);
    EXPECT_NEAR(fast, stepResponse(1000.0), 0.01);
    EXPECT_NEAR(slow, stepResponse(100.0), 0.01);
    EXPECT_LT(slow, 0.5f * fast);
}

} // namespace
