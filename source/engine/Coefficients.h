#pragma once

#include "Biquad.h"

namespace vardoskquillon
{

inline constexpr float twoPi = 6.2831855f;
inline constexpr float halfPi = 1.5707964f;

// Highest frequency any design or one-pole may use at this rate: just under Nyquist.
float frequencyLimit(double sampleRate);

// exp(-1 / (sampleRate * seconds)): the per-sample decay of a time constant.
float decay(double sampleRate, double seconds);

// Envelope attack/release coefficient; zero or negative times give 0, which follows the input at once.
float attackReleaseCoefficient(double sampleRate, float milliseconds);

// 1 - exp(-2 pi f / sampleRate), the step of a one-pole low-pass at frequency f.
float onePoleStep(double sampleRate, float frequency);

// Audio EQ Cookbook designs. Each sets the coefficients of the biquad and leaves its state alone.
void designBandPass(Biquad& filter, double sampleRate, float frequency, float q);
void designPeaking(Biquad& filter, double sampleRate, float frequency, float q, float gainDb);
void designLowPass(Biquad& filter, double sampleRate, float frequency, float q);
void designHighPass(Biquad& filter, double sampleRate, float frequency, float q);
void designAllPass(Biquad& filter, double sampleRate, float frequency, float q);

} // namespace vardoskquillon
