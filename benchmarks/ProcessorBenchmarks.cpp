#include "BenchmarkStrip.h"

#include <memory>

namespace
{
// The strip in blocks of the benchmark's argument.
void processBlocks(benchmark::State& state, bool stereo, float dirt)
{
    const auto blockSize = static_cast<int>(state.range(0));
    auto processor = quillonbench::makeStrip(blockSize, stereo, dirt);
    quillonbench::StripProgramme programme(blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        auto& buffer = programme.nextBlock();
        processor->processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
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
