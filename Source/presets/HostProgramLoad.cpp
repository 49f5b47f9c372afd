/*
 * Keeps a per-thread flag raised while any HostProgramLoad lives; each restores the value it
 * found, so nesting unwinds.
 */
#include "HostProgramLoad.h"

namespace
{
thread_local bool loadingHostProgram = false;
}

HostProgramLoad::HostProgramLoad() noexcept : outer (loadingHostProgram)
{
    loadingHostProgram = true;
}

HostProgramLoad::~HostProgramLoad()
{
    loadingHostProgram = outer;
}

extern "C" bool morvaneIsLoadingHostProgram() noexcept
{
    return loadingHostProgram;
}
