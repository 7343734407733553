// quillon-presets: writes the factory presets from their table, and measures them.
//
//   quillon-presets write FOLDER    the VST3, LV2 and state files, below FOLDER
//   quillon-presets corpus FOLDER   the recordings the presets are measured on, into FOLDER
//   quillon-presets measure FOLDER  each preset over its recording in the corpus FOLDER, beside the
//                                   figures in the table, and every claim at both rates
//   quillon-presets values          each preset's parameter values, one per line

#include "ClaimMeasurement.h"
#include "Corpus.h"
#include "FactoryPresets.h"
#include "PluginProcessor.h"
#include "PresetFiles.h"
#include "Sources.h"

#include <iostream>

namespace
{
using namespace vardoskquillon::presets;

// Exit status 1 and the problem on the error stream, or 0 when there is none.
int finish(const juce::String& problem)
{
    if (problem.isEmpty())
        return 0;
    std::cerr << "quillon-presets: " << problem << "\n";
    return 1;
}

juce::String figures(const Measured& measured)
{
    const auto number = [](float value) { return juce::String(value, 1).paddedLeft(' ', 6); };
    return number(measured.peakDb) + number(measured.rmsDb) + number(measured.bandReductionDb) +
           number(measured.levelerReductionDb);
}

// One claim's line: what it bounds, its bounds and the figure at each rate. Counts the failures.
struct ClaimPrinter
{
    ClaimMeasurement& measurement;
    int failures = 0;

    template <class Claim>
    void print(const Claim& claim)
    {
        const auto bounds = boundsOf(claim);
        std::cout << juce::String(claim.preset).paddedRight(' ', 17)
                  << juce::String(describe(claim)).paddedRight(' ', 30)
                  << (juce::String(bounds.lowestDb, 1) + " .. " + juce::String(bounds.highestDb, 1))
                         .paddedLeft(' ', 17);
        for (const double sampleRate : corpusSampleRates)
        {
            const float value = measurement.measure(claim, sampleRate);
            const bool holds = value >= bounds.lowestDb && value <= bounds.highestDb;
            failures += holds ? 0 : 1;
            std::cout << juce::String(value, 1).paddedLeft(' ', 8) << (holds ? "     " : " FAIL");
        }
        std::cout << "\n";
    }

    template <class Claim>
    void printAll(const std::vector<Claim>& claims)
    {
        for (const auto& claim : claims)
            print(claim);
    }
};

int measureAll(const juce::File& corpus)
{
    ClaimMeasurement measurement(corpus);
    std::cout << "At 48 kHz       Recording     peak   RMS  band  leveler (dB): table | measured\n";
    for (const auto& preset : factoryPresets())
        std::cout << juce::String(preset.name).paddedRight(' ', 17)
                  << juce::String(recordingFor(preset.source)).paddedRight(' ', 11)
                  << figures(preset.measured) << "  |"
                  << figures(measurement.rendering(preset, recordingFor(preset.source), 48000.0).measured)
                  << "\n";

    std::cout << "\nClaim                                                  bounds (dB)  44.1 kHz   48 kHz\n";
    ClaimPrinter printer{measurement};
    printer.printAll(toneClaims());
    printer.printAll(dynamicsClaims());
    printer.printAll(reductionClaims());
    printer.printAll(quietClaims());
    printer.printAll(peakClaims());
    std::cout << printer.failures << " failing\n";
    return printer.failures == 0 ? 0 : 1;
}

// Preset, parameter ID, display name, normalised value (what a host shows) and the value in the
// parameter's units (what the state chunk holds), one parameter a line.
int printValues()
{
    for (const auto& preset : factoryPresets())
    {
        VardoskQuillonAudioProcessor processor;
        applyPreset(processor, preset);
        for (auto* parameter : processor.getParameters())
            if (const auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
                std::cout << preset.name << "\t" << ranged->paramID << "\t" << ranged->getName(64) << "\t"
                          << juce::String(ranged->getValue(), 7) << "\t"
                          << juce::String(ranged->convertFrom0to1(ranged->getValue()), 7) << "\n";
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::String command = argc > 1 ? argv[1] : "";
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(argc > 2 ? argv[2] : "");
    if (command == "write" && argc == 3)
        return finish(writePresetFiles(factoryPresets(), folder));
    if (command == "corpus" && argc == 3)
        return finish(buildCorpus(folder));
    if (command == "measure" && argc == 3)
    {
        try
        {
            return measureAll(folder);
        }
        catch (const std::exception& error) // a recording missing from the corpus
        {
            return finish(error.what());
        }
    }
    if (command == "values" && argc == 2)
        return printValues();
    std::cerr << "usage: quillon-presets write FOLDER | corpus FOLDER | measure CORPUS | values\n";
    return 2;
}
