#include "RobustnessSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace robustness;

namespace
{
constexpr double sampleRate = 48000.0;

// Moves every parameter to the other end of its range, over and over, on its own thread while the
// audio thread plays: each block starts from whatever mix of extremes the last flips left. Which
// parameters sit high and which low is redrawn every 256 flips, so the extremes meet in many
// combinations. The audio side never waits for it, so a slow machine slows nothing down.
class ParameterFlipper
{
public:
    explicit ParameterFlipper(VardoskQuillonAudioProcessor& processorToFlip)
        : processor(processorToFlip), thread([this] { run(); })
    {
    }

    ~ParameterFlipper()
    {
        stopRequested = true;
        thread.join();
    }

private:
    void run()
    {
        std::mt19937 random(20240611);
        std::array<int, params::allIds.size()> phases{};
        for (int flip = 0; !stopRequested; ++flip)
        {
            if (flip % 256 == 0)
                for (auto& phase : phases)
                    phase = static_cast<int>(random() & 1u);
            for (std::size_t i = 0; i < params::allIds.size(); ++i)
                setNormalised(processor, params::allIds[i], static_cast<float>((flip + phases[i]) & 1));
            std::this_thread::yield();
        }
    }

    VardoskQuillonAudioProcessor& processor;
    std::atomic<bool> stopRequested{false};
    std::thread thread;
};
} // namespace

// Thirty seconds of full-scale audio while every parameter, bypass and channel mode included, keeps
// jumping between its extremes from another thread, in blocks of 512 and of 32 samples, so that the
// settings change with every block.
TEST(AutomationStress, EveryParameterJumpingBetweenItsExtremesKeepsTheOutputBounded)
{
    for (const int blockSize : {512, 32})
    {
        SCOPED_TRACE("blocks of " + std::to_string(blockSize));
        VardoskQuillonAudioProcessor processor;
        ASSERT_TRUE(prepareStereo(processor, sampleRate, blockSize));
        juce::MidiBuffer midi;
        Buffer block(2, blockSize);
        ParameterFlipper flipper(processor);
        const auto total = static_cast<std::int64_t>(30.0 * sampleRate);
        for (std::int64_t start = 0; start < total; start += blockSize)
        {
            fillTestSignal(block, start);
            processor.processBlock(block, midi);
            ASSERT_LE(peakOrInfinity(block), outputBound(sampleRate)) << "at sample " << start;
            ASSERT_TRUE(metersInRange(processor)) << "at sample " << start;
        }
    }
}
