#pragma once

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

    // The one per-user preference file, shared by every editor of the process.
    struct GlobalSettings
    {
        GlobalSettings();

        juce::PropertiesFile& userSettings();
        bool metersHidden();
        void setMetersHidden(bool hidden);

        // Lets tests and tools keep the settings file in a scratch folder instead of the user's; takes
        // effect for the next holder created.
        static void setFolderOverride(const juce::File& folder);

        juce::ApplicationProperties appProperties;
    };

private:
    struct ContentView : juce::Component
    {
        ~ContentView() override = default;
        void paint(juce::Graphics&) override;

        std::function<void(juce::Graphics&)> paintCallback;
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
        const char* name;
    };

    struct BandBinding
    {
        juce::Slider* slider;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>* attachment;
        const juce::Rectangle<float>* faderBounds;
        const juce::Rectangle<float>* valueBounds;
        const char* parameterId;
        const char* label;
    };

    static constexpr int numBands = 8;
    static constexpr int numMeters = numBands + 1;
    static constexpr int levelerMeterIndex = numBands;

    void timerCallback() override;
    void changeListenerCallback(juce::ChangeBroadcaster*) override;
    void showContextMenu();
    void applyMetersHidden(bool hidden);

    std::array<BandBinding, numBands> makeBandBindings();
    void bindKnob(const KnobBinding&);
    void bindBand(const BandBinding&);
    void enableDoubleClickToDefault(juce::Slider&, const char* parameterId);
    void paintVersionLabel(juce::Graphics&);
    void drawStretched(juce::Graphics&, const juce::Image&) const;
    float meterReading(int index) const;
    juce::Component& meterControl(int index);

    juce::ComponentBoundsConstrainer constrainer;
    juce::SharedResourcePointer<embedded_fonts::Typefaces> typefaces;
    Theme theme;
    HardwareLookAndFeel lookAndFeel;
    ContentView contentView;

    // Layout in design units of the 880 x 389 design space.
    const juce::Rectangle<float> inputKnobArea{32.0f, 16.0f, 56.0f, 92.0f};
    const juce::Rectangle<float> gateKnobArea{112.0f, 16.0f, 56.0f, 92.0f};
    const juce::Rectangle<float> channelModeArea{192.0f, 46.0f, 92.0f, 32.0f};
    const juce::Rectangle<float> mixKnobArea{712.0f, 16.0f, 56.0f, 92.0f};
    const juce::Rectangle<float> outputKnobArea{792.0f, 16.0f, 56.0f, 92.0f};
    const juce::Rectangle<float> compressKnobArea{48.0f, 144.0f, 56.0f, 92.0f};
    const juce::Rectangle<float> transientKnobArea{48.0f, 257.0f, 56.0f, 92.0f};
    const juce::Rectangle<float> driveKnobArea{776.0f, 144.0f, 56.0f, 92.0f};
    const juce::Rectangle<float> characterKnobArea{776.0f, 257.0f, 56.0f, 92.0f};
    const std::array<juce::Rectangle<float>, numBands> faderAreas{{
        {198.0f, 159.0f, 32.0f, 175.0f},
        {254.0f, 159.0f, 32.0f, 175.0f},
        {330.0f, 159.0f, 32.0f, 175.0f},
        {386.0f, 159.0f, 32.0f, 175.0f},
        {462.0f, 159.0f, 32.0f, 175.0f},
        {518.0f, 159.0f, 32.0f, 175.0f},
        {594.0f, 159.0f, 32.0f, 175.0f},
        {684.0f, 159.0f, 32.0f, 175.0f},
    }};
    const std::array<juce::Rectangle<float>, numBands> valueBoxAreas{{
        {206.0f, 334.0f, 16.0f, 15.0f},
        {254.0f, 334.0f, 32.0f, 15.0f},
        {330.0f, 334.0f, 32.0f, 15.0f},
        {386.0f, 334.0f, 32.0f, 15.0f},
        {462.0f, 334.0f, 32.0f, 15.0f},
        {518.0f, 334.0f, 32.0f, 15.0f},
        {594.0f, 334.0f, 32.0f, 15.0f},
        {692.0f, 334.0f, 16.0f, 15.0f},
    }};
    const juce::Rectangle<float> versionLabelArea{465.0f, 63.5f, 60.0f, 12.0f};

    VardoskQuillonAudioProcessor& processorRef;
    juce::Image backgroundImage;
    juce::Image scaledBackground;
    int scaledBackgroundWidth = 0;

    RotaryControl inputKnob, gateKnob, driveKnob, compressKnob, transientKnob, characterKnob, outputKnob,
        mixKnob;
    const std::array<KnobBinding, 8> knobBindings{{
        {&inputKnob, &inputKnobArea, params::input, "Input"},
        {&gateKnob, &gateKnobArea, params::gate, "Gate"},
        {&driveKnob, &driveKnobArea, params::dirt, "Drive"},
        {&compressKnob, &compressKnobArea, params::process, "Compress"},
        {&transientKnob, &transientKnobArea, params::transients, "Transient"},
        {&characterKnob, &characterKnobArea, params::character, "Character"},
        {&outputKnob, &outputKnobArea, params::output, "Output"},
        {&mixKnob, &mixKnobArea, params::mix, "Mix"},
    }};

    std::array<juce::Slider, numBands> bandSliders;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, numBands>
        bandAttachments;
    const std::array<BandBinding, numBands> bandBindings = makeBandBindings();

    juce::ToggleButton channelModeButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> channelModeAttachment;

    juce::SharedResourcePointer<GlobalSettings> globalSettings;
    std::array<float, numMeters> lastMeterDb{};
    int resizeGeneration = 0;

    friend struct EditorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VardoskQuillonAudioProcessorEditor)
};
