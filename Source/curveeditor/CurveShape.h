#pragma once

#include "../curve/CurveMode.h"

/** One transfer curve as the editor edits it: its points and its segment flags. */
struct CurveShape
{
    CurvePoints points;
    SegmentFlags flags;

    bool operator== (const CurveShape& other) const { return points == other.points && flags == other.flags; }
    bool operator!= (const CurveShape& other) const { return ! operator== (other); }
};
