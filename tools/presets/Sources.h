#pragma once

#include "FactoryPresets.h"

namespace vardoskquillon::presets
{
// The corpus recording (see Corpus.h) each kind of source is designed and measured on.
const char* recordingFor(Source source);

// The length of one note, strum, phrase or bar of the source's recording: the level spread is taken
// over pieces of this length.
double segmentSecondsFor(Source source);
} // namespace vardoskquillon::presets
