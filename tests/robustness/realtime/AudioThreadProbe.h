#pragma once

#include <functional>
#include <string>

namespace realtime
{
// What a piece of work did that an audio thread must never do.
struct Violations
{
    int allocations = 0;   // operator new, malloc, calloc, realloc and the aligned forms
    int deallocations = 0; // operator delete and free
    int lockCalls = 0;     // pthread mutex and read-write lock acquisitions
    int systemCalls = 0;   // any entry into the kernel
    long lastSystemCall = -1;

    bool none() const { return allocations + deallocations + lockCalls + systemCalls == 0; }
    std::string describe() const;
};

// A thread that runs work the way a host's audio thread does and records every violation the work
// commits. Allocation and locking are seen through this program's own replacements of the
// allocator and of the pthread lock functions; system calls through a seccomp filter on the thread
// itself, which turns each one into a signal and refuses it.
class AudioThread
{
public:
    AudioThread();
    ~AudioThread();

    // False when the system refused the seccomp filter; system calls then go uncounted.
    bool watchesSystemCalls() const;

    // Runs the work on the audio thread, waits for it, and returns what it did.
    Violations run(const std::function<void()>& work);

    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

private:
    struct State;
    State* state;
};
} // namespace realtime
