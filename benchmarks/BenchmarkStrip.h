#pragma once

#include "BenchmarkSupport.h"
#include "PluginProcessor.h"
#include "TestSupport.h"

#include <memory>
#include <vector>

namespace quillonbench
{

// The whole plug-in on stereo buses, with the settings of the engine benchmark's drive-on case (or the
// drive off), prepared for blocks of blockSize.
inline std::unique_ptr<VardoskQuillonAudioProcessor> makeStrip(int blockSize, bool stereo, float dirt)
{
    using testsupport::setParameter;
    auto processor = std::make_unique<VardoskQuillonAudioProcessor>();
    setParameter(*processor, params::toneIds[1], 2.0f);
    setParameter(*processor, params::toneIds[3], -3.0f);
    setParameter(*processor, params::toneIds[5], 1.5f);
    setParameter(*processor, params::toneIds[7], 4.0f);
    setParameter(*processor, params::transients, 0.5f);
    setParameter(*processor, params::process, 10.0f);
    setParameter(*processor, params::dirt, dirt);
    setParameter(*processor, params::input, 6.0f);
    setParameter(*processor, params::character, 40.0f);
    setParameter(*processor, params::channelMode, stereo ? 0.0f : 1.0f);
    processor->setPlayConfigDetails(2, 2, sampleRate, blockSize);
    processor->prepareToPlay(sampleRate, blockSize);
    return processor;
}

// The programme on two channels, played block after block from the start again and again.
class StripProgramme
{
public:
    explicit StripProgramme(int framesPerBlock) : blockSize(framesPerBlock), buffer(2, framesPerBlock) {}

    juce::AudioBuffer<float>& nextBlock()
    {
        buffer.copyFrom(0, 0, left.data() + position, blockSize);
        buffer.copyFrom(1, 0, right.data() + position, blockSize);
        position = (position + blockSize) % (frames - blockSize);
        return buffer;
    }

private:
    static constexpr int frames = 4800;
    const std::vector<float> left = programme(frames, 1.0);
    const std::vector<float> right = programme(frames, 1.01);
    int blockSize;
    int position = 0;
    juce::AudioBuffer<float> buffer;
};

} // namespace quillonbench
