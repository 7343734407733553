/*
 * Synthesises the demo in one pass, sample by sample. The shared drum, bass and sweep parts go
 * equally to both channels, the hats are weighted toward the right, and each channel gets its own
 * low-passed noise. A fixed random seed and fresh filter states make every call identical. A final
 * gain normalises the peak.
 */
#include "DemoSignal.h"

#include <cmath>

namespace vardoskquillon::render
{
namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double duration = 10.0;
constexpr double grooveEnd = 7.0;
constexpr double sweepStart = 7.5;
constexpr double beat = 0.5; // 120 beats per minute
// At 48 kHz this is 24000 samples; the kick restarts its phase on each multiple of it.
constexpr int beatSamples = static_cast<int>(beat * demoSampleRate);

// One bass note per beat: A1 A1 C2 D2 E2 E2 G1 G1.
constexpr double bassLine[] = {55.0, 55.0, 65.41, 73.42, 82.41, 82.41, 49.0, 49.0};

// A one-pole filter; the difference between its input and its output is the matching high-pass.
struct OnePole
{
    double coefficient;
    double state = 0.0;

    double lowPass(double x) { return state += coefficient * (x - state); }
    double highPass(double x) { return x - lowPass(x); }
};

// The one-pole coefficient for a cutoff: 700 Hz at 48 kHz gives 1 - exp(-0.0916), about 0.088.
double coefficientFor(double cutoffHz)
{
    return 1.0 - std::exp(-twoPi * cutoffHz / demoSampleRate);
}
} // namespace

juce::AudioBuffer<float> makeDemoSignal()
{
    const int length = static_cast<int>(duration * demoSampleRate);
    juce::AudioBuffer<float> audio(2, length);
    juce::Random random(0x51ee7);
    const auto noise = [&random] { return 2.0 * random.nextDouble() - 1.0; };

    OnePole snareTone{coefficientFor(1500.0)}, hatTone{coefficientFor(7000.0)},
        bassTone{coefficientFor(700.0)};
    OnePole hissLeft{coefficientFor(5000.0)}, hissRight{coefficientFor(5000.0)};
    double kickPhase = 0.0, bassPhase = 0.0, sweepPhase = 0.0;

    for (int i = 0; i < length; ++i)
    {
        const double t = i / demoSampleRate;
        double centre = 0.0, left = 0.0, right = 0.0;

        if (t < grooveEnd)
        {
            const double sinceKick = std::fmod(t, beat);
            if (i % beatSamples == 0)
                kickPhase = 0.0;
            // The kick's pitch falls from 125 Hz toward 45 Hz with a 40 ms time constant, while
            // its level decays with a 250 ms time constant.
            kickPhase += twoPi * (45.0 + 80.0 * std::exp(-sinceKick / 0.04)) / demoSampleRate;
            centre += 0.9 * std::sin(kickPhase) * std::exp(-sinceKick / 0.25);

            // The one-beat offset puts snares at t = 0.5, 1.5 and so on. The t >= beat test skips
            // the first half second, where sinceSnare starts at 0.5 and would sound a stray tail.
            const double sinceSnare = std::fmod(t + beat, 2.0 * beat);
            if (t >= beat)
                centre += std::exp(-sinceSnare / 0.09) * 0.5 * snareTone.highPass(noise()) +
                          std::exp(-sinceSnare / 0.05) * 0.3 * std::sin(twoPi * 185.0 * sinceSnare);

            const double hat = 0.2 * std::exp(-std::fmod(t, beat / 2.0) / 0.025) * hatTone.highPass(noise());
            left += 0.7 * hat;
            right += 1.3 * hat;

            // Eight half-second notes loop every 4 s. Each envelope rises over 5 ms, settles
            // toward 35 % and falls in the last 10 ms before the next beat.
            const int note = static_cast<int>(t / beat) % static_cast<int>(std::size(bassLine));
            const double sinceNote = std::fmod(t, beat);
            bassPhase = std::fmod(bassPhase + bassLine[note] / demoSampleRate, 1.0);
            const double envelope = std::min(1.0, sinceNote / 0.005) *
                                    (0.35 + 0.65 * std::exp(-sinceNote / 0.15)) *
                                    std::min(1.0, (beat - sinceNote) / 0.01);
            centre += 0.45 * envelope * bassTone.lowPass(2.0 * bassPhase - 1.0);
        }

        if (t >= sweepStart)
        {
            // Exponential sweep: the frequency doubles at an even rate, so every octave gets equal time.
            const double sweepTime = t - sweepStart, sweepLength = duration - sweepStart;
            // Runs from 40 Hz to 16 kHz, a ratio of 400, across the 2.5 s from 7.5 s to the end,
            // with 20 ms fades at both ends.
            const double frequency = 40.0 * std::pow(16000.0 / 40.0, sweepTime / sweepLength);
            sweepPhase = std::fmod(sweepPhase + frequency / demoSampleRate, 1.0);
            const double fade = std::min({1.0, sweepTime / 0.02, (sweepLength - sweepTime) / 0.02});
            centre += 0.5 * fade * std::sin(twoPi * sweepPhase);
        }

        left += 0.006 * hissLeft.lowPass(noise());
        right += 0.006 * hissRight.lowPass(noise());

        audio.setSample(0, i, static_cast<float>(centre + left));
        audio.setSample(1, i, static_cast<float>(centre + right));
    }

    // Scales the largest absolute sample across both channels to 0.5, about -6 dBFS.
    audio.applyGain(0.5f / audio.getMagnitude(0, length));
    return audio;
}
} // namespace vardoskquillon::render
