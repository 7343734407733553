#include "SignalMeasurement.h"
#include "engine/Coefficients.h"
#include "engine/Drive.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using vardoskquillon::Drive;
using vardoskquillon::shape;

constexpr double sampleRate = 48000.0;

float saturationBound(float amount)
{
    return vardoskquillon::halfPi * (0.0675f + 0.0225f * amount);
}

struct DriveFixture : testing::Test
{
    Drive drive;
    float levelDetectorStep = 1.0f - vardoskquillon::decay(sampleRate, 0.003);

    void SetUp() override
    {
        drive.design(sampleRate);
        drive.characterStep = 1.0f - vardoskquillon::decay(sampleRate, 0.020);
        drive.reset();
    }
};

TEST_F(DriveFixture, SilenceGivesExactlyNoSideSignal)
{
    for (int n = 0; n < 4800; ++n)
        ASSERT_EQ(drive.process(0.0f, 1.0f, levelDetectorStep), 0.0f) << n;
}

class LevelGainCap : public DriveFixture, public testing::WithParamInterface<float>
{
};

// A quiet start is raised as far as the cap allows, since the detector runs on the first active sample.
TEST_P(LevelGainCap, AppliesOnTheFirstActiveSample)
{
    const float amount = GetParam();
    drive.process(0.00001f, amount, levelDetectorStep);
    EXPECT_EQ(drive.levelGain, 5.0f + 15.0f * amount);
}

INSTANTIATE_TEST_SUITE_P(Amounts, LevelGainCap, testing::Values(0.0001f, 0.1f, 0.5f, 1.0f));

TEST_F(DriveFixture, LevelGainBringsTheSideSignalTowardsOnePercentRms)
{
    double sumOfSquares = 0.0;
    const int samples = 3 * 48000;
    for (int n = 0; n < samples; ++n)
    {
        drive.process(quillontest::sine(5000.0, sampleRate, n, 0.5), 1.0f, levelDetectorStep);
        const float detected = drive.preDip.y1;
        if (n >= samples / 2)
            sumOfSquares += detected * detected;
    }
    const double rms = std::sqrt(sumOfSquares / (samples / 2));
    EXPECT_NEAR(drive.levelGain * rms, 0.01, 0.0002);
}

TEST(Waveshaper, SaturatesAtTheDriveDependentBound)
{
    for (float amount : {0.1f, 0.5f, 1.0f})
    {
        EXPECT_EQ(shape(1.0f, amount, 0.0f), saturationBound(amount));
        EXPECT_EQ(shape(-1.0f, amount, 0.0f), -saturationBound(amount));
        for (float v = -0.05f; v <= 0.05f; v += 0.0001f)
            ASSERT_LE(std::fabs(shape(v, amount, 0.99f)), saturationBound(amount)) << v;
    }
    EXPECT_NEAR(saturationBound(1.0f), 0.1414f, 0.00005f);
}

TEST(Waveshaper, IsOddWithoutCharacter)
{
    for (float v : {0.00001f, 0.0003f, 0.002f, 0.1f})
        EXPECT_EQ(shape(-v, 0.7f, 0.0f), -shape(v, 0.7f, 0.0f));
    EXPECT_EQ(shape(0.0f, 1.0f, 0.99f), 0.0f);
}

// Full character drives positive half-waves 1.99 times and negative ones 0.01 times as hard.
TEST(Waveshaper, FullCharacterSkewsTheHalfWaves)
{
    const float v = 0.000001f;
    const float slopeRatio = shape(v, 1.0f, 0.99f) / -shape(-v, 1.0f, 0.99f);
    EXPECT_NEAR(slopeRatio, 199.0f, 0.01f);
    EXPECT_NEAR(shape(v, 1.0f, 0.99f) / shape(v, 1.0f, 0.0f), 1.99f, 0.0001f);
    EXPECT_EQ(shape(0.01f, 1.0f, 0.99f), saturationBound(1.0f));
    EXPECT_LT(-shape(-0.01f, 1.0f, 0.99f), 0.1f * saturationBound(1.0f));
}

TEST(DriveCharacter, SettingIsClampedAndScaled)
{
    Drive drive;
    for (auto [setting, expected] :
         {std::pair{-0.5f, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.495f}, {1.0f, 0.99f}, {3.0f, 0.99f}})
    {
        drive.setCharacter(setting);
        EXPECT_FLOAT_EQ(drive.character.target, expected) << setting;
    }
}

} // namespace
