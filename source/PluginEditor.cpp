#include "PluginEditor.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
constexpr float designWidth = 880.0f;
constexpr float designHeight = 389.0f;
constexpr int defaultWidth = 880;
constexpr int minimumWidth = 440;
constexpr int minimumHeight = 194;
constexpr int maximumWidth = 1760;
constexpr int maximumHeight = 778;
// 389 / 880, rounded to single precision so every build computes the same heights.
constexpr float heightPerWidth = 0.44204545f;

constexpr int meterRefreshMs = 33;
constexpr float meterRepaintThresholdDb = 0.25f;
constexpr float meterNotShownDb = -1.0e9f;

constexpr int widthStoreDelayMs = 400;
constexpr int backgroundRescaleDelayMs = 150;

constexpr int hideMetersItemId = 1;

const juce::Identifier editorWidthProperty{"editorWidth"};
constexpr const char* hideMetersKey = "hideMeters";

juce::File& settingsFolderOverride()
{
    static juce::File folder;
    return folder;
}

float gainToMeterDb(float gain, float ceilingDb)
{
    const auto db = gain < 0.1f ? -20.0f : 20.0f * std::log10(std::min(gain, 10.0f));
    return juce::jlimit(-20.0f, ceilingDb, db);
}
} // namespace

//==============================================================================
VardoskQuillonAudioProcessorEditor::GlobalSettings::GlobalSettings()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Vardosk Quillon";
    options.filenameSuffix = ".settings";
    // An absolute folder name replaces the per-user location; only tests and tools ask for one.
    options.folderName = settingsFolderOverride() == juce::File()
                             ? "Kelmirot/Vardosk Quillon"
                             : settingsFolderOverride().getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.processLock = nullptr;
    appProperties.setStorageParameters(options);
}

juce::PropertiesFile& VardoskQuillonAudioProcessorEditor::GlobalSettings::userSettings()
{
    return *appProperties.getUserSettings();
}

bool VardoskQuillonAudioProcessorEditor::GlobalSettings::metersHidden()
{
    return userSettings().getBoolValue(hideMetersKey, false);
}

void VardoskQuillonAudioProcessorEditor::GlobalSettings::setMetersHidden(bool hidden)
{
    userSettings().setValue(hideMetersKey, hidden);
    // Written at once, so a host that crashes later does not lose the choice.
    userSettings().saveIfNeeded();
}

void VardoskQuillonAudioProcessorEditor::GlobalSettings::setFolderOverride(const juce::File& folder)
{
    settingsFolderOverride() = folder;
}

//==============================================================================
void VardoskQuillonAudioProcessorEditor::ContentView::paint(juce::Graphics& g)
{
    if (paintCallback)
        paintCallback(g);
}

//==============================================================================
VardoskQuillonAudioProcessorEditor::VardoskQuillonAudioProcessorEditor(VardoskQuillonAudioProcessor& p)
    : AudioProcessorEditor(&p), theme(*typefaces), lookAndFeel(theme), processorRef(p)
{
    backgroundImage = juce::ImageCache::getFromMemory(BinaryData::panel_png, BinaryData::panel_pngSize);

    setLookAndFeel(&lookAndFeel);
    lookAndFeel.meterSource = [this](int index) { return meterReading(index); };

    contentView.paintCallback = [this](juce::Graphics& g) { paintVersionLabel(g); };
    addAndMakeVisible(contentView);
    // Empty areas of the panel pass clicks on to the editor, which owns the context menu.
    contentView.setInterceptsMouseClicks(false, true);

    for (const auto& binding : knobBindings)
        bindKnob(binding);

    for (const auto& binding : bandBindings)
        bindBand(binding);

    channelModeButton.setName("Input Mode");
    channelModeButton.getProperties().set(controlProperty::onText, "Mono");
    channelModeButton.getProperties().set(controlProperty::offText, "Stereo");
    contentView.addAndMakeVisible(channelModeButton);
    channelModeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(
        processorRef.parameters, params::channelMode, channelModeButton);

    contentView.setBounds(0, 0, static_cast<int>(designWidth), static_cast<int>(designHeight));

    // Knobs and faders are 12 units wider than their artwork so their value boxes fit underneath.
    for (const auto& binding : knobBindings)
        binding.control->slider.setBounds(binding.bounds->toNearestInt().expanded(12, 0));

    for (const auto& binding : bandBindings)
        binding.slider->setBounds(
            binding.faderBounds->getUnion(*binding.valueBounds).toNearestInt().expanded(12, 0));

    channelModeButton.setBounds(channelModeArea.toNearestInt());

    constrainer.setFixedAspectRatio(static_cast<double>(designWidth / designHeight));
    constrainer.setMinimumSize(minimumWidth, minimumHeight);
    constrainer.setMaximumSize(maximumWidth, maximumHeight);
    setConstrainer(&constrainer);
    setResizable(true, true);

    const auto storedWidth =
        static_cast<int>(processorRef.parameters.state.getProperty(editorWidthProperty, defaultWidth));
    const auto width = juce::jlimit(minimumWidth, maximumWidth, storedWidth);
    setSize(width, juce::roundToInt(static_cast<float>(width) * heightPerWidth));

    for (int band = 0; band < numBands; ++band)
        bandSliders[static_cast<size_t>(band)].getProperties().set(controlProperty::bandMeterIndex, band);
    compressKnob.slider.getProperties().set(controlProperty::masterMeterKnob, true);

    lastMeterDb.fill(meterNotShownDb);
    applyMetersHidden(globalSettings->metersHidden());
    globalSettings->userSettings().addChangeListener(this);
}

VardoskQuillonAudioProcessorEditor::~VardoskQuillonAudioProcessorEditor()
{
    stopTimer();
    juce::PopupMenu::dismissAllActiveMenus();
    globalSettings->userSettings().removeChangeListener(this);
    lookAndFeel.meterSource = nullptr;
    setLookAndFeel(nullptr);
}

std::array<VardoskQuillonAudioProcessorEditor::BandBinding, VardoskQuillonAudioProcessorEditor::numBands>
VardoskQuillonAudioProcessorEditor::makeBandBindings()
{
    // Short forms of the band names, to fit under the narrow faders.
    static constexpr std::array<const char*, numBands> labels{"Sub",     "Lo Bass",   "Hi Bass",   "Lo Mids",
                                                              "Hi Mids", "Lo Treble", "Hi Treble", "Air"};
    std::array<BandBinding, numBands> bindings{};
    for (size_t band = 0; band < bindings.size(); ++band)
        bindings[band] = {&bandSliders[band],   &bandAttachments[band], &faderAreas[band],
                          &valueBoxAreas[band], params::toneIds[band],  labels[band]};
    return bindings;
}

void VardoskQuillonAudioProcessorEditor::bindKnob(const KnobBinding& binding)
{
    auto& slider = binding.control->slider;
    slider.setName(binding.name);
    slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    // A 270 degree sweep with the gap at the bottom.
    slider.setRotaryParameters(1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi,
                               true);
    slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 80, 15);
    slider.setScrollWheelEnabled(true);
    contentView.addAndMakeVisible(slider);
    binding.control->attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(
        processorRef.parameters, binding.parameterId, slider);
    slider.updateText();
    enableDoubleClickToDefault(slider, binding.parameterId);
}

void VardoskQuillonAudioProcessorEditor::bindBand(const BandBinding& binding)
{
    auto& slider = *binding.slider;
    slider.setName(binding.label);
    slider.setSliderStyle(juce::Slider::LinearVertical);
    slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 56, 15);
    slider.setScrollWheelEnabled(true);
    contentView.addAndMakeVisible(slider);
    *binding.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(
        processorRef.parameters, binding.parameterId, slider);
    slider.updateText();
    enableDoubleClickToDefault(slider, binding.parameterId);
}

void VardoskQuillonAudioProcessorEditor::enableDoubleClickToDefault(juce::Slider& slider,
                                                                    const char* parameterId)
{
    // The slider wraps the reset in a drag gesture, so the attachment hands the host one undoable change.
    // No modifier-click alternative: a double-click is the only way.
    if (auto* parameter = processorRef.parameters.getParameter(parameterId))
        slider.setDoubleClickReturnValue(true, parameter->convertFrom0to1(parameter->getDefaultValue()),
                                         juce::ModifierKeys());
}

//==============================================================================
void VardoskQuillonAudioProcessorEditor::paintVersionLabel(juce::Graphics& g)
{
    g.setFont(theme.smallFont);
    g.setColour(theme.muted);
    g.drawText(juce::String("v") + JucePlugin_VersionString, versionLabelArea,
               juce::Justification::centredLeft, false);
}

void VardoskQuillonAudioProcessorEditor::drawStretched(juce::Graphics& g, const juce::Image& image) const
{
    g.drawImageTransformed(image,
                           juce::AffineTransform::scale(static_cast<float>(getWidth()) / image.getWidth(),
                                                        static_cast<float>(getHeight()) / image.getHeight()));
}

void VardoskQuillonAudioProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(theme.background);

    if (!backgroundImage.isValid())
        return;

    // Resample for the physical pixels, never above the artwork's own resolution.
    const auto physicalScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto target = std::min(backgroundImage.getWidth(),
                                 juce::roundToInt(physicalScale * static_cast<float>(getWidth())));

    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);

    if (scaledBackground.isValid() && scaledBackground.getWidth() == target)
    {
        drawStretched(g, scaledBackground);
        return;
    }

    drawStretched(g, backgroundImage);

    if (scaledBackgroundWidth == target)
        return;

    // While the window is being resized every frame resamples on the fly; once a width has held for a
    // moment, one high-quality copy of exactly that width serves every later paint.
    scaledBackgroundWidth = target;
    juce::Timer::callAfterDelay(
        backgroundRescaleDelayMs,
        [safeThis = juce::Component::SafePointer<VardoskQuillonAudioProcessorEditor>(this), target]
        {
            if (safeThis == nullptr || safeThis->scaledBackgroundWidth != target || target < 1 ||
                !safeThis->backgroundImage.isValid())
                return;

            auto& artwork = safeThis->backgroundImage;
            if (target < artwork.getWidth())
            {
                const auto height =
                    juce::roundToInt(static_cast<float>(artwork.getHeight()) * static_cast<float>(target) /
                                     static_cast<float>(artwork.getWidth()));
                safeThis->scaledBackground =
                    artwork.rescaled(target, height, juce::Graphics::highResamplingQuality);
            }
            else
            {
                safeThis->scaledBackground = artwork;
            }
            safeThis->repaint();
        });
}

void VardoskQuillonAudioProcessorEditor::resized()
{
    const auto width = getWidth();
    if (width < 1)
        return;

    contentView.setTransform(juce::AffineTransform::scale(static_cast<float>(width) / designWidth));

    // Only the last size of a drag is stored, so the host is not flooded with state changes.
    const auto generation = ++resizeGeneration;
    juce::Timer::callAfterDelay(
        widthStoreDelayMs,
        [safeThis = juce::Component::SafePointer<VardoskQuillonAudioProcessorEditor>(this), width, generation]
        {
            if (safeThis != nullptr && safeThis->resizeGeneration == generation)
                safeThis->processorRef.parameters.state.setProperty(editorWidthProperty, width, nullptr);
        });
}

//==============================================================================
float VardoskQuillonAudioProcessorEditor::meterReading(int index) const
{
    const auto clamped = juce::jlimit(0, levelerMeterIndex, index);
    return clamped == levelerMeterIndex ? processorRef.meterLevelerGain.load()
                                        : processorRef.meterBandGains[static_cast<size_t>(clamped)].load();
}

juce::Component& VardoskQuillonAudioProcessorEditor::meterControl(int index)
{
    return index == levelerMeterIndex ? static_cast<juce::Component&>(compressKnob.slider)
                                      : bandSliders[static_cast<size_t>(index)];
}

void VardoskQuillonAudioProcessorEditor::timerCallback()
{
    for (int index = 0; index < numMeters; ++index)
    {
        // The knob shows only the leveler's reduction, so a boost counts as 0 dB.
        const auto ceilingDb = index == levelerMeterIndex ? 0.0f : 20.0f;
        const auto db = gainToMeterDb(meterReading(index), ceilingDb);
        auto& lastDb = lastMeterDb[static_cast<size_t>(index)];

        if (std::abs(db - lastDb) > meterRepaintThresholdDb)
        {
            lastDb = db;
            meterControl(index).repaint();
        }
    }
}

void VardoskQuillonAudioProcessorEditor::applyMetersHidden(bool hidden)
{
    lookAndFeel.metersHidden = hidden;
    lastMeterDb.fill(meterNotShownDb);

    if (hidden)
        stopTimer();
    else if (!isTimerRunning())
        startTimer(meterRefreshMs);

    for (int index = 0; index < numMeters; ++index)
        meterControl(index).repaint();
}

//==============================================================================
void VardoskQuillonAudioProcessorEditor::mouseDown(const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
        showContextMenu();
}

void VardoskQuillonAudioProcessorEditor::showContextMenu()
{
    const auto hidden = globalSettings->metersHidden();

    juce::PopupMenu menu;
    menu.setLookAndFeel(&lookAndFeel);
    menu.addItem(hideMetersItemId, "Hide gain reduction meters", true, hidden);

    // The callback holds the settings itself: a choice that arrives after this editor has closed still
    // reaches the file and the other open editors.
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this),
                       [hidden, settings = globalSettings](int result)
                       {
                           if (result == hideMetersItemId)
                               settings->setMetersHidden(!hidden);
                       });
}

void VardoskQuillonAudioProcessorEditor::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    // Every editor, including the one whose menu made the change, follows the file's broadcast.
    if (source == &globalSettings->userSettings())
        applyMetersHidden(globalSettings->metersHidden());
}
