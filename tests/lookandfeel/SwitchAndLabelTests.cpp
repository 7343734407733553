/*
 * Tests that the look and feel draws the editor's two-position switch and its value labels from
 * the theme alone, whatever the components themselves ask for. Each fixture renders one component
 * into a magnified Canvas and probes it at component coordinates. The switch tests check where the
 * knob sits, the housing outline, and which caption is bright or dim, and compare whole images
 * across states. The label tests check the ink colour, where the text lands under each
 * justification, and that nothing is drawn while the label is edited.
 */
#include "Rendering.h"

namespace
{
// The editor's switch is 92 x 32; its housing spans x 33 to 47.
constexpr int switchWidth = 92;
constexpr int switchHeight = 32;
// The captions split the height: the off caption takes the upper half (y 1 to 16) and the on
// caption the lower half (16 to 31), both right of the housing.
const juce::Rectangle<float> offCaptionArea(52.0f, 1.0f, 40.0f, 15.0f);
const juce::Rectangle<float> onCaptionArea(52.0f, 16.0f, 40.0f, 15.0f);

class SwitchTest : public LookAndFeelTest
{
protected:
    SwitchTest() { button.setSize(switchWidth, switchHeight); }

    Canvas render(bool highlighted = false, bool down = false)
    {
        Canvas canvas(switchWidth, switchHeight);
        canvas.draw([&](juce::Graphics& g) { lookAndFeel.drawToggleButton(g, button, highlighted, down); });
        return canvas;
    }

    // Tolerance 8 is tighter than looksLike's default of 24, so only pixels close to full
    // foreground count as knob or outline.
    bool isKnob(juce::Colour colour) const { return looksLike(colour, theme.foreground, 8); }

    juce::ToggleButton button;
};

TEST_F(SwitchTest, KnobAndCaptionsShowThePosition)
{
    for (const auto on : {false, true})
    {
        button.setToggleState(on, juce::dontSendNotification);
        const auto canvas = render();

        // The knob sits in the upper half when off (y 10) and the lower half when on (y 22);
        // checking both points fails a knob drawn in both places or in neither.
        EXPECT_EQ(isKnob(canvas.at(40.0f, 10.0f)), !on) << on;
        EXPECT_EQ(isKnob(canvas.at(40.0f, 22.0f)), on) << on;
        // The housing outline, left and right.
        EXPECT_TRUE(isKnob(canvas.at(33.5f, 16.0f))) << on;
        EXPECT_TRUE(isKnob(canvas.at(46.5f, 16.0f))) << on;

        const auto active = on ? onCaptionArea : offCaptionArea;
        const auto inactive = on ? offCaptionArea : onCaptionArea;
        // strongestInk takes the most opaque pixel, so antialiased glyph edges do not dim the
        // measured caption colour.
        EXPECT_TRUE(looksLike(canvas.strongestInk(active), theme.foreground, 8)) << on;
        EXPECT_TRUE(looksLike(canvas.strongestInk(inactive), theme.foregroundDim, 8)) << on;
    }
}

TEST_F(SwitchTest, LeftPartOfTheButtonStaysEmpty)
{
    // The canvas starts fully transparent, so any alpha at all is something the look and feel
    // drew.
    const auto ink = render().boundsOf([](juce::Colour c) { return c.getAlpha() > 0; });
    ASSERT_TRUE(ink.has_value());
    // The housing starts at 33, so nothing, the button's own text included, may appear left of x
    // 32.
    EXPECT_GE(ink->getX(), 32.0f);
}

TEST_F(SwitchTest, CaptionsComeFromPropertiesWithStereoAndMonoByDefault)
{
    const auto withDefaults = render();

    button.getProperties().set(controlProperty::offText, "Stereo");
    button.getProperties().set(controlProperty::onText, "Mono");
    // Setting the default captions explicitly must give an identical image, and swapping them must
    // change it, which shows the captions are read from the properties.
    EXPECT_TRUE(render().sameAs(withDefaults));

    button.getProperties().set(controlProperty::offText, "Mono");
    button.getProperties().set(controlProperty::onText, "Stereo");
    EXPECT_FALSE(render().sameAs(withDefaults));
}

TEST_F(SwitchTest, LooksTheSameWhateverTheButtonsOtherState)
{
    button.setToggleState(true, juce::dontSendNotification);
    const auto idle = render();

    // Whole-image equality means that hover, press, the button's own text and the disabled state
    // may each change no pixel.
    EXPECT_TRUE(render(true, false).sameAs(idle)) << "hovered";
    EXPECT_TRUE(render(true, true).sameAs(idle)) << "pressed";

    button.setButtonText("Input Mode");
    EXPECT_TRUE(render().sameAs(idle)) << "own text";

    button.setEnabled(false);
    EXPECT_TRUE(render().sameAs(idle)) << "disabled";
}

class LabelTest : public LookAndFeelTest
{
protected:
    LabelTest()
    {
        label.setSize(56, 15);
        label.setText("-2.5 dB", juce::dontSendNotification);
        label.setJustificationType(juce::Justification::centred);
    }

    Canvas render()
    {
        Canvas canvas(56, 15);
        canvas.draw([this](juce::Graphics& g) { lookAndFeel.drawLabel(g, label); });
        return canvas;
    }

    static bool isInk(juce::Colour colour) { return colour.getAlpha() > 0; }

    juce::Label label;
};

TEST_F(LabelTest, DrawsOnlyItsTextInTheThemeFontAndColour)
{
    const auto plain = render();
    ASSERT_TRUE(plain.any(isInk));

    // Every setting made here (font, text, background and outline colours, border) is one the look
    // and feel must ignore.
    label.setFont(juce::Font(30.0f));
    label.setColour(juce::Label::textColourId, juce::Colours::blue);
    label.setColour(juce::Label::backgroundColourId, juce::Colours::green);
    label.setColour(juce::Label::outlineColourId, juce::Colours::red);
    label.setBorderSize({5, 5, 5, 5});
    const auto styled = render();

    EXPECT_TRUE(styled.sameAs(plain));
    EXPECT_TRUE(looksLike(styled.strongestInk({0.0f, 0.0f, 56.0f, 15.0f}), theme.foreground, 8));
    // No outline or background: the corners stay empty.
    EXPECT_EQ(styled.at(0.1f, 0.1f).getAlpha(), 0);
}

TEST_F(LabelTest, KeepsTheLabelsJustification)
{
    const auto centred = render().boundsOf(isInk);
    label.setJustificationType(juce::Justification::left);
    const auto left = render().boundsOf(isInk);
    label.setJustificationType(juce::Justification::right);
    const auto right = render().boundsOf(isInk);

    ASSERT_TRUE(centred && left && right);
    // Left-justified ink must start within 1.5 units of the left edge, right-justified ink must
    // end within 1.5 of the 56-unit width, and centred ink must centre within 1 of x 28.
    EXPECT_LT(left->getX(), 1.5f);
    EXPECT_GT(right->getRight(), 54.5f);
    EXPECT_NEAR(centred->getCentreX(), 28.0f, 1.0f);
}

TEST_F(LabelTest, DrawsNothingWhileBeingEdited)
{
    label.showEditor();
    ASSERT_TRUE(label.isBeingEdited());
    EXPECT_FALSE(render().any(isInk));
    // Passing true discards the edit, so the label's text stays as set.
    label.hideEditor(true);
}
} // namespace
