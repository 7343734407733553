#pragma once

#include "RenderJob.h"

namespace vardoskquillon::render
{
// The output's name for input under the --out-name pattern: <name> is the input's name without its
// extension, <ext> its extension without the dot.
juce::String outputName(const juce::String& pattern, const juce::File& input);

// Renders every input of the batch into the output folder, --jobs files at once, each with the
// settings in the state chunk: a line per file as it finishes, one failing file reported while the
// others go on, then a summary. Returns the exit status (1 if any file failed).
int renderBatch(const juce::MemoryBlock& settings, const RenderOptions& options, Console& console);
} // namespace vardoskquillon::render
