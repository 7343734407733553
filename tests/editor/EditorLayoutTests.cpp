#include "EditorTestSupport.h"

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
        {880, 2.0f, 1760, false}, {1100, 1.5f, 1650, false},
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
