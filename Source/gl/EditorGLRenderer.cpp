#include "EditorGLRenderer.h"

#include "../ui/Theme.h"
#include "GLHelpers.h"

#include <ctime>
#include <tuple>

using namespace juce::gl;

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

// The curve areas are given in this order.
constexpr std::array<CurveMode, 3> curveModes { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side };

// With a software rasteriser every pixel of a frame costs CPU time: our layers, and then the
// framework's composite of the components over the whole window, which costs about as much
// again (measured at 950 x 800). Frames asked for by changing values are spaced to this many
// times the CPU time the last frame's layers took, so drawing stays near a fifth of a core.
constexpr double softwareFrameSpacing = 10.0;

bool isSoftwareRasteriser (const GLubyte* rendererName)
{
    const auto name = juce::String (reinterpret_cast<const char*> (rendererName)).toLowerCase();
    return name.contains ("llvmpipe") || name.contains ("softpipe") || name.contains ("software") || name.contains ("swiftshader");
}

/** True when two framebuffer rectangles tile the whole viewport without overlapping. */
bool tileViewport (juce::Rectangle<int> a, juce::Rectangle<int> b, int width, int height) noexcept
{
    const auto areaOf = [] (juce::Rectangle<int> r) { return static_cast<juce::int64> (r.getWidth()) * r.getHeight(); };

    return a.getUnion (b) == juce::Rectangle<int> (width, height) && ! a.intersects (b)
        && areaOf (a) + areaOf (b) == static_cast<juce::int64> (width) * height;
}
} // namespace

bool EditorGLRenderer::FrameInputs::operator== (const FrameInputs& other) const noexcept
{
    const auto meterValues = [] (const GainChangeModel::Reading& r)
    { return std::tie (r.barDb, r.positiveDb, r.negativeDb, r.scaleDb, r.channelCount, r.asymmetric); };

    return meterValues (meter) == meterValues (other.meter)
        && std::tie (cursorDb, visibleCurve, historyVersion, curveVersion, viewMinDb, viewMaxDb)
               == std::tie (other.cursorDb, other.visibleCurve, other.historyVersion, other.curveVersion, other.viewMinDb, other.viewMaxDb);
}

EditorGLRenderer::CursorSlots EditorGLRenderer::cursorSlots (CurveMode mode, const GainChangeModel::Reading& reading) noexcept
{
    switch (mode)
    {
        case CurveMode::Mid: return { { FeedSlot::Mid }, 1 };
        case CurveMode::Side: return { { FeedSlot::Side }, 1 };
        case CurveMode::Stereo: break;
    }

    const auto channels = static_cast<size_t> (juce::jlimit (0, 2, reading.channelCount));

    if (reading.asymmetric)
        return { { FeedSlot::PosL, FeedSlot::NegL, FeedSlot::PosR, FeedSlot::NegR }, 2 * channels };

    return { { FeedSlot::L, FeedSlot::R }, channels };
}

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

EditorGLRenderer::EditorGLRenderer (juce::Component& editorToDraw, juce::OpenGLContext& contextToUse, const AnalysisFeed& feedToRead,
                                    juce::Component& gainMeter, const GainChangeModel& gainMeterModel,
                                    const std::array<CurveArea, 3>& curvesToDraw)
    : editor (editorToDraw),
      context (contextToUse),
      feed (feedToRead),
      meter (gainMeter),
      meterModel (gainMeterModel),
      curveAreas (curvesToDraw),
      histories { { WaveHistoryGL (curvesToDraw[0].history), WaveHistoryGL (curvesToDraw[1].history), WaveHistoryGL (curvesToDraw[2].history) } },
      fills { { CurveFillGL (curvesToDraw[0].curve), CurveFillGL (curvesToDraw[1].curve), CurveFillGL (curvesToDraw[2].curve) } }
{
    editor.addComponentListener (this);
    meter.addComponentListener (this);

    for (auto& area : curveAreas)
        area.component.addComponentListener (this);

    mirror (editor);
    mirror (meter);

    for (auto& area : curveAreas)
        mirror (area.component);
}

EditorGLRenderer::~EditorGLRenderer()
{
    for (auto& area : curveAreas)
        area.component.removeComponentListener (this);

    meter.removeComponentListener (this);
    editor.removeComponentListener (this);
}

int EditorGLRenderer::visibleCurveIndex() const noexcept
{
    // The mode selector keeps exactly one curve editor visible.
    for (size_t i = 0; i < curveEditorBounds.size(); ++i)
        if (curveEditorBounds[i].visible.load (relaxed))
            return static_cast<int> (i);

    return -1;
}

EditorGLRenderer::FrameInputs EditorGLRenderer::captureInputs() const
{
    FrameInputs inputs;
    inputs.meter = meterModel.getReading();
    inputs.visibleCurve = visibleCurveIndex();

    if (inputs.visibleCurve < 0)
        return inputs;

    const auto index = static_cast<size_t> (inputs.visibleCurve);
    const auto& area = curveAreas[index];
    const auto cursors = cursorSlots (curveModes[index], inputs.meter);

    for (size_t i = 0; i < cursors.count; ++i)
        inputs.cursorDb[i] = LevelHistory::levelToDb (feed.envLevel (cursors.slots[i]));

    inputs.historyVersion = area.history.getPictureVersion();
    inputs.curveVersion = area.curve.getCurveVersion();
    inputs.viewMinDb = area.curve.view.minDb();
    inputs.viewMaxDb = area.curve.view.maxDb();
    return inputs;
}

bool EditorGLRenderer::requestFrameIfChanged()
{
    const auto inputs = captureInputs();

    if (inputs == lastRequested)
        return false;

    // A frame still to be drawn will show the latest values anyway; asking again would only
    // queue frames back to back when drawing takes longer than the poll interval.
    if (frameRequested.load (relaxed))
        return true;

    const auto now = juce::Time::getMillisecondCounterHiRes();

    if (softwareRasteriser.load (relaxed) && now - lastRequestMs < softwareFrameSpacing * lastFrameCpuMs.load (relaxed))
        return true;

    lastRequested = inputs;
    lastRequestMs = now;
    frameRequested.store (true, relaxed);
    context.triggerRepaint();
    return true;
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

    for (size_t i = 0; i < curveAreas.size(); ++i)
        if (&component == &curveAreas[i].component)
            curveEditorBounds[i].store (component);
}

void EditorGLRenderer::newOpenGLContextCreated()
{
    softwareRasteriser.store (isSoftwareRasteriser (glGetString (GL_RENDERER)), relaxed);
    background.initialise (context);
    meterRenderer.initialise (context);

    for (auto& history : histories)
        history.initialise (context);

    for (auto& fill : fills)
        fill.initialise (context);
}

void EditorGLRenderer::openGLContextClosing()
{
    background.release();
    meterRenderer.release();

    for (auto& history : histories)
        history.release();

    for (auto& fill : fills)
        fill.release();
}

void EditorGLRenderer::renderOpenGL()
{
    const auto cpuAtStart = std::clock();
    const auto scale = context.getRenderingScale();
    const auto editorArea = glhelpers::toFramebuffer (editorBounds.bounds().withZeroOrigin(), scale);
    const auto width = editorArea.getWidth();
    const auto height = editorArea.getHeight();

    glViewport (0, 0, width, height);
    glDisable (GL_DEPTH_TEST);
    glDisable (GL_CULL_FACE);
    glDisable (GL_SCISSOR_TEST);

    // The meter and the curve area keep design-size bounds, drawn at the editor's layout scale.
    // Both are opaque; the clear and the gradient are only needed where they leave part of the
    // window uncovered (a software rasteriser pays for a clear like for any other pass).
    const auto partScale = scale * static_cast<double> (layoutScale.load (relaxed));
    const auto visible = visibleCurveIndex();
    const auto curveArea = visible < 0 ? juce::Rectangle<int>()
                                       : glhelpers::toFramebuffer (curveEditorBounds[static_cast<size_t> (visible)].bounds(), partScale);
    const auto meterArea = glhelpers::toFramebuffer (meterBounds.bounds(), partScale);
    const auto opaqueCurveArea = visible >= 0 && histories[static_cast<size_t> (visible)].isReady();

    if (! (opaqueCurveArea && meterRenderer.isActive() && tileViewport (curveArea, meterArea, width, height)))
    {
        glClearColor (0.0f, 0.0f, 0.0f, 1.0f);
        glClear (GL_COLOR_BUFFER_BIT);
        background.setViewport (width, height);
        background.render (ui::THEME_WarmCurrent.backgroundTop, ui::THEME_WarmCurrent.backgroundBottom);
    }

    const auto reading = meterModel.getReading();
    renderMeter (reading, width, height, partScale);

    if (visible >= 0)
        renderCurveArea (static_cast<size_t> (visible), curveArea, reading, width, height);

    // A software rasteriser would only finish the frame in the buffer swap; finishing it here
    // makes the process's CPU time over this call (its threads included) what the frame cost.
    // Work of other threads in the meantime only makes the spacing more generous.
    if (softwareRasteriser.load (relaxed))
    {
        glFinish();
        lastFrameCpuMs.store (1000.0 * static_cast<double> (std::clock() - cpuAtStart) / CLOCKS_PER_SEC, relaxed);
    }

    framesRendered.fetch_add (1, relaxed);
    frameRequested.store (false, relaxed);
}

void EditorGLRenderer::renderMeter (const GainChangeModel::Reading& reading, int width, int height, double scale)
{
    meterRenderer.setViewport (width, height);

    const auto meterArea = meterBounds.bounds();
    const auto layout = GainChangeModel::computeLayout (meterArea.getWidth(), meterArea.getHeight(), reading.channelCount);

    std::array<juce::Rectangle<int>, GainChangeModel::maxBars> bars;

    for (size_t i = 0; i < bars.size(); ++i)
        bars[i] = glhelpers::toFramebuffer (layout.bars[i] + meterArea.getPosition(), scale);

    meterRenderer.render (glhelpers::toFramebuffer (meterArea, scale), bars, reading);
}

void EditorGLRenderer::renderCurveArea (size_t index, juce::Rectangle<int> area, const GainChangeModel::Reading& reading,
                                        int width, int height)
{
    // Hidden curve editors cost nothing.
    auto& history = histories[index];
    auto& fill = fills[index];
    const auto& theme = ui::THEME_WarmCurrent;

    glhelpers::enableScissor (area, height);

    history.setViewport (width, height);
    history.render (area, curveAreas[index].curve.view, theme.backgroundTop, theme.backgroundBottom);

    fill.setViewport (width, height);
    fill.renderStatic (area);
    renderLiveCursors (fill, curveModes[index], reading, area);
    glDisable (GL_SCISSOR_TEST);
}

void EditorGLRenderer::renderLiveCursors (CurveFillGL& fill, CurveMode mode, const GainChangeModel::Reading& reading,
                                          juce::Rectangle<int> area)
{
    const auto cursors = cursorSlots (mode, reading);

    for (size_t i = 0; i < cursors.count; ++i)
        fill.renderLive (area, LevelHistory::levelToDb (feed.envLevel (cursors.slots[i])), juce::Colours::white, 1.0f);
}
