#include "EditorGLRenderer.h"

#include "../ui/Theme.h"
#include "GLHelpers.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <tuple>

using namespace juce::gl;

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

// The curve areas are given in this order.
constexpr std::array<CurveMode, 3> curveModes { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side };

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

    return meterValues (meter) == meterValues (other.meter) && levels == other.levels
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

EditorGLRenderer::EditorGLRenderer (juce::Component& editorToDraw, juce::OpenGLContext& contextToUse, const AnalysisFeed& feedToRead,
                                    MeterArea<GainChangeModel> gainMeter, MeterArea<LevelMeterModel> levelMeters,
                                    const std::array<CurveArea, 3>& curvesToDraw)
    : editor (editorToDraw),
      context (contextToUse),
      feed (feedToRead),
      meter (gainMeter.component),
      meterModel (gainMeter.model),
      levelMeter (levelMeters.component),
      levelModel (levelMeters.model),
      curveAreas (curvesToDraw),
      histories { { WaveHistoryGL (curvesToDraw[0].history), WaveHistoryGL (curvesToDraw[1].history), WaveHistoryGL (curvesToDraw[2].history) } },
      fills { { CurveFillGL (curvesToDraw[0].curve), CurveFillGL (curvesToDraw[1].curve), CurveFillGL (curvesToDraw[2].curve) } },
      components (editorToDraw, [this] { context.triggerRepaint(); })
{
    editor.addComponentListener (this);
    meter.addComponentListener (this);
    levelMeter.addComponentListener (this);

    for (auto& area : curveAreas)
        area.component.addComponentListener (this);

    publishFrame();
}

EditorGLRenderer::~EditorGLRenderer()
{
    for (auto& area : curveAreas)
        area.component.removeComponentListener (this);

    levelMeter.removeComponentListener (this);
    meter.removeComponentListener (this);
    editor.removeComponentListener (this);
}

int EditorGLRenderer::visibleCurveIndex() const noexcept
{
    // The mode selector keeps exactly one curve editor visible.
    for (size_t i = 0; i < curveAreas.size(); ++i)
        if (curveAreas[i].component.isVisible())
            return static_cast<int> (i);

    return -1;
}

EditorGLRenderer::Frame EditorGLRenderer::captureFrame() const
{
    Frame next;
    next.meter = meterModel.getReading();
    next.levels = levelModel.getReading();
    next.editorArea = editor.getLocalBounds();
    next.meterArea = meter.getBounds();
    next.levelArea = levelMeter.getBounds();
    next.layoutScale = layoutScale;
    next.visibleCurve = visibleCurveIndex();

    if (next.visibleCurve < 0)
        return next;

    const auto& area = curveAreas[static_cast<size_t> (next.visibleCurve)];
    next.curveArea = area.component.getBounds();
    next.cursors = cursorLevels (next.visibleCurve, next.meter);
    next.historyVersion = area.history.getPictureVersion();
    next.curveVersion = area.curve.getCurveVersion();
    next.viewMinDb = area.curve.view.minDb();
    next.viewMaxDb = area.curve.view.maxDb();
    return next;
}

EditorGLRenderer::FrameInputs EditorGLRenderer::inputsOf (const Frame& next) const noexcept
{
    FrameInputs inputs;
    inputs.meter = next.meter;
    inputs.levels = next.levels;
    inputs.visibleCurve = next.visibleCurve;
    inputs.historyVersion = next.historyVersion;
    inputs.curveVersion = next.curveVersion;
    inputs.viewMinDb = next.viewMinDb;
    inputs.viewMaxDb = next.viewMaxDb;

    // A cursor whose glow reaches no band shows nothing wherever it moves.
    const auto shownFrom = cursorsShownFromDb.load (relaxed), shownTo = cursorsShownToDb.load (relaxed);

    for (size_t i = 0; i < next.cursors.count; ++i)
    {
        const auto db = next.cursors.db[i];
        inputs.cursorDb[i] = db >= shownFrom && db <= shownTo ? db : std::numeric_limits<float>::lowest();
    }

    return inputs;
}

// Until a frame is asked for that moves it, the history stays as the last requested frame showed it.
void EditorGLRenderer::publish (Frame next)
{
    next.historyVersion = lastRequested.historyVersion;
    frames.back() = next;
    frames.publish();
}

void EditorGLRenderer::takeFrame() noexcept
{
    if (frames.take())
        frame = frames.front();
}

void EditorGLRenderer::publishFrame()
{
    publish (captureFrame());
}

void EditorGLRenderer::setLayoutScale (float scale)
{
    layoutScale = scale;
    publishFrame();
}

bool EditorGLRenderer::requestFrameIfChanged (double nowMs)
{
    const auto next = captureFrame();
    auto changed = false;
    const auto due = frameDue (inputsOf (next), nowMs, changed);

    // The frame is in its slot before the render thread is woken to draw it.
    publish (next);

    if (due)
    {
        frameRequested.store (true, relaxed);
        context.triggerRepaint();
    }

    return changed;
}

bool EditorGLRenderer::frameDue (FrameInputs inputs, double now, bool& changed)
{
    const auto software = softwareRasteriser.load (relaxed);
    const auto historyMoved = inputs.historyVersion != lastRequested.historyVersion;

    // On a software rasteriser the history, the largest part to draw, keeps its own pace:
    // until it is due, frames show the one drawn last.
    if (software && historyMoved && ! pacer.historyDue (now, lastHistoryCpuMs.load (relaxed)))
        inputs.historyVersion = lastRequested.historyVersion;

    changed = historyMoved;

    if (inputs == lastRequested)
        return false;

    changed = true;

    // A frame still to be drawn will show the latest values anyway; asking again would only
    // queue frames back to back when drawing takes longer than the poll interval.
    if (frameRequested.load (relaxed))
        return false;

    if (software && ! pacer.frameDue (now))
        return false;

    pacer.take (now, lastFrameCpuMs.load (relaxed), inputs.historyVersion != lastRequested.historyVersion);
    lastRequested = inputs;
    return true;
}

EditorGLRenderer::FrameStats EditorGLRenderer::getFrameStats() const noexcept
{
    return { framesRendered.load (relaxed), curveAreaFramesRendered.load (relaxed), totalCpuMs.load (relaxed), curveAreaCpuMs.load (relaxed) };
}

void EditorGLRenderer::componentMovedOrResized (juce::Component&, bool, bool)
{
    publishFrame();
}

void EditorGLRenderer::componentVisibilityChanged (juce::Component&)
{
    publishFrame();
}

void EditorGLRenderer::newOpenGLContextCreated()
{
    softwareRasteriser.store (isSoftwareRasteriser (glGetString (GL_RENDERER)), relaxed);
    background.initialise (context);
    meterRenderer.initialise (context);
    levelRenderer.initialise (context);

    for (auto& history : histories)
        history.initialise (context);

    for (auto& fill : fills)
        fill.initialise (context);

    compositor.initialise (context);
}

void EditorGLRenderer::openGLContextClosing()
{
    background.release();
    meterRenderer.release();
    levelRenderer.release();

    for (auto& history : histories)
        history.release();

    for (auto& fill : fills)
        fill.release();

    compositor.release();
    markWidth = markHeight = 0;
    drawn = Drawn {};
}

EditorGLRenderer::FrameGeometry EditorGLRenderer::frameGeometry() const noexcept
{
    FrameGeometry geometry;
    const auto scale = context.getRenderingScale();
    const auto editorArea = glhelpers::toFramebuffer (frame.editorArea, scale);
    geometry.width = editorArea.getWidth();
    geometry.height = editorArea.getHeight();

    // The meters and the curve area keep design-size bounds, drawn at the editor's layout scale.
    // All are opaque; the clear and the gradient are only needed where they leave part of the
    // window uncovered (a software rasteriser pays for a clear like for any other pass).
    geometry.partScale = scale * static_cast<double> (frame.layoutScale);
    geometry.visibleCurve = frame.visibleCurve;
    const auto visible = static_cast<size_t> (std::max (geometry.visibleCurve, 0));

    if (geometry.visibleCurve >= 0)
        geometry.curveArea = glhelpers::toFramebuffer (frame.curveArea, geometry.partScale);

    geometry.meterArea = glhelpers::toFramebuffer (frame.meterArea, geometry.partScale);
    geometry.levelArea = glhelpers::toFramebuffer (frame.levelArea, geometry.partScale);
    const auto opaqueCurveArea = geometry.visibleCurve >= 0 && histories[visible].isReady();
    geometry.needsBackground = ! (opaqueCurveArea && meterRenderer.isActive()
                                  && tileViewport (geometry.curveArea, geometry.meterStrip(), geometry.width, geometry.height));
    return geometry;
}

EditorGLRenderer::CursorLevels EditorGLRenderer::cursorLevels (int visibleCurve, const GainChangeModel::Reading& reading) const noexcept
{
    CursorLevels levels;

    if (visibleCurve < 0)
        return levels;

    const auto cursors = cursorSlots (curveModes[static_cast<size_t> (visibleCurve)], reading);
    levels.count = cursors.count;

    for (size_t i = 0; i < cursors.count; ++i)
        levels.db[i] = LevelHistory::levelToDb (feed.envLevel (cursors.slots[i]));

    return levels;
}

void EditorGLRenderer::renderLayers()
{
    takeFrame();
    const auto geometry = frameGeometry();

    glViewport (0, 0, geometry.width, geometry.height);
    glDisable (GL_SCISSOR_TEST);

    if (geometry.visibleCurve >= 0)
    {
        const auto index = static_cast<size_t> (geometry.visibleCurve);
        histories[index].setViewport (geometry.width, geometry.height);
        histories[index].capture (geometry.curveArea, curveAreas[index].curve.view);
    }

    drawLayers (geometry, frame.cursors, { geometry.width, geometry.height });
}

void EditorGLRenderer::DirtyAreas::add (juce::Rectangle<int> area) noexcept
{
    if (area.isEmpty())
        return;

    // Every area costs a round of passes, so overlapping ones are drawn as one.
    for (size_t i = 0; i < count; ++i)
    {
        if (areas[i].intersects (area))
        {
            const auto merged = areas[i].getUnion (area);
            areas[i] = areas[--count];
            add (merged);
            return;
        }
    }

    // Past the capacity the last area takes it in, still overlapping none of the others.
    if (count < capacity)
        areas[count++] = area;
    else
        add (areas[--count].getUnion (area));
}

void EditorGLRenderer::renderOpenGL()
{
    const auto cpuAtStart = std::clock();
    takeFrame();
    const auto geometry = frameGeometry();
    const auto width = geometry.width, height = geometry.height;
    const juce::Rectangle<int> whole (width, height);
    DirtyAreas dirty;

    // What the last frame left in the window's buffer is reused only when it is known to be
    // still there; otherwise the frame is drawn whole.
    const auto kept = backBufferKept (width, height);

    if (! kept)
        drawn = Drawn {};

    const auto changes = compositor.upload (width, height);

    if (changes.all)
        dirty.add (whole);

    for (size_t i = 0; i < static_cast<size_t> (changes.count); ++i)
        dirty.add (changes.areas[i]);

    const auto historyDrawn = findChanges (geometry, dirty);

    for (size_t i = 0; i < dirty.count; ++i)
        dirty.areas[i] = dirty.areas[i].getIntersection (whole);

    compositor.prepare (dirty.areas.data(), dirty.count, width, height);
    glViewport (0, 0, width, height);
    glDisable (GL_DEPTH_TEST);
    glDisable (GL_CULL_FACE);
    glEnable (GL_SCISSOR_TEST);

    for (size_t i = 0; i < dirty.count; ++i)
    {
        const auto area = dirty.areas[i];

        if (area.isEmpty())
            continue;

        glScissor (area.getX(), height - area.getBottom(), area.getWidth(), area.getHeight());
        drawLayers (geometry, drawn.cursors, area);
    }

    glDisable (GL_SCISSOR_TEST);
    compositor.composite();

    if (softwareRasteriser.load (relaxed))
    {
        // The mark's pixel still holds the mark unless this frame drew over it.
        const auto markPixel = juce::Point<int> (width - 1, height - 1);
        const auto drawnOver = ! kept || std::any_of (dirty.areas.begin(), dirty.areas.begin() + static_cast<std::ptrdiff_t> (dirty.count),
                                                      [markPixel] (juce::Rectangle<int> area) { return area.contains (markPixel); });
        markBackBuffer (width, height, drawnOver);
    }

    // A software rasteriser would only finish the frame in the buffer swap; finishing it here
    // makes the process's CPU time over this call (its threads included) what the frame cost.
    // Work of other threads in the meantime only makes the spacing more generous.
    if (softwareRasteriser.load (relaxed))
    {
        glFinish();
        const auto cpuMs = 1000.0 * static_cast<double> (std::clock() - cpuAtStart) / CLOCKS_PER_SEC;
        (historyDrawn ? lastHistoryCpuMs : lastFrameCpuMs).store (cpuMs, relaxed);
        totalCpuMs.store (totalCpuMs.load (relaxed) + cpuMs, relaxed);

        if (historyDrawn)
            curveAreaCpuMs.store (curveAreaCpuMs.load (relaxed) + cpuMs, relaxed);
    }

    if (historyDrawn)
        curveAreaFramesRendered.fetch_add (1, relaxed);

    framesRendered.fetch_add (1, relaxed);
    frameRequested.store (false, relaxed);
}

bool EditorGLRenderer::findChanges (const FrameGeometry& geometry, DirtyAreas& dirty)
{
    auto refresh = drawn.visibleCurve != geometry.visibleCurve || drawn.curveArea != geometry.curveArea
                || drawn.meterArea != geometry.meterArea || drawn.levelArea != geometry.levelArea;

    if (refresh)
    {
        dirty.add ({ geometry.width, geometry.height });
    }
    else
    {
        addMeterChanges (geometry, dirty);
        addLevelChanges (geometry, dirty);
    }

    drawn.meter = frame.meter;
    drawn.levels = frame.levels;
    drawn.levelArea = geometry.levelArea;
    drawn.visibleCurve = geometry.visibleCurve;
    drawn.curveArea = geometry.curveArea;
    drawn.meterArea = geometry.meterArea;

    if (geometry.visibleCurve < 0)
    {
        drawn.cursors = {};
        return refresh;
    }

    const auto index = static_cast<size_t> (geometry.visibleCurve);
    const auto& models = curveAreas[index];
    auto& fill = fills[index];
    fill.updateTable();
    fill.setViewport (geometry.width, geometry.height);
    const auto shown = fill.cursorLevelsShown (geometry.curveArea);
    cursorsShownFromDb.store (shown.isEmpty() ? 1.0f : shown.getStart(), relaxed);
    cursorsShownToDb.store (shown.isEmpty() ? 0.0f : shown.getEnd(), relaxed);

    const auto wholeArea = refresh || frame.curveVersion != drawn.curveVersion || frame.viewMinDb != drawn.viewMinDb
                        || frame.viewMaxDb != drawn.viewMaxDb;
    refresh = wholeArea || frame.historyVersion != drawn.historyVersion;

    if (refresh)
    {
        // A new history changes only the columns its soft edges cross, now or before: left of
        // them every row is covered by each layer as it was, and right of them by none.
        histories[index].setViewport (geometry.width, geometry.height);
        const auto columns = histories[index].capture (geometry.curveArea, models.curve.view);
        dirty.add (wholeArea ? geometry.curveArea : geometry.curveArea.withLeft (columns.getStart()).withRight (columns.getEnd()));
        drawn.historyVersion = frame.historyVersion;
        drawn.curveVersion = frame.curveVersion;
        drawn.viewMinDb = frame.viewMinDb;
        drawn.viewMaxDb = frame.viewMaxDb;
    }

    // A cursor that moved is drawn anew, and erased where it was.
    const auto& cursors = frame.cursors;

    if (! refresh && cursors.count == drawn.cursors.count && cursors.db == drawn.cursors.db)
        return false;

    const auto addSlices = [&dirty] (const CurveFillGL::LiveSlices& slices)
    {
        for (size_t i = 0; i < slices.count; ++i)
            dirty.add (slices.areas[i]);
    };

    for (size_t i = 0; i < drawn.cursors.count; ++i)
        addSlices (drawn.cursorAreas[i]);

    for (size_t i = 0; i < cursors.count; ++i)
    {
        drawn.cursorAreas[i] = fill.liveSlices (geometry.curveArea, cursors.db[i]);
        addSlices (drawn.cursorAreas[i]);
    }

    drawn.cursors = cursors;
    return refresh;
}

void EditorGLRenderer::addMeterChanges (const FrameGeometry& geometry, DirtyAreas& dirty) const
{
    const auto& before = drawn.meter;
    const auto& reading = frame.meter;

    if (before.channelCount != reading.channelCount || before.asymmetric != reading.asymmetric || before.scaleDb != reading.scaleDb)
    {
        dirty.add (geometry.meterArea);
        return;
    }

    // A bar's picture between its centre line and its end is fixed in place, so what changed
    // in a column lies between the ends each of its values had and has (or the centre line,
    // when a value crossed it), soft edges included.
    const auto& meterArea = frame.meterArea;
    const auto layout = GainChangeModel::computeLayout (meterArea.getWidth(), meterArea.getHeight(), reading.channelCount);
    const auto scale = std::max (reading.scaleDb, GainChangeModel::minScaleDb);
    constexpr int softEdge = 4;
    juce::Rectangle<int> changed;

    for (size_t bar = 0; bar < static_cast<size_t> (layout.barCount); ++bar)
    {
        const auto column = glhelpers::toFramebuffer (layout.bars[bar] + meterArea.getPosition(), geometry.partScale);
        const auto middle = static_cast<float> (column.getY()) + 0.5f * static_cast<float> (column.getHeight());
        const auto endOf = [&] (float db) { return middle - juce::jlimit (-1.0f, 1.0f, db / scale) * 0.5f * static_cast<float> (column.getHeight()); };
        auto top = std::numeric_limits<float>::max(), bottom = std::numeric_limits<float>::lowest();

        const auto note = [&] (float was, float is)
        {
            if (was == is)
                return;

            const auto a = endOf (was), b = endOf (is);
            const auto crossed = (a - middle) * (b - middle) <= 0.0f;
            top = std::min ({ top, a, b, crossed ? middle : top });
            bottom = std::max ({ bottom, a, b, crossed ? middle : bottom });
        };

        note (before.barDb[bar], reading.barDb[bar]);

        if (bar < before.positiveDb.size())
        {
            note (before.positiveDb[bar], reading.positiveDb[bar]);
            note (before.negativeDb[bar], reading.negativeDb[bar]);
        }

        if (top <= bottom)
        {
            const auto rows = column.withTop (static_cast<int> (std::floor (top)) - softEdge)
                                  .withBottom (static_cast<int> (std::ceil (bottom)) + softEdge);
            changed = changed.isEmpty() ? rows : changed.getUnion (rows);
        }
    }

    // The columns lie close together: one area over them all costs less than a round each.
    dirty.add (changed.getIntersection (geometry.meterArea));
}

LevelMeterGL::BarAreas EditorGLRenderer::levelBars (const FrameGeometry& geometry) const
{
    const auto& area = frame.levelArea;
    const auto layout = LevelMeterModel::computeLayout (area.getWidth(), area.getHeight(), frame.levels.meters[0].barCount);
    LevelMeterGL::BarAreas bars;

    for (size_t m = 0; m < bars.size(); ++m)
        for (size_t b = 0; b < bars[m].size(); ++b)
            bars[m][b] = glhelpers::toFramebuffer (layout.meters[m].bars[b] + area.getPosition(), geometry.partScale);

    return bars;
}

// What changed in a bar lies between the heights each of its levels had and has, the hold
// line's thickness included. A meter's bars lie close together and show alike, so one area
// covers a meter; In and Out often stand apart (the curve's gain between them), so each has its own.
void EditorGLRenderer::addLevelChanges (const FrameGeometry& geometry, DirtyAreas& dirty) const
{
    const auto& before = drawn.levels;
    const auto& levelReading = frame.levels;

    if (levelReading == before)
        return;

    if (levelReading.meters[0].barCount != before.meters[0].barCount)
    {
        dirty.add (geometry.levelArea);
        return;
    }

    constexpr int margin = 3;
    const auto bars = levelBars (geometry);

    for (size_t m = 0; m < bars.size(); ++m)
    {
        juce::Rectangle<int> changed;

        for (size_t b = 0; b < static_cast<size_t> (levelReading.meters[m].barCount); ++b)
        {
            const auto& bar = bars[m][b];
            const auto rowOf = [&bar] (float db)
            { return bar.getBottom() - static_cast<int> (std::max (LevelMeterGL::heightOf (db), 0.0f) * static_cast<float> (bar.getHeight())); };
            const auto& was = before.meters[m].bars[b];
            const auto& is = levelReading.meters[m].bars[b];

            for (const auto& [from, to] : { std::pair { was.rmsDb, is.rmsDb }, std::pair { was.peakDb, is.peakDb }, std::pair { was.holdDb, is.holdDb } })
            {
                if (from == to)
                    continue;

                const auto rows = bar.withTop (std::min (rowOf (from), rowOf (to)) - margin).withBottom (std::max (rowOf (from), rowOf (to)) + margin);
                changed = changed.isEmpty() ? rows : changed.getUnion (rows);
            }
        }

        dirty.add (changed.getIntersection (geometry.levelArea));
    }
}

bool EditorGLRenderer::backBufferKept (int width, int height) const
{
    if (! softwareRasteriser.load (relaxed) || markWidth != width || markHeight != height)
        return false;

    std::array<GLubyte, 4> pixel {};
    glPixelStorei (GL_PACK_ALIGNMENT, 1);
    glReadPixels (width - 1, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel == mark;
}

void EditorGLRenderer::markBackBuffer (int width, int height, bool drawnOver)
{
    // Reading a pixel waits for the rasteriser to finish what the frame drew: only when the
    // frame drew over it.
    if (drawnOver)
    {
        glPixelStorei (GL_PACK_ALIGNMENT, 1);
        glReadPixels (width - 1, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, mark.data());
    }

    ++markCount;

    for (size_t i = 0; i < 3; ++i)
        mark[i] = static_cast<GLubyte> ((mark[i] & 0xfe) | ((markCount >> i) & 1));

    const auto toFloat = [] (GLubyte value) { return static_cast<float> (value) / 255.0f; };
    glEnable (GL_SCISSOR_TEST);
    glScissor (width - 1, 0, 1, 1);
    glClearColor (toFloat (mark[0]), toFloat (mark[1]), toFloat (mark[2]), toFloat (mark[3]));
    glClear (GL_COLOR_BUFFER_BIT);
    glDisable (GL_SCISSOR_TEST);
    markWidth = width;
    markHeight = height;
}

void EditorGLRenderer::drawLayers (const FrameGeometry& geometry, const CursorLevels& cursors, juce::Rectangle<int> area)
{
    if (geometry.needsBackground)
    {
        glClearColor (0.0f, 0.0f, 0.0f, 1.0f);
        glClear (GL_COLOR_BUFFER_BIT);
        background.setViewport (geometry.width, geometry.height);
        background.render (ui::THEME_WarmCurrent.backgroundTop, ui::THEME_WarmCurrent.backgroundBottom);
    }

    // A part the area does not reach would be scissored away whole; its passes are not even set up.
    if (area.intersects (geometry.meterStrip()))
        renderMeters (geometry);

    if (geometry.visibleCurve >= 0 && area.intersects (geometry.curveArea))
        renderCurveArea (static_cast<size_t> (geometry.visibleCurve), geometry.curveArea, cursors, geometry.width, geometry.height);
}

// The gain-change meter's background reaches under the level meters too.
void EditorGLRenderer::renderMeters (const FrameGeometry& geometry)
{
    meterRenderer.setViewport (geometry.width, geometry.height);

    const auto& reading = frame.meter;
    const auto& meterArea = frame.meterArea;
    const auto layout = GainChangeModel::computeLayout (meterArea.getWidth(), meterArea.getHeight(), reading.channelCount);

    std::array<juce::Rectangle<int>, GainChangeModel::maxBars> bars;

    for (size_t i = 0; i < bars.size(); ++i)
        bars[i] = glhelpers::toFramebuffer (layout.bars[i] + meterArea.getPosition(), geometry.partScale);

    meterRenderer.render (geometry.meterStrip(), bars, reading);

    if (! geometry.levelArea.isEmpty())
    {
        levelRenderer.setViewport (geometry.width, geometry.height);
        levelRenderer.render (levelBars (geometry), frame.levels);
    }
}

void EditorGLRenderer::renderCurveArea (size_t index, juce::Rectangle<int> area, const CursorLevels& cursors, int width, int height)
{
    // Hidden curve editors cost nothing.
    auto& history = histories[index];
    auto& fill = fills[index];
    const auto& theme = ui::THEME_WarmCurrent;
    const glhelpers::ScopedClip clip (area, area, height);

    if (clip.isEmpty())
        return;

    history.setViewport (width, height);
    history.draw (theme.backgroundTop, theme.backgroundBottom);

    fill.setViewport (width, height);
    fill.render (area, cursors);
}
