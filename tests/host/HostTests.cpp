// What a host sees of the built plug-in: the VST3 and LV2 bundles from the build tree (or installed
// ones, see bundleUnderTest), loaded through JUCE's own hosting, checked for identity, parameters,
// latency and layouts, compared sample for sample with the processor run in-process, and taken
// through a state round trip.

#include "FilesUnderTest.h"
#include "Rendering.h"
#include "TestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

// The VST3 SDK's headers are not clean under our warning flags.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

namespace
{
struct Format
{
    juce::String name;
    // VST3 hosts list the parameters in the plug-in's order and use its "Bypass" as their switch.
    // An LV2 host orders them itself, and JUCE's LV2 wrapper adds the standard "enabled" port,
    // which the host lists first as its own bypass switch; switching it sets our "Bypass".
    bool keepsLayoutOrder;
    bool hasOwnBypassPort;
};

// The plug-in's latency, which every host sees.
constexpr int latencySamples = 64;

const Format vst3{"VST3", true, false};
#if JUCE_PLUGINHOST_LV2
const Format lv2{"LV2", false, true};
#endif

void PrintTo(const Format& format, std::ostream* out)
{
    *out << format.name;
}
std::string formatName(const testing::TestParamInfo<Format>& info)
{
    return info.param.name.toStdString();
}

struct ExpectedParameter
{
    const char* name;
    float defaultValue; // normalised
};

// The plug-in's parameter set in its layout order.
const std::vector<ExpectedParameter> expectedParameters{
    {"Bypass", 0.0f},   {"Sub Bass", 0.5f},  {"Lo Bass", 0.5f},   {"Hi Bass", 0.5f}, {"Lo Mids", 0.5f},
    {"Hi Mids", 0.5f},  {"Lo Treble", 0.5f}, {"Hi Treble", 0.5f}, {"Air", 0.5f},     {"Transient", 0.0f},
    {"Compress", 0.0f}, {"Drive", 0.0f},     {"Character", 0.0f}, {"Input", 0.5f},   {"Gate", 0.0f},
    {"Output", 0.5f},   {"Mix", 1.0f},       {"Input Mode", 1.0f}};

#if JUCE_PLUGINHOST_LV2
using filesUnderTest::lv2Bundle;
#endif
using filesUnderTest::vst3Bundle;

std::unique_ptr<juce::AudioPluginFormat> makeFormat(const Format& format)
{
    if (format.name == vst3.name)
        return std::make_unique<juce::VST3PluginFormat>();
#if JUCE_PLUGINHOST_LV2
    auto lv2Format = std::make_unique<juce::LV2PluginFormat>();
    lv2Format->searchPathsForPlugins(
        juce::FileSearchPath(juce::File(lv2Bundle()).getParentDirectory().getFullPathName()), false);
    return lv2Format;
#else
    return nullptr;
#endif
}

juce::String identifierFor(const Format& format)
{
#if JUCE_PLUGINHOST_LV2
    if (format.name == lv2.name)
        return QUILLON_LV2_URI;
#endif
    return format.name == vst3.name ? vst3Bundle() : juce::String();
}

using testsupport::layoutOf;

// Wrappers and hosts pass some notices, such as a latency change, through the message thread.
void letTheMessageThreadRun()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
}

void processOneSilentBlock(juce::AudioProcessor& processor)
{
    juce::AudioBuffer<float> block(rendering::numChannels, rendering::blockSize);
    block.clear();
    juce::MidiBuffer midi;
    processor.processBlock(block, midi);
}

// The in-process output of every scenario, rendered once by the reference program.
const std::vector<float>& referenceOutput()
{
    static const std::vector<float> samples = []
    {
        const auto file = juce::File::createTempFile(".raw");
        juce::ChildProcess renderer;
        std::vector<float> result;
        if (renderer.start(juce::StringArray{QUILLON_REFERENCE_RENDER, file.getFullPathName()}) &&
            renderer.waitForProcessToFinish(120000) && renderer.getExitCode() == 0)
        {
            juce::MemoryBlock bytes;
            file.loadFileAsData(bytes);
            result.resize(bytes.getSize() / sizeof(float));
            std::memcpy(result.data(), bytes.getData(), result.size() * sizeof(float));
        }
        file.deleteFile();
        return result;
    }();
    return samples;
}

class HostedPlugin : public testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        format = makeFormat(GetParam());
        format->findAllTypesForFile(descriptions, identifierFor(GetParam()));
        ASSERT_EQ(descriptions.size(), 1) << "no plug-in found at " << identifierFor(GetParam());
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance()
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription(*descriptions[0], rendering::sampleRate,
                                                              rendering::blockSize, error);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    // The plug-in's own parameters, as this host lists them.
    juce::Array<juce::AudioProcessorParameter*> pluginParameters(juce::AudioPluginInstance& instance) const
    {
        juce::Array<juce::AudioProcessorParameter*> parameters(instance.getParameters());
        if (GetParam().hasOwnBypassPort)
            parameters.removeFirstMatchingValue(instance.getBypassParameter());
        return parameters;
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
};

juce::AudioProcessorParameter* findByName(const juce::Array<juce::AudioProcessorParameter*>& parameters,
                                          const juce::String& name)
{
    const auto found = std::find_if(parameters.begin(), parameters.end(),
                                    [&](const auto* parameter) { return parameter->getName(64) == name; });
    return found == parameters.end() ? nullptr : *found;
}

TEST_P(HostedPlugin, DescriptionNamesThePlugInAndItsMaker)
{
    const auto& description = *descriptions[0];
    EXPECT_EQ(description.name, "Vardosk Quillon");
    EXPECT_EQ(description.manufacturerName, "Kelmirot");
    EXPECT_FALSE(description.isInstrument);
    EXPECT_EQ(description.numInputChannels, 2);
    EXPECT_EQ(description.numOutputChannels, 2);

    const auto instance = createInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->getName(), "Vardosk Quillon");
    EXPECT_FALSE(instance->acceptsMidi());
    EXPECT_FALSE(instance->producesMidi());
}

// The program names as the format publishes them. JUCE's VST3 host lists programs only behind a
// program-change parameter, which a plug-in with one program does not have, so for a VST3 they are
// read from the component's program list, where conformance checkers and other hosts find them.
// An LV2 host reads them from the labels of the presets that the bundle's Turtle declares.
juce::StringArray programNamesOf(juce::AudioPluginInstance& instance)
{
    struct Vst3ProgramList : juce::ExtensionsVisitor
    {
        void visitVST3Client(const VST3Client& client) override
        {
            isVst3 = true;
            Steinberg::Vst::IUnitInfo* units = nullptr;
            if (client.getIComponentPtr()->queryInterface(
                    Steinberg::Vst::IUnitInfo::iid, reinterpret_cast<void**>(&units)) != Steinberg::kResultOk)
                return;
            for (Steinberg::int32 list = 0; list < units->getProgramListCount(); ++list)
            {
                Steinberg::Vst::ProgramListInfo info{};
                units->getProgramListInfo(list, info);
                for (Steinberg::int32 program = 0; program < info.programCount; ++program)
                {
                    Steinberg::Vst::String128 name{};
                    units->getProgramName(info.id, program, name);
                    names.add(juce::String(juce::CharPointer_UTF16(
                        reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(name))));
                }
            }
            units->release();
        }

        bool isVst3 = false;
        juce::StringArray names;
    } programList;
    instance.getExtensions(programList);
    if (programList.isVst3)
        return programList.names;

    juce::StringArray names;
    for (int program = 0; program < instance.getNumPrograms(); ++program)
        names.add(instance.getProgramName(program));
    return names;
}

// The VST3 program list is the plug-in's own. An LV2 host adds the presets of every bundle it finds
// for the plug-in, such as factory presets installed beside it, so there "Default" is one of them.
TEST_P(HostedPlugin, OffersOneProgramNamedDefault)
{
    const auto instance = createInstance();
    ASSERT_NE(instance, nullptr);
    const auto names = programNamesOf(*instance);
    const auto listed = names.joinIntoString("|").toStdString();
    EXPECT_TRUE(names.contains("Default")) << listed;
    EXPECT_FALSE(names.contains("")) << "a program without a name: " << listed;
    if (GetParam().name == vst3.name)
    {
        EXPECT_EQ(names.size(), 1) << listed;
    }
}

TEST_P(HostedPlugin, ListsEighteenParametersWithNamesDefaultsAndTheBypassSwitch)
{
    const auto instance = createInstance();
    ASSERT_NE(instance, nullptr);
    const auto parameters = pluginParameters(*instance);
    ASSERT_EQ(parameters.size(), static_cast<int>(expectedParameters.size()));

    for (std::size_t i = 0; i < expectedParameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        auto* parameter = GetParam().keepsLayoutOrder ? parameters[static_cast<int>(i)]
                                                      : findByName(parameters, expected.name);
        ASSERT_NE(parameter, nullptr) << expected.name;
        EXPECT_EQ(parameter->getName(64), expected.name);
        EXPECT_FLOAT_EQ(parameter->getDefaultValue(), expected.defaultValue) << expected.name;
        EXPECT_FLOAT_EQ(parameter->getValue(), expected.defaultValue) << expected.name;
    }

    auto* bypass = instance->getBypassParameter();
    ASSERT_NE(bypass, nullptr);
    if (!GetParam().hasOwnBypassPort)
    {
        EXPECT_EQ(bypass, findByName(parameters, "Bypass"));
    }
}

TEST_P(HostedPlugin, ReportsLatencyOf64Samples)
{
    const auto instance = createInstance();
    ASSERT_NE(instance, nullptr);
    instance->prepareToPlay(rendering::sampleRate, rendering::blockSize);
    processOneSilentBlock(*instance);
    letTheMessageThreadRun();

    EXPECT_EQ(instance->getLatencySamples(), latencySamples);
    instance->releaseResources();
}

TEST_P(HostedPlugin, AudioEqualsTheInProcessProcessorSampleForSample)
{
    const auto& reference = referenceOutput();
    const auto& scenarios = rendering::scenarios();
    const auto scenarioSize = static_cast<std::size_t>(rendering::numChannels * rendering::numSamples);
    ASSERT_EQ(reference.size(), scenarios.size() * scenarioSize) << "the reference renderer failed";

    for (std::size_t s = 0; s < scenarios.size(); ++s)
    {
        SCOPED_TRACE(scenarios[s].name);
        const auto instance = createInstance();
        ASSERT_NE(instance, nullptr);
        const auto hosted = rendering::render(*instance, scenarios[s]);
        ASSERT_EQ(hosted.getNumSamples(), rendering::numSamples) << "a scenario parameter is missing";

        for (int channel = 0; channel < rendering::numChannels; ++channel)
        {
            const float* expected = reference.data() + s * scenarioSize +
                                    static_cast<std::size_t>(channel * rendering::numSamples);
            const float* actual = hosted.getReadPointer(channel);
            const auto mismatch =
                std::mismatch(actual, actual + rendering::numSamples, expected,
                              [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; });
            EXPECT_EQ(mismatch.first, actual + rendering::numSamples)
                << "channel " << channel << " differs first at sample " << (mismatch.first - actual) << ": "
                << *mismatch.first << " instead of " << *mismatch.second;
        }
    }
}

TEST_P(HostedPlugin, StateSavedByTheHostRestoresEveryParameterInAFreshInstance)
{
    const auto source = createInstance();
    ASSERT_NE(source, nullptr);
    const auto parameters = pluginParameters(*source);

    // Away from every default, and on a step of every range (a twentieth of each span is one).
    std::vector<float> values;
    for (std::size_t i = 0; i < expectedParameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        const bool isSwitch =
            expected.name == juce::String("Bypass") || expected.name == juce::String("Input Mode");
        values.push_back(isSwitch ? 1.0f - expected.defaultValue
                                  : 0.05f * static_cast<float>(i < 10 ? i : i + 1));
        ASSERT_NE(values.back(), expected.defaultValue) << expected.name;
        findByName(parameters, expected.name)->setValueNotifyingHost(values.back());
    }

    // A host saves a plug-in that has been running, and shows what it restored once it runs again.
    const auto run = [](juce::AudioProcessor& instance)
    {
        instance.prepareToPlay(rendering::sampleRate, rendering::blockSize);
        processOneSilentBlock(instance);
        instance.releaseResources();
        letTheMessageThreadRun();
    };
    run(*source);
    juce::MemoryBlock state;
    source->getStateInformation(state);

    const auto target = createInstance();
    ASSERT_NE(target, nullptr);
    target->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    run(*target);

    const auto restored = pluginParameters(*target);
    for (std::size_t i = 0; i < expectedParameters.size(); ++i)
        EXPECT_NEAR(findByName(restored, expectedParameters[i].name)->getValue(), values[i], 1.0e-6f)
            << expectedParameters[i].name;
}

#if JUCE_PLUGINHOST_LV2
INSTANTIATE_TEST_SUITE_P(Formats, HostedPlugin, testing::Values(vst3, lv2), formatName);

// An LV2 host learns the plug-in's values only from what the plug-in sends it; JUCE's LV2 host
// passes every value it receives to its parameters' listeners, even an unchanged one.
class HostedLv2 : public testing::Test, private juce::AudioProcessorParameter::Listener
{
protected:
    void SetUp() override
    {
        format = makeFormat(lv2);
        format->findAllTypesForFile(descriptions, QUILLON_LV2_URI);
        ASSERT_EQ(descriptions.size(), 1);
        juce::String error;
        instance = format->createInstanceFromDescription(*descriptions[0], rendering::sampleRate,
                                                         rendering::blockSize, error);
        ASSERT_NE(instance, nullptr) << error;
        for (auto* parameter : instance->getParameters())
            if (parameter != instance->getBypassParameter())
                plugInParameters.add(parameter);
        for (auto* parameter : plugInParameters)
            parameter->addListener(this);
        instance->prepareToPlay(rendering::sampleRate, rendering::blockSize);
    }

    void TearDown() override
    {
        for (auto* parameter : plugInParameters)
            parameter->removeListener(this);
    }

    // The parameters that the plug-in sent a value for, with the value they now hold.
    std::map<juce::String, float> announced() const
    {
        std::map<juce::String, float> result;
        for (const int index : announcedIndices)
            result[instance->getParameters()[index]->getName(64)] =
                instance->getParameters()[index]->getValue();
        return result;
    }

    std::map<juce::String, float> currentValues() const
    {
        std::map<juce::String, float> result;
        for (auto* parameter : plugInParameters)
            result[parameter->getName(64)] = parameter->getValue();
        return result;
    }

    juce::AudioProcessorParameter& parameterNamed(const juce::String& name) const
    {
        return *findByName(plugInParameters, name);
    }

    // The value that follows a switch of the host's port comes from the plug-in's message thread,
    // so it reaches the host a few blocks later.
    bool sendsInTime(const juce::AudioProcessorParameter& parameter, float expected)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;
        while (parameter.getValue() != expected && juce::Time::getMillisecondCounter() < deadline)
        {
            processOneSilentBlock(*instance);
            juce::Thread::sleep(5);
        }
        return parameter.getValue() == expected;
    }

    // Runs the test signal from the given sample on and returns what came out.
    juce::AudioBuffer<float> process(const juce::AudioBuffer<float>& input, int startSample, int numBlocks)
    {
        juce::AudioBuffer<float> output(rendering::numChannels, numBlocks * rendering::blockSize);
        juce::MidiBuffer midi;
        for (int block = 0; block < numBlocks; ++block)
        {
            juce::AudioBuffer<float> view(output.getArrayOfWritePointers(), rendering::numChannels,
                                          block * rendering::blockSize, rendering::blockSize);
            for (int channel = 0; channel < rendering::numChannels; ++channel)
                view.copyFrom(channel, 0, input, channel, startSample + block * rendering::blockSize,
                              rendering::blockSize);
            instance->processBlock(view, midi);
        }
        return output;
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::Array<juce::AudioProcessorParameter*> plugInParameters;
    std::set<int> announcedIndices;

private:
    void parameterValueChanged(int index, float) override { announcedIndices.insert(index); }
    void parameterGestureChanged(int, bool) override {}
};

TEST_F(HostedLv2, AnnouncesEveryValueWhenItStartsAndAfterEveryStateRestore)
{
    processOneSilentBlock(*instance);
    EXPECT_EQ(announced(), currentValues()) << "when it starts";
    EXPECT_EQ(announced().size(), expectedParameters.size());

    parameterNamed("Gate").setValueNotifyingHost(0.25f);
    parameterNamed("Input Mode").setValueNotifyingHost(0.0f);
    processOneSilentBlock(*instance);
    juce::MemoryBlock state;
    instance->getStateInformation(state);

    // Restoring what the plug-in already holds changes no value, and a host that lost track of the
    // values must still learn all of them.
    announcedIndices.clear();
    instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    processOneSilentBlock(*instance);
    EXPECT_EQ(announced(), currentValues()) << "after a state restore";
    EXPECT_EQ(announced().size(), expectedParameters.size());
    EXPECT_FLOAT_EQ(parameterNamed("Gate").getValue(), 0.25f);
    EXPECT_FLOAT_EQ(parameterNamed("Input Mode").getValue(), 0.0f);
}

// Once bypassed, after the 20 ms crossfade, the output is the input 64 samples late, bit for bit.
::testing::AssertionResult isTheDelayedInput(const juce::AudioBuffer<float>& output,
                                             const juce::AudioBuffer<float>& input, int inputStart)
{
    constexpr int settled = 2048;
    for (int channel = 0; channel < rendering::numChannels; ++channel)
        for (int i = settled; i < output.getNumSamples(); ++i)
            if (output.getSample(channel, i) != input.getSample(channel, inputStart + i - latencySamples))
                return ::testing::AssertionFailure() << "channel " << channel << " differs at sample " << i;
    return ::testing::AssertionSuccess();
}

TEST_F(HostedLv2, BypassHasOneSourceOfTruthThatTheHostSwitchAndTheBypassPropertyBothSet)
{
    const auto input = rendering::testSignal();
    constexpr int blocks = 20;
    auto& bypassProperty = parameterNamed("Bypass");
    auto& hostSwitch = *instance->getBypassParameter();
    // Stereo, so that bypassed each channel is its own input.
    parameterNamed("Input Mode").setValueNotifyingHost(0.0f);

    bypassProperty.setValueNotifyingHost(1.0f);
    EXPECT_TRUE(isTheDelayedInput(process(input, 0, blocks), input, 0)) << "the Bypass property bypasses";
    EXPECT_EQ(bypassProperty.getValue(), 1.0f);

    bypassProperty.setValueNotifyingHost(0.0f);
    hostSwitch.setValueNotifyingHost(1.0f);
    EXPECT_TRUE(isTheDelayedInput(process(input, blocks * rendering::blockSize, blocks), input,
                                  blocks * rendering::blockSize))
        << "the host's switch bypasses";
    EXPECT_TRUE(sendsInTime(bypassProperty, 1.0f)) << "and the host hears that Bypass is on";

    bypassProperty.setValueNotifyingHost(0.0f);
    EXPECT_FALSE(isTheDelayedInput(process(input, 2 * blocks * rendering::blockSize, blocks), input,
                                   2 * blocks * rendering::blockSize))
        << "while the host's switch stays off, the Bypass property still works";
    EXPECT_EQ(bypassProperty.getValue(), 0.0f);

    bypassProperty.setValueNotifyingHost(1.0f);
    process(input, 0, 1);
    hostSwitch.setValueNotifyingHost(0.0f);
    process(input, 0, 1);
    EXPECT_TRUE(sendsInTime(bypassProperty, 0.0f)) << "switching the host's bypass back off turns Bypass off";
}

// Tools resolve a maintainer address without a scheme as a file inside the bundle.
TEST(Lv2Bundle, NamesTheMaintainerByAMailtoAddress)
{
    const auto descriptions =
        juce::File(QUILLON_LV2_BUNDLE).findChildFiles(juce::File::findFiles, false, "*.ttl");
    juce::StringArray addresses;
    for (const auto& file : descriptions)
        for (const auto& line : juce::StringArray::fromLines(file.loadFileAsString()))
            if (line.contains("foaf:mbox"))
                addresses.add(
                    line.fromFirstOccurrenceOf("<", false, false).upToFirstOccurrenceOf(">", false, false));
    ASSERT_EQ(addresses.size(), 1) << "the maintainer's address is written once";
    EXPECT_EQ(addresses[0], QUILLON_COMPANY_EMAIL);
    EXPECT_TRUE(addresses[0].startsWith("mailto:")) << addresses[0];
}

#else
INSTANTIATE_TEST_SUITE_P(Formats, HostedPlugin, testing::Values(vst3), formatName);
#endif

class HostedVst3 : public testing::Test
{
protected:
    void SetUp() override
    {
        format.findAllTypesForFile(descriptions, vst3Bundle());
        ASSERT_EQ(descriptions.size(), 1);
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
};

TEST_F(HostedVst3, CarriesVersionAndCategory)
{
    EXPECT_EQ(descriptions[0]->version, "0.5.0");
    EXPECT_EQ(descriptions[0]->category, "Fx|Dynamics");
}

TEST_F(HostedVst3, AcceptsAndRefusesLayouts)
{
    juce::String error;
    const auto instance = format.createInstanceFromDescription(*descriptions[0], rendering::sampleRate,
                                                               rendering::blockSize, error);
    ASSERT_NE(instance, nullptr) << error;

    using Set = juce::AudioChannelSet;
    const struct
    {
        const char* name;
        Set in, out;
        bool accepted;
    } cases[] = {{"mono to mono", Set::mono(), Set::mono(), true},
                 {"stereo to stereo", Set::stereo(), Set::stereo(), true},
                 {"mono to stereo", Set::mono(), Set::stereo(), true},
                 {"stereo to mono", Set::stereo(), Set::mono(), false},
                 {"surround", Set::create5point1(), Set::create5point1(), false}};
    for (const auto& layoutCase : cases)
        EXPECT_EQ(instance->checkBusesLayoutSupported(layoutOf(layoutCase.in, layoutCase.out)),
                  layoutCase.accepted)
            << layoutCase.name;
}

// The module's factory as a host reads it, below JUCE's hosting: the audio component's class ID is
// the identity under which hosts list the plug-in and find it again in saved projects.
class Vst3Module
{
public:
    Vst3Module()
    {
        // The bundle folder on Linux, the module's DLL itself on Windows.
        const juce::File module(vst3Bundle());
        const auto binaries = module.isDirectory()
                                  ? module.findChildFiles(juce::File::findFiles, true, "*.so")
                                  : juce::Array<juce::File>{module};
        if (binaries.size() != 1 || !library.open(binaries[0].getFullPathName()))
            return;
        using GetFactory = Steinberg::IPluginFactory* (*)();
        const auto getFactory = reinterpret_cast<GetFactory>(library.getFunction("GetPluginFactory"));
#if JUCE_WINDOWS
        // Windows modules are entered through InitDll, which takes no handle.
        const auto entry = reinterpret_cast<bool (*)()>(library.getFunction("InitDll"));
        if (entry == nullptr || getFactory == nullptr || !(entered = entry()))
            return;
#else
        const auto entry = reinterpret_cast<bool (*)(void*)>(library.getFunction("ModuleEntry"));
        if (entry == nullptr || getFactory == nullptr || !(entered = entry(library.getNativeHandle())))
            return;
#endif
        if (auto* plain = getFactory())
        {
            plain->queryInterface(Steinberg::IPluginFactory2::iid, reinterpret_cast<void**>(&factory));
            plain->release();
        }
    }

    ~Vst3Module()
    {
        if (factory != nullptr)
            factory->release();
        if (entered)
            if (const auto exit = reinterpret_cast<bool (*)()>(library.getFunction(exitFunctionName)))
                exit();
    }

    Steinberg::IPluginFactory2* factory = nullptr;

private:
#if JUCE_WINDOWS
    static constexpr const char* exitFunctionName = "ExitDll";
#else
    static constexpr const char* exitFunctionName = "ModuleExit";
#endif
    juce::DynamicLibrary library;
    bool entered = false;
};

using ClassId = std::array<unsigned char, 16>;

// Windows keeps class IDs in the memory layout of a COM GUID, whose first three fields are
// little-endian; the ID is the same, and so is the text form under which projects store it.
ClassId inMemoryLayout(ClassId id)
{
#if JUCE_WINDOWS
    std::reverse(id.begin(), id.begin() + 4);
    std::reverse(id.begin() + 4, id.begin() + 6);
    std::reverse(id.begin() + 6, id.begin() + 8);
#endif
    return id;
}

TEST(Vst3Factory, CarriesTheMakerAndBothClassesUnderTheirIds)
{
    Vst3Module module;
    ASSERT_NE(module.factory, nullptr);

    Steinberg::PFactoryInfo factoryInfo;
    ASSERT_EQ(module.factory->getFactoryInfo(&factoryInfo), Steinberg::kResultOk);
    EXPECT_STREQ(factoryInfo.vendor, "Kelmirot");
    EXPECT_STREQ(factoryInfo.url, QUILLON_COMPANY_WEBSITE);
    EXPECT_STREQ(factoryInfo.email, QUILLON_COMPANY_EMAIL);
    EXPECT_EQ(factoryInfo.flags, Steinberg::PFactoryInfo::kUnicode);

    const struct
    {
        const char* category;
        ClassId id;
    } expected[] = {
        {"Audio Module Class",
         {0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB, 'K', 'e', 'l', 'm', 'V', 'd', 'q', 'l'}},
        {"Component Controller Class",
         {0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD, 'K', 'e', 'l', 'm', 'V', 'd', 'q', 'l'}}};
    ASSERT_EQ(module.factory->countClasses(), 2);

    for (Steinberg::int32 index = 0; index < 2; ++index)
    {
        Steinberg::PClassInfo2 info;
        ASSERT_EQ(module.factory->getClassInfo2(index, &info), Steinberg::kResultOk);
        const auto* match =
            std::find_if(std::begin(expected), std::end(expected),
                         [&](const auto& e) { return std::strcmp(e.category, info.category) == 0; });
        ASSERT_NE(match, std::end(expected)) << info.category;
        ClassId id{};
        std::memcpy(id.data(), info.cid, id.size());
        EXPECT_EQ(id, inMemoryLayout(match->id)) << info.category;
        EXPECT_STREQ(info.name, "Vardosk Quillon");
        EXPECT_EQ(info.cardinality, Steinberg::PClassInfo::kManyInstances);
        EXPECT_STREQ(info.subCategories, "Fx|Dynamics");
        EXPECT_STREQ(info.vendor, "Kelmirot");
        EXPECT_STREQ(info.version, "0.5.0");
        EXPECT_EQ(info.classFlags, 0u);
    }
}
} // namespace

int main(int argc, char** argv)
{
#if JUCE_PLUGINHOST_LV2
    // The LV2 host also scans ~/.lv2, where the build installs a copy of the plug-in under the same
    // URI; an empty home makes sure the bundle under test is the one in the build tree.
    const auto home = juce::File::createTempFile("home");
    home.createDirectory();
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
#endif

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
#if JUCE_PLUGINHOST_LV2
    home.deleteRecursively();
#endif
    return result;
}
