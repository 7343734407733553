/*
 * The mix pass of the block kernel. For each frame of a chunk it sums the bands from terms and
 * bandOutputs, removes DC and stores the result in mixed. When the drive runs, that result goes on
 * through the drive's high-pass, dip, level gain and side and phase splits, and the phase samples
 * land in phaseSamples for the output pass. blocks::pipeline skews the stages, and each stage
 * hands its value to the next through a carry variable. Filter states are copied into locals on
 * entry and written back at the end, and level counters end where a frame-by-frame run would leave
 * them.
 */
#pragma once

#include "BlockKernel.h"

namespace vardoskquillon
{

// The band sum in its fixed order, the DC blocker and the drive's input filters, level and splits.
template <int channels, class Set>
template <bool smoothersMove, blocks::DriveMode mode>
void BlockKernel<channels, Set>::runMix(int frames)
{
    constexpr bool withDrive = mode != DriveMode::off;
    int levelNext[channels];
    forEachChannel(
        [&](auto channel) QUILLON_LANES_LAMBDA
        {
            // With the drive on every frame, a channel counting c first detects at frame
            // (levelPeriod - c) mod levelPeriod: counter 0 fires at frame 0. In the other modes
            // levelNext is never read, because off has no dip stage and someFrames steps the
            // counters frame by frame.
            levelNext[channel] =
                mode == DriveMode::on ? blocks::firstLevelFiring(levelCounter[channel]) : chunkFrames;
        });
    // nextEvent is the earliest detecting frame over all channels, so the dip stage compares one
    // integer per frame instead of testing every channel.
    int nextEvent = *std::min_element(levelNext, levelNext + channels);

    // Working copies of the kernel's state that the stages share by reference. They are written
    // back only after the pipeline finishes.
    Pair dc = dcState;
    const Pair& dcStep = dcCoefficient;
    DrivePre pre = drive.pre;
    BranchLanes<Branches> sideSplit = drive.network.sideSplit;
    BranchLanes<Phases> phaseSplit = drive.network.phaseSplit;
    // Carries pass each stage's result to the next stage. Stages run last to first within a step,
    // so a stage reads its predecessor's value from the previous step before that value is
    // overwritten.
    Pair sumCarry{}, highPassCarry{}, sideCarry{};
    Branches branchCarry{};

    auto termOf = [&](int frame, int band) QUILLON_LANES_LAMBDA
    {
        return lanes::loadRepeated<pairLanes, channels, machineWidth>(terms + frame * bandLanes +
                                                                      band * channels);
    };
    auto bandOf = [&](int frame, int band) QUILLON_LANES_LAMBDA
    {
        return lanes::loadRepeated<pairLanes, channels, machineWidth>(bandOutputs + frame * bandLanes +
                                                                      band * channels);
    };

    auto sumAt = [&](int frame) QUILLON_LANES_LAMBDA
    {
        sumCarry = sumBands([&](int band) QUILLON_LANES_LAMBDA { return termOf(frame, band); },
                            [&](int band) QUILLON_LANES_LAMBDA { return bandOf(frame, band); });
    };

    auto dcAt = [&](int frame) QUILLON_LANES_LAMBDA
    {
        // The DC-free sum goes to mixed whether or not the drive runs, because runOutput's makeup
        // stage reads it for every frame.
        const Pair x = removeDc(dc, sumCarry, dcStep);
        storePair(mixed, frame, x);
        if constexpr (withDrive)
        {
            driveStep<mode>(pre, frame,
                            [&]() QUILLON_LANES_LAMBDA
                            {
                                // The character smoother advances only on frames where the drive
                                // steps. Its value is stored per frame in characterTrace so the
                                // output pass's shaper sees the same character for that frame.
                                if constexpr (smoothersMove)
                                    stepCharacter(pre);
                                highPassCarry = pre.highPass.process(x);
                            });
            if constexpr (smoothersMove)
                storePair(characterTrace, frame, pre.character);
        }
    };

    auto dipAt = [&](int frame) QUILLON_LANES_LAMBDA
    {
        driveStep<mode>(pre, frame,
                        [&]() QUILLON_LANES_LAMBDA
                        {
                            const Pair p = pre.dip.process(highPassCarry);
                            if constexpr (mode == DriveMode::someFrames)
                            {
                                // In someFrames mode, activity has one bit per channel for each
                                // frame. A channel whose bit is clear neither detects nor advances
                                // its counter, because the counter counts active samples only.
                                const unsigned active = activity[frame];
                                forEachChannel(
                                    [&](auto channel) QUILLON_LANES_LAMBDA
                                    {
                                        if ((active & (1u << channel)) == 0)
                                            return;
                                        if (levelCounter[channel] == 0)
                                            detectLevel(pre, channel, p, amountAt<smoothersMove>(frame));
                                        // Detection fires when the counter reads 0, before the
                                        // increment, so it happens once every levelPeriod active
                                        // samples.
                                        levelCounter[channel] =
                                            (levelCounter[channel] + 1) % Drive::levelPeriod;
                                    });
                            }
                            else if (frame == nextEvent)
                            {
                                forEachChannel(
                                    [&](auto channel) QUILLON_LANES_LAMBDA
                                    {
                                        if (levelNext[channel] == frame)
                                        {
                                            detectLevel(pre, channel, p, amountAt<smoothersMove>(frame));
                                            // This channel's next detection is one period later;
                                            // nextEvent is then recomputed over all channels.
                                            levelNext[channel] += Drive::levelPeriod;
                                        }
                                    });
                                nextEvent = *std::min_element(levelNext, levelNext + channels);
                            }
                            sideCarry = p * pre.levelGain;
                        });
    };

    // A pair already reads as [u, u] for the two branches of one unit.
    auto sideSplitAt = [&](int frame) QUILLON_LANES_LAMBDA
    {
        driveStep<mode>(sideSplit, frame,
                        [&]() QUILLON_LANES_LAMBDA { branchCarry = sideSplit.process(sideCarry); });
    };

    auto phaseSplitAt = [&](int frame) QUILLON_LANES_LAMBDA
    {
        driveStep<mode>(phaseSplit, frame,
                        [&]() QUILLON_LANES_LAMBDA
                        {
                            // The branch pair is repeated across the phase lanes before the phase
                            // split. The result goes to phaseSamples, which runOutput's shaper
                            // loads for the same frame.
                            lanes::store(phaseSamples + frame * phaseLanes,
                                         phaseSplit.process(lanes::repeat<phaseLanes>(branchCarry)));
                        });
    };

    if constexpr (withDrive)
    {
        // Stage order is sum, DC, dip, side split, phase split. Only settled passes, where
        // smoothers do not move, get the pipeline's unchecked steady copy.
        blocks::pipeline<!smoothersMove>(frames, sumAt, dcAt, dipAt, sideSplitAt, phaseSplitAt);
        drive.pre = pre;
        drive.network.sideSplit = sideSplit;
        drive.network.phaseSplit = phaseSplit;
        // Advances each counter by the whole block, which matches per-frame increments: with
        // levelPeriod P, counter 3 after 10 frames becomes (3 + 10) mod P. someFrames has already
        // advanced its counters frame by frame.
        if constexpr (mode == DriveMode::on)
            forEachChannel(
                [&](auto channel) QUILLON_LANES_LAMBDA
                { levelCounter[channel] = (levelCounter[channel] + frames) % Drive::levelPeriod; });
    }
    else
    {
        // With the drive off only the sum and DC stages run, and the drive's state is left as it
        // was.
        blocks::pipeline<!smoothersMove>(frames, sumAt, dcAt);
    }
    dcState = dc;
}

} // namespace vardoskquillon
