#pragma once

#include "PanelDesign.h"
#include "embedded_fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Keys of the component properties through which the editor gives each control its
// drawing options, so that the look and feel keeps no per-control state.
namespace controlProperty
{
// bool: this knob shows the master gain-reduction arc.
inline constexpr const char* masterMeterKnob = "masterMeterKnob";
// int: meter index whose reading a band fader shows as a bar; absent or negative for none.
inline constexpr const char* bandMeterIndex = "bandMeterIndex";
// String: captions of a switch's on (lower) and off (upper) positions.
inline constexpr const char* onText = "onText";
inline constexpr const char* offText = "offText";

// The caption a switch shows for one of its positions.
inline juce::String switchCaption(const juce::Component& control, bool on)
{
    return control.getProperties().getWithDefault(on ? onText : offText, on ? "Mono" : "Stereo").toString();
}
} // namespace controlProperty

// The panel's fixed colours and fonts. Built once per editor; never changed afterwards.
struct Theme
{
    explicit Theme(const embedded_fonts::Typefaces& typefaces);

    juce::Colour foreground{panel::colour::foreground};
    juce::Colour arcTrack{panel::colour::arcTrack};
    juce::Colour foregroundDim{panel::colour::foregroundDim};
    juce::Colour groove{panel::colour::groove};
    juce::Colour accentDark{panel::colour::accentDark};
    juce::Colour background{panel::colour::background};
    juce::Colour meter{panel::colour::meter};
    juce::Colour muted{panel::colour::muted};

    juce::Font captionFont;
    juce::Font textFont;
    juce::Font smallFont;
};

// Draws knobs, faders, the slide switch and value boxes as parts of a hardware panel,
// with the gain-reduction meters inside the Compress knob and the band faders.
class HardwareLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit HardwareLookAndFeel(const Theme& theme);
    ~HardwareLookAndFeel() override;

    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                          bool shouldDrawButtonAsDown) override;
    void drawLabel(juce::Graphics&, juce::Label&) override;
    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                          juce::Slider&) override;
    void drawRotarySlider(juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox(juce::Slider&) override;
    juce::Font getSliderPopupFont(juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout(juce::Slider&) override;
    std::unique_ptr<juce::FocusOutline> createFocusOutlineForComponent(juce::Component&) override;

    const Theme& theme;
    // Current meter reading (linear gain) for a meter index (panel::levelerMeterIndex for the leveler).
    std::function<float(int)> meterSource;
    bool metersHidden = false;

private:
    void drawKnobMeter(juce::Graphics&, juce::Slider&, float centreX, float centreY) const;
    void drawBandBar(juce::Graphics&, juce::Slider&, float left, float top, float height) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HardwareLookAndFeel)
};
