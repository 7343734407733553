// The LV2 entry points, in front of JUCE's (renamed at build time, see cmake/Lv2Entry.cmake), so that
// the plug-in runs in every LV2 host and not only those that give JUCE all it asks for:
// - the buf-size options are read as integers of either width, typed atom:Int or atom:Long (some
//   hosts send atom:Int eight bytes wide), and treated as hints: without a usable maxBlockLength, or
//   without the options and boundedBlockLength features at all, a fixed largest block is used;
// - a block longer than that is processed in pieces, so nothing grows on the audio thread;
// - the event ports always reach JUCE connected, as it reads and writes them without checking.
// The host holds our instance, which wraps JUCE's; the state interface and the editor's instance
// access therefore hand JUCE its own.

#include <lv2/atom/atom.h>
// The header's own iteration macros trip this warning.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/util.h>
#pragma GCC diagnostic pop
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

extern "C" const LV2_Descriptor* juce_lv2_descriptor(uint32_t index);
extern "C" const LV2UI_Descriptor* juce_lv2ui_descriptor(uint32_t index);

namespace
{
// The longest block JUCE is prepared for when the host names none, and the most it is prepared for
// whatever the host names; longer blocks are processed in pieces.
constexpr uint32_t largestBlock = 8192;

// JUCE numbers the ports: the audio inputs, the audio outputs (two each, as the main buses are
// stereo), the event input, the event output, then the control ports, which pass straight through.
constexpr uint32_t numAudioPorts = 4;
constexpr uint32_t eventInputPort = numAudioPorts;
constexpr uint32_t eventOutputPort = numAudioPorts + 1;

// Room for what one piece sends the host: each parameter's value, and a state change.
constexpr std::size_t notificationBytes = 16384;

const LV2_Descriptor& juceDescriptor()
{
    return *juce_lv2_descriptor(0);
}

template <class Data>
Data featureData(const LV2_Feature* const* features, std::string_view uri)
{
    for (auto* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if ((*feature)->URI == uri)
            return static_cast<Data>((*feature)->data);
    return nullptr;
}

std::optional<int64_t> integerOption(const LV2_Options_Option* options, const LV2_URID_Map& map,
                                     const char* key)
{
    if (options == nullptr)
        return {};
    const LV2_URID keyUrid = map.map(map.handle, key);
    const LV2_URID intType = map.map(map.handle, LV2_ATOM__Int);
    const LV2_URID longType = map.map(map.handle, LV2_ATOM__Long);
    for (auto* option = options; option->key != 0 || option->value != nullptr; ++option)
    {
        if (option->key != keyUrid || option->value == nullptr ||
            (option->type != intType && option->type != longType))
            continue;
        if (option->size == sizeof(int32_t))
        {
            int32_t value = 0;
            std::memcpy(&value, option->value, sizeof value);
            return value;
        }
        if (option->size == sizeof(int64_t))
        {
            int64_t value = 0;
            std::memcpy(&value, option->value, sizeof value);
            return value;
        }
    }
    return {};
}

uint32_t blockLengthFor(const LV2_Options_Option* options, const LV2_URID_Map& map)
{
    const auto announced = integerOption(options, map, LV2_BUF_SIZE__maxBlockLength);
    if (!announced || *announced < 1)
        return largestBlock;
    return static_cast<uint32_t>(std::min<int64_t>(*announced, largestBlock));
}

struct Instance
{
    LV2_Handle juceInstance = nullptr;
    uint32_t blockLength = largestBlock;
    LV2_URID sequenceType = 0;
    std::array<float*, numAudioPorts> audio{};
    const LV2_Atom_Sequence* hostEvents = nullptr;
    LV2_Atom_Sequence* hostNotifications = nullptr;
    LV2_Atom_Sequence noEvents{};
    // The room the host gives for notifications, read at the start of each run.
    uint32_t hostCapacity = 0;
    // 8-byte units, as atoms are aligned to 8 bytes.
    std::vector<uint64_t> pieceNotifications = std::vector<uint64_t>(notificationBytes / sizeof(uint64_t));

    LV2_Atom_Sequence& notifications()
    {
        return *reinterpret_cast<LV2_Atom_Sequence*>(pieceNotifications.data());
    }

    void connect(uint32_t port, void* data) { juceDescriptor().connect_port(juceInstance, port, data); }

    void runPiece(uint32_t offset, uint32_t length)
    {
        for (uint32_t port = 0; port < numAudioPorts; ++port)
            connect(port, audio[port] != nullptr ? audio[port] + offset : nullptr);
        connect(eventInputPort, offset == 0 && hostEvents != nullptr
                                    ? const_cast<LV2_Atom_Sequence*>(hostEvents)
                                    : &noEvents);
        auto& piece = notifications();
        piece.atom.type = 0;
        piece.atom.size = static_cast<uint32_t>(notificationBytes - sizeof(LV2_Atom));
        connect(eventOutputPort, &piece);

        juceDescriptor().run(juceInstance, length);

        if (hostNotifications == nullptr || piece.atom.type != sequenceType)
            return;
        for (auto* event = lv2_atom_sequence_begin(&piece.body);
             !lv2_atom_sequence_is_end(&piece.body, piece.atom.size, event);
             event = lv2_atom_sequence_next(event))
        {
            event->time.frames += offset;
            // What does not fit is dropped, as it would be by a host's full buffer.
            lv2_atom_sequence_append_event(hostNotifications, hostCapacity, event);
        }
    }

    void run(uint32_t numSamples)
    {
        if (hostNotifications != nullptr)
        {
            hostCapacity = hostNotifications->atom.size;
            lv2_atom_sequence_clear(hostNotifications);
            hostNotifications->atom.type = sequenceType;
        }
        uint32_t offset = 0;
        do
        {
            runPiece(offset, std::min(blockLength, numSamples - offset));
            offset += blockLength;
        } while (offset < numSamples);
    }
};

Instance& instanceOf(LV2_Handle handle)
{
    return *static_cast<Instance*>(handle);
}

LV2_Handle instantiate(const LV2_Descriptor* descriptor, double sampleRate, const char* bundlePath,
                       const LV2_Feature* const* hostFeatures)
{
    const auto* map = featureData<const LV2_URID_Map*>(hostFeatures, LV2_URID__map);
    if (map == nullptr)
        return nullptr;

    auto instance = std::make_unique<Instance>();
    instance->blockLength =
        blockLengthFor(featureData<const LV2_Options_Option*>(hostFeatures, LV2_OPTIONS__options), *map);
    instance->sequenceType = map->map(map->handle, LV2_ATOM__Sequence);
    instance->noEvents.atom = {sizeof(LV2_Atom_Sequence_Body), instance->sequenceType};

    // JUCE reads the block length from the options, as a 4-byte integer, and insists on bounded
    // block lengths, which the pieces now guarantee.
    const auto blockLength = static_cast<int32_t>(instance->blockLength);
    const LV2_Options_Option options[]{
        {LV2_OPTIONS_INSTANCE, 0, map->map(map->handle, LV2_BUF_SIZE__maxBlockLength), sizeof blockLength,
         map->map(map->handle, LV2_ATOM__Int), &blockLength},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)};
    const LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    std::vector<const LV2_Feature*> features;
    for (auto* feature = hostFeatures; feature != nullptr && *feature != nullptr; ++feature)
    {
        const std::string_view uri = (*feature)->URI;
        if (uri != LV2_OPTIONS__options && uri != LV2_BUF_SIZE__boundedBlockLength)
            features.push_back(*feature);
    }
    features.insert(features.end(), {&optionsFeature, &boundedFeature, nullptr});

    instance->juceInstance =
        juceDescriptor().instantiate(descriptor, sampleRate, bundlePath, features.data());
    if (instance->juceInstance == nullptr)
        return nullptr;
    return instance.release();
}

void connectPort(LV2_Handle handle, uint32_t port, void* data)
{
    auto& instance = instanceOf(handle);
    if (port < numAudioPorts)
        instance.audio[port] = static_cast<float*>(data);
    else if (port == eventInputPort)
        instance.hostEvents = static_cast<const LV2_Atom_Sequence*>(data);
    else if (port == eventOutputPort)
        instance.hostNotifications = static_cast<LV2_Atom_Sequence*>(data);
    else
        instance.connect(port, data);
}

const LV2_State_Interface& frameworkState()
{
    return *static_cast<const LV2_State_Interface*>(juceDescriptor().extension_data(LV2_STATE__interface));
}

const LV2_State_Interface stateInterface{
    [](LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t flags,
       const LV2_Feature* const* features)
    { return frameworkState().save(instanceOf(handle).juceInstance, store, state, flags, features); },
    [](LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t flags,
       const LV2_Feature* const* features)
    { return frameworkState().restore(instanceOf(handle).juceInstance, retrieve, state, flags, features); }};

const LV2_Descriptor entryPoints{
    nullptr, // filled in from JUCE's
    instantiate,
    connectPort,
    [](LV2_Handle handle) { juceDescriptor().activate(instanceOf(handle).juceInstance); },
    [](LV2_Handle handle, uint32_t numSamples) { instanceOf(handle).run(numSamples); },
    [](LV2_Handle handle) { juceDescriptor().deactivate(instanceOf(handle).juceInstance); },
    [](LV2_Handle handle)
    {
        juceDescriptor().cleanup(instanceOf(handle).juceInstance);
        delete &instanceOf(handle);
    },
    [](const char* uri) -> const void*
    {
        if (std::string_view(uri) == LV2_STATE__interface)
            return &stateInterface;
        return juceDescriptor().extension_data(uri);
    }};

// JUCE's editor reaches the processor through the instance the host hands it.
LV2UI_Handle instantiateUi(const LV2UI_Descriptor* uiDescriptor, const char* pluginUri,
                           const char* bundlePath, LV2UI_Write_Function write, LV2UI_Controller controller,
                           LV2UI_Widget* widget, const LV2_Feature* const* hostFeatures)
{
    std::vector<LV2_Feature> features;
    for (auto* feature = hostFeatures; feature != nullptr && *feature != nullptr; ++feature)
    {
        features.push_back(**feature);
        if (std::string_view(feature[0]->URI) == LV2_INSTANCE_ACCESS_URI && feature[0]->data != nullptr)
            features.back().data = instanceOf(feature[0]->data).juceInstance;
    }
    std::vector<const LV2_Feature*> pointers;
    for (const auto& feature : features)
        pointers.push_back(&feature);
    pointers.push_back(nullptr);
    return juce_lv2ui_descriptor(0)->instantiate(uiDescriptor, pluginUri, bundlePath, write, controller,
                                                 widget, pointers.data());
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    if (index != 0)
        return nullptr;
    static const LV2_Descriptor wrapped = []
    {
        auto result = entryPoints;
        result.URI = juceDescriptor().URI;
        return result;
    }();
    return &wrapped;
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
    if (index != 0)
        return nullptr;
    static const LV2UI_Descriptor wrapped = []
    {
        auto result = *juce_lv2ui_descriptor(0);
        result.instantiate = instantiateUi;
        return result;
    }();
    return &wrapped;
}
