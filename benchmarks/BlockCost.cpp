// The plug-in's stereo strip with the drive on, as the processBlocks benchmark plays it, for counting
// its instructions under callgrind: timed runs on a shared machine move by more than the per-call cost
// that matters at small blocks, while instruction counts come out the same in every run.
//
// Usage: valgrind --tool=callgrind --instr-atstart=no --toggle-collect='*processBlock(*'
//            quillon_block_cost BLOCK_SIZE [portable]
// Only the measured blocks are instrumented; callgrind's total is their instructions, whose count of
// stereo frames the program prints.

#include "BenchmarkStrip.h"

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

int main(int argc, char** argv)
{
    const int blockSize = argc > 1 ? std::atoi(argv[1]) : 0;
    if (blockSize < 1 || blockSize > 4096 || (argc > 2 && std::string_view(argv[2]) != "portable") ||
        argc > 3)
    {
        std::fprintf(stderr, "usage: quillon_block_cost BLOCK_SIZE [portable]\n");
        return 2;
    }
    if (argc > 2)
        vardoskquillon::useBlockInstructionSet(vardoskquillon::InstructionSet::portable);

    // A second of audio first, as the benchmark's first timings would, then a fixed count of frames that
    // blocks of 32 and of 256 divide alike.
    constexpr int warmFrames = 48000;
    constexpr int measuredFrames = 16384;
    auto processor = quillonbench::makeStrip(blockSize, true, 7.0f);
    quillonbench::StripProgramme programme(blockSize);
    juce::MidiBuffer midi;
    for (int frame = 0; frame < warmFrames; frame += blockSize)
        processor->processBlock(programme.nextBlock(), midi);

    const int blocks = measuredFrames / blockSize;
    CALLGRIND_START_INSTRUMENTATION;
    for (int block = 0; block < blocks; ++block)
        processor->processBlock(programme.nextBlock(), midi);
    CALLGRIND_STOP_INSTRUMENTATION;
    std::printf("%d\n", blocks * blockSize);
    return 0;
}
