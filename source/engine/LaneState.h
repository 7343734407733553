#pragma once

#include <array>

namespace vardoskquillon
{

class Engine;

// The block processing's own layout of one or two engines' running state, kept between blocks. While
// it holds an engine, the engine's fields are stale: the engine hands its state back, through
// handBack, before it reads or changes that state itself.
class LaneState
{
public:
    // Which of an engine's settings changed, so that only the lanes depending on them are re-read.
    enum Settings : unsigned
    {
        toneSettings = 1u << 0,
        dynamicsSettings = 1u << 1,
        driveAmountSetting = 1u << 2,
        characterSetting = 1u << 3,
        inputGainSetting = 1u << 4
    };

    virtual ~LaneState() = default;

    // Runs the engines (as many as this layout has channels) over a block, taking hold of them first
    // when another layout or none holds them.
    virtual void process(Engine* const* engines, const float* const* inputs, float* const* outputs,
                         int numSamples) = 0;
    // Writes every held engine's state back and lets go of them.
    virtual void handBack() = 0;
    virtual void settingsChanged(unsigned settings) = 0;
    // The current gain of each band's compressor, band order.
    virtual std::array<float, 8> bandGains(const Engine& engine) const = 0;
    virtual float levelerGain(const Engine& engine) const = 0;
};

} // namespace vardoskquillon
