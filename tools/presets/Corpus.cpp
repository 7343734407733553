#include "Corpus.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <map>
#include <stdexcept>
#include <vector>

namespace vardoskquillon::presets
{
namespace
{
using Stereo = juce::AudioBuffer<float>;

constexpr double secondsPerBeat = 0.5; // 120 bpm
// Two bars of 4/4 and half a second for the last notes to ring out.
constexpr double partSeconds = 4.5;
constexpr float recordingPeakDb = -6.0f, hotMixPeakDb = -1.0f;

const juce::File drumKit("/usr/share/hydrogen/data/drumkits/ColomboAcousticDrumkit");
const juce::File soundFont("/usr/share/sounds/sf2/FluidR3_GM.sf2");

struct Failure : std::runtime_error
{
    explicit Failure(const juce::String& what) : std::runtime_error(what.toStdString()) {}
};

int samplesFor(double seconds, double sampleRate)
{
    return static_cast<int>(std::lround(seconds * sampleRate));
}

void run(const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (!process.start(command))
        throw Failure(command[0] + " is missing: run tools/install-deps.sh");
    const auto output = process.readAllProcessOutput();
    if (!process.waitForProcessToFinish(60000) || process.getExitCode() != 0)
        throw Failure(command.joinIntoString(" ") + " failed: " + output);
}

// A file's audio in two channels (a mono file in both), and its sample rate.
std::pair<Stereo, double> readAudio(const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
        throw Failure("cannot read " + file.getFullPathName() + ": run tools/install-deps.sh");
    Stereo audio(2, static_cast<int>(reader->lengthInSamples));
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    if (reader->numChannels == 1)
        audio.copyFrom(1, 0, audio, 0, 0, audio.getNumSamples());
    return {std::move(audio), reader->sampleRate};
}

// Band-limited resampling to the length given (padding with silence); the sources are only ever
// raised in rate, so no anti-alias filter is needed.
Stereo resample(const Stereo& audio, double fromRate, double toRate, int length)
{
    Stereo out(2, length);
    out.clear();
    for (int channel = 0; channel < 2; ++channel)
    {
        if (fromRate == toRate)
        {
            out.copyFrom(channel, 0, audio, channel, 0, std::min(length, audio.getNumSamples()));
            continue;
        }
        juce::WindowedSincInterpolator interpolator;
        interpolator.process(fromRate / toRate, audio.getReadPointer(channel), out.getWritePointer(channel),
                             length, audio.getNumSamples(), 0);
    }
    return out;
}

void normalise(Stereo& audio, float peakDb)
{
    audio.applyGain(juce::Decibels::decibelsToGain(peakDb) / audio.getMagnitude(0, audio.getNumSamples()));
}

// Drum samples placed on beats, at the kit's own rate.
struct Hit
{
    double beat;
    const char* sample;
    float gain;
};

constexpr const char* kickSample = "bassdrum-4mics-br-stereo-normal3.flac";
constexpr const char* snareSample = "snare-opaque-normal-mic-normal_shot2.flac";
constexpr const char* snareSample2 = "snare-opaque-normal-mic-normal_shot3.flac";
constexpr const char* hatSample = "hihat-closed-1.flac";
constexpr const char* hatSample2 = "hihat-closed-4.flac";

Stereo playDrums(const std::vector<Hit>& hits, double sampleRate)
{
    std::map<juce::String, std::pair<Stereo, double>> samples;
    Stereo pattern;
    double kitRate = 0.0;
    for (const auto& hit : hits)
    {
        auto found = samples.find(hit.sample);
        if (found == samples.end())
            found = samples.emplace(hit.sample, readAudio(drumKit.getChildFile(hit.sample))).first;
        const auto& [sample, rate] = found->second;
        if (kitRate == 0.0)
        {
            kitRate = rate;
            pattern.setSize(2, samplesFor(partSeconds, kitRate));
            pattern.clear();
        }
        const int start = samplesFor(hit.beat * secondsPerBeat, kitRate);
        const int count = std::min(sample.getNumSamples(), pattern.getNumSamples() - start);
        for (int channel = 0; channel < 2; ++channel)
            pattern.addFrom(channel, start, sample, channel, 0, count, hit.gain);
    }
    return resample(pattern, kitRate, sampleRate, samplesFor(partSeconds, sampleRate));
}

std::vector<Hit> kickPart()
{
    std::vector<Hit> hits;
    for (int beat = 0; beat < 8; ++beat)
        hits.push_back({static_cast<double>(beat), kickSample, 1.0f});
    return hits;
}

std::vector<Hit> snarePart()
{
    std::vector<Hit> hits;
    for (int beat = 0; beat < 8; ++beat)
        hits.push_back({static_cast<double>(beat), beat % 2 == 0 ? snareSample : snareSample2, 1.0f});
    return hits;
}

// Kick on one and three (with a push before three), snare on two and four, closed hats on the eighths.
std::vector<Hit> drumKitPart()
{
    std::vector<Hit> hits;
    for (int bar = 0; bar < 2; ++bar)
    {
        const double first = 4.0 * bar;
        for (const double beat : {0.0, 1.5, 2.0})
            hits.push_back({first + beat, kickSample, 1.0f});
        for (const double beat : {1.0, 3.0})
            hits.push_back({first + beat, bar == 0 ? snareSample : snareSample2, 1.0f});
        for (int eighth = 0; eighth < 8; ++eighth)
            hits.push_back({first + 0.5 * eighth, eighth % 2 == 0 ? hatSample : hatSample2, 0.5f});
    }
    return hits;
}

// Notes for fluidsynth: start and length in beats, MIDI key and velocity.
struct Note
{
    double beat, beats;
    int key, velocity;
};

Stereo playMidi(int program, const std::vector<Note>& notes, double sampleRate, const juce::File& work)
{
    constexpr int ticksPerBeat = 480;
    juce::MidiMessageSequence track;
    track.addEvent(juce::MidiMessage::tempoMetaEvent(static_cast<int>(secondsPerBeat * 1.0e6)), 0.0);
    track.addEvent(juce::MidiMessage::programChange(1, program), 0.0);
    for (const auto& note : notes)
    {
        track.addEvent(juce::MidiMessage::noteOn(1, note.key, static_cast<juce::uint8>(note.velocity)),
                       note.beat * ticksPerBeat);
        track.addEvent(juce::MidiMessage::noteOff(1, note.key), (note.beat + note.beats) * ticksPerBeat);
    }
    track.updateMatchedPairs();
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(ticksPerBeat);
    midi.addTrack(track);

    const auto midiFile = work.getChildFile("part.mid");
    const auto wavFile = work.getChildFile("part.wav");
    midiFile.deleteFile();
    {
        juce::FileOutputStream stream(midiFile);
        if (!stream.openedOk() || !midi.writeTo(stream))
            throw Failure("cannot write " + midiFile.getFullPathName());
    }
    // Dry (no reverb or chorus) and as floats, so nothing is dithered.
    run({"fluidsynth",
         "-q",
         "-n",
         "-i",
         "-R",
         "0",
         "-C",
         "0",
         "-g",
         "0.5",
         "-r",
         juce::String(sampleRate),
         "-T",
         "wav",
         "-O",
         "float",
         "-F",
         wavFile.getFullPathName(),
         soundFont.getFullPathName(),
         midiFile.getFullPathName()});
    const auto [audio, rate] = readAudio(wavFile);
    return resample(audio, rate, sampleRate, samplesFor(partSeconds, sampleRate));
}

// Sixteen eighths of a bass line, played unevenly as fingers do.
std::vector<Note> bassPart()
{
    constexpr std::array<int, 16> keys{28, 28, 40, 28, 31, 31, 33, 35, 33, 33, 45, 33, 31, 31, 35, 38};
    constexpr std::array<int, 16> velocities{110, 62, 96, 50, 104, 70, 88, 46,
                                             112, 58, 92, 54, 100, 66, 84, 52};
    std::vector<Note> notes;
    for (std::size_t i = 0; i < keys.size(); ++i)
        notes.push_back({0.5 * static_cast<double>(i), 0.45, keys[i], velocities[i]});
    return notes;
}

// Four half bars from soft to loud and back: a chord held under four eighths of melody.
std::vector<Note> pianoPart()
{
    constexpr std::array<int, 4> roots{48, 45, 41, 43};
    constexpr std::array<bool, 4> minor{false, true, false, false};
    constexpr std::array<int, 4> velocities{40, 72, 108, 56};
    constexpr std::array<int, 4> melody{0, 4, 7, 12};
    std::vector<Note> notes;
    for (std::size_t half = 0; half < roots.size(); ++half)
    {
        const double start = 2.0 * static_cast<double>(half);
        const int third = minor[half] ? 3 : 4;
        for (const int interval : {0, third, 7})
            notes.push_back({start, 1.9, roots[half] + interval, velocities[half]});
        for (std::size_t i = 0; i < melody.size(); ++i)
            notes.push_back({start + 0.5 * static_cast<double>(i), 0.45,
                             roots[half] + 24 + (i == 1 ? third : melody[i]), velocities[half] + 8});
    }
    return notes;
}

// E, A, D and E chords as guitar voicings, one per half bar.
constexpr std::array<std::array<int, 6>, 4> guitarChords{
    {{40, 47, 52, 56, 59, 64}, {45, 52, 57, 61, 64, 69}, {50, 57, 62, 66, 69, 74}, {40, 47, 52, 56, 59, 64}}};

// Strums on every eighth, down on the beat and up between, strings 10 ms apart, hit unevenly.
std::vector<Note> guitarPart()
{
    constexpr std::array<int, 16> velocities{104, 58, 92, 66, 110, 54, 88, 70,
                                             100, 62, 96, 50, 108, 60, 90, 64};
    constexpr double strumStep = 0.010 / secondsPerBeat;
    std::vector<Note> notes;
    for (int eighth = 0; eighth < 16; ++eighth)
    {
        const auto& chord = guitarChords[static_cast<std::size_t>(eighth / 4)];
        const bool down = eighth % 2 == 0;
        for (int string = 0; string < 6; ++string)
        {
            const auto index = static_cast<std::size_t>(down ? string : 5 - string);
            notes.push_back({0.5 * eighth + strumStep * string, 0.48, chord[index],
                             velocities[static_cast<std::size_t>(eighth)]});
        }
    }
    return notes;
}

std::vector<Note> stringsPart()
{
    std::vector<Note> notes;
    for (std::size_t half = 0; half < guitarChords.size(); ++half)
        for (std::size_t string = 2; string < 6; ++string)
            notes.push_back({2.0 * static_cast<double>(half), 1.95, guitarChords[half][string], 80});
    return notes;
}

// Phrases spoken by espeak-ng, with pauses before, between and after them.
struct Voice
{
    const char* voice;
    int wordsPerMinute;
    int pitch;
    std::vector<const char*> phrases;
    double pauseSeconds;
};

Stereo speak(const Voice& voice, double sampleRate, const juce::File& work)
{
    const auto wavFile = work.getChildFile("phrase.wav");
    std::vector<float> spoken;
    double rate = 0.0;
    const auto pause = [&]
    { spoken.resize(spoken.size() + static_cast<std::size_t>(samplesFor(voice.pauseSeconds, rate))); };
    for (const auto* phrase : voice.phrases)
    {
        run({"espeak-ng", "-v", voice.voice, "-s", juce::String(voice.wordsPerMinute), "-p",
             juce::String(voice.pitch), "-w", wavFile.getFullPathName(), phrase});
        const auto [audio, phraseRate] = readAudio(wavFile);
        rate = phraseRate;
        pause();
        spoken.insert(spoken.end(), audio.getReadPointer(0), audio.getReadPointer(0) + audio.getNumSamples());
    }
    pause();
    Stereo mono(2, static_cast<int>(spoken.size()));
    for (int channel = 0; channel < 2; ++channel)
        mono.copyFrom(channel, 0, spoken.data(), mono.getNumSamples());
    return resample(mono, rate, sampleRate,
                    samplesFor(static_cast<double>(spoken.size()) / rate, sampleRate));
}

const Voice singer{
    "en-us+f3", 110, 70, {"Hold me close and carry me home.", "Over the river, under the moon."}, 0.6};
const Voice speaker{
    "en-us",
    160,
    45,
    {"Welcome back to the programme.", "Today we talk about sound in small rooms.", "Stay with us."},
    0.7};

// Pink noise (Paul Kellett's filter on seeded white noise) at the room's level, the same in both
// channels as one room microphone hears it.
void addRoomNoise(Stereo& audio, int seed)
{
    juce::Random random(seed);
    std::vector<double> noise(static_cast<std::size_t>(audio.getNumSamples()));
    std::array<double, 7> b{};
    double sumOfSquares = 0.0;
    for (auto& sample : noise)
    {
        const double white = 2.0 * random.nextDouble() - 1.0;
        b[0] = 0.99886 * b[0] + white * 0.0555179;
        b[1] = 0.99332 * b[1] + white * 0.0750759;
        b[2] = 0.96900 * b[2] + white * 0.1538520;
        b[3] = 0.86650 * b[3] + white * 0.3104856;
        b[4] = 0.55000 * b[4] + white * 0.5329522;
        b[5] = -0.7616 * b[5] - white * 0.0168980;
        sample = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + white * 0.5362;
        b[6] = white * 0.115926;
        sumOfSquares += sample * sample;
    }
    const double gain = juce::Decibels::decibelsToGain(static_cast<double>(roomNoiseRmsDb)) /
                        std::sqrt(sumOfSquares / noise.size());
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.addSample(channel, i, static_cast<float>(gain * noise[static_cast<std::size_t>(i)]));
}

void writeRecording(const juce::File& file, const Stereo& audio, double sampleRate)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::AudioFormatWriter> writer(
        stream == nullptr ? nullptr : wav.createWriterFor(stream.get(), sampleRate, 2, 24, {}, 0));
    if (writer == nullptr)
        throw Failure("cannot write " + file.getFullPathName());
    stream.release();
    if (!writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()))
        throw Failure("cannot write " + file.getFullPathName());
}

void buildAtRate(const juce::File& corpus, double sampleRate, const juce::File& work)
{
    std::map<juce::String, Stereo> parts{{"kick", playDrums(kickPart(), sampleRate)},
                                         {"snare", playDrums(snarePart(), sampleRate)},
                                         {"drums", playDrums(drumKitPart(), sampleRate)},
                                         {"bass", playMidi(33, bassPart(), sampleRate, work)},
                                         {"piano", playMidi(0, pianoPart(), sampleRate, work)},
                                         {"guitar", playMidi(25, guitarPart(), sampleRate, work)},
                                         {"strings", playMidi(48, stringsPart(), sampleRate, work)},
                                         {"vocal", speak(singer, sampleRate, work)},
                                         {"speech", speak(speaker, sampleRate, work)}};
    for (auto& [name, audio] : parts)
        normalise(audio, recordingPeakDb);

    // The mix takes the sung voice without its room.
    constexpr std::array<std::pair<const char*, float>, 6> mixGains{{{"drums", 1.0f},
                                                                     {"bass", 0.7f},
                                                                     {"piano", 0.4f},
                                                                     {"guitar", 0.4f},
                                                                     {"strings", 0.3f},
                                                                     {"vocal", 0.6f}}};
    Stereo mix(2, samplesFor(partSeconds, sampleRate));
    mix.clear();
    for (const auto& [name, gain] : mixGains)
        for (int channel = 0; channel < 2; ++channel)
            mix.addFrom(channel, 0, parts.at(name), channel, 0,
                        std::min(mix.getNumSamples(), parts.at(name).getNumSamples()), gain);

    addRoomNoise(parts.at("vocal"), 1);
    addRoomNoise(parts.at("speech"), 2);
    normalise(mix, recordingPeakDb);
    parts.emplace("mix", mix);
    normalise(mix, hotMixPeakDb);
    parts.emplace("mix-hot", std::move(mix));

    for (const auto& [name, audio] : parts)
        writeRecording(recordingFile(corpus, name, sampleRate), audio, sampleRate);
}
} // namespace

juce::File recordingFile(const juce::File& corpus, const juce::String& recording, double sampleRate)
{
    return corpus.getChildFile(recording + "-" + juce::String(juce::roundToInt(sampleRate)) + ".wav");
}

juce::String buildCorpus(const juce::File& corpus)
{
    const auto work = corpus.getChildFile("work");
    try
    {
        if (!work.createDirectory())
            throw Failure("cannot create " + work.getFullPathName());
        for (const double sampleRate : corpusSampleRates)
            buildAtRate(corpus, sampleRate, work);
        work.deleteRecursively();
        return {};
    }
    catch (const Failure& failure)
    {
        work.deleteRecursively();
        return failure.what();
    }
}

juce::AudioBuffer<float> loadRecording(const juce::File& corpus, const juce::String& recording,
                                       double sampleRate)
{
    const auto file = recordingFile(corpus, recording, sampleRate);
    if (!file.existsAsFile())
        throw std::runtime_error(
            (file.getFullPathName() + " is missing: run quillon-presets corpus").toStdString());
    return readAudio(file).first;
}
} // namespace vardoskquillon::presets
