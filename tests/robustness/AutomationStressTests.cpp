#include "RobustnessSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace robustness;

namespace
{
constexpr double sampleRate = 48000.0;

// Moves every parameter to the other end of its range once for each block the audio side starts,
// on its own thread and while that block is being processed. Which parameters sit high and which
// low is redrawn every 256 blocks, so the extremes meet in many combinations.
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

    // Called by the audio side as it starts a block; returns once the previous block's flip is done,
    // so that no block goes by without one.
    void blockStarted()
    {
        while (flipsDone.load() < blocksStarted.load())
            std::this_thread::yield();
        ++blocksStarted;
    }

private:
    void run()
    {
        std::mt19937 random(20240611);
        std::array<int, params::allIds.size()> phases{};
        for (int flip = 0; !stopRequested; std::this_thread::yield())
        {
            if (flipsDone.load() == blocksStarted.load())
                continue;
            if (flip % 256 == 0)
                for (auto& phase : phases)
                    phase = static_cast<int>(random() & 1u);
            for (std::size_t i = 0; i < params::allIds.size(); ++i)
                setNormalised(processor, params::allIds[i], static_cast<float>((flip + phases[i]) & 1));
            ++flip;
            ++flipsDone;
        }
    }

    VardoskQuillonAudioProcessor& processor;
    std::atomic<bool> stopRequested{false};
    std::atomic<int> blocksStarted{0};
    std::atomic<int> flipsDone{0};
    std::thread thread;
};

} // namespace

// Thirty seconds of full-scale audio while every parameter, bypass and channel mode included, jumps
// between its extremes every block, for blocks of 512 and of 32 samples.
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
            flipper.blockStarted();
            fillTestSignal(block, start);
            processor.processBlock(block, midi);
            ASSERT_LE(peakOrInfinity(block), outputBound(sampleRate)) << "at sample " << start;
            ASSERT_TRUE(metersInRange(processor)) << "at sample " << start;
        }
    }
}
