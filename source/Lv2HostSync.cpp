#include "Lv2HostSync.h"

namespace
{
// How often the message thread looks for a switch of the host's port to show in "Bypass".
constexpr int applyIntervalMs = 20;
} // namespace

Lv2HostSync::Lv2HostSync(juce::AudioProcessor& processorToFollow,
                         juce::AudioProcessorParameter& bypassParameter)
    : processor(processorToFollow), bypass(bypassParameter)
{
    bypass.addListener(this);
    startTimer(applyIntervalMs);
}

Lv2HostSync::~Lv2HostSync()
{
    // Hosts free the plug-in from a thread of their own, while the timer's callback may be running on
    // the message thread; holding the message thread keeps it from running into a freed object.
    const juce::MessageManagerLock messageThreadHeld;
    stopTimer();
    bypass.removeListener(this);
}

void Lv2HostSync::announceAllValues()
{
    // Announced as they stand, a value would undo a switch of the port that "Bypass" does not show yet.
    applyPortSwitch();
    for (auto* parameter : processor.getParameters())
        parameter->sendValueChangedMessageToListeners(parameter->getValue());
}

void Lv2HostSync::followEnabledPort(bool enabled) noexcept
{
    if (enabled == hostEnabled)
        return;
    hostEnabled = enabled;
    unappliedSwitch.store(enabled ? PortSwitch::process : PortSwitch::bypass);
}

bool Lv2HostSync::bypassed(bool bypassParameterOn) const noexcept
{
    switch (unappliedSwitch.load())
    {
        case PortSwitch::bypass:
            return true;
        case PortSwitch::process:
            return false;
        case PortSwitch::none:
            break;
    }
    return bypassParameterOn;
}

void Lv2HostSync::timerCallback()
{
    applyPortSwitch();
}

void Lv2HostSync::applyPortSwitch()
{
    auto portSwitch = unappliedSwitch.load();
    if (portSwitch == PortSwitch::none)
        return;
    bypass.setValueNotifyingHost(portSwitch == PortSwitch::bypass ? 1.0f : 0.0f);
    // A newer switch of the port, made meanwhile, stays for the next call.
    unappliedSwitch.compare_exchange_strong(portSwitch, PortSwitch::none);
}

void Lv2HostSync::parameterValueChanged(int, float newValue)
{
    // "Bypass" set to the other state by the host's property, the editor or a restored state is the
    // newer switch: it wins over the port's.
    auto portSwitch = unappliedSwitch.load();
    const bool switchBypasses = portSwitch == PortSwitch::bypass;
    if (portSwitch != PortSwitch::none && switchBypasses != (newValue >= 0.5f))
        unappliedSwitch.compare_exchange_strong(portSwitch, PortSwitch::none);
}
