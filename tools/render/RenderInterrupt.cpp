#include "RenderInterrupt.h"

#include <csignal>
#include <cstring>
#include <initializer_list>

#include <unistd.h>

namespace
{
volatile std::sig_atomic_t pendingSignal = 0;

// The path the watchdog removes; written outside the handlers only, with the flag cleared meanwhile.
char temporaryPath[4096] {};
volatile std::sig_atomic_t hasTemporary = 0;

constexpr unsigned int graceSeconds = 1;

void recordSignal (int signal)
{
    pendingSignal = signal;
    alarm (graceSeconds);
}

// The run did not stop in time: leave nothing behind and end as the signal would have.
void endNow (int)
{
    if (hasTemporary != 0)
        unlink (temporaryPath);

    const auto signal = pendingSignal != 0 ? static_cast<int> (pendingSignal) : SIGTERM;
    std::signal (signal, SIG_DFL);
    std::raise (signal);
    _exit (128 + signal);
}
} // namespace

void RenderInterrupt::install()
{
    struct sigaction action {};
    action.sa_handler = recordSignal;
    action.sa_flags = static_cast<int> (SA_RESETHAND);
    sigemptyset (&action.sa_mask);

    for (const auto signal : { SIGINT, SIGTERM, SIGHUP })
        sigaction (signal, &action, nullptr);

    struct sigaction watchdog {};
    watchdog.sa_handler = endNow;
    sigemptyset (&watchdog.sa_mask);
    sigaction (SIGALRM, &watchdog, nullptr);
}

int RenderInterrupt::requested() noexcept
{
    return pendingSignal;
}

void RenderInterrupt::setTemporaryFile (const char* path) noexcept
{
    hasTemporary = 0;
    if (path == nullptr || std::strlen (path) >= sizeof (temporaryPath))
        return;

    std::strcpy (temporaryPath, path);
    hasTemporary = 1;
}
