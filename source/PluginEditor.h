#pragma once

#include "AccessibleControls.h"
#include "GlobalSettings.h"
#include "LookAndFeel.h"
#include "PluginProcessor.h"
#include "embedded_fonts.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class VardoskQuillonAudioProcessorEditor : public juce::AudioProcessorEditor,
                                           private juce::Timer,
                                           private juce::ChangeListener
{
public:
    explicit VardoskQuillonAudioProcessorEditor(VardoskQuillonAudioProcessor&);
    ~VardoskQuillonAudioProcessorEditor() override;

    void mouseDown(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;
    void resized() override;

    using GlobalSettings = ::GlobalSettings;

private:
    struct ContentView : juce::Component
    {
        ~ContentView() override = default;
        void paint(juce::Graphics&) override;

        std::function<void(juce::Graphics&)> paintCallback;
    };

    // Keeps the window's ratio and limits. JUCE's LV2 wrapper passes every size of the host's window
    // through it too, which made the editor larger or smaller than the window the host shows; there it
    // applies only while the corner is dragged, and the panel fits itself into the host's size.
    struct WindowConstrainer : juce::ComponentBoundsConstrainer
    {
        explicit WindowConstrainer(bool onlyWhileDragged) : appliesOnlyWhileDragged(onlyWhileDragged) {}

        void resizeStart() override { dragging = true; }
        void resizeEnd() override { dragging = false; }
        void checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                         const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                         bool isStretchingBottom, bool isStretchingRight) override;

        const bool appliesOnlyWhileDragged;
        bool dragging = false;
    };

    struct RotaryControl
    {
        juce::Slider slider;
        // Declared last so it is destroyed before the slider it observes.
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    struct KnobBinding
    {
        RotaryControl* control;
        const juce::Rectangle<float>* bounds;
        const char* parameterId;
    };

    static constexpr int numBands = panel::numBands;

    void timerCallback() override;
    void changeListenerCallback(juce::ChangeBroadcaster*) override;
    void showContextMenu(juce::Point<int> screenPosition);
    void showContextMenuAtFocus();
    void applyMetersHidden(bool hidden);

    void bindKnob(const KnobBinding&);
    void bindBand(int band);
    void enableDoubleClickToDefault(juce::Slider&, const char* parameterId);
    void paintVersionLabel(juce::Graphics&);
    void drawArtwork(juce::Graphics&, const juce::Image&) const;
    float meterReading(int index) const;
    juce::Component& meterControl(int index);

    WindowConstrainer constrainer;
    juce::SharedResourcePointer<embedded_fonts::Typefaces> typefaces;
    Theme theme;
    HardwareLookAndFeel lookAndFeel;
    ContentView contentView;

    VardoskQuillonAudioProcessor& processorRef;
    juce::Image backgroundImage;
    juce::Image scaledBackground;
    int scaledBackgroundWidth = 0;

    RotaryControl inputKnob, gateKnob, driveKnob, compressKnob, transientKnob, characterKnob, outputKnob,
        mixKnob;
    const std::array<KnobBinding, 8> knobBindings{{
        {&inputKnob, &panel::inputKnobArea, params::input},
        {&gateKnob, &panel::gateKnobArea, params::gate},
        {&driveKnob, &panel::driveKnobArea, params::dirt},
        {&compressKnob, &panel::compressKnobArea, params::process},
        {&transientKnob, &panel::transientKnobArea, params::transients},
        {&characterKnob, &panel::characterKnobArea, params::character},
        {&outputKnob, &panel::outputKnobArea, params::output},
        {&mixKnob, &panel::mixKnobArea, params::mix},
    }};

    std::array<juce::Slider, numBands> bandSliders;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, numBands>
        bandAttachments;

    CaptionedSwitch channelModeButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> channelModeAttachment;

    juce::SharedResourcePointer<GlobalSettings> globalSettings;
    std::array<float, panel::numMeters> lastMeterDb{};
    int resizeGeneration = 0;
    ContextMenuKeys contextMenuKeys{[this] { showContextMenuAtFocus(); }};

    friend struct EditorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VardoskQuillonAudioProcessorEditor)
};
