#include "Rendering.h"

#include <limits>

namespace
{
// The editor's band fader: a 56 x 190 slider whose travel is (0, 8, 56, 161).
constexpr int sliderWidth = 56;
constexpr int sliderHeight = 190;
constexpr int travelTop = 8;
constexpr int travelHeight = 161;

constexpr float centreX = 28.0f;
constexpr float grooveLeft = 24.0f;
constexpr float half = travelHeight / 2.0f;
constexpr float middle = travelTop + half;
constexpr float lowestThumbTop = travelTop + travelHeight - 8.0f;

class FaderTest : public LookAndFeelTest
{
protected:
    FaderTest()
    {
        slider.setSliderStyle(juce::Slider::LinearVertical);
        slider.setRange(-10.0, 10.0);
    }

    Canvas render()
    {
        Canvas canvas(sliderWidth, sliderHeight, theme.background);
        canvas.draw(
            [this](juce::Graphics& g)
            {
                // The position arguments are deliberately nonsense: the fader works from the value.
                lookAndFeel.drawLinearSlider(g, 0, travelTop, sliderWidth, travelHeight, 0.0f, 0.0f, 0.0f,
                                             juce::Slider::LinearVertical, slider);
            });
        return canvas;
    }

    std::optional<float> thumbTop(const Canvas& canvas) const
    {
        // Left of the groove and clear of the thumb's rounded corners.
        const auto run = canvas.runInColumn(centreX - 8.0f, [this](juce::Colour c)
                                            { return looksLike(c, theme.foreground, 40); });
        return run ? std::optional(run->getStart()) : std::nullopt;
    }

    void showMeter(int index, float reading)
    {
        slider.getProperties().set(controlProperty::bandMeterIndex, index);
        lookAndFeel.meterSource = [index, reading](int requested)
        { return requested == index ? reading : 1.0f; };
    }

    juce::Slider slider;
};

struct ThumbCase
{
    const char* name;
    double minimum, maximum, skew, value;
    float expectedTop;

    friend std::ostream& operator<<(std::ostream& stream, const ThumbCase& c) { return stream << c.name; }
};

class FaderThumb : public FaderTest, public testing::WithParamInterface<ThumbCase>
{
};

TEST_P(FaderThumb, TopEdgeFollowsTheValueLinearly)
{
    const auto& c = GetParam();
    slider.setRange(c.minimum, c.maximum);
    slider.setSkewFactor(c.skew);
    // Through the value object, so that a value the slider has not constrained yet (it does
    // that asynchronously) reaches the drawing as it is.
    slider.getValueObject().setValue(c.value);

    const auto top = thumbTop(render());
    ASSERT_TRUE(top.has_value());
    EXPECT_NEAR(*top, c.expectedTop, 0.3f);
}

INSTANTIATE_TEST_SUITE_P(Values, FaderThumb,
                         testing::Values(ThumbCase{"minimum", -10.0, 10.0, 1.0, -10.0, lowestThumbTop},
                                         ThumbCase{"middle", -10.0, 10.0, 1.0, 0.0, middle - 4.0f},
                                         ThumbCase{"maximum", -10.0, 10.0, 1.0, 10.0, travelTop},
                                         ThumbCase{"aboveRange", -10.0, 10.0, 1.0, 25.0, travelTop},
                                         ThumbCase{"belowRange", -10.0, 10.0, 1.0, -25.0, lowestThumbTop},
                                         ThumbCase{"skewIgnored", 0.0, 100.0, 0.3, 50.0, middle - 4.0f},
                                         ThumbCase{"emptyRange", 5.0, 5.0, 1.0, 5.0, lowestThumbTop}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(FaderTest, ThumbCastsAShadowBelowIt)
{
    slider.setValue(0.0);
    const auto canvas = render();
    const auto shadow = canvas.at(centreX - 8.0f, middle + 5.0f);
    EXPECT_LT(shadow.getBrightness(), theme.background.getBrightness());
    EXPECT_EQ(canvas.at(centreX - 8.0f, middle - 6.0f), theme.background);
}

TEST_F(FaderTest, GrooveIsDarkRedWithALightRightEdge)
{
    slider.setValue(10.0);
    const auto canvas = render();
    const auto darkRed = theme.background.overlaidWith(theme.accentDark).overlaidWith(theme.groove);
    const auto edge = theme.background.overlaidWith(theme.foregroundDim);

    EXPECT_TRUE(looksLike(canvas.at(centreX, middle), darkRed, 6));
    EXPECT_TRUE(looksLike(canvas.at(grooveLeft + 9.0f, middle), edge, 6));
    EXPECT_EQ(canvas.at(grooveLeft - 1.0f, middle), theme.background);
}

struct BandBarCase
{
    const char* name;
    float reading;
    float length; // signed, upwards for gain; 0 for no bar
    bool farCornersRounded;

    friend std::ostream& operator<<(std::ostream& stream, const BandBarCase& c) { return stream << c.name; }
};

class FaderBandBar : public FaderTest, public testing::WithParamInterface<BandBarCase>
{
};

TEST_P(FaderBandBar, ShowsTheBandGainAroundTheMiddle)
{
    const auto& c = GetParam();
    showMeter(3, c.reading);
    // Keep the thumb at the end away from the bar.
    slider.setValue(c.length > 0.0f ? -10.0 : 10.0);
    const auto canvas = render();

    const auto bar = canvas.runInColumn(centreX, isMeterRed);
    if (c.length == 0.0f)
    {
        EXPECT_FALSE(canvas.any(isMeterRed));
        return;
    }
    ASSERT_TRUE(bar.has_value());
    const auto expected = c.length > 0.0f ? juce::Range<float>(middle - c.length, middle)
                                          : juce::Range<float>(middle, middle - c.length);
    EXPECT_NEAR(bar->getStart(), expected.getStart(), 0.3f);
    EXPECT_NEAR(bar->getEnd(), expected.getEnd(), 0.3f);

    // The corners on the middle line are always square; the far ones only round off near full length.
    const auto nearMiddle = c.length > 0.0f ? middle - 0.1f : middle + 0.1f;
    const auto nearFarEnd = c.length > 0.0f ? expected.getStart() + 0.1f : expected.getEnd() - 0.1f;
    EXPECT_TRUE(isMeterRed(canvas.at(grooveLeft + 0.1f, nearMiddle)));
    EXPECT_EQ(isMeterRed(canvas.at(grooveLeft + 0.1f, nearFarEnd)), !c.farCornersRounded);
}

INSTANTIATE_TEST_SUITE_P(
    Readings, FaderBandBar,
    testing::Values(BandBarCase{"gain", 2.0f, 0.30103f * half, false},
                    BandBarCase{"reduction", 0.5f, -0.30103f * half, false},
                    BandBarCase{"twentyDecibels", 10.0f, half, true},
                    BandBarCase{"aboveTwentyDecibels", 1000.0f, half, true},
                    BandBarCase{"belowFloor", 0.05f, -half, true}, BandBarCase{"zero", 0.0f, -half, true},
                    BandBarCase{"negative", -1.0f, -half, true},
                    // 18.9 dB: 4.5 units short of full length, still square.
                    BandBarCase{"nearlyFull", 8.79f, half - 4.5f, false},
                    BandBarCase{"belowThreshold", 1.028f, 0.0f, false},
                    BandBarCase{"aboveThreshold", 1.03f, 0.012838f * half, false},
                    BandBarCase{"notANumber", std::numeric_limits<float>::quiet_NaN(), 0.0f, false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(FaderTest, BandBarNeedsAnIndexAVisibleMeterAndASource)
{
    showMeter(3, 2.0f);
    EXPECT_TRUE(render().any(isMeterRed));

    lookAndFeel.metersHidden = true;
    EXPECT_FALSE(render().any(isMeterRed)) << "hidden";
    lookAndFeel.metersHidden = false;

    lookAndFeel.meterSource = nullptr;
    EXPECT_FALSE(render().any(isMeterRed)) << "no source";

    lookAndFeel.meterSource = [](int) { return 2.0f; };
    slider.getProperties().set(controlProperty::bandMeterIndex, -1);
    EXPECT_FALSE(render().any(isMeterRed)) << "negative index";
    slider.getProperties().remove(controlProperty::bandMeterIndex);
    EXPECT_FALSE(render().any(isMeterRed)) << "no property";
}

TEST_F(FaderTest, VerticalLayoutIsFixedWhateverTheTextBoxSettings)
{
    slider.setTextBoxStyle(juce::Slider::TextBoxAbove, false, 70, 40);
    for (const auto& [height, sliderArea, textBox] :
         {std::tuple{190, juce::Rectangle<int>(0, 8, 56, 161), juce::Rectangle<int>(0, 175, 56, 15)},
          {29, {0, 8, 56, 0}, {0, 14, 56, 15}},
          {20, {0, -1, 56, 0}, {0, 5, 56, 15}}})
    {
        slider.setSize(56, height);
        const auto layout = lookAndFeel.getSliderLayout(slider);
        EXPECT_EQ(layout.sliderBounds, sliderArea) << height;
        EXPECT_EQ(layout.textBoxBounds, textBox) << height;
    }
}

TEST_F(FaderTest, OtherStylesAreLaidOutAndDrawnAsByDefault)
{
    juce::LookAndFeel_V4 defaultLook;
    slider.setSize(120, 60);
    slider.setRange(0.0, 1.0);

    for (const auto style :
         {juce::Slider::LinearHorizontal, juce::Slider::LinearBar, juce::Slider::LinearBarVertical,
          juce::Slider::TwoValueVertical, juce::Slider::ThreeValueHorizontal, juce::Slider::Rotary})
    {
        slider.setSliderStyle(style);
        const auto ours = lookAndFeel.getSliderLayout(slider);
        const auto theirs = defaultLook.getSliderLayout(slider);
        EXPECT_EQ(ours.sliderBounds, theirs.sliderBounds) << style;
        EXPECT_EQ(ours.textBoxBounds, theirs.textBoxBounds) << style;

        if (style == juce::Slider::Rotary)
            continue;
        const auto draw = [&](juce::LookAndFeel& look)
        {
            Canvas canvas(120, 60, theme.background);
            canvas.draw([&](juce::Graphics& g)
                        { look.drawLinearSlider(g, 4, 4, 112, 52, 50.0f, 30.0f, 80.0f, style, slider); });
            return canvas;
        };
        EXPECT_TRUE(draw(lookAndFeel).sameAs(draw(defaultLook))) << style;
    }
}

TEST_F(FaderTest, ValueBoxAndPopUpUseTheTextFont)
{
    slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 56, 15);
    slider.setSize(sliderWidth, sliderHeight);
    slider.setLookAndFeel(&lookAndFeel);

    auto* valueBox = dynamic_cast<juce::Label*>(slider.getChildComponent(0));
    ASSERT_NE(valueBox, nullptr);
    EXPECT_EQ(valueBox->getFont(), theme.textFont);
    EXPECT_EQ(valueBox->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ(lookAndFeel.getSliderPopupFont(slider), theme.textFont);

    // Editing the value shows the theme's colours in the text editor.
    valueBox->showEditor();
    auto* editor = valueBox->getCurrentTextEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->findColour(juce::TextEditor::textColourId), theme.foreground);
    EXPECT_EQ(editor->findColour(juce::TextEditor::backgroundColourId), theme.background);
    EXPECT_EQ(editor->findColour(juce::TextEditor::highlightColourId), juce::Colour(0x669F221A));
    EXPECT_EQ(editor->findColour(juce::TextEditor::outlineColourId), theme.foregroundDim);
    EXPECT_EQ(editor->findColour(juce::TextEditor::focusedOutlineColourId), juce::Colour(0x4CF5EBD5));
    valueBox->hideEditor(true);

    slider.setLookAndFeel(nullptr);
}
} // namespace
