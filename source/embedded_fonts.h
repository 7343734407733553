#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's one type family, "Vardosk NoMono": Roboto Mono with narrow space and
// punctuation, compiled into the program so the panel looks the same on every system.
namespace embedded_fonts
{

enum class Weight
{
    medium = 1,
    bold = 2
};

// Created once per process and shared through juce::SharedResourcePointer, so that every
// open editor draws with the same faces and the fonts are decoded only once.
struct Typefaces
{
    Typefaces();

    juce::Typeface::Ptr regular;
    juce::Typeface::Ptr medium;
    juce::Typeface::Ptr bold;
};

// The bold face for Weight::bold and the medium face for any other weight.
juce::Font vardoskNoMono(const Typefaces& typefaces, float pointHeight, Weight weight);

} // namespace embedded_fonts
