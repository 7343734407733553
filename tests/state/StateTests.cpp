#include "PluginProcessor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Processor = VardoskQuillonAudioProcessor;
using Values = std::array<float, params::allIds.size()>;
using Setting = std::pair<const char*, float>;

constexpr std::uint8_t magic[4] = {0x56, 0x43, 0x32, 0x21};
const std::string declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";

// A value off the default for every parameter, so a test sees each one travel.
const std::vector<Setting> nonDefaults{{"bypass", 1.0f},     {"subBass", -3.5f}, {"loBass", 2.0f},
                                       {"hiBass", -1.2f},    {"fullness", 4.4f}, {"articulation", -6.0f},
                                       {"presence", 7.7f},   {"treble", -8.8f},  {"air", 9.9f},
                                       {"transients", 3.3f}, {"process", 5.5f},  {"dirt", 6.6f},
                                       {"character", 42.0f}, {"input", -12.5f},  {"gate", -45.0f},
                                       {"output", 3.0f},     {"mix", 64.0f},     {"channelMode", 0.0f}};

float valueOf(Processor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue(id)->load();
}

std::size_t indexOf(const std::string& id)
{
    return static_cast<std::size_t>(std::find(params::allIds.begin(), params::allIds.end(), id) -
                                    params::allIds.begin());
}

Values valuesOf(Processor& processor)
{
    Values values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = valueOf(processor, params::allIds[i]);
    return values;
}

void apply(Processor& processor, const std::vector<Setting>& settings)
{
    for (const auto& [id, value] : settings)
        testsupport::setParameter(processor, id, value);
}

juce::MemoryBlock save(Processor& processor)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation(chunk);
    return chunk;
}

void load(Processor& processor, const juce::MemoryBlock& chunk)
{
    processor.setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
}

// Loads as setStateInformation does, returning the reason for a refusal.
juce::String restore(Processor& processor, const juce::MemoryBlock& chunk)
{
    return processor.restoreState(chunk.getData(), chunk.getSize());
}

void appendLittleEndian(juce::MemoryBlock& block, std::uint32_t value)
{
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 24)};
    block.append(bytes, sizeof bytes);
}

// Wraps text by hand rather than through the framework, so damaged headers are as easy to make as good ones.
juce::MemoryBlock wrap(const std::string& text, std::int32_t storedLength)
{
    juce::MemoryBlock chunk(magic, sizeof magic);
    appendLittleEndian(chunk, static_cast<std::uint32_t>(storedLength));
    chunk.append(text.data(), text.size());
    chunk.append("", 1);
    return chunk;
}

juce::MemoryBlock wrap(const std::string& text)
{
    return wrap(text, static_cast<std::int32_t>(text.size()));
}

std::string param(const std::string& id, const std::string& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

std::string stateXml(const std::string& children, const std::string& rootAttributes = " stateVersion=\"2\"",
                     const std::string& tag = "VardoskQuillonState")
{
    return declaration + "<" + tag + rootAttributes + ">" + children + "</" + tag + ">";
}

std::string textOf(const juce::MemoryBlock& chunk)
{
    return std::string(static_cast<const char*>(chunk.getData()) + 8, chunk.getSize() - 9);
}

Values defaultValues()
{
    Processor fresh;
    return valuesOf(fresh);
}

TEST(StateRoundTrip, DefaultsLoadIntoAnInstanceThatHadOtherValues)
{
    Processor source;
    Processor target;
    apply(target, nonDefaults);

    load(target, save(source));

    EXPECT_EQ(valuesOf(target), defaultValues());
}

TEST(StateRoundTrip, EveryParameterTravelsIntoAFreshInstance)
{
    Processor source;
    apply(source, nonDefaults);
    const auto saved = valuesOf(source);
    const auto defaults = defaultValues();
    for (std::size_t i = 0; i < saved.size(); ++i)
        ASSERT_NE(saved[i], defaults[i]) << params::allIds[i];

    Processor target;
    load(target, save(source));

    EXPECT_EQ(valuesOf(target), saved);
}

TEST(StateChunk, ByteLayoutIsTheBinaryXmlWrapper)
{
    Processor processor;
    const auto chunk = save(processor);
    const auto* bytes = static_cast<const std::uint8_t*>(chunk.getData());
    ASSERT_GT(chunk.getSize(), 9u);

    EXPECT_TRUE(std::equal(magic, magic + 4, bytes));
    const auto storedLength = static_cast<std::uint32_t>(bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) |
                                                         (static_cast<std::uint32_t>(bytes[7]) << 24));
    EXPECT_EQ(storedLength, chunk.getSize() - 9);
    EXPECT_EQ(bytes[chunk.getSize() - 1], 0);

    const auto text = textOf(chunk);
    EXPECT_EQ(text.find('\0'), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.rfind(declaration, 0), 0u);
}

TEST(StateChunk, DocumentHoldsRootVersionAndOneParamPerParameter)
{
    Processor processor;
    apply(processor, nonDefaults);
    const auto xml = juce::parseXML(juce::String(textOf(save(processor))));
    ASSERT_NE(xml, nullptr);

    EXPECT_EQ(xml->getTagName(), "VardoskQuillonState");
    EXPECT_EQ(xml->getStringAttribute("stateVersion"), "2");
    EXPECT_FALSE(processor.parameters.state.hasProperty("stateVersion"))
        << "the version belongs on the copy only";

    EXPECT_EQ(xml->getNumChildElements(), static_cast<int>(params::allIds.size()));
    for (const auto* id : params::allIds)
    {
        int matches = 0;
        for (const auto* child : xml->getChildWithTagNameIterator("PARAM"))
            if (child->getStringAttribute("id") == id)
            {
                ++matches;
                EXPECT_FLOAT_EQ(static_cast<float>(child->getDoubleAttribute("value")),
                                valueOf(processor, id))
                    << id;
            }
        EXPECT_EQ(matches, 1) << id;
    }
}

TEST(StateLoad, RootAttributesTravelWithTheTreeAndAbsentOnesStayAbsent)
{
    Processor source;
    source.editorWidth = 1234;
    source.parameters.state.setProperty("laterSetting", "kept", nullptr);

    Processor target;
    load(target, save(source));
    EXPECT_EQ(target.editorWidth, 1234);
    EXPECT_EQ(target.parameters.state.getProperty("laterSetting").toString(), "kept");

    load(target, wrap(stateXml(param("mix", "12"))));
    EXPECT_EQ(target.editorWidth, Processor::noEditorWidth);
    EXPECT_FLOAT_EQ(valueOf(target, "mix"), 12.0f);
    EXPECT_EQ(textOf(save(target)).find("editorWidth"), std::string::npos);
}

// The editor's width is the root attribute "editorWidth", as chunks have always carried it.
TEST(StateLoad, EditorWidthTravelsAsTheRootAttribute)
{
    Processor processor;
    load(processor, wrap(stateXml(param("mix", "12"), " editorWidth=\"1234\" stateVersion=\"2\"")));
    EXPECT_EQ(processor.editorWidth, 1234);

    processor.editorWidth = 1100;
    const auto xml = juce::parseXML(textOf(save(processor)));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getIntAttribute("editorWidth"), 1100);
}

// Test names from the cases' own descriptions.
template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& info)
{
    std::string name = info.param.name;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; },
        '_');
    return name;
}

struct ChunkCase
{
    const char* name;
    juce::MemoryBlock chunk;
};

void PrintTo(const ChunkCase& chunkCase, std::ostream* out)
{
    *out << chunkCase.name;
}

// Each of these carries the same two values, gate -33.3 dB and mix 12 %, in a different wrapping.
class AcceptedChunk : public testing::TestWithParam<ChunkCase>
{
};

TEST_P(AcceptedChunk, SetsTheValuesItCarries)
{
    Processor processor;
    apply(processor, nonDefaults);

    EXPECT_EQ(restore(processor, GetParam().chunk), "");

    EXPECT_NEAR(valueOf(processor, "gate"), -33.3f, 1.0e-4f);
    EXPECT_FLOAT_EQ(valueOf(processor, "mix"), 12.0f);
    EXPECT_FLOAT_EQ(valueOf(processor, "input"), -12.5f)
        << "a parameter the chunk does not name keeps its value";
}

const std::string twoValues = param("gate", "-33.3") + param("mix", "12");

std::string manyUnknownChildren()
{
    std::string children;
    for (int i = 0; i < 200; ++i)
        children += "<Note index=\"" + std::to_string(i) + "\"><Detail/></Note>";
    return children;
}

INSTANTIATE_TEST_SUITE_P(
    Wrappings, AcceptedChunk,
    testing::Values(ChunkCase{"version 2", wrap(stateXml(twoValues))},
                    ChunkCase{"no version", wrap(stateXml(twoValues, ""))},
                    ChunkCase{"another version", wrap(stateXml(twoValues, " stateVersion=\"7\""))},
                    ChunkCase{"tag in another case", wrap(stateXml(twoValues, "", "vardoskQUILLONstate"))},
                    ChunkCase{"no declaration", wrap(stateXml(twoValues).substr(declaration.size()))},
                    ChunkCase{"stored length beyond the data", wrap(stateXml(twoValues), 1 << 20)},
                    ChunkCase{
                        "stored length cuts off trailing bytes",
                        wrap(stateXml(twoValues) + "<broken", static_cast<int>(stateXml(twoValues).size()))},
                    ChunkCase{"many unknown children", wrap(stateXml(manyUnknownChildren() + twoValues))}),
    caseName<ChunkCase>);

// A rejected chunk must leave everything as it was: values, root attributes and the tree's children.
class RejectedChunk : public testing::TestWithParam<ChunkCase>
{
};

TEST_P(RejectedChunk, ChangesNothing)
{
    Processor processor;
    apply(processor, nonDefaults);
    processor.editorWidth = 1000;
    const auto before = save(processor);
    const auto valuesBefore = valuesOf(processor);

    EXPECT_NE(restore(processor, GetParam().chunk), "") << "a refusal names its reason";

    EXPECT_EQ(valuesOf(processor), valuesBefore);
    EXPECT_EQ(save(processor), before);
}

juce::MemoryBlock withByte(juce::MemoryBlock chunk, std::size_t index, char value)
{
    chunk[index] = value;
    return chunk;
}

std::string deeplyNested(int depth)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(depth) * 7);
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return stateXml(twoValues + text);
}

INSTANTIATE_TEST_SUITE_P(
    DamagedOrForeign, RejectedChunk,
    testing::Values(ChunkCase{"empty block", {}},
                    ChunkCase{"eight bytes", juce::MemoryBlock(wrap(stateXml(twoValues)).getData(), 8)},
                    ChunkCase{"wrong magic", withByte(wrap(stateXml(twoValues)), 3, 0x22)},
                    ChunkCase{"stored length zero", wrap(stateXml(twoValues), 0)},
                    ChunkCase{"stored length negative", wrap(stateXml(twoValues), -5)},
                    ChunkCase{"malformed XML", wrap(declaration + "<VardoskQuillonState>" + twoValues)},
                    ChunkCase{"another root tag", wrap(stateXml(twoValues, "", "OtherPluginState"))},
                    // The framework's XML reader steps over the bytes an invalid lead byte announces (here
                    // the "abc"), past the end of the text when such a byte comes last.
                    ChunkCase{"text not UTF-8", wrap(stateXml(twoValues, " note=\"\xf0"
                                                                         "abc\""))},
                    // Its entity expansion recurses without end on an entity that names itself.
                    ChunkCase{"self-referencing entity",
                              wrap(R"(<!DOCTYPE VardoskQuillonState [<!ENTITY e "x&e;">]>)" +
                                   stateXml(twoValues + "<Note text=\"&e;\"/>").substr(declaration.size()))},
                    // It loops forever on a processing instruction followed by text inside an element.
                    ChunkCase{"processing instruction in an element",
                              wrap(stateXml(twoValues + "<Note><?mark?>text</Note>"))},
                    // Its reader recurses once per level: this depth exhausts a thread's stack.
                    ChunkCase{"deeply nested elements", wrap(deeplyNested(100000))},
                    // A value that is not a number would leave a parameter at NaN while the others are set.
                    ChunkCase{"value not a number", wrap(stateXml(twoValues + param("output", "nan")))}),
    caseName<ChunkCase>);

struct ParamCase
{
    const char* name;
    std::string children;
    std::vector<Setting> expected;
};

void PrintTo(const ParamCase& paramCase, std::ostream* out)
{
    *out << paramCase.name;
}

// Starting from the non-default values, a chunk carrying only the given children; every parameter
// not listed in `expected` must keep its value.
class ParamEntry : public testing::TestWithParam<ParamCase>
{
};

TEST_P(ParamEntry, SetsItsParameterAndLeavesTheRest)
{
    const auto& [name, children, expected] = GetParam();
    Processor processor;
    apply(processor, nonDefaults);
    auto want = valuesOf(processor);
    for (const auto& [id, value] : expected)
        want[indexOf(id)] = value;

    load(processor, wrap(stateXml(children)));

    const auto got = valuesOf(processor);
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1.0e-4f) << params::allIds[i];
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ParamEntry,
    testing::Values(ParamCase{"above range",
                              param("input", "99") + param("mix", "1e9"),
                              {{"input", 20.0f}, {"mix", 100.0f}}},
                    ParamCase{"below range",
                              param("gate", "-200") + param("subBass", "-inf"),
                              {{"gate", -80.0f}, {"subBass", -10.0f}}},
                    ParamCase{"snapped to step",
                              param("loBass", "3.14159") + param("character", "37.6"),
                              {{"loBass", 3.1f}, {"character", 38.0f}}},
                    ParamCase{"exponent form", param("gate", "-3.33e1"), {{"gate", -33.3f}}},
                    ParamCase{"booleans",
                              param("bypass", "0") + param("channelMode", "1"),
                              {{"bypass", 0.0f}, {"channelMode", 1.0f}}},
                    ParamCase{"no value attribute",
                              "<PARAM id=\"dirt\"/><PARAM id=\"mix\"/>",
                              {{"dirt", 0.0f}, {"mix", 100.0f}}},
                    ParamCase{"unknown id", param("volume", "3") + param("Mix", "5"), {}}),
    caseName<ParamCase>);

TEST(StateLoad, MissingParamKeepsItsValueAndJoinsTheTree)
{
    Processor source;
    auto text = textOf(save(source));
    const auto mixEntry = text.find("<PARAM id=\"mix\"");
    ASSERT_NE(mixEntry, std::string::npos);
    text.erase(mixEntry, text.find("/>", mixEntry) + 2 - mixEntry);

    Processor target;
    apply(target, nonDefaults);
    load(target, wrap(text));

    auto want = defaultValues();
    want[indexOf("mix")] = 64.0f;
    EXPECT_EQ(valuesOf(target), want);
    EXPECT_TRUE(target.parameters.state.getChildWithProperty("id", "mix").isValid());
}

TEST(StateLoad, UnknownEntriesStayInTheTreeAndAreSavedAgain)
{
    Processor processor;
    load(processor, wrap(stateXml(param("volume", "3") + "<Note text=\"hello\"/>")));

    const auto text = textOf(save(processor));
    EXPECT_NE(text.find(R"(<PARAM id="volume" value="3"/>)"), std::string::npos);
    EXPECT_NE(text.find(R"(<Note text="hello"/>)"), std::string::npos);
}
} // namespace
