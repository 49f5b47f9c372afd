#include "RenderCommand.h"
#include "RenderInterrupt.h"
#include "state/Utf8Text.h"

#include <juce_events/juce_events.h>

#include <unistd.h>

#include <csignal>
#include <iostream>

namespace
{
/** Draws a bar on a terminal; nothing when stderr is a file or pipe. */
std::function<void (double)> progressBar()
{
    if (isatty (STDERR_FILENO) == 0)
        return {};

    return [last = -1] (double done) mutable
    {
        const auto percent = static_cast<int> (done * 100.0);
        if (percent == last)
            return;

        last = percent;
        constexpr int width = 40;
        const auto filled = percent * width / 100;
        std::cerr << "\r[" << std::string (static_cast<size_t> (filled), '#')
                  << std::string (static_cast<size_t> (width - filled), '.') << "] " << percent << "%"
                  << (percent >= 100 ? "\n" : "") << std::flush;
    };
}
/** The arguments as text; false, with a message, when one is not UTF-8 (the toolkit's strings overflow on such bytes). */
bool readArguments (int argc, char* argv[], juce::StringArray& args)
{
    for (int i = 1; i < argc; ++i)
    {
        if (! Utf8Text::isWellFormed (argv[i]))
        {
            std::cerr << "morvane-render: argument " << i << " is not valid UTF-8" << std::endl;
            return false;
        }
        args.add (juce::CharPointer_UTF8 (argv[i]));
    }
    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    RenderInterrupt::install();

    int status = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        juce::StringArray args;

        status = readArguments (argc, argv, args) ? RenderCommand::run (args, std::cout, std::cerr, progressBar()) : 1;
    }

    // Ends the way the signal would have, so that a calling shell or script sees the interruption.
    if (const auto signal = RenderInterrupt::requested(); signal != 0)
        std::raise (signal);

    return status;
}
