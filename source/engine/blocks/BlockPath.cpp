/*
 * Routes mono and stereo sample blocks to lanes built for the instruction set detected at run
 * time, with portable lanes as the fallback. The constructor builds both lane sets, and each
 * process call packs its engines and buffers into arrays sized for its lanes.
 */
#include "BlockPath.h"

#include "Kernels.h"

namespace vardoskquillon
{

BlockPath::BlockPath()
{
    prepare();
}

BlockPath::~BlockPath() = default;

void BlockPath::prepare()
{
    auto lanesFor = [](int channels)
    {
        // Without the x86 build flag, every case reaches the portable default.
        switch (blockInstructionSet())
        {
#if QUILLON_BLOCKS_X86
            case InstructionSet::avx512:
                return makeAvx512Lanes(channels);
            case InstructionSet::avx2:
                return makeAvx2Lanes(channels);
#endif
            default:
                return makePortableLanes(channels);
        }
    };
    // The old lanes give the engines' state back as they go.
    mono = lanesFor(1);
    stereo = lanesFor(2);
}

void BlockPath::process(Engine& engine, const float* input, float* output, int numSamples)
{
    Engine* const engines[] = {&engine};
    mono->process(engines, &input, &output, numSamples);
}

void BlockPath::process(Engine& left, Engine& right, const float* inputLeft, const float* inputRight,
                        float* outputLeft, float* outputRight, int numSamples)
{
    // Left sits at index 0 and right at index 1 in all three arrays.
    Engine* const engines[] = {&left, &right};
    const float* const inputs[] = {inputLeft, inputRight};
    float* const outputs[] = {outputLeft, outputRight};
    stereo->process(engines, inputs, outputs, numSamples);
}

} // namespace vardoskquillon
