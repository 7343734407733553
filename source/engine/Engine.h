#pragma once

#include "BandDynamics.h"
#include "Drive.h"
#include "Gate.h"
#include "Leveler.h"
#include "OnePoleSmoother.h"
#include "Parameters.h"
#include "ToneBands.h"

#include <array>

namespace vardoskquillon
{

// One channel of the channel strip, one sample per call: smoothing, input gain and gate, tone bands with
// their compressors, DC blocker, drive, makeup and the lookahead leveler (64 samples of latency).
class Engine
{
public:
    void prepare(double sampleRate);
    void reset();
    void setParameters(const Parameters& parameters);
    float processSample(float input);

    // Current gain of each band's compressor, band order.
    std::array<float, 8> bandGains() const;
    float levelerGain() const;

private:
    // Per-sample coefficients that depend only on the sample rate.
    struct RateCoefficients
    {
        float gateFastDecay = 0.0f;
        float gateSlowDecay = 0.0f;
        float holdDecay = 0.0f;
        float levelDetectorStep = 0.0f;
        float smoothingStep = 1.0f;
    };

    double sampleRate = 44100.0;
    Parameters stored{};
    RateCoefficients coefficients{};
    ToneBands toneBands{};
    BandDynamics bandDynamics{};
    Drive drive{};
    Gate gate{};
    Leveler leveler{};
    OnePoleSmoother inputGain{1.0f, 1.0f};
    OnePoleSmoother makeupGain{1.0f, 1.0f};
    OnePoleSmoother driveAmount{};
    bool initialised = false;
};

} // namespace vardoskquillon
