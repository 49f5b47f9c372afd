#include "RenderInterrupt.h"

#include <csignal>
#include <initializer_list>

namespace
{
volatile std::sig_atomic_t pendingSignal = 0;

void recordSignal (int signal)
{
    pendingSignal = signal;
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
}

int RenderInterrupt::requested() noexcept
{
    return pendingSignal;
}
