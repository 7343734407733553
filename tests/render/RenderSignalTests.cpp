// SIGINT and SIGTERM end the real executable within a moment in whatever it is doing, with the
// interrupted status and no file left behind, not even the temporary output.

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace rendertest;

namespace
{
using Clock = std::chrono::steady_clock;

// Bounds, not speeds: generous enough for a loaded machine, and far below "never".
constexpr auto phaseReachedWithin = std::chrono::seconds(60);
constexpr auto endedAfterSignalWithin = std::chrono::seconds(3);

bool waitUntil(const std::function<bool()>& condition, Clock::duration limit)
{
    for (const auto deadline = Clock::now() + limit; Clock::now() < deadline;)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// Every name in the folder, hidden ones included, without reading the (possibly huge) contents.
juce::StringArray namesIn(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.getFullPathName().toStdString()))
        names.add(entry.path().filename().string());
    names.sort(false);
    return names;
}

// The tool as a child process with default signal handling and its output in a log file.
class RunningTool
{
public:
    RunningTool(const std::vector<std::string>& arguments, const juce::File& logFile)
    {
        std::vector<std::string> command{QUILLON_RENDER_EXECUTABLE};
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& argument : command)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const auto logPath = logFile.getFullPathName().toStdString();
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);

        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, stopSignals;
        sigemptyset(&none);
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGINT);
        sigaddset(&stopSignals, SIGTERM);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &stopSignals);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }

    ~RunningTool()
    {
        if (pid > 0 && !status)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    bool started() const { return pid > 0; }
    bool hasEnded() { return status || poll(); }
    void signal(int number) const { ::kill(pid, number); }

    // The exit status once the tool ended by itself; -1 while it runs or after a signal killed it.
    int exitStatus() const { return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1; }

private:
    bool poll()
    {
        int result = 0;
        if (::waitpid(pid, &result, WNOHANG) != pid)
            return false;
        status = result;
        return true;
    }

    pid_t pid = -1;
    std::optional<int> status;
};

// A WAV header announcing hours of 16-bit stereo audio, over a sparse file: the render runs for
// far longer than any test waits, without the disk space.
void writeEndlessWav(const juce::File& file)
{
    constexpr std::uint32_t dataBytes = 1u << 30, sampleRate = 8000;
    juce::MemoryOutputStream header;
    header.write("RIFF", 4);
    header.writeInt(static_cast<int>(36 + dataBytes));
    header.write("WAVEfmt ", 8);
    header.writeInt(16);
    header.writeShort(1); // integer samples
    header.writeShort(2);
    header.writeInt(static_cast<int>(sampleRate));
    header.writeInt(static_cast<int>(sampleRate * 4));
    header.writeShort(4);
    header.writeShort(16);
    header.write("data", 4);
    header.writeInt(static_cast<int>(dataBytes));
    file.replaceWithData(header.getData(), header.getDataSize());
    std::filesystem::resize_file(file.getFullPathName().toStdString(), header.getDataSize() + dataBytes);
}

struct Phase
{
    const char* name;
    // Prepares the folder and returns the arguments.
    std::function<std::vector<std::string>(const ScratchFolder&)> prepare;
    // Holds the tool in the phase until the signal has been sent; true once it is there.
    std::function<bool(const ScratchFolder&, const juce::StringArray& namesBefore)> reached;
};

class StopSignal : public testing::TestWithParam<int>
{
protected:
    void expectPromptStop(const Phase& phase)
    {
        SCOPED_TRACE(phase.name);
        ScratchFolder scratch, logs;
        const auto arguments = phase.prepare(scratch);
        const auto namesBefore = namesIn(scratch.folder);

        RunningTool tool(arguments, logs.file("output.txt"));
        ASSERT_TRUE(tool.started());
        ASSERT_TRUE(waitUntil([&] { return tool.hasEnded() || phase.reached(scratch, namesBefore); },
                              phaseReachedWithin));
        ASSERT_FALSE(tool.hasEnded()) << logs.file("output.txt").loadFileAsString();

        tool.signal(GetParam());
        EXPECT_TRUE(waitUntil([&] { return tool.hasEnded(); }, endedAfterSignalWithin))
            << "still running after the signal";
        EXPECT_EQ(tool.exitStatus(), 130);
        EXPECT_TRUE(logs.file("output.txt").loadFileAsString().contains("interrupted; nothing was written"))
            << logs.file("output.txt").loadFileAsString();
        EXPECT_EQ(namesIn(scratch.folder), namesBefore);
    }
};

// Reading: the state comes from a pipe whose writer sends a few bytes and then nothing, so the tool
// waits inside a read that no flag can interrupt.
TEST_P(StopSignal, EndsTheToolWhileItWaitsForTheStateFile)
{
    int pipeWriter = -1;
    expectPromptStop(
        {"reading the state file",
         [](const ScratchFolder& scratch)
         {
             writeAudioFile(scratch.file("in.wav"), testSignal(2, 1000), 44100.0, 16);
             EXPECT_EQ(::mkfifo(scratch.path("slow.state").c_str(), 0600), 0);
             return std::vector<std::string>{
                 scratch.path("in.wav"),     scratch.path("out.wav"), "--state",
                 scratch.path("slow.state"), "--save-state",          scratch.path("saved.state")};
         },
         [&pipeWriter](const ScratchFolder& scratch, const juce::StringArray&)
         {
             // Opening for writing without blocking succeeds once the tool has the pipe open.
             pipeWriter = ::open(scratch.path("slow.state").c_str(), O_WRONLY | O_NONBLOCK);
             return pipeWriter >= 0 && ::write(pipeWriter, "VC2!", 4) == 4;
         }});
    if (pipeWriter >= 0)
        ::close(pipeWriter);
}

// Rendering and writing: the temporary output grows block by block until the signal.
TEST_P(StopSignal, EndsTheToolWhileItRendersAndRemovesTheTemporaryOutput)
{
    expectPromptStop(
        {"rendering",
         [](const ScratchFolder& scratch)
         {
             writeEndlessWav(scratch.file("endless.wav"));
             return std::vector<std::string>{scratch.path("endless.wav"), scratch.path("out.wav")};
         },
         [](const ScratchFolder& scratch, const juce::StringArray& namesBefore)
         {
             for (const auto& name : namesIn(scratch.folder))
                 if (!namesBefore.contains(name) && scratch.file(name).getSize() > (1 << 20))
                     return true;
             return false;
         }});
}

// A batch: every file rendering in parallel stops, and every temporary output goes.
TEST_P(StopSignal, EndsABatchWhileItRendersAndRemovesEveryTemporaryOutput)
{
    expectPromptStop({"rendering a batch",
                      [](const ScratchFolder& scratch)
                      {
                          writeEndlessWav(scratch.file("first.wav"));
                          writeEndlessWav(scratch.file("second.wav"));
                          return std::vector<std::string>{scratch.path("first.wav"),
                                                          scratch.path("second.wav"),
                                                          "--out-dir",
                                                          scratch.folder.getFullPathName().toStdString(),
                                                          "-j",
                                                          "2"};
                      },
                      [](const ScratchFolder& scratch, const juce::StringArray& namesBefore)
                      {
                          int growing = 0;
                          for (const auto& name : namesIn(scratch.folder))
                              if (!namesBefore.contains(name) && scratch.file(name).getSize() > (1 << 20))
                                  ++growing;
                          return growing == 2;
                      }});
}

std::string signalName(const testing::TestParamInfo<int>& signal)
{
    return signal.param == SIGINT ? "SIGINT" : "SIGTERM";
}

INSTANTIATE_TEST_SUITE_P(IntAndTerm, StopSignal, testing::Values(SIGINT, SIGTERM), signalName);
} // namespace
