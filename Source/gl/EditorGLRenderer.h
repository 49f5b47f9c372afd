#pragma once

#include "../curve/CurveMode.h"
#include "../display/DisplayedCurve.h"
#include "../display/GainChangeModel.h"
#include "../display/LevelHistory.h"
#include "../display/LevelMeterModel.h"
#include "../dsp/AnalysisFeed.h"
#include "BackgroundGL.h"
#include "ComponentCompositor.h"
#include "ComponentLayer.h"
#include "CurveFillGL.h"
#include "FramePacer.h"
#include "GainChangeGL.h"
#include "LevelMeterGL.h"
#include "TripleBuffer.h"
#include "WaveHistoryGL.h"

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <atomic>
#include <limits>

/**
    The body of the editor's three OpenGL renderer callbacks. It owns the OpenGL layers (the
    background, the gain-change meter's bars, the level meters' bars, and each curve's history
    and band) and creates, draws and releases their GPU objects, in that order. The layers draw
    models that the message thread keeps: the meter's GainChangeModel, the level meters'
    LevelMeterModel, and each curve's LevelHistory and DisplayedCurve; the live cursors read
    the analysis feed.

    Frames are drawn on demand: each poll by the editor on the message thread compares what
    the next frame would show (meter, live levels, history, curve, view) with what the last
    one showed and asks the context for a frame only when something differs, and never while
    the frame it asked for is still to be drawn. On a software rasteriser, where every pixel
    costs CPU time, those frames keep a pace of their own (the meter and cursors on a 30 ms
    grid, the history about three times a second; see FramePacer), on the poll's clock.
    Component repaints (edits, mouse-over, controls) ask for frames by themselves.

    The message thread builds each frame whole (the meters' readings, the cursors' levels, the
    parts' bounds, which curve shows, and the history and curve versions it shows) on every poll
    and whenever a part moves, and publishes it through one wait-free slot; the render thread
    draws the frame it last took and reads neither the feed nor a component. The meter and the
    curve editors keep design-size bounds; they are drawn at the editor's layout scale. Build it
    on the message thread after the components and models it refers to, and destroy it before
    them (after the context has been detached).
*/
class EditorGLRenderer : private juce::ComponentListener
{
public:
    /** One curve's area: the component it is drawn over and the models drawn there. */
    struct CurveArea
    {
        juce::Component& component;
        const LevelHistory& history;
        const DisplayedCurve& curve;
    };

    /** A meter: the component it is drawn under and the model drawn there. */
    template <typename Model>
    struct MeterArea
    {
        juce::Component& component;
        const Model& model;
    };

    /** The curve areas come in the order Stereo, Mid, Side. */
    EditorGLRenderer (juce::Component& editor, juce::OpenGLContext& context, const AnalysisFeed& feedToRead,
                      MeterArea<GainChangeModel> gainMeter, MeterArea<LevelMeterModel> levelMeters,
                      const std::array<CurveArea, 3>& curveAreas);
    ~EditorGLRenderer() override;

    void newOpenGLContextCreated();
    void renderOpenGL();
    void openGLContextClosing();

    /** Render thread: the OpenGL layers alone over the whole window, into the framebuffer
        bound, without the components; what renderOpenGL() shows under them. */
    void renderLayers();

    /** Message thread: the factor by which the editor scales the parts it lays out at design size. */
    void setLayoutScale (float scale);

    /** Message thread: publishes a frame of what the models and parts show now, for the frames
        drawn next; the history as the last requested frame showed it. */
    void publishFrame();

    /** Message thread: asks for a frame when what it would show differs from what the last
        requested one showed, unless that one is still to be drawn or, on a software
        rasteriser, is too recent at nowMs (the caller's clock, in milliseconds). True whenever
        something differs, asked for or not. */
    bool requestFrameIfChanged (double nowMs);

    /** Frames drawn since construction; any thread. */
    juce::uint32 getFramesRendered() const noexcept { return framesRendered.load (std::memory_order_relaxed); }

    /** Frames drawn since construction by kind, and on a software rasteriser the CPU time they
        took (the rasteriser's threads included); any thread, values read one by one. */
    struct FrameStats
    {
        juce::uint32 frames = 0, curveAreaFrames = 0;
        double cpuMs = 0.0, curveAreaCpuMs = 0.0;
    };

    FrameStats getFrameStats() const noexcept;

private:
    static constexpr size_t maxCursors = CurveFillGL::maxCursors;

    /** The feed slots that get a live cursor on a curve, in drawing order. */
    struct CursorSlots
    {
        std::array<FeedSlot, maxCursors> slots {};
        size_t count = 0;
    };

    static CursorSlots cursorSlots (CurveMode mode, const GainChangeModel::Reading& reading) noexcept;

    /** The live cursors' levels of a frame, in drawing order. */
    using CursorLevels = CurveFillGL::Cursors;

    /** Everything a frame of the layers shows that the message thread knows: built whole there
        and drawn as it is. Bounds are the components' own, in the editor's coordinates. */
    struct Frame
    {
        GainChangeModel::Reading meter;
        LevelMeterModel::Reading levels;
        CursorLevels cursors;
        int visibleCurve = -1;
        juce::uint32 historyVersion = 0, curveVersion = 0;
        float viewMinDb = 0.0f, viewMaxDb = 0.0f;
        juce::Rectangle<int> editorArea, meterArea, levelArea, curveArea;
        float layoutScale = 1.0f;
    };

    /** What a frame shows that can change without a component repaint. */
    struct FrameInputs
    {
        GainChangeModel::Reading meter;
        LevelMeterModel::Reading levels;
        std::array<float, maxCursors> cursorDb {};
        int visibleCurve = -1;
        juce::uint32 historyVersion = 0, curveVersion = 0;
        float viewMinDb = 0.0f, viewMaxDb = 0.0f;

        bool operator== (const FrameInputs& other) const noexcept;
        bool operator!= (const FrameInputs& other) const noexcept { return ! (*this == other); }
    };

    Frame captureFrame() const;
    FrameInputs inputsOf (const Frame& next) const noexcept;
    void publish (Frame next);

    /** Render thread: the newest frame published, if there is one it has not drawn. */
    void takeFrame() noexcept;

    /** Message thread: whether a frame showing these inputs is to be asked for now; true in
        `changed` whenever they differ from the last requested frame's, asked for or not. */
    bool frameDue (FrameInputs inputs, double nowMs, bool& changed);

    CursorLevels cursorLevels (int visibleCurve, const GainChangeModel::Reading& reading) const noexcept;

    /** Where the parts of a frame lie, in framebuffer pixels. */
    struct FrameGeometry
    {
        int width = 1, height = 1;
        double partScale = 1.0;
        int visibleCurve = -1;
        juce::Rectangle<int> curveArea, meterArea, levelArea;
        bool needsBackground = true;

        /** The gain-change and level meters, side by side on one background. */
        juce::Rectangle<int> meterStrip() const noexcept { return meterArea.getUnion (levelArea); }
    };

    FrameGeometry frameGeometry() const noexcept;

    /** The framebuffer rectangles a frame redraws, none overlapping another: a few, or their
        bounds once there are more. */
    struct DirtyAreas
    {
        static constexpr size_t capacity = ComponentLayer::maxChangedAreas + 2 * maxCursors * CurveFillGL::LiveSlices::capacity + 2
                                           + LevelMeterModel::numMeters;
        static_assert (capacity <= ComponentCompositor::maxAreas, "every area of a frame gets its components");

        std::array<juce::Rectangle<int>, capacity> areas {};
        size_t count = 0;

        void add (juce::Rectangle<int> area) noexcept;
    };

    /** Adds what differs from the last frame; true when the frame redraws the whole curve area. */
    bool findChanges (const FrameGeometry& geometry, DirtyAreas& dirty);
    void addMeterChanges (const FrameGeometry& geometry, DirtyAreas& dirty) const;
    void addLevelChanges (const FrameGeometry& geometry, DirtyAreas& dirty) const;
    LevelMeterGL::BarAreas levelBars (const FrameGeometry& geometry) const;
    bool backBufferKept (int width, int height) const;
    void markBackBuffer (int width, int height, bool drawnOver);
    /** The layers under the components, as far as they reach into a framebuffer rectangle. */
    void drawLayers (const FrameGeometry& geometry, const CursorLevels& cursors, juce::Rectangle<int> area);

    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged (juce::Component& component) override;

    void renderMeters (const FrameGeometry& geometry);
    void renderCurveArea (size_t index, juce::Rectangle<int> area, const CursorLevels& cursors, int width, int height);
    int visibleCurveIndex() const noexcept;

    juce::Component& editor;
    juce::OpenGLContext& context;
    const AnalysisFeed& feed;
    juce::Component& meter;
    const GainChangeModel& meterModel;
    juce::Component& levelMeter;
    const LevelMeterModel& levelModel;
    std::array<CurveArea, 3> curveAreas;

    BackgroundGL background;
    GainChangeGL meterRenderer;
    LevelMeterGL levelRenderer;
    std::array<WaveHistoryGL, 3> histories;
    std::array<CurveFillGL, 3> fills;

    float layoutScale = 1.0f;

    // The frames the message thread publishes, and on the render thread the one it draws.
    TripleBuffer<Frame> frames;
    Frame frame;

    // The components, painted on the message thread and composited over the layers here.
    ComponentLayer components;
    ComponentCompositor compositor { components };

    // The window's buffer is kept between frames on a software rasteriser, so that a frame
    // redraws only what changed; the mark tells whether it was. Render thread only.
    std::array<GLubyte, 4> mark {};
    int markWidth = 0, markHeight = 0;
    juce::uint32 markCount = 0;

    struct Drawn
    {
        GainChangeModel::Reading meter;
        LevelMeterModel::Reading levels;
        CursorLevels cursors;
        std::array<CurveFillGL::LiveSlices, maxCursors> cursorAreas {};
        int visibleCurve = -2;
        juce::uint32 historyVersion = 0, curveVersion = 0;
        float viewMinDb = 0.0f, viewMaxDb = 0.0f;
        juce::Rectangle<int> curveArea, meterArea, levelArea;
    };

    Drawn drawn;

    FrameInputs lastRequested;
    FramePacer pacer;
    std::atomic<bool> frameRequested { false };
    std::atomic<bool> softwareRasteriser { false };

    // The input levels at which the visible curve's cursors show, as the last frame found;
    // render thread to the poll, which asks no frame for cursors that move where none shows.
    std::atomic<float> cursorsShownFromDb { std::numeric_limits<float>::lowest() };
    std::atomic<float> cursorsShownToDb { std::numeric_limits<float>::max() };
    std::atomic<double> lastFrameCpuMs { 0.0 }, lastHistoryCpuMs { 0.0 };
    std::atomic<juce::uint32> framesRendered { 0 }, curveAreaFramesRendered { 0 };
    std::atomic<double> totalCpuMs { 0.0 }, curveAreaCpuMs { 0.0 };
};
