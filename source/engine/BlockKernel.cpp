#include "Coefficients.h"
#include "Engine.h"
#include "Lanes.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The kernel's wide vectors never cross a call between instruction sets (see Lanes.h); GCC reports the
// calling-convention note at the end of the file, so it is silenced for the whole of it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace vardoskquillon
{
namespace
{
// Frames per pass through the stages: no more than the leveler's lookahead, so a pass reads all of its
// delayed samples before it stores any new one.
constexpr int chunkFrames = static_cast<int>(levelerLookahead);

// The gate (every 10 samples) and the low-mid cut (every 16) count up to `last`, act, and start again at 0.
int firstFiring(int counter, int last)
{
    return counter >= last ? 0 : last - counter;
}

int counterAfter(int counter, int last, int frames)
{
    return counter >= last ? (frames - 1) % (last + 1) : (counter + frames) % (last + 1);
}

// The drive's level detector acts when its counter is 0 and counts active samples modulo 100.
constexpr int levelPeriod = 100;

int firstLevelFiring(int counter)
{
    return (levelPeriod - counter) % levelPeriod;
}

enum class DriveActivity
{
    none,
    all,
    mixed
};
} // namespace

// The engine over a block for one or two channels at once, each channel in its own lanes. The stages run
// one after another over a chunk of frames, so each loop carries only its own stage's recursions and the
// processor overlaps many frames. Per lane, every operation is the scalar engine's, in the scalar order.
// Each loop works on a local copy of its stage's lanes, which the compiler keeps in registers.
template <int channels, int machineWidth>
class BlockKernel
{
public:
    QUILLON_LANES_INLINE static void process(Engine* const* engines, const float* const* inputs,
                                             float* const* outputs, int numSamples)
    {
        BlockKernel kernel(engines);
        for (int offset = 0; offset < numSamples; offset += chunkFrames)
            kernel.runChunk(inputs, outputs, offset, std::min(chunkFrames, numSamples - offset));
        kernel.transferState(Scatter{});
    }

private:
    // Lane k of every group belongs to channel k % channels. A pair holds the channels' values repeated
    // over four lanes, the narrowest vector, so that it takes memory operands and halves fold into it.
    template <int n>
    using V = lanes::Lanes<n, machineWidth>;
    static constexpr int pairLanes = 4;
    static constexpr int phaseLanes = 4 * channels;
    static constexpr int bandLanes = bandCount * channels;
    using Pair = V<pairLanes>;     // the channels, repeated
    using Branches = V<pairLanes>; // half-band branch A, then B (repeated for one channel)
    using Phases = V<phaseLanes>;  // the two splits' branches: A of a, A of b, B of a, B of b
    using Bands = V<bandLanes>;    // band by band
    static constexpr unsigned allActive = (1u << channels) - 1;

    template <class Lane>
    struct BiquadLanes
    {
        Lane b0, b1, b2, a1, a2, x1, x2, y1, y2;

        QUILLON_LANES_INLINE Lane process(const Lane& x)
        {
            const Lane y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };

    // Both allpass sections of a half-band branch, lane by lane.
    template <class Lane>
    struct BranchLanes
    {
        Lane coefficient1, xPrev1, yPrev1, coefficient2, xPrev2, yPrev2;

        QUILLON_LANES_INLINE Lane process(const Lane& v)
        {
            const Lane y1 = xPrev1 + coefficient1 * (v - yPrev1);
            xPrev1 = v;
            yPrev1 = y1;
            const Lane y2 = xPrev2 + coefficient2 * (y1 - yPrev2);
            xPrev2 = y1;
            yPrev2 = y2;
            return y2;
        }
    };

    // The smoothed controls of the frame: input gain, makeup gain and drive amount.
    struct Controls
    {
        Pair input, makeup, amount;
    };

    struct FrontLanes
    {
        Controls current;
        Pair windowPeak, gateGain;
        BiquadLanes<Pair> lowMidCut;
    };

    struct FrontConstants
    {
        Controls target;
        Pair smoothingStep;
    };

    struct BandLanes
    {
        BiquadLanes<Bands> filters;
        Bands peak, hold1, hold2, gain, drive, bias, tone, mixGain, mixWeight;
    };

    struct BandConstants
    {
        Bands attack, release, driveTarget, biasTarget, toneTarget, smoothingStep, holdDecay, baseWeights;
        lanes::LaneMask<bandLanes, machineWidth> airLanes;
    };

    struct DrivePre
    {
        BiquadLanes<Pair> highPass, dip;
        Pair character, characterTarget, characterStep, levelGain;
    };

    struct DriveNetwork
    {
        BranchLanes<Branches> sideSplit, sideJoin;
        BranchLanes<Phases> phaseSplit, phaseJoin;
    };

    struct DrivePost
    {
        BiquadLanes<Pair> lowPass, allPass, highPass;
    };

    // Only lanes, so that an inactive channel's lanes can be restored wholesale: float k of this record
    // belongs to channel k % channels.
    struct DriveLanes
    {
        DrivePre pre;
        DriveNetwork network;
        DrivePost post;
    };
    static_assert(sizeof(DriveLanes) % (channels * sizeof(float)) == 0);

    struct LevelerLanes
    {
        Pair state, peak, hold1, hold2, gain;
    };

    struct LevelerConstants
    {
        Pair step, attack, release, holdDecay;
    };

    // The waveshaper's factors: drive for values from 0 up and below 0, and the output scale.
    struct ShaperFactors
    {
        Phases positive, negative, scale;
    };

    // --- moving state between the engines and the lanes ---

    // Lane k of a vector of `groups` groups (bands, branches) belongs to group (k / channels) % groups.
    struct Gather
    {
        template <int n, class Field>
        void operator()(V<n>& lanes, Field field, int groups = 1) const
        {
            float values[n];
            for (int lane = 0; lane < n; ++lane)
                values[lane] = field((lane / channels) % groups, lane % channels);
            lanes = lanes::load<n, machineWidth>(values);
        }
    };

    struct Scatter
    {
        template <int n, class Field>
        void operator()(const V<n>& lanes, Field field, int groups = 1) const
        {
            float values[n];
            lanes::store(values, lanes);
            for (int lane = 0; lane < n; ++lane)
                field((lane / channels) % groups, lane % channels) = values[lane];
        }
    };

    template <class Move, class Lane, class BiquadOf>
    static void moveBiquadState(Move move, BiquadLanes<Lane>& lanes, BiquadOf biquadOf, int groups = 1)
    {
        move(
            lanes.x1, [&](int group, int channel) -> float& { return biquadOf(group, channel).x1; }, groups);
        move(
            lanes.x2, [&](int group, int channel) -> float& { return biquadOf(group, channel).x2; }, groups);
        move(
            lanes.y1, [&](int group, int channel) -> float& { return biquadOf(group, channel).y1; }, groups);
        move(
            lanes.y2, [&](int group, int channel) -> float& { return biquadOf(group, channel).y2; }, groups);
    }

    template <class Lane, class BiquadOf>
    static void gatherCoefficients(BiquadLanes<Lane>& lanes, BiquadOf biquadOf, int groups = 1)
    {
        const Gather gather;
        gather(
            lanes.b0, [&](int group, int channel) -> float& { return biquadOf(group, channel).b0; }, groups);
        gather(
            lanes.b1, [&](int group, int channel) -> float& { return biquadOf(group, channel).b1; }, groups);
        gather(
            lanes.b2, [&](int group, int channel) -> float& { return biquadOf(group, channel).b2; }, groups);
        gather(
            lanes.a1, [&](int group, int channel) -> float& { return biquadOf(group, channel).a1; }, groups);
        gather(
            lanes.a2, [&](int group, int channel) -> float& { return biquadOf(group, channel).a2; }, groups);
    }

    struct Sections
    {
        AllpassSection& first;
        AllpassSection& second;
    };

    // Lane groups of a two-lane unit: branch A, then branch B.
    static Sections branchOf(HalfBand& unit, int group)
    {
        return group == 0 ? Sections{unit.branchA1, unit.branchA2} : Sections{unit.branchB1, unit.branchB2};
    }

    // Lane groups of two units side by side: A of the first, A of the second, B of the first, B of the
    // second.
    static Sections branchOf(HalfBand& first, HalfBand& second, int group)
    {
        return branchOf(group % 2 == 0 ? first : second, group / 2);
    }

    template <class Move, class Lane, class SectionsOf>
    static void moveBranchState(Move move, BranchLanes<Lane>& lanes, SectionsOf sectionsOf, int groups)
    {
        move(
            lanes.xPrev1,
            [&](int group, int channel) -> float& { return sectionsOf(group, channel).first.xPrev; }, groups);
        move(
            lanes.yPrev1,
            [&](int group, int channel) -> float& { return sectionsOf(group, channel).first.yPrev; }, groups);
        move(
            lanes.xPrev2,
            [&](int group, int channel) -> float& { return sectionsOf(group, channel).second.xPrev; },
            groups);
        move(
            lanes.yPrev2,
            [&](int group, int channel) -> float& { return sectionsOf(group, channel).second.yPrev; },
            groups);
    }

    template <class Lane, class SectionsOf>
    static void gatherBranchCoefficients(BranchLanes<Lane>& lanes, SectionsOf sectionsOf, int groups)
    {
        const Gather gather;
        gather(
            lanes.coefficient1,
            [&](int group, int channel) -> float& { return sectionsOf(group, channel).first.coefficient; },
            groups);
        gather(
            lanes.coefficient2,
            [&](int group, int channel) -> float& { return sectionsOf(group, channel).second.coefficient; },
            groups);
    }

    Engine& engineOf(int channel) const { return *engines[channel]; }

    BandCell& bandCellOf(int band, int channel) const
    {
        return engineOf(channel).bandDynamics.cells[static_cast<std::size_t>(band)];
    }

    Biquad& bandFilterOf(int band, int channel) const
    {
        return engineOf(channel).toneBands.bandFilters[static_cast<std::size_t>(band)];
    }

    template <class Move>
    void transferState(Move move)
    {
        move(front.current.input,
             [&](int, int channel) -> float& { return engineOf(channel).inputGain.current; });
        move(front.current.makeup,
             [&](int, int channel) -> float& { return engineOf(channel).makeupGain.current; });
        move(front.current.amount,
             [&](int, int channel) -> float& { return engineOf(channel).driveAmount.current; });
        move(front.windowPeak, [&](int, int channel) -> float& { return engineOf(channel).gate.windowPeak; });
        move(front.gateGain, [&](int, int channel) -> float& { return engineOf(channel).gate.gain; });
        moveBiquadState(move, front.lowMidCut,
                        [&](int, int channel) -> Biquad& { return engineOf(channel).toneBands.lowMidCut; });

        moveBiquadState(
            move, bands.filters,
            [&](int band, int channel) -> Biquad& { return bandFilterOf(band, channel); }, bandCount);
        move(
            bands.peak, [&](int band, int channel) -> float& { return bandCellOf(band, channel).cell.peak; },
            bandCount);
        move(
            bands.hold1,
            [&](int band, int channel) -> float& { return bandCellOf(band, channel).cell.hold1; }, bandCount);
        move(
            bands.hold2,
            [&](int band, int channel) -> float& { return bandCellOf(band, channel).cell.hold2; }, bandCount);
        move(
            bands.gain, [&](int band, int channel) -> float& { return bandCellOf(band, channel).cell.gain; },
            bandCount);
        move(
            bands.drive,
            [&](int band, int channel) -> float& { return bandCellOf(band, channel).drive.current; },
            bandCount);
        move(
            bands.bias,
            [&](int band, int channel) -> float& { return bandCellOf(band, channel).bias.current; },
            bandCount);
        move(
            bands.tone,
            [&](int band, int channel) -> float&
            { return engineOf(channel).toneBands.toneGains[static_cast<std::size_t>(band)].current; },
            bandCount);
        move(dcState, [&](int, int channel) -> float& { return engineOf(channel).toneBands.dcState; });

        if (driveInUse)
        {
            auto driveOf = [&](int channel) -> Drive& { return engineOf(channel).drive; };
            moveBiquadState(move, drive.pre.highPass,
                            [&](int, int channel) -> Biquad& { return driveOf(channel).preHighPass; });
            moveBiquadState(move, drive.pre.dip,
                            [&](int, int channel) -> Biquad& { return driveOf(channel).preDip; });
            move(drive.pre.character,
                 [&](int, int channel) -> float& { return driveOf(channel).character.current; });
            move(drive.pre.levelGain, [&](int, int channel) -> float& { return driveOf(channel).levelGain; });
            moveBranchState(
                move, drive.network.sideSplit,
                [&](int group, int channel) { return branchOf(driveOf(channel).sideSplit, group); }, 2);
            moveBranchState(
                move, drive.network.sideJoin,
                [&](int group, int channel) { return branchOf(driveOf(channel).sideJoin, group); }, 2);
            moveBranchState(
                move, drive.network.phaseSplit,
                [&](int group, int channel)
                { return branchOf(driveOf(channel).phaseASplit, driveOf(channel).phaseBSplit, group); },
                4);
            moveBranchState(
                move, drive.network.phaseJoin,
                [&](int group, int channel)
                { return branchOf(driveOf(channel).phaseAJoin, driveOf(channel).phaseBJoin, group); },
                4);
            moveBiquadState(move, drive.post.lowPass,
                            [&](int, int channel) -> Biquad& { return driveOf(channel).postLowPass; });
            moveBiquadState(move, drive.post.allPass,
                            [&](int, int channel) -> Biquad& { return driveOf(channel).postAllPass; });
            moveBiquadState(move, drive.post.highPass,
                            [&](int, int channel) -> Biquad& { return driveOf(channel).postHighPass; });
        }

        auto levelerOf = [&](int channel) -> Leveler& { return engineOf(channel).leveler; };
        move(leveler.state, [&](int, int channel) -> float& { return levelerOf(channel).detectorState; });
        move(leveler.peak, [&](int, int channel) -> float& { return levelerOf(channel).cell.peak; });
        move(leveler.hold1, [&](int, int channel) -> float& { return levelerOf(channel).cell.hold1; });
        move(leveler.hold2, [&](int, int channel) -> float& { return levelerOf(channel).cell.hold2; });
        move(leveler.gain, [&](int, int channel) -> float& { return levelerOf(channel).cell.gain; });

        if constexpr (std::is_same_v<Move, Scatter>)
        {
            for (int channel = 0; channel < channels; ++channel)
            {
                engineOf(channel).gate.counter = gateCounter[channel];
                engineOf(channel).toneBands.lowMidCounter = lowMidCounter[channel];
                engineOf(channel).drive.counter = levelCounter[channel];
            }
        }
    }

    void gatherConstants()
    {
        const Gather gather;
        gather(frontConstants.smoothingStep,
               [&](int, int channel) -> float& { return engineOf(channel).coefficients.smoothingStep; });
        gather(frontConstants.target.input,
               [&](int, int channel) -> float& { return engineOf(channel).inputGain.target; });
        gather(frontConstants.target.makeup,
               [&](int, int channel) -> float& { return engineOf(channel).makeupGain.target; });
        gather(frontConstants.target.amount,
               [&](int, int channel) -> float& { return engineOf(channel).driveAmount.target; });
        gatherCoefficients(front.lowMidCut,
                           [&](int, int channel) -> Biquad&
                           { return engineOf(channel).toneBands.lowMidCut; });

        gatherCoefficients(
            bands.filters, [&](int band, int channel) -> Biquad& { return bandFilterOf(band, channel); },
            bandCount);
        gather(
            bandConstants.attack,
            [&](int band, int channel) -> float& { return bandCellOf(band, channel).cell.attack; },
            bandCount);
        gather(
            bandConstants.release,
            [&](int band, int channel) -> float& { return bandCellOf(band, channel).cell.release; },
            bandCount);
        gather(
            bandConstants.driveTarget,
            [&](int band, int channel) -> float& { return bandCellOf(band, channel).drive.target; },
            bandCount);
        gather(
            bandConstants.biasTarget,
            [&](int band, int channel) -> float& { return bandCellOf(band, channel).bias.target; },
            bandCount);
        gather(
            bandConstants.toneTarget,
            [&](int band, int channel) -> float&
            { return engineOf(channel).toneBands.toneGains[static_cast<std::size_t>(band)].target; },
            bandCount);
        gather(bandConstants.smoothingStep,
               [&](int, int channel) -> float& { return engineOf(channel).coefficients.smoothingStep; });
        gather(bandConstants.holdDecay,
               [&](int, int channel) -> float& { return engineOf(channel).coefficients.holdDecay; });

        // Mix weights per band; the Air band's weight follows its gain and is set with it.
        constexpr float weights[bandCount] = {0.708f, 1.0f, 1.0f, 1.0f, 1.19f, 1.41f, 1.68f, 0.0f};
        gather(
            bandConstants.baseWeights, [&](int band, int) { return weights[band]; }, bandCount);
        Bands air;
        gather(
            air, [&](int band, int) { return band == bandCount - 1 ? 1.0f : 0.0f; }, bandCount);
        bandConstants.airLanes = air > 0.0f;

        gather(dcCoefficient,
               [&](int, int channel) -> float& { return engineOf(channel).toneBands.dcCoefficient; });

        if (driveInUse)
        {
            auto driveOf = [&](int channel) -> Drive& { return engineOf(channel).drive; };
            gatherCoefficients(drive.pre.highPass,
                               [&](int, int channel) -> Biquad& { return driveOf(channel).preHighPass; });
            gatherCoefficients(drive.pre.dip,
                               [&](int, int channel) -> Biquad& { return driveOf(channel).preDip; });
            gather(drive.pre.characterTarget,
                   [&](int, int channel) -> float& { return driveOf(channel).character.target; });
            gather(drive.pre.characterStep,
                   [&](int, int channel) -> float& { return driveOf(channel).characterStep; });
            gatherBranchCoefficients(
                drive.network.sideSplit,
                [&](int group, int channel) { return branchOf(driveOf(channel).sideSplit, group); }, 2);
            gatherBranchCoefficients(
                drive.network.sideJoin,
                [&](int group, int channel) { return branchOf(driveOf(channel).sideJoin, group); }, 2);
            gatherBranchCoefficients(
                drive.network.phaseSplit,
                [&](int group, int channel)
                { return branchOf(driveOf(channel).phaseASplit, driveOf(channel).phaseBSplit, group); },
                4);
            gatherBranchCoefficients(
                drive.network.phaseJoin,
                [&](int group, int channel)
                { return branchOf(driveOf(channel).phaseAJoin, driveOf(channel).phaseBJoin, group); },
                4);
            gatherCoefficients(drive.post.lowPass,
                               [&](int, int channel) -> Biquad& { return driveOf(channel).postLowPass; });
            gatherCoefficients(drive.post.allPass,
                               [&](int, int channel) -> Biquad& { return driveOf(channel).postAllPass; });
            gatherCoefficients(drive.post.highPass,
                               [&](int, int channel) -> Biquad& { return driveOf(channel).postHighPass; });
        }

        auto levelerOf = [&](int channel) -> Leveler& { return engineOf(channel).leveler; };
        gather(levelerConstants.step,
               [&](int, int channel) -> float& { return levelerOf(channel).detectorStep; });
        gather(levelerConstants.attack,
               [&](int, int channel) -> float& { return levelerOf(channel).cell.attack; });
        gather(levelerConstants.release,
               [&](int, int channel) -> float& { return levelerOf(channel).cell.release; });
        gather(levelerConstants.holdDecay,
               [&](int, int channel) -> float& { return engineOf(channel).coefficients.holdDecay; });
    }

    explicit BlockKernel(Engine* const* engineList)
    {
        for (int channel = 0; channel < channels; ++channel)
        {
            engines[channel] = engineList[channel];
            const Engine& engine = *engines[channel];
            gateCounter[channel] = engine.gate.counter;
            lowMidCounter[channel] = engine.toneBands.lowMidCounter;
            levelCounter[channel] = engine.drive.counter;
            // The drive's state is moved only when the stage may run in this block.
            driveInUse =
                driveInUse || !(engine.driveAmount.current == 0.0f && engine.driveAmount.target <= 0.0f);
        }
        gatherConstants();
        transferState(Gather{});

        // A smoother whose next step changes nothing stays where it is for the whole block.
        Controls stepped = front.current;
        stepControls(stepped, frontConstants);
        controlsSettled = lanes::sameBits(stepped.input, front.current.input) &&
                          lanes::sameBits(stepped.makeup, front.current.makeup) &&
                          lanes::sameBits(stepped.amount, front.current.amount);
        settledActivity = activityBits(front.current.amount);

        toneSettled = lanes::sameBits(
            smoothed(bands.tone, bandConstants.toneTarget, bandConstants.smoothingStep), bands.tone);
        dynamicsSettled =
            lanes::sameBits(smoothed(bands.drive, bandConstants.driveTarget, bandConstants.smoothingStep),
                            bands.drive) &&
            lanes::sameBits(smoothed(bands.bias, bandConstants.biasTarget, bandConstants.smoothingStep),
                            bands.bias);
        updateMixWeights(bands, bandConstants);

        if (driveInUse)
        {
            characterSettled = lanes::sameBits(
                smoothed(drive.pre.character, drive.pre.characterTarget, drive.pre.characterStep),
                drive.pre.character);
            settledShaper = shaperFactors(front.current.amount, drive.pre.character);
        }
    }

    // --- the arithmetic, lane for lane as in the scalar stages ---

    template <class Lane>
    QUILLON_LANES_INLINE static Lane smoothed(const Lane& current, const Lane& target, const Lane& step)
    {
        return current + (target - current) * step;
    }

    QUILLON_LANES_INLINE static void stepControls(Controls& current, const FrontConstants& constants)
    {
        current.input = smoothed(current.input, constants.target.input, constants.smoothingStep);
        current.makeup = smoothed(current.makeup, constants.target.makeup, constants.smoothingStep);
        current.amount = smoothed(current.amount, constants.target.amount, constants.smoothingStep);
        // A fading drive switches its stage off cleanly.
        current.amount = lanes::select((current.amount < 0.0001f) & (constants.target.amount <= 0.0f), 0.0f,
                                       current.amount);
    }

    // GainCell::step; the band cells' bias is smoothed per lane, the leveler's is a constant.
    template <class Lane, class Bias>
    QUILLON_LANES_INLINE static Lane
    stepCell(Lane& cellPeak, Lane& cellHold1, Lane& cellHold2, const Lane& detector, const Lane& cellAttack,
             const Lane& cellRelease, const Lane& decay, const Bias& cellBias)
    {
        cellPeak =
            detector + (cellPeak - detector) * lanes::select(detector > cellPeak, cellAttack, cellRelease);
        const Lane p = lanes::maxOf(cellPeak, 0.0f);
        cellHold1 = lanes::select(p > cellHold1, p, p + (cellHold1 - p) * decay);
        const Lane q = lanes::maxOf(cellHold1, 0.0f);
        cellHold2 = lanes::select(q > cellHold2, q, q + (cellHold2 - q) * decay);
        return 1.0f / (cellBias + cellHold2);
    }

    // The tone gains and weights as the band mix applies them: W * (G * (b * e)) is every band's term,
    // with W = 1 for bands 1 to 3 and, for Air, G = 1 and W its gain-dependent weight.
    QUILLON_LANES_INLINE static void updateMixWeights(BandLanes& state, const BandConstants& constants)
    {
        const Bands airWeight =
            1.68f * lanes::minOf(state.tone, 1.0f) + 5.0f * lanes::maxOf(state.tone - 1.0f, 0.0f);
        state.mixGain = lanes::select(constants.airLanes, 1.0f, state.tone);
        state.mixWeight = lanes::select(constants.airLanes, airWeight, constants.baseWeights);
    }

    QUILLON_LANES_INLINE static ShaperFactors shaperFactors(const Pair& amount, const Pair& character)
    {
        // The sign of the shaped value picks one of two drives: 1 + C * 1 or 1 + C * -1.
        const Pair positive = 800.0f * amount * (1.0f + character * 1.0f);
        const Pair negative = 800.0f * amount * (1.0f + character * -1.0f);
        const Pair scale = 0.0675f + 0.0225f * amount;
        return {lanes::repeat<phaseLanes>(positive), lanes::repeat<phaseLanes>(negative),
                lanes::repeat<phaseLanes>(scale)};
    }

    QUILLON_LANES_INLINE static Phases shape(const Phases& v, const ShaperFactors& factors)
    {
        Phases w = v * lanes::select(v >= 0.0f, factors.positive, factors.negative);
        w = lanes::clampTo(w, -3.0f, 3.0f);
        const Phases w2 = w * w;
        return (w * (w2 + 27.0f) / (9.0f * w2 + 27.0f)) * halfPi * factors.scale;
    }

    QUILLON_LANES_INLINE static void stepCharacter(DrivePre& pre)
    {
        pre.character = smoothed(pre.character, pre.characterTarget, pre.characterStep);
    }

    QUILLON_LANES_INLINE static Pair preFilter(DrivePre& pre, const Pair& x)
    {
        return pre.dip.process(pre.highPass.process(x));
    }

    // Up by two, shape at four times the rate, and back down: the side signal's resampling network.
    QUILLON_LANES_INLINE static Pair network(DriveNetwork& units, const Pair& u, const ShaperFactors& factors)
    {
        // A pair already reads as [u, u] for the two branches of one unit.
        const Branches phases = units.sideSplit.process(u);
        const Phases split = units.phaseSplit.process(lanes::repeat<phaseLanes>(phases));
        const Phases joined = units.phaseJoin.process(shape(split, factors));
        return joinSide(units.sideJoin.process(joinPhases(joined)));
    }

    QUILLON_LANES_INLINE static Pair postFilter(DrivePost& post, const Pair& y)
    {
        return post.highPass.process(post.allPass.process(post.lowPass.process(y)));
    }

    // A half-band join, (A(p) + B(q)) / 2, of the two phase units: A lanes first, B lanes 2 * channels on.
    QUILLON_LANES_INLINE static Branches joinPhases(const Phases& v)
    {
        if constexpr (phaseLanes > pairLanes)
            return (lanes::lowHalf(v) + lanes::highHalf(v)) / 2.0f;
        else
            return (v + lanes::swapLanes<2 * channels>(v)) / 2.0f;
    }

    // The same join of the side unit, whose B lanes are `channels` on, giving the pair repeated.
    QUILLON_LANES_INLINE static Pair joinSide(const Branches& v)
    {
        return (v + lanes::swapLanes<channels>(v)) / 2.0f;
    }

    QUILLON_LANES_INLINE static Pair loadPair(const float* trace, int frame)
    {
        return lanes::load<pairLanes, machineWidth>(trace + frame * pairLanes);
    }

    QUILLON_LANES_INLINE static void storePair(float* trace, int frame, const Pair& value)
    {
        lanes::store(trace + frame * pairLanes, value);
    }

    // Calls body(std::integral_constant<int, channel>) for each channel. Lanes are only ever picked by
    // constant indices, which lets the compiler keep the stages' lanes in registers.
    template <class Body>
    QUILLON_LANES_INLINE static void forEachChannel(Body&& body)
    {
        [&]<int... channel>(std::integer_sequence<int, channel...>) QUILLON_LANES_LAMBDA
        {
            (body(std::integral_constant<int, channel>{}), ...);
        }
        (std::make_integer_sequence<int, channels>{});
    }

    // Sets a channel in every lane that repeats it.
    template <int n, int channel>
    QUILLON_LANES_INLINE static void setChannel(V<n>& lanes, std::integral_constant<int, channel>,
                                                float value)
    {
        [&]<int... repeat>(std::integer_sequence<int, repeat...>) QUILLON_LANES_LAMBDA
        {
            (lanes::setLane(lanes, channel + repeat * channels, value), ...);
        }
        (std::make_integer_sequence<int, n / channels>{});
    }

    // --- per-frame values, constant while their smoother is settled ---

    QUILLON_LANES_INLINE Pair makeupAt(int frame, const Pair& settled) const
    {
        return controlsSettled ? settled : loadPair(makeupTrace, frame);
    }

    QUILLON_LANES_INLINE Pair amountAt(int frame) const
    {
        return controlsSettled ? front.current.amount : loadPair(amountTrace, frame);
    }

    QUILLON_LANES_INLINE ShaperFactors shaperAt(int frame, const ShaperFactors& settled) const
    {
        if (controlsSettled && characterSettled)
            return settled;
        return shaperFactors(amountAt(frame),
                             characterSettled ? drive.pre.character : loadPair(characterTrace, frame));
    }

    static unsigned activityBits(const Pair& amount)
    {
        unsigned bits = 0;
        forEachChannel([&](auto channel) QUILLON_LANES_LAMBDA
                       { bits |= lanes::lane(amount, channel) > 0.0f ? 1u << channel : 0u; });
        return bits;
    }

    unsigned activityAt(int frame) const { return controlsSettled ? settledActivity : activity[frame]; }

    // --- the stages over one chunk ---

    QUILLON_LANES_INLINE void runChunk(const float* const* inputs, float* const* outputs, int offset,
                                       int frames)
    {
        runFront(inputs, offset, frames);
        runBands(frames);
        switch (driveActivity(frames))
        {
            case DriveActivity::all:
                runMix<true>(frames);
                runNetwork(frames);
                runOutput<true>(outputs, offset, frames);
                break;
            case DriveActivity::mixed:
                runMix<false>(frames);
                runDriveFrames(frames);
                runOutput<false>(outputs, offset, frames);
                break;
            case DriveActivity::none:
                runMix<false>(frames);
                runOutput<false>(outputs, offset, frames);
                break;
        }
    }

    DriveActivity driveActivity(int frames) const
    {
        unsigned any = 0;
        unsigned every = allActive;
        for (int frame = 0; frame < frames; ++frame)
        {
            any |= activityAt(frame);
            every &= activityAt(frame);
        }
        return any == 0             ? DriveActivity::none
               : every == allActive ? DriveActivity::all
                                    : DriveActivity::mixed;
    }

    // Smoothed controls, input gain, gate and the low-mid cut.
    QUILLON_LANES_INLINE void runFront(const float* const* inputs, int offset, int frames)
    {
        int gateNext[channels];
        int lowMidNext[channels];
        for (int channel = 0; channel < channels; ++channel)
        {
            gateNext[channel] = firstFiring(gateCounter[channel], 9);
            lowMidNext[channel] = firstFiring(lowMidCounter[channel], 15);
        }
        int nextEvent = earliest(gateNext, lowMidNext);

        FrontLanes state = front;
        const FrontConstants constants = frontConstants;
        const bool settled = controlsSettled;
        for (int frame = 0; frame < frames; ++frame)
        {
            if (!settled)
            {
                stepControls(state.current, constants);
                storePair(makeupTrace, frame, state.current.makeup);
                storePair(amountTrace, frame, state.current.amount);
                activity[frame] = static_cast<std::uint8_t>(activityBits(state.current.amount));
            }

            float samples[channels];
            forEachChannel([&](auto channel) QUILLON_LANES_LAMBDA
                           { samples[channel] = inputs[channel][offset + frame]; });
            const Pair x =
                lanes::loadRepeated<pairLanes, channels, machineWidth>(samples) * state.current.input;
            state.windowPeak = lanes::maxOf(state.windowPeak, lanes::absOf(x));

            if (frame == nextEvent)
            {
                forEachChannel(
                    [&](auto channel) QUILLON_LANES_LAMBDA
                    {
                        if (gateNext[channel] == frame)
                        {
                            evaluateGate(state, channel);
                            gateNext[channel] += 10;
                        }
                        if (lowMidNext[channel] == frame)
                        {
                            stepLowMidCut(state, channel);
                            lowMidNext[channel] += 16;
                        }
                    });
                nextEvent = earliest(gateNext, lowMidNext);
            }

            storePair(cut, frame, state.lowMidCut.process(x * state.gateGain));
        }
        front = state;

        for (int channel = 0; channel < channels; ++channel)
        {
            gateCounter[channel] = counterAfter(gateCounter[channel], 9, frames);
            lowMidCounter[channel] = counterAfter(lowMidCounter[channel], 15, frames);
        }
    }

    static int earliest(const int (&first)[channels], const int (&second)[channels])
    {
        int next = first[0];
        for (int channel = 0; channel < channels; ++channel)
            next = std::min({next, first[channel], second[channel]});
        return next;
    }

    template <class Channel>
    QUILLON_LANES_INLINE void evaluateGate(FrontLanes& state, Channel channel) const
    {
        Engine& engine = engineOf(channel);
        engine.gate.windowPeak = lanes::lane(state.windowPeak, channel);
        engine.gate.evaluate(engine.coefficients.gateSlowDecay, engine.coefficients.gateFastDecay);
        setChannel(state.gateGain, channel, engine.gate.gain);
        setChannel(state.windowPeak, channel, engine.gate.windowPeak);
    }

    template <class Channel>
    QUILLON_LANES_INLINE void stepLowMidCut(FrontLanes& state, Channel channel) const
    {
        Engine& engine = engineOf(channel);
        ToneBands& toneBands = engine.toneBands;
        toneBands.lowMidCounter = 15;
        toneBands.stepLowMidCut(engine.sampleRate);
        const Biquad& designed = toneBands.lowMidCut;
        setChannel(state.lowMidCut.b0, channel, designed.b0);
        setChannel(state.lowMidCut.b1, channel, designed.b1);
        setChannel(state.lowMidCut.b2, channel, designed.b2);
        setChannel(state.lowMidCut.a1, channel, designed.a1);
        setChannel(state.lowMidCut.a2, channel, designed.a2);
    }

    // Band-passes, their compressors and each band's weighted term of the mix.
    QUILLON_LANES_INLINE void runBands(int frames)
    {
        BandLanes state = bands;
        const BandConstants constants = bandConstants;
        const bool toneMoves = !toneSettled;
        const bool dynamicsMove = !dynamicsSettled;
        for (int frame = 0; frame < frames; ++frame)
        {
            if (toneMoves)
                state.tone = smoothed(state.tone, constants.toneTarget, constants.smoothingStep);
            const Bands b = state.filters.process(lanes::repeat<bandLanes>(loadPair(cut, frame)));
            if (dynamicsMove)
            {
                state.drive = smoothed(state.drive, constants.driveTarget, constants.smoothingStep);
                state.bias = smoothed(state.bias, constants.biasTarget, constants.smoothingStep);
            }
            const Bands detector = lanes::maxOf(lanes::absOf(b) * state.drive, 0.0f);
            state.gain = stepCell(state.peak, state.hold1, state.hold2, detector, constants.attack,
                                  constants.release, constants.holdDecay, state.bias);
            if (toneMoves)
                updateMixWeights(state, constants);
            lanes::store(terms + frame * bandLanes, state.mixWeight * (state.mixGain * (b * state.gain)));
            lanes::store(bandOutputs + frame * bandLanes, b);
        }
        bands = state;
    }

    QUILLON_LANES_INLINE Pair termOf(int frame, int band) const
    {
        return lanes::loadRepeated<pairLanes, channels, machineWidth>(terms + frame * bandLanes +
                                                                      band * channels);
    }

    QUILLON_LANES_INLINE Pair bandOf(int frame, int band) const
    {
        return lanes::loadRepeated<pairLanes, channels, machineWidth>(bandOutputs + frame * bandLanes +
                                                                      band * channels);
    }

    // The band sum in its fixed order with the three corrections, the DC blocker and, when the drive runs
    // on every frame, the drive's input filters and level.
    template <bool withDrive>
    QUILLON_LANES_INLINE void runMix(int frames)
    {
        int levelNext[channels];
        for (int channel = 0; channel < channels; ++channel)
            levelNext[channel] = firstLevelFiring(levelCounter[channel]);
        int nextEvent = *std::min_element(levelNext, levelNext + channels);

        Pair dc = dcState;
        const Pair coefficient = dcCoefficient;
        DrivePre pre = drive.pre;
        const bool characterMoves = !characterSettled;
        for (int frame = 0; frame < frames; ++frame)
        {
            Pair sum = termOf(frame, 0) + (-0.25f * bandOf(frame, 1));
            sum = sum + termOf(frame, 1);
            sum = sum + termOf(frame, 2);
            sum = sum + termOf(frame, 3);
            sum = sum + (termOf(frame, 4) + (-0.25f * bandOf(frame, 3)));
            sum = sum + (termOf(frame, 5) + (-0.75f * bandOf(frame, 4)));
            sum = sum + termOf(frame, 6);
            sum = sum + termOf(frame, 7);
            dc = dc + (sum - dc) * coefficient;
            const Pair x = sum - dc;
            storePair(mixed, frame, x);

            if constexpr (withDrive)
            {
                if (characterMoves)
                {
                    stepCharacter(pre);
                    storePair(characterTrace, frame, pre.character);
                }
                const Pair p = preFilter(pre, x);
                if (frame == nextEvent)
                {
                    forEachChannel(
                        [&](auto channel) QUILLON_LANES_LAMBDA
                        {
                            if (levelNext[channel] == frame)
                            {
                                detectLevel(pre, channel, p, frame);
                                levelNext[channel] += levelPeriod;
                            }
                        });
                    nextEvent = *std::min_element(levelNext, levelNext + channels);
                }
                storePair(side, frame, p * pre.levelGain);
            }
        }
        dcState = dc;

        if constexpr (withDrive)
        {
            drive.pre = pre;
            for (int channel = 0; channel < channels; ++channel)
                levelCounter[channel] = (levelCounter[channel] + frames) % levelPeriod;
        }
    }

    template <class Channel>
    QUILLON_LANES_INLINE void detectLevel(DrivePre& pre, Channel channel, const Pair& p, int frame) const
    {
        Engine& engine = engineOf(channel);
        engine.drive.detectLevel(lanes::lane(p, channel), lanes::lane(amountAt(frame), channel),
                                 engine.coefficients.levelDetectorStep);
        setChannel(pre.levelGain, channel, engine.drive.levelGain);
    }

    QUILLON_LANES_INLINE void runNetwork(int frames)
    {
        DriveNetwork units = drive.network;
        const ShaperFactors settled = settledShaper;
        for (int frame = 0; frame < frames; ++frame)
            storePair(sideOutputs, frame, network(units, loadPair(side, frame), shaperAt(frame, settled)));
        drive.network = units;
    }

    // Frames on which the drive runs for some channels only: the whole stage, frame by frame, with the
    // lanes of resting channels put back afterwards, as their stage does not move.
    QUILLON_LANES_INLINE void runDriveFrames(int frames)
    {
        for (int frame = 0; frame < frames; ++frame)
        {
            const unsigned active = activityAt(frame);
            if (active == 0)
                continue;
            const DriveLanes before = drive;

            stepCharacter(drive.pre);
            storePair(characterTrace, frame, drive.pre.character);
            const Pair x = loadPair(mixed, frame);
            const Pair p = preFilter(drive.pre, x);
            forEachChannel(
                [&](auto channel) QUILLON_LANES_LAMBDA
                {
                    if ((active & (1u << channel)) == 0)
                        return;
                    if (levelCounter[channel] == 0)
                        detectLevel(drive.pre, channel, p, frame);
                    levelCounter[channel] = (levelCounter[channel] + 1) % levelPeriod;
                });
            const Pair z =
                postFilter(drive.post, network(drive.network, p * drive.pre.levelGain,
                                               shaperFactors(amountAt(frame), drive.pre.character)));

            Pair result = x + z;
            if (active != allActive)
            {
                float now[sizeof(DriveLanes) / sizeof(float)];
                float then[sizeof(DriveLanes) / sizeof(float)];
                std::memcpy(now, &drive, sizeof drive);
                std::memcpy(then, &before, sizeof before);
                for (std::size_t index = 0; index < sizeof drive / sizeof(float); ++index)
                    if ((active & (1u << (index % channels))) == 0)
                        now[index] = then[index];
                std::memcpy(&drive, now, sizeof drive);
                forEachChannel(
                    [&](auto channel) QUILLON_LANES_LAMBDA
                    {
                        if ((active & (1u << channel)) == 0)
                            setChannel(result, channel, lanes::lane(x, channel));
                    });
            }
            storePair(mixed, frame, result);
        }
    }

    // The drive's output filters and sum, the makeup gain and the leveler.
    template <bool withDrive>
    QUILLON_LANES_INLINE void runOutput(float* const* outputs, int offset, int frames)
    {
        float delayed[channels][chunkFrames];
        float incoming[channels][chunkFrames];
        for (int channel = 0; channel < channels; ++channel)
            readDelay(engineOf(channel).leveler, delayed[channel], frames);

        DrivePost post = drive.post;
        LevelerLanes state = leveler;
        const LevelerConstants constants = levelerConstants;
        const Pair settledMakeup = front.current.makeup;
        for (int frame = 0; frame < frames; ++frame)
        {
            Pair x = loadPair(mixed, frame);
            if constexpr (withDrive)
                x = x + postFilter(post, loadPair(sideOutputs, frame));
            x = x * makeupAt(frame, settledMakeup);

            state.state = state.state + (lanes::absOf(x) - state.state) * constants.step;
            const Pair detector = lanes::maxOf(state.state * Leveler::detectorDrive, 0.0f);
            state.gain = stepCell(state.peak, state.hold1, state.hold2, detector, constants.attack,
                                  constants.release, constants.holdDecay, Leveler::bias);

            forEachChannel(
                [&](auto channel) QUILLON_LANES_LAMBDA
                {
                    incoming[channel][frame] = lanes::lane(x, channel);
                    outputs[channel][offset + frame] =
                        delayed[channel][frame] * lanes::lane(state.gain, channel);
                });
        }
        leveler = state;
        if constexpr (withDrive)
            drive.post = post;

        for (int channel = 0; channel < channels; ++channel)
            writeDelay(engineOf(channel).leveler, incoming[channel], frames);
    }

    static void readDelay(const Leveler& delayLine, float* destination, int frames)
    {
        for (int frame = 0; frame < frames; ++frame)
            destination[frame] =
                delayLine
                    .delay[(delayLine.writeIndex + static_cast<std::size_t>(frame)) & (levelerLookahead - 1)];
    }

    static void writeDelay(Leveler& delayLine, const float* source, int frames)
    {
        for (int frame = 0; frame < frames; ++frame)
            delayLine
                .delay[(delayLine.writeIndex + static_cast<std::size_t>(frame)) & (levelerLookahead - 1)] =
                source[frame];
        delayLine.writeIndex =
            (delayLine.writeIndex + static_cast<std::size_t>(frames)) & (levelerLookahead - 1);
    }

    Engine* engines[channels]{};
    int gateCounter[channels]{};
    int lowMidCounter[channels]{};
    int levelCounter[channels]{};
    bool driveInUse = false;
    bool controlsSettled = false;
    bool toneSettled = false;
    bool dynamicsSettled = false;
    bool characterSettled = false;
    unsigned settledActivity = 0;

    FrontLanes front{};
    FrontConstants frontConstants{};
    BandLanes bands{};
    BandConstants bandConstants{};
    Pair dcState{}, dcCoefficient{};
    DriveLanes drive{};
    ShaperFactors settledShaper{};
    LevelerLanes leveler{};
    LevelerConstants levelerConstants{};

    // Per-frame traces of one chunk, channels interleaved.
    alignas(64) float cut[chunkFrames * pairLanes];
    alignas(64) float makeupTrace[chunkFrames * pairLanes];
    alignas(64) float amountTrace[chunkFrames * pairLanes];
    alignas(64) float characterTrace[chunkFrames * pairLanes];
    alignas(64) float terms[chunkFrames * bandLanes];
    alignas(64) float bandOutputs[chunkFrames * bandLanes];
    alignas(64) float mixed[chunkFrames * pairLanes];
    alignas(64) float side[chunkFrames * pairLanes];
    alignas(64) float sideOutputs[chunkFrames * pairLanes];
    std::uint8_t activity[chunkFrames];
};

namespace
{
template <int channels>
void processPortable(Engine* const* engines, const float* const* inputs, float* const* outputs,
                     int numSamples)
{
    BlockKernel<channels, 4>::process(engines, inputs, outputs, numSamples);
}

#if defined(__x86_64__) || defined(__i386__)
template <int channels>
[[gnu::target("avx2")]] void processAvx2(Engine* const* engines, const float* const* inputs,
                                         float* const* outputs, int numSamples)
{
    BlockKernel<channels, 8>::process(engines, inputs, outputs, numSamples);
}

template <int channels>
[[gnu::target("avx2,avx512f,avx512vl,avx512dq")]] void
processAvx512(Engine* const* engines, const float* const* inputs, float* const* outputs, int numSamples)
{
    BlockKernel<channels, 16>::process(engines, inputs, outputs, numSamples);
}
#endif

bool machineRuns(InstructionSet set)
{
    switch (set)
    {
        case InstructionSet::portable:
            return true;
#if defined(__x86_64__) || defined(__i386__)
        case InstructionSet::avx2:
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2") != 0;
        case InstructionSet::avx512:
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("avx512f") != 0 &&
                   __builtin_cpu_supports("avx512vl") != 0 && __builtin_cpu_supports("avx512dq") != 0;
#else
        case InstructionSet::avx2:
        case InstructionSet::avx512:
            return false;
#endif
    }
    return false;
}

InstructionSet bestInstructionSet()
{
    for (auto set : {InstructionSet::avx512, InstructionSet::avx2})
        if (machineRuns(set))
            return set;
    return InstructionSet::portable;
}

// Chosen once at load time, so the audio thread only reads it.
std::atomic<InstructionSet> instructionSet{bestInstructionSet()};

template <int channels>
void processChannels(Engine* const* engines, const float* const* inputs, float* const* outputs,
                     int numSamples)
{
    if (numSamples <= 0)
        return;
    switch (instructionSet.load(std::memory_order_relaxed))
    {
#if defined(__x86_64__) || defined(__i386__)
        case InstructionSet::avx512:
            processAvx512<channels>(engines, inputs, outputs, numSamples);
            return;
        case InstructionSet::avx2:
            processAvx2<channels>(engines, inputs, outputs, numSamples);
            return;
#endif
        default:
            processPortable<channels>(engines, inputs, outputs, numSamples);
            return;
    }
}
} // namespace

bool blockProcessingRunsOn(InstructionSet set)
{
    return machineRuns(set);
}

bool useBlockInstructionSet(InstructionSet set)
{
    if (!machineRuns(set))
        return false;
    instructionSet.store(set, std::memory_order_relaxed);
    return true;
}

InstructionSet blockInstructionSet()
{
    return instructionSet.load(std::memory_order_relaxed);
}

void Engine::processBlock(const float* input, float* output, int numSamples)
{
    Engine* const engines[] = {this};
    processChannels<1>(engines, &input, &output, numSamples);
}

void Engine::processStereoBlock(Engine& left, Engine& right, const float* inputLeft, const float* inputRight,
                                float* outputLeft, float* outputRight, int numSamples)
{
    Engine* const engines[] = {&left, &right};
    const float* const inputs[] = {inputLeft, inputRight};
    float* const outputs[] = {outputLeft, outputRight};
    processChannels<2>(engines, inputs, outputs, numSamples);
}

} // namespace vardoskquillon
