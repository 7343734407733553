#pragma once

#include "engine/Leveler.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

// Delays the dry signal by the leveler's lookahead, so that it stays aligned with the processed one.
struct DryDelay
{
    static constexpr std::size_t length = vardoskquillon::levelerLookahead;

    float process(float input) noexcept
    {
        const float delayed = samples[writePosition];
        samples[writePosition] = input;
        writePosition = (writePosition + 1) % length;
        return delayed;
    }

    // The same for a run of samples, which must not overlap: the first `length` outputs come from the
    // ring, the others straight from the input, and the ring keeps the newest `length` inputs. The ring
    // is read and written in at most two runs each, on either side of its end.
    void process(const float* input, float* output, std::size_t numSamples) noexcept
    {
        const std::size_t fromRing = std::min(numSamples, length);
        const std::size_t start = static_cast<std::size_t>(writePosition);
        copyRing(start, fromRing,
                 [&](std::size_t slot, std::size_t done, std::size_t count)
                 { std::copy_n(samples.data() + slot, count, output + done); });
        std::copy(input, input + (numSamples - fromRing), output + fromRing);
        const float* const newest = input + (numSamples - fromRing);
        copyRing((start + numSamples - fromRing) % length, fromRing,
                 [&](std::size_t slot, std::size_t done, std::size_t count)
                 { std::copy_n(newest + done, count, samples.data() + slot); });
        writePosition = (writePosition + numSamples) % length;
    }

    void clear() noexcept { *this = {}; }

    std::array<float, length> samples{};
    std::uint64_t writePosition = 0;

private:
    // Calls copy(slot, done, count) for the runs of `count` ring slots from `slot` on, where `done` is
    // how many of the `total` slots from `start` on come before the run.
    template <class Copy>
    static void copyRing(std::size_t start, std::size_t total, Copy&& copy) noexcept
    {
        const std::size_t first = std::min(total, length - start);
        copy(start, 0, first);
        copy(0, first, total - first);
    }
};
