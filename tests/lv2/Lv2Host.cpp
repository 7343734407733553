/*
 * Implements the lilv-based test host. The constructor loads the bundle, finds the plug-in by URI
 * and instantiates it with URID map and unmap plus, as the OptionSet says, the buf-size options
 * and boundedBlockLength. It then connects every port to buffers and floats owned by the Plugin
 * and activates it. run only restores the notification buffer's capacity before calling the
 * plug-in, and collectSentValues afterwards walks that buffer for patch:Set objects and keeps the
 * last float per property. The editor comes from the same library through dlopen, is parented to
 * an X11 window of the host's, and is driven by idle().
 */
#include "Lv2Host.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>

#include <X11/Xlib.h>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <stdexcept>

namespace lv2host
{
namespace
{
// Each atom port gets 64 KiB, held as uint64_t words so that the sequence is 8-byte aligned, as
// atom data needs.
constexpr std::size_t sequenceBytes = 65536;

// An input sequence is empty and typed, its size covering only the body header; an output sequence
// has type 0 and a size equal to the space the plug-in may fill.
void clearSequence(std::vector<std::uint64_t>& storage, LV2_URID sequenceType, bool forOutput)
{
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(storage.data());
    sequence->atom.type = forOutput ? 0 : sequenceType;
    sequence->atom.size = forOutput ? static_cast<std::uint32_t>(sequenceBytes - sizeof(LV2_Atom))
                                    : static_cast<std::uint32_t>(sizeof(LV2_Atom_Sequence_Body));
    // Zeroing the body sets both unit and pad to 0.
    sequence->body = {};
}
} // namespace

std::string bundlePath()
{
    // The environment variable, when set, overrides the path compiled into the test.
    const char* installed = std::getenv("QUILLON_LV2_BUNDLE");
    return installed != nullptr ? installed : QUILLON_LV2_BUNDLE;
}

// Both features carry this as their handle, so a UridMap must stay at the same address for as long
// as the plug-in or UI may call them. The lambdas capture nothing, so they convert to the C
// function pointers the structs expect.
UridMap::UridMap()
    : mapFeature{this, [](LV2_URID_Map_Handle handle, const char* uri)
                 { return static_cast<UridMap*>(handle)->map(uri); }},
      unmapFeature{this,
                   [](LV2_URID_Unmap_Handle handle, LV2_URID urid) -> const char*
                   {
                       auto& self = *static_cast<UridMap*>(handle);
                       // IDs start at 1 and ID N is uris[N - 1]; 0 or an ID never handed out gives
                       // nullptr.
                       return urid >= 1 && urid <= self.uris.size() ? self.uris[urid - 1].c_str() : nullptr;
                   }}
{
}

LV2_URID UridMap::map(const std::string& uri)
{
    // A URI already seen keeps its ID; a new one gets its 1-based position in uris, so the first
    // URI mapped is 1 and the second is 2.
    if (const auto found = ids.find(uri); found != ids.end())
        return found->second;
    uris.push_back(uri);
    return ids[uri] = static_cast<LV2_URID>(uris.size());
}

struct Plugin::Editor
{
    Display* display = nullptr;
    Window window = 0;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle handle = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
};

// The buffers are sized before any lilv call, so ports can be connected as soon as the instance
// exists; each sequence takes 65536 / 8 = 8192 words.
Plugin::Plugin(const OptionSet& options, double sampleRate, std::uint32_t maxFrames)
    : inputs(2, std::vector<float>(maxFrames)), outputs(2, std::vector<float>(maxFrames)),
      events(sequenceBytes / sizeof(std::uint64_t)), notifications(sequenceBytes / sizeof(std::uint64_t))
{
    world = lilv_world_new();
    const auto bundleUri = "file://" + bundlePath() + "/";
    LilvNode* bundle = lilv_new_uri(world, bundleUri.c_str());
    lilv_world_load_bundle(world, bundle);
    lilv_node_free(bundle);
    LilvNode* uri = lilv_new_uri(world, QUILLON_LV2_URI);
    plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    lilv_node_free(uri);
    // A missing plug-in leaves instance null, so instantiated() reports false instead of the
    // constructor throwing.
    if (plugin == nullptr)
        return;

    // Each value as wide as the host writes it, in the host's byte order.
    const char* keys[]{LV2_BUF_SIZE__minBlockLength, LV2_BUF_SIZE__maxBlockLength,
                       LV2_BUF_SIZE__nominalBlockLength, LV2_BUF_SIZE__sequenceSize};
    // The minimum block is 1, the maximum and nominal blocks are the set's maxBlockLength, and the
    // sequence size is the buffer's byte count. narrowValues holds the same numbers as 32-bit
    // integers for hosts that write 4 bytes.
    const std::vector<std::int64_t> values{1, options.maxBlockLength, options.maxBlockLength,
                                           static_cast<std::int64_t>(sequenceBytes)};
    const std::vector<std::int32_t> narrowValues(values.begin(), values.end());
    std::vector<LV2_Options_Option> optionList;
    // The width comes from the set whatever the type says: the Audacity set declares atom:Int but
    // points each entry at an 8-byte value. The entries point into locals that live until the
    // constructor returns, past the instantiate call.
    if (options.optionsFeature)
        for (std::size_t i = 0; i < values.size(); ++i)
            optionList.push_back({LV2_OPTIONS_INSTANCE, 0, urids.map(keys[i]), options.integerWidth,
                                  urids.map(options.integerType),
                                  options.integerWidth == 8 ? static_cast<const void*>(&values[i])
                                                            : static_cast<const void*>(&narrowValues[i])});
    // An entry with key 0 and null value ends the options array.
    optionList.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});

    const LV2_Feature map{LV2_URID__map, &urids.mapFeature};
    const LV2_Feature unmap{LV2_URID__unmap, &urids.unmapFeature};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options, optionList.data()};
    const LV2_Feature bounded{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    std::vector<const LV2_Feature*> features{&map, &unmap};
    if (options.optionsFeature)
        features.push_back(&optionsFeature);
    if (options.boundedBlockLength)
        features.push_back(&bounded);
    // A null pointer ends the feature array.
    features.push_back(nullptr);

    instance = lilv_plugin_instantiate(plugin, sampleRate, features.data());
    if (instance == nullptr)
        return;
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto suffix = std::to_string(channel + 1);
        // portIndex throws if the bundle lacks a symbol, so a plug-in without these ports makes
        // the constructor throw after instantiation.
        lilv_instance_connect_port(instance, portIndex(("audio_in_" + suffix).c_str()), input(channel));
        lilv_instance_connect_port(instance, portIndex(("audio_out_" + suffix).c_str()),
                                   outputs[static_cast<std::size_t>(channel)].data());
    }
    lilv_instance_connect_port(instance, portIndex("in"), events.data());
    lilv_instance_connect_port(instance, portIndex("out"), notifications.data());
    // The control ports point at member floats, so setEnabled takes effect on the next run without
    // reconnecting.
    lilv_instance_connect_port(instance, portIndex("enabled"), &enabledValue);
    lilv_instance_connect_port(instance, portIndex("latency"), &latency);
    lilv_instance_connect_port(instance, portIndex("freeWheeling"), &freeWheeling);
    // Only the input sequence is cleared here; the host never writes events, so it stays empty for
    // every block.
    clearSequence(events, urids.map(LV2_ATOM__Sequence), false);
    lilv_instance_activate(instance);
}

Plugin::~Plugin()
{
    // The editor goes first, since it was given the instance's handle through instance-access.
    closeEditor();
    if (instance != nullptr)
    {
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
    }
    // The world goes last, as the plugin pointer belongs to it.
    lilv_world_free(world);
}

std::vector<std::string> Plugin::requiredFeatures() const
{
    std::vector<std::string> uris;
    // Needs a found plug-in: plugin is passed as is.
    LilvNodes* features = lilv_plugin_get_required_features(plugin);
    LILV_FOREACH(nodes, i, features)
    uris.emplace_back(lilv_node_as_uri(lilv_nodes_get(features, i)));
    lilv_nodes_free(features);
    return uris;
}

std::uint32_t Plugin::portIndex(const char* symbol) const
{
    LilvNode* name = lilv_new_string(world, symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, name);
    lilv_node_free(name);
    if (port == nullptr)
        throw std::runtime_error(std::string("the plug-in has no port ") + symbol);
    return lilv_port_get_index(plugin, port);
}

void Plugin::run(std::uint32_t numSamples)
{
    // The plug-in overwrites the output sequence's type and size with what it wrote, so capacity
    // is restored before each block.
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(notifications.data());
    sequence->atom.type = 0;
    sequence->atom.size = static_cast<std::uint32_t>(sequenceBytes - sizeof(LV2_Atom));
    lilv_instance_run(instance, numSamples);
}

void Plugin::collectSentValues()
{
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*>(notifications.data());
    // A type still 0 means the plug-in wrote nothing this block.
    if (sequence->atom.type != urids.map(LV2_ATOM__Sequence))
        return;
    const auto patchSet = urids.map(LV2_PATCH__Set);
    const auto property = urids.map(LV2_PATCH__property);
    const auto value = urids.map(LV2_PATCH__value);
    const auto floatType = urids.map(LV2_ATOM__Float);
    const auto* body = reinterpret_cast<const std::uint8_t*>(&sequence->body);
    // Offsets count from the start of the body, whose header comes first, and atom.size covers
    // header and events alike.
    std::size_t offset = sizeof(LV2_Atom_Sequence_Body);
    while (offset < sequence->atom.size)
    {
        const auto* event = reinterpret_cast<const LV2_Atom_Event*>(body + offset);
        // Each event takes its 16-byte header plus payload, rounded up to 8: a 42-byte body gives
        // 58 + 7 = 65, masked to 64.
        offset += (sizeof(LV2_Atom_Event) + event->body.size + 7) & ~std::size_t{7};
        const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
        // The offset has already moved past this event, so skipping it is safe.
        if (event->body.type != urids.map(LV2_ATOM__Object) || object->body.otype != patchSet)
            continue;
        std::optional<std::string> name;
        std::optional<float> number;
        const auto* objectBody = reinterpret_cast<const std::uint8_t*>(&object->body);
        // Properties follow the object body's header and are stepped the same way, each rounded up
        // to 8 bytes.
        std::size_t at = sizeof(LV2_Atom_Object_Body);
        while (at < object->atom.size)
        {
            const auto* entry = reinterpret_cast<const LV2_Atom_Property_Body*>(objectBody + at);
            at += (sizeof(LV2_Atom_Property_Body) + entry->value.size + 7) & ~std::size_t{7};
            if (entry->key == property)
                name = urids.unmapFeature.unmap(urids.unmapFeature.handle,
                                                reinterpret_cast<const LV2_Atom_URID*>(&entry->value)->body);
            else if (entry->key == value && entry->value.type == floatType)
                number = reinterpret_cast<const LV2_Atom_Float*>(&entry->value)->body;
        }
        // Only complete pairs count. The key is what follows the last '#', ':' or '/', so a URI
        // ending in #gain is stored as gain; with none of them, npos + 1 is 0 and the whole URI is
        // kept. Later values replace earlier ones, across calls too.
        if (name && number)
            sentValues[name->substr(name->find_last_of("#:/") + 1)] = *number;
    }
}

std::optional<float> Plugin::sentValue(const std::string& parameterId) const
{
    if (const auto found = sentValues.find(parameterId); found != sentValues.end())
        return found->second;
    // An empty optional means nothing was sent for that parameter since construction.
    return {};
}

bool Plugin::openEditor()
{
    // Xlib's own handler ends the process on any error; hosts put up their own, as the editor's
    // windows can provoke harmless ones (an atom that a window manager would have made).
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // The editor is stored only once a display is open, so a failed XOpenDisplay leaves editor
    // null.
    auto opened = std::make_unique<Editor>();
    opened->display = XOpenDisplay(nullptr);
    if (opened->display == nullptr)
        return false;
    opened->window =
        XCreateSimpleWindow(opened->display, DefaultRootWindow(opened->display), 0, 0, 900, 600, 0, 0, 0);
    XMapWindow(opened->display, opened->window);
    XFlush(opened->display);
    // From here on, failures return false with editor stored, so closeEditor releases the window
    // and any library.
    editor = std::move(opened);

    // The editor is in the plug-in's own library, which lilv has loaded already.
    char* library = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_library_uri(plugin)), nullptr);
    // dlopen on a library already loaded returns the same handle with its reference count raised;
    // closeEditor's dlclose drops that reference.
    editor->library = dlopen(library, RTLD_NOW);
    lilv_free(library);
    const auto getDescriptor = editor->library != nullptr
                                   ? reinterpret_cast<const LV2UI_Descriptor* (*)(std::uint32_t)>(
                                         dlsym(editor->library, "lv2ui_descriptor"))
                                   : nullptr;
    editor->descriptor = getDescriptor != nullptr ? getDescriptor(0) : nullptr;
    if (editor->descriptor == nullptr)
        return false;

    // Static, so its address outlives this call; resize requests are accepted and ignored by
    // returning 0.
    static LV2UI_Resize resize{nullptr, [](LV2UI_Feature_Handle, int, int) { return 0; }};
    const LV2_Feature map{LV2_URID__map, &urids.mapFeature};
    const LV2_Feature unmap{LV2_URID__unmap, &urids.unmapFeature};
    const LV2_Feature instanceAccess{LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(instance)};
    const LV2_Feature parent{LV2_UI__parent, reinterpret_cast<void*>(editor->window)};
    const LV2_Feature resizeFeature{LV2_UI__resize, &resize};
    // The idle feature carries no data; it tells the UI that the host will call its idle.
    const LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
    const LV2_Feature* features[]{&map,           &unmap,       &instanceAccess, &parent,
                                  &resizeFeature, &idleFeature, nullptr};
    LV2UI_Widget widget = nullptr;
    const auto bundle = bundlePath() + "/";
    // The write function drops everything the UI sends, with this Plugin as controller.
    editor->handle = editor->descriptor->instantiate(
        editor->descriptor, QUILLON_LV2_URI, bundle.c_str(),
        [](LV2UI_Controller, std::uint32_t, std::uint32_t, std::uint32_t, const void*) {}, this, &widget,
        features);
    if (editor->handle == nullptr)
        return false;
    editor->idle =
        static_cast<const LV2UI_Idle_Interface*>(editor->descriptor->extension_data(LV2_UI__idleInterface));
    // Without the idle interface the editor counts as not opened, as idle() is the only way it is
    // driven.
    return editor->idle != nullptr;
}

void Plugin::idle()
{
    if (editor == nullptr || editor->idle == nullptr)
        return;
    // Pending X events are drained without being dispatched before the UI's own idle runs once.
    while (XPending(editor->display) > 0)
    {
        XEvent event;
        XNextEvent(editor->display, &event);
    }
    editor->idle->idle(editor->handle);
}

void Plugin::closeEditor()
{
    if (editor == nullptr)
        return;
    // cleanup runs before dlclose, since its code lives in that library, and before the parent
    // window is destroyed.
    if (editor->handle != nullptr)
        editor->descriptor->cleanup(editor->handle);
    if (editor->library != nullptr)
        dlclose(editor->library);
    XDestroyWindow(editor->display, editor->window);
    XCloseDisplay(editor->display);
    editor.reset();
}
} // namespace lv2host
