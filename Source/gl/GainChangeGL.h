#pragma once

#include "../display/GainChangeModel.h"
#include "GLHelpers.h"
#include "QuadProgram.h"

/** Draws the gain-change meter's background and bars with OpenGL, under the meter's own labels. */
class GainChangeGL
{
public:
    /** Render thread, from the context's creation callback. Stays inactive if its shader fails. */
    void initialise (juce::OpenGLContext& context);

    /** Render thread, from the context's closing callback. */
    void release();

    bool isActive() const noexcept { return shader.isReady(); }

    void setViewport (int width, int height) noexcept { viewport.set (width, height); }

    /** Draws the background over meterArea and the bars of a reading; framebuffer rectangles. */
    void render (juce::Rectangle<int> meterArea, const std::array<juce::Rectangle<int>, GainChangeModel::maxBars>& bars,
                 const GainChangeModel::Reading& reading);

    /** One bar (or one translucent layer of an asymmetric bar); the program must be in use. */
    void drawBarSegment (juce::Rectangle<int> bar, float valueDb, float viewMaxDb, juce::Colour colour, float alpha, bool layer);

private:
    void drawBackground (juce::Rectangle<int> area);

    QuadProgram shader;
    GLint areaLocation = -1, barLocation = -1, modeLocation = -1;
    GLint backgroundTopLocation = -1, backgroundBottomLocation = -1, barColourLocation = -1;
    GLint viewMaxLocation = -1, valueLocation = -1, midAlphaLocation = -1, edgeAlphaLocation = -1, asymLayerLocation = -1;
    glhelpers::Viewport viewport;
};
