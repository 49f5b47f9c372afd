#pragma once

#include <atomic>

/**
    Counts heap allocations and mutex locks made by the thread inside a probe's scope. The
    test executable that links RealtimeProbe.cpp replaces malloc and pthread_mutex_lock.
*/
namespace RealtimeProbe
{
struct Counts
{
    long allocations = 0;
    long locks = 0;
};

/** True when the counting replacements are linked in (not under a sanitizer). */
bool isAvailable();

class Scope
{
public:
    Scope();
    ~Scope();
    Counts counts() const;

private:
    Counts start;
};
} // namespace RealtimeProbe
