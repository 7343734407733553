// The LV2 build in a host other than JUCE's: it must instantiate whichever way the host passes the
// buf-size options, process blocks longer than the host announced exactly as quillon-render
// processes the file, and follow the host's "enabled" port within the block that changes it.

#include "Lv2Host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

namespace
{
constexpr std::uint32_t blockSize = 256;
constexpr double rates[]{44100.0, 48000.0};

using Channels = std::array<std::vector<float>, 2>;

// Loud and quiet stretches of tones and noise, different in each channel.
Channels testSignal(std::size_t length, double sampleRate)
{
    Channels signal{std::vector<float>(length), std::vector<float>(length)};
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < length; ++i)
    {
        noise = noise * 1664525u + 1013904223u;
        const float white = static_cast<float>(noise >> 8) / 8388608.0f - 1.0f;
        const double t = static_cast<double>(i) / sampleRate;
        const float envelope = (i / 5000) % 2 == 0 ? 0.8f : 0.004f;
        signal[0][i] = envelope * static_cast<float>(0.6 * std::sin(2.0 * M_PI * 90.0 * t) + 0.2 * white);
        signal[1][i] = envelope * static_cast<float>(0.5 * std::sin(2.0 * M_PI * 4100.0 * t) + 0.3 * white);
    }
    return signal;
}

template <class Value>
void put(std::ofstream& out, Value value)
{
    out.write(reinterpret_cast<const char*>(&value), sizeof value);
}

// 32-bit float stereo WAV.
void writeWav(const std::filesystem::path& path, const Channels& signal, double sampleRate)
{
    std::ofstream out(path, std::ios::binary);
    const auto dataBytes = static_cast<std::uint32_t>(signal[0].size() * 2 * sizeof(float));
    out.write("RIFF", 4);
    put<std::uint32_t>(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put<std::uint32_t>(out, 16);
    put<std::uint16_t>(out, 3);
    put<std::uint16_t>(out, 2);
    put<std::uint32_t>(out, static_cast<std::uint32_t>(sampleRate));
    put<std::uint32_t>(out, static_cast<std::uint32_t>(sampleRate) * 8);
    put<std::uint16_t>(out, 8);
    put<std::uint16_t>(out, 32);
    out.write("data", 4);
    put<std::uint32_t>(out, dataBytes);
    for (std::size_t i = 0; i < signal[0].size(); ++i)
        for (const auto& channel : signal)
            put(out, channel[i]);
}

// The samples of a 32-bit float stereo WAV, whatever other chunks it has.
Channels readWav(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Channels signal;
    for (std::size_t at = 12; at + 8 <= bytes.size();)
    {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, sizeof size);
        if (std::memcmp(bytes.data() + at, "data", 4) == 0)
        {
            const std::size_t frames = size / (2 * sizeof(float));
            for (auto& channel : signal)
                channel.resize(frames);
            for (std::size_t i = 0; i < frames; ++i)
                for (std::size_t channel = 0; channel < 2; ++channel)
                    std::memcpy(&signal[channel][i],
                                bytes.data() + at + 8 + (2 * i + channel) * sizeof(float), sizeof(float));
            break;
        }
        at += 8 + size + (size & 1);
    }
    return signal;
}

// quillon-render's raw output (the latency kept) for the test signal at this rate.
const Channels& renderToolOutput(double sampleRate)
{
    static std::map<double, Channels> rendered;
    if (const auto found = rendered.find(sampleRate); found != rendered.end())
        return found->second;
    const auto folder = std::filesystem::temp_directory_path() /
                        ("quillon-lv2-" + std::to_string(::getpid()) + "-" + std::to_string(int(sampleRate)));
    std::filesystem::create_directories(folder);
    writeWav(folder / "in.wav", testSignal(static_cast<std::size_t>(sampleRate * 0.75), sampleRate),
             sampleRate);
    const auto command = std::string("'") + QUILLON_RENDER + "' -q --force --keep-latency '" +
                         (folder / "in.wav").string() + "' '" + (folder / "out.wav").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    auto& output = rendered[sampleRate] = readWav(folder / "out.wav");
    std::filesystem::remove_all(folder);
    return output;
}

// Runs the signal through the plug-in in blocks of the given lengths, over and over.
Channels processInBlocks(lv2host::Plugin& plugin, const Channels& signal,
                         const std::vector<std::uint32_t>& lengths)
{
    Channels output{std::vector<float>(signal[0].size()), std::vector<float>(signal[0].size())};
    std::size_t done = 0;
    for (std::size_t block = 0; done < signal[0].size(); ++block)
    {
        const auto length = static_cast<std::uint32_t>(
            std::min<std::size_t>(lengths[block % lengths.size()], signal[0].size() - done));
        for (int channel = 0; channel < 2; ++channel)
            std::copy_n(signal[static_cast<std::size_t>(channel)].begin() + static_cast<std::ptrdiff_t>(done),
                        length, plugin.input(channel));
        plugin.run(length);
        for (int channel = 0; channel < 2; ++channel)
            std::copy_n(plugin.output(channel), length,
                        output[static_cast<std::size_t>(channel)].begin() +
                            static_cast<std::ptrdiff_t>(done));
        done += length;
    }
    return output;
}

std::string firstDifference(const Channels& actual, const Channels& expected)
{
    for (std::size_t channel = 0; channel < 2; ++channel)
    {
        if (actual[channel].size() != expected[channel].size())
            return "lengths differ";
        for (std::size_t i = 0; i < actual[channel].size(); ++i)
            if (std::memcmp(&actual[channel][i], &expected[channel][i], sizeof(float)) != 0)
                return "channel " + std::to_string(channel) + ", sample " + std::to_string(i) + ": " +
                       std::to_string(actual[channel][i]) + " instead of " +
                       std::to_string(expected[channel][i]);
    }
    return "";
}

using HostCase = std::tuple<lv2host::OptionSet, double>;

class HostOptions : public testing::TestWithParam<HostCase>
{
};

std::string caseName(const testing::TestParamInfo<HostCase>& info)
{
    return std::string(std::get<0>(info.param).name) + "At" + std::to_string(int(std::get<1>(info.param)));
}
} // namespace

// Blocks well over the announced maximum (or the plug-in's own, where none is announced), among
// short ones, must come out as quillon-render's file does, bit for bit.
TEST_P(HostOptions, InstantiatesAndProcessesLongBlocksAsTheRenderToolDoes)
{
    const auto& [options, sampleRate] = GetParam();
    const auto announced = options.optionsFeature ? static_cast<std::uint32_t>(options.maxBlockLength)
                                                  : lv2host::unannouncedBlockLength;
    const std::vector<std::uint32_t> lengths{2 * announced + 37, 17, announced, 1};
    lv2host::Plugin plugin(options, sampleRate, lengths.front());
    ASSERT_TRUE(plugin.instantiated());

    const auto& expected = renderToolOutput(sampleRate);
    ASSERT_FALSE(expected[0].empty());
    const auto output = processInBlocks(plugin, testSignal(expected[0].size(), sampleRate), lengths);
    EXPECT_EQ(firstDifference(output, expected), "");
}

// Hosts that lack a feature the Turtle requires skip the plug-in (GStreamer lacks the options).
TEST(Lv2Bundle, RequiresOnlyTheUridMap)
{
    lv2host::Plugin plugin(lv2host::ardourOptions, 48000.0, 1);
    EXPECT_EQ(plugin.requiredFeatures(), std::vector<std::string>{LV2_URID__map});
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostOptions,
                         testing::Combine(testing::ValuesIn(lv2host::hostOptionSets()),
                                          testing::ValuesIn(rates)),
                         caseName);

// The host's switch takes effect in the block that brings it, the same in every run, and fades to
// the delayed input exactly.
TEST(HostSwitch, BypassesWithinItsBlockTheSameEveryTime)
{
    const auto& ardour = lv2host::ardourOptions;
    constexpr double sampleRate = 48000.0;
    constexpr std::size_t switchBlock = 10, numBlocks = 30;
    const auto signal = testSignal(blockSize * numBlocks, sampleRate);
    const auto render = [&](std::size_t firstBypassedBlock)
    {
        lv2host::Plugin plugin(ardour, sampleRate, blockSize);
        EXPECT_TRUE(plugin.instantiated());
        Channels output{std::vector<float>(signal[0].size()), std::vector<float>(signal[0].size())};
        for (std::size_t block = 0; block < numBlocks && plugin.instantiated(); ++block)
        {
            plugin.setEnabled(block < firstBypassedBlock);
            for (int channel = 0; channel < 2; ++channel)
                std::copy_n(signal[std::size_t(channel)].begin() + std::ptrdiff_t(block * blockSize),
                            blockSize, plugin.input(channel));
            plugin.run(blockSize);
            for (int channel = 0; channel < 2; ++channel)
                std::copy_n(plugin.output(channel), blockSize,
                            output[std::size_t(channel)].begin() + std::ptrdiff_t(block * blockSize));
        }
        return output;
    };
    const auto processed = render(numBlocks);
    const auto switched = render(switchBlock);
    EXPECT_EQ(firstDifference(render(switchBlock), switched), "");

    const auto blockStart = std::ptrdiff_t(switchBlock * blockSize);
    EXPECT_FALSE(std::equal(switched[0].begin() + blockStart, switched[0].begin() + blockStart + blockSize,
                            processed[0].begin() + blockStart))
        << "the switch did not act in its own block";
    EXPECT_TRUE(std::equal(processed[0].begin(), processed[0].begin() + blockStart, switched[0].begin()));
    // The fade takes 20 ms; from then on, what the strip passes when bypassed from the start.
    const auto bypassed = render(0);
    const std::size_t faded = switchBlock * blockSize + 960;
    for (std::size_t channel = 0; channel < 2; ++channel)
        EXPECT_TRUE(std::equal(switched[channel].begin() + std::ptrdiff_t(faded), switched[channel].end(),
                               bypassed[channel].begin() + std::ptrdiff_t(faded)))
            << "channel " << channel;
}

// The host hears "Bypass" follow its switch, both ways, from the message thread a moment later.
TEST(HostSwitch, HostHearsBypassFollowItsSwitch)
{
    lv2host::Plugin plugin(lv2host::ardourOptions, 48000.0, blockSize);
    ASSERT_TRUE(plugin.instantiated());
    for (const bool enabled : {false, true})
    {
        plugin.setEnabled(enabled);
        const auto expected = enabled ? 0.0f : 1.0f;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (plugin.sentValue("bypass") != expected && std::chrono::steady_clock::now() < deadline)
        {
            plugin.run(blockSize);
            plugin.collectSentValues();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(plugin.sentValue("bypass"), expected) << (enabled ? "enabled" : "disabled");
    }
}
