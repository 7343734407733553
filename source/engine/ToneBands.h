#pragma once

#include "Biquad.h"
#include "OnePoleSmoother.h"

#include <array>

namespace vardoskquillon
{

inline constexpr int bandCount = 8;
using BandValues = std::array<float, bandCount>;

// The tone section: a 300 Hz cut that follows a negative Lo Mids setting, eight overlapping band-passes
// weighted by their tone gains and the compressor's gains, and a 30 Hz DC blocker. There is no dry path.
struct ToneBands
{
    std::array<Biquad, bandCount> bandFilters{};
    float dcState = 0.0f;
    float dcCoefficient = 0.0f;
    Biquad lowMidCut{};
    std::array<OnePoleSmoother, bandCount> toneGains = makeUnityGains();
    float lowMidTargetDb = 0.0f;
    float lowMidCurrentDb = 0.0f;
    float lowMidSteppingCoefficient = 1.0f;
    int lowMidCounter = 0;

    void prepare(double sampleRate);
    void reset(double sampleRate);
    void setTargets(const BandValues& toneSettings, float lowMidDb);
    // Makes every tone gain and the low-mid cut take their targets at once.
    void snapControls(double sampleRate);
    void stepToneGains(float smoothingStep);
    // Moves the low-mid cut toward its target, at most once per 16 samples.
    void stepLowMidCut(double sampleRate);

    BandValues split(float x);
    float mix(const BandValues& bands, const BandValues& dynamicGains) const;
    float removeDc(float sum);

private:
    static std::array<OnePoleSmoother, bandCount> makeUnityGains();
    void designLowMidCut(double sampleRate);
};

// Tone gain factor for a band setting of -10 ... +10: 0.1 ... 10.
float toneGain(float setting);

} // namespace vardoskquillon
