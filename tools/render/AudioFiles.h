#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "Interruption.h"

#include <memory>
#include <vector>

namespace vardoskquillon::render
{
// The formats the tool reads and writes: WAV, AIFF and FLAC.
class AudioFileFormats
{
public:
    AudioFileFormats();

    // Throws a RenderError naming the problem when the file is missing or not a readable file of
    // one of the three formats.
    std::unique_ptr<juce::AudioFormatReader> openReader(const juce::File& file);

    juce::AudioFormat* formatForExtension(const juce::File& file);

private:
    juce::AudioFormatManager manager;
};

struct OutputSpec
{
    juce::AudioFormat* format = nullptr;
    int bits = 0;
};

// OUT's extension picks its format (WAV, AIFF or FLAC), whatever the input's. OUT keeps the input's
// sample format where that format can hold it (16 or 24 bits; 32-bit float in WAV) and is 24-bit
// otherwise, unless requestedBits (16, 24 or 32) says otherwise.
OutputSpec chooseOutput(AudioFileFormats& formats, const juce::AudioFormatReader& input,
                        const juce::File& output, int requestedBits);

std::unique_ptr<juce::AudioFormatReader> readerForBuffer(const juce::AudioBuffer<float>& audio,
                                                         double sampleRate);

bool isSameFile(const juce::File& first, const juce::File& second);

// Refuses a target that is a folder, lies in a missing folder, or exists without --force.
void checkOutputTarget(const juce::File& target, bool force);

// Writes audio to a temporary file beside the target and renames it into place on commit, so the
// target's name never holds a partial file. Without commit the temporary file is deleted.
class AudioFileWriter
{
public:
    AudioFileWriter(const juce::File& target, const OutputSpec& spec, double sampleRate, int numChannels);

    void write(const juce::AudioBuffer<float>& audio, int startSample, int numSamples);
    void commit(bool replaceExisting);

    juce::String description() const;

private:
    TemporaryOutput temporary;
    OutputSpec spec;
    int numChannels;
    juce::int64 samplesWritten = 0;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::vector<std::vector<int>> quantised;
};

// Same temporary-file-and-rename rule for a state chunk.
void writeFileAtomically(const juce::File& target, const juce::MemoryBlock& data, bool replaceExisting);

// Float sample to the left-aligned 32-bit integer that JUCE's writers expect for a bits-deep format.
int quantise(float sample, int bits);
} // namespace vardoskquillon::render
