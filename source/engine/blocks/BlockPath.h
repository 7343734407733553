#pragma once

#include "engine/Engine.h"

#include <memory>

namespace vardoskquillon
{

// Runs engines over blocks of samples with the same results, and the same state afterwards, as their
// processSample called on each sample in turn. Between blocks it holds the engines' running state in
// lanes of its own, one layout for one channel and one for a stereo pair, built by prepare for the
// instruction set chosen then; the engines take their state back whenever they are used otherwise.
// One object per user of the engines; it must not outlive them.
class BlockPath
{
public:
    BlockPath();
    BlockPath(const BlockPath&) = delete;
    BlockPath& operator=(const BlockPath&) = delete;
    ~BlockPath();

    // Builds the lanes for the instruction set in use (see useBlockInstructionSet); not on the audio
    // thread.
    void prepare();

    // Input and output may be the same buffer.
    void process(Engine& engine, const float* input, float* output, int numSamples);
    void process(Engine& left, Engine& right, const float* inputLeft, const float* inputRight,
                 float* outputLeft, float* outputRight, int numSamples);

private:
    std::unique_ptr<LaneState> mono, stereo;
};

} // namespace vardoskquillon
