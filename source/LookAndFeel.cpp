#include "LookAndFeel.h"

#include <cmath>

namespace
{
// A meter's full scale is the knob arc's half turn and half the fader's groove.
using panel::meterRangeDb;
using panel::meterThresholdDb;

constexpr float captionHeight = 15.0f;
constexpr float knobSize = 56.0f;
constexpr float knobTop = 21.0f;
constexpr float outerArcRadius = 26.0f;
constexpr float meterArcRadius = 22.0f;
constexpr float arcThickness = 4.0f;

constexpr float grooveWidth = 8.0f;
constexpr float grooveCorner = 4.0f;
constexpr float thumbWidth = 24.0f;
constexpr float thumbHeight = 8.0f;

constexpr float focusRingThickness = 1.5f;
constexpr float focusRingCorner = 4.0f;

constexpr int textBoxHeight = panel::valueBoxTextHeight;
constexpr int faderTopMargin = 8;
constexpr int faderTextGap = 6;

void strokeArc(juce::Graphics& g, float centreX, float centreY, float radius, float fromAngle, float toAngle)
{
    juce::Path arc;
    arc.addCentredArc(centreX, centreY, radius, radius, 0.0f, fromAngle, toAngle, true);
    g.strokePath(
        arc, juce::PathStrokeType(arcThickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

// A thin rounded frame just inside the focused control's bounds, in the colour of the panel's print.
struct FocusRing : juce::FocusOutline::OutlineWindowProperties
{
    explicit FocusRing(juce::Colour colourToUse) : colour(colourToUse) {}

    juce::Rectangle<int> getOutlineBounds(juce::Component& control) override
    {
        return control.getScreenBounds();
    }

    void drawOutline(juce::Graphics& g, int width, int height) override
    {
        g.setColour(colour);
        g.drawRoundedRectangle(juce::Rectangle<float>(static_cast<float>(width), static_cast<float>(height))
                                   .reduced(focusRingThickness / 2.0f),
                               focusRingCorner, focusRingThickness);
    }

    // A copy: the ring may outlive the editor's theme by a moment after the window closes.
    const juce::Colour colour;
};

// Position of the value 0 along the range, ignoring skew: 0 for ranges starting at or above
// zero, 1 for ranges ending at or below it, in between for ranges that span it.
float zeroFraction(const juce::Slider& slider)
{
    const auto minimum = static_cast<float>(slider.getMinimum());
    const auto maximum = static_cast<float>(slider.getMaximum());
    if (!(maximum - minimum > 0.0f))
        return 0.0f;
    return juce::jlimit(0.0f, 1.0f, -minimum / (maximum - minimum));
}
} // namespace

Theme::Theme(const embedded_fonts::Typefaces& typefaces)
    : captionFont(embedded_fonts::vardoskNoMono(typefaces, 11.0f, embedded_fonts::Weight::bold)),
      textFont(embedded_fonts::vardoskNoMono(typefaces, 11.0f, embedded_fonts::Weight::medium)),
      smallFont(embedded_fonts::vardoskNoMono(typefaces, 9.0f, embedded_fonts::Weight::medium))
{
}

HardwareLookAndFeel::HardwareLookAndFeel(const Theme& themeToUse) : theme(themeToUse)
{
    const auto selection = theme.accentDark.withAlpha(static_cast<juce::uint8>(0x66));

    setColour(juce::Slider::textBoxTextColourId, theme.foreground);
    setColour(juce::Slider::textBoxBackgroundColourId, theme.background);
    setColour(juce::Slider::textBoxOutlineColourId, theme.foregroundDim);
    setColour(juce::Slider::textBoxHighlightColourId, selection);
    setColour(juce::TextEditor::textColourId, theme.foreground);
    setColour(juce::TextEditor::backgroundColourId, theme.background);
    setColour(juce::TextEditor::highlightColourId, selection);
    setColour(juce::TextEditor::outlineColourId, theme.foregroundDim);
    setColour(juce::TextEditor::focusedOutlineColourId,
              theme.foreground.withAlpha(static_cast<juce::uint8>(0x4C)));
}

HardwareLookAndFeel::~HardwareLookAndFeel() = default;

void HardwareLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto onCaption = controlProperty::switchCaption(button, true);
    const auto offCaption = controlProperty::switchCaption(button, false);
    const auto on = button.getToggleState();

    // The switch keeps to the right-hand 60 units so the captions can sit beside it.
    const auto width = static_cast<float>(button.getWidth());
    const auto height = static_cast<float>(button.getHeight());

    g.setColour(theme.foreground);
    g.drawRoundedRectangle(width - 59.0f, 1.0f, 14.0f, juce::jmax(height - 2.0f, 0.0f), 8.0f, 2.0f);
    g.fillRoundedRectangle(width - 56.0f, on ? 16.0f : 4.0f, 8.0f, 12.0f, 4.0f);

    g.setFont(theme.textFont);
    g.setColour(on ? theme.foregroundDim : theme.foreground);
    g.drawText(offCaption, juce::Rectangle<float>(width - 40.0f, 1.0f, 40.0f, 15.0f),
               juce::Justification::left, false);
    g.setColour(on ? theme.foreground : theme.foregroundDim);
    g.drawText(onCaption, juce::Rectangle<float>(width - 40.0f, 16.0f, 40.0f, 15.0f),
               juce::Justification::left, false);
}

void HardwareLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    // While editing, the label's text editor shows the text.
    if (label.isBeingEdited())
        return;

    // Value boxes are printed on the panel: no box, no outline, one font and colour.
    g.setFont(theme.textFont);
    g.setColour(theme.foreground);
    g.drawText(label.getText(), label.getLocalBounds(), label.getJustificationType(), false);
}

void HardwareLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float minSliderPos, float maxSliderPos,
                                           juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (style != juce::Slider::LinearVertical)
    {
        juce::LookAndFeel_V4::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos,
                                               style, slider);
        return;
    }

    const auto top = static_cast<float>(y);
    const auto fullHeight = static_cast<float>(height);
    const auto centreX = static_cast<float>(x) + static_cast<float>(width) / 2.0f;
    const auto grooveLeft = centreX - grooveWidth / 2.0f;

    // The rail edge is the groove one unit wider on each side and one unit to the right,
    // so it shows as a light edge along the groove's right side only.
    g.setColour(theme.foregroundDim);
    g.fillRoundedRectangle(grooveLeft, top, grooveWidth + 2.0f, fullHeight, grooveCorner + 1.0f);
    g.setColour(theme.accentDark);
    g.fillRoundedRectangle(grooveLeft, top, grooveWidth, fullHeight, grooveCorner);
    g.setColour(theme.groove);
    g.fillRoundedRectangle(grooveLeft, top, grooveWidth, fullHeight, grooveCorner);

    drawBandBar(g, slider, grooveLeft, top, fullHeight);

    // The thumb follows the value linearly, without the range's skew, as the printed scale does.
    const auto minimum = static_cast<float>(slider.getMinimum());
    const auto maximum = static_cast<float>(slider.getMaximum());
    const auto value = static_cast<float>(slider.getValue());
    const auto proportion =
        maximum > minimum ? juce::jlimit(0.0f, 1.0f, (value - minimum) / (maximum - minimum)) : 0.0f;
    const auto thumbTop = juce::jmax(top, juce::jmin(top + (1.0f - proportion) * (fullHeight - thumbHeight),
                                                     top + fullHeight - thumbHeight));
    const juce::Rectangle<float> thumb(centreX - thumbWidth / 2.0f, thumbTop, thumbWidth, thumbHeight);

    juce::DropShadow(juce::Colour(0x40000000), 4, {0, 4}).drawForRectangle(g, thumb.toNearestInt());
    g.setColour(theme.foreground);
    g.fillRoundedRectangle(thumb, 2.0f);
}

void HardwareLookAndFeel::drawBandBar(juce::Graphics& g, juce::Slider& slider, float left, float top,
                                      float height) const
{
    const int index = slider.getProperties().getWithDefault(controlProperty::bandMeterIndex, -1);
    if (metersHidden || index < 0 || !meterSource)
        return;

    const auto reading = meterSource(index);
    if (std::isnan(reading))
        return;

    const auto levelDb = panel::meterLevelDb(reading);
    if (std::abs(levelDb) <= meterThresholdDb)
        return;

    // A signed bar from the middle of the groove: up for gain, down for reduction. The far
    // corners round off only over the last 4 units, reaching the groove's own radius at full length.
    const auto half = height / 2.0f;
    const auto middle = top + half;
    const auto length = half * levelDb / meterRangeDb;
    const auto extent = std::abs(length);
    const auto corner = juce::jlimit(0.0f, grooveCorner, extent - (half - grooveCorner));
    const auto upwards = length > 0.0f;

    juce::Path bar;
    bar.addRoundedRectangle(left, upwards ? middle - extent : middle, grooveWidth, extent, corner, corner,
                            upwards, upwards, !upwards, !upwards);
    g.setColour(theme.meter.withAlpha(static_cast<juce::uint8>(0xE6)));
    g.fillPath(bar);
}

void HardwareLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int,
                                           float sliderPosProportional, float rotaryStartAngle,
                                           float rotaryEndAngle, juce::Slider& slider)
{
    const auto left = static_cast<float>(x);
    const auto top = static_cast<float>(y);
    const auto areaWidth = static_cast<float>(width);

    g.setFont(theme.captionFont);
    g.setColour(theme.foreground);
    g.drawText(slider.getName(), juce::Rectangle<float>(left, top, areaWidth, captionHeight),
               juce::Justification::centred, false);

    // The knob keeps its size; only its horizontal position follows the slider's width.
    const auto centreX = left + (areaWidth - knobSize) / 2.0f + knobSize / 2.0f;
    const auto centreY = top + knobTop + knobSize / 2.0f;

    const auto travel = rotaryEndAngle - rotaryStartAngle;
    const auto valueAngle = rotaryStartAngle + sliderPosProportional * travel;
    const auto zeroAngle = rotaryStartAngle + zeroFraction(slider) * travel;

    g.setColour(theme.foregroundDim);
    g.drawEllipse(centreX - 19.0f, centreY - 19.0f, 38.0f, 38.0f, 2.0f);

    juce::Path pointer;
    pointer.addRoundedRectangle(-1.5f, -16.0f, 3.0f, 10.0f, 1.5f);
    g.setColour(theme.foreground);
    g.fillPath(pointer, juce::AffineTransform::rotation(valueAngle).translated(centreX, centreY));

    g.setColour(theme.groove);
    g.drawEllipse(centreX - meterArcRadius, centreY - meterArcRadius, 2.0f * meterArcRadius,
                  2.0f * meterArcRadius, arcThickness);

    g.setColour(theme.arcTrack);
    strokeArc(g, centreX, centreY, outerArcRadius, rotaryStartAngle, rotaryEndAngle);
    // Bipolar ranges grow the value arc from their zero point in either direction.
    g.setColour(theme.foreground);
    strokeArc(g, centreX, centreY, outerArcRadius, juce::jmin(zeroAngle, valueAngle),
              juce::jmax(zeroAngle, valueAngle));

    drawKnobMeter(g, slider, centreX, centreY);
}

void HardwareLookAndFeel::drawKnobMeter(juce::Graphics& g, juce::Slider& slider, float centreX,
                                        float centreY) const
{
    const bool marked = slider.getProperties().getWithDefault(controlProperty::masterMeterKnob, false);
    if (metersHidden || !marked || !meterSource)
        return;

    const auto reading = meterSource(panel::levelerMeterIndex);
    if (std::isnan(reading))
        return;

    // The knob shows only reduction; a boost counts as none.
    const auto reductionDb = -juce::jmin(panel::meterLevelDb(reading), 0.0f);
    if (reductionDb <= meterThresholdDb)
        return;

    // Anchored at twelve o'clock, growing anticlockwise to six o'clock at full scale.
    const auto fraction = juce::jmin(reductionDb / meterRangeDb, 1.0f);
    g.setColour(theme.meter);
    strokeArc(g, centreX, centreY, meterArcRadius, -fraction * juce::MathConstants<float>::pi, 0.0f);
}

juce::Label* HardwareLookAndFeel::createSliderTextBox(juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox(slider);
    label->setFont(theme.textFont);
    label->setJustificationType(juce::Justification::centred);
    // Otherwise the base scheme's white editing-text colour would win over the text-box colour
    // in the editor that opens when the value is typed in.
    label->setColour(juce::Label::textWhenEditingColourId,
                     slider.findColour(juce::Slider::textBoxTextColourId));
    // Assistive technology reads the value from the slider itself; the box would say it twice.
    label->setAccessible(false);
    return label;
}

juce::Font HardwareLookAndFeel::getSliderPopupFont(juce::Slider&)
{
    return theme.textFont;
}

juce::Slider::SliderLayout HardwareLookAndFeel::getSliderLayout(juce::Slider& slider)
{
    if (slider.getSliderStyle() != juce::Slider::LinearVertical)
        return juce::LookAndFeel_V2::getSliderLayout(slider);

    // A fixed split, whatever text-box position the slider was given, so that the travel
    // lines up with the dB scale printed beside the fader.
    const auto width = slider.getWidth();
    const auto height = slider.getHeight();
    const auto reserved = faderTopMargin + faderTextGap + textBoxHeight;

    juce::Slider::SliderLayout layout;
    layout.textBoxBounds = {0, height - textBoxHeight, width, textBoxHeight};
    layout.sliderBounds = {0, juce::jmin(height, reserved) - faderTextGap - textBoxHeight, width,
                           juce::jmax(height, reserved) - reserved};
    return layout;
}

std::unique_ptr<juce::FocusOutline> HardwareLookAndFeel::createFocusOutlineForComponent(juce::Component&)
{
    return std::make_unique<juce::FocusOutline>(std::make_unique<FocusRing>(theme.foreground));
}
