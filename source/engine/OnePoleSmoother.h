#pragma once

namespace vardoskquillon
{

// A control value that glides toward its target by a fixed fraction per sample.
struct OnePoleSmoother
{
    float current = 0.0f;
    float target = 0.0f;

    void step(float k) { current = current + (target - current) * k; }
    void snap() { current = target; }
};

} // namespace vardoskquillon
