#include "AccessibleControls.h"

#include "LookAndFeel.h"
#include "ParameterTable.h"

#include <optional>

namespace
{
constexpr int stepsPerPage = 10;

// Where a stepping key takes a slider: arrows move by its interval, which the attachment sets to
// the parameter's step, Page Up and Page Down by ten steps, Home and End to the ends.
std::optional<double> steppedValue(const juce::Slider& slider, int keyCode)
{
    const auto step = slider.getInterval();
    const auto value = slider.getValue();
    if (keyCode == juce::KeyPress::upKey || keyCode == juce::KeyPress::rightKey)
        return value + step;
    if (keyCode == juce::KeyPress::downKey || keyCode == juce::KeyPress::leftKey)
        return value - step;
    if (keyCode == juce::KeyPress::pageUpKey)
        return value + stepsPerPage * step;
    if (keyCode == juce::KeyPress::pageDownKey)
        return value - stepsPerPage * step;
    if (keyCode == juce::KeyPress::homeKey)
        return slider.getMinimum();
    if (keyCode == juce::KeyPress::endKey)
        return slider.getMaximum();
    return std::nullopt;
}

// Listens on the sliders before their own key handling, which would set the value without telling
// the host that a gesture began and ended, so automation would not record it.
struct SteppingKeys : juce::KeyListener
{
    bool keyPressed(const juce::KeyPress& key, juce::Component* component) override
    {
        auto* slider = dynamic_cast<juce::Slider*>(component);
        if (slider == nullptr || key.getModifiers().isAnyModifierKeyDown())
            return false;

        const auto target = steppedValue(*slider, key.getKeyCode());
        if (!target.has_value())
            return false;

        // A key that finds the slider at its end changes nothing, and the host hears nothing. The
        // slider snaps the value to its interval.
        const auto value = juce::jlimit(slider->getMinimum(), slider->getMaximum(), *target);
        if (value != slider->getValue())
        {
            const juce::Slider::ScopedDragNotification gesture(*slider);
            slider->setValue(value, juce::sendNotificationSync);
        }
        return true;
    }
};

// Keeps no state, so one serves every slider of every editor.
SteppingKeys steppingKeys;

void describe(juce::Component& control, const char* parameterId)
{
    const auto* parameter = params::find(parameterId);
    jassert(parameter != nullptr);
    if (parameter == nullptr)
        return;

    control.setTitle(parameter->name);
    control.setDescription(parameter->description);
    control.setWantsKeyboardFocus(true);
    control.setHasFocusOutline(true);
    // The mouse works the controls as it always has, without moving the keyboard focus or its ring.
    control.setMouseClickGrabsKeyboardFocus(false);
}

// The key beside the right-hand Windows key. JUCE reports it only as a change of key state, under
// the platform's own code, flagged as F10 is as a key without a character; Macs have no such key.
std::optional<int> contextMenuKeyCode()
{
    [[maybe_unused]] const auto withoutCharacter = juce::KeyPress::F10Key & ~0xff;
#if JUCE_WINDOWS
    return 0x5d | withoutCharacter; // VK_APPS
#elif JUCE_LINUX || JUCE_BSD
    return 0x67 | withoutCharacter; // XK_Menu, 0xff67
#else
    return std::nullopt;
#endif
}

class SwitchAccessibilityHandler : public juce::AccessibilityHandler
{
    // The caption printed beside the switch's current position.
    struct PositionCaption : juce::AccessibilityTextValueInterface
    {
        explicit PositionCaption(const juce::Button& buttonToRead) : button(buttonToRead) {}

        bool isReadOnly() const override { return true; }
        juce::String getCurrentValueAsString() const override
        {
            return controlProperty::switchCaption(button, button.getToggleState());
        }
        void setValueAsString(const juce::String&) override {}

        const juce::Button& button;
    };

public:
    explicit SwitchAccessibilityHandler(CaptionedSwitch& switchToWrap)
        : AccessibilityHandler(
              switchToWrap, juce::AccessibilityRole::toggleButton,
              juce::AccessibilityActions()
                  .addAction(juce::AccessibilityActionType::press, [&switchToWrap] { switchToWrap.flip(); })
                  .addAction(juce::AccessibilityActionType::toggle, [&switchToWrap] { switchToWrap.flip(); }),
              Interfaces{std::make_unique<PositionCaption>(switchToWrap)}),
          button(switchToWrap)
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        const auto state = AccessibilityHandler::getCurrentState().withCheckable();
        return button.getToggleState() ? state.withChecked() : state;
    }

private:
    const juce::Button& button;
};
} // namespace

//==============================================================================
void CaptionedSwitch::flip()
{
    setToggleState(!getToggleState(), juce::sendNotificationSync);
}

bool CaptionedSwitch::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress(juce::KeyPress::spaceKey))
    {
        flip();
        return true;
    }
    return juce::ToggleButton::keyPressed(key);
}

std::unique_ptr<juce::AccessibilityHandler> CaptionedSwitch::createAccessibilityHandler()
{
    return std::make_unique<SwitchAccessibilityHandler>(*this);
}

//==============================================================================
void makeAccessible(juce::Slider& slider, const char* parameterId)
{
    describe(slider, parameterId);
    slider.addKeyListener(&steppingKeys);
    // Tab passes over what lies inside, so the editable value box is not a stop of its own.
    slider.setFocusContainerType(juce::Component::FocusContainerType::keyboardFocusContainer);
}

void makeAccessible(CaptionedSwitch& captionedSwitch, const char* parameterId)
{
    describe(captionedSwitch, parameterId);
}

void setReadingOrder(std::initializer_list<juce::Component*> controls)
{
    int order = 0;
    for (auto* control : controls)
        control->setExplicitFocusOrder(++order);
}

//==============================================================================
ContextMenuKeys::ContextMenuKeys(std::function<void()> showMenuToUse) : showMenu(std::move(showMenuToUse)) {}

bool ContextMenuKeys::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    if (key != juce::KeyPress(juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier, 0))
        return false;
    showMenu();
    return true;
}

bool ContextMenuKeys::keyStateChanged(bool isKeyDown, juce::Component*)
{
    // The open menu takes the keyboard, so a held key opens it only once.
    const auto code = contextMenuKeyCode();
    if (!isKeyDown || !code.has_value() || !juce::KeyPress::isKeyCurrentlyDown(*code))
        return false;
    showMenu();
    return true;
}
