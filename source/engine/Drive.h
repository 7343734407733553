#pragma once

#include "Biquad.h"
#include "HalfBand.h"
#include "OnePoleSmoother.h"

namespace vardoskquillon
{

// Asymmetric rational saturation of one value at drive amount D and character C.
float shape(float v, float amount, float character);

// Parallel saturator: the upper spectrum is levelled, saturated at four times the rate and added back.
struct Drive
{
    Biquad preHighPass{};
    Biquad preDip{};
    Biquad postLowPass{};
    Biquad postAllPass{};
    Biquad postHighPass{};

    // Each phase is resampled as a stream of its own, so every unit keeps its own state.
    HalfBand sideSplit{};
    HalfBand sideJoin{};
    HalfBand phaseASplit{};
    HalfBand phaseAJoin{};
    HalfBand phaseBSplit{};
    HalfBand phaseBJoin{};

    OnePoleSmoother character{};
    float characterStep = 1.0f;

    float meanSquare = 0.0f;
    float levelGain = 1.0f;
    int counter = 0;

    void design(double sampleRate);
    void reset();
    void setCharacter(float characterAmount);
    float process(float x, float amount, float levelDetectorStep);
    // One step of the level detector on the filtered side signal p; runs once per 100 active samples.
    void detectLevel(float p, float amount, float levelDetectorStep);
};

} // namespace vardoskquillon
