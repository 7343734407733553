// Renders every host-test scenario through the processor in this process and writes the raw
// float samples (scenario by scenario, channel by channel) to the file named on the command line.
// The host test compares the loaded bundles with this output.

#include "PluginProcessor.h"
#include "Rendering.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: quillon_reference_render <output file>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::FileOutputStream out{juce::File(juce::String::fromUTF8(argv[1]))};
    if (!out.openedOk() || !out.setPosition(0) || !out.truncate().wasOk())
        return 1;

    for (const auto& scenario : rendering::scenarios())
    {
        VardoskQuillonAudioProcessor processor;
        const auto audio = rendering::render(processor, scenario);
        if (audio.getNumSamples() != rendering::numSamples)
            return 1;
        for (int channel = 0; channel < rendering::numChannels; ++channel)
            out.write(audio.getReadPointer(channel),
                      sizeof(float) * static_cast<std::size_t>(rendering::numSamples));
    }
    out.flush();
    return out.getStatus().wasOk() ? 0 : 1;
}
