#include "AudioThreadProbe.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <new>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <thread>
#include <ucontext.h>
#include <unistd.h>

// glibc's own allocator, which the replacements below count and then call.
extern "C"
{
    void* __libc_malloc(std::size_t size);
    void* __libc_calloc(std::size_t count, std::size_t size);
    void* __libc_realloc(void* pointer, std::size_t size);
    void* __libc_memalign(std::size_t alignment, std::size_t size);
    void __libc_free(void* pointer);
}

namespace
{
// Constant-initialised, so reading it needs no allocation even inside malloc itself.
thread_local bool inAudioScope = false;
thread_local realtime::Violations scopeViolations{};

void countAllocation()
{
    if (inAudioScope)
        ++scopeViolations.allocations;
}

void countDeallocation(void* pointer)
{
    if (inAudioScope && pointer != nullptr)
        ++scopeViolations.deallocations;
}

void countLock()
{
    if (inAudioScope)
        ++scopeViolations.lockCalls;
}

void* allocateOrThrow(std::size_t size)
{
    countAllocation();
    if (void* pointer = __libc_malloc(size == 0 ? 1 : size))
        return pointer;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow(std::size_t size, std::align_val_t alignment)
{
    countAllocation();
    if (void* pointer = __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size))
        return pointer;
    throw std::bad_alloc();
}

void release(void* pointer) noexcept
{
    countDeallocation(pointer);
    __libc_free(pointer);
}

template <typename Function>
Function nextDefinitionOf(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C"
{
    void* malloc(std::size_t size)
    {
        countAllocation();
        return __libc_malloc(size);
    }

    void* calloc(std::size_t count, std::size_t size)
    {
        countAllocation();
        return __libc_calloc(count, size);
    }

    void* realloc(void* pointer, std::size_t size)
    {
        countAllocation();
        return __libc_realloc(pointer, size);
    }

    void* memalign(std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return __libc_memalign(alignment, size);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** result, std::size_t alignment, std::size_t size)
    {
        countAllocation();
        void* pointer = __libc_memalign(alignment, size);
        if (pointer == nullptr)
            return ENOMEM;
        *result = pointer;
        return 0;
    }

    void free(void* pointer)
    {
        release(pointer);
    }

    int pthread_mutex_lock(pthread_mutex_t* mutex)
    {
        countLock();
        static const auto next = nextDefinitionOf<int (*)(pthread_mutex_t*)>("pthread_mutex_lock");
        return next(mutex);
    }

    int pthread_mutex_trylock(pthread_mutex_t* mutex)
    {
        countLock();
        static const auto next = nextDefinitionOf<int (*)(pthread_mutex_t*)>("pthread_mutex_trylock");
        return next(mutex);
    }

    int pthread_rwlock_rdlock(pthread_rwlock_t* lock)
    {
        countLock();
        static const auto next = nextDefinitionOf<int (*)(pthread_rwlock_t*)>("pthread_rwlock_rdlock");
        return next(lock);
    }

    int pthread_rwlock_wrlock(pthread_rwlock_t* lock)
    {
        countLock();
        static const auto next = nextDefinitionOf<int (*)(pthread_rwlock_t*)>("pthread_rwlock_wrlock");
        return next(lock);
    }

    int pthread_rwlock_tryrdlock(pthread_rwlock_t* lock)
    {
        countLock();
        static const auto next = nextDefinitionOf<int (*)(pthread_rwlock_t*)>("pthread_rwlock_tryrdlock");
        return next(lock);
    }

    int pthread_rwlock_trywrlock(pthread_rwlock_t* lock)
    {
        countLock();
        static const auto next = nextDefinitionOf<int (*)(pthread_rwlock_t*)>("pthread_rwlock_trywrlock");
        return next(lock);
    }
}

void* operator new(std::size_t size)
{
    return allocateOrThrow(size);
}
void* operator new[](std::size_t size)
{
    return allocateOrThrow(size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow(size, alignment);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    countAllocation();
    return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    countAllocation();
    return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    countAllocation();
    return __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    countAllocation();
    return __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
}
void operator delete(void* pointer) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer) noexcept
{
    release(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept
{
    release(pointer);
}
void operator delete(void* pointer, std::align_val_t) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer, std::align_val_t) noexcept
{
    release(pointer);
}
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept
{
    release(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    release(pointer);
}
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    release(pointer);
}

namespace realtime
{
namespace
{
// Runs on the audio thread in place of a refused system call: notes it and makes it fail.
void onSystemCall(int, siginfo_t* info, void* context)
{
    if (inAudioScope)
    {
        ++scopeViolations.systemCalls;
        scopeViolations.lastSystemCall = info->si_syscall;
    }
    static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RAX] = -ENOSYS;
}

// Every system call of the calling thread traps, except the two it needs to return from the
// signal handler and to end; the filter cannot be lifted, so it goes on the audio thread alone.
bool refuseSystemCallsOnThisThread()
{
    struct sigaction action
    {
    };
    action.sa_sigaction = onSystemCall;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGSYS, &action, nullptr) != 0)
        return false;

    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 4),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_rt_sigreturn, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_exit, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}
} // namespace

std::string Violations::describe() const
{
    return std::to_string(allocations) + " allocations, " + std::to_string(deallocations) +
           " deallocations, " + std::to_string(lockCalls) + " lock calls, " + std::to_string(systemCalls) +
           " system calls (last: " + std::to_string(lastSystemCall) + ")";
}

// The two threads meet through atomics alone: waiting on a futex would itself be a system call.
struct AudioThread::State
{
    std::atomic<const std::function<void()>*> work{nullptr};
    std::atomic<bool> done{false};
    std::atomic<bool> stop{false};
    std::atomic<int> ready{0}; // 1 once filtered, -1 if the filter could not be installed
    Violations result;
    std::thread thread;

    void loop()
    {
        // The thread's first allocation maps its own arena; done now, the probe's self-test can
        // allocate under the filter like any thread that has run for a while.
        free(malloc(1));
        ready = refuseSystemCallsOnThisThread() ? 1 : -1;
        while (!stop)
        {
            const auto* next = work.exchange(nullptr);
            if (next == nullptr)
            {
                __builtin_ia32_pause();
                continue;
            }
            scopeViolations = {};
            inAudioScope = true;
            (*next)();
            inAudioScope = false;
            result = scopeViolations;
            done = true;
        }
    }
};

AudioThread::AudioThread() : state(new State)
{
    state->thread = std::thread([this] { state->loop(); });
    while (state->ready == 0)
        std::this_thread::yield();
}

bool AudioThread::watchesSystemCalls() const
{
    return state->ready > 0;
}

AudioThread::~AudioThread()
{
    state->stop = true;
    state->thread.join();
    delete state;
}

Violations AudioThread::run(const std::function<void()>& work)
{
    state->done = false;
    state->work = &work;
    while (!state->done)
        std::this_thread::yield();
    return state->result;
}
} // namespace realtime
