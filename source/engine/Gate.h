#pragma once

#include <algorithm>
#include <cmath>

namespace vardoskquillon
{

// Noise gate that decides once per 10 samples: opens at once, closes along two cascaded decays.
struct Gate
{
    float stage1 = 0.0f;
    float stage2 = 0.0f;
    float gain = 0.0f;
    float windowPeak = 0.0f;
    float threshold = 0.01f;
    int counter = 9;

    void setThreshold(float thresholdDb) { threshold = std::max(::exp10f(thresholdDb / 20.0f), 0.000001f); }

    // Starts closed and evaluates on the very first sample.
    void reset()
    {
        stage1 = 0.0f;
        stage2 = 0.0f;
        gain = 0.0f;
        windowPeak = 0.0f;
        counter = 9;
    }

    float process(float x, float slowDecay, float fastDecay)
    {
        // Written as a comparison so that a NaN sample never enters the window.
        windowPeak = std::max(windowPeak, std::fabs(x));
        if (counter++ >= 9)
            evaluate(slowDecay, fastDecay);
        return x * gain;
    }

    // The decision on the window gathered since the last one; block processing calls it on its own.
    void evaluate(float slowDecay, float fastDecay)
    {
        const float target = windowPeak >= threshold ? 1.0f : 0.0f;
        stage1 = target > stage1 ? target : target + (stage1 - target) * slowDecay;
        const float s = std::max(stage1, 0.0f);
        stage2 = s > stage2 ? s : s + (stage2 - s) * fastDecay;
        gain = stage2;
        windowPeak = 0.0f;
        counter = 0;
    }
};

} // namespace vardoskquillon
