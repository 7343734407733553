#pragma once

#include "FlushDenormals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <stdexcept>
#include <string>

namespace testsupport
{
// Sets a parameter of a processor with a parameter tree to a plain value (in its own units, not 0..1)
// the way a host does, notifying listeners. An unknown ID throws, which a test reports as a failure.
template <class Processor>
void setParameter(Processor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter(id);
    if (parameter == nullptr)
        throw std::invalid_argument(std::string("no parameter ") + id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

// One main input bus and one main output bus, as hosts negotiate them.
inline juce::AudioProcessor::BusesLayout layoutOf(const juce::AudioChannelSet& in,
                                                  const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(in);
    layout.outputBuses.add(out);
    return layout;
}

// The editor's width as a saved project holds it: the root attribute "editorWidth" of the state
// chunk, empty when the chunk has none.
inline juce::String savedEditorWidth(juce::AudioProcessor& processor)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation(chunk);
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(chunk.getData(), static_cast<int>(chunk.getSize()));
    return xml == nullptr ? "<no state>" : xml->getStringAttribute("editorWidth");
}
} // namespace testsupport
