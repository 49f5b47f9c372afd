#include "DemoSignal.h"
#include "OfflineRenderer.h"
#include "RenderPresets.h"

#include <unistd.h>

#include <iostream>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "morvane-render: " << message << std::endl;
    return 1;
}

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

int run (const juce::StringArray& args)
{
    RenderOptions options;
    if (const auto parsed = RenderOptions::parse (args, options); parsed.failed())
        return fail (parsed.getErrorMessage());

    if (options.showHelp)
    {
        std::cout << RenderOptions::helpText();
        return 0;
    }

    if (options.listParameters)
    {
        std::cout << OfflineRenderer::describeParameters (options.edition);
        return 0;
    }

    if (options.listPresets)
    {
        TalvoraAudioProcessor processor (options.edition);
        std::cout << RenderPresets::describe (processor.getPresets());
        return 0;
    }

    if (options.demoToWrite != juce::File())
    {
        const auto written = DemoSignal::write (options.demoToWrite, options.demoChannels);
        return written.wasOk() ? 0 : fail (written.getErrorMessage());
    }

    OfflineRenderer renderer (options);
    RenderPlot plot;
    if (options.plotToWrite != juce::File())
        renderer.recordInto (plot);

    if (const auto configured = renderer.configure(); configured.failed())
        return fail (configured.getErrorMessage());

    if (options.input != juce::File())
    {
        RenderSummary summary;
        if (const auto rendered = renderer.render (summary, progressBar()); rendered.failed())
            return fail (rendered.getErrorMessage());

        std::cout << summary.toString();

        if (options.plotToWrite != juce::File())
            if (const auto drawn = plot.write (options.plotToWrite, renderer.getProcessor(), options.blockSize / summary.sampleRate); drawn.failed())
                return fail (drawn.getErrorMessage());
    }

    if (options.stateToSave != juce::File())
        if (const auto saved = renderer.saveState (options.stateToSave); saved.failed())
            return fail (saved.getErrorMessage());

    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    return run (args);
}
