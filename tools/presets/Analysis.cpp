#include "Analysis.h"

#include "Loudness.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace vardoskquillon::presets
{
namespace
{
constexpr int fftOrder = 13; // 5.9 Hz bins at 48 kHz: a few below 60 Hz
constexpr int fftSize = 1 << fftOrder;

double toDecibels(double powerRatio)
{
    return 10.0 * std::log10(powerRatio);
}

// In-place radix-2 transform.
void fft(std::vector<std::complex<double>>& x)
{
    const auto n = x.size();
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        auto bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1)
    {
        const auto step = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(length));
        for (std::size_t start = 0; start < n; start += length)
        {
            std::complex<double> w = 1.0;
            for (std::size_t k = 0; k < length / 2; ++k, w *= step)
            {
                const auto even = x[start + k];
                const auto odd = w * x[start + k + length / 2];
                x[start + k] = even + odd;
                x[start + k + length / 2] = even - odd;
            }
        }
    }
}

double sumOfSquares(const juce::AudioBuffer<float>& audio, int start, int count)
{
    double sum = 0.0;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = start; i < start + count; ++i)
        {
            const double sample = audio.getSample(channel, i);
            sum += sample * sample;
        }
    return sum;
}
} // namespace

const char* regionName(Region region)
{
    constexpr std::array<const char*, numRegions> names{"below 60 Hz",  "60-150 Hz", "150-400 Hz",
                                                        "400 Hz-2 kHz", "2-5 kHz",   "above 5 kHz"};
    return names[static_cast<std::size_t>(region)];
}

std::array<double, numRegions> regionEnergies(const juce::AudioBuffer<float>& audio, double sampleRate)
{
    std::array<double, numRegions> energies{};
    std::vector<double> window(fftSize);
    for (int i = 0; i < fftSize; ++i)
        window[static_cast<std::size_t>(i)] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / fftSize);

    std::vector<std::complex<double>> spectrum(fftSize);
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int start = 0; start < audio.getNumSamples(); start += fftSize / 2)
        {
            const int count = std::min(fftSize, audio.getNumSamples() - start);
            for (int i = 0; i < fftSize; ++i)
                spectrum[static_cast<std::size_t>(i)] =
                    i < count ? window[static_cast<std::size_t>(i)] * audio.getSample(channel, start + i)
                              : 0.0;
            fft(spectrum);
            for (int bin = 1; bin <= fftSize / 2; ++bin)
            {
                const double frequency = bin * sampleRate / fftSize;
                int region = numRegions - 1;
                while (frequency < regionLowEdgesHz[static_cast<std::size_t>(region)])
                    --region;
                energies[static_cast<std::size_t>(region)] +=
                    std::norm(spectrum[static_cast<std::size_t>(bin)]);
            }
        }
    return energies;
}

float truePeakDb(const juce::AudioBuffer<float>& audio, double sampleRate)
{
    render::LoudnessMeter meter(audio.getNumChannels(), sampleRate);
    meter.add(audio, 0, audio.getNumSamples());
    return static_cast<float>(meter.figures().truePeakDb);
}

float rmsDb(const juce::AudioBuffer<float>& audio)
{
    const double samples = static_cast<double>(audio.getNumSamples()) * audio.getNumChannels();
    return static_cast<float>(toDecibels(sumOfSquares(audio, 0, audio.getNumSamples()) / samples));
}

float crestFactorDb(const juce::AudioBuffer<float>& audio)
{
    return juce::Decibels::gainToDecibels(audio.getMagnitude(0, audio.getNumSamples()), -200.0f) -
           rmsDb(audio);
}

float levelSpreadDb(const juce::AudioBuffer<float>& audio, const juce::AudioBuffer<float>& reference,
                    double sampleRate, double segmentSeconds)
{
    const int length = juce::roundToInt(segmentSeconds * sampleRate);
    std::vector<double> levels, referenceLevels;
    for (int start = 0; start + length <= reference.getNumSamples(); start += length)
    {
        referenceLevels.push_back(toDecibels(sumOfSquares(reference, start, length) + 1.0e-30));
        levels.push_back(toDecibels(sumOfSquares(audio, start, length) + 1.0e-30));
    }
    const double loudest = *std::max_element(referenceLevels.begin(), referenceLevels.end());
    double sum = 0.0, sumOfSquaredLevels = 0.0;
    int count = 0;
    for (std::size_t i = 0; i < levels.size(); ++i)
        if (referenceLevels[i] > loudest - 30.0)
        {
            sum += levels[i];
            sumOfSquaredLevels += levels[i] * levels[i];
            ++count;
        }
    const double mean = sum / count;
    return static_cast<float>(std::sqrt(std::max(0.0, sumOfSquaredLevels / count - mean * mean)));
}

float quietChangeDb(const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                    double sampleRate)
{
    const int length = juce::roundToInt(0.01 * sampleRate);
    const int piecesInAStretch = juce::roundToInt(quietForSeconds / 0.01);
    const double quietEnergy = std::pow(10.0, quietBelowDb / 10.0) * length * input.getNumChannels();
    double in = 0.0, out = 0.0, stretchIn = 0.0, stretchOut = 0.0;
    int quietPieces = 0;
    const auto endStretch = [&]
    {
        if (quietPieces >= piecesInAStretch)
        {
            in += stretchIn;
            out += stretchOut;
        }
        stretchIn = stretchOut = 0.0;
        quietPieces = 0;
    };
    for (int start = 0; start + length <= input.getNumSamples(); start += length)
    {
        const double energy = sumOfSquares(input, start, length);
        if (energy >= quietEnergy)
        {
            endStretch();
            continue;
        }
        stretchIn += energy;
        stretchOut += sumOfSquares(output, start, length);
        ++quietPieces;
    }
    endStretch();
    return static_cast<float>(toDecibels(out / in));
}
} // namespace vardoskquillon::presets
