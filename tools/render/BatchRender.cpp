/*
 * Plans a batch by mapping each input to an output name in the output folder. It then renders the
 * files on a pool of worker threads while the calling thread polls every 50 ms for a stop request
 * and draws progress. Workers claim jobs through a shared atomic index, and share atomic per-job
 * fractions and finished and success counts with the polling thread. One mutex serialises worker
 * output with the progress line. Every worker is joined before the summary is printed.
 */
#include "BatchRender.h"

#include "FileRender.h"
#include "RenderError.h"

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace vardoskquillon::render
{
namespace
{
// Two inputs that would be written to one output, such as take.wav and take.flac, are refused before
// anything is rendered.
std::vector<FileJob> plannedJobs(const RenderOptions& options)
{
    std::vector<FileJob> jobs;
    std::map<juce::String, juce::File> inputsByOutput;
    for (const auto& input : options.batchInputs)
    {
        // With the default pattern, take.wav becomes take-strip.wav in the folder. With --out-name
        // "<name>.flac", both take.wav and take.flac map to take.flac, so the second throws.
        // Listing the same input twice also collides.
        const auto output = options.outputFolder.getChildFile(outputName(options.namePattern, input));
        const auto key = output.getFullPathName();
        if (const auto other = inputsByOutput.find(key); other != inputsByOutput.end())
            throw RenderError(exitUsage, quoted(other->second) + " and " + quoted(input) +
                                             " would both be written to " + quoted(output) +
                                             "; give each input once, or put <ext> in --out-name");
        inputsByOutput[key] = input;
        jobs.push_back({input, output});
    }
    return jobs;
}

juce::String relativeName(const juce::File& file)
{
    return file.getRelativePathFrom(juce::File::getCurrentWorkingDirectory());
}

// Loudness and peak are rounded to one decimal. The Output gain is added only under --target-lufs,
// because only then is it chosen per file.
juce::String fileLine(const FileReport& report, const RenderOptions& options)
{
    juce::String line = relativeName(juce::File(report.source)) + " -> " + relativeName(report.outputFile) +
                        ": " + juce::String(report.inputLoudness.integratedLufs, 1) + " -> " +
                        juce::String(report.outputLoudness.integratedLufs, 1) + " LUFS, true peak " +
                        juce::String(report.outputLoudness.truePeakDb, 1) + " dBTP";
    if (options.targetLufs)
        line << ", Output " << juce::String(report.outputDb, 1) << " dB";
    if (report.monoSum)
        line << ", mono sum";
    return line;
}

// Renders the jobs on worker threads and reports from this one: file lines as files finish, and on a
// terminal a progress line once the batch has taken a couple of seconds.
class Batch
{
public:
    Batch(std::vector<FileJob> jobsToRun, const juce::MemoryBlock& settingsChunk,
          const RenderOptions& renderOptions, Console& consoleToUse)
        : jobs(std::move(jobsToRun)), settings(settingsChunk), options(renderOptions), console(consoleToUse),
          fractions(jobs.size())
    {
    }

    int run()
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const int cores = juce::SystemStats::getNumCpus();
        // Uses --jobs when given and otherwise one worker per CPU, never fewer than one and never
        // more than there are files. For example, 3 files on 8 cores start 3 workers.
        const auto numWorkers =
            std::min(jobs.size(), static_cast<size_t>(std::max(1, options.jobs > 0 ? options.jobs : cores)));
        std::vector<std::thread> workers;
        for (size_t worker = 0; worker < numWorkers; ++worker)
            workers.emplace_back([this] { work(); });

        // Skipped jobs are counted as finished too, so after a stop this loop still ends once
        // workers have drained the queue.
        while (finished < jobs.size())
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // Raising the flag is all a stop does here. Workers read it between files, and it is
            // also what the stop callback handed to renderFile returns.
            if (console.stopRequested())
                stopping = true;
            showProgress(juce::Time::getMillisecondCounterHiRes() - started);
        }
        for (auto& worker : workers)
            worker.join();
        clearProgress();

        const double seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        if (stopping)
        {
            console.err << "quillon-render: interrupted; nothing was written"
                        << (succeeded > 0 ? " but the " + juce::String(succeeded.load()) +
                                                " files finished before the stop"
                                          : juce::String())
                        << "\n";
            return exitInterrupted;
        }
        if (!options.quiet)
            console.out << "Rendered " << succeeded << " of " << jobs.size() << " files into "
                        << options.outputFolder.getFullPathName() << " in " << juce::String(seconds, 2)
                        << " s"
                        << (succeeded < jobs.size()
                                ? " (" + juce::String(jobs.size() - succeeded) + " failed)"
                                : juce::String())
                        << "\n";
        return succeeded == jobs.size() ? exitSuccess : exitFailure;
    }

private:
    void work()
    {
        const std::function<bool()> stop = [this] { return stopping.load(); };
        // next++ gives each index to exactly one worker. A worker leaves when the index it draws
        // is past the end, so draws beyond jobs.size() have no effect.
        for (size_t index = next++; index < jobs.size(); index = next++)
        {
            // Remaining jobs after a stop are counted without rendering; otherwise run() would
            // never see finished reach jobs.size().
            if (stopping)
            {
                ++finished;
                continue;
            }
            const std::function<void(double)> progress = [this, index](double fraction)
            { fractions[index] = fraction; };
            try
            {
                const auto report = renderFile(jobs[index], settings, options, stop, progress);
                const std::lock_guard guard(consoleLock);
                clearProgress();
                for (const auto& warning : report.warnings)
                    console.err << "quillon-render: warning: " << relativeName(jobs[index].input) << ": "
                                << warning << "\n";
                if (!options.quiet)
                    console.out << fileLine(report, options) << "\n" << std::flush;
                ++succeeded;
            }
            catch (const RenderError& error)
            {
                // An interrupted render prints nothing here, because run() reports the
                // interruption once for the whole batch.
                if (error.exitStatus != exitInterrupted)
                {
                    const std::lock_guard guard(consoleLock);
                    clearProgress();
                    console.err << "quillon-render: " << relativeName(jobs[index].input) << ": "
                                << error.what() << "\n";
                }
            }
            // A failed file also counts as fully done, so the percentage can reach 100 % when
            // files fail.
            fractions[index] = 1.0;
            ++finished;
        }
    }

    void showProgress(double elapsedMilliseconds)
    {
        // Nothing is drawn when the console disallows progress, under --quiet, or within the first
        // two seconds. A short batch therefore never shows a progress line.
        if (!console.progressAllowed || options.quiet || elapsedMilliseconds < 2000.0)
            return;
        // The percentage is the mean of the per-file fractions. For example, 4 files at 1, 1, 0.25
        // and 0 sum to 2.25, shown as 56 %.
        double done = 0.0;
        for (const auto& fraction : fractions)
            done += fraction;
        const std::lock_guard guard(consoleLock);
        console.err << "\rrendering " << finished.load() << " of " << jobs.size() << " files, "
                    << juce::roundToInt(100.0 * done / static_cast<double>(jobs.size())) << " %"
                    << std::flush;
        progressShown = true;
    }

    // Called with the console's lock held, or when no worker is left.
    void clearProgress()
    {
        if (progressShown)
            console.err << "\r" << std::string(40, ' ') << "\r" << std::flush;
        progressShown = false;
    }

    const std::vector<FileJob> jobs;
    const juce::MemoryBlock& settings;
    const RenderOptions& options;
    Console& console;

    // std::atomic can be neither copied nor moved, so this vector is sized once in the constructor
    // and never resized.
    std::vector<std::atomic<double>> fractions;
    std::atomic<size_t> next{0}, finished{0}, succeeded{0};
    std::atomic<bool> stopping{false};
    std::mutex consoleLock;
    bool progressShown = false;
};
} // namespace

// fromFirstOccurrenceOf drops the dot, so take.wav under the default pattern gives take-strip.wav.
// An input without an extension leaves <ext> empty, giving take-strip. with a trailing dot.
juce::String outputName(const juce::String& pattern, const juce::File& input)
{
    return pattern.replace("<name>", input.getFileNameWithoutExtension())
        .replace("<ext>", input.getFileExtension().fromFirstOccurrenceOf(".", false, false));
}

int renderBatch(const juce::MemoryBlock& settings, const RenderOptions& options, Console& console)
{
    if (!options.outputFolder.isDirectory() && !options.outputFolder.createDirectory())
        throw RenderError(exitFailure, "cannot create the output folder " + quoted(options.outputFolder));
    return Batch(plannedJobs(options), settings, options, console).run();
}
} // namespace vardoskquillon::render
