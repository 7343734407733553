#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <initializer_list>
#include <memory>

// The panel's two-position switch. Assistive technology reads the caption of its current position
// ("Mono", "Stereo") as its value, and Space flips it.
class CaptionedSwitch : public juce::ToggleButton
{
public:
    // Flips the switch; the parameter attachment hands the host one complete gesture.
    void flip();

    bool keyPressed(const juce::KeyPress&) override;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
};

// Shows a control to assistive technology under its parameter's name and purpose and lets the
// keyboard focus it; a slider also takes the stepping keys, each press one gesture for the host.
void makeAccessible(juce::Slider&, const char* parameterId);
void makeAccessible(CaptionedSwitch&, const char* parameterId);

// Tab, Shift+Tab and assistive technology visit the controls in the order given.
void setReadingOrder(std::initializer_list<juce::Component*> controls);

// Opens a context menu from the keyboard: Shift+F10 everywhere, and the context-menu key where
// the keyboard has one. Listens on the component whose menu it opens, so keys not used by the
// focused control within it arrive here.
class ContextMenuKeys : public juce::KeyListener
{
public:
    explicit ContextMenuKeys(std::function<void()> showMenu);

    bool keyPressed(const juce::KeyPress&, juce::Component*) override;
    bool keyStateChanged(bool isKeyDown, juce::Component*) override;

private:
    std::function<void()> showMenu;
};
