#pragma once

#include "Events.h"
#include "Kernels.h"
#include "Pipeline.h"
#include "engine/Engine.h"
#include "engine/Lanes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

// The block kernel's layout and schedule; KernelSet.h puts it together with its passes for each
// instruction set's translation unit.

// The kernel's wide vectors never cross a call between instruction sets (see Lanes.h); GCC reports the
// calling-convention note at the end of the translation unit, so it is silenced for the whole of it.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wpsabi"
#elif defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace vardoskquillon
{
// The engine over a block for one or two channels at once, each channel in its own lanes, which hold the
// engines' running state from block to block. Per lane, every operation is the scalar engine's, in the
// scalar order. The block is processed in chunks; each chunk in three passes (bands, mix, output), each
// pass a short pipeline of stages that works on local copies of its stages' lanes, which the compiler
// keeps in registers, and reads the constants where they are: copying those too only moved them from
// one place in memory to another on every chunk. `Set` names the instruction set and runs the passes
// compiled for it.
template <int channels, class Set>
class BlockKernel final : public LaneState
{
public:
    BlockKernel() = default;
    BlockKernel(const BlockKernel&) = delete;
    BlockKernel& operator=(const BlockKernel&) = delete;
    ~BlockKernel() override { handBack(); }

    void process(Engine* const* engineList, const float* const* inputs, float* const* outputs,
                 int numSamples) override
    {
        if (numSamples <= 0)
            return;
        if (!holds(engineList))
            takeHold(engineList);
        if (pendingSettings != 0)
        {
            gatherSettings(pendingSettings);
            pendingSettings = 0;
            stale = true;
        }
        if (stale)
            refresh();
        Set::run(*this, inputs, outputs, numSamples);
    }

    void handBack() override
    {
        if (engines[0] == nullptr)
            return;
        transferState(Scatter{});
        for (auto*& engine : engines)
        {
            engine->heldBy.holder = nullptr;
            engine = nullptr;
        }
    }

    void settingsChanged(unsigned settings) override { pendingSettings |= settings; }

    std::array<float, bandCount> bandGains(const Engine& engine) const override
    {
        float lanesOfGains[bandLanes];
        lanes::store(lanesOfGains, bands.gain);
        std::array<float, bandCount> gains{};
        const int channel = channelOf(engine);
        for (int band = 0; band < bandCount; ++band)
            gains[static_cast<std::size_t>(band)] = lanesOfGains[band * channels + channel];
        return gains;
    }

    float levelerGain(const Engine& engine) const override
    {
        float gains[pairLanes];
        lanes::store(gains, leveler.gain);
        return gains[channelOf(engine)];
    }

private:
    friend Set;
    static constexpr int machineWidth = Set::width;
    using DriveMode = blocks::DriveMode;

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
    using BiquadLanes = BiquadOf<Lane>;
    template <class Lane>
    using BranchLanes = HalfBandBranchOf<Lane>;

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
        // Zero read from memory, not a literal: std::max(x, zero) then compiles to one max instruction.
        Bands zero;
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

    struct DriveLanes
    {
        DrivePre pre;
        DriveNetwork network;
        DrivePost post;
    };

    struct LevelerLanes
    {
        Pair state, peak, hold1, hold2, gain;
    };

    struct LevelerConstants
    {
        Pair step, attack, release, holdDecay, zero;
    };

    using Shaper = ShaperFactors<Phases>;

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

    // Field i of `laneFields` holds field i of fieldsOf(group, channel) for every group and channel: both
    // are tuples of references, to the lanes and to the engines' values, in the same order.
    template <class Move, class LaneFields, class FieldsOf>
    static void moveFields(Move move, LaneFields laneFields, FieldsOf fieldsOf, int groups = 1)
    {
        [&]<std::size_t... field>(std::index_sequence<field...>)
        {
            (move(
                 std::get<field>(laneFields),
                 [&](int group, int channel) -> float& { return std::get<field>(fieldsOf(group, channel)); },
                 groups),
             ...);
        }
        (std::make_index_sequence<std::tuple_size_v<LaneFields>>{});
    }

    // Lane groups of a two-lane unit: branch A, then branch B.
    static HalfBandBranchOf<float>& branchOf(HalfBand& unit, int group)
    {
        return group == 0 ? unit.branchA : unit.branchB;
    }

    // Lane groups of two units side by side: A of the first, A of the second, B of the first, B of the
    // second.
    static HalfBandBranchOf<float>& branchOf(HalfBand& first, HalfBand& second, int group)
    {
        return branchOf(group % 2 == 0 ? first : second, group / 2);
    }

    Engine& engineOf(int channel) const { return *engines[channel]; }

    BandCell& bandCellOf(int band, int channel) const
    {
        return engineOf(channel).bandDynamics.cells[static_cast<std::size_t>(band)];
    }

    OnePoleSmoother& toneGainOf(int band, int channel) const
    {
        return engineOf(channel).toneBands.toneGains[static_cast<std::size_t>(band)];
    }

    // Calls visit(lanes, stageOf, groups) for each filter and half-band branch in use, where
    // stageOf(group, channel) is the engines' stage whose values the lanes' group holds.
    template <class Visit>
    void eachFilter(Visit&& visit)
    {
        visit(
            front.lowMidCut, [&](int, int channel) -> auto& { return engineOf(channel).toneBands.lowMidCut; },
            1);
        visit(
            bands.filters,
            [&](int band, int channel) -> auto& {
                return engineOf(channel).toneBands.bandFilters[static_cast<std::size_t>(band)];
            },
            bandCount);
        auto driveOf = [&](int channel) -> Drive& { return engineOf(channel).drive; };
        visit(
            drive.pre.highPass, [&](int, int channel) -> auto& { return driveOf(channel).preHighPass; }, 1);
        visit(
            drive.pre.dip, [&](int, int channel) -> auto& { return driveOf(channel).preDip; }, 1);
        visit(
            drive.network.sideSplit,
            [&](int group, int channel) -> auto& { return branchOf(driveOf(channel).sideSplit, group); }, 2);
        visit(
            drive.network.sideJoin,
            [&](int group, int channel) -> auto& { return branchOf(driveOf(channel).sideJoin, group); }, 2);
        visit(
            drive.network.phaseSplit,
            [&](int group, int channel) -> auto& {
                return branchOf(driveOf(channel).phaseASplit, driveOf(channel).phaseBSplit, group);
            },
            4);
        visit(
            drive.network.phaseJoin,
            [&](int group, int channel) -> auto& {
                return branchOf(driveOf(channel).phaseAJoin, driveOf(channel).phaseBJoin, group);
            },
            4);
        visit(
            drive.post.lowPass, [&](int, int channel) -> auto& { return driveOf(channel).postLowPass; }, 1);
        visit(
            drive.post.allPass, [&](int, int channel) -> auto& { return driveOf(channel).postAllPass; }, 1);
        visit(
            drive.post.highPass, [&](int, int channel) -> auto& { return driveOf(channel).postHighPass; }, 1);
    }

    // Every value that processing changes, from the engines into the lanes (Gather) or back (Scatter).
    template <class Move>
    void transferState(Move move)
    {
        eachFilter(
            [&](auto& lanes, auto stageOf, int groups)
            {
                moveFields(
                    move, lanes.state(), [&](int g, int c) { return stageOf(g, c).state(); }, groups);
            });
        moveFields(move,
                   std::tie(front.current.input, front.current.makeup, front.current.amount, front.windowPeak,
                            front.gateGain, dcState, leveler.state, leveler.peak, leveler.hold1,
                            leveler.hold2, leveler.gain),
                   [&](int, int channel)
                   {
                       Engine& engine = engineOf(channel);
                       GainCell& cell = engine.leveler.cell;
                       return std::tie(engine.inputGain.current, engine.makeupGain.current,
                                       engine.driveAmount.current, engine.gate.windowPeak, engine.gate.gain,
                                       engine.toneBands.dcState, engine.leveler.detectorState, cell.peak,
                                       cell.hold1, cell.hold2, cell.gain);
                   });
        moveFields(
            move,
            std::tie(bands.peak, bands.hold1, bands.hold2, bands.gain, bands.drive, bands.bias, bands.tone),
            [&](int band, int channel)
            {
                BandCell& cell = bandCellOf(band, channel);
                return std::tie(cell.cell.peak, cell.cell.hold1, cell.cell.hold2, cell.cell.gain,
                                cell.drive.current, cell.bias.current, toneGainOf(band, channel).current);
            },
            bandCount);
        moveFields(move, std::tie(drive.pre.character, drive.pre.levelGain),
                   [&](int, int channel)
                   {
                       Drive& stage = engineOf(channel).drive;
                       return std::tie(stage.character.current, stage.levelGain);
                   });

        for (int channel = 0; channel < channels; ++channel)
        {
            Engine& engine = engineOf(channel);
            if constexpr (std::is_same_v<Move, Scatter>)
            {
                engine.gate.counter = gateCounter[channel];
                engine.toneBands.lowMidCounter = lowMidCounter[channel];
                engine.drive.counter = levelCounter[channel];
            }
            else
            {
                gateCounter[channel] = engine.gate.counter;
                lowMidCounter[channel] = engine.toneBands.lowMidCounter;
                levelCounter[channel] = engine.drive.counter;
            }
        }
    }

    // The values that processing only reads and that change only with the sample rate.
    void gatherConstants()
    {
        const Gather gather;
        eachFilter(
            [&](auto& lanes, auto stageOf, int groups)
            {
                moveFields(
                    gather, lanes.coefficients(), [&](int g, int c) { return stageOf(g, c).coefficients(); },
                    groups);
            });
        moveFields(gather,
                   std::tie(frontConstants.smoothingStep, dcCoefficient, levelerConstants.holdDecay,
                            drive.pre.characterStep),
                   [&](int, int channel)
                   {
                       Engine& engine = engineOf(channel);
                       return std::tie(engine.coefficients.smoothingStep, engine.toneBands.dcCoefficient,
                                       engine.coefficients.holdDecay, engine.drive.characterStep);
                   });
        moveFields(
            gather, std::tie(bandConstants.smoothingStep, bandConstants.holdDecay),
            [&](int, int channel)
            {
                auto& rates = engineOf(channel).coefficients;
                return std::tie(rates.smoothingStep, rates.holdDecay);
            },
            bandCount);

        // Mix weights per band; the Air band's weight follows its gain and is set with it.
        gather(
            bandConstants.baseWeights, [&](int band, int) { return bandMixWeights[band]; }, bandCount);
        Bands air;
        gather(
            air, [&](int band, int) { return band == airBand ? 1.0f : 0.0f; }, bandCount);
        bandConstants.airLanes = air > 0.0f;
        gather(levelerConstants.zero, [](int, int) { return 0.0f; });
        gather(bandConstants.zero, [](int, int) { return 0.0f; });
    }

    // The targets and coefficients that follow the given settings (LaneState::Settings). This and the
    // other rare steps of process stay out of line, which keeps the audio thread's stack small.
    [[gnu::noinline]] void gatherSettings(unsigned settings)
    {
        const Gather gather;
        auto frontField = [&](Pair& lanes, auto field)
        {
            gather(lanes, [&](int, int channel) -> float& { return field(engineOf(channel)); });
        };
        auto bandField = [&](Bands& lanes, auto field)
        {
            gather(
                lanes, [&](int band, int channel) -> float& { return field(band, channel); }, bandCount);
        };
        if ((settings & inputGainSetting) != 0)
            frontField(frontConstants.target.input,
                       [](Engine& engine) -> float& { return engine.inputGain.target; });
        if ((settings & driveAmountSetting) != 0)
            frontField(frontConstants.target.amount,
                       [](Engine& engine) -> float& { return engine.driveAmount.target; });
        if ((settings & characterSetting) != 0)
            frontField(drive.pre.characterTarget,
                       [](Engine& engine) -> float& { return engine.drive.character.target; });
        if ((settings & toneSettings) != 0)
            bandField(bandConstants.toneTarget,
                      [&](int band, int channel) -> float& { return toneGainOf(band, channel).target; });
        if ((settings & dynamicsSettings) != 0)
        {
            moveFields(gather,
                       std::tie(frontConstants.target.makeup, levelerConstants.step, levelerConstants.attack,
                                levelerConstants.release),
                       [&](int, int channel)
                       {
                           Engine& engine = engineOf(channel);
                           Leveler& stage = engine.leveler;
                           return std::tie(engine.makeupGain.target, stage.detectorStep, stage.cell.attack,
                                           stage.cell.release);
                       });
            moveFields(
                gather,
                std::tie(bandConstants.attack, bandConstants.release, bandConstants.driveTarget,
                         bandConstants.biasTarget),
                [&](int band, int channel)
                {
                    BandCell& cell = bandCellOf(band, channel);
                    return std::tie(cell.cell.attack, cell.cell.release, cell.drive.target, cell.bias.target);
                },
                bandCount);
        }
    }

    bool holds(Engine* const* engineList) const
    {
        for (int channel = 0; channel < channels; ++channel)
            if (engines[channel] != engineList[channel])
                return false;
        return true;
    }

    int channelOf(const Engine& engine) const { return channels > 1 && engines[1] == &engine ? 1 : 0; }

    // Takes the engines' state into the lanes, from whichever lanes held it.
    [[gnu::noinline]] void takeHold(Engine* const* engineList)
    {
        for (int channel = 0; channel < channels; ++channel)
            engineList[channel]->heldBy.handBack();
        handBack();
        for (int channel = 0; channel < channels; ++channel)
        {
            engines[channel] = engineList[channel];
            engines[channel]->heldBy.holder = this;
        }
        gatherConstants();
        gatherSettings(~0u);
        pendingSettings = 0;
        transferState(Gather{});
        updateMixWeights(bands, bandConstants);
        stale = true;
    }

    // Which smoothers have settled and whether the drive may run. A smoother whose next step changes
    // nothing stays where it is, so this is looked at again only after the settings changed or the
    // smoothers moved.
    [[gnu::noinline]] void refresh()
    {
        stale = false;
        driveInUse = false;
        forEachChannel(
            [&](auto channel)
            {
                driveInUse = driveInUse || !(lanes::lane(front.current.amount, channel) == 0.0f &&
                                             lanes::lane(frontConstants.target.amount, channel) <= 0.0f);
            });

        Controls stepped = front.current;
        stepControls(stepped, frontConstants);
        controlsSettled = lanes::sameBits(stepped.input, front.current.input) &&
                          lanes::sameBits(stepped.amount, front.current.amount) &&
                          lanes::sameBits(smoothed(front.current.makeup, frontConstants.target.makeup,
                                                   frontConstants.smoothingStep),
                                          front.current.makeup);

        toneSettled = lanes::sameBits(
            smoothed(bands.tone, bandConstants.toneTarget, bandConstants.smoothingStep), bands.tone);
        dynamicsSettled =
            lanes::sameBits(smoothed(bands.drive, bandConstants.driveTarget, bandConstants.smoothingStep),
                            bands.drive) &&
            lanes::sameBits(smoothed(bands.bias, bandConstants.biasTarget, bandConstants.smoothingStep),
                            bands.bias);

        // The character only matters while the drive runs.
        characterSettled =
            !driveInUse ||
            lanes::sameBits(smoothed(drive.pre.character, drive.pre.characterTarget, drive.pre.characterStep),
                            drive.pre.character);
        if (driveInUse)
            settledShaper = phaseShaper(front.current.amount, drive.pre.character);
    }

    // --- the arithmetic, lane for lane as in the scalar stages ---

    // The input gain and drive amount; the makeup gain steps where it is applied.
    QUILLON_LANES_INLINE static void stepControls(Controls& current, const FrontConstants& constants)
    {
        current.input = smoothed(current.input, constants.target.input, constants.smoothingStep);
        current.amount =
            settledDriveAmount(smoothed(current.amount, constants.target.amount, constants.smoothingStep),
                               constants.target.amount);
    }

    // The tone gains and weights as the band mix applies them: W * (G * (b * e)) is every band's term,
    // with W = 1 for bands 1 to 3 and, for Air, G = 1 and W its gain-dependent weight.
    QUILLON_LANES_INLINE static void updateMixWeights(BandLanes& state, const BandConstants& constants)
    {
        state.mixGain = lanes::select(constants.airLanes, 1.0f, state.tone);
        state.mixWeight = lanes::select(constants.airLanes, airMixWeight(state.tone), constants.baseWeights);
    }

    // The shaper's factors of the channels, repeated over the phases' lanes.
    QUILLON_LANES_INLINE static Shaper phaseShaper(const Pair& amount, const Pair& character)
    {
        const ShaperFactors<Pair> factors = shaperFactors(amount, character);
        return {lanes::repeat<phaseLanes>(factors.positive), lanes::repeat<phaseLanes>(factors.negative),
                lanes::repeat<phaseLanes>(factors.scale)};
    }

    QUILLON_LANES_INLINE static void stepCharacter(DrivePre& pre)
    {
        pre.character = smoothed(pre.character, pre.characterTarget, pre.characterStep);
    }

    // The half-band join of the two phase units: A lanes first, B lanes 2 * channels on.
    QUILLON_LANES_INLINE static Branches joinPhases(const Phases& v)
    {
        if constexpr (phaseLanes > pairLanes)
            return joinBranches(lanes::lowHalf(v), lanes::highHalf(v));
        else
            return joinBranches(v, lanes::swapLanes<2 * channels>(v));
    }

    // The same join of the side unit, whose B lanes are `channels` on, giving the pair repeated.
    QUILLON_LANES_INLINE static Pair joinSide(const Branches& v)
    {
        return joinBranches(v, lanes::swapLanes<channels>(v));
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

    static unsigned activityBits(const Pair& amount)
    {
        unsigned bits = 0;
        forEachChannel([&](auto channel) QUILLON_LANES_LAMBDA
                       { bits |= lanes::lane(amount, channel) > 0.0f ? 1u << channel : 0u; });
        return bits;
    }

    // On which frames of the block the drive runs: stepping a copy of the drive amount tells.
    DriveMode driveModeFor(int frames) const
    {
        if (!driveInUse)
            return DriveMode::off;
        Controls controls = front.current;
        unsigned any = 0;
        unsigned every = allActive;
        for (int frame = 0; frame < (controlsSettled ? 1 : frames); ++frame)
        {
            if (!controlsSettled)
                stepControls(controls, frontConstants);
            const unsigned active = activityBits(controls.amount);
            any |= active;
            every &= active;
        }
        return any == 0 ? DriveMode::off : every == allActive ? DriveMode::on : DriveMode::someFrames;
    }

    QUILLON_LANES_INLINE void run(const float* const* inputs, float* const* outputs, int frames)
    {
        // Blocks in which the drive runs on some frames only are rare (a channel reset on its own, a drive
        // fading out): they take the general path, which steps every smoother and tracks the activity.
        const DriveMode mode = driveModeFor(frames);
        const bool moving = !(controlsSettled && toneSettled && dynamicsSettled && characterSettled);
        stale = moving || mode == DriveMode::someFrames;
        if (mode == DriveMode::someFrames)
        {
            runChunks<true, DriveMode::someFrames>(inputs, outputs, frames);
            return;
        }
        blocks::withFlag(moving,
                         [&](auto smoothersMove) QUILLON_LANES_LAMBDA
                         {
                             if (mode == DriveMode::on)
                                 runChunks<smoothersMove, DriveMode::on>(inputs, outputs, frames);
                             else
                                 runChunks<smoothersMove, DriveMode::off>(inputs, outputs, frames);
                         });
    }

    template <bool smoothersMove, DriveMode mode>
    QUILLON_LANES_INLINE void runChunks(const float* const* inputs, float* const* outputs, int frames)
    {
        for (int offset = 0; offset < frames; offset += chunkFrames)
        {
            const int count = std::min(chunkFrames, frames - offset);
            runBands<smoothersMove>(inputs, offset, count);
            runMix<smoothersMove, mode>(count);
            runOutput<smoothersMove, mode>(outputs, offset, count);
        }
        forEachChannel(
            [&](auto channel) QUILLON_LANES_LAMBDA
            {
                Leveler& delayLine = engineOf(channel).leveler;
                delayLine.writeIndex =
                    Leveler::slotAfter(delayLine.writeIndex, static_cast<std::size_t>(frames));
            });
    }

    // Sets the lanes of the channels missing from `active` back to what they were before. The records hold
    // lanes only, so float k of a record belongs to channel k % channels.
    template <class Record>
    static void restoreResting(Record& now, const Record& before, unsigned active)
    {
        static_assert(sizeof(Record) % (channels * sizeof(float)) == 0);
        float next[sizeof(Record) / sizeof(float)];
        float previous[sizeof(Record) / sizeof(float)];
        std::memcpy(next, &now, sizeof now);
        std::memcpy(previous, &before, sizeof before);
        for (std::size_t index = 0; index < sizeof now / sizeof(float); ++index)
            if ((active & (1u << (index % channels))) == 0)
                next[index] = previous[index];
        std::memcpy(&now, next, sizeof now);
    }

    // Runs a drive stage on the frame's active channels; the others keep their state.
    template <DriveMode mode, class State, class Step>
    QUILLON_LANES_INLINE void driveStep(State& state, int frame, Step&& step) const
    {
        if constexpr (mode != DriveMode::someFrames)
        {
            step();
        }
        else
        {
            const unsigned active = activity[frame];
            if (active == allActive)
            {
                step();
            }
            else if (active != 0)
            {
                const State before = state;
                step();
                restoreResting(state, before, active);
            }
        }
    }

    template <bool smoothersMove>
    QUILLON_LANES_INLINE Pair amountAt(int frame) const
    {
        if constexpr (smoothersMove)
            return loadPair(amountTrace, frame);
        else
            return front.current.amount;
    }

    // The three passes of a chunk, each in a file of its own. First, BandsPass.h: input gain, gate,
    // low-mid cut, band-passes, compressors and the bands' weighted terms.
    template <bool smoothersMove>
    QUILLON_LANES_INLINE void runBands(const float* const* inputs, int offset, int frames);

    // MixPass.h: the band sum in its fixed order, the DC blocker and the drive's input filters, level and
    // splits.
    template <bool smoothersMove, DriveMode mode>
    QUILLON_LANES_INLINE void runMix(int frames);

    // OutputPass.h: the waveshaper, the network's way down, the drive's output filters and sum, the
    // makeup gain and the leveler.
    template <bool smoothersMove, DriveMode mode>
    QUILLON_LANES_INLINE void runOutput(float* const* outputs, int offset, int frames);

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

    template <class Channel>
    QUILLON_LANES_INLINE void detectLevel(DrivePre& pre, Channel channel, const Pair& p,
                                          const Pair& amount) const
    {
        Engine& engine = engineOf(channel);
        engine.drive.detectLevel(lanes::lane(p, channel), lanes::lane(amount, channel),
                                 engine.coefficients.levelDetectorStep);
        setChannel(pre.levelGain, channel, engine.drive.levelGain);
    }

    // All lanes of the channels in `active`.
    static lanes::LaneMask<pairLanes, machineWidth> channelMask(unsigned active)
    {
        Pair flags;
        forEachChannel([&](auto channel) QUILLON_LANES_LAMBDA
                       { setChannel(flags, channel, (active & (1u << channel)) != 0 ? 1.0f : 0.0f); });
        return flags > 0.0f;
    }

    // Frames per pass: the passes hand their results on in arrays of this many frames.
    static constexpr int chunkFrames = 128;

    Engine* engines[channels]{};
    int gateCounter[channels]{};
    int lowMidCounter[channels]{};
    int levelCounter[channels]{};
    // Settings changed since the last block (LaneState::Settings), and whether refresh must look again.
    unsigned pendingSettings = 0;
    bool stale = true;
    bool driveInUse = false;
    bool controlsSettled = false;
    bool toneSettled = false;
    bool dynamicsSettled = false;
    bool characterSettled = false;

    FrontLanes front{};
    FrontConstants frontConstants{};
    BandLanes bands{};
    BandConstants bandConstants{};
    Pair dcState{}, dcCoefficient{};
    DriveLanes drive{};
    Shaper settledShaper{};
    LevelerLanes leveler{};
    LevelerConstants levelerConstants{};

    // One chunk's values between passes, channels interleaved.
    alignas(64) float bandOutputs[chunkFrames * bandLanes];
    alignas(64) float terms[chunkFrames * bandLanes];
    alignas(64) float phaseSamples[chunkFrames * phaseLanes];
    alignas(64) float mixed[chunkFrames * pairLanes];
    alignas(64) float amountTrace[chunkFrames * pairLanes];
    alignas(64) float characterTrace[chunkFrames * pairLanes];
    std::uint8_t activity[chunkFrames];
};

} // namespace vardoskquillon
