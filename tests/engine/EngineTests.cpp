#include "SignalMeasurement.h"
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using vardoskquillon::Engine;
using vardoskquillon::Parameters;

constexpr double sampleRate = 48000.0;

Engine preparedEngine(const Parameters& parameters, double rate = sampleRate)
{
    Engine engine;
    engine.setParameters(parameters);
    engine.prepare(rate);
    return engine;
}

// A programme-like test signal: a low tone, a high tone and a slow swell, loud enough to work every stage.
float programme(int n)
{
    const float swell = 0.6f + 0.4f * static_cast<float>(std::sin(n * 0.0003));
    return swell *
           (quillontest::sine(110.0, sampleRate, n, 0.5) + quillontest::sine(3300.0, sampleRate, n, 0.3));
}

Parameters busySettings()
{
    Parameters parameters;
    parameters.hiBass = 3.0f;
    parameters.fullness = -4.0f;
    parameters.presence = 2.0f;
    parameters.air = 5.0f;
    parameters.transients = 0.4f;
    parameters.process = 6.0f;
    parameters.dirt = 4.0f;
    parameters.input = 3.0f;
    parameters.gate = -60.0f;
    parameters.character = 0.3f;
    return parameters;
}

std::vector<float> render(Engine& engine, int samples, int offset = 0)
{
    std::vector<float> output;
    output.reserve(static_cast<size_t>(samples));
    for (int n = 0; n < samples; ++n)
        output.push_back(engine.processSample(programme(offset + n)));
    return output;
}

struct SilenceCase
{
    float process;
    float dirt;
    float outerBandGain;
    float midBandGain;
};

class EngineSilence : public testing::TestWithParam<SilenceCase>
{
};

TEST_P(EngineSilence, GivesSilenceWithGainsAtOneOverBiasAndUnityLeveler)
{
    Parameters parameters = busySettings();
    parameters.process = GetParam().process;
    parameters.dirt = GetParam().dirt;
    auto engine = preparedEngine(parameters);
    for (int n = 0; n < 9600; ++n)
        ASSERT_EQ(engine.processSample(0.0f), 0.0f) << n;

    const auto gains = engine.bandGains();
    for (int band = 0; band < 8; ++band)
    {
        const bool mid = band == 3 || band == 4;
        EXPECT_NEAR(gains[band], mid ? GetParam().midBandGain : GetParam().outerBandGain, 0.005f) << band;
    }
    EXPECT_EQ(engine.levelerGain(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Settings, EngineSilence,
                         testing::Values(SilenceCase{0.0f, 0.0f, 1.0f, 1.0f},
                                         SilenceCase{10.0f, 0.0f, 4.15f, 1.61f},
                                         SilenceCase{10.0f, 10.0f, 4.15f, 1.61f}));

TEST(Engine, FirstSixtyFourOutputsAfterResetAreZero)
{
    auto engine = preparedEngine(busySettings());
    render(engine, 5000);
    engine.reset();
    const auto output = render(engine, 200, 1000);
    for (int n = 0; n < 64; ++n)
        EXPECT_EQ(output[n], 0.0f) << n;
    EXPECT_NE(output[64], 0.0f);
}

// Two engines that share their input up to call N agree, apart from the leveler's gain, until call N + 64:
// the output is the leveler's input delayed by 64 calls, times the gain at the time it leaves.
TEST(Engine, OutputIsTheLevelerInputDelayedBySixtyFourCallsTimesTheGain)
{
    auto first = preparedEngine(busySettings());
    auto second = preparedEngine(busySettings());
    const int shared = 3000;
    for (int n = 0; n < shared; ++n)
    {
        const float x = programme(n);
        ASSERT_EQ(first.processSample(x), second.processSample(x));
    }
    for (int n = shared; n < shared + 64; ++n)
    {
        const float a = first.processSample(programme(n));
        const float b = second.processSample(0.9f * -programme(n));
        EXPECT_NEAR(a / first.levelerGain(), b / second.levelerGain(), 1e-6f * std::fabs(a) + 1e-9f) << n;
    }
    const float a = first.processSample(programme(shared + 64));
    const float b = second.processSample(0.9f * -programme(shared + 64));
    EXPECT_GT(std::fabs(a / first.levelerGain() - b / second.levelerGain()), 1e-3f);
}

TEST(Engine, UnchangedRecordChangesNothingAudible)
{
    auto reference = preparedEngine(busySettings());
    auto repeated = preparedEngine(busySettings());
    render(reference, 2000);
    render(repeated, 2000);
    for (int n = 2000; n < 12000; ++n)
    {
        if (n % 37 == 0)
            repeated.setParameters(busySettings());
        ASSERT_EQ(reference.processSample(programme(n)), repeated.processSample(programme(n))) << n;
        ASSERT_EQ(reference.bandGains(), repeated.bandGains());
    }
}

TEST(Engine, FreshlyPreparedEngineStartsAtItsSettingsWithoutAFade)
{
    Parameters parameters = busySettings();
    auto prepared = preparedEngine(parameters);
    // The same settings reached by a change after preparation glide in instead.
    Engine gliding;
    gliding.prepare(sampleRate);
    gliding.setParameters(parameters);
    const auto settled = render(prepared, 4000);
    const auto glided = render(gliding, 4000);
    EXPECT_NE(settled, glided);

    // Preparing again re-applies the stored record as a first application and resets: same output again.
    prepared.prepare(sampleRate);
    EXPECT_EQ(render(prepared, 4000), settled);
    gliding.prepare(sampleRate);
    EXPECT_EQ(render(gliding, 4000), settled);
}

TEST(Engine, ResetDiscardsTheSignalHistory)
{
    auto engine = preparedEngine(busySettings());
    const auto fresh = render(engine, 3000);
    render(engine, 7000, 3000);
    engine.reset();
    EXPECT_EQ(render(engine, 3000), fresh);
}

TEST(Engine, ZeroSampleRateBehavesAsOneHertzAndOnlyStoresRecords)
{
    Engine atZero;
    Engine atOne;
    atZero.prepare(0.0);
    atOne.prepare(1.0);
    // Nothing is derived at such a rate, so a new record leaves the sound as it was...
    Parameters loud;
    loud.input = 20.0f;
    atZero.setParameters(loud);
    for (int n = 0; n < 500; ++n)
    {
        const float x = programme(n);
        const float y = atZero.processSample(x);
        ASSERT_EQ(y, atOne.processSample(x)) << n;
        ASSERT_FALSE(std::isnan(y));
    }
    // ...but it is stored, and a later preparation applies it.
    atZero.prepare(sampleRate);
    auto direct = preparedEngine(loud);
    EXPECT_EQ(render(atZero, 2000), render(direct, 2000));
}

// The gate decides on the signal after the input gain.
TEST(Engine, InputGainMovesTheGateThresholdRelativeToTheInput)
{
    auto runsSilent = [](float inputDb)
    {
        Parameters parameters;
        parameters.input = inputDb;
        parameters.gate = -80.0f;
        auto engine = preparedEngine(parameters);
        float largest = 0.0f;
        for (int n = 0; n < 9600; ++n)
            largest = std::max(
                largest, std::fabs(engine.processSample(quillontest::sine(1000.0, sampleRate, n, 0.00005))));
        return largest == 0.0f;
    };
    EXPECT_TRUE(runsSilent(0.0f));
    EXPECT_FALSE(runsSilent(20.0f));
}

struct EquivalentTransients
{
    float setting;
    float actsAs;
};

class TransientClamp : public testing::TestWithParam<EquivalentTransients>
{
};

// Transient is clamped to 0 ... 1 without being divided by 10.
TEST_P(TransientClamp, SoundsExactlyLikeTheClampedSetting)
{
    Parameters parameters = busySettings();
    parameters.transients = GetParam().setting;
    Parameters clamped = parameters;
    clamped.transients = GetParam().actsAs;
    auto engine = preparedEngine(parameters);
    auto reference = preparedEngine(clamped);
    EXPECT_EQ(render(engine, 9600), render(reference, 9600));
}

INSTANTIATE_TEST_SUITE_P(Settings, TransientClamp,
                         testing::Values(EquivalentTransients{10.0f, 1.0f}, EquivalentTransients{2.5f, 1.0f},
                                         EquivalentTransients{-4.0f, 0.0f}));

TEST(TransientClamp, SettingsBelowOneStillDiffer)
{
    Parameters half = busySettings();
    half.transients = 0.5f;
    Parameters full = busySettings();
    full.transients = 1.0f;
    auto a = preparedEngine(half);
    auto b = preparedEngine(full);
    EXPECT_NE(render(a, 9600), render(b, 9600));
}

// A jump of Compress changes attack and release at once, while drive, bias and makeup glide over 20 ms.
TEST(Engine, CompressChangeGlidesTheBandBiasOverTwentyMilliseconds)
{
    auto engine = preparedEngine(Parameters{});
    Parameters compressed;
    compressed.process = 10.0f;
    engine.setParameters(compressed);
    const float fullBias = 0.2410534f;

    engine.processSample(0.0f);
    EXPECT_LT(engine.bandGains()[0], 1.01f);
    for (int n = 1; n < 960; ++n)
        engine.processSample(0.0f);
    EXPECT_NEAR(engine.bandGains()[0], 1.0f / (fullBias + (1.0f - fullBias) * std::exp(-1.0f)), 0.01f);
    for (int n = 0; n < 9600; ++n)
        engine.processSample(0.0f);
    EXPECT_NEAR(engine.bandGains()[0], 1.0f / fullBias, 0.001f);
}

TEST(Engine, DriveAddsTheSaturatedSideSignal)
{
    Parameters clean = busySettings();
    clean.dirt = 0.0f;
    Parameters driven = clean;
    driven.dirt = 10.0f;
    auto a = preparedEngine(clean);
    auto b = preparedEngine(driven);
    const auto cleanOut = render(a, 9600);
    const auto drivenOut = render(b, 9600);
    double difference = 0.0;
    for (size_t n = 0; n < cleanOut.size(); ++n)
        difference = std::max(difference, static_cast<double>(std::fabs(cleanOut[n] - drivenOut[n])));
    EXPECT_GT(difference, 0.01);
}

// The drive stage stands still while its amount is 0: its filters keep the state of the moment it stopped,
// and ring on from there when the amount rises again.
TEST(Engine, DriveStateHoldsWhileOffAndResumesAfterwards)
{
    Parameters on;
    on.dirt = 10.0f;
    on.gate = -80.0f;
    Parameters off = on;
    off.dirt = 0.0f;

    auto resumedOutput = [&](bool pauseDrive)
    {
        auto engine = preparedEngine(on);
        int n = 0;
        for (; n < 4800; ++n)
            engine.processSample(quillontest::sine(5000.0, sampleRate, n, 0.5));
        if (pauseDrive)
        {
            // The amount glides down and snaps to 0 within about 9 time constants, while the tone continues.
            engine.setParameters(off);
            for (; n < 4800 + 24000; ++n)
                engine.processSample(quillontest::sine(5000.0, sampleRate, n, 0.5));
        }
        else
        {
            engine.reset();
        }
        for (int m = 0; m < 96000; ++m)
            engine.processSample(0.0f);
        engine.setParameters(on);
        float largest = 0.0f;
        for (int m = 0; m < 2000; ++m)
            largest = std::max(largest, std::fabs(engine.processSample(0.0f)));
        return largest;
    };
    EXPECT_EQ(resumedOutput(false), 0.0f);
    EXPECT_GT(resumedOutput(true), 1e-6f);
}

} // namespace
