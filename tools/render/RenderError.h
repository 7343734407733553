#pragma once

#include "CommandLine.h"

#include <stdexcept>

namespace vardoskquillon::render
{
// A reason to stop with a one-line message and an exit status; thrown by the render steps and
// turned into output by runRender.
class RenderError : public std::runtime_error
{
public:
    RenderError(int status, const juce::String& message)
        : std::runtime_error(message.toStdString()), exitStatus(status)
    {
    }

    const int exitStatus;
};

inline juce::String quoted(const juce::File& file)
{
    return "'" + file.getFullPathName() + "'";
}
} // namespace vardoskquillon::render
