#include "Loudness.h"

#include "RenderError.h"

#include <ebur128.h>

#include <cmath>

namespace vardoskquillon::render
{
namespace
{
juce::String figure(double value, const char* unit)
{
    return std::isfinite(value) ? juce::String(value, 1) + " " + unit : juce::String("-inf ") + unit;
}
} // namespace

struct LoudnessMeter::State
{
    explicit State(ebur128_state* created) : meter(created) {}
    ~State() { ebur128_destroy(&meter); }

    ebur128_state* meter;

    JUCE_DECLARE_NON_COPYABLE(State)
};

LoudnessMeter::LoudnessMeter(int numChannels, double sampleRate)
{
    auto* meter = ebur128_init(static_cast<unsigned int>(numChannels), static_cast<unsigned long>(sampleRate),
                               EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
    if (meter == nullptr)
        throw RenderError(exitFailure, "cannot measure loudness at " + juce::String(sampleRate) + " Hz");
    state = std::make_unique<State>(meter);
}

LoudnessMeter::LoudnessMeter(LoudnessMeter&&) noexcept = default;
LoudnessMeter& LoudnessMeter::operator=(LoudnessMeter&&) noexcept = default;
LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add(const juce::AudioBuffer<float>& audio, int startSample, int numSamples)
{
    const auto numChannels = static_cast<size_t>(audio.getNumChannels());
    interleaved.resize(numChannels * static_cast<size_t>(numSamples));
    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        const float* samples = audio.getReadPointer(static_cast<int>(channel), startSample);
        for (size_t i = 0; i < static_cast<size_t>(numSamples); ++i)
            interleaved[i * numChannels + channel] = samples[i];
    }
    ebur128_add_frames_float(state->meter, interleaved.data(), static_cast<size_t>(numSamples));
}

LoudnessFigures LoudnessMeter::figures() const
{
    LoudnessFigures result;
    ebur128_loudness_global(state->meter, &result.integratedLufs);
    ebur128_loudness_range(state->meter, &result.rangeLu);
    double truePeak = 0.0;
    for (unsigned int channel = 0; channel < state->meter->channels; ++channel)
    {
        double channelPeak = 0.0;
        ebur128_true_peak(state->meter, channel, &channelPeak);
        truePeak = std::max(truePeak, channelPeak);
    }
    result.truePeakDb = truePeak > 0.0 ? 20.0 * std::log10(truePeak) : -HUGE_VAL;
    return result;
}

juce::String describe(const LoudnessFigures& figures)
{
    return figure(figures.integratedLufs, "LUFS") + ", range " + figure(figures.rangeLu, "LU") +
           ", true peak " + figure(figures.truePeakDb, "dBTP");
}
} // namespace vardoskquillon::render
