#pragma once

#include <algorithm>

namespace vardoskquillon
{

// Envelope follower with two hold stages whose gain falls as 1 / (bias + envelope).
// Used by every band compressor and by the leveler; the owner supplies drive and bias.
struct GainCell
{
    float peak = 0.0f;
    float hold1 = 0.0f;
    float hold2 = 0.0f;
    float attack = 0.0f;
    float release = 0.0f;
    float gain = 1.0f;

    float step(float detector, float holdDecay, float bias)
    {
        peak = detector + (peak - detector) * (detector > peak ? attack : release);
        const float p = std::max(peak, 0.0f);
        hold1 = p > hold1 ? p : p + (hold1 - p) * holdDecay;
        const float q = std::max(hold1, 0.0f);
        hold2 = q > hold2 ? q : q + (hold2 - q) * holdDecay;
        gain = 1.0f / (bias + hold2);
        return gain;
    }

    void clear()
    {
        peak = 0.0f;
        hold1 = 0.0f;
        hold2 = 0.0f;
        gain = 1.0f;
    }
};

} // namespace vardoskquillon
