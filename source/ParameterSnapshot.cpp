#include "ParameterSnapshot.h"

#include "engine/PortableMath.h"

#include <cmath>
#include <utility>

namespace
{
// One value into the snapshot; the row is known when compiling, so each read compiles to its own
// conversion and store.
template <std::size_t row>
void fill(ParameterSnapshot& snapshot, float value) noexcept
{
    using params::Target;
    constexpr const params::Parameter& parameter = params::table[row];
    if constexpr (parameter.target == Target::engineValue)
        snapshot.engineParameters.*parameter.engineField = value;
    else if constexpr (parameter.target == Target::enginePercent)
        snapshot.engineParameters.*parameter.engineField = value / 100.0f;
    else if constexpr (parameter.target == Target::mixPercent)
        snapshot.mix = juce::jlimit(0.0f, 1.0f, value / 100.0f);
    else if constexpr (parameter.target == Target::outputDecibels)
        snapshot.outputGain = vardoskquillon::portable::exp10(value / 20.0f);
    else if constexpr (parameter.target == Target::stereoSwitch)
        snapshot.stereo = value < 0.5f;
    // The bypass is read where the processor fades.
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
    [&]<std::size_t... position>(std::index_sequence<position...>)
    {
        (fill<static_cast<std::size_t>(params::readOrder[position] - params::table.data())>(
             snapshot, rawValues[position]->load()),
         ...);
    }
    (std::make_index_sequence<params::numParameters>{});
    return snapshot;
}

bool ParameterReader::bypassed() const noexcept
{
    return rawValues[bypassPosition]->load() >= 0.5f;
}
