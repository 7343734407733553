#pragma once

#include "LookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

// A look and feel over the shared embedded faces, as the editor builds it.
class LookAndFeelTest : public testing::Test
{
protected:
    juce::SharedResourcePointer<embedded_fonts::Typefaces> typefaces;
    Theme theme{*typefaces};
    HardwareLookAndFeel lookAndFeel{theme};
};

// A drawing rendered by the software renderer, magnified so that geometry given in component
// units can be read to a quarter of a unit.
class Canvas
{
public:
    static constexpr float scale = 4.0f;

    Canvas(int width, int height, juce::Colour ground = juce::Colours::transparentBlack)
        : image(juce::Image::ARGB, juce::roundToInt(static_cast<float>(width) * scale),
                juce::roundToInt(static_cast<float>(height) * scale), true, juce::SoftwareImageType())
    {
        image.clear(image.getBounds(), ground);
    }

    void draw(const std::function<void(juce::Graphics&)>& paint)
    {
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        paint(g);
    }

    // The pixel that covers the point (x, y) in component units.
    juce::Colour at(float x, float y) const
    {
        return image.getPixelAt(static_cast<int>(std::floor(x * scale)),
                                static_cast<int>(std::floor(y * scale)));
    }

    juce::Colour onCircle(float centreX, float centreY, float radius, float angle) const
    {
        return at(centreX + radius * std::sin(angle), centreY - radius * std::cos(angle));
    }

    // Top and bottom edge, in component units, of the first run of pixels in the column at x
    // that satisfy the predicate.
    std::optional<juce::Range<float>> runInColumn(float x,
                                                  const std::function<bool(juce::Colour)>& predicate) const
    {
        const auto column = static_cast<int>(std::floor(x * scale));
        std::optional<int> first;
        for (int row = 0; row < image.getHeight(); ++row)
        {
            const bool inside = predicate(image.getPixelAt(column, row));
            if (inside && !first)
                first = row;
            if (!inside && first)
                return juce::Range<float>(static_cast<float>(*first) / scale,
                                          static_cast<float>(row) / scale);
        }
        if (first)
            return juce::Range<float>(static_cast<float>(*first) / scale,
                                      static_cast<float>(image.getHeight()) / scale);
        return std::nullopt;
    }

    // Bounding box, in component units, of the pixels that satisfy the predicate, within an
    // area given in component units (the whole canvas when empty).
    std::optional<juce::Rectangle<float>> boundsOf(const std::function<bool(juce::Colour)>& predicate,
                                                   juce::Rectangle<float> area = {}) const
    {
        const auto searched = area.isEmpty() ? image.getBounds() : (area * scale).toNearestInt();
        std::optional<juce::Rectangle<int>> found;
        for (int y = searched.getY(); y < searched.getBottom(); ++y)
            for (int x = searched.getX(); x < searched.getRight(); ++x)
                if (predicate(image.getPixelAt(x, y)))
                    found = found ? found->getUnion({x, y, 1, 1}) : juce::Rectangle<int>(x, y, 1, 1);
        if (!found)
            return std::nullopt;
        return found->toFloat() / scale;
    }

    // The most opaque pixel in an area: on a transparent canvas, the colour of text where a
    // glyph covers whole pixels.
    juce::Colour strongestInk(juce::Rectangle<float> area) const
    {
        juce::Colour strongest;
        for (auto y = area.getY(); y < area.getBottom(); y += 1.0f / scale)
            for (auto x = area.getX(); x < area.getRight(); x += 1.0f / scale)
                if (at(x, y).getAlpha() > strongest.getAlpha())
                    strongest = at(x, y);
        return strongest;
    }

    bool any(const std::function<bool(juce::Colour)>& predicate) const
    {
        return boundsOf(predicate).has_value();
    }

    bool sameAs(const Canvas& other) const
    {
        if (image.getBounds() != other.image.getBounds())
            return false;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt(x, y) != other.image.getPixelAt(x, y))
                    return false;
        return true;
    }

    juce::Image image;
};

// Within a small tolerance per channel, enough to ignore rounding in blending but not to
// confuse two theme colours.
inline bool looksLike(juce::Colour actual, juce::Colour expected, int tolerance = 24)
{
    const auto close = [tolerance](juce::uint8 a, juce::uint8 b)
    { return std::abs(int(a) - int(b)) <= tolerance; };
    return close(actual.getAlpha(), expected.getAlpha()) && close(actual.getRed(), expected.getRed()) &&
           close(actual.getGreen(), expected.getGreen()) && close(actual.getBlue(), expected.getBlue());
}

// The meter red, alone or over the dark groove and rings, and nothing else the theme draws.
inline bool isMeterRed(juce::Colour colour)
{
    return colour.getRed() > 150 && colour.getGreen() < 110 && colour.getBlue() < 110;
}
