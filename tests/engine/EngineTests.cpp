#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using vardoskquillon::Engine;
using vardoskquillon::Parameters;

Engine preparedEngine(const Parameters& parameters, double sampleRate = 48000.0)
{
    Engine engine;
    engine.setParameters(parameters);
    engine.prepare(sampleRate);
    return engine;
}

TEST(EngineFrame, SilenceGivesSilenceWithGainsAtOneOverBias)
{
    Parameters parameters;
    parameters.process = 10.0f;
    auto engine = preparedEngine(parameters);
    for (int i = 0; i < 4800; ++i)
        ASSERT_EQ(engine.processSample(0.0f), 0.0f);
    for (float gain : engine.bandGains())
        EXPECT_GT(gain, 1.6f);
    EXPECT_EQ(engine.levelerGain(), 1.0f);
}

TEST(EngineFrame, FirstSixtyFourOutputsAfterResetAreZero)
{
    auto engine = preparedEngine(Parameters{});
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(engine.processSample(0.5f * std::sin(0.05f * static_cast<float>(i))), 0.0f) << i;
    float energy = 0.0f;
    for (int i = 64; i < 256; ++i)
    {
        const float y = engine.processSample(0.5f * std::sin(0.05f * static_cast<float>(i)));
        ASSERT_TRUE(std::isfinite(y));
        energy += y * y;
    }
    EXPECT_GT(energy, 0.0f);
}
} // namespace
