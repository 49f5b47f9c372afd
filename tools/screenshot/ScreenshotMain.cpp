// Opens the editor in a window on the desktop, lets it render for a while and writes what the
// window shows to a PNG file. Needs an X display; run it through tools/with-display.sh.

#include "editor/PluginEditor.h"

#include <iostream>

namespace
{
// Defaults give editor.png in the working directory, the stereo layout, a 1.5 s wait, scale 1 and
// the first curve mode.
struct Options
{
    juce::File output { juce::File::getCurrentWorkingDirectory().getChildFile ("editor.png") };
    Edition edition = Edition::Stereo;
    juce::String layout = "stereo";
    bool showAbout = false;
    bool hideTopControls = false;
    bool componentsOnly = false;
    float scale = 1.0f;
    int waitMs = 1500;
    juce::String preset;
    int curve = 0;
    juce::StringPairArray settings; // parameter ID to plain value
    bool play = false;
    juce::Rectangle<int> crop;      // in design coordinates; empty for the whole window
};

// The position in this list becomes the curve picker's selected index in start.
const juce::StringArray curveNames { "stereo", "mid", "side" };

const char* usage = "usage: morvane-screenshot [output.png] [--multichannel] [--layout stereo|mono|mono-sc|5.1]\n"
                    "                          [--about] [--hide-controls] [--components-only] [--scale factor]\n"
                    "                          [--wait ms] [--preset NAME] [--curve stereo|mid|side]\n"
                    "                          [--set ID=VALUE]... [--play] [--crop x,y,w,h]\n";

// "x,y,w,h" with a positive size, or nothing.
juce::Rectangle<int> parseCrop (const juce::String& text)
{
    const auto parts = juce::StringArray::fromTokens (text, ",", "");
    if (parts.size() != 4)
        return {};

    const juce::Rectangle<int> area { parts[0].getIntValue(), parts[1].getIntValue(), parts[2].getIntValue(), parts[3].getIntValue() };
    // A zero or negative width or height gives an empty rectangle, which means the whole window,
    // as in Options.
    return area.getWidth() > 0 && area.getHeight() > 0 ? area : juce::Rectangle<int>();
}

bool parseArguments (const juce::StringArray& args, Options& options)
{
    // An option that takes a value consumes the next argument only when every check passes;
    // otherwise it falls through to the final branch and fails, so "--curve left" prints the
    // usage.
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto hasValue = i + 1 < args.size();

        if (arg == "--multichannel")
            options.edition = Edition::MultiChannel;
        else if (arg == "--layout" && hasValue)
            options.layout = args[++i];
        else if (arg == "--about")
            options.showAbout = true;
        else if (arg == "--hide-controls")
            options.hideTopControls = true;
        else if (arg == "--components-only")
            options.componentsOnly = true;
        else if (arg == "--scale" && hasValue)
            options.scale = static_cast<float> (args[++i].getDoubleValue());
        else if (arg == "--wait" && hasValue)
            options.waitMs = juce::jmax (100, args[++i].getIntValue());
        else if (arg == "--preset" && hasValue)
            options.preset = args[++i];
        else if (arg == "--curve" && hasValue && curveNames.contains (args[i + 1]))
            options.curve = curveNames.indexOf (args[++i]);
        else if (arg == "--set" && hasValue && args[i + 1].containsChar ('='))
        {
            const auto setting = args[++i];
            // Only the first '=' splits, so "ID=a=b" sets value "a=b"; a later --set for the same
            // ID replaces the earlier one.
            options.settings.set (setting.upToFirstOccurrenceOf ("=", false, false), setting.fromFirstOccurrenceOf ("=", false, false));
        }
        else if (arg == "--play")
            options.play = true;
        else if (arg == "--crop" && hasValue && ! parseCrop (args[i + 1]).isEmpty())
            options.crop = parseCrop (args[++i]);
        else if (! arg.startsWith ("-"))
            options.output = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
        else
            return false;
    }

    return true;
}

bool applyLayout (TalvoraAudioProcessor& processor, const juce::String& name)
{
    using Set = juce::AudioChannelSet;
    juce::AudioProcessor::BusesLayout layout;

    if (name == "stereo")
        layout.inputBuses = { Set::stereo(), Set::disabled() };
    else if (name == "mono")
        layout.inputBuses = { Set::mono(), Set::disabled() };
    else if (name == "mono-sc")
        layout.inputBuses = { Set::mono(), Set::mono() };
    else if (name == "5.1")
        layout.inputBuses = { Set::create5point1() };
    else
        return false;

    // The output mirrors the first input bus; the result of setBusesLayout is returned, so a
    // layout the edition refuses makes start fail.
    layout.outputBuses = { layout.inputBuses.getReference (0) };
    return processor.setBusesLayout (layout);
}

/**
    What the window shows. The read runs on the render thread before the next frame is drawn,
    when the back buffer still holds the last composited frame (OpenGL layers and components).
*/
juce::Image readLastFrame (juce::Component& editor)
{
    auto* context = juce::OpenGLContext::getContextAttachedTo (editor);
    // An empty image makes timerCallback fall back to painting the components.
    if (context == nullptr || ! context->isAttached())
        return {};

    // The read is in physical pixels: an 800 x 500 editor on a display with scale 2 gives 1600 x
    // 1000.
    const auto scale = juce::Desktop::getInstance().getDisplays().getDisplayForRect (editor.getScreenBounds())->scale;
    const auto width = juce::roundToInt (editor.getWidth() * scale);
    const auto height = juce::roundToInt (editor.getHeight() * scale);
    // Four bytes per pixel match GL_RGBA, and the pack alignment of 1 keeps rows tightly packed,
    // so each row starts at a multiple of width * 4.
    std::vector<juce::uint8> pixels (static_cast<size_t> (width * height * 4));

    context->executeOnGLThread ([&] (juce::OpenGLContext&)
                                {
                                    using namespace juce::gl;
                                    glReadBuffer (GL_BACK);
                                    glPixelStorei (GL_PACK_ALIGNMENT, 1);
                                    glReadPixels (0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
                                },
                                true);

    juce::Image image (juce::Image::RGB, width, height, false);
    for (int y = 0; y < height; ++y)
    {
        // OpenGL returns rows from the bottom up, so row y of the image comes from row height - 1
        // - y of the buffer.
        const auto* row = pixels.data() + static_cast<size_t> ((height - 1 - y) * width * 4);
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour (row[x * 4], row[x * 4 + 1], row[x * 4 + 2]));
    }

    return image;
}

/** Without OpenGL: the components painted over black, as the renderer's clear colour would be. */
juce::Image paintComponents (juce::Component& editor)
{
    juce::Image image (juce::Image::RGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    g.drawImageAt (editor.createComponentSnapshot (editor.getLocalBounds(), true), 0, 0);
    return image;
}

class ScreenshotSession : private juce::Timer
{
public:
    // The processor is built from options.edition, which works because options is declared before
    // processor and so is initialised first.
    explicit ScreenshotSession (Options optionsToUse) : options (std::move (optionsToUse)), processor (options.edition, TalvoraAudioProcessorEditor::create) {}

    // Layout, preset and parameter settings are applied before prepareToPlay and before the editor
    // exists, so the editor opens on the final state; the first failure returns false and main
    // never starts the dispatch loop.
    bool start()
    {
        if (! applyLayout (processor, options.layout))
        {
            std::cerr << "unsupported layout for this edition: " << options.layout << "\n";
            return false;
        }

        if (options.preset.isNotEmpty())
        {
            if (const auto loaded = processor.getPresets().loadPreset (options.preset); loaded.failed())
            {
                std::cerr << loaded.getErrorMessage() << "\n";
                return false;
            }
        }

        for (const auto& id : options.settings.getAllKeys())
        {
            auto* parameter = processor.getParameters().getParameter (id);
            if (parameter == nullptr)
            {
                std::cerr << "no parameter " << id << "\n";
                return false;
            }
            // Values are given in plain units and converted to the normalised range the parameter
            // takes.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (options.settings[id].getFloatValue()));
        }

        processor.prepareToPlay (48000.0, 512);
        processor.setEditorScale (options.scale); // as a restored session would
        editor.reset (processor.createEditorIfNeeded());

        window = std::make_unique<juce::DocumentWindow> (processor.getName(), juce::Colours::black, 0);
        window->setUsingNativeTitleBar (true);
        // The window does not own the editor, which stays with the unique_ptr; passing true sizes
        // the window to the editor.
        window->setContentNonOwned (editor.get(), true);
        window->setTopLeftPosition (60, 60);
        window->setVisible (true);

        // Clicks come after the window is visible because clickChild needs the window's peer.
        if (options.showAbout)
            clickChild ("aboutLink");
        if (options.hideTopControls)
            clickChild ("topControlsToggle");
        // The picker is set only when the component with that ID is an IOSPicker.
        if (auto* picker = dynamic_cast<IOSPicker*> (editor->findChildWithID ("curveModePicker")))
            picker->setSelectedIndex (options.curve, true);

        if (options.play)
            player.startTimer (10);

        startTimer (options.waitMs);
        return true;
    }

    // Timers stop first so no callback touches parts being torn down; the window lets go of the
    // editor before it is destroyed, and the processor is told before the editor is deleted.
    ~ScreenshotSession() override
    {
        stopTimer();
        player.stopTimer();
        if (window != nullptr)
            window->clearContentComponent();
        window.reset();
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    bool succeeded() const noexcept { return written; }

private:
    /** Clicks a part of the editor the way the window system would. */
    void clickChild (const juce::String& componentID)
    {
        auto* target = editor->findChildWithID (componentID);
        auto* peer = window->getPeer();
        if (target == nullptr || peer == nullptr)
            return;

        const auto position = window->getLocalPoint (target, target->getLocalBounds().getCentre().toFloat());
        const auto now = juce::Time::currentTimeMillis();

        // A press and then a release at the same point and time reaches the editor as one click.
        for (const auto buttons : { juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::noModifiers })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys (buttons),
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now);
    }

    void timerCallback() override
    {
        stopTimer();

        // componentsOnly skips the OpenGL read; an invalid read also falls back to painting the
        // components.
        auto image = options.componentsOnly ? juce::Image() : readLastFrame (*editor);
        if (! image.isValid())
            image = paintComponents (*editor);

        if (! options.crop.isEmpty())
            image = image.getClippedImage (options.crop * options.scale);

        // The old file is deleted first because juce::FileOutputStream writes after any existing
        // content.
        options.output.deleteFile();
        juce::FileOutputStream stream (options.output);
        juce::PNGImageFormat png;
        written = stream.openedOk() && png.writeImageToStream (image, stream);

        std::cout << (written ? "wrote " : "could not write ") << options.output.getFullPathName() << "\n";
        // The dispatch loop in main stops whether or not the file was written.
        juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    /** Plays noise whose level swells and falls through the processor, as a host would, so that meters move. */
    struct Player : juce::Timer
    {
        explicit Player (TalvoraAudioProcessor& p) : processor (p) {}

        void timerCallback() override
        {
            juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels(), 480);
            juce::MidiBuffer midi;
            // The peak follows 0.2 + 0.8 * |sin(0.02 n)| between 0.2 and 1.0; one swell lasts pi /
            // 0.02, about 157 blocks or 1.6 s at 10 ms ticks.
            const auto peak = 0.2f + 0.8f * std::abs (std::sin (static_cast<float> (blocks++) * 0.02f));

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (c, i, peak * (random.nextFloat() * 2.0f - 1.0f));

            processor.processBlock (buffer, midi);
        }

        TalvoraAudioProcessor& processor;
        // The fixed seed gives the same noise on every run.
        juce::Random random { 1 };
        int blocks = 0;
    };

    Options options;
    TalvoraAudioProcessor processor;
    Player player { processor };
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
    bool written = false;
};
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    Options options;
    if (! parseArguments (args, options))
    {
        std::cerr << usage;
        return 2;
    }

    // The GUI is initialised only after the arguments parse, so a usage error exits with code 2
    // without starting it.
    const juce::ScopedJuceInitialiser_GUI gui;
    auto succeeded = false;

    {
        // The inner scope destroys the session, its window and its editor while the GUI
        // initialiser is still alive.
        ScreenshotSession session (options);
        if (session.start())
        {
            juce::MessageManager::getInstance()->runDispatchLoop();
            succeeded = session.succeeded();
        }
    }

    // Exit code 0 when the PNG was written, and 1 when start failed or the write failed.
    return succeeded ? 0 : 1;
}
