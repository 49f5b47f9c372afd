/*
 * Runs one command line from parsing to exit status. Help, version, the parameter list, the preset
 * list and the demo are each answered on their own, and the run returns. Otherwise every output is
 * checked before any work begins. The renderer is then configured and, when an input is given,
 * renders, prints its summary and writes the plot; the state is saved last. Each failure prints
 * one prefixed line to err and returns 1, while warnings are printed without stopping the run.
 */
#include "RenderCommand.h"

#include "DemoSignal.h"
#include "OfflineRenderer.h"
#include "OutputFile.h"
#include "ParameterText.h"
#include "RenderPresets.h"

#include <ostream>

namespace
{
// Returns 1 so callers can end with "return fail (...)".
int fail (std::ostream& err, const juce::Result& result)
{
    err << "morvane-render: " << result.getErrorMessage() << std::endl;
    return 1;
}

void warn (std::ostream& err, const juce::StringArray& warnings)
{
    for (const auto& warning : warnings)
        err << "morvane-render: warning: " << warning << std::endl;
}

/** Refuses a file to write before any work is done, rather than after a long render. */
juce::Result checkTargets (const RenderOptions& options)
{
    // Each check builds an OutputFile only to call check(), which creates nothing; outputs not
    // given are skipped and the first refusal is returned.
    if (options.output != juce::File())
        if (const auto checked = OutputFile (options.output, options.filesBesideOutput()).check(); checked.failed())
            return checked;

    if (options.plotToWrite != juce::File())
        if (const auto checked = OutputFile (options.plotToWrite, options.filesBesidePlot()).check(); checked.failed())
            return checked;

    if (options.stateToSave != juce::File())
        return OutputFile (options.stateToSave, options.filesBesideSavedState()).check();

    return juce::Result::ok();
}

juce::Result writePlot (const RenderOptions& options, const RenderPlot& plot, const OfflineRenderer& renderer,
                        const RenderSummary& summary)
{
    OutputFile file (options.plotToWrite, options.filesBesidePlot());
    auto error = juce::Result::ok();
    auto stream = file.open (error);
    if (stream == nullptr)
        return error;

    // When the plot cannot be written, commit is never reached, and the OutputFile destructor
    // deletes the temporary.
    if (! plot.write (*stream, renderer.getProcessor(), options.blockSize / summary.sampleRate))
        return juce::Result::fail ("cannot write plot '" + options.plotToWrite.getFullPathName() + "'");

    // Destroying the stream closes the temporary file before commit renames it.
    stream.reset();
    return file.commit();
}
} // namespace

int RenderCommand::run (const juce::StringArray& args, std::ostream& out, std::ostream& err,
                        const std::function<void (double)>& progress)
{
    RenderOptions options;
    if (const auto parsed = RenderOptions::parse (args, options); parsed.failed())
        return fail (err, parsed);

    // The first of these requests that is set wins, in this order, even when several are given.
    if (options.showHelp)
    {
        out << RenderOptions::helpText();
        return 0;
    }

    if (options.showVersion)
    {
        out << "morvane-render " MORVANE_VERSION "\n";
        return 0;
    }

    if (options.listParameters)
    {
        out << ParameterText::describeAll (options.edition);
        return 0;
    }

    if (options.listPresets)
    {
        TalvoraAudioProcessor processor (options.edition);
        out << RenderPresets::describe (processor.getPresets());
        return 0;
    }

    if (options.demoToWrite != juce::File())
    {
        const auto written = DemoSignal::write (options.demoToWrite, options.demoChannels);
        return written.wasOk() ? 0 : fail (err, written);
    }

    // Checked before the renderer is built, so a bad output fails before any audio is read.
    if (const auto checked = checkTargets (options); checked.failed())
        return fail (err, checked);

    OfflineRenderer renderer (options);
    RenderPlot plot;
    // The plot is attached before configure and render run, so it is in place for the whole
    // render.
    if (options.plotToWrite != juce::File())
        renderer.recordInto (plot);

    if (const auto configured = renderer.configure(); configured.failed())
        return fail (err, configured);
    // A preset's load notice is only a warning.
    if (const auto& notice = renderer.getProcessor().getPresets().getLoadNotice(); notice.isNotEmpty())
        warn (err, { notice });

    // Without an input, as in the form that only saves a state, no render happens.
    if (options.input != juce::File())
    {
        RenderSummary summary;
        const auto rendered = renderer.render (summary, progress);
        // Warnings are printed even when the render fails, before the error line.
        warn (err, summary.warnings);
        if (rendered.failed())
            return fail (err, rendered);

        out << summary.toString();

        if (options.plotToWrite != juce::File())
            if (const auto drawn = writePlot (options, plot, renderer, summary); drawn.failed())
                return fail (err, drawn);
    }

    if (options.stateToSave != juce::File())
        if (const auto saved = renderer.saveState(); saved.failed())
            return fail (err, saved);

    return 0;
}
