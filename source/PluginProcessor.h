#pragma once

#include "DryDelay.h"
#include "ParameterSnapshot.h"
#include "engine/Engine.h"
#include "engine/blocks/BlockPath.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>

class Lv2HostSync;

class VardoskQuillonAudioProcessor : public juce::AudioProcessor
{
public:
    // The leveler's lookahead; the dry path is delayed to match.
    static constexpr int latencySamples = static_cast<int>(vardoskquillon::levelerLookahead);

    VardoskQuillonAudioProcessor();
    ~VardoskQuillonAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}

    using AudioProcessor::processBlock;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using AudioProcessor::processBlockBypassed;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    void reset() override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    // Hosts list the one program under this name; a blank one fails the VST3 conformance test.
    const juce::String getProgramName(int) override { return "Default"; }
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    // What setStateInformation does, for callers that must know: returns why the chunk was refused
    // (and nothing changed), or an empty text when it was loaded.
    juce::String restoreState(const void* data, std::size_t sizeInBytes);

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    ParameterSnapshot snapshotParameters() const noexcept { return parameterReader.snapshot(); }

    juce::AudioProcessorValueTreeState parameters;

private:
    double currentSampleRate = 44100.0;
    std::array<vardoskquillon::Engine, 2> engines;
    // Runs the engines block by block, holding their state between blocks; declared after them, as it
    // hands the state back when it goes.
    vardoskquillon::BlockPath blockPath;
    std::array<DryDelay, 2> dryDelays;

public:
    // Linear gain factors for the editor's meters; 1 means no gain change.
    std::array<std::atomic<float>, params::numToneBands> meterBandGains;
    std::atomic<float> meterLevelerGain{1.0f};

    // One pass of the processing loop: the values its steps hand on, kept here rather than on the
    // audio thread's stack. Longer blocks take several passes.
    struct PassBuffers
    {
        static constexpr int length = 256;
        using Samples = std::array<float, length>;
        // The three smoothers' values, each as getNextValue gives them one after another.
        struct Ramps
        {
            Samples mix, gain, fade;
        };

        std::array<Samples, 2> dry, wet;
        Samples monoInput;
        Ramps ramps;
    };

    // The editor's last width in pixels, or noEditorWidth while neither an editor nor a loaded chunk
    // has given one. The state calls carry it into and out of the chunk, but it is kept out of the
    // live parameter tree: the editor sets it on the message thread, hosts save from other threads,
    // and only the tree's own lock keeps its users apart.
    static constexpr int noEditorWidth = std::numeric_limits<int>::min();
    std::atomic<int> editorWidth{noEditorWidth};

private:
    enum class Loop
    {
        stereo,
        mono
    };

    // What the loop found: the largest input magnitude, and whether it wrote a NaN or an infinity.
    struct LoopResult
    {
        float inputPeak = 0.0f;
        bool nonFinite = false;
    };

    void processStrip(juce::AudioBuffer<float>& buffer);
    template <Loop loop>
    LoopResult runLoop(juce::AudioBuffer<float>& buffer, int numInputs, int numOutputs);
    void zeroDryDelays() noexcept;
    void updateMeters(bool stereoLoop, float inputPeak, int numSamples) noexcept;
    float bypassTarget() const noexcept;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> outputGainSmoother{1.0f};
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mixSmoother{0.0f};
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> bypassFade{0.0f};
    // The settings the engines were last given: a block passes them on only when one differs.
    vardoskquillon::Parameters pushedParameters{};
    bool parametersPushed = false;
    bool lastStereo = false;
    PassBuffers pass;

    const ParameterReader parameterReader{parameters};

    // Present only inside JUCE's LV2 wrapper.
    std::unique_ptr<Lv2HostSync> lv2HostSync;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VardoskQuillonAudioProcessor)
};
