#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <iosfwd>

/** The whole of morvane-render but for the process around it: what main() runs, and what the tests drive. */
namespace RenderCommand
{
/**
    Runs a command line (without the program name): the summary and requested texts go to
    `out`, warnings and the one-line error to `err`. Returns the exit status.
*/
int run (const juce::StringArray& args, std::ostream& out, std::ostream& err,
         const std::function<void (double)>& progress = {});
} // namespace RenderCommand
