#pragma once

#include "BlockKernel.h"

namespace vardoskquillon
{

// Input gain, gate, low-mid cut, band-passes, compressors and the bands' weighted terms.
template <int channels, class Set>
template <bool smoothersMove>
void BlockKernel<channels, Set>::runBands(const float* const* inputs, int offset, int frames)
{
    // Events: gate decisions and low-mid steps, on the frames their counters give. A low-mid cut at
    // its target only restarts its counter, which counterAfter accounts for.
    int gateNext[channels];
    int lowMidNext[channels];
    forEachChannel(
        [&](auto channel) QUILLON_LANES_LAMBDA
        {
            const ToneBands& toneBands = engineOf(channel).toneBands;
            gateNext[channel] = blocks::firstFiring(gateCounter[channel], Gate::period);
            lowMidNext[channel] = toneBands.lowMidCurrentDb == toneBands.lowMidTargetDb
                                      ? chunkFrames
                                      : blocks::firstFiring(lowMidCounter[channel], ToneBands::lowMidPeriod);
        });
    int nextEvent = earliest(gateNext, lowMidNext);

    FrontLanes frontState = front;
    const FrontConstants& frontSettings = frontConstants;
    BandLanes state = bands;
    const BandConstants& settings = bandConstants;
    Pair cutCarry{};
    Bands bandCarry{}, peakCarry{}, holdCarry{};

    auto frontAt = [&](int frame) QUILLON_LANES_LAMBDA
    {
        if constexpr (smoothersMove)
        {
            stepControls(frontState.current, frontSettings);
            storePair(amountTrace, frame, frontState.current.amount);
            activity[frame] = static_cast<std::uint8_t>(activityBits(frontState.current.amount));
        }
        float samples[channels];
        forEachChannel([&](auto channel) QUILLON_LANES_LAMBDA
                       { samples[channel] = inputs[channel][offset + frame]; });
        const Pair x =
            lanes::loadRepeated<pairLanes, channels, machineWidth>(samples) * frontState.current.input;
        frontState.windowPeak = gateWindowPeak(frontState.windowPeak, x);
        if (frame == nextEvent)
        {
            forEachChannel(
                [&](auto channel) QUILLON_LANES_LAMBDA
                {
                    if (gateNext[channel] == frame)
                    {
                        evaluateGate(frontState, channel);
                        gateNext[channel] += Gate::period;
                    }
                    if (lowMidNext[channel] == frame)
                    {
                        stepLowMidCut(frontState, channel);
                        lowMidNext[channel] += ToneBands::lowMidPeriod;
                    }
                });
            nextEvent = earliest(gateNext, lowMidNext);
        }
        cutCarry = frontState.lowMidCut.process(x * frontState.gateGain);
    };

    auto filterAt = [&](int frame) QUILLON_LANES_LAMBDA
    {
        bandCarry = state.filters.process(lanes::repeat<bandLanes>(cutCarry));
        lanes::store(bandOutputs + frame * bandLanes, bandCarry);
    };

    auto peakAt = [&](int) QUILLON_LANES_LAMBDA
    {
        if constexpr (smoothersMove)
            state.drive = smoothed(state.drive, settings.driveTarget, settings.smoothingStep);
        followPeak(state.peak, bandDetector(bandCarry, state.drive, settings.zero), settings.attack,
                   settings.release);
        peakCarry = lanes::maxOf(state.peak, settings.zero);
    };

    auto holdAt = [&](int) QUILLON_LANES_LAMBDA
    {
        holdPeak(state.hold1, state.hold2, peakCarry, settings.holdDecay, settings.zero);
        holdCarry = state.hold2;
    };

    auto termAt = [&](int frame) QUILLON_LANES_LAMBDA
    {
        if constexpr (smoothersMove)
        {
            state.bias = smoothed(state.bias, settings.biasTarget, settings.smoothingStep);
            state.tone = smoothed(state.tone, settings.toneTarget, settings.smoothingStep);
            updateMixWeights(state, settings);
        }
        state.gain = cellGain(state.bias, holdCarry);
        const Bands b = lanes::load<bandLanes, machineWidth>(bandOutputs + frame * bandLanes);
        lanes::store(terms + frame * bandLanes, bandTerm(state.mixWeight, state.mixGain, b, state.gain));
    };

    blocks::pipeline<!smoothersMove>(frames, frontAt, filterAt, peakAt, holdAt, termAt);

    front.current.input = frontState.current.input;
    front.current.amount = frontState.current.amount;
    front.windowPeak = frontState.windowPeak;
    front.gateGain = frontState.gateGain;
    front.lowMidCut = frontState.lowMidCut;
    // Only what the pass changed goes back: the filters' coefficients never change here, and the
    // smoothed values only while the smoothers move.
    bands.filters.state() = state.filters.state();
    std::tie(bands.peak, bands.hold1, bands.hold2, bands.gain) =
        std::tie(state.peak, state.hold1, state.hold2, state.gain);
    if constexpr (smoothersMove)
        std::tie(bands.drive, bands.bias, bands.tone, bands.mixGain, bands.mixWeight) =
            std::tie(state.drive, state.bias, state.tone, state.mixGain, state.mixWeight);
    forEachChannel(
        [&](auto channel) QUILLON_LANES_LAMBDA
        {
            gateCounter[channel] = blocks::counterAfter(gateCounter[channel], Gate::period, frames);
            lowMidCounter[channel] =
                blocks::counterAfter(lowMidCounter[channel], ToneBands::lowMidPeriod, frames);
        });
}

} // namespace vardoskquillon
