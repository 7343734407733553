#pragma once

#include <array>

namespace vardoskquillon
{

// The engine's view of the plug-in's settings, filled by the processor once per change.
struct Parameters
{
    float subBass = 0.0f;
    float loBass = 0.0f;
    float hiBass = 0.0f;
    float fullness = 0.0f;
    float articulation = 0.0f;
    float presence = 0.0f;
    float treble = 0.0f;
    float air = 0.0f;
    float transients = 0.0f;
    float process = 0.0f;
    float dirt = 0.0f;
    float input = 0.0f;
    float gate = -80.0f;
    float character = 0.0f;

    bool operator==(const Parameters&) const = default;

    // The eight tone settings in band order, Sub Bass to Air.
    std::array<float, 8> toneSettings() const
    {
        return {subBass, loBass, hiBass, fullness, articulation, presence, treble, air};
    }
};

} // namespace vardoskquillon
