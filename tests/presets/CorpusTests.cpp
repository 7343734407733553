// The corpus the presets are measured on is what the README says it is: every recording at both
// rates, stereo, 24-bit, at its peak level, and the voices' pauses at the room's noise level.

#include "Corpus.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
using namespace vardoskquillon::presets;

const juce::File corpus(QUILLON_PRESET_CORPUS);

struct Expected
{
    const char* recording;
    float peakDb;
};

constexpr std::array<Expected, 11> recordings{{{"kick", -6.0f},
                                               {"snare", -6.0f},
                                               {"drums", -6.0f},
                                               {"bass", -6.0f},
                                               {"piano", -6.0f},
                                               {"guitar", -6.0f},
                                               {"strings", -6.0f},
                                               {"vocal", -6.0f},
                                               {"speech", -6.0f},
                                               {"mix", -6.0f},
                                               {hotMix, -1.0f}}};

TEST(PresetCorpus, EveryRecordingIsStereo24BitAtItsPeakLevelAtBothRates)
{
    juce::WavAudioFormat wav;
    for (const double sampleRate : corpusSampleRates)
        for (const auto& [recording, peakDb] : recordings)
        {
            const auto file = recordingFile(corpus, recording, sampleRate);
            const std::unique_ptr<juce::AudioFormatReader> reader(
                wav.createReaderFor(file.createInputStream().release(), true));
            ASSERT_NE(reader, nullptr) << file.getFullPathName();
            EXPECT_EQ(reader->sampleRate, sampleRate) << recording;
            EXPECT_EQ(reader->numChannels, 2u) << recording;
            EXPECT_EQ(reader->bitsPerSample, 24u) << recording;
            EXPECT_GT(reader->lengthInSamples, static_cast<juce::int64>(4 * sampleRate)) << recording;

            const auto audio = loadRecording(corpus, recording, sampleRate);
            const float peak = juce::Decibels::gainToDecibels(audio.getMagnitude(0, audio.getNumSamples()));
            EXPECT_NEAR(peak, peakDb, 0.05f) << recording << " at " << sampleRate;
        }
}

// The first pause, before anything is said, holds the room alone.
TEST(PresetCorpus, VoicesPauseOverRoomNoiseAtItsLevel)
{
    for (const double sampleRate : corpusSampleRates)
        for (const auto* recording : {"vocal", "speech"})
        {
            const auto audio = loadRecording(corpus, recording, sampleRate);
            const auto pause = juce::roundToInt(0.4 * sampleRate);
            for (int channel = 0; channel < 2; ++channel)
                EXPECT_NEAR(juce::Decibels::gainToDecibels(audio.getRMSLevel(channel, 0, pause)),
                            roomNoiseRmsDb, 1.0f)
                    << recording << " at " << sampleRate;
        }
}
} // namespace
