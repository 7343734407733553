#include "MessageLoop.h"
#include "RobustnessSupport.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <random>
#include <thread>

using namespace robustness;

namespace
{
// A bare X server, as under xvfb-run, has no window manager, and so none of the window-manager
// atoms that JUCE looks up but never creates; it then sets properties named by atom 0 and the
// server aborts the program. Interning them first, as a window manager would, gives JUCE the
// server it expects. The connection stays open for the test, because a server left without
// clients resets and forgets its atoms.
struct WindowManagerAtoms
{
    WindowManagerAtoms() : display(XOpenDisplay(nullptr))
    {
        if (display != nullptr)
            for (const char* name :
                 {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                  "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
                XInternAtom(display, name, False);
    }
    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    WindowManagerAtoms(const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator=(const WindowManagerAtoms&) = delete;

    Display* display;
};
} // namespace

// The user opens and closes the window again and again while the host keeps playing and automating
// on its audio thread. Timers, repaints and parameter callbacks must stop with the editor: in the
// sanitizer build a callback reaching a deleted editor is a use after free, and a leak is reported.
TEST(EditorLifecycle, OpeningAndClosingWhileAudioRunsLeavesNothingBehind)
{
    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display; run under xvfb-run";
    const WindowManagerAtoms atoms;
    ASSERT_NE(atoms.display, nullptr);

    VardoskQuillonAudioProcessor processor;
    ASSERT_TRUE(prepareStereo(processor, 48000.0, 256));

    std::atomic<bool> stop{false};
    std::atomic<float> largestOutput{0.0f};
    std::thread audio(
        [&]
        {
            // Hosts also deliver automation on the audio thread, so parameters move here too.
            std::mt19937 random(3);
            juce::MidiBuffer midi;
            Buffer block(2, 256);
            for (std::int64_t start = 0; !stop; start += block.getNumSamples())
            {
                const auto* id = params::allIds[random() % params::allIds.size()];
                setNormalised(processor, id, static_cast<float>(random() % 101) / 100.0f);
                fillTestSignal(block, start);
                processor.processBlock(block, midi);
                largestOutput = std::max(largestOutput.load(), peakOrInfinity(block));
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });

    for (int round = 0; round < 12; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(processor.getActiveEditor(), editor.get());
        editor->addToDesktop(0);
        editor->setVisible(true);
        runMessageLoopFor(80);
        editor.reset();
        EXPECT_EQ(processor.getActiveEditor(), nullptr);
        // Whatever was still queued for the closed window is delivered now and must find it gone.
        runMessageLoopFor(40);
    }

    // The editor defers work by up to 400 ms; every such call must find its editor gone and do nothing.
    runMessageLoopFor(600);
    stop = true;
    audio.join();
    EXPECT_LE(largestOutput.load(), outputBound(48000.0));
}
