#include "ParameterSnapshot.h"

#include "engine/PortableMath.h"

#include <cmath>

namespace
{
void fill(ParameterSnapshot& snapshot, const params::Parameter& parameter, float value) noexcept
{
    using params::Target;
    switch (parameter.target)
    {
        case Target::engineValue:
            snapshot.engineParameters.*parameter.engineField = value;
            break;
        case Target::enginePercent:
            snapshot.engineParameters.*parameter.engineField = value / 100.0f;
            break;
        case Target::mixPercent:
            snapshot.mix = juce::jlimit(0.0f, 1.0f, value / 100.0f);
            break;
        case Target::outputDecibels:
            snapshot.outputGain = vardoskquillon::portable::exp10(value / 20.0f);
            break;
        case Target::stereoSwitch:
            snapshot.stereo = value < 0.5f;
            break;
        case Target::bypassSwitch:
            break;
    }
}

constexpr std::size_t bypassPosition = []
{
    for (const auto& parameter : params::table)
        if (parameter.target == params::Target::bypassSwitch)
            return parameter.readPosition;
    return params::numParameters;
}();
static_assert(bypassPosition < params::numParameters, "the table has a bypass switch");
} // namespace

ParameterReader::ParameterReader(juce::AudioProcessorValueTreeState& parameters)
{
    for (std::size_t position = 0; position < rawValues.size(); ++position)
        rawValues[position] = parameters.getRawParameterValue(params::readOrder[position]->id);
}

ParameterSnapshot ParameterReader::snapshot() const noexcept
{
    ParameterSnapshot snapshot;
    for (std::size_t position = 0; position < rawValues.size(); ++position)
        if (position != bypassPosition)
            fill(snapshot, *params::readOrder[position], rawValues[position]->load());
    return snapshot;
}

bool ParameterReader::bypassed() const noexcept
{
    return rawValues[bypassPosition]->load() >= 0.5f;
}
