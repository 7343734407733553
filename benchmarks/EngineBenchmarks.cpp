#include "BenchmarkSupport.h"
#include "engine/Engine.h"

#include <array>

namespace
{
using vardoskquillon::Engine;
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

// Two engines, one per channel, as the processor runs them in stereo.
void stereoEngines(benchmark::State& state, float dirt)
{
    const quillonbench::FlushDenormals flush;
    constexpr int frames = 4800;
    const auto left = quillonbench::programme(frames, 1.0);
    const auto right = quillonbench::programme(frames, 1.01);
    std::array<Engine, 2> engines;
    for (auto& engine : engines)
    {
        engine.setParameters(compressing(dirt));
        engine.prepare(quillonbench::sampleRate);
    }

    for (auto _ : state)
    {
        for (int n = 0; n < frames; ++n)
        {
            benchmark::DoNotOptimize(engines[0].processSample(left[static_cast<size_t>(n)]));
            benchmark::DoNotOptimize(engines[1].processSample(right[static_cast<size_t>(n)]));
        }
    }
    quillonbench::reportStereoFrames(state, frames);
}

void EngineStereoDriveOff(benchmark::State& state)
{
    stereoEngines(state, 0.0f);
}

void EngineStereoDriveOn(benchmark::State& state)
{
    stereoEngines(state, 7.0f);
}

BENCHMARK(EngineStereoDriveOff);
BENCHMARK(EngineStereoDriveOn);

} // namespace
