#include "EditorGLRenderer.h"

#include "../curveeditor/CurveEditor.h"
#include "../processor/ParameterIds.h"
#include "../processor/PluginProcessor.h"
#include "../ui/Theme.h"
#include "BackgroundGL.h"
#include "GainChangeGL.h"
#include "GainChangeMeter.h"
#include "GLHelpers.h"

using namespace juce::gl;

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

// The feed slots that get a live cursor on the Stereo curve, in drawing order.
constexpr std::array<FeedSlot, 4> asymmetricCursorSlots { FeedSlot::PosL, FeedSlot::NegL, FeedSlot::PosR, FeedSlot::NegR };
constexpr std::array<FeedSlot, 2> symmetricCursorSlots { FeedSlot::L, FeedSlot::R };

// The curve editors are given in this order.
constexpr std::array<CurveMode, 3> curveModes { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side };
} // namespace

void EditorGLRenderer::BoundsMirror::store (const juce::Component& component) noexcept
{
    x.store (component.getX(), relaxed);
    y.store (component.getY(), relaxed);
    width.store (component.getWidth(), relaxed);
    height.store (component.getHeight(), relaxed);
    visible.store (component.isVisible(), relaxed);
}

juce::Rectangle<int> EditorGLRenderer::BoundsMirror::bounds() const noexcept
{
    return { x.load (relaxed), y.load (relaxed), width.load (relaxed), height.load (relaxed) };
}

EditorGLRenderer::EditorGLRenderer (juce::Component& editorToDraw, juce::OpenGLContext& contextToUse,
                                    TalvoraAudioProcessor& processorToRead, BackgroundGL& backgroundRenderer,
                                    GainChangeMeter& gainMeter, GainChangeGL& gainMeterRenderer,
                                    CurveEditor& stereoEditor, CurveEditor& midEditor, CurveEditor& sideEditor)
    : editor (editorToDraw),
      context (contextToUse),
      processor (processorToRead),
      background (backgroundRenderer),
      meter (gainMeter),
      meterRenderer (gainMeterRenderer),
      curveEditors { &stereoEditor, &midEditor, &sideEditor }
{
    editor.addComponentListener (this);
    meter.addComponentListener (this);

    for (auto* curveEditor : curveEditors)
        curveEditor->addComponentListener (this);

    mirror (editor);
    mirror (meter);

    for (auto* curveEditor : curveEditors)
        mirror (*curveEditor);
}

EditorGLRenderer::~EditorGLRenderer()
{
    for (auto* curveEditor : curveEditors)
        curveEditor->removeComponentListener (this);

    meter.removeComponentListener (this);
    editor.removeComponentListener (this);
}

void EditorGLRenderer::componentMovedOrResized (juce::Component& component, bool, bool)
{
    mirror (component);
}

void EditorGLRenderer::componentVisibilityChanged (juce::Component& component)
{
    mirror (component);
}

void EditorGLRenderer::mirror (juce::Component& component) noexcept
{
    if (&component == &editor)
        editorBounds.store (component);
    else if (&component == &meter)
        meterBounds.store (component);

    for (size_t i = 0; i < curveEditors.size(); ++i)
        if (&component == curveEditors[i])
            curveEditorBounds[i].store (component);
}

void EditorGLRenderer::newOpenGLContextCreated()
{
    background.initialise (context);
    meterRenderer.initialise (context);

    for (auto* curveEditor : curveEditors)
        curveEditor->history.initialise (context);

    for (auto* curveEditor : curveEditors)
        curveEditor->fill.initialise (context);
}

void EditorGLRenderer::openGLContextClosing()
{
    background.release();
    meterRenderer.release();

    for (auto* curveEditor : curveEditors)
        curveEditor->history.release();

    for (auto* curveEditor : curveEditors)
        curveEditor->fill.release();
}

void EditorGLRenderer::renderOpenGL()
{
    const auto scale = context.getRenderingScale();
    const auto editorArea = glhelpers::toFramebuffer (editorBounds.bounds().withZeroOrigin(), scale);
    const auto width = editorArea.getWidth();
    const auto height = editorArea.getHeight();

    glViewport (0, 0, width, height);
    glDisable (GL_DEPTH_TEST);
    glDisable (GL_CULL_FACE);
    glDisable (GL_SCISSOR_TEST);
    glClearColor (0.0f, 0.0f, 0.0f, 1.0f);
    glClear (GL_COLOR_BUFFER_BIT);

    background.setViewport (width, height);
    background.render (ui::THEME_WarmCurrent.backgroundTop, ui::THEME_WarmCurrent.backgroundBottom);

    const auto partScale = scale * static_cast<double> (layoutScale.load (relaxed));
    const auto reading = meter.getReading();
    renderMeter (reading, width, height, partScale);
    renderCurveArea (reading, width, height, partScale);
}

void EditorGLRenderer::renderMeter (const GainChangeMeter::Reading& reading, int width, int height, double scale)
{
    meterRenderer.setViewport (width, height);

    const auto meterArea = meterBounds.bounds();
    const auto layout = GainChangeMeter::computeLayout (meterArea.getWidth(), meterArea.getHeight(), reading.channelCount);

    std::array<juce::Rectangle<int>, GainChangeMeter::maxBars> bars;

    for (size_t i = 0; i < bars.size(); ++i)
        bars[i] = glhelpers::toFramebuffer (layout.bars[i] + meterArea.getPosition(), scale);

    meterRenderer.render (glhelpers::toFramebuffer (meterArea, scale), bars, reading);
}

void EditorGLRenderer::renderCurveArea (const GainChangeMeter::Reading& reading, int width, int height, double scale)
{
    // The mode selector keeps exactly one curve editor visible; hidden ones cost nothing.
    for (size_t i = 0; i < curveEditors.size(); ++i)
    {
        if (! curveEditorBounds[i].visible.load (relaxed))
            continue;

        auto& curveEditor = *curveEditors[i];
        const auto area = glhelpers::toFramebuffer (curveEditorBounds[i].bounds(), scale);

        glhelpers::enableScissor (area, height);

        curveEditor.history.setViewport (width, height);
        curveEditor.history.render (area);

        curveEditor.fill.setViewport (width, height);
        curveEditor.fill.renderStatic (area);
        renderLiveCursors (curveEditor.fill, curveModes[i], reading, area);

        glDisable (GL_SCISSOR_TEST);
        return;
    }
}

void EditorGLRenderer::renderLiveCursors (CurveFillGL& fill, CurveMode mode, const GainChangeMeter::Reading& reading,
                                          juce::Rectangle<int> area)
{
    const auto& feed = processor.getAnalysisFeed();
    const auto cursorAt = [&] (FeedSlot slot)
    {
        fill.renderLive (area, WaveHistoryGL::levelToDb (feed.envLevel (slot)), juce::Colours::white, 1.0f);
    };

    switch (mode)
    {
        case CurveMode::Mid: cursorAt (FeedSlot::Mid); return;
        case CurveMode::Side: cursorAt (FeedSlot::Side); return;
        case CurveMode::Stereo: break;
    }

    const auto channels = static_cast<size_t> (juce::jlimit (0, 2, reading.channelCount));

    if (reading.asymmetric)
    {
        for (size_t i = 0; i < 2 * channels; ++i)
            cursorAt (asymmetricCursorSlots[i]);
    }
    else
    {
        for (size_t i = 0; i < channels; ++i)
            cursorAt (symmetricCursorSlots[i]);
    }
}
