#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace juce
{
// JUCE's own run-the-loop-for-a-while call needs modal loops, which the plug-in keeps switched
// off; this is the Linux message queue step that call is built on, as a host's event loop drives it.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

// Delivers timers, delayed calls and asynchronous messages for the given time.
inline void runMessageLoopFor(int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}

// Delivers messages until the condition holds; false if it did not within the time given, which
// is kept generous because the test machine may be busy.
inline bool runMessageLoopUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMilliseconds);
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
    }
    return true;
}
