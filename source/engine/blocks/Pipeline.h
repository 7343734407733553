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

// Stage `place` of a step known at compile time to run it.
template <int place, class Stage>
QUILLON_LANES_INLINE void stageAt(int step, Stage&& stage)
{
    stage(step - place);
}

// Each pass runs its stages skewed: step i runs stage k on frame i - k, so every stage takes
// a value its predecessor finished one step earlier. The stages' recursions then overlap, and no
// step holds a long chain of dependent operations. Stages are given first to last and run last to
// first within a step, so each reads its predecessor's value of the step before. While the pass fills
// and drains each stage looks whether its frame lies in the chunk. The settled passes, where the time
// goes, get a second copy without the checks: the steps that fill and drain are spelled out at compile
// time, each with the stages it runs, so that a short block pays no test per stage and step.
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
    if constexpr (steadyCopy)
    {
        if (frames >= depth - 1)
        {
            // Step `edge` of the fill runs stages edge down to 0; step frames + edge of the drain runs
            // stages depth - 1 down to edge + 1.
            auto fillStep = [&]<int edge>(std::integral_constant<int, edge>) QUILLON_LANES_LAMBDA
            {
                [&]<int... place>(std::integer_sequence<int, place...>) QUILLON_LANES_LAMBDA
                {
                    (stageAt<edge - place>(edge, nth<edge - place>(stages...)), ...);
                }
                (std::make_integer_sequence<int, edge + 1>{});
            };
            auto drainStep = [&]<int edge>(std::integral_constant<int, edge>) QUILLON_LANES_LAMBDA
            {
                [&]<int... place>(std::integer_sequence<int, place...>) QUILLON_LANES_LAMBDA
                {
                    (stageAt<depth - 1 - place>(frames + edge, nth<depth - 1 - place>(stages...)), ...);
                }
                (std::make_integer_sequence<int, depth - 1 - edge>{});
            };
            [&]<int... edge>(std::integer_sequence<int, edge...>) QUILLON_LANES_LAMBDA
            {
                (fillStep(std::integral_constant<int, edge>{}), ...);
            }
            (std::make_integer_sequence<int, depth - 1>{});
            for (int step = depth - 1; step < frames; ++step)
                body(step, std::false_type{});
            [&]<int... edge>(std::integer_sequence<int, edge...>) QUILLON_LANES_LAMBDA
            {
                (drainStep(std::integral_constant<int, edge>{}), ...);
            }
            (std::make_integer_sequence<int, depth - 1>{});
            return;
        }
    }
    for (int step = 0; step < frames + depth - 1; ++step)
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
