#pragma once

#include "IsaVariant.h"

#include "../curve/MonotoneSpline.h"
#include "DualEnvelope.h"

#include <array>
#include <limits>

MORVANE_ISA_BEGIN

/** Gain changes of four lanes in both forms: linear factors and dB. */
struct LaneGains
{
    Vec4 lin;
    Vec4 db;
};

/**
    Looks four smoothed levels up on transfer curves at once, one curve per lane: the curve's
    output level minus the input level is the gain in dB. Each lane remembers the curve piece
    its last level fell in, so a level that moves smoothly finds its piece without a search.
    Make one per block, as the curves may change between blocks.

    Each curve keeps its gain as a table of cubic pieces in t, one per segment plus the two
    constant ends (GainSegment, built when the curve is published), so a look-up is a bounds
    check and one polynomial, and one exp turns four gains into factors. The results stay
    within a few float steps of MonotoneSpline::evaluate().
*/
class CurveGains
{
public:
    /** Gain changes smaller than this are rounding noise of a curve on the diagonal: unity exactly. */
    static constexpr float unityToleranceDb = 1.0e-5f;

    /** Lane i reads curve i; a null curve gives unity gain. */
    explicit CurveGains (const std::array<const MonotoneSpline*, 4>& laneCurves) noexcept : curves (laneCurves)
    {
        for (size_t lane = 0; lane < 4; ++lane)
            pieces[lane] = curves[lane] != nullptr ? curves[lane]->gainSegments().data() : &unity;

        loadPieces();
    }

    LaneGains at (Vec4 levelsDb) noexcept
    {
        const auto inPiece = (levelsDb > lower) & (levelsDb <= upper);
        if (inPiece.bits() != 0xf)
        {
            findPieces (levelsDb, inPiece.bits());
            loadPieces();
        }

        const auto t = (levelsDb - x0) * invWidth;
        return fromDb (mulAdd (t, mulAdd (t, mulAdd (t, c3, c2), c1), c0));
    }

    /** The linear factors of gains in dB: -100 dB or less is silence. */
    static LaneGains fromDb (Vec4 db) noexcept
    {
        const auto unityGain = abs (db) < Vec4::broadcast (unityToleranceDb);
        if (unityGain.bits() == 0xf)
            return { Vec4::broadcast (1.0f), Vec4::broadcast (0.0f) };

        const auto audible = db > Vec4::broadcast (LevelMath::cutDb);
        const auto lin = select (audible, LevelMath::Fast::dbToLin (db), Vec4::broadcast (0.0f));
        return { select (unityGain, Vec4::broadcast (1.0f), lin), select (unityGain, Vec4::broadcast (0.0f), db) };
    }

private:
    static constexpr GainSegment unity { -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                                         0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };

    /** The pieces in use, one lane each; kept until a level leaves its piece. */
    void loadPieces() noexcept
    {
        lower = Vec4::load (&pieces[0]->lower), upper = Vec4::load (&pieces[1]->lower);
        x0 = Vec4::load (&pieces[2]->lower), invWidth = Vec4::load (&pieces[3]->lower);
        transpose (lower, upper, x0, invWidth);
        c0 = Vec4::load (&pieces[0]->c0), c1 = Vec4::load (&pieces[1]->c0);
        c2 = Vec4::load (&pieces[2]->c0), c3 = Vec4::load (&pieces[3]->c0);
        transpose (c0, c1, c2, c3);
    }

    void findPieces (Vec4 levelsDb, int lanesInPiece) noexcept
    {
        alignas (16) float levels[4];
        levelsDb.store (levels);

        for (size_t lane = 0; lane < 4; ++lane)
            if ((lanesInPiece & (1 << lane)) == 0 && curves[lane] != nullptr)
                pieces[lane] = curves[lane]->gainSegments().data() + curves[lane]->gainSegmentFor (levels[lane]);
    }

    std::array<const MonotoneSpline*, 4> curves;
    std::array<const GainSegment*, 4> pieces;
    Vec4 lower, upper, x0, invWidth, c0, c1, c2, c3;
};
MORVANE_ISA_END
