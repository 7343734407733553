#include "FileRender.h"

#include "AudioFiles.h"
#include "DemoSignal.h"
#include "ParameterSettings.h"
#include "RenderError.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vardoskquillon::render
{
namespace
{
// The loudness a target must be met within, and the renders spent on meeting it. Output moves in
// 0.1 dB steps and is a plain gain, so the second render nearly always lands.
constexpr double loudnessTolerance = 0.1;
constexpr int mostPasses = 5;

juce::RangedAudioParameter& outputParameter(VardoskQuillonAudioProcessor& processor)
{
    return *processor.parameters.getParameter(params::output);
}

// The value Output takes when set to decibels: limited to its range and on its step.
float legalOutput(VardoskQuillonAudioProcessor& processor, double decibelsWanted)
{
    auto& parameter = outputParameter(processor);
    return parameter.convertFrom0to1(parameter.convertTo0to1(static_cast<float>(decibelsWanted)));
}

// What one render of the file gave, with its output still unwritten.
struct Pass
{
    Level input, output;
    // The input is measured in the first pass only: it is the same in every pass, and true peak
    // measurement costs more than the strip itself.
    std::optional<LoudnessMeter> inputLoudness, outputLoudness;
    std::array<float, numMeters> lowestMeterGains{};
    std::unique_ptr<AudioFileWriter> writer;
};

// What the editor's meters would show now: the band gains, then the leveler's.
std::array<float, numMeters> meterReadings(const VardoskQuillonAudioProcessor& processor)
{
    std::array<float, numMeters> readings;
    for (size_t band = 0; band < params::numToneBands; ++band)
        readings[band] = processor.meterBandGains[band].load();
    readings.back() = processor.meterLevelerGain.load();
    return readings;
}

class FileRenderer
{
public:
    FileRenderer(const FileJob& jobToDo, const juce::MemoryBlock& settingsChunk,
                 const RenderOptions& renderOptions, const std::function<bool()>& stop,
                 const std::function<void(double)>& progressCallback)
        : job(jobToDo), settings(settingsChunk), options(renderOptions), stopRequested(stop),
          progress(progressCallback)
    {
        if (options.demo)
        {
            reader = readerForBuffer(makeDemoSignal(), demoSampleRate);
            report.source = "the built-in demo";
        }
        else
        {
            if (isSameFile(job.input, job.output))
                throw RenderError(exitFailure, "the output " + quoted(job.output) +
                                                   " is the input file; choose another name");
            reader = formats.openReader(job.input);
            report.source = job.input.getFullPathName();
        }
        if (reader->numChannels < 1 || reader->numChannels > 2)
            throw RenderError(exitFailure, report.source + " has " + juce::String(reader->numChannels) +
                                               " channels; only mono and stereo files are supported");

        spec = chooseOutput(formats, *reader, job.output, options.bits);
        checkOutputTarget(job.output, options.force);

        report.outputFile = job.output;
        report.numChannels = static_cast<int>(reader->numChannels);
        report.sampleRate = reader->sampleRate;
        report.duration = static_cast<double>(reader->lengthInSamples) / reader->sampleRate;
    }

    FileReport render()
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        auto pass = renderPass(std::nullopt);
        if (options.targetLufs)
            pass = meetTarget(std::move(pass), *options.targetLufs);

        report.inputLevel = pass.input;
        report.outputLevel = pass.output;
        report.outputLoudness = pass.outputLoudness->figures();
        report.lowestMeterGains = pass.lowestMeterGains;
        report.outputFormat = pass.writer->description();

        const bool refused = checkPeaks();
        if (!refused)
            pass.writer->commit(options.force);
        report.seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        if (refused)
            throw RenderError(exitFailure, report.warnings.joinIntoString("; ") + "; nothing was written");
        return report;
    }

private:
    // Renders the whole file with the settings and Output at decibels (the settings' own when unset),
    // into a temporary file that only commit names.
    Pass renderPass(std::optional<float> outputDecibels)
    {
        VardoskQuillonAudioProcessor processor;
        loadStateChunk(processor, settings, job.input);
        if (outputDecibels)
            outputParameter(processor).setValueNotifyingHost(
                outputParameter(processor).convertTo0to1(*outputDecibels));
        report.outputDb = outputParameter(processor).convertFrom0to1(outputParameter(processor).getValue());
        const auto isOn = [&processor](const char* id)
        { return processor.parameters.getRawParameterValue(id)->load() > 0.5f; };
        report.monoSum = reader->numChannels == 2 && isOn(params::channelMode) && !isOn(params::bypass);
        ++report.passes;

        const int numChannels = static_cast<int>(reader->numChannels);
        const auto channelSet =
            numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(channelSet);
        layout.outputBuses.add(channelSet);
        if (!processor.setBusesLayout(layout))
            throw RenderError(exitFailure, "the strip refused a " + channelSet.getDescription() + " layout");

        processor.setNonRealtime(true);
        processor.setRateAndBufferSizeDetails(reader->sampleRate, options.blockSize);
        processor.prepareToPlay(reader->sampleRate, options.blockSize);

        Pass pass;
        if (report.passes == 1)
            pass.inputLoudness.emplace(numChannels, reader->sampleRate);
        pass.outputLoudness.emplace(numChannels, reader->sampleRate);
        pass.lowestMeterGains.fill(1.0f);
        pass.writer = std::make_unique<AudioFileWriter>(job.output, spec, reader->sampleRate, numChannels);

        // Aligned output: the first latency samples answer no input sample, and as many samples of
        // silence after the input flush the last of it out.
        const int latency = options.keepLatency ? 0 : processor.getLatencySamples();
        const juce::int64 inputLength = reader->lengthInSamples;
        const juce::int64 total = inputLength + latency;
        juce::AudioBuffer<float> block(numChannels, options.blockSize);
        juce::MidiBuffer midi;

        for (juce::int64 position = 0; position < total; position += options.blockSize)
        {
            if (stopRequested())
                throw RenderError(exitInterrupted, "interrupted; nothing was written");

            const int numSamples =
                static_cast<int>(std::min<juce::int64>(options.blockSize, total - position));
            const int numInputSamples =
                static_cast<int>(std::clamp<juce::int64>(inputLength - position, 0, numSamples));
            block.setSize(numChannels, numSamples, false, false, true);
            block.clear();
            if (numInputSamples > 0 && !reader->read(&block, 0, numInputSamples, position, true, true))
                throw RenderError(exitFailure,
                                  "reading the input failed at sample " + juce::String(position));
            pass.input.add(block, 0, numInputSamples);
            if (pass.inputLoudness)
                pass.inputLoudness->add(block, 0, numInputSamples);

            processor.processBlock(block, midi);

            const auto readings = meterReadings(processor);
            for (size_t meter = 0; meter < numMeters; ++meter)
                pass.lowestMeterGains[meter] = std::min(pass.lowestMeterGains[meter], readings[meter]);

            const int skipped = static_cast<int>(std::clamp<juce::int64>(latency - position, 0, numSamples));
            pass.writer->write(block, skipped, numSamples - skipped);
            pass.output.add(block, skipped, numSamples - skipped);
            pass.outputLoudness->add(block, skipped, numSamples - skipped);
            progress(static_cast<double>(position + numSamples) / static_cast<double>(total));
        }
        processor.releaseResources();
        if (pass.inputLoudness)
            report.inputLoudness = pass.inputLoudness->figures();
        return pass;
    }

    // Moves Output by the loudness still missing and renders again, until the file is within the
    // tolerance or Output can move no further.
    Pass meetTarget(Pass pass, double target)
    {
        VardoskQuillonAudioProcessor limits;
        const auto& range = outputParameter(limits).getNormalisableRange();
        for (;;)
        {
            const double loudness = pass.outputLoudness->figures().integratedLufs;
            if (!std::isfinite(loudness))
            {
                report.warnings.add("the output is silent (or shorter than 0.4 s), so no Output reaches " +
                                    juce::String(target, 1) + " LUFS");
                return pass;
            }
            if (std::abs(loudness - target) <= loudnessTolerance)
                return pass;

            const double wanted = report.outputDb + (target - loudness);
            const float next = legalOutput(limits, wanted);
            if (next == report.outputDb || report.passes >= mostPasses)
            {
                if (wanted < range.start || wanted > range.end)
                    report.warnings.add(juce::String(target, 1) + " LUFS needs Output at " +
                                        juce::String(wanted, 1) + " dB, beyond its range of " +
                                        juce::String(range.start, 0) + " to +" + juce::String(range.end, 0) +
                                        " dB; the file is at " + juce::String(loudness, 1) +
                                        " LUFS (move Input, or the level going into the strip, to reach it)");
                else
                    report.warnings.add("the output ends at " + juce::String(loudness, 1) + " LUFS, not " +
                                        juce::String(target, 1));
                return pass;
            }
            pass = renderPass(next);
        }
    }

    // Samples over full scale, and a true peak above --true-peak-max. Returns whether --strict
    // refuses the file.
    bool checkPeaks()
    {
        if (report.outputLevel.peak > 1.0f)
            report.warnings.add("the output peaks at " + decibels(report.outputLevel.peak, "dBFS") +
                                (spec.bits < 32
                                     ? " and is clipped in the " + juce::String(spec.bits) + "-bit file"
                                     : juce::String(" (kept in the float file, but players clip it)")) +
                                "; lower Output or --target-lufs");
        if (!options.truePeakMax || !(report.outputLoudness.truePeakDb > *options.truePeakMax))
            return false;
        report.warnings.add("the true peak, " + juce::String(report.outputLoudness.truePeakDb, 1) +
                            " dBTP, is above --true-peak-max " + juce::String(*options.truePeakMax, 1) +
                            " dBTP; lower Output or --target-lufs");
        return options.strict;
    }

    const FileJob& job;
    const juce::MemoryBlock& settings;
    const RenderOptions& options;
    const std::function<bool()>& stopRequested;
    const std::function<void(double)>& progress;

    AudioFileFormats formats;
    std::unique_ptr<juce::AudioFormatReader> reader;
    OutputSpec spec;
    FileReport report;
};
} // namespace

void Level::add(const juce::AudioBuffer<float>& audio, int startSample, int numSamples)
{
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        const float* samples = audio.getReadPointer(channel, startSample);
        for (int i = 0; i < numSamples; ++i)
        {
            peak = std::max(peak, std::abs(samples[i]));
            sumOfSquares += static_cast<double>(samples[i]) * samples[i];
        }
    }
    count += static_cast<juce::int64>(numSamples) * audio.getNumChannels();
}

double Level::rms() const
{
    return count > 0 ? std::sqrt(sumOfSquares / static_cast<double>(count)) : 0.0;
}

juce::String decibels(double gain, const char* unit)
{
    if (gain <= 0.0)
        return juce::String("-inf ") + unit;
    return juce::String(20.0 * std::log10(gain), 1) + " " + unit;
}

FileReport renderFile(const FileJob& job, const juce::MemoryBlock& settings, const RenderOptions& options,
                      const std::function<bool()>& stopRequested, const std::function<void(double)>& progress)
{
    return FileRenderer(job, settings, options, stopRequested, progress).render();
}
} // namespace vardoskquillon::render
