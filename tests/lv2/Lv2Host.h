#pragma once

// A small LV2 host on lilv, for tests that must see the LV2 build as a host other than JUCE's sees
// it: with the buf-size options as each host passes them, blocks of any length, the host's
// "enabled" port, the values the plug-in sends back, and the editor in a window of its own.

#include <lilv/lilv.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lv2host
{
// How a host hands over the buf-size options, if at all.
struct OptionSet
{
    const char* name;
    bool optionsFeature; // passes the options feature at all
    const char* integerType;
    std::uint32_t integerWidth; // bytes of each value, whatever its type says
    bool boundedBlockLength;
    std::int64_t maxBlockLength;
};

// Audacity 3.x: atom:Int values 8 bytes wide. GStreamer: no options. Ardour and jalv: 4-byte atom:Int.
// A host that types them atom:Long.
inline const OptionSet audacityOptions{
    "Audacity8ByteInt", true, "http://lv2plug.in/ns/ext/atom#Int", 8, false, 512};
inline const OptionSet gstreamerOptions{"NoOptions", false, "", 0, false, 0};
inline const OptionSet ardourOptions{
    "Ardour4ByteInt", true, "http://lv2plug.in/ns/ext/atom#Int", 4, true, 1024};
inline const OptionSet longOptions{"Long", true, "http://lv2plug.in/ns/ext/atom#Long", 8, true, 300};

inline const std::vector<OptionSet>& hostOptionSets()
{
    static const std::vector<OptionSet> sets{audacityOptions, gstreamerOptions, ardourOptions, longOptions};
    return sets;
}

// The longest block the plug-in is prepared for when a host names none.
constexpr std::uint32_t unannouncedBlockLength = 8192;

class UridMap
{
public:
    UridMap();
    LV2_URID map(const std::string& uri);
    LV2_URID_Map mapFeature;
    LV2_URID_Unmap unmapFeature;

private:
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

// One instance of the plug-in in the bundle under test, stereo, with buffers for blocks of up to
// maxFrames samples, made and connected up front, so that a block runs with no work of the host's.
class Plugin
{
public:
    Plugin(const OptionSet& options, double sampleRate, std::uint32_t maxFrames);
    ~Plugin();

    bool instantiated() const { return instance != nullptr; }
    // The features the bundle's Turtle says a host must provide.
    std::vector<std::string> requiredFeatures() const;
    float* input(int channel) { return inputs[static_cast<std::size_t>(channel)].data(); }
    const float* output(int channel) const { return outputs[static_cast<std::size_t>(channel)].data(); }
    void setEnabled(bool enabled) { enabledValue = enabled ? 1.0f : 0.0f; }

    // What a host's audio thread does for a block: no more than the plug-in's run.
    void run(std::uint32_t numSamples);

    // Reads what the plug-in sent in the last block; the last value of each property stays known.
    void collectSentValues();
    std::optional<float> sentValue(const std::string& parameterId) const;

    // The plug-in's editor in a window of this host's, whose events and idle calls come from the
    // caller's thread through idle(). False when it could not be opened.
    bool openEditor();
    void idle();
    void closeEditor();

private:
    std::uint32_t portIndex(const char* symbol) const;

    UridMap urids;
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    std::vector<std::vector<float>> inputs, outputs;
    float enabledValue = 1.0f, latency = 0.0f, freeWheeling = 0.0f;
    std::vector<std::uint64_t> events, notifications;
    std::map<std::string, float> sentValues;

    struct Editor;
    std::unique_ptr<Editor> editor;
};

// The bundle's folder: the build's, unless QUILLON_LV2_BUNDLE names an installed one.
std::string bundlePath();
} // namespace lv2host
