#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace vardoskquillon::render
{
// What EBU R 128 (ITU-R BS.1770) says of a whole file.
struct LoudnessFigures
{
    double integratedLufs = 0.0; // -inf for a file that is silent or shorter than 0.4 s
    double rangeLu = 0.0;
    double truePeakDb = 0.0; // dBTP, -inf for silence
};

// Measures audio fed to it block by block with libebur128.
class LoudnessMeter
{
public:
    LoudnessMeter(int numChannels, double sampleRate);
    LoudnessMeter(LoudnessMeter&&) noexcept;
    LoudnessMeter& operator=(LoudnessMeter&&) noexcept;
    ~LoudnessMeter();

    void add(const juce::AudioBuffer<float>& audio, int startSample, int numSamples);
    LoudnessFigures figures() const;

private:
    struct State; // the library's meter
    std::unique_ptr<State> state;
    std::vector<float> interleaved;
};

// "-16.0 LUFS, range 4.2 LU, true peak -1.3 dBTP"
juce::String describe(const LoudnessFigures& figures);
} // namespace vardoskquillon::render
