#pragma once

#include "BandDynamics.h"
#include "Drive.h"
#include "Gate.h"
#include "LaneState.h"
#include "Leveler.h"
#include "OnePoleSmoother.h"
#include "Parameters.h"
#include "ToneBands.h"

#include <array>

namespace vardoskquillon
{

// The instruction sets the block processing is built for. The best one the machine runs is used; tests
// and benchmarks choose each in turn to compare them.
enum class InstructionSet
{
    portable, // SSE2 on x86-64, whatever vectors the compiler has elsewhere
    avx2,
    avx512
};

bool blockProcessingRunsOn(InstructionSet set);
// Returns false, and changes nothing, when the machine does not run `set`. Block paths prepared
// afterwards use it (see BlockPath).
bool useBlockInstructionSet(InstructionSet set);
InstructionSet blockInstructionSet();

// One channel of the channel strip, one sample per call: smoothing, input gain and gate, tone bands with
// their compressors, DC blocker, drive, makeup and the lookahead leveler (64 samples of latency).
class Engine
{
public:
    Engine() = default;
    Engine(const Engine&) = default;
    Engine& operator=(const Engine&) = default;
    ~Engine();

    void prepare(double sampleRate);
    void reset();
    void setParameters(const Parameters& parameters);
    float processSample(float input);

    // Current gain of each band's compressor, band order.
    std::array<float, 8> bandGains() const;
    float levelerGain() const;

private:
    // The block processing reads and writes the stages' state directly.
    template <int channels, class Set>
    friend class BlockKernel;

    // The lanes holding this engine's state, if any. Declared first, so that a copy or an assignment
    // takes the state back from the lanes before the other fields are copied.
    struct LaneLink
    {
        LaneLink() = default;
        LaneLink(const LaneLink& other) { other.handBack(); }
        LaneLink& operator=(const LaneLink& other)
        {
            handBack();
            other.handBack();
            return *this;
        }
        void handBack() const
        {
            if (holder != nullptr)
                holder->handBack();
        }

        LaneState* holder = nullptr;
    };

    // Per-sample coefficients that depend only on the sample rate.
    struct RateCoefficients
    {
        float gateFastDecay = 0.0f;
        float gateSlowDecay = 0.0f;
        float holdDecay = 0.0f;
        float levelDetectorStep = 0.0f;
        float smoothingStep = 1.0f;
    };

    LaneLink heldBy;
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
