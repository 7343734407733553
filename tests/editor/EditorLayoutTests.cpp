#include "EditorTestSupport.h"

#include <optional>
#include <vector>

namespace
{
constexpr int widthStoreWaitMs = 500;
constexpr auto noWidth = VardoskQuillonAudioProcessor::noEditorWidth;

using testsupport::savedEditorWidth;

juce::MemoryBlock savedChunk(VardoskQuillonAudioProcessor& processor)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation(chunk);
    return chunk;
}

// Loads a chunk whose root carries the given width, as reopening a saved project does.
void loadWidth(VardoskQuillonAudioProcessor& processor, const juce::var& width)
{
    auto chunk = savedChunk(processor);
    auto xml = juce::AudioProcessor::getXmlFromBinary(chunk.getData(), static_cast<int>(chunk.getSize()));
    ASSERT_NE(xml, nullptr);
    xml->setAttribute("editorWidth", width.toString());
    juce::AudioProcessor::copyXmlToBinary(*xml, chunk);
    processor.setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
}

struct StoredWidthCase
{
    juce::var stored;
    int width, height;
};

void PrintTo(const StoredWidthCase& width, std::ostream* out)
{
    *out << "stored " << width.stored.toString();
}

class StoredWidth : public EditorTest, public testing::WithParamInterface<StoredWidthCase>
{
};
} // namespace

TEST_F(EditorTest, FreshEditorOpensAtDesignSizeAndStoresItsWidthAfterTheDelay)
{
    auto editor = std::make_unique<Editor>(processor);
    EXPECT_EQ(editor->getWidth(), 880);
    EXPECT_EQ(editor->getHeight(), 389);
    EXPECT_EQ(savedEditorWidth(processor), "");

    ASSERT_TRUE(runMessageLoopUntil([&] { return processor.editorWidth != noWidth; }));
    EXPECT_EQ(savedEditorWidth(processor), "880");
}

TEST_P(StoredWidth, OpensAtTheStoredWidthWithinLimitsAndAtTheFixedRatio)
{
    loadWidth(processor, GetParam().stored);
    Editor editor(processor);
    EXPECT_EQ(editor.getWidth(), GetParam().width);
    EXPECT_EQ(editor.getHeight(), GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Widths, StoredWidth,
                         testing::Values(StoredWidthCase{300, 440, 194}, StoredWidthCase{5000, 1760, 778},
                                         StoredWidthCase{1100, 1100, 486}, StoredWidthCase{1760, 1760, 778},
                                         StoredWidthCase{"wide", 440, 194}));

TEST_F(EditorTest, HostResizesKeepTheRatioAndLimits)
{
    Editor editor(processor);
    for (const auto& requested :
         {juce::Rectangle<int>(0, 0, 4000, 2000), {0, 0, 100, 40}, {0, 0, 1320, 389}, {0, 0, 600, 700}})
    {
        SCOPED_TRACE(requested.toString());
        editor.setBoundsConstrained(requested);
        EXPECT_GE(editor.getWidth(), 440);
        EXPECT_LE(editor.getWidth(), 1760);
        EXPECT_NEAR(editor.getHeight(), editor.getWidth() * 389.0 / 880.0, 1.0);
    }
}

// JUCE's LV2 wrapper passes every size of the host's window through the editor's constraint. There
// the editor takes the host's size as it is, so that the panel fits the window the host shows, while
// dragging the corner still keeps the ratio and the limits.
TEST_F(EditorTest, UnderLv2TheHostsSizeIsTakenWholeAndTheCornerKeepsTheRatio)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_LV2);
    VardoskQuillonAudioProcessor lv2Instance;
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ(lv2Instance.wrapperType, juce::AudioProcessor::wrapperType_LV2);

    Editor editor(lv2Instance);
    for (const auto& requested :
         {juce::Rectangle<int>(0, 0, 1000, 666), {0, 0, 1200, 300}, {0, 0, 300, 150}, {0, 0, 880, 389}})
    {
        SCOPED_TRACE(requested.toString());
        editor.setBoundsConstrained(requested);
        EXPECT_EQ(editor.getBounds(), requested);
    }

    // As the corner does, stretching the right and bottom edges.
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE(constrainer, nullptr);
    constrainer->resizeStart();
    constrainer->setBoundsForComponent(&editor, {0, 0, 4000, 600}, false, false, true, true);
    constrainer->resizeEnd();
    EXPECT_LE(editor.getWidth(), 1760);
    EXPECT_NEAR(editor.getHeight(), editor.getWidth() * 389.0 / 880.0, 1.0);
}

TEST_F(EditorTest, ContentScalesWithTheWindowWidth)
{
    Editor editor(processor);
    auto* content = editor.getChildComponent(0);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->getBounds(), juce::Rectangle<int>(0, 0, 880, 389));

    editor.setSize(1320, 584);
    EXPECT_EQ(content->getTransform(), juce::AffineTransform::scale(1.5f));
    EXPECT_EQ(editor.getLocalArea(content, content->getLocalBounds()), juce::Rectangle<int>(0, 0, 1320, 584));
}

TEST_F(EditorTest, ADragStoresOnlyItsLastWidth)
{
    Editor editor(processor);
    // Every width stored, as seen after each message the loop delivers.
    std::vector<int> stored;
    const auto recordStores = [&]
    {
        if (const auto width = processor.editorWidth.load();
            width != noWidth && (stored.empty() || stored.back() != width))
            stored.push_back(width);
        return false;
    };

    for (const auto width : {900, 1000, 1200, 1250})
    {
        editor.setSize(width, juce::roundToInt(static_cast<float>(width) * 0.44204545f));
        runMessageLoopUntil(recordStores, 20);
    }
    runMessageLoopUntil(recordStores, widthStoreWaitMs * 2);

    EXPECT_EQ(stored, std::vector<int>{1250});
    EXPECT_EQ(savedEditorWidth(processor), "1250");
}

TEST_F(EditorTest, ClosingBeforeTheDelayStoresNothing)
{
    {
        Editor editor(processor);
        editor.setSize(1200, 530);
    }
    runMessageLoopFor(widthStoreWaitMs);
    EXPECT_EQ(processor.editorWidth, noWidth);
}

TEST_F(EditorTest, LoadingAStateWhileOpenKeepsTheWindowAndAppliesAtNextOpen)
{
    VardoskQuillonAudioProcessor otherInstance;
    otherInstance.editorWidth = 1500;
    const auto chunk = savedChunk(otherInstance);

    auto editor = std::make_unique<Editor>(processor);
    ASSERT_TRUE(runMessageLoopUntil([&] { return processor.editorWidth != noWidth; }));
    processor.setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
    runMessageLoopFor(widthStoreWaitMs);
    EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, 880, 389));

    editor = std::make_unique<Editor>(processor);
    EXPECT_EQ(editor->getWidth(), 1500);
}

TEST_F(EditorTest, PaintingWithoutArtworkFillsTheBackgroundOnly)
{
    Editor editor(processor);
    EditorTestAccess::backgroundImage(editor) = {};

    juce::Image canvas(juce::Image::ARGB, 880, 389, true);
    {
        juce::Graphics g(canvas);
        editor.paint(g);
    }
    runMessageLoopFor(200);

    const auto background = EditorTestAccess::theme(editor).background;
    for (const auto& point : {juce::Point<int>{0, 0}, {440, 200}, {879, 388}})
        EXPECT_EQ(canvas.getPixelAt(point.x, point.y), background);
    EXPECT_FALSE(EditorTestAccess::scaledBackground(editor).isValid());
}

// After the resampling delay the editor keeps one copy of the artwork at the physical width it
// paints at; at the artwork's own resolution that copy is the artwork itself.
TEST_F(EditorTest, BackgroundIsRescaledOnceForThePhysicalWidth)
{
    const struct
    {
        int width;
        float pixelScale;
        int expectedWidth;
        bool sharesArtwork;
    } cases[]{
        {1760, 2.0f, 3520, true}, {1760, 3.0f, 3520, true},  {880, 1.0f, 880, false},
        {880, 2.0f, 1760, false}, {1320, 1.5f, 1980, false},
    };

    for (const auto& paintCase : cases)
    {
        SCOPED_TRACE(paintCase.width);
        SCOPED_TRACE(paintCase.pixelScale);
        Editor editor(processor);
        editor.setSize(paintCase.width, juce::roundToInt(static_cast<float>(paintCase.width) * 0.44204545f));

        const auto paintOnce = [&]
        {
            juce::Image canvas(juce::Image::RGB, juce::roundToInt(editor.getWidth() * paintCase.pixelScale),
                               juce::roundToInt(editor.getHeight() * paintCase.pixelScale), true);
            juce::Graphics g(canvas);
            g.addTransform(juce::AffineTransform::scale(paintCase.pixelScale));
            editor.paint(g);
            return canvas;
        };

        paintOnce();
        EXPECT_FALSE(EditorTestAccess::scaledBackground(editor).isValid());
        ASSERT_TRUE(
            runMessageLoopUntil([&] { return EditorTestAccess::scaledBackground(editor).isValid(); }));

        const auto& artwork = EditorTestAccess::backgroundImage(editor);
        const auto& scaled = EditorTestAccess::scaledBackground(editor);
        ASSERT_TRUE(scaled.isValid());
        EXPECT_EQ(scaled.getWidth(), paintCase.expectedWidth);
        EXPECT_EQ(scaled == artwork, paintCase.sharesArtwork);

        // The left panel's body, between its outline and its well, in the panel red.
        const auto canvas = paintOnce();
        const auto bodyPixel = canvas.getPixelAt(juce::roundToInt(24.0f * canvas.getWidth() / 880.0f),
                                                 juce::roundToInt(240.0f * canvas.getHeight() / 389.0f));
        EXPECT_EQ(bodyPixel, juce::Colour(panel::colour::panelBody));
    }
}

TEST_F(EditorTest, TwoEditorsShareFacesSettingsAndArtwork)
{
    VardoskQuillonAudioProcessor otherInstance;
    Editor first(processor);
    Editor second(otherInstance);

    EXPECT_EQ(EditorTestAccess::typefaces(first), EditorTestAccess::typefaces(second));
    EXPECT_EQ(EditorTestAccess::settings(first), EditorTestAccess::settings(second));
    ASSERT_TRUE(EditorTestAccess::backgroundImage(first).isValid());
    EXPECT_EQ(EditorTestAccess::backgroundImage(first).getPixelData(),
              EditorTestAccess::backgroundImage(second).getPixelData());
    EXPECT_EQ(EditorTestAccess::backgroundImage(first).getWidth(), 3520);
    EXPECT_EQ(EditorTestAccess::backgroundImage(first).getHeight(), 1556);
}

namespace
{
struct WindowSize
{
    int width, height;
};

void PrintTo(const WindowSize& size, std::ostream* out)
{
    *out << size.width << " x " << size.height;
}

// The sizes a host may force on the window, since not every host honours the editor's constraint:
// on the panel's ratio, wider, taller, and beyond the editor's own limits either way.
const WindowSize forcedSizes[]{{880, 389}, {1100, 486}, {1000, 666}, {1000, 300},
                               {600, 700}, {2400, 500}, {300, 150},  {1760, 778}};

class ForcedSize : public EditorTest, public testing::WithParamInterface<WindowSize>
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        editor = std::make_unique<Editor>(processor);
        editor->setSize(GetParam().width, GetParam().height);
        editor->setVisible(true); // hit testing finds visible components only
        content = editor->getChildComponent(0);
        ASSERT_NE(content, nullptr);
    }

    void TearDown() override
    {
        editor.reset();
        EditorTest::TearDown();
    }

    // Where the panel should be: as large as fits, the same scale both ways, centred.
    juce::Rectangle<float> expectedPanel() const
    {
        const auto width = static_cast<float>(GetParam().width);
        const auto height = static_cast<float>(GetParam().height);
        const auto scale = std::min(width / 880.0f, height / 389.0f);
        return juce::Rectangle<float>(880.0f * scale, 389.0f * scale).withCentre({width / 2, height / 2});
    }

    std::unique_ptr<Editor> editor;
    juce::Component* content = nullptr;
};

// The colour the artwork shows all around a point of the design space, or nothing where it changes
// nearby (edges, lettering, scale ticks), since resampling blends those.
std::optional<juce::Colour> flatArtworkColour(const juce::Image::BitmapData& artwork,
                                              juce::Point<float> centre, float radius)
{
    const auto pixelsPerUnit = static_cast<float>(artwork.width) / 880.0f;
    const auto area = juce::Rectangle<float>(2 * radius, 2 * radius).withCentre(centre) * pixelsPerUnit;
    const auto pixels = area.toNearestInt().getIntersection({artwork.width, artwork.height});
    if (pixels.isEmpty())
        return std::nullopt;
    const auto colour = artwork.getPixelColour(pixels.getX(), pixels.getY());
    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
        for (int x = pixels.getX(); x < pixels.getRight(); ++x)
            if (artwork.getPixelColour(x, y) != colour)
                return std::nullopt;
    return colour;
}

bool closeColours(juce::Colour a, juce::Colour b)
{
    constexpr int tolerance = 6;
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace

TEST_P(ForcedSize, PanelIsScaledUniformlyToFitAndCentred)
{
    const auto transform = content->getTransform();
    EXPECT_FLOAT_EQ(transform.mat00, transform.mat11);
    EXPECT_EQ(transform.mat01, 0.0f);
    EXPECT_EQ(transform.mat10, 0.0f);

    // Offsets are whole pixels, so the panel is the expected one moved by half a pixel at most.
    const auto panel = editor->getLocalArea(content, content->getLocalBounds().toFloat());
    const auto expected = expectedPanel();
    EXPECT_NEAR(panel.getWidth(), expected.getWidth(), 0.01f);
    EXPECT_NEAR(panel.getHeight(), expected.getHeight(), 0.01f);
    EXPECT_NEAR(panel.getX(), expected.getX(), 0.51f);
    EXPECT_NEAR(panel.getY(), expected.getY(), 0.51f);
}

// Every control lies inside the window, and a click on it reaches it.
TEST_P(ForcedSize, ControlsLieInsideTheWindowAndTakeTheirClicks)
{
    const auto window = editor->getLocalBounds().toFloat();
    ASSERT_GE(content->getNumChildComponents(), 17);
    for (auto* control : content->getChildren())
    {
        SCOPED_TRACE(control->getName());
        const auto area = editor->getLocalArea(control, control->getLocalBounds().toFloat());
        EXPECT_TRUE(window.contains(area)) << area.toString().toStdString();

        auto* hit = editor->getComponentAt(area.getCentre().toInt());
        EXPECT_TRUE(hit == control || control->isParentOf(hit))
            << "the click reaches " << (hit == nullptr ? juce::String("nothing") : hit->getName());
    }
}

// The artwork under every control is the artwork as designed at that control's place, and the
// margins that a window off the panel's ratio leaves show the background: while the window's size
// is new and the artwork is resampled on the fly, and once its copy for that size has been made.
TEST_P(ForcedSize, ArtworkLiesUnderItsControlsAndMarginsArePlain)
{
    const auto& artwork = EditorTestAccess::backgroundImage(*editor);
    ASSERT_TRUE(artwork.isValid());
    const juce::Image::BitmapData designed(artwork, juce::Image::BitmapData::readOnly);
    // Wide enough that blending at the current scale reaches no colour other than the point's.
    const auto radius = std::max(1.5f, 3.0f / content->getTransform().mat00);
    const auto background = EditorTestAccess::theme(*editor).background;
    const auto panel = expectedPanel().expanded(1.0f);

    const auto checkPaint = [&]
    {
        juce::Image canvas(juce::Image::RGB, editor->getWidth(), editor->getHeight(), true);
        {
            juce::Graphics g(canvas);
            editor->paint(g);
        }

        for (auto* control : content->getChildren())
        {
            SCOPED_TRACE(control->getName());
            int checked = 0;
            const auto bounds = control->getBounds().toFloat();
            for (auto y = bounds.getY() + 2; y < bounds.getBottom(); y += 4)
                for (auto x = bounds.getX() + 2; x < bounds.getRight(); x += 4)
                    if (const auto colour = flatArtworkColour(designed, {x, y}, radius))
                    {
                        const auto drawn = editor->getLocalPoint(content, juce::Point<float>{x, y}).toInt();
                        const auto shown = canvas.getPixelAt(drawn.x, drawn.y);
                        ASSERT_TRUE(closeColours(shown, *colour))
                            << "design point " << x << ", " << y << " shows " << shown.toDisplayString(false)
                            << " instead of " << colour->toDisplayString(false);
                        ++checked;
                    }
            EXPECT_GE(checked, 20);
        }

        for (int y = 0; y < canvas.getHeight(); ++y)
            for (int x = 0; x < canvas.getWidth(); ++x)
                if (!panel.contains(static_cast<float>(x), static_cast<float>(y)))
                {
                    ASSERT_EQ(canvas.getPixelAt(x, y), background) << "margin pixel " << x << ", " << y;
                }
    };

    {
        SCOPED_TRACE("resampled on the fly");
        checkPaint();
    }
    ASSERT_TRUE(runMessageLoopUntil([&] { return EditorTestAccess::scaledBackground(*editor).isValid(); }));
    {
        SCOPED_TRACE("its copy for this size");
        checkPaint();
    }
}

INSTANTIATE_TEST_SUITE_P(HostSizes, ForcedSize, testing::ValuesIn(forcedSizes));
