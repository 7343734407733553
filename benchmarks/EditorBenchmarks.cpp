#include "BenchmarkSupport.h"
#include "PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace
{
// The work an open editor adds per meter tick when every meter moves: the nine controls that carry a
// meter (eight band faders and the Compress knob) are repainted with the new readings. They are painted
// into images here, which is what the window's repaint asks of them, without the screen update.
void MeterTick(benchmark::State& state)
{
    VardoskQuillonAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    std::vector<juce::Component*> meterControls;
    std::vector<juce::Image> canvases;
    for (auto* child : editor->getChildren())
        for (auto* control : child->getChildren())
            if (control->getProperties().contains("bandMeterIndex") ||
                control->getProperties().contains("masterMeterKnob"))
            {
                meterControls.push_back(control);
                canvases.emplace_back(juce::Image::ARGB, std::max(1, control->getWidth()),
                                      std::max(1, control->getHeight()), true);
            }
    if (meterControls.size() != 9)
    {
        state.SkipWithError("the editor's meter controls were not found");
        return;
    }

    float reading = 0.5f;
    for (auto _ : state)
    {
        // Alternating between 0.5 and 0.7 moves every meter by about 3 dB, well past the repaint threshold.
        reading = reading == 0.5f ? 0.7f : 0.5f;
        for (auto& gain : processor.meterBandGains)
            gain.store(reading);
        processor.meterLevelerGain.store(reading);
        for (std::size_t index = 0; index < meterControls.size(); ++index)
        {
            canvases[index].clear(canvases[index].getBounds());
            juce::Graphics graphics(canvases[index]);
            meterControls[index]->paintEntireComponent(graphics, false);
        }
        benchmark::ClobberMemory();
    }
}

BENCHMARK(MeterTick)->Unit(benchmark::kMicrosecond);

} // namespace
