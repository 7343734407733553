#include "RenderJob.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <iostream>
#include <unistd.h>

namespace
{
volatile std::sig_atomic_t stopSignalled = 0;

void requestStop(int)
{
    stopSignalled = 1;
}
} // namespace

int main(int argc, char** argv)
{
    using namespace vardoskquillon::render;

    const auto parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options)
    {
        (parsed.exitStatus == exitSuccess ? std::cout : std::cerr) << parsed.message;
        if (parsed.exitStatus != exitSuccess)
            std::cerr << "\n";
        return parsed.exitStatus;
    }

    // The processor's parameter tree runs timers, so the framework must be up.
    juce::ScopedJuceInitialiser_GUI framework;

    // Ctrl-C ends the render between two blocks, so the temporary file is removed on the way out.
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);

    Console console{std::cout, std::cerr, isatty(STDERR_FILENO) != 0, [] { return stopSignalled != 0; }};
    return runRender(*parsed.options, console);
}
