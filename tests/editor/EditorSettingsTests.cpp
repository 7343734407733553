#include "EditorTestSupport.h"

#include <limits>

namespace
{
const juce::String hideMetersItem{"Hide gain reduction meters"};

juce::AccessibilityHandler* findMenuItem(juce::Component& component)
{
    if (auto* handler = component.getAccessibilityHandler())
        if (handler->getRole() == juce::AccessibilityRole::menuItem && handler->getTitle() == hideMetersItem)
            return handler;
    for (auto* child : component.getChildren())
        if (auto* found = findMenuItem(*child))
            return found;
    return nullptr;
}

// The window of the menu that is open now.
juce::Component* openMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int index = desktop.getNumComponents(); --index >= 0;)
        if (findMenuItem(*desktop.getComponent(index)) != nullptr)
            return desktop.getComponent(index);
    return nullptr;
}

// The item of the menu that is open now, found the way assistive software finds it.
juce::AccessibilityHandler* openMenuItem()
{
    auto* window = openMenuWindow();
    return window == nullptr ? nullptr : findMenuItem(*window);
}

void rightClickOnArtwork(Editor& editor)
{
    editor.mouseDown(mouseEventAt(editor, {440.0f, 100.0f}, juce::ModifierKeys::rightButtonModifier));
}

// Opens the menu on the editor and reports whether its item is ticked; the menu stays open.
bool openMenuAndReadTick(Editor& editor)
{
    rightClickOnArtwork(editor);
    auto* item = openMenuItem();
    if (item == nullptr)
    {
        ADD_FAILURE() << "the context menu did not open";
        return false;
    }
    return item->getCurrentState().isChecked();
}

void chooseMenuItem()
{
    auto* item = openMenuItem();
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->getActions().invoke(juce::AccessibilityActionType::press));
}

juce::String storedHideMeters(const juce::File& file)
{
    const auto xml = juce::parseXML(file);
    if (xml == nullptr || !xml->hasTagName("PROPERTIES"))
        return "<no settings file>";
    for (auto* value : xml->getChildWithTagNameIterator("VALUE"))
        if (value->getStringAttribute("name") == "hideMeters")
            return value->getStringAttribute("val");
    return "<no hideMeters key>";
}

struct StoredFileCase
{
    const char* description;
    const char* contents;
    bool hidden;
};

void PrintTo(const StoredFileCase& file, std::ostream* out)
{
    *out << file.description;
}

class StoredSettingsFile : public EditorTest, public testing::WithParamInterface<StoredFileCase>
{
};
} // namespace

TEST_F(EditorTest, FreshUserSeesMetersAndHidingThemReachesEveryEditorAndTheFileAtOnce)
{
    VardoskQuillonAudioProcessor otherInstance;
    Editor first(processor);
    Editor second(otherInstance);
    EXPECT_FALSE(EditorTestAccess::metersHidden(first));
    EXPECT_TRUE(EditorTestAccess::timerRunning(first));
    EXPECT_FALSE(settingsFile().exists());

    EXPECT_FALSE(openMenuAndReadTick(first));
    chooseMenuItem();
    // Well within the settings' own three-second save delay.
    runMessageLoopUntil([&] { return EditorTestAccess::metersHidden(second); }, 1500);

    EXPECT_EQ(storedHideMeters(settingsFile()), "1");
    for (auto* editor : {&first, &second})
    {
        EXPECT_TRUE(EditorTestAccess::metersHidden(*editor));
        EXPECT_FALSE(EditorTestAccess::timerRunning(*editor));
    }

    // Showing them again from the other window shows them in both.
    EXPECT_TRUE(openMenuAndReadTick(second));
    chooseMenuItem();
    runMessageLoopUntil([&] { return !EditorTestAccess::metersHidden(first); }, 1500);

    EXPECT_EQ(storedHideMeters(settingsFile()), "0");
    for (auto* editor : {&first, &second})
    {
        EXPECT_FALSE(EditorTestAccess::metersHidden(*editor));
        EXPECT_TRUE(EditorTestAccess::timerRunning(*editor));
    }
}

// Wherever the user right-clicks a large window, on the panel or in a margin that a host's size
// leaves beside it, the menu opens with a corner at the pointer.
TEST_F(EditorTest, MenuOpensAtThePointer)
{
    Editor editor(processor);
    editor.addToDesktop(0);
    editor.setBounds(40, 40, 1000, 666);
    editor.setVisible(true);
    constexpr float largestDistance = 8.0f; // the menu's border and rounding

    for (const auto position : {juce::Point<int>{500, 170}, {80, 40}, {900, 600}})
    {
        SCOPED_TRACE(position.toString());
        editor.mouseDown(mouseEventAt(editor, position.toFloat(), juce::ModifierKeys::rightButtonModifier));
        auto* menu = openMenuWindow();
        ASSERT_NE(menu, nullptr);

        const auto click = editor.localPointToGlobal(position).toFloat();
        const auto bounds = menu->getScreenBounds().toFloat();
        auto distance = std::numeric_limits<float>::max();
        for (const auto corner :
             {bounds.getTopLeft(), bounds.getTopRight(), bounds.getBottomLeft(), bounds.getBottomRight()})
            distance = std::min(distance, click.getDistanceFrom(corner));
        EXPECT_LE(distance, largestDistance) << "menu at " << bounds.toString();

        juce::PopupMenu::dismissAllActiveMenus();
        runMessageLoopFor(50);
    }
}

TEST_P(StoredSettingsFile, ReadsTheStoredChoiceAndTreatsAnythingElseAsShown)
{
    ASSERT_TRUE(settingsFile().replaceWithText(GetParam().contents));
    Editor editor(processor);
    EXPECT_EQ(EditorTestAccess::metersHidden(editor), GetParam().hidden);
    EXPECT_EQ(EditorTestAccess::timerRunning(editor), !GetParam().hidden);
}

INSTANTIATE_TEST_SUITE_P(
    Files, StoredSettingsFile,
    testing::Values(
        StoredFileCase{"hidden", R"(<PROPERTIES><VALUE name="hideMeters" val="1"/></PROPERTIES>)", true},
        StoredFileCase{"shown", R"(<PROPERTIES><VALUE name="hideMeters" val="0"/></PROPERTIES>)", false},
        StoredFileCase{"not a number", R"(<PROPERTIES><VALUE name="hideMeters" val="yes"/></PROPERTIES>)",
                       false},
        StoredFileCase{"keys are case-sensitive",
                       R"(<PROPERTIES><VALUE name="HIDEMETERS" val="1"/></PROPERTIES>)", false},
        StoredFileCase{"unreadable", "\x01\x02 this is not a settings file <<<", false}),
    [](const auto& paramInfo)
    {
        auto name = juce::String(paramInfo.param.description).retainCharacters("abcdefghijklmnopqrstuvwxyz");
        return name.toStdString();
    });

TEST_F(EditorTest, ClosingTheEditorDismissesItsMenuAndWritesNothing)
{
    auto editor = std::make_unique<Editor>(processor);
    rightClickOnArtwork(*editor);
    ASSERT_NE(openMenuItem(), nullptr);

    editor.reset();
    runMessageLoopFor(100);
    EXPECT_EQ(openMenuItem(), nullptr);
    EXPECT_FALSE(settingsFile().exists());
}

// A choice that arrives after its editor has closed still reaches the file and the other editors.
TEST_F(EditorTest, AChoiceArrivingAfterItsEditorClosedStillApplies)
{
    VardoskQuillonAudioProcessor otherInstance;
    Editor stayingOpen(otherInstance);
    auto closing = std::make_unique<Editor>(processor);

    rightClickOnArtwork(*closing);
    chooseMenuItem();
    closing.reset();
    runMessageLoopUntil([&] { return EditorTestAccess::metersHidden(stayingOpen); }, 1500);

    EXPECT_EQ(storedHideMeters(settingsFile()), "1");
    EXPECT_TRUE(EditorTestAccess::metersHidden(stayingOpen));
}
