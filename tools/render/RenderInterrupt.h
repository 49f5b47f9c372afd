#pragma once

/**
    Ctrl+C, SIGTERM and SIGHUP ask a running render to stop: the handler only records the
    signal, and the render loop checks it between blocks, cleans up and returns. A second
    signal of the same kind ends the process at once.
*/
namespace RenderInterrupt
{
void install();

/** The signal that asked to stop, or 0. */
int requested() noexcept;
} // namespace RenderInterrupt
