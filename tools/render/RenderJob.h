#pragma once

#include "CommandLine.h"

#include <functional>
#include <ostream>

namespace vardoskquillon::render
{
struct Console
{
    std::ostream& out;            // parameter list and summary
    std::ostream& err;            // errors, warnings and progress
    bool progressAllowed = false; // err is a terminal
    std::function<bool()> stopRequested = [] { return false; };
};

// Does everything the options ask for: loads and applies the settings, lists the parameters,
// renders and saves the state. Returns the exit status; errors are reported on console.err as one
// line, and leave no output file created or changed.
int runRender(const RenderOptions& options, Console& console);
} // namespace vardoskquillon::render
