#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// What JUCE's LV2 wrapper leaves to the plug-in, so that an LV2 host shows the true values and no
// bypass control it shows is inert.
//
// The wrapper sends a value to the host only when that parameter's listeners fire, and it ignores a
// host's request for the values; so every value is announced whenever the host may hold a stale
// one: once the plug-in is prepared, and after a state restore. (A change made in the editor fires
// the listeners anyway.)
//
// The wrapper also sets a reported bypass parameter from the host's "enabled" port on every block,
// which would make the "Bypass" property do nothing. In LV2 the processor therefore reports no
// bypass parameter; the wrapper then tells it the port's state by calling processBlock or
// processBlockBypassed, and only a change of that state sets "Bypass", which the host hears back.
// Between changes the "Bypass" property works as any other, so the last switch used wins.
//
// A change of the port takes effect in the block that brings it, so that an offline render comes
// out the same every time; "Bypass" follows it a moment later from the message thread, since its
// listeners (the wrapper's, the editor's) lock and post messages, which the audio thread must not.
class Lv2HostSync : private juce::Timer, private juce::AudioProcessorParameter::Listener
{
public:
    Lv2HostSync(juce::AudioProcessor& processor, juce::AudioProcessorParameter& bypass);
    ~Lv2HostSync() override;

    // Not for the audio thread: the listeners include the editor's controls.
    void announceAllValues();

    // Called by each block with the state of the host's "enabled" port.
    void followEnabledPort(bool enabled) noexcept;

    // Whether the block is bypassed, given the "Bypass" value: a switch of the port that "Bypass"
    // does not show yet comes first.
    bool bypassed(bool bypassParameterOn) const noexcept;

private:
    enum class PortSwitch
    {
        none,
        bypass,
        process
    };

    void timerCallback() override;
    void applyPortSwitch();
    void parameterValueChanged(int, float newValue) override;
    void parameterGestureChanged(int, bool) override {}

    juce::AudioProcessor& processor;
    juce::AudioProcessorParameter& bypass;
    bool hostEnabled = true;
    // The port's last switch until "Bypass" has taken it over, or been set since by other means.
    std::atomic<PortSwitch> unappliedSwitch{PortSwitch::none};
    static_assert(std::atomic<PortSwitch>::is_always_lock_free);
};
