/*
 * The output pass of the block kernel, which continues from the mix pass. It shapes phaseSamples,
 * joins the phases and then the branches back into a pair, and runs the drive's output filters. It
 * then adds their high-passed result to the stored mix, applies makeup gain, and runs the leveler.
 * The leveler's gain goes through each channel's delay line as samples are written to outputs
 * starting at offset. As in the mix pass, states are copied into locals, the stages are skewed by
 * blocks::pipeline and linked by carry variables, and the locals are written back afterwards.
 */
#pragma once

#include "BlockKernel.h"

namespace vardoskquillon
{

// The waveshaper, the network's way down, the drive's output filters and sum, the makeup gain and the
// leveler.
template <int channels, class Set>
template <bool smoothersMove, blocks::DriveMode mode>
void BlockKernel<channels, Set>::runOutput(float* const* outputs, int offset, int frames)
{
    constexpr bool withDrive = mode != DriveMode::off;
    BranchLanes<Phases> phaseJoin = drive.network.phaseJoin;
    BranchLanes<Branches> sideJoin = drive.network.sideJoin;
    const Shaper& settled = settledShaper;
    Phases shapedCarry{};
    Branches joinCarry{};
    Pair sideCarry{};

    auto shapeAt = [&](int frame) QUILLON_LANES_LAMBDA
    {
        // While smoothers move, the shaper is rebuilt from the amount and the character traced for
        // this frame. In a settled pass one precomputed shaper serves every frame.
        const Phases v = lanes::load<phaseLanes, machineWidth>(phaseSamples + frame * phaseLanes);
        if constexpr (smoothersMove)
            shapedCarry = shape(v, phaseShaper(amountAt<true>(frame), loadPair(characterTrace, frame)));
        else
            shapedCarry = shape(v, settled);
    };
    auto phaseJoinAt = [&](int frame) QUILLON_LANES_LAMBDA
    {
        driveStep<mode>(phaseJoin, frame,
                        [&]() QUILLON_LANES_LAMBDA
                        { joinCarry = joinPhases(phaseJoin.process(shapedCarry)); });
    };
    auto sideJoinAt = [&](int frame) QUILLON_LANES_LAMBDA
    {
        driveStep<mode>(sideJoin, frame,
                        [&]() QUILLON_LANES_LAMBDA { sideCarry = joinSide(sideJoin.process(joinCarry)); });
    };

    DrivePost post = drive.post;
    Pair makeup = front.current.makeup;
    LevelerLanes state = leveler;
    const LevelerConstants& settings = levelerConstants;
    const FrontConstants& frontSettings = frontConstants;
    Pair postCarry{}, outputCarry{}, peakCarry{};

    float* delayLines[channels];
    std::size_t delayStart[channels];
    forEachChannel(
        [&](auto channel) QUILLON_LANES_LAMBDA
        {
            // Delay lines stay in the engines. Each channel's position starts offset frames past
            // its writeIndex, because this chunk starts offset frames into the block.
            delayLines[channel] = engineOf(channel).leveler.delay.data();
            delayStart[channel] = engineOf(channel).leveler.writeIndex + static_cast<std::size_t>(offset);
        });

    auto postAt = [&](int frame) QUILLON_LANES_LAMBDA
    {
        driveStep<mode>(post, frame,
                        [&]() QUILLON_LANES_LAMBDA
                        { postCarry = post.allPass.process(post.lowPass.process(sideCarry)); });
    };

    auto makeupAt = [&](int frame) QUILLON_LANES_LAMBDA
    {
        Pair x = loadPair(mixed, frame);
        if constexpr (mode == DriveMode::someFrames)
        {
            // Only lanes whose channel bit is set in activity for this frame get the drive's
            // output added; select keeps the plain mix on the other lanes.
            const unsigned active = activity[frame];
            driveStep<mode>(
                post, frame,
                [&]() QUILLON_LANES_LAMBDA
                { x = lanes::select(channelMask(active), x + post.highPass.process(postCarry), x); });
        }
        else if constexpr (withDrive)
        {
            x = x + post.highPass.process(postCarry);
        }
        if constexpr (smoothersMove)
            makeup = smoothed(makeup, frontSettings.target.makeup, frontSettings.smoothingStep);
        outputCarry = x * makeup;
        // mixed now holds the made-up signal, which levelerAt reads back when its step reaches
        // this frame.
        storePair(mixed, frame, outputCarry);
    };

    // The peak stage takes the outputCarry that makeupAt left one step earlier, and the hold stage
    // takes peakCarry one step after that. All three therefore work on the same frame.
    auto levelerPeakAt = [&](int) QUILLON_LANES_LAMBDA
    {
        followPeak(state.peak, Leveler::detect(state.state, outputCarry, settings.step, settings.zero),
                   settings.attack, settings.release);
        peakCarry = lanes::maxOf(state.peak, settings.zero);
    };

    auto levelerAt = [&](int frame) QUILLON_LANES_LAMBDA
    {
        holdPeak(state.hold1, state.hold2, peakCarry, settings.holdDecay, settings.zero);
        state.gain = cellGain(Leveler::bias, state.hold2);
        const Pair y = loadPair(mixed, frame);
        forEachChannel(
            [&](auto channel) QUILLON_LANES_LAMBDA
            {
                // Each channel's output comes from Leveler::exchange on that channel's delay slot.
                // It is given the new made-up sample and this channel's lane of the leveler gain.
                float& slot = delayLines[channel][Leveler::slotAfter(delayStart[channel],
                                                                     static_cast<std::size_t>(frame))];
                outputs[channel][offset + frame] =
                    Leveler::exchange(slot, lanes::lane(y, channel), lanes::lane(state.gain, channel));
            });
    };

    // With the drive, seven stages run from shaper to leveler. Without it, only makeup and the two
    // leveler stages run, so phaseSamples is never read.
    if constexpr (withDrive)
        blocks::pipeline<!smoothersMove>(frames, shapeAt, phaseJoinAt, sideJoinAt, postAt, makeupAt,
                                         levelerPeakAt, levelerAt);
    else
        blocks::pipeline<!smoothersMove>(frames, makeupAt, levelerPeakAt, levelerAt);
    // Writes every local copy back. When the drive is off its copies were never changed, so its
    // state stays as it was.
    drive.network.phaseJoin = phaseJoin;
    drive.network.sideJoin = sideJoin;
    drive.post = post;
    front.current.makeup = makeup;
    leveler = state;
}

} // namespace vardoskquillon
