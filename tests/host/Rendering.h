#pragma once

// Shared by the host test and the in-process reference renderer, so both run exactly the same
// signal, settings and block sequence through their processor.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <utility>
#include <vector>

namespace rendering
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int numBlocks = 160;
constexpr int numChannels = 2;
constexpr int numSamples = blockSize * numBlocks;

// Parameters are named by display name: the one handle that the in-process processor and the
// VST3 and LV2 hosts all share. Values are normalised and chosen to land exactly on a step.
struct Scenario
{
    const char* name;
    std::vector<std::pair<const char*, float>> normalisedValues;
    bool bypassed = false; // through the parameter that the host uses as its bypass switch
};

inline const std::vector<Scenario>& scenarios()
{
    static const std::vector<Scenario> all{
        {"defaults", {}},
        {"every stage working in stereo",
         {{"Sub Bass", 0.75f},
          {"Lo Mids", 0.25f},
          {"Hi Treble", 0.625f},
          {"Transient", 0.25f},
          {"Compress", 0.5f},
          {"Drive", 0.75f},
          {"Character", 0.25f},
          {"Input", 0.625f},
          {"Gate", 0.25f},
          {"Output", 0.375f},
          {"Mix", 0.75f},
          {"Input Mode", 0.0f}}},
        {"bypassed, with gain and mix that must not apply", {{"Output", 0.75f}, {"Mix", 0.25f}}, true},
    };
    return all;
}

inline juce::AudioProcessorParameter* findParameter(juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName(64) == name)
            return parameter;
    return nullptr;
}

// Tones, noise and loud bursts over quiet stretches, so the gate, the band compressors, the drive
// and the leveler all act and the two channels differ.
inline juce::AudioBuffer<float> testSignal()
{
    juce::AudioBuffer<float> signal(numChannels, numSamples);
    juce::Random random(20240611);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = static_cast<float>(i) / static_cast<float>(sampleRate);
        const float envelope = (i / 6000) % 2 == 0 ? 0.9f : 0.003f;
        const float low = std::sin(2.0f * juce::MathConstants<float>::pi * 80.0f * t);
        const float high = std::sin(2.0f * juce::MathConstants<float>::pi * 5300.0f * t);
        const float noise = random.nextFloat() * 2.0f - 1.0f;
        signal.setSample(0, i, envelope * (0.6f * low + 0.2f * high + 0.2f * noise));
        signal.setSample(1, i, envelope * (0.3f * low + 0.5f * high + 0.2f * noise));
    }
    return signal;
}

// Settings are applied after preparation, as a host does when playback starts, so that every
// format delivers them to the processor at the same point: the start of the first block.
inline bool applyScenario(juce::AudioProcessor& processor, const Scenario& scenario)
{
    for (const auto& [name, value] : scenario.normalisedValues)
    {
        auto* parameter = findParameter(processor, name);
        if (parameter == nullptr)
            return false;
        parameter->setValueNotifyingHost(value);
    }
    if (scenario.bypassed)
    {
        if (processor.getBypassParameter() == nullptr)
            return false;
        processor.getBypassParameter()->setValueNotifyingHost(1.0f);
    }
    return true;
}

inline juce::AudioBuffer<float> render(juce::AudioProcessor& processor, const Scenario& scenario)
{
    auto audio = testSignal();
    processor.prepareToPlay(sampleRate, blockSize);
    if (!applyScenario(processor, scenario))
        return {};

    juce::MidiBuffer midi;
    for (int block = 0; block < numBlocks; ++block)
    {
        juce::AudioBuffer<float> view(audio.getArrayOfWritePointers(), numChannels, block * blockSize,
                                      blockSize);
        processor.processBlock(view, midi);
    }
    processor.releaseResources();
    return audio;
}
} // namespace rendering
