#include "MessageLoop.h"
#include "PluginEditor.h"
#include "RobustnessSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace robustness;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

std::vector<float> parameterValues(VardoskQuillonAudioProcessor& processor)
{
    std::vector<float> values;
    for (const auto* id : params::allIds)
        values.push_back(processor.parameters.getRawParameterValue(id)->load());
    return values;
}

// The user opens the editor and drags it to a new width, again and again, on the message thread:
// each editor reads the stored width when it opens and stores its own once the drag has settled.
// The wait is a fixed time, long enough for the store, since asking the state whether the width
// has arrived would synchronise the threads and hide the very races this looks for.
void resizeEditorRepeatedly(VardoskQuillonAudioProcessor& processor)
{
    constexpr int rounds = 4;
    constexpr int storeWaitMs = 600;
    for (int round = 0; round < rounds; ++round)
    {
        VardoskQuillonAudioProcessorEditor editor(processor);
        const auto width = 500 + 300 * round;
        editor.setSize(width, width / 2);
        runMessageLoopFor(storeWaitMs);
    }
}
} // namespace

// The plug-in's threads as a host and the editor drive them: one processes audio, one moves
// parameters and saves and loads the state, one reads the meters as the editor's timer does, and
// the message thread opens and resizes the editor. Built with ThreadSanitizer this shows that
// nothing they share is touched without synchronisation.
TEST(Threads, AudioParametersStateAndMetersRunTogetherSafely)
{
    VardoskQuillonAudioProcessor processor;
    ASSERT_TRUE(prepareStereo(processor, sampleRate, blockSize));

    juce::MemoryBlock loudestState;
    {
        VardoskQuillonAudioProcessor loudest;
        setLoudestSettings(loudest);
        loudest.getStateInformation(loudestState);
    }

    std::atomic<bool> editorFinished{false};
    std::atomic<bool> audioFinished{false};
    std::thread audio(
        [&]
        {
            juce::MidiBuffer midi;
            Buffer block(2, blockSize);
            const auto total = static_cast<std::int64_t>(3.0 * sampleRate);
            for (std::int64_t start = 0; start < total || !editorFinished; start += blockSize)
            {
                fillTestSignal(block, start);
                processor.processBlock(block, midi);
                const float peak = peakOrInfinity(block);
                if (peak > outputBound(sampleRate))
                {
                    ADD_FAILURE() << "output peak " << peak << " at sample " << start;
                    break;
                }
            }
            audioFinished = true;
        });

    std::thread host(
        [&]
        {
            std::mt19937 random(7);
            juce::MemoryBlock saved;
            for (int round = 0; !audioFinished; ++round)
            {
                const auto* id = params::allIds[random() % params::allIds.size()];
                setNormalised(processor, id, static_cast<float>(random() % 1001) / 1000.0f);
                if (round % 16 == 0)
                    processor.getStateInformation(saved);
                if (round % 16 == 8)
                {
                    const auto& chunk = round % 32 == 8 ? loudestState : saved;
                    processor.setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
                }
                std::this_thread::yield();
            }
        });

    std::thread meters(
        [&]
        {
            while (!audioFinished)
            {
                if (!metersInRange(processor))
                {
                    ADD_FAILURE() << "meter reading out of range";
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });

    resizeEditorRepeatedly(processor);
    editorFinished = true;

    for (auto* thread : {&audio, &host, &meters})
        thread->join();

    // Whatever the threads left behind is still a state that a new instance restores exactly.
    juce::MemoryBlock chunk;
    processor.getStateInformation(chunk);
    VardoskQuillonAudioProcessor restored;
    restored.setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
    EXPECT_EQ(parameterValues(restored), parameterValues(processor));
}
