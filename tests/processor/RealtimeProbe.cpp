/*
 * Counts heap allocations and mutex locks made while a Scope is alive on the calling thread. With
 * MORVANE_COUNT_ALLOCATIONS set, the C allocation functions and pthread_mutex_lock are defined
 * here. Each one bumps a shared atomic counter when the thread-local flag is raised, then forwards
 * to the C library. A Scope snapshots both counters, raises the flag, and reports the growth since
 * then.
 */
#include "RealtimeProbe.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cstdlib>

namespace
{
// Per thread, so only threads that have a Scope open add to the counts.
thread_local bool probing = false;
std::atomic<long> allocationCount { 0 };
std::atomic<long> lockCount { 0 };
} // namespace

#if MORVANE_COUNT_ALLOCATIONS

namespace
{
void noteAllocation()
{
    if (probing)
        allocationCount.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

extern "C"
{
// The C library's internal entry points; forwarding to them keeps the replacements from calling
// themselves.
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void* memalign (size_t, size_t); // declared by <malloc.h>, which this file does not include

void* malloc (size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size)
{
    noteAllocation();
    return __libc_realloc (pointer, size);
}

void* memalign (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    noteAllocation();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : 12; // ENOMEM
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    // Looked up once with RTLD_NEXT, which finds the next definition after this one in search
    // order.
    static std::atomic<Lock> real { nullptr };

    if (real.load() == nullptr)
        real = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));

    if (probing)
        lockCount.fetch_add (1, std::memory_order_relaxed);

    return real.load() (mutex);
}
}

bool RealtimeProbe::isAvailable()
{
    return true;
}

#else

bool RealtimeProbe::isAvailable()
{
    return false;
}

#endif

RealtimeProbe::Scope::Scope()
    : start { allocationCount.load(), lockCount.load() }
{
    probing = true;
}

RealtimeProbe::Scope::~Scope()
{
    probing = false;
}

RealtimeProbe::Counts RealtimeProbe::Scope::counts() const
{
    return { allocationCount.load() - start.allocations, lockCount.load() - start.locks };
}
