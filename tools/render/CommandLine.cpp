/*
 * Turns the argument list into RenderOptions, or into a message with an exit status. Help and
 * version are looked for first by exact token. CLI11 then parses every option into locals, and the
 * code afterwards checks combinations the parser cannot. It then picks the batch, demo,
 * single-file or listing-only mode and splits each --set into a name and text. Every problem comes
 * back as a usage error with exitUsage rather than as an exception.
 */
#include "CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace vardoskquillon::render
{
namespace
{
juce::File fileFromArgument(const std::string& path)
{
    // getChildFile keeps an absolute path as it is and resolves a relative one against the working
    // directory, so the options hold full paths.
    return juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(path));
}

ParsedCommandLine usageError(const std::string& message)
{
    // Leaving options empty tells the caller to print the message and exit with status 2 instead
    // of running.
    return {std::nullopt, exitUsage, "quillon-render: " + message + " (see quillon-render --help)"};
}

bool asksFor(const std::vector<std::string>& arguments, std::initializer_list<const char*> flags)
{
    // Matches whole tokens only. A value such as --set name=-h is therefore not taken for help,
    // because the token is name=-h.
    return std::any_of(arguments.begin(), arguments.end(),
                       [&](const std::string& argument)
                       { return std::find(flags.begin(), flags.end(), argument) != flags.end(); });
}
} // namespace

// help2man makes the man page from this text: a blank line between two examples keeps it from
// running them together into one paragraph.
std::string helpText()
{
    // The usage forms and exit statuses listed here mirror the mode checks in parseCommandLine and
    // the ExitStatus values, so a change to either needs the text changed too.
    return R"(Usage: quillon-render IN OUT [OPTIONS]
   or: quillon-render IN... --out-dir DIR [OPTIONS]
   or: quillon-render --demo OUT [OPTIONS]
   or: quillon-render --list-params | --list-presets [OPTIONS]

Runs the Vardosk Quillon channel strip over audio files, with exactly the
processing of the plug-in. IN is a WAV, AIFF or FLAC file, mono or stereo, at
any sample rate. OUT has IN's sample rate, channel count and sample format
(16-bit, 24-bit or 32-bit float) unless --bits says otherwise; OUT's extension
(.wav, .aif, .aiff, .flac) picks the file format, and a format that cannot
hold float samples gets 24 bits. The strip's 64-sample latency is removed, so
OUT lines up with IN and has the same length.

Settings (applied in this order):
  --preset NAME       Start from a factory preset, by name or file name in any
                      case: --preset "lead vocal", --preset spoken-voice.
  --state FILE        Or start from a saved state: a state chunk (.state) or a
                      VST3 preset file (.vstpreset) of this plug-in. A file
                      the plug-in would ignore is an error.
  --set NAME=TEXT     Set a parameter by its ID or the name the panel shows, in
                      any case, from text read the way the plug-in reads typed
                      values: Input="+6 dB", Compress=5, mix="50 %",
                      "Input Mode"=off. Repeat for more parameters.
  --save-state FILE   Write the final settings as a state chunk, with the
                      Output that --target-lufs chose.
  --list-params       Print every parameter's ID, name, range, default and
                      current value.
  --list-presets      Print the factory presets with their descriptions.

Loudness (EBU R 128): the integrated loudness, loudness range and true peak of
input and output are printed for every file.
  --target-lufs L     Set Output so that each output file's integrated
                      loudness is L LUFS within 0.1 LU, e.g. -16 for podcasts
                      or -23 for broadcast. The file is rendered again with the
                      Output found, so it is exactly what the plug-in gives.
  --true-peak-max DB  Report an output whose true peak exceeds DB dBTP.
  --strict            Make that report a failure, and write no such file.

Batches:
  --out-dir DIR       Render every IN into the folder DIR.
  --out-name PATTERN  Name of each output in DIR; <name> is the input's name
                      without extension, <ext> its extension (default
                      <name>-strip.<ext>). The extension picks the format.
  -j, --jobs N        Files rendered at once (default: one per core).
  One file's failure is reported and the others go on; the exit status is 1
  if any file failed.

Rendering:
  --demo OUT          Render a built-in 10-second demo (drums, bass, noise and
                      a sweep, 48 kHz stereo, float) instead of an input file.
  --bits 16|24|32     Sample depth of the outputs; 32 is float, for WAV only.
  --block N           Samples per processing block, 1 to 65536 (default 256).
  --keep-latency      Write the raw plug-in output, 64 samples late.
  -f, --force         Replace outputs, and the --save-state file, if they exist.
  -q, --quiet         Print only errors and warnings.
  -h, --help          Show this help and exit.
  --version           Show the version and exit.

Input Mode (channelMode) on, the default, processes the mono sum of a stereo
input, and the tool says so; channelMode=off processes left and right apart.

Every output is written to a temporary file in its folder and renamed into
place when it is complete, so a failed or interrupted run (Ctrl-C or SIGTERM,
at any point) leaves no partial file. An output is never its input file, and
an existing output is kept unless --force.

Presets: the factory presets are built in (--list-presets). As files they are
installed for hosts and for --state: state chunks in
/usr/share/vardosk-quillon/presets, VST3 presets in
/usr/share/vst3/presets/Kelmirot/Vardosk Quillon (or below ~/.vst3/presets,
where hosts also save the user's own).

Examples:
  quillon-render --demo demo.wav

  quillon-render drums.wav drums-strip.wav --set Compress=6 --set transients=4

  quillon-render takes/*.wav --out-dir done --preset "Spoken Voice" --target-lufs -16

  quillon-render vocal.flac vocal-strip.wav --state "Lead Vocal.vstpreset"

  quillon-render --preset kick --set air=3 --save-state bright-kick.state

Exit status: 0 on success, 1 when a render fails, 2 on a usage error
(including an unknown parameter or preset, or an unreadable value), 130 when
interrupted.
)";
}

std::string versionText()
{
    return std::string("quillon-render ") + QUILLON_VERSION + " (Vardosk Quillon channel strip)\n";
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    // Help and version win over everything else, even over mistakes elsewhere on the line.
    if (asksFor(arguments, {"-h", "--help"}))
        return {std::nullopt, exitSuccess, helpText()};
    if (asksFor(arguments, {"--version"}))
        return {std::nullopt, exitSuccess, versionText()};

    CLI::App app{"", "quillon-render"};
    // Called with no arguments, set_help_flag removes CLI11's own help flag, leaving -h and --help
    // to the exact-token check above.
    app.set_help_flag();

    RenderOptions options;
    std::vector<std::string> files, settings;
    std::string demoOutput, stateFile, presetName, saveStateFile, outputFolder, namePattern;
    double targetLufs = 0.0, truePeakMax = 0.0;

    app.add_option("files", files);
    app.add_option("--set", settings)
        ->type_name("NAME=TEXT")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--state", stateFile)->type_name("FILE");
    app.add_option("--preset", presetName)->type_name("NAME");
    app.add_option("--save-state", saveStateFile)->type_name("FILE");
    app.add_flag("--list-params", options.listParameters);
    app.add_flag("--list-presets", options.listPresets);
    auto* target =
        app.add_option("--target-lufs", targetLufs)->type_name("LUFS")->check(CLI::Range(-70.0, 0.0));
    auto* ceiling =
        app.add_option("--true-peak-max", truePeakMax)->type_name("DB")->check(CLI::Range(-30.0, 6.0));
    app.add_flag("--strict", options.strict);
    app.add_option("--out-dir", outputFolder)->type_name("DIR");
    app.add_option("--out-name", namePattern)->type_name("PATTERN");
    // A given --jobs is at least 1, so options.jobs stays 0 only when the flag is absent, which
    // the batch-only check below relies on.
    app.add_option("-j,--jobs", options.jobs)->type_name("N")->check(CLI::Range(1, 256));
    app.add_option("--demo", demoOutput)->type_name("OUT");
    app.add_option("--bits", options.bits)->type_name("16|24|32")->check(CLI::IsMember({16, 24, 32}));
    app.add_option("--block", options.blockSize)->type_name("N")->check(CLI::Range(1, 65536));
    app.add_flag("--keep-latency", options.keepLatency);
    app.add_flag("-f,--force", options.force);
    app.add_flag("-q,--quiet", options.quiet);

    try
    {
        // CLI11's vector overload of parse takes the arguments in reverse order, last first, so
        // the list is reversed before parsing.
        std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
        app.parse(reversed);
    }
    catch (const CLI::ArgumentMismatch& error)
    {
        // "--state: 1 required FILE missing" says it the parser's way.
        const std::string what = error.what();
        // Everything before the first colon is taken as the option name. If no option has that
        // name, the parser's own text is shown unchanged; for example, --state gives "--state
        // needs a FILE after it".
        const auto option = what.substr(0, what.find(':'));
        const auto* parsed = app.get_option_no_throw(option);
        return usageError(parsed != nullptr ? option + " needs a " + parsed->get_type_name() + " after it"
                                            : what);
    }
    catch (const CLI::ParseError& error)
    {
        return usageError(error.what());
    }

    // Only a given option fills its optional, so an unset --target-lufs stays std::nullopt rather
    // than becoming 0.
    if (*target)
        options.targetLufs = targetLufs;
    if (*ceiling)
        options.truePeakMax = truePeakMax;
    if (!stateFile.empty() && !presetName.empty())
        return usageError("--preset and --state both give the starting settings; use one of them");
    if (options.strict && !options.truePeakMax)
        return usageError("--strict applies to --true-peak-max, which is missing");

    // Modes are checked in a fixed order: batch first, then stray batch-only options, then demo,
    // then the IN OUT pair, and finally the case with no files.
    if (!outputFolder.empty())
    {
        if (!demoOutput.empty())
            return usageError("--demo renders one file; it takes no --out-dir");
        if (files.empty())
            return usageError("--out-dir needs input files: IN... --out-dir DIR");
        options.outputFolder = fileFromArgument(outputFolder);
        for (const auto& file : files)
            options.batchInputs.push_back(fileFromArgument(file));
        if (!namePattern.empty())
            options.namePattern = juce::String(namePattern);
        // The check runs after the default pattern may have been kept, so it tests the pattern
        // that will actually be used.
        if (options.namePattern.containsAnyOf("/\\"))
            return usageError("--out-name gives a file name, not a path: '" + namePattern +
                              "'; --out-dir gives the folder");
        // Only a batch of more than one file is refused here, since a single input under --out-dir
        // has just one Output to save.
        if (options.targetLufs && !saveStateFile.empty() && files.size() > 1)
            return usageError("--target-lufs gives each file of a batch its own Output, so one --save-state "
                              "cannot hold them; each file's line shows its Output");
    }
    else if (!namePattern.empty() || options.jobs != 0)
        return usageError(std::string(namePattern.empty() ? "--jobs" : "--out-name") +
                          " applies to a batch, which needs --out-dir DIR");
    else if (!demoOutput.empty())
    {
        if (!files.empty())
            return usageError("--demo takes no input file, got '" + files.front() + "'");
        options.demo = true;
        options.output = fileFromArgument(demoOutput);
    }
    else if (files.size() == 2)
    {
        options.input = fileFromArgument(files[0]);
        options.output = fileFromArgument(files[1]);
    }
    else if (files.size() == 1)
        return usageError("missing OUT after the input file '" + files[0] +
                          "' (IN OUT, or IN... --out-dir DIR)");
    else if (files.size() > 2)
        return usageError("got " + std::to_string(files.size()) +
                          " files; to render several, add --out-dir DIR (IN OUT takes two)");
    else if (!options.listParameters && !options.listPresets && saveStateFile.empty())
        return usageError("missing IN and OUT");

    for (const auto& setting : settings)
    {
        // Only the first '=' splits, so the text may contain further '=' or be empty. "mix=50 %"
        // gives the name mix and the text "50 %", while "=5" is refused for its empty name.
        const auto separator = setting.find('=');
        if (separator == std::string::npos || separator == 0)
            return usageError("--set expects NAME=TEXT, got '" + setting + "'");
        options.settings.push_back({juce::String(setting.substr(0, separator)),
                                    juce::String::fromUTF8(setting.data() + separator + 1)});
    }

    if (!stateFile.empty())
        options.stateFile = fileFromArgument(stateFile);
    // Assigned unconditionally, so presetName is empty when --preset was not given.
    options.presetName = juce::String::fromUTF8(presetName.c_str());
    if (!saveStateFile.empty())
        options.saveStateFile = fileFromArgument(saveStateFile);

    // Success carries the options and an empty message, and the caller tells the outcomes apart by
    // whether options is set.
    return {options, exitSuccess, {}};
}
} // namespace vardoskquillon::render
