#pragma once

#include "ParameterTable.h"

#include <array>
#include <atomic>

// Every parameter value one block needs, read once at the start of the block.
struct ParameterSnapshot
{
    vardoskquillon::Parameters engineParameters;
    float mix = 1.0f;
    float outputGain = 1.0f;
    bool stereo = true;
};

// The parameter tree's raw values, looked up once and read with one atomic load each per block.
class ParameterReader
{
public:
    explicit ParameterReader(juce::AudioProcessorValueTreeState& parameters);

    // Reads every value but the bypass, in the table's read order.
    ParameterSnapshot snapshot() const noexcept;
    bool bypassed() const noexcept;

private:
    // In read order.
    std::array<std::atomic<float>*, params::numParameters> rawValues{};
};
