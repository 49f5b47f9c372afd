#pragma once

#include "../display/DisplayedCurve.h"
#include "../state/PublishedCurves.h"
#include "CurveShape.h"
#include "CurveViewTransform.h"
#include "NumberEntryPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

class PluginState;

/**
    Shapes one transfer curve with the mouse and keyboard over a zoomable dB window, and
    publishes every edit through the plug-in's state, and hands its curve and view window to
    the DisplayedCurve that the renderers draw.

    A press near the curve inserts or grabs a point, a press elsewhere drives the view
    window, a popup-menu click on the curve toggles the segment under it between spline and
    straight. Point drags are coalesced by a 90 Hz timer; insertions, removals and toggles
    are handed over at once. Ctrl (Cmd on a Mac) puts a dragged point on whole decibels.

    Points are also placed by numbers. The point under the pointer, being dragged or
    selected shows its levels and the ratios on either side of it. A dragged point stays
    selected; Ctrl (Cmd) with Left or Right selects the neighbours, the arrow keys move the
    selected point, Return or a double-click on a point opens fields to type its levels, and
    K opens fields that build the curve from a threshold, ratio and knee. Every key step and
    every typed entry is one edit.

    The editor follows the state: a curve published by anyone else (a restored state, an
    undo) replaces the working copy on the next input event, publish tick or poll by the
    window (followPublished), and ends a press in progress, so that the press never hands an
    older curve over the newer one. The timer runs only while a press may have moves to hand
    over; between presses the window's poll does the watching.
*/
class CurveEditor : public juce::Component,
                    public juce::SettableTooltipClient,
                    public juce::Timer
{
public:
    CurveEditor (PluginState& stateToEdit, CurveMode curveMode);
    ~CurveEditor() override;

    /** Called by a popup-menu click away from the curve. */
    std::function<void()> onBackgroundRightClick;

    /** Called once per finished edit that changed the curve: a whole press, or a segment toggle. */
    std::function<void (CurveMode, const CurveShape& before, const CurveShape& after)> onEdit;

    /** The curve and view window as they are to be drawn. */
    const DisplayedCurve& getDisplayedCurve() const noexcept { return displayed; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;

    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override {}

    /** Takes up a curve published elsewhere, or publishes a pending point move. */
    void timerCallback() override;

    /** Replaces the working copy with the published curve if someone else published one since
        this editor last did; ends a press in progress. Returns true if it did. */
    bool followPublished();

    /** Shows the dB window [minDb, maxDb] on the input and output axes. */
    void setViewWindow (float minDb, float maxDb);

    /** Vertical pixel distance between a pointer position and the curve at the pointer's x. */
    float distanceToCurve (float mx, float my) const;

    CurveMode getMode() const noexcept { return mode; }
    const CurvePoints& getPoints() const noexcept { return points; }
    const SegmentFlags& getSegmentFlags() const noexcept { return segLinear; }
    float getViewMinDb() const noexcept { return viewMinDb; }
    float getViewMaxDb() const noexcept { return viewMaxDb; }
    int getDragIndex() const noexcept { return dragIndex; }

    /** The point the keyboard and typed entries act on; -1 for none. */
    int getSelectedIndex() const noexcept { return selectedIndex; }

    /** Opens the fields to type a point's levels, or the threshold, ratio and knee of a new curve. */
    void openPointEntry (int index);
    void openKneeEntry();

    /** The open entry fields; null when none is open. */
    NumberEntryPanel* getEntryPanel() const noexcept { return entryPanel != nullptr && entryPanel->isVisible() ? entryPanel.get() : nullptr; }

    /** Where a press within this many pixels of a point grabs it, and of the curve edits it. */
    static constexpr float grabRadiusPx = 20.0f;

    /** The model's input range: a dragged first point sits at the lower end, a dragged last point at the upper. */
    static constexpr float modelMinDb = -180.0f;
    static constexpr float modelMaxDb = 0.0f;

    /** The narrowest view window. */
    static constexpr float minimumViewSpanDb = 12.0f;

    /** How often a press hands its moves over. */
    static constexpr int publishRateHz = 90;

    /** An arrow key moves the selected point this far; with Shift, a tenth of it. */
    static constexpr float keyStepDb = 1.0f;

    /** The grid a Ctrl-drag puts points on. */
    static constexpr float gridStepDb = 1.0f;

    /** The knee fields' first suggestion. */
    static constexpr float defaultKneeThresholdDb = -20.0f, defaultKneeRatio = 4.0f, defaultKneeWidthDb = 6.0f;

private:
    CurveViewTransform transform() const noexcept;
    int hitTestPoint (juce::Point<float> pointer) const;
    bool isMiddleIndex (int index) const noexcept;

    void startPointPress (juce::Point<float> pointer, int hitIndex);
    void insertPointAt (juce::Point<float> pointer);
    void toggleSegmentAt (float mx);
    void startViewDrag (juce::Point<float> pointer);
    void dragView (juce::Point<float> pointer);
    void dragPoint (const juce::MouseEvent& e);
    float snapToDiagonal (float x, float y, bool shiftHeld);

    int labelledIndex() const noexcept;
    bool handleSelectionKey (const juce::KeyPress& key);
    void moveSelectedTo (float xDb, float yDb);
    juce::String placePoint (int index, const juce::StringArray& texts);
    juce::String applyKnee (const juce::StringArray& texts);
    void showEntryPanel (std::unique_ptr<NumberEntryPanel> panel, juce::Point<float> near);
    void closeEntryPanel();
    void commitEdit (const CurveShape& before);

    void showCurve (PublishedCurves::Snapshot published);
    void showGainBand();
    void abandonPress();
    void finishEdit();
    CurveShape shape() const { return { points, segLinear }; }

    void removePoint (int index);
    void ensureSegSize();
    void sortMiddlePoints();
    void publishCurve();
    void schedulePublish();

    PluginState& state;
    const CurveMode mode;
    DisplayedCurve displayed;

    CurvePoints points;
    SegmentFlags segLinear;

    // The published snapshot that the working copy was taken from or handed over as; any other
    // published snapshot came from elsewhere.
    PublishedCurves::Snapshot shownSnapshot;

    // The curve when the current point press began, for the edit it makes.
    std::optional<CurveShape> pressStartShape;

    int dragIndex = -1;
    bool dragMoved = false;
    bool snappedToDiagonal = false;

    // A press that inserted a point remembers the curve before it, so that releasing it
    // without a move gives back exactly that curve.
    bool pressInsertedPoint = false;
    CurvePoints pointsBeforeInsert;
    SegmentFlags segLinearBeforeInsert;

    float viewMinDb = ViewWindow::floorDb;
    float viewMaxDb = ViewWindow::ceilingDb;

    bool viewDragActive = false;
    bool viewDragMoved = false;
    juce::Point<float> viewDragStart;
    float viewDragStartMinDb = ViewWindow::floorDb;
    float viewDragStartMaxDb = ViewWindow::ceilingDb;
    float viewDragAnchorDb = ViewWindow::floorDb;
    float viewDragAnchorFraction = 0.0f;

    bool publishPending = false;

    int selectedIndex = -1;
    int hoverIndex = -1;

    // The curve before a click deleted a point, so that a double-click gives the point back to type into.
    struct ClickDeletion
    {
        CurveShape before;
        int index = -1;
    };
    std::optional<ClickDeletion> lastClickDeletion;

    std::unique_ptr<NumberEntryPanel> entryPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveEditor)
};
