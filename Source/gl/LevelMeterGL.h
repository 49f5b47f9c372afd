#pragma once

#include "../display/LevelMeterModel.h"
#include "GLHelpers.h"
#include "QuadProgram.h"

/** Draws the In and Out level meters' bars with OpenGL, over the meters' background and under their labels. */
class LevelMeterGL
{
public:
    /** Framebuffer rectangles of each meter's bars. */
    using BarAreas = std::array<std::array<juce::Rectangle<int>, LevelMeterModel::maxBars>, LevelMeterModel::numMeters>;

    /** Render thread, from the context's creation callback. Stays inactive if its shader fails. */
    void initialise (juce::OpenGLContext& context);

    /** Render thread, from the context's closing callback. */
    void release();

    bool isActive() const noexcept { return shader.isReady(); }

    void setViewport (int width, int height) noexcept { viewport.set (width, height); }

    /** Draws every bar of a reading: its track, RMS, peak and peak-hold mark. */
    void render (const BarAreas& bars, const LevelMeterModel::Reading& reading);

    /** How far up a bar a level reaches, 0 at the bottom of the scale and 1 at its top; -1 for silence. */
    static float heightOf (float db) noexcept;

private:
    void drawBar (juce::Rectangle<int> bar, const LevelMeterModel::Bar& values);

    QuadProgram shader;
    GLint barLocation = -1, rmsLocation = -1, peakLocation = -1, holdLocation = -1, overLocation = -1;
    GLint holdHalfLocation = -1, levelColourLocation = -1, overColourLocation = -1, trackColourLocation = -1, holdColourLocation = -1;
    glhelpers::Viewport viewport;
};
