#pragma once

#include "engine/Lanes.h"

#include <algorithm>
#include <type_traits>
#include <utility>

// How the kernel's passes schedule their stages over the frames of a chunk.

namespace vardoskquillon::blocks
{

template <int index, class First, class... Rest>
QUILLON_LANES_INLINE auto& nth(First& first, Rest&... rest)
{
    if constexpr (index == 0)
        return first;
    else
        return nth<index - 1>(rest...);
}

// Stage `place` of step `step` on its frame, if the frame lies in the chunk.
template <int place, class Checked, class Stage>
QUILLON_LANES_INLINE void stageAt(int step, int frames, Checked, Stage&& stage)
{
    const int frame = step - place;
    if (!Checked::value || static_cast<unsigned>(frame) < static_cast<unsigned>(frames))
        stage(frame);
}

// Each pass runs its stages skewed: step i runs stage k on frame i - k, so every stage takes
// a value its predecessor finished one step earlier. The stages' recursions then overlap, and no
// step holds a long chain of dependent operations. Stages are given first to last and run last to
// first within a step, so each reads its predecessor's value of the step before. While the pass fills
// and drains each stage looks whether its frame lies in the chunk; the settled passes, where the time
// goes, get a second copy of the steady steps without the checks.
template <bool steadyCopy, class... Stages>
QUILLON_LANES_INLINE void pipeline(int frames, Stages&... stages)
{
    constexpr int depth = sizeof...(Stages);
    auto body = [&](int step, auto checked) QUILLON_LANES_LAMBDA
    {
        [&]<int... place>(std::integer_sequence<int, place...>) QUILLON_LANES_LAMBDA
        {
            (stageAt<depth - 1 - place>(step, frames, checked, nth<depth - 1 - place>(stages...)), ...);
        }
        (std::make_integer_sequence<int, depth>{});
    };
    int step = 0;
    if constexpr (steadyCopy)
    {
        for (const int full = std::min(depth - 1, frames); step < full; ++step)
            body(step, std::true_type{});
        for (; step < frames; ++step)
            body(step, std::false_type{});
    }
    for (; step < frames + depth - 1; ++step)
        body(step, std::true_type{});
}

// Calls body(std::bool_constant<flag>), so that each variant is compiled without the work it skips.
template <class Body>
QUILLON_LANES_INLINE void withFlag(bool flag, Body&& body)
{
    if (flag)
        body(std::true_type{});
    else
        body(std::false_type{});
}

} // namespace vardoskquillon::blocks
