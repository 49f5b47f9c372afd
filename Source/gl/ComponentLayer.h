#pragma once

#include <juce_opengl/juce_opengl.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

/**
    A window's component tree as one premultiplied image at framebuffer resolution, for an
    OpenGL renderer that composites the components itself instead of the framework.

    The framework's own path repaints components into a texture and then draws that texture
    over the whole window on every frame, however little moved; a software rasteriser pays for
    every one of those pixels. Here each direct child of the root carries a cached-image hook
    that notes which part of the window a repaint touches (and keeps it from the framework),
    moves, resizes and visibility changes of the children are noted too, and the message
    thread repaints just those parts in software. The render thread uploads the repainted
    parts into its texture and learns which framebuffer rectangles changed.

    Message thread, except upload().
*/
class ComponentLayer : private juce::ComponentListener,
                       private juce::AsyncUpdater
{
public:
    /** onPainted is called on the message thread after a repaint, to ask for a frame. */
    ComponentLayer (juce::Component& root, std::function<void()> onPainted);
    ~ComponentLayer() override;

    /** Notes a part of the root (root coordinates) to repaint. */
    void invalidate (juce::Rectangle<int> areaInRoot);
    void invalidateAll();

    /** Repaints what was noted now rather than on the next message. */
    void paintNow();

    /** The most framebuffer rectangles one upload reports; more are merged into their bounds. */
    static constexpr int maxChangedAreas = 16;

    struct Changes
    {
        std::array<juce::Rectangle<int>, maxChangedAreas> areas {};
        int count = 0;
        bool all = false;
    };

    /** Render thread: brings a 2-D texture (created here when 0) up to date with the image
        for a framebuffer of the given size. Anything the image does not yet hold at that size
        reads as transparent until the message thread has painted it. */
    Changes upload (GLuint& texture, int width, int height);

    /** Render thread, after upload(): framebuffer rectangles outside which the texture is wholly
        transparent. Compositing there would change no pixel, yet a software rasteriser pays
        for every one, and the components leave most of the curve area uncovered. */
    const std::vector<juce::Rectangle<int>>& getCoveredAreas() const noexcept { return uploadedCoverage; }

    /** Render thread, when the context closes: the next upload starts from a new texture. */
    void forgetTexture() noexcept { textureWidth = textureHeight = 0; }

private:
    class Hook;

    void handleAsyncUpdate() override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged (juce::Component&) override;
    void componentChildrenChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

    void followChildren();
    void noteChildBounds (juce::Component& child);
    juce::Rectangle<int> toImage (juce::Rectangle<int> areaInRoot) const;
    void noteCoverage (const juce::RectangleList<int>& painted);
    void collectCoveredAreas();

    juce::Component& root;
    std::function<void()> onPainted;
    std::map<juce::Component*, juce::Rectangle<int>> childBounds;
    juce::RectangleList<int> toPaint;
    float imageScale = 1.0f;

    // Shared with the render thread.
    std::mutex lock;
    juce::Image image;
    juce::RectangleList<int> toUpload;
    bool uploadAll = true;

    // Which tiles of the image hold a pixel that is not transparent, and those tiles joined
    // into rectangles; the version counts changes of the rectangles.
    static constexpr int tileSize = 4;
    std::vector<bool> tileCovered;
    int tileColumns = 0;
    std::vector<juce::Rectangle<int>> coveredAreas;
    juce::uint32 coverageVersion = 0;

    // Render thread only.
    int textureWidth = 0, textureHeight = 0;
    std::vector<juce::Rectangle<int>> uploadedCoverage;
    juce::uint32 uploadedCoverageVersion = 0;

    JUCE_DECLARE_NON_COPYABLE (ComponentLayer)
};
