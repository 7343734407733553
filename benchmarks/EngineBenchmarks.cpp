#include "BenchmarkSupport.h"
#include "FlushDenormals.h"
#include "engine/Engine.h"
#include "engine/blocks/BlockPath.h"

#include <array>
#include <limits>
#include <vector>

namespace
{
using vardoskquillon::Engine;
using vardoskquillon::InstructionSet;
using vardoskquillon::Parameters;

// Every band compressing hard, with some transient shaping, so every stage does its full work.
Parameters compressing(float dirt)
{
    Parameters parameters;
    parameters.loBass = 2.0f;
    parameters.fullness = -3.0f;
    parameters.presence = 1.5f;
    parameters.air = 4.0f;
    parameters.transients = 0.5f;
    parameters.process = 10.0f;
    parameters.dirt = dirt;
    parameters.input = 6.0f;
    parameters.character = 0.4f;
    return parameters;
}

constexpr int programmeFrames = 4800;

// How the engines run: sample by sample (the definition of the sound), or in blocks with the
// instruction set the plug-in picks, or with a given one.
enum class Path
{
    sampleBySample,
    blocks,
    blocksAvx2,
    blocksPortable
};

// Two engines, one per channel, as the processor runs them in stereo; blocks of `block` frames.
void stereoEngines(benchmark::State& state, float dirt, Path path, int block, float scale = 1.0f)
{
    // The plug-in processes with denormals flushed to zero, so the benchmarks do too.
    const testsupport::FlushDenormals flush;
    const InstructionSet chosen = vardoskquillon::blockInstructionSet();
    if ((path == Path::blocksAvx2 && !vardoskquillon::useBlockInstructionSet(InstructionSet::avx2)) ||
        (path == Path::blocksPortable && !vardoskquillon::useBlockInstructionSet(InstructionSet::portable)))
    {
        state.SkipWithError("this machine lacks the instruction set");
        return;
    }
    auto left = quillonbench::programme(programmeFrames, 1.0);
    auto right = quillonbench::programme(programmeFrames, 1.01);
    for (auto* channel : {&left, &right})
        for (auto& sample : *channel)
            sample *= scale;
    std::vector<float> outLeft(left.size()), outRight(right.size());
    std::array<Engine, 2> engines;
    for (auto& engine : engines)
    {
        engine.setParameters(compressing(dirt));
        engine.prepare(quillonbench::sampleRate);
    }
    vardoskquillon::BlockPath blocks;

    for (auto _ : state)
    {
        if (path == Path::sampleBySample)
        {
            for (std::size_t n = 0; n < left.size(); ++n)
            {
                outLeft[n] = engines[0].processSample(left[n]);
                outRight[n] = engines[1].processSample(right[n]);
            }
        }
        else
        {
            for (int start = 0; start < programmeFrames; start += block)
            {
                const int length = std::min(block, programmeFrames - start);
                blocks.process(engines[0], engines[1], left.data() + start, right.data() + start,
                               outLeft.data() + start, outRight.data() + start, length);
            }
        }
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::DoNotOptimize(outRight.data());
        benchmark::ClobberMemory();
    }
    quillonbench::reportStereoFrames(state, programmeFrames);
    vardoskquillon::useBlockInstructionSet(chosen);
}

// The programme scaled so that its peak lies just below the smallest normal float.
constexpr float denormalScale = std::numeric_limits<float>::min() / 2.0f;

BENCHMARK_CAPTURE(stereoEngines, SampleBySampleDriveOff, 0.0f, Path::sampleBySample, 1);
BENCHMARK_CAPTURE(stereoEngines, SampleBySampleDriveOn, 7.0f, Path::sampleBySample, 1);
BENCHMARK_CAPTURE(stereoEngines, SampleBySampleDenormalInput, 7.0f, Path::sampleBySample, 1, denormalScale);
BENCHMARK_CAPTURE(stereoEngines, BlocksDriveOff, 0.0f, Path::blocks, 256);
BENCHMARK_CAPTURE(stereoEngines, BlocksDriveOn, 7.0f, Path::blocks, 256);
BENCHMARK_CAPTURE(stereoEngines, BlocksDenormalInput, 7.0f, Path::blocks, 256, denormalScale);
BENCHMARK_CAPTURE(stereoEngines, BlocksDriveOnBlock32, 7.0f, Path::blocks, 32);
BENCHMARK_CAPTURE(stereoEngines, BlocksDriveOnBlock1024, 7.0f, Path::blocks, 1024);
BENCHMARK_CAPTURE(stereoEngines, BlocksDriveOnAvx2, 7.0f, Path::blocksAvx2, 256);
BENCHMARK_CAPTURE(stereoEngines, BlocksDriveOnPortable, 7.0f, Path::blocksPortable, 256);

} // namespace
