#pragma once

#include "../curve/CurveMode.h"
#include "ViewWindow.h"

#include <mutex>
#include <vector>

/**
    Draws the band between a curve editor's transfer curve and the unity diagonal, and the
    live-level cursors inside it. The curve reaches the GPU as a lookup table built on the
    message thread and uploaded by the render thread.
*/
class CurveFillGL
{
public:
    static constexpr int lutSize = 1024;

    /** Message thread: samples the curve into a new LUT and marks it for upload. */
    void setCurve (const CurvePoints& points, const SegmentFlags& flags, float modelMinDb);

    /** The curve editor's view window, as the render thread sees it. */
    ViewWindow view;

    /** A copy of the LUT last handed over (empty before the first setCurve); for tests. */
    std::vector<float> copyLut() const;

private:
    mutable std::mutex lutLock;
    std::vector<float> lut;
    bool lutPending = false;
    float modelMinDb = -180.0f;
};
