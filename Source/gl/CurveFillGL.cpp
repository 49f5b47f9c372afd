#include "CurveFillGL.h"

#include "../curve/MonotoneSpline.h"

#include <algorithm>

void CurveFillGL::setCurve (const CurvePoints& points, const SegmentFlags& flags, float newModelMinDb)
{
    MonotoneSpline spline;
    spline.setControlPoints (points, flags);

    std::vector<float> fresh (lutSize, 0.0f);
    for (int i = 0; i < lutSize; ++i)
    {
        const auto x = newModelMinDb + (0.0f - newModelMinDb) * static_cast<float> (i) / static_cast<float> (lutSize - 1);
        fresh[static_cast<size_t> (i)] = points.empty() ? 0.0f : std::clamp (spline.evaluate (x), newModelMinDb, 0.0f);
    }

    const std::scoped_lock lock (lutLock);
    modelMinDb = newModelMinDb;
    lut = std::move (fresh);
    lutPending = true;
}

std::vector<float> CurveFillGL::copyLut() const
{
    const std::scoped_lock lock (lutLock);
    return lut;
}
