#pragma once

#include "../curveeditor/CurveEditor.h"
#include "../display/LevelHistory.h"
#include "../gl/EditorGLRenderer.h"
#include "../processor/PluginProcessor.h"
#include "../ui/ClickableLabel.h"
#include "../ui/IOSPicker.h"
#include "../ui/RoundUiToggleButton.h"
#include "AboutComponent.h"
#include "CompareBar.h"
#include "EditHistory.h"
#include "GainChangeMeter.h"
#include "GainReadouts.h"
#include "LevelMeters.h"
#include "ListenIndicator.h"
#include "LoudnessBar.h"
#include "PollPacer.h"
#include "PresetBar.h"
#include "RenderFeed.h"
#include "TopControls.h"

#include <juce_opengl/juce_opengl.h>

/**
    The plug-in window: three curve editors on the left, the gain-change meter and the In and
    Out level meters on the right, and the block of parameter controls over the top-left of
    the curve area. It renders its
    own OpenGL context. On the display's refresh it polls everything that changes without
    telling the window (channel layout, analysis feed, history, curves published elsewhere,
    preset name) and asks for a frame when the picture would differ; see PollPacer.

    Every part is laid out in design coordinates (1046 x 800) and scaled by one transform, so
    the host or the user can resize the window between 50 % and 200 % with its proportions kept.
*/
class TalvoraAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::OpenGLRenderer
{
public:
    explicit TalvoraAudioProcessorEditor (TalvoraAudioProcessor& processorToEdit);
    ~TalvoraAudioProcessorEditor() override;

    /** The processor's editor factory: the plug-in entry hands it to each processor it makes. */
    static juce::AudioProcessorEditor* create (TalvoraAudioProcessor& processorToEdit);

    void paint (juce::Graphics&) override {}
    void resized() override;

    /** Page Up and Page Down load the previous and next preset; other keys go on to the history. */
    bool keyPressed (const juce::KeyPress& key) override;
    void parentHierarchyChanged() override;

    /** Polls every source once, whether due or not; see the class description. */
    void poll();

    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    /** Shows or hides every parameter control, caption and panel; does not re-lay out. */
    void setTopControlsVisible (bool shouldShow);

    /** Applies the channel layout to the layout-dependent controls, re-laying out if asked. */
    void updateChannelDependentVisibility (bool relayout);

    bool areTopControlsVisible() const noexcept { return topControlsVisible; }
    bool isAboutVisible() const noexcept { return aboutVisible; }

    /** The factor of the design size that the window shows. */
    float getLayoutScale() const noexcept { return layoutScale; }

    const EditorGLRenderer& getGLRenderer() const noexcept { return glRenderer; }
    EditorGLRenderer& getGLRenderer() noexcept { return glRenderer; }

    /** The level history of a curve, as the renderer draws it. */
    const LevelHistory& getLevelHistory (CurveMode mode) const noexcept { return histories[static_cast<size_t> (mode)]; }

    /** Records one sample of the analysis feed in the visible curve's history, as the poll does
        once per push interval. */
    void pushHistorySample();

private:
    /** Tells the editor about every mouse event in the window. */
    struct InputWatch : juce::MouseListener
    {
        explicit InputWatch (std::function<void()> callback) : onInput (std::move (callback)) {}

        void mouseMove (const juce::MouseEvent&) override { onInput(); }
        void mouseDown (const juce::MouseEvent&) override { onInput(); }
        void mouseDrag (const juce::MouseEvent&) override { onInput(); }
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { onInput(); }

        std::function<void()> onInput;
    };

    /** Hands the editor the keys that its window gets while nothing inside has the focus: when
        the window manager has just activated the window, or a host passes keys on to the window
        it embeds the editor in. Keys that went through the editor already are not sent again. */
    struct WindowKeys : juce::KeyListener
    {
        WindowKeys (juce::Component& editorToServe, std::function<bool (const juce::KeyPress&)> handler)
            : editor (editorToServe), handle (std::move (handler)) {}

        ~WindowKeys() override { listenTo (nullptr); }

        void listenTo (juce::Component* newWindow)
        {
            if (window != nullptr)
                window->removeKeyListener (this);

            window = newWindow;

            if (window != nullptr)
                window->addKeyListener (this);
        }

        bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override
        {
            return origin != &editor && ! editor.isParentOf (origin) && handle (key);
        }

        juce::Component& editor;
        std::function<bool (const juce::KeyPress&)> handle;
        juce::Component::SafePointer<juce::Component> window;
    };

    ChannelFlags currentChannelFlags() const;

    void pollIfDue();
    bool pollSources (double nowMs);
    bool followChannelLayout();
    void pushHistory (double nowMs);

    void addCurveArea();
    void addTopControlsToggle();
    void addCurveModePicker();
    void addAboutPanelAndLink();
    void nameChildren();
    void makeResizable();

    void selectCurve (int index);
    bool markActiveCurves();
    void toggleTopControlsFromCurve();
    void toggleAbout();
    void closeAbout();

    void applyLayoutScale();
    void layOutParts();

    std::array<CurveEditor*, 3> curveEditors() noexcept { return { &stereoEditor, &midEditor, &sideEditor }; }
    std::array<juce::Component*, 15> scaledParts() noexcept;

    TalvoraAudioProcessor& audioProcessor;
    const RenderFeed renderFeed { audioProcessor };
    EditHistory editHistory { audioProcessor };
    juce::OpenGLContext openGLContext;
    GainChangeMeter gainMeter;
    GainReadouts gainReadouts;
    LevelMeters levelMeters { audioProcessor.getLevelMeterFeed(), [this] { return audioProcessor.getMainBusNumOutputChannels(); } };
    CurveEditor stereoEditor, midEditor, sideEditor;

    // Indexed by CurveMode.
    std::array<LevelHistory, 3> histories { { LevelHistory (CurveMode::Stereo), LevelHistory (CurveMode::Mid), LevelHistory (CurveMode::Side) } };

    EditorGLRenderer glRenderer { *this, openGLContext, renderFeed.feed, { gainMeter, gainMeter.getModel() },
                                  { levelMeters, levelMeters.getModel() },
                                  { { { stereoEditor, histories[0], stereoEditor.getDisplayedCurve() },
                                      { midEditor, histories[1], midEditor.getDisplayedCurve() },
                                      { sideEditor, histories[2], sideEditor.getDisplayedCurve() } } } };

    TopControls topControls;
    RoundUiToggleButton topControlsToggle;
    bool topControlsVisible = true;
    IOSPicker curveModePicker;
    ListenIndicator listenIndicator;
    std::array<bool, 3> activeCurves {};

    ChannelFlags lastChannels;
    PollPacer pollPacer { juce::Time::getMillisecondCounterHiRes() };
    double lastHistoryPushMs = juce::Time::getMillisecondCounterHiRes();
    double lastPresetRefreshMs = 0.0;
    InputWatch inputWatch { [this] { pollPacer.noteActivity (juce::Time::getMillisecondCounterHiRes()); } };
    WindowKeys windowKeys { *this, [this] (const juce::KeyPress& key) { return editHistory.keyPressed (key, this) || keyPressed (key); } };
    juce::VBlankAttachment refreshAttachment { this, [this] { pollIfDue(); } };

    PresetBar presetBar { audioProcessor.getPresets() };
    CompareBar compareBar { audioProcessor.getCompareSlots() };
    LoudnessBar loudnessBar { audioProcessor };

    ClickableLabel aboutLink;
    AboutComponent about;
    bool aboutVisible = false;

    float layoutScale = EditorScale::standard;

    juce::TooltipWindow tooltipWindow { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvoraAudioProcessorEditor)
};
