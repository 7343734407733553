#include "PluginEditor.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
constexpr float designWidth = panel::designWidth;
constexpr float designHeight = panel::designHeight;
// The window ranges from half to twice the design size.
constexpr int minimumWidth = panel::designWidth / 2;
constexpr int minimumHeight = panel::designHeight / 2;
constexpr int maximumWidth = panel::designWidth * 2;
constexpr int maximumHeight = panel::designHeight * 2;
// designHeight / designWidth, rounded to single precision so every build computes the same heights.
constexpr float heightPerWidth = designHeight / designWidth;

constexpr int meterRefreshMs = 33;
constexpr float meterNotShownDb = -1.0e9f;

constexpr int widthStoreDelayMs = 400;
constexpr int backgroundRescaleDelayMs = 150;

constexpr int hideMetersItemId = 1;

// Hosts do not all honour the size constraint, so the window may have any shape. The panel is then
// as large as fits, the same scale both ways, centred on whole pixels so it stays sharp; the margins
// show the background.
float panelScale(int width, int height)
{
    return std::min(static_cast<float>(width) / designWidth, static_cast<float>(height) / designHeight);
}

// From design units to the window's pixels, for the artwork and the controls alike.
juce::AffineTransform panelPlacement(int width, int height)
{
    const auto scale = panelScale(width, height);
    return juce::AffineTransform::scale(scale).translated(
        std::round((static_cast<float>(width) - designWidth * scale) / 2.0f),
        std::round((static_cast<float>(height) - designHeight * scale) / 2.0f));
}
} // namespace

//==============================================================================
void VardoskQuillonAudioProcessorEditor::ContentView::paint(juce::Graphics& g)
{
    if (paintCallback)
        paintCallback(g);
}

void VardoskQuillonAudioProcessorEditor::WindowConstrainer::checkBounds(
    juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
    const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft, bool isStretchingBottom,
    bool isStretchingRight)
{
    if (dragging || !appliesOnlyWhileDragged)
        ComponentBoundsConstrainer::checkBounds(bounds, previousBounds, limits, isStretchingTop,
                                                isStretchingLeft, isStretchingBottom, isStretchingRight);
}

//==============================================================================
VardoskQuillonAudioProcessorEditor::VardoskQuillonAudioProcessorEditor(VardoskQuillonAudioProcessor& p)
    : AudioProcessorEditor(&p), constrainer(p.wrapperType == juce::AudioProcessor::wrapperType_LV2),
      theme(*typefaces), lookAndFeel(theme), processorRef(p)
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

    for (int band = 0; band < numBands; ++band)
        bindBand(band);

    channelModeButton.setName("Input Mode");
    channelModeButton.getProperties().set(controlProperty::onText, "Mono");
    channelModeButton.getProperties().set(controlProperty::offText, "Stereo");
    contentView.addAndMakeVisible(channelModeButton);
    channelModeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(
        processorRef.parameters, params::channelMode, channelModeButton);
    makeAccessible(channelModeButton, params::channelMode);

    setReadingOrder({&inputKnob.slider, &gateKnob.slider, &channelModeButton, &mixKnob.slider,
                     &outputKnob.slider, &compressKnob.slider, &transientKnob.slider, &bandSliders[0],
                     &bandSliders[1], &bandSliders[2], &bandSliders[3], &bandSliders[4], &bandSliders[5],
                     &bandSliders[6], &bandSliders[7], &driveKnob.slider, &characterKnob.slider});
    // A click on the artwork leaves the keyboard focus where it was, so no focus ring appears.
    setMouseClickGrabsKeyboardFocus(false);
    addKeyListener(&contextMenuKeys);

    contentView.setBounds(0, 0, panel::designWidth, panel::designHeight);

    for (const auto& binding : knobBindings)
        binding.control->slider.setBounds(panel::knobBounds(*binding.bounds));

    for (int band = 0; band < numBands; ++band)
        bandSliders[static_cast<size_t>(band)].setBounds(panel::faderBounds(band));

    channelModeButton.setBounds(panel::channelModeArea.toNearestInt());

    constrainer.setFixedAspectRatio(static_cast<double>(designWidth / designHeight));
    constrainer.setMinimumSize(minimumWidth, minimumHeight);
    constrainer.setMaximumSize(maximumWidth, maximumHeight);
    setConstrainer(&constrainer);
    setResizable(true, true);

    const auto storedWidth = processorRef.editorWidth.load();
    const auto width = storedWidth == VardoskQuillonAudioProcessor::noEditorWidth
                           ? panel::designWidth
                           : juce::jlimit(minimumWidth, maximumWidth, storedWidth);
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

void VardoskQuillonAudioProcessorEditor::bindKnob(const KnobBinding& binding)
{
    auto& slider = binding.control->slider;
    // The caption is the parameter's own name, as the host shows it.
    slider.setName(processorRef.parameters.getParameter(binding.parameterId)->name);
    slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setRotaryParameters(panel::rotaryStartAngle, panel::rotaryEndAngle, true);
    slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, panel::knobValueBoxWidth,
                           panel::valueBoxTextHeight);
    slider.setScrollWheelEnabled(true);
    contentView.addAndMakeVisible(slider);
    binding.control->attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(
        processorRef.parameters, binding.parameterId, slider);
    slider.updateText();
    enableDoubleClickToDefault(slider, binding.parameterId);
    makeAccessible(slider, binding.parameterId);
}

void VardoskQuillonAudioProcessorEditor::bindBand(int band)
{
    const auto index = static_cast<size_t>(band);
    auto& slider = bandSliders[index];
    slider.setName(panel::bandCaptions[index]);
    slider.setSliderStyle(juce::Slider::LinearVertical);
    slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, panel::faderValueBoxWidth,
                           panel::valueBoxTextHeight);
    slider.setScrollWheelEnabled(true);
    contentView.addAndMakeVisible(slider);
    bandAttachments[index] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(
        processorRef.parameters, params::toneIds[index], slider);
    slider.updateText();
    enableDoubleClickToDefault(slider, params::toneIds[index]);
    makeAccessible(slider, params::toneIds[index]);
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
    g.drawText(juce::String("v") + JucePlugin_VersionString, panel::versionLabelArea,
               juce::Justification::centredLeft, false);
}

void VardoskQuillonAudioProcessorEditor::drawArtwork(juce::Graphics& g, const juce::Image& image) const
{
    // Whatever its resolution, the image covers the design space.
    g.drawImageTransformed(image,
                           juce::AffineTransform::scale(designWidth / static_cast<float>(image.getWidth()),
                                                        designHeight / static_cast<float>(image.getHeight()))
                               .followedBy(panelPlacement(getWidth(), getHeight())));
}

void VardoskQuillonAudioProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(theme.background);

    if (!backgroundImage.isValid())
        return;

    // Resample for the physical pixels, never above the artwork's own resolution.
    const auto physicalScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto target =
        std::min(backgroundImage.getWidth(),
                 juce::roundToInt(physicalScale * designWidth * panelScale(getWidth(), getHeight())));

    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);

    if (scaledBackground.isValid() && scaledBackground.getWidth() == target)
    {
        drawArtwork(g, scaledBackground);
        return;
    }

    drawArtwork(g, backgroundImage);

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
    if (width < 1 || getHeight() < 1)
        return;

    contentView.setTransform(panelPlacement(width, getHeight()));

    // Only the last size of a drag is stored, so the host is not flooded with state changes.
    const auto generation = ++resizeGeneration;
    juce::Timer::callAfterDelay(
        widthStoreDelayMs,
        [safeThis = juce::Component::SafePointer<VardoskQuillonAudioProcessorEditor>(this), width, generation]
        {
            if (safeThis != nullptr && safeThis->resizeGeneration == generation)
                safeThis->processorRef.editorWidth = width;
        });
}

//==============================================================================
float VardoskQuillonAudioProcessorEditor::meterReading(int index) const
{
    const auto clamped = juce::jlimit(0, panel::levelerMeterIndex, index);
    return clamped == panel::levelerMeterIndex
               ? processorRef.meterLevelerGain.load()
               : processorRef.meterBandGains[static_cast<size_t>(clamped)].load();
}

juce::Component& VardoskQuillonAudioProcessorEditor::meterControl(int index)
{
    return index == panel::levelerMeterIndex ? static_cast<juce::Component&>(compressKnob.slider)
                                             : bandSliders[static_cast<size_t>(index)];
}

void VardoskQuillonAudioProcessorEditor::timerCallback()
{
    for (int index = 0; index < panel::numMeters; ++index)
    {
        // The knob shows only the leveler's reduction, so a boost counts as 0 dB.
        const auto levelDb = panel::meterLevelDb(meterReading(index));
        const auto db = index == panel::levelerMeterIndex ? juce::jmin(levelDb, 0.0f) : levelDb;
        auto& lastDb = lastMeterDb[static_cast<size_t>(index)];

        if (std::abs(db - lastDb) > panel::meterThresholdDb)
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

    for (int index = 0; index < panel::numMeters; ++index)
        meterControl(index).repaint();
}

//==============================================================================
void VardoskQuillonAudioProcessorEditor::mouseDown(const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
        showContextMenu(event.getScreenPosition());
}

// From the keyboard the menu opens on the focused control, as a click on it would.
void VardoskQuillonAudioProcessorEditor::showContextMenuAtFocus()
{
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const auto* anchor = focused != nullptr && isParentOf(focused) ? focused : this;
    showContextMenu(anchor->getScreenBounds().getCentre());
}

void VardoskQuillonAudioProcessorEditor::showContextMenu(juce::Point<int> screenPosition)
{
    const auto hidden = globalSettings->metersHidden();

    juce::PopupMenu menu;
    menu.setLookAndFeel(&lookAndFeel);
    menu.addItem(hideMetersItemId, "Hide gain reduction meters", true, hidden);

    // The editor stays the menu's target, whose look and scale it takes, but the menu opens at the
    // click rather than beside the whole window. The callback holds the settings itself: a choice
    // that arrives after this editor has closed still reaches the file and the other open editors.
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this).withTargetScreenArea(
                           juce::Rectangle<int>().withPosition(screenPosition)),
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
