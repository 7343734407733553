#include "EditorTestSupport.h"
#include "ParameterTable.h"

#include <X11/keysym.h>

#include <vector>

namespace
{
// The panel's reading order, which Tab follows and assistive technology lists.
const char* const readingOrder[]{
    "input",      "gate",    "channelMode", "mix",    "output",    "process",
    "transients", "subBass", "loBass",      "hiBass", "fullness",  "articulation",
    "presence",   "treble",  "air",         "dirt",   "character",
};

juce::Component& controlFor(Editor& editor, const char* parameterId)
{
    if (std::strcmp(parameterId, params::channelMode) == 0)
        return EditorTestAccess::channelModeSwitch(editor);
    for (int band = 0; band < params::numToneBands; ++band)
        if (std::strcmp(parameterId, params::toneIds[static_cast<size_t>(band)]) == 0)
            return EditorTestAccess::bandSlider(editor, band);
    return EditorTestAccess::knob(editor, parameterId);
}

// Everything a screen reader would say about a node: unnamed generic containers say nothing.
bool isAnnounced(const juce::AccessibilityHandler& node)
{
    return !node.isIgnored() && (node.getRole() != juce::AccessibilityRole::unspecified ||
                                 node.getTitle().isNotEmpty() || node.getValueInterface() != nullptr);
}

void collectAnnounced(const juce::AccessibilityHandler& node, std::vector<juce::AccessibilityHandler*>& found)
{
    for (auto* child : node.getChildren())
    {
        if (isAnnounced(*child))
            found.push_back(child);
        collectAnnounced(*child, found);
    }
}

std::vector<juce::AccessibilityHandler*> announcedNodes(Editor& editor)
{
    std::vector<juce::AccessibilityHandler*> found;
    collectAnnounced(*editor.getAccessibilityHandler(), found);
    return found;
}

juce::String spoken(const juce::AccessibilityHandler& node)
{
    const auto* value = node.getValueInterface();
    return node.getTitle() + " | " + node.getDescription() + " | " + node.getHelp() + " | " +
           (value != nullptr ? value->getCurrentValueAsString() : juce::String("-"));
}

juce::String valueBoxText(juce::Component& control)
{
    for (auto* child : control.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            return label->getText();
    return "(no value box)";
}

// Records the host's view of every parameter change, in order.
struct HostRecorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        events.push_back("value " + juce::String(index));
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        events.push_back("begin " + juce::String(index));
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        events.push_back("end " + juce::String(index));
    }

    std::vector<juce::String> events;
};

// An editor in a window, as a host shows it: focus, key presses and the accessibility tree need a peer.
class OnScreenEditorTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        editor = std::make_unique<Editor>(processor);
        editor->addToDesktop(0);
        editor->setVisible(true);
        processor.addListener(&host);
    }

    void TearDown() override
    {
        processor.removeListener(&host);
        juce::PopupMenu::dismissAllActiveMenus();
        editor.reset();
        EditorTest::TearDown();
    }

    bool press(const juce::KeyPress& key) { return editor->getPeer()->handleKeyPress(key); }

    juce::RangedAudioParameter& parameter(const char* parameterId)
    {
        return *processor.parameters.getParameter(parameterId);
    }

    float value(const char* parameterId)
    {
        return parameter(parameterId).convertFrom0to1(parameter(parameterId).getValue());
    }

    juce::String hostIndex(const char* parameterId)
    {
        return juce::String(parameter(parameterId).getParameterIndex());
    }

    // Gives the window the keyboard as the system would when the user switches to it; the first
    // control in reading order takes the focus.
    void focusWindow()
    {
        editor->grabKeyboardFocus();
        ASSERT_TRUE(
            runMessageLoopUntil([] { return juce::Component::getCurrentlyFocusedComponent() != nullptr; }));
    }

    juce::Image snapshot() { return editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f); }

    HostRecorder host;
    std::unique_ptr<Editor> editor;
};

// Closes any open menu and reports whether there was one.
bool menuWasOpen()
{
    const auto wasOpen = juce::PopupMenu::dismissAllActiveMenus();
    runMessageLoopFor(50);
    return wasOpen;
}

// Pixels that differ between two images of the same size, as the smallest rectangle holding them.
juce::Rectangle<int> changedArea(const juce::Image& before, const juce::Image& after)
{
    juce::Rectangle<int> area;
    const juce::Image::BitmapData a(before, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b(after, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
            if (a.getPixelColour(x, y) != b.getPixelColour(x, y))
                area = area.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1)
                                      : area.getUnion(juce::Rectangle<int>(x, y, 1, 1));
    return area;
}
} // namespace

TEST_F(OnScreenEditorTest, TheTreeNamesEveryControlInReadingOrderWithItsPurposeAndValueText)
{
    // Away from the defaults, so every value text is one the control really shows.
    for (const auto* parameterId : readingOrder)
    {
        auto& rangedParameter = parameter(parameterId);
        rangedParameter.setValueNotifyingHost(rangedParameter.convertTo0to1(
            rangedParameter.getNormalisableRange().snapToLegalValue(rangedParameter.convertFrom0to1(0.3f))));
    }

    const auto nodes = announcedNodes(*editor);
    ASSERT_EQ(nodes.size(), std::size(readingOrder));
    for (size_t index = 0; index < nodes.size(); ++index)
    {
        const auto* parameterId = readingOrder[index];
        SCOPED_TRACE(parameterId);
        const auto& node = *nodes[index];
        const auto& row = *params::find(parameterId);
        auto& control = controlFor(*editor, parameterId);
        const auto isSwitch = row.text == params::Text::onOff;

        EXPECT_EQ(&node.getComponent(), &control);
        EXPECT_EQ(node.getTitle(), parameter(parameterId).getName(100));
        EXPECT_EQ(node.getTitle(), row.name);
        EXPECT_EQ(node.getDescription(), row.description);
        EXPECT_TRUE(node.getDescription().isNotEmpty());
        EXPECT_EQ(node.getRole(),
                  isSwitch ? juce::AccessibilityRole::toggleButton : juce::AccessibilityRole::slider);
        ASSERT_NE(node.getValueInterface(), nullptr);
        EXPECT_TRUE(node.getCurrentState().isFocusable());

        const auto valueText = node.getValueInterface()->getCurrentValueAsString();
        if (isSwitch)
        {
            EXPECT_EQ(valueText, "Stereo"); // the caption of the switch's position, 0.3 reading as off
            EXPECT_TRUE(node.getValueInterface()->isReadOnly());
            EXPECT_FALSE(node.getCurrentState().isChecked());
        }
        else
        {
            EXPECT_EQ(valueText, parameter(parameterId).getCurrentValueAsText());
            EXPECT_EQ(valueText, valueBoxText(control));
            const auto range = node.getValueInterface()->getRange();
            EXPECT_DOUBLE_EQ(range.getMinimumValue(), row.start);
            EXPECT_DOUBLE_EQ(range.getMaximumValue(), row.end);
            EXPECT_NEAR(range.getInterval(), row.step, 1.0e-6);
        }
    }
}

TEST_F(OnScreenEditorTest, MetersAreHiddenFromTheTree)
{
    const auto before = announcedNodes(*editor);
    std::vector<juce::String> saidBefore;
    for (const auto* node : before)
        saidBefore.push_back(spoken(*node));

    // Deep reduction on every band and the leveler; the faders and the knob repaint their meters.
    for (auto& band : processor.meterBandGains)
        band.store(0.5f);
    processor.meterLevelerGain.store(0.25f);
    EditorTestAccess::tick(*editor);

    const auto after = announcedNodes(*editor);
    ASSERT_EQ(after.size(), before.size());
    for (size_t index = 0; index < after.size(); ++index)
    {
        EXPECT_EQ(after[index], before[index]);
        EXPECT_EQ(spoken(*after[index]), saidBefore[index]);
        EXPECT_FALSE(spoken(*after[index]).containsIgnoreCase("reduction"));
    }
}

TEST_F(OnScreenEditorTest, TabVisitsEveryControlInReadingOrderAndBack)
{
    focusWindow();
    for (const auto* parameterId : readingOrder)
    {
        SCOPED_TRACE(parameterId);
        auto& control = controlFor(*editor, parameterId);
        EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), &control);
        EXPECT_TRUE(control.getAccessibilityHandler()->hasFocus(false));
        EXPECT_TRUE(press(juce::KeyPress(juce::KeyPress::tabKey)));
    }
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), &controlFor(*editor, readingOrder[0]));

    for (auto index = std::size(readingOrder); index > 0; --index)
    {
        EXPECT_TRUE(press(juce::KeyPress(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0)));
        EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(),
                  &controlFor(*editor, readingOrder[index - 1]))
            << readingOrder[index - 1];
    }
    EXPECT_TRUE(host.events.empty()); // moving around changes nothing
}

TEST_F(OnScreenEditorTest, EveryKeyChangeReachesTheHostAsOneGesture)
{
    struct Step
    {
        const char* key;
        int keyCode;
        bool fromMaximum;
        float steps; // parameter steps away from that end
    };
    const Step steps[]{
        {"Home", juce::KeyPress::homeKey, false, 0.0f},
        {"Up", juce::KeyPress::upKey, false, 1.0f},
        {"Right", juce::KeyPress::rightKey, false, 2.0f},
        {"Page Up", juce::KeyPress::pageUpKey, false, 12.0f},
        {"Down", juce::KeyPress::downKey, false, 11.0f},
        {"End", juce::KeyPress::endKey, true, 0.0f},
        {"Page Down", juce::KeyPress::pageDownKey, true, 10.0f},
        {"Left", juce::KeyPress::leftKey, true, 11.0f},
    };

    focusWindow();
    for (const auto* parameterId : readingOrder)
    {
        SCOPED_TRACE(parameterId);
        ASSERT_EQ(juce::Component::getCurrentlyFocusedComponent(), &controlFor(*editor, parameterId));
        const auto& row = *params::find(parameterId);
        const auto index = hostIndex(parameterId);
        const std::vector<juce::String> oneGesture{"begin " + index, "value " + index, "end " + index};

        if (row.text == params::Text::onOff)
        {
            for (const auto* caption : {"Stereo", "Mono"})
            {
                host.events.clear();
                EXPECT_TRUE(press(juce::KeyPress(juce::KeyPress::spaceKey)));
                EXPECT_EQ(host.events, oneGesture);
                EXPECT_EQ(controlFor(*editor, parameterId)
                              .getAccessibilityHandler()
                              ->getValueInterface()
                              ->getCurrentValueAsString(),
                          caption);
            }
            EXPECT_EQ(value(parameterId), 1.0f);
        }
        else
        {
            for (const auto& step : steps)
            {
                SCOPED_TRACE(step.key);
                host.events.clear();
                const auto before = value(parameterId);
                EXPECT_TRUE(press(juce::KeyPress(step.keyCode)));
                const auto expected =
                    step.fromMaximum ? row.end - step.steps * row.step : row.start + step.steps * row.step;
                EXPECT_NEAR(value(parameterId), expected, 1.0e-4f);
                EXPECT_EQ(host.events,
                          before == value(parameterId) ? std::vector<juce::String>{} : oneGesture);
            }

            // At an end a key changes nothing and the host hears nothing.
            host.events.clear();
            EXPECT_TRUE(press(juce::KeyPress(juce::KeyPress::endKey)));
            EXPECT_TRUE(press(juce::KeyPress(juce::KeyPress::endKey)));
            EXPECT_TRUE(press(juce::KeyPress(juce::KeyPress::upKey)));
            EXPECT_EQ(host.events, oneGesture);
        }
        EXPECT_TRUE(press(juce::KeyPress(juce::KeyPress::tabKey)));
    }
}

TEST_F(OnScreenEditorTest, KeysOpenTheRightClickMenu)
{
    focusWindow();
    EXPECT_TRUE(press(juce::KeyPress(juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE(menuWasOpen());
    EXPECT_FALSE(press(juce::KeyPress(juce::KeyPress::F10Key)));
    EXPECT_FALSE(menuWasOpen());

    // The context-menu key comes only as a key state, so it goes through the X server.
    sendKeyStrokeToWindow(editor->getPeer()->getNativeHandle(), XK_Menu);
    EXPECT_TRUE(runMessageLoopUntil([] { return juce::PopupMenu::dismissAllActiveMenus(); }));
    runMessageLoopFor(50);
    EXPECT_TRUE(host.events.empty());
}

TEST_F(OnScreenEditorTest, TheFocusRingShowsOnlyAroundTheFocusedControlAndTheMouseDoesNotMoveIt)
{
    // The first paint asks for the artwork at this size; every later one draws that copy.
    snapshot();
    ASSERT_TRUE(
        runMessageLoopUntil([this] { return EditorTestAccess::scaledBackground(*editor).isValid(); }));
    const auto unfocused = snapshot();

    // Clicks on a knob and on the artwork work as before and leave the keyboard alone.
    for (const auto position : {juce::Point<float>(60.0f, 60.0f), juce::Point<float>(440.0f, 100.0f)})
    {
        const auto now = juce::Time::getMillisecondCounter();
        auto* peer = editor->getPeer();
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position,
                               juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                               juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation, now);
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys(),
                               juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation, now + 1);
    }
    runMessageLoopFor(50);
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), nullptr);

    focusWindow();
    for (const auto* parameterId : {"input", "channelMode", "air"})
    {
        SCOPED_TRACE(parameterId);
        while (juce::Component::getCurrentlyFocusedComponent() != &controlFor(*editor, parameterId))
            ASSERT_TRUE(press(juce::KeyPress(juce::KeyPress::tabKey)));
        runMessageLoopFor(50); // the ring follows the focus asynchronously

        const auto ringArea = changedArea(unfocused, snapshot());
        const auto bounds = editor->getLocalArea(&controlFor(*editor, parameterId),
                                                 controlFor(*editor, parameterId).getLocalBounds());
        EXPECT_FALSE(ringArea.isEmpty());
        EXPECT_TRUE(bounds.contains(ringArea)) << ringArea.toString() << " in " << bounds.toString();
        // A frame, not a fill: it reaches all four sides of the control.
        EXPECT_LE(ringArea.getX() - bounds.getX(), 1);
        EXPECT_LE(bounds.getBottom() - ringArea.getBottom(), 1);
    }

    // The window may still be taking the focus the system gave it, which lands on the first control
    // again; once that has settled, nothing keeps the focus.
    ASSERT_TRUE(runMessageLoopUntil(
        []
        {
            juce::Component::unfocusAllComponents();
            runMessageLoopFor(50);
            return juce::Component::getCurrentlyFocusedComponent() == nullptr;
        }));
    EXPECT_TRUE(changedArea(unfocused, snapshot()).isEmpty())
        << changedArea(unfocused, snapshot()).toString();
}
