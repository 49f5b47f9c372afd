#pragma once

#include "curveeditor/CurveEditor.h"
#include "gl/BackgroundGL.h"
#include "gl/EditorGLRenderer.h"
#include "gl/GainChangeGL.h"
#include "gl/GainChangeMeter.h"

#include <atomic>

namespace gltest
{
/**
    A window laid out like the plug-in's editor (three curve editors in the left 800 x 800
    square, the meter in the strip on the right) whose OpenGL callbacks forward to an
    EditorGLRenderer, the way the editor's do. Counts heap allocations made while rendering.
*/
class TestEditor : public juce::Component,
                   private juce::OpenGLRenderer
{
public:
    explicit TestEditor (TalvoraAudioProcessor& processor);
    ~TestEditor() override;

    void resized() override;

    /** Shows one curve editor (0 Stereo, 1 Mid, 2 Side) and activates only its history. */
    void showCurve (int index);

    /** Heap allocations made inside renderOpenGL since the last reset. */
    static int allocationsWhileRendering() noexcept;
    static void resetAllocationCount() noexcept;

    juce::OpenGLContext context;
    BackgroundGL background;
    GainChangeMeter meter;
    GainChangeGL meterRenderer;
    CurveEditor stereoEditor, midEditor, sideEditor;
    EditorGLRenderer renderer;

private:
    void newOpenGLContextCreated() override { renderer.newOpenGLContextCreated(); }
    void renderOpenGL() override;
    void openGLContextClosing() override { renderer.openGLContextClosing(); }
};
} // namespace gltest
