#include "PluginProcessor.h"

#include <cmath>

namespace
{
constexpr float meterActivityThreshold = 0.001f;
constexpr double meterRelaxSeconds = 0.3;
} // namespace

// Each meter is a value of its own that the editor polls, so the stores need no ordering: relaxed ones
// spare the audio thread a locked instruction per meter and block.

void VardoskQuillonAudioProcessor::updateMeters(bool stereoLoop, float inputPeak, int numSamples) noexcept
{
    if (inputPeak > meterActivityThreshold)
    {
        auto combine = [stereoLoop](float first, float second)
        { return stereoLoop ? 0.5f * (first + second) : first; };
        const auto firstBands = engines[0].bandGains();
        const auto secondBands = engines[1].bandGains();
        for (std::size_t band = 0; band < meterBandGains.size(); ++band)
            meterBandGains[band].store(combine(firstBands[band], secondBands[band]),
                                       std::memory_order_relaxed);
        meterLevelerGain.store(combine(engines[0].levelerGain(), engines[1].levelerGain()),
                               std::memory_order_relaxed);
        return;
    }

    // An empty block changes nothing; skipping it also keeps 0 / 0 out of the meters when a host
    // prepared at a sample rate of 0.
    if (numSamples == 0)
        return;
    const auto relax = static_cast<float>(std::exp(-numSamples / (meterRelaxSeconds * currentSampleRate)));
    auto relaxTowardUnity = [relax](std::atomic<float>& value) {
        value.store(1.0f + (value.load(std::memory_order_relaxed) - 1.0f) * relax, std::memory_order_relaxed);
    };
    for (auto& gain : meterBandGains)
        relaxTowardUnity(gain);
    relaxTowardUnity(meterLevelerGain);
}
