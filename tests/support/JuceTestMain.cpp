#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// Parameter trees and editors start timers and post messages, so every JUCE-based test program
// runs with the framework initialised for its whole life.
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
