#pragma once

#include "../curve/CurveMode.h"

/**
    A transfer curve described by what it is meant to do, turned into control points for the
    curve model. Lines that are meant to be straight become straight segments; only a soft knee
    is a cubic segment, so that no part of a curve bows away from the line it is drawn for.

    Curves run over the editor's model range, -180 to 0 dB in and out.
*/
struct CurveDesign
{
    enum class Kind
    {
        Identity,   // unity: changes nothing
        Compressor, // above the threshold, `ratio` dB in per dB out; ratio 0 stands for infinity (a ceiling)
        Expander,   // below the threshold, `ratio` dB out per dB in, attenuating by at most `rangeDb`
        Upward      // below the threshold, `ratio` dB in per dB out, boosting by at most `rangeDb`
    };

    Kind kind = Kind::Identity;
    float thresholdDb = 0.0f;
    float ratio = 1.0f;
    float kneeDb = 0.0f;  // width of a compressor's soft knee, centred on the threshold; 0 = hard
    float rangeDb = 0.0f; // expander and upward: the most the gain may change

    static CurveDesign identity() { return {}; }
    static CurveDesign compressor (float thresholdDb, float ratio, float kneeDb = 0.0f) { return { Kind::Compressor, thresholdDb, ratio, kneeDb, 0.0f }; }
    static CurveDesign ceiling (float levelDb) { return compressor (levelDb, 0.0f); }
    static CurveDesign expander (float thresholdDb, float ratio, float rangeDb) { return { Kind::Expander, thresholdDb, ratio, 0.0f, rangeDb }; }
    static CurveDesign upward (float thresholdDb, float ratio, float rangeDb) { return { Kind::Upward, thresholdDb, ratio, 0.0f, rangeDb }; }

    /** The control points. An identity shape gives the two points of the default curve. */
    CurvePoints points() const;

    /** One flag per segment: straight everywhere except across a soft knee. */
    SegmentFlags flags() const;

    /** The output level of the hard-kneed line this shape stands for. */
    float intendedDb (float inputDb) const;
};
