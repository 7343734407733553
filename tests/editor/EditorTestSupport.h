#pragma once

#include "MessageLoop.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>

using Editor = VardoskQuillonAudioProcessorEditor;

// Reaches the editor's private parts that the tests observe or drive.
struct EditorTestAccess
{
    static juce::Slider& knob(Editor& editor, const char* parameterId)
    {
        for (const auto& binding : editor.knobBindings)
            if (std::strcmp(binding.parameterId, parameterId) == 0)
                return binding.control->slider;
        throw std::invalid_argument(parameterId);
    }
    static juce::Slider& bandSlider(Editor& editor, int band)
    {
        return editor.bandSliders.at(static_cast<size_t>(band));
    }
    static juce::Component& meterControl(Editor& editor, int index) { return editor.meterControl(index); }
    static juce::Button& channelModeSwitch(Editor& editor) { return editor.channelModeButton; }

    static void tick(Editor& editor) { editor.timerCallback(); }
    static void applyMetersHidden(Editor& editor, bool hidden) { editor.applyMetersHidden(hidden); }
    static bool timerRunning(const Editor& editor) { return editor.isTimerRunning(); }
    static int timerInterval(const Editor& editor) { return editor.getTimerInterval(); }
    static bool metersHidden(const Editor& editor) { return editor.lookAndFeel.metersHidden; }
    static const std::array<float, 9>& lastMeterDb(const Editor& editor) { return editor.lastMeterDb; }

    static const embedded_fonts::Typefaces* typefaces(const Editor& editor)
    {
        return &editor.typefaces.get();
    }
    static const Editor::GlobalSettings* settings(const Editor& editor)
    {
        return &editor.globalSettings.get();
    }
    static juce::Image& backgroundImage(Editor& editor) { return editor.backgroundImage; }
    static juce::Image& scaledBackground(Editor& editor) { return editor.scaledBackground; }
    static const Theme& theme(const Editor& editor) { return editor.theme; }
};

// Records whether a component asked to be repainted, without needing a window on screen.
struct RepaintProbe : juce::CachedComponentImage
{
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++repaints;
        return true;
    }
    bool invalidate(const juce::Rectangle<int>&) override
    {
        ++repaints;
        return true;
    }
    void releaseResources() override {}

    int repaints = 0;
};

inline RepaintProbe& attachProbe(juce::Component& component)
{
    auto* probe = new RepaintProbe;
    component.setCachedComponentImage(probe);
    probe->repaints = 0; // installing it repaints once
    return *probe;
}

inline juce::MouseEvent mouseEventAt(juce::Component& target, juce::Point<float> position,
                                     juce::ModifierKeys mods, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(
        juce::Desktop::getInstance().getMainMouseSource(), position, mods,
        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
        juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
        juce::MouseInputSource::defaultTiltY, &target, &target, now, position, now, clicks, false);
}

// Sends a key's press and release through the X server to a window, as a keyboard would.
void sendKeyStrokeToWindow(void* nativeWindow, unsigned long keySymbol);

inline juce::File settingsFileIn(const juce::File& folder)
{
    return folder.getChildFile("Vardosk Quillon.settings");
}

// Every test gets its own per-user settings folder, so no test sees another's choice or the
// real user's file.
class EditorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A unique name, not merely an unused one: ctest runs several test processes at once.
        settingsFolder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                             .getChildFile("quillon-editor-settings-" + juce::Uuid().toString());
        ASSERT_TRUE(settingsFolder.createDirectory());
        Editor::GlobalSettings::setFolderOverride(settingsFolder);
    }

    void TearDown() override
    {
        // Let pending menu callbacks and delayed calls run out before the folder goes.
        runMessageLoopFor(20);
        Editor::GlobalSettings::setFolderOverride({});
        settingsFolder.deleteRecursively();
    }

    juce::File settingsFile() const { return settingsFileIn(settingsFolder); }

    juce::File settingsFolder;
    VardoskQuillonAudioProcessor processor;
};
