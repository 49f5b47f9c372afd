#pragma once

/**
    Ctrl+C, SIGTERM and SIGHUP ask a running render to stop: the handler only records the
    signal, and the render loop checks it between blocks, cleans up and returns. Should the
    run not have ended a second later, wherever it is, it ends the way the signal would, after
    removing the temporary file it was writing. A second signal of the same kind ends the
    process at once.
*/
namespace RenderInterrupt
{
void install();

/** The signal that asked to stop, or 0. */
int requested() noexcept;

/** The temporary file being written, removed if the run has to be ended; nullptr for none. */
void setTemporaryFile (const char* path) noexcept;
} // namespace RenderInterrupt
