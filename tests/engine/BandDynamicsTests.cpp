#include "engine/BandDynamics.h"
#include "engine/Coefficients.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using vardoskquillon::bandCount;
using vardoskquillon::BandDynamics;
using vardoskquillon::BandValues;
using vardoskquillon::mapDynamics;

constexpr double sampleRate = 48000.0;

struct MappingCase
{
    float process;
    float drive;
    float bias;
    float midBias;
    float releaseMs;
    float makeup;
    double quietGainDb;
};

class CompressMapping : public testing::TestWithParam<MappingCase>
{
};

TEST_P(CompressMapping, MatchesTheCompressTable)
{
    const auto& c = GetParam();
    const auto settings = mapDynamics(c.process, 0.0f);
    EXPECT_NEAR(settings.detectorDrive, c.drive, 0.005f);
    EXPECT_NEAR(settings.bias, c.bias, 0.00005f);
    EXPECT_NEAR(settings.releaseBaseMs, c.releaseMs, 0.05f);
    EXPECT_NEAR(settings.makeup, c.makeup, 0.005f);
    EXPECT_NEAR(20.0 * std::log10(1.0 / settings.bias), c.quietGainDb, 0.05);

    BandDynamics dynamics;
    dynamics.configure(settings, sampleRate);
    for (int band = 0; band < bandCount; ++band)
    {
        const bool mid = band == 3 || band == 4;
        const bool top = band >= 6;
        EXPECT_NEAR(dynamics.cells[band].bias.target, mid ? c.midBias : c.bias, 0.00005f) << band;
        EXPECT_NEAR(dynamics.cells[band].drive.target, top ? 2.0f * c.drive : c.drive, 0.01f) << band;
    }
}

INSTANTIATE_TEST_SUITE_P(ProcessSettings, CompressMapping,
                         testing::Values(MappingCase{0.0f, 1.0f, 1.0f, 1.0f, 10.0f, 1.0f, 0.0},
                                         MappingCase{2.5f, 5.75f, 0.6205f, 0.8103f, 37.5f, 1.17f, 4.1},
                                         MappingCase{5.0f, 10.5f, 0.4633f, 0.7317f, 65.0f, 1.34f, 6.7},
                                         MappingCase{10.0f, 20.0f, 0.2411f, 0.6205f, 120.0f, 1.68f, 12.4}));

TEST(CompressMapping, BiasAtFullCompressionStopsShortOfItsEndValue)
{
    EXPECT_NEAR(mapDynamics(10.0f, 0.0f).bias, 0.2410534f, 1e-6f);
}

TEST(CompressMapping, OutOfRangeSettingsAreClamped)
{
    const auto low = mapDynamics(-5.0f, -3.0f);
    EXPECT_EQ(low.detectorDrive, 1.0f);
    EXPECT_EQ(low.bias, 1.0f);
    EXPECT_EQ(low.transientAmount, 0.0f);
    const auto high = mapDynamics(25.0f, 7.0f);
    EXPECT_EQ(high.detectorDrive, 20.0f);
    EXPECT_EQ(high.releaseBaseMs, 120.0f);
    EXPECT_EQ(high.transientAmount, 1.0f);
}

// Transient settings above 1 are not divided by 10: everything from 1 up behaves exactly like 1.
TEST(TransientMapping, SettingsFromOneUpActExactlyAsOne)
{
    const auto reference = mapDynamics(4.0f, 1.0f);
    for (float transients : {1.5f, 5.0f, 10.0f})
    {
        const auto settings = mapDynamics(4.0f, transients);
        EXPECT_EQ(settings.transientAmount, reference.transientAmount);
        BandDynamics a;
        BandDynamics b;
        a.configure(reference, sampleRate);
        b.configure(settings, sampleRate);
        for (int band = 0; band < bandCount; ++band)
        {
            EXPECT_EQ(a.cells[band].cell.attack, b.cells[band].cell.attack);
            EXPECT_EQ(a.cells[band].cell.release, b.cells[band].cell.release);
        }
    }
    EXPECT_NE(mapDynamics(4.0f, 0.5f).transientAmount, reference.transientAmount);
}

BandValues constantBands(float magnitude)
{
    BandValues bands{};
    bands.fill(magnitude);
    return bands;
}

BandValues settledGains(float process, float magnitude)
{
    BandDynamics dynamics;
    dynamics.configure(mapDynamics(process, 0.0f), sampleRate);
    dynamics.reset();
    const float k = 1.0f - vardoskquillon::decay(sampleRate, 0.020);
    const float hold = vardoskquillon::decay(sampleRate, 0.020);
    BandValues gains{};
    for (int n = 0; n < 2 * 48000; ++n)
        gains = dynamics.process(constantBands(magnitude), k, hold);
    return gains;
}

struct SettledCase
{
    float process;
    float magnitude;
    BandValues expected;
    float tolerance;
};

class SettledBandGains : public testing::TestWithParam<SettledCase>
{
};

TEST_P(SettledBandGains, FollowOneOverBiasPlusDrivenEnvelope)
{
    const auto& c = GetParam();
    const auto gains = settledGains(c.process, c.magnitude);
    for (int band = 0; band < bandCount; ++band)
        EXPECT_NEAR(gains[band], c.expected[band], c.tolerance) << "band " << band;
}

constexpr float third = 1.0f / 3.0f;

INSTANTIATE_TEST_SUITE_P(
    Settings, SettledBandGains,
    testing::Values(SettledCase{0.0f, 0.0f, {1, 1, 1, 1, 1, 1, 1, 1}, 0.0f},
                    SettledCase{
                        10.0f, 0.0f, {4.15f, 4.15f, 4.15f, 1.61f, 1.61f, 4.15f, 4.15f, 4.15f}, 0.005f},
                    SettledCase{0.0f, 1.0f, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, third, third}, 0.0001f},
                    SettledCase{10.0f,
                                1.0f,
                                {0.0494f, 0.0494f, 0.0494f, 0.0485f, 0.0485f, 0.0494f, 0.0249f, 0.0249f},
                                0.00005f}));

struct AttackCase
{
    float transients;
    int band;
    double attackMs;
};

class BandAttack : public testing::TestWithParam<AttackCase>
{
};

// A step into the detector brings the envelope to 1 - 1/e of the step after one attack time,
// or at once when the attack time is 0.
TEST_P(BandAttack, EnvelopeRisesWithTheBandsAttackTime)
{
    const auto& c = GetParam();
    BandDynamics dynamics;
    dynamics.configure(mapDynamics(0.0f, c.transients), sampleRate);
    dynamics.reset();
    const float k = 1.0f - vardoskquillon::decay(sampleRate, 0.020);
    const float hold = vardoskquillon::decay(sampleRate, 0.020);

    const int samples = std::max(1, static_cast<int>(std::lround(c.attackMs * sampleRate / 1000.0)));
    for (int n = 0; n < samples; ++n)
        dynamics.process(constantBands(1.0f), k, hold);
    // Bands 6 and 7 see their detector driven twice as hard.
    const float step = c.band >= 6 ? 2.0f : 1.0f;
    const float expected = c.attackMs > 0.0 ? step * (1.0f - std::exp(-1.0f)) : step;
    EXPECT_NEAR(dynamics.cells[c.band].cell.peak, expected, 0.002f);
}

INSTANTIATE_TEST_SUITE_P(Transients, BandAttack,
                         testing::Values(AttackCase{0.0f, 5, 0.0}, AttackCase{0.0f, 6, 0.0},
                                         AttackCase{0.0f, 7, 0.0}, AttackCase{-2.0f, 7, 0.0},
                                         AttackCase{1.0f, 5, 5.0}, AttackCase{1.0f, 6, 1.0},
                                         AttackCase{10.0f, 7, 1.0}, AttackCase{0.0f, 0, 20.0},
                                         AttackCase{1.0f, 0, 30.0}, AttackCase{0.0f, 3, 5.0},
                                         AttackCase{1.0f, 4, 15.0}));

} // namespace
