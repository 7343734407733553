#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// Read by LeakSanitizer in the sanitizer build. juce::Timer::callAfterDelay makes a timer that deletes
// itself once it has fired; a test program that ends within the delay leaves it behind, which is the
// framework's way of working and not a leak of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:juce::Timer::callAfterDelay\n";
}

// Parameter trees and editors start timers and post messages, so every JUCE-based test program
// runs with the framework initialised for its whole life.
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
