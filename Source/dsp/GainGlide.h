#pragma once

#include <array>
#include <cstddef>

/**
    Glides the gains across a change of curve (an A/B switch, a preset, a restore while playing) or
    of the half-wave mode, which would otherwise step them within one sample. The first gains after
    the change are scaled to continue from the last gains before it, and the scale returns to 1
    over the ramp time in equal dB steps, as the output gain glides. Everything else takes the
    change at once; only the step in the gain is spread.

    Each lane of factors is compared by its wet part: the factor without the output gain, which
    stage 1 carries only while stage 2 is off. Without a change in progress nothing is scaled:
    a block costs one division per lane, for its last factor.
*/
class GainGlide
{
public:
    /** Stage 1: left, right, and in asymmetric mode negative left and right; stage 2: Mid, Side. */
    enum Lane : size_t
    {
        left,
        right,
        negativeLeft,
        negativeRight,
        mid,
        side,
        numLanes
    };

    /** The next block takes its change at once: after preparation, or when the host resets. */
    void restart() noexcept { primed = false; }

    /** Starts a block: whether its curves or mode differ from the last block's, and the ramp length. */
    void begin (bool changed, int rampLength) noexcept;

    /** Whether stage 2 must run although no curve of it is in use: its gains glide back to 1. */
    bool holdsStage2() const noexcept;

    /**
        Scales a lane's factors while it glides and keeps its last wet part. The output part of
        factor i is outputs[i], or `output` when outputs is null.
    */
    void apply (Lane lane, float* factors, size_t numSamples, const float* outputs, float output) noexcept;

    /** Whether a lane that did not run in the last block starts again with a change in this one. */
    bool resumes (Lane lane) const noexcept { return lanes[lane].anchor && ! lanes[lane].ran; }

    /** A lane that did not run this block: its gain was `wet` (1 for stage 2 off). */
    void rest (Lane lane, float wet) noexcept;

    /** The wet part a lane ended its last block with. */
    float lastWet (Lane lane) const noexcept { return lanes[lane].lastWet; }

private:
    struct LaneState
    {
        float lastWet = 1.0f;
        float scale = 1.0f;
        float step = 1.0f;
        int remaining = 0;
        bool anchor = false; // the next factor continues from lastWet
        bool ran = false;    // the lane ran in its last block
    };

    std::array<LaneState, numLanes> lanes;
    int length = 1;
    bool primed = false;
};
