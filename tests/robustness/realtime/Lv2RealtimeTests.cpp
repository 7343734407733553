// The LV2 build on a host's audio thread, loaded as any LV2 host loads it (through the lilv host of
// tests/lv2), while the host's "enabled" port flips, with the editor open and closed.

#include "AudioThreadProbe.h"
#include "Lv2Host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
constexpr std::uint32_t blockSize = 256;

class Lv2AudioThread : public testing::TestWithParam<bool>
{
protected:
    realtime::Violations runBlock()
    {
        const std::function<void()> work = [this] { plugin.run(blockSize); };
        return audioThread.run(work);
    }

    realtime::AudioThread audioThread;
    lv2host::Plugin plugin{lv2host::ardourOptions, 48000.0, blockSize};
};

bool operator==(const realtime::Violations& a, const realtime::Violations& b)
{
    return a.allocations == b.allocations && a.deallocations == b.deallocations &&
           a.lockCalls == b.lockCalls && a.systemCalls == b.systemCalls;
}
} // namespace

// JUCE's wrapper holds the processor's callback lock, uncontended, around every block: that one lock
// is the framework's and the same in every block. A flip of the port, and every block while the
// message thread passes the switch on to "Bypass", must add nothing to it.
TEST_P(Lv2AudioThread, FlippingTheEnabledPortAddsNoLockAllocationOrSystemCall)
{
    ASSERT_TRUE(audioThread.watchesSystemCalls()) << "seccomp is not available here";
    ASSERT_TRUE(plugin.instantiated());
    const bool editorOpen = GetParam();
    if (editorOpen)
    {
        ASSERT_TRUE(plugin.openEditor()) << "no editor (is there an X display?)";
    }

    realtime::Violations plain;
    for (int block = 0; block < 8; ++block)
    {
        plain = runBlock();
        plugin.idle();
    }
    EXPECT_EQ(plain.allocations + plain.deallocations + plain.systemCalls, 0) << plain.describe();
    EXPECT_LE(plain.lockCalls, 1) << plain.describe();

    for (const bool enabled : {false, true})
    {
        plugin.setEnabled(enabled);
        const auto flipped = runBlock();
        EXPECT_TRUE(flipped == plain) << "flipped to " << enabled << ": " << flipped.describe();
        plugin.collectSentValues();

        // Until the host hears "Bypass" follow the switch.
        const auto expected = enabled ? 0.0f : 1.0f;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (plugin.sentValue("bypass") != expected && std::chrono::steady_clock::now() < deadline)
        {
            const auto following = runBlock();
            EXPECT_TRUE(following == plain)
                << "after the flip to " << enabled << ": " << following.describe();
            plugin.collectSentValues();
            plugin.idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(plugin.sentValue("bypass"), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Editor, Lv2AudioThread, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& editor)
                         { return editor.param ? "Open" : "Closed"; });
