#pragma once

namespace vardoskquillon
{

// First-order allpass with a fixed coefficient.
struct AllpassSection
{
    float coefficient = 0.0f;
    float xPrev = 0.0f;
    float yPrev = 0.0f;

    float process(float v)
    {
        const float y = xPrev + coefficient * (v - yPrev);
        xPrev = v;
        yPrev = y;
        return y;
    }

    void clear()
    {
        xPrev = 0.0f;
        yPrev = 0.0f;
    }
};

// Polyphase half-band unit: two allpass branches whose outputs are a signal's two phases at twice the rate.
struct HalfBand
{
    AllpassSection branchA1{0.0798664242f};
    AllpassSection branchA2{0.545353651f};
    AllpassSection branchB1{0.283829331f};
    AllpassSection branchB2{0.834411919f};

    struct Phases
    {
        float a, b;
    };

    // Up: both branches run on the same input.
    Phases split(float v) { return {branchA(v), branchB(v)}; }

    // Down: branch A takes the first phase, branch B the second.
    float join(float p, float q) { return (branchA(p) + branchB(q)) / 2.0f; }

    void clear()
    {
        branchA1.clear();
        branchA2.clear();
        branchB1.clear();
        branchB2.clear();
    }

private:
    float branchA(float v) { return branchA2.process(branchA1.process(v)); }
    float branchB(float v) { return branchB2.process(branchB1.process(v)); }
};

} // namespace vardoskquillon
