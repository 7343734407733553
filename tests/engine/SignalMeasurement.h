#pragma once

#include <cmath>
#include <numbers>

namespace quillontest
{

// Steady-state gain in dB of a per-sample process at one frequency: the sine is run for a second to let the
// process settle, then the output's component at that frequency is taken over the next whole second.
template <typename Process>
double sineGainDb(Process&& process, double frequency, double sampleRate)
{
    const int settle = static_cast<int>(sampleRate);
    const int window = static_cast<int>(sampleRate);
    double inPhase = 0.0;
    double quadrature = 0.0;
    for (int n = 0; n < settle + window; ++n)
    {
        const double phase = 2.0 * std::numbers::pi * frequency * n / sampleRate;
        const float y = process(static_cast<float>(std::sin(phase)));
        if (n >= settle)
        {
            inPhase += y * std::sin(phase);
            quadrature += y * std::cos(phase);
        }
    }
    const double amplitude = 2.0 / window * std::hypot(inPhase, quadrature);
    return 20.0 * std::log10(amplitude);
}

inline float sine(double frequency, double sampleRate, int n, double amplitude = 1.0)
{
    return static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * n / sampleRate));
}

} // namespace quillontest
