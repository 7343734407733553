#include "ToneBands.h"

#include "Coefficients.h"

#include <algorithm>
#include <cmath>

namespace vardoskquillon
{
namespace
{
struct BandDesign
{
    float centre, q;
};

constexpr std::array<BandDesign, bandCount> bandDesigns{{
    {30.0f, 1.0f},
    {80.0f, 2.0f},
    {120.0f, 2.0f},
    {300.0f, 1.0f},
    {500.0f, 2.0f},
    {1800.0f, 1.0f},
    {4500.0f, 1.0f},
    {8000.0f, 1.0f},
}};

constexpr float lowMidCutFrequency = 300.0f;
constexpr float lowMidCutQ = 1.0f;
constexpr float dcBlockerFrequency = 30.0f;
} // namespace

float toneGain(float setting)
{
    return ::exp10f(2.0f * setting / 20.0f);
}

std::array<OnePoleSmoother, bandCount> ToneBands::makeUnityGains()
{
    std::array<OnePoleSmoother, bandCount> gains{};
    gains.fill({1.0f, 1.0f});
    return gains;
}

void ToneBands::prepare(double sampleRate)
{
    dcCoefficient = onePoleStep(sampleRate, dcBlockerFrequency);
    for (int band = 0; band < bandCount; ++band)
        designBandPass(bandFilters[band], sampleRate, bandDesigns[band].centre, bandDesigns[band].q);
    designLowMidCut(sampleRate);
    lowMidSteppingCoefficient = 1.0f - ::expf(static_cast<float>(-16.0 / (0.02 * sampleRate)));
}

void ToneBands::reset(double sampleRate)
{
    for (auto& filter : bandFilters)
        filter.clear();
    dcState = 0.0f;
    lowMidCut.clear();
    snapControls(sampleRate);
}

void ToneBands::setTargets(const BandValues& toneSettings, float lowMidDb)
{
    for (int band = 0; band < bandCount; ++band)
        toneGains[band].target = toneGain(toneSettings[band]);
    lowMidTargetDb = lowMidDb;
}

void ToneBands::snapControls(double sampleRate)
{
    for (auto& gain : toneGains)
        gain.snap();
    lowMidCounter = 0;
    if (lowMidCurrentDb != lowMidTargetDb)
    {
        lowMidCurrentDb = lowMidTargetDb;
        designLowMidCut(sampleRate);
    }
}

void ToneBands::stepToneGains(float smoothingStep)
{
    for (auto& gain : toneGains)
        gain.step(smoothingStep);
}

void ToneBands::stepLowMidCut(double sampleRate)
{
    if (lowMidCounter++ < 15)
        return;
    lowMidCounter = 0;
    if (lowMidCurrentDb == lowMidTargetDb)
        return;
    if (std::fabs(lowMidTargetDb - lowMidCurrentDb) < 0.01f)
        lowMidCurrentDb = lowMidTargetDb;
    else
        lowMidCurrentDb = lowMidCurrentDb + (lowMidTargetDb - lowMidCurrentDb) * lowMidSteppingCoefficient;
    designLowMidCut(sampleRate);
}

// A positive Lo Mids setting leaves the cut neutral; only cuts are applied here.
void ToneBands::designLowMidCut(double sampleRate)
{
    designPeaking(lowMidCut, sampleRate, lowMidCutFrequency, lowMidCutQ, std::min(lowMidCurrentDb, 0.0f));
}

BandValues ToneBands::split(float x)
{
    const float cut = lowMidCut.process(x);
    BandValues bands{};
    for (int band = 0; band < bandCount; ++band)
        bands[band] = bandFilters[band].process(cut);
    return bands;
}

// The weights and the three corrections voice the bank; the order of accumulation is part of the sound.
float ToneBands::mix(const BandValues& b, const BandValues& e) const
{
    const float g0 = toneGains[0].current;
    const float g1 = toneGains[1].current;
    const float g2 = toneGains[2].current;
    const float g3 = toneGains[3].current;
    const float g4 = toneGains[4].current;
    const float g5 = toneGains[5].current;
    const float g6 = toneGains[6].current;
    const float g7 = toneGains[7].current;

    // Air grows five times faster above unity gain.
    const float airWeight = 1.68f * std::min(g7, 1.0f) + 5.0f * std::max(g7 - 1.0f, 0.0f);

    float sum = 0.708f * (g0 * (b[0] * e[0])) + (-0.25f * b[1]);
    sum = sum + g1 * (b[1] * e[1]);
    sum = sum + g2 * (b[2] * e[2]);
    sum = sum + g3 * (b[3] * e[3]);
    sum = sum + (1.19f * (g4 * (b[4] * e[4])) + (-0.25f * b[3]));
    sum = sum + (1.41f * (g5 * (b[5] * e[5])) + (-0.75f * b[4]));
    sum = sum + 1.68f * (g6 * (b[6] * e[6]));
    sum = sum + (b[7] * e[7]) * airWeight;
    return sum;
}

float ToneBands::removeDc(float sum)
{
    dcState = dcState + (sum - dcState) * dcCoefficient;
    return sum - dcState;
}

} // namespace vardoskquillon
