#include "BenchmarkSupport.h"
#include "PluginProcessor.h"
#include "TestSupport.h"

#include <memory>

namespace
{
using testsupport::setParameter;

// The whole plug-in on stereo buses, with the settings of the engine benchmark's drive-on case (or the
// drive off), in blocks of the benchmark's argument.
void processBlocks(benchmark::State& state, bool stereo, float dirt)
{
    const auto blockSize = static_cast<int>(state.range(0));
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
    processor->setPlayConfigDetails(2, 2, quillonbench::sampleRate, blockSize);
    processor->prepareToPlay(quillonbench::sampleRate, blockSize);

    constexpr int frames = 4800;
    const auto left = quillonbench::programme(frames, 1.0);
    const auto right = quillonbench::programme(frames, 1.01);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        buffer.copyFrom(0, 0, left.data() + position, blockSize);
        buffer.copyFrom(1, 0, right.data() + position, blockSize);
        processor->processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        position = (position + blockSize) % (frames - blockSize);
    }
    quillonbench::reportStereoFrames(state, blockSize);
}

BENCHMARK_CAPTURE(processBlocks, StereoDriveOn, true, 7.0f)
    ->Arg(1)
    ->Arg(8)
    ->Arg(16)
    ->Arg(32)
    ->Arg(256)
    ->Arg(1024);
BENCHMARK_CAPTURE(processBlocks, StereoDriveOff, true, 0.0f)->Arg(256);
BENCHMARK_CAPTURE(processBlocks, MonoSumDriveOn, false, 7.0f)->Arg(256);

} // namespace
