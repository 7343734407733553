/*
 * Reads and writes the renderer's audio files and reports every failure as a RenderError carrying
 * an exit code and a message that names the file. AudioFileFormats knows WAV, AIFF and FLAC;
 * openReader opens an input, and chooseOutput picks the output format from the file extension and
 * the bit depth from the request or from the input. AudioFileWriter writes blocks into a temporary
 * file and quantises integer samples itself. Its commit reads the header back before renaming the
 * temporary over the target, so a file cut short never takes the target's name.
 * writeFileAtomically follows the same temporary-then-rename path for raw bytes. Call write any
 * number of times, then commit once.
 */
#include "AudioFiles.h"

#include "RenderError.h"

#include <cmath>
#include <filesystem>

namespace vardoskquillon::render
{
namespace
{
juce::String shortName(const juce::AudioFormat& format)
{
    // Takes the format's name up to its first space, for messages such as "... files cannot hold
    // ...".
    return format.getFormatName().upToFirstOccurrenceOf(" ", false, false);
}

void renameIntoPlace(const juce::File& temporaryFile, const juce::File& target, bool replaceExisting)
{
    // Checked again here: the target may have appeared while the render ran.
    if (!replaceExisting && target.exists())
        throw RenderError(exitFailure, quoted(target) + " already exists; use --force to replace it");

    std::error_code error;
    // std::filesystem::rename replaces a file already at the target, so the check above is the
    // only thing that keeps an existing file when replaceExisting is false. The error_code form
    // reports failure without throwing, which lets the failure become a RenderError.
    std::filesystem::rename(temporaryFile.getFullPathName().toStdString(),
                            target.getFullPathName().toStdString(), error);
    if (error)
        throw RenderError(exitFailure,
                          "cannot write " + quoted(target) + ": " + juce::String(error.message()));
}

std::unique_ptr<juce::FileOutputStream> openForWriting(TemporaryOutput& temporary)
{
    // The error message names the target the user asked for, not the temporary file.
    const auto target = temporary.getTargetFile();
    auto stream = temporary.create();
    if (stream->failedToOpen())
        throw RenderError(exitFailure,
                          "cannot write " + quoted(target) + ": " + stream->getStatus().getErrorMessage());
    return stream;
}
} // namespace

AudioFileFormats::AudioFileFormats()
{
    // WAV is registered as the default format; extension lookup and reader creation try the
    // registered formats in the order they were added.
    manager.registerFormat(new juce::WavAudioFormat(), true);
    manager.registerFormat(new juce::AiffAudioFormat(), false);
    manager.registerFormat(new juce::FlacAudioFormat(), false);
}

std::unique_ptr<juce::AudioFormatReader> AudioFileFormats::openReader(const juce::File& file)
{
    // The folder and missing-file cases are tested first, so that each gets its own message rather
    // than a generic open failure.
    if (file.isDirectory())
        throw RenderError(exitFailure, "cannot read " + quoted(file) + ": it is a folder");
    if (!file.existsAsFile())
        throw RenderError(exitFailure, "cannot read " + quoted(file) + ": no such file");

    auto stream = file.createInputStream();
    // createInputStream gives no reason when it fails, so a second FileInputStream is opened only
    // to read its status message.
    if (stream == nullptr)
        throw RenderError(exitFailure, "cannot read " + quoted(file) + ": " +
                                           juce::FileInputStream(file).getStatus().getErrorMessage());

    // The manager takes the stream and tries each registered format in turn; a null result means
    // none of them recognised the data.
    std::unique_ptr<juce::AudioFormatReader> reader(manager.createReaderFor(std::move(stream)));
    if (reader == nullptr)
        throw RenderError(exitFailure,
                          "cannot read " + quoted(file) + ": not a WAV, AIFF or FLAC audio file");
    return reader;
}

juce::AudioFormat* AudioFileFormats::formatForExtension(const juce::File& file)
{
    // Returns null when no registered format claims the extension; the manager keeps ownership of
    // the format it returns.
    return manager.findFormatForFileExtension(file.getFileExtension());
}

OutputSpec chooseOutput(AudioFileFormats& formats, const juce::AudioFormatReader& input,
                        const juce::File& output, int requestedBits)
{
    if (output.isDirectory())
        throw RenderError(exitFailure, "cannot write " + quoted(output) +
                                           ": it is a folder; name the output file, or render into the "
                                           "folder with IN... --out-dir DIR");
    auto* format = formats.formatForExtension(output);
    if (format == nullptr)
        throw RenderError(exitFailure,
                          "cannot write " + quoted(output) + ": the extension '" + output.getFileExtension() +
                              "' names no format the tool writes; use .wav, .aif, .aiff or .flac");

    const auto depths = format->getPossibleBitDepths();
    // A value of 0 means no --bits was given. A requested depth that the format cannot hold is a
    // usage error (exitUsage), unlike the file errors in this function.
    if (requestedBits != 0)
    {
        if (!depths.contains(requestedBits))
            throw RenderError(exitUsage, shortName(*format) + " files cannot hold " +
                                             juce::String(requestedBits) +
                                             "-bit samples; use --bits 16 or 24");
        return {format, requestedBits};
    }
    // The input's own sample format: 16 and 24 bits stay integers, float stays float where the
    // format holds it (WAV); anything else becomes 24 bits.
    const int inputBits = static_cast<int>(input.bitsPerSample);
    // For example, 32-bit float input written to .wav stays 32-bit float, while the same input
    // written to .flac gets 24 bits. 16-bit integer input written to .aiff stays 16 bits, and
    // 8-bit or 32-bit integer input gets 24.
    const bool keepsFloat =
        input.usesFloatingPointData && dynamic_cast<juce::WavAudioFormat*>(format) != nullptr;
    if (keepsFloat)
        return {format, 32};
    return {format, (inputBits == 16 || inputBits == 24) && !input.usesFloatingPointData ? inputBits : 24};
}

std::unique_ptr<juce::AudioFormatReader> readerForBuffer(const juce::AudioBuffer<float>& audio,
                                                         double sampleRate)
{
    // A float WAV image in memory stores the samples exactly, and lets the render read the demo
    // through the same path as a file.
    juce::MemoryBlock image;
    {
        // The writer lives only in this scope, so destroying it finishes the WAV header before the
        // image is read.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(new juce::MemoryOutputStream(image, false), sampleRate,
                                static_cast<unsigned int>(audio.getNumChannels()), 32, {}, 0));
        writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    }
    // The input stream keeps its own copy of the image, so the reader does not depend on the local
    // block after this function returns.
    return std::unique_ptr<juce::AudioFormatReader>(
        juce::WavAudioFormat().createReaderFor(new juce::MemoryInputStream(image, true), true));
}

bool isSameFile(const juce::File& first, const juce::File& second)
{
    // Identical paths match without touching the disk. Otherwise the error_code form of equivalent
    // returns false on any error, so a file that does not exist yet never matches another.
    if (first == second)
        return true;
    std::error_code error;
    return std::filesystem::equivalent(first.getFullPathName().toStdString(),
                                       second.getFullPathName().toStdString(), error);
}

void checkOutputTarget(const juce::File& target, bool force)
{
    // These checks run before rendering so that a bad target fails early; renameIntoPlace repeats
    // the existence check at the end.
    if (target.isDirectory())
        throw RenderError(exitFailure, "cannot write " + quoted(target) + ": it is a folder");
    if (const auto folder = target.getParentDirectory(); !folder.isDirectory())
        throw RenderError(exitFailure, "cannot write " + quoted(target) + ": " + quoted(folder) +
                                           (folder.exists() ? " is not a folder" : " does not exist"));
    if (target.exists() && !force)
        throw RenderError(exitFailure, quoted(target) + " already exists; use --force to replace it");
}

int quantise(float sample, int bits)
{
    // JUCE's own conversion scales by 2^31 - 1 and then drops the low bits, which turns a full-scale
    // positive sample one step lower; rounding at the target depth keeps untouched samples intact.
    const double fullScale = std::ldexp(1.0, bits - 1);
    // At 16 bits fullScale is 32768. A sample of 1.0 rounds to 32768 and is clamped to 32767, -1.0
    // stays -32768, NaN becomes 0, and anything beyond ±1 is clamped.
    const double level = std::isnan(sample) ? 0.0 : std::round(static_cast<double>(sample) * fullScale);
    const auto step = static_cast<juce::int64>(std::clamp(level, -fullScale, fullScale - 1.0));
    // The step is shifted to the top of a 32-bit int, the left-aligned layout that JUCE's integer
    // write takes. For example, 32767 at 16 bits becomes 32767 × 65536 = 2147418112.
    return static_cast<int>(step * (juce::int64{1} << (32 - bits)));
}

AudioFileWriter::AudioFileWriter(const juce::File& target, const OutputSpec& outputSpec, double sampleRate,
                                 int channels)
    : temporary(target), spec(outputSpec), numChannels(channels), quantised(static_cast<size_t>(channels))
{
    auto stream = openForWriting(temporary);
    // 5 is the FLAC compression level; the other formats get 0.
    const int quality = dynamic_cast<juce::FlacAudioFormat*>(spec.format) != nullptr ? 5 : 0;
    writer.reset(spec.format->createWriterFor(
        stream.get(), sampleRate, static_cast<unsigned int>(numChannels), spec.bits, {}, quality));
    // Until the writer exists, the unique_ptr still owns the stream, so the stream is freed when
    // this throws.
    if (writer == nullptr)
        throw RenderError(exitFailure, "cannot write " + quoted(target) + " as " + description() + " at " +
                                           juce::String(sampleRate) + " Hz");
    stream.release(); // the writer owns it now
}

void AudioFileWriter::write(const juce::AudioBuffer<float>& audio, int startSample, int numSamples)
{
    bool written;
    // Float writers take the buffer as it is. Integer writers get samples quantised here instead
    // of through JUCE's own conversion.
    if (writer->isFloatingPoint())
        written = writer->writeFromAudioSampleBuffer(audio, startSample, numSamples);
    else
    {
        std::vector<const int*> channels;
        for (int channel = 0; channel < numChannels; ++channel)
        {
            // The per-channel vectors are reused across calls and are only resized to the length
            // of the block.
            auto& samples = quantised[static_cast<size_t>(channel)];
            samples.resize(static_cast<size_t>(numSamples));
            const float* source = audio.getReadPointer(channel, startSample);
            for (int i = 0; i < numSamples; ++i)
                samples[static_cast<size_t>(i)] = quantise(source[i], spec.bits);
            channels.push_back(samples.data());
        }
        // JUCE's integer write takes a null-terminated array of channel pointers.
        channels.push_back(nullptr);
        written = writer->write(channels.data(), numSamples);
    }
    if (!written)
        throw RenderError(exitFailure,
                          "writing " + quoted(temporary.getTargetFile()) + " failed (disk full?)");
    // The running count lets commit compare it with the length that the reread header states.
    samplesWritten += numSamples;
}

void AudioFileWriter::commit(bool replaceExisting)
{
    writer.reset(); // finishes the header and closes the file

    // Read the header back: a file that was cut short must not take the target's name.
    std::unique_ptr<juce::AudioFormatReader> check(
        spec.format->createReaderFor(temporary.getFile().createInputStream().release(), true));
    // A mismatch means samples were lost, and the temporary file then keeps its name. No write may
    // follow commit, because the writer is gone.
    if (check == nullptr || check->lengthInSamples != samplesWritten)
        throw RenderError(exitFailure, "writing " + quoted(temporary.getTargetFile()) + " failed");
    check.reset();

    renameIntoPlace(temporary.getFile(), temporary.getTargetFile(), replaceExisting);
}

juce::String AudioFileWriter::description() const
{
    // Gives labels such as "WAV, 32-bit float" or "FLAC, 24-bit"; only WAV at 32 bits is labelled
    // float.
    const bool floatingPoint = dynamic_cast<juce::WavAudioFormat*>(spec.format) != nullptr && spec.bits == 32;
    return shortName(*spec.format) + ", " + juce::String(spec.bits) + "-bit" +
           (floatingPoint ? " float" : "");
}

void writeFileAtomically(const juce::File& target, const juce::MemoryBlock& data, bool replaceExisting)
{
    // Uses the same temporary-then-rename path as AudioFileWriter, for bytes that need no audio
    // check.
    TemporaryOutput temporary(target);
    {
        // The inner scope closes the stream before the rename.
        auto stream = openForWriting(temporary);
        stream->write(data.getData(), data.getSize());
        // Flushing pushes the buffered bytes out, so a failed write shows up in the status before
        // the temporary can be renamed.
        stream->flush();
        if (stream->getStatus().failed())
            throw RenderError(exitFailure, "writing " + quoted(target) +
                                               " failed: " + stream->getStatus().getErrorMessage());
    }
    renameIntoPlace(temporary.getFile(), target, replaceExisting);
}
} // namespace vardoskquillon::render
