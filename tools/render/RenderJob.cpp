/*
 * Runs one invocation of the render tool. A single processor takes a state file, then a factory
 * preset, then each --set value, so later sources override earlier ones for the parameters they
 * touch. Its state is then taken as a chunk that the single-file or batch render receives. After a
 * single render, the Output it ended with is written back before the state is saved. Failures
 * travel as RenderError and become one message line and its exit status.
 */
#include "RenderJob.h"

#include "AudioFiles.h"
#include "BatchRender.h"
#include "FileRender.h"
#include "ParameterSettings.h"
#include "PluginProcessor.h"
#include "PresetChoice.h"
#include "RenderError.h"

#include <algorithm>

namespace vardoskquillon::render
{
namespace
{
// A progress line on a terminal, shown only once a render has taken a moment.
class Progress
{
public:
    explicit Progress(Console& consoleToUse, bool enabled) : console(consoleToUse), shown(enabled) {}

    // Clears the progress text with 40 spaces and a carriage return, and only when something was
    // printed, so later output starts on a clean line.
    ~Progress()
    {
        if (printed)
            console.err << "\r" << std::string(40, ' ') << "\r" << std::flush;
    }

    // Prints nothing until a second after construction, then at most every 200 ms, so short
    // renders stay silent; a fraction of 0.456 prints "rendering 46 %".
    void update(double fraction)
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (!shown || now - started < 1000.0 || now - lastPrinted < 200.0)
            return;
        lastPrinted = now;
        printed = true;
        console.err << "\rrendering " << juce::roundToInt(fraction * 100.0) << " %" << std::flush;
    }

private:
    Console& console;
    const bool shown;
    const double started = juce::Time::getMillisecondCounterHiRes();
    double lastPrinted = 0.0;
    bool printed = false;
};

void applySettings(VardoskQuillonAudioProcessor& processor, const RenderOptions& options, Console& console)
{
    // The preset sets only its listed parameters on top of the loaded state, and --set values come
    // last so they win; a clamped value only warns.
    if (options.stateFile != juce::File())
        loadStateFile(processor, options.stateFile);
    if (options.presetName.isNotEmpty())
        applyFactoryPreset(processor, options.presetName);
    for (const auto& setting : options.settings)
        if (const auto warning = applySetting(processor, setting); warning.isNotEmpty())
            console.err << "quillon-render: warning: " << warning << "\n";
}

void printSummary(std::ostream& out, const FileReport& report, const RenderOptions& options)
{
    const auto level = [](const Level& measured, const LoudnessFigures& loudness)
    {
        return "peak " + decibels(measured.peak, "dBFS") + ", RMS " + decibels(measured.rms(), "dBFS") +
               "; " + describe(loudness);
    };

    // Each band's lowest meter gain is inverted before conversion, so a lowest gain of 0.5 is
    // passed as 2; the last entry of lowestMeterGains is the leveler's.
    juce::String bands;
    for (int band = 0; band < params::numToneBands; ++band)
        bands << decibels(1.0 / report.lowestMeterGains[static_cast<size_t>(band)], "").trimEnd() << " ";

    out << "Rendered " << report.source << " to " << report.outputFile.getFullPathName() << "\n"
        << "  audio           " << juce::String(report.duration, 2) << " s, "
        << (report.numChannels == 1 ? "mono" : "stereo") << ", " << report.sampleRate << " Hz, "
        << report.outputFormat << (options.keepLatency ? ", latency kept" : "") << "\n";
    if (report.monoSum)
        out << "  channels        the stereo input was processed as its mono sum (Input Mode on); "
               "--set channelMode=off keeps left and right apart\n";
    out << "  input           " << level(report.inputLevel, report.inputLoudness) << "\n"
        << "  output          " << level(report.outputLevel, report.outputLoudness) << "\n";
    if (options.targetLufs)
        out << "  Output          " << juce::String(report.outputDb, 1) << " dB for "
            << juce::String(*options.targetLufs, 1) << " LUFS (" << report.passes << " renders)\n";
    // Speed counts every pass: 10 s of audio rendered 3 times in 2 s reads 15x, and the 1e-6 floor
    // keeps a zero elapsed time from dividing by zero.
    out << "  gain reduction  leveler " << decibels(1.0 / report.lowestMeterGains.back(), "dB")
        << "; bands (Sub Bass to Air) " << bands << "dB\n"
        << "  time            " << juce::String(report.seconds, 2) << " s, "
        << juce::String(report.duration * report.passes / std::max(report.seconds, 1.0e-6), 1)
        << "x realtime\n";
}

void checkStateTarget(const RenderOptions& options)
{
    const auto& target = options.saveStateFile;
    // This runs before any rendering, so a state file that would land on the input or output audio
    // fails before any work is done.
    if (target == juce::File())
        return;
    for (const auto& other : {options.input, options.output})
        if (other != juce::File() && isSameFile(target, other))
            throw RenderError(exitFailure,
                              "the state file " + quoted(target) + " would overwrite an audio file");
    checkOutputTarget(target, options.force);
}

// One file, IN OUT or the demo: errors end the run, and the summary is the full one.
float renderOne(const juce::MemoryBlock& settings, const RenderOptions& options, Console& console)
{
    // Warnings reach err even with --quiet; the returned Output in dB is what runRender stores
    // back into the processor.
    Progress progress(console, console.progressAllowed && !options.quiet);
    const auto report = renderFile({options.input, options.output}, settings, options, console.stopRequested,
                                   [&progress](double fraction) { progress.update(fraction); });
    for (const auto& warning : report.warnings)
        console.err << "quillon-render: warning: " << warning << "\n";
    if (!options.quiet)
        printSummary(console.out, report, options);
    return report.outputDb;
}
} // namespace

int runRender(const RenderOptions& options, Console& console)
{
    try
    {
        VardoskQuillonAudioProcessor processor;
        applySettings(processor, options, console);
        checkStateTarget(options);

        // Listings come after the settings are applied, so the parameter table shows the values
        // the render will use.
        if (options.listPresets)
            console.out << describeFactoryPresets();
        if (options.listParameters)
            console.out << describeParameters(processor);

        const auto settings = stateChunk(processor);
        if (options.isBatch())
        {
            // A failing batch returns at once, so no state file is saved.
            const int status = renderBatch(settings, options, console);
            if (status != exitSuccess)
                return status;
        }
        else if (options.rendersAudio())
        {
            // The Output the file was rendered with goes into the saved state, so a host gives the same.
            const float outputDb = renderOne(settings, options, console);
            auto* output = processor.parameters.getParameter(params::output);
            // convertTo0to1 maps the dB figure onto the parameter's normalised range before it is
            // set.
            output->setValueNotifyingHost(output->convertTo0to1(outputDb));
        }
        // The chunk is taken again so that it includes the Output written back above.
        if (options.saveStateFile != juce::File())
            writeFileAtomically(options.saveStateFile, stateChunk(processor), options.force);
        return exitSuccess;
    }
    catch (const RenderError& error)
    {
        console.err << "quillon-render: " << error.what() << "\n";
        return error.exitStatus;
    }
}
} // namespace vardoskquillon::render
