/*
 * Maps each kind of source to the name of the recording it is measured on, and to the segment
 * length over which the level spread is taken; both are plain switches over the Source enum.
 */
#include "Sources.h"

namespace vardoskquillon::presets
{
const char* recordingFor(Source source)
{
    switch (source)
    {
        case Source::leadVocal:
            return "vocal";
        case Source::speech:
            return "speech";
        case Source::drumKit:
            return "drums";
        case Source::kick:
            return "kick";
        case Source::snare:
            return "snare";
        case Source::bassGuitar:
            return "bass";
        case Source::acousticGuitar:
            return "guitar";
        case Source::piano:
            return "piano";
        case Source::mix:
            return "mix";
    }
    // This return is reached only by a value outside the enum.
    return "";
}

double segmentSecondsFor(Source source)
{
    switch (source)
    {
        case Source::bassGuitar:
        case Source::acousticGuitar:
        case Source::kick:
        case Source::snare:
            // At 120 bpm a beat lasts 0.5 s, so an eighth note lasts 0.25 s.
            return 0.25; // eighth notes at 120 bpm
        case Source::piano:
            return 1.0; // the dynamics change every half bar
        case Source::drumKit:
        case Source::mix:
            return 0.5;
        case Source::leadVocal:
        case Source::speech:
            return 0.2; // a syllable
    }
    // This return is reached only by a value outside the enum.
    return 1.0;
}
} // namespace vardoskquillon::presets
