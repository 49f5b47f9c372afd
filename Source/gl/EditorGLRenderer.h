#pragma once

#include "../curve/CurveMode.h"
#include "GainChangeMeter.h"

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <atomic>

class BackgroundGL;
class CurveEditor;
class CurveFillGL;
class GainChangeGL;
class TalvoraAudioProcessor;

/**
    The body of the editor's three OpenGL renderer callbacks: creates, draws and releases
    the GPU objects of the background, the gain-change meter and the curve editors'
    histories and bands, in that order.

    The render thread never touches a component: the bounds and visibility it needs are
    mirrored here into relaxed atomics by component listeners on the message thread. The
    meter and the curve editors keep design-size bounds; they are drawn at the editor's layout
    scale. Build it on the message thread after the components it refers to, and destroy it
    before them (after the context has been detached).
*/
class EditorGLRenderer : private juce::ComponentListener
{
public:
    EditorGLRenderer (juce::Component& editor, juce::OpenGLContext& context, TalvoraAudioProcessor& processor,
                      BackgroundGL& background, GainChangeMeter& meter, GainChangeGL& meterRenderer,
                      CurveEditor& stereoEditor, CurveEditor& midEditor, CurveEditor& sideEditor);
    ~EditorGLRenderer() override;

    void newOpenGLContextCreated();
    void renderOpenGL();
    void openGLContextClosing();

    /** Message thread: the factor by which the editor scales the parts it lays out at design size. */
    void setLayoutScale (float scale) noexcept { layoutScale.store (scale, std::memory_order_relaxed); }

private:
    struct BoundsMirror
    {
        std::atomic<int> x { 0 }, y { 0 }, width { 0 }, height { 0 };
        std::atomic<bool> visible { false };

        void store (const juce::Component& component) noexcept;
        juce::Rectangle<int> bounds() const noexcept;
    };

    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged (juce::Component& component) override;
    void mirror (juce::Component& component) noexcept;

    void renderMeter (const GainChangeMeter::Reading& reading, int width, int height, double scale);
    void renderCurveArea (const GainChangeMeter::Reading& reading, int width, int height, double scale);
    void renderLiveCursors (CurveFillGL& fill, CurveMode mode, const GainChangeMeter::Reading& reading,
                            juce::Rectangle<int> area);

    juce::Component& editor;
    juce::OpenGLContext& context;
    TalvoraAudioProcessor& processor;
    BackgroundGL& background;
    GainChangeMeter& meter;
    GainChangeGL& meterRenderer;
    std::array<CurveEditor*, 3> curveEditors;

    BoundsMirror editorBounds, meterBounds;
    std::atomic<float> layoutScale { 1.0f };
    std::array<BoundsMirror, 3> curveEditorBounds;
};
