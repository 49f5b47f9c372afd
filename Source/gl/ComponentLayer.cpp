/*
 * Keeps a software image of the root component's tree at display scale and tracks which of its
 * pixels are not transparent. Hooks on each direct child, together with the listener callbacks,
 * turn repaints, moves, resizes and visibility changes into dirty rectangles in image coordinates.
 * An async update repaints those rectangles on the message thread under the mutex, queues them for
 * upload and refreshes a grid of 4-pixel tiles that is merged into covered rectangles. upload()
 * takes the same mutex on the render thread, copies the queued rectangles into a GL texture and
 * publishes the covered rectangles when their version has moved.
 */
#include "ComponentLayer.h"

#include <algorithm>

using namespace juce::gl;

/** Sits in a child's cached-image slot: paints the child as usual, and turns its repaints
    into areas of the layer instead of frames of the framework. */
class ComponentLayer::Hook : public juce::CachedComponentImage
{
public:
    Hook (ComponentLayer& layerToTell, juce::Component& componentToWatch) : layer (layerToTell), component (componentToWatch) {}

    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }

    bool invalidateAll() override { return invalidate (component.getLocalBounds()); }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        // Maps the child-local area into root coordinates, where the layer keeps its dirty areas.
        layer.invalidate (layer.root.getLocalArea (&component, area));
        // Returning false stops the framework from carrying the repaint further; the layer's own
        // paint replaces it.
        return false;
    }

    void releaseResources() override {}

private:
    ComponentLayer& layer;
    juce::Component& component;
};

ComponentLayer::ComponentLayer (juce::Component& rootToPaint, std::function<void()> whenPainted)
    : root (rootToPaint), onPainted (std::move (whenPainted))
{
    root.addComponentListener (this);
    followChildren();
}

ComponentLayer::~ComponentLayer()
{
    // Cancelled first so that no queued paint runs while the layer is being torn down.
    cancelPendingUpdate();

    for (const auto& [child, bounds] : childBounds)
    {
        child->removeComponentListener (this);

        // Only a Hook is cleared; a cached image the child set for itself is left in place.
        if (dynamic_cast<Hook*> (child->getCachedComponentImage()) != nullptr)
            child->setCachedComponentImage (nullptr);
    }

    root.removeComponentListener (this);
}

void ComponentLayer::followChildren()
{
    for (auto* child : root.getChildren())
    {
        // A child already in the map is skipped so that it is never hooked or listened to twice.
        if (childBounds.count (child) != 0)
            continue;

        // A child that caches itself already keeps its own image; it is repainted with the whole.
        if (child->getCachedComponentImage() == nullptr)
            child->setCachedComponentImage (new Hook (*this, *child));

        child->addComponentListener (this);
        // Recorded in root coordinates, so a later move can invalidate both where the child was
        // and where it now is.
        childBounds[child] = root.getLocalArea (child, child->getLocalBounds());
    }

    // Children no longer parented to the root stop reporting to this layer and lose their hook.
    for (auto it = childBounds.begin(); it != childBounds.end();)
    {
        if (it->first->getParentComponent() == &root)
        {
            ++it;
            continue;
        }

        it->first->removeComponentListener (this);

        if (dynamic_cast<Hook*> (it->first->getCachedComponentImage()) != nullptr)
            it->first->setCachedComponentImage (nullptr);

        it = childBounds.erase (it);
    }

    // A change of children can change anything the root shows, so the whole root is repainted.
    invalidateAll();
}

void ComponentLayer::noteChildBounds (juce::Component& child)
{
    // A child not yet in the map starts with an empty rectangle, which invalidate() ignores; only
    // the new bounds then get painted.
    auto& bounds = childBounds[&child];
    invalidate (bounds);
    bounds = root.getLocalArea (&child, child.getLocalBounds());
    invalidate (bounds);
}

void ComponentLayer::componentMovedOrResized (juce::Component& component, bool, bool)
{
    // A resized root may also need a new image at its new size; paintNow() detects that and
    // repaints everything.
    if (&component == &root)
        invalidateAll();
    else
        noteChildBounds (component);
}

void ComponentLayer::componentVisibilityChanged (juce::Component& component)
{
    if (&component != &root)
        noteChildBounds (component);
}

void ComponentLayer::componentChildrenChanged (juce::Component& component)
{
    if (&component == &root)
        followChildren();
}

void ComponentLayer::componentBeingDeleted (juce::Component& component)
{
    if (&component == &root)
        return;

    // Repaints where the deleted child last was, so that what it showed disappears, and drops its
    // entry so the destructor never touches it.
    invalidate (childBounds[&component]);
    childBounds.erase (&component);
}

juce::Rectangle<int> ComponentLayer::toImage (juce::Rectangle<int> areaInRoot) const
{
    // A pixel more on each side: anti-aliased edges reach into the next one.
    return (areaInRoot.toFloat() * imageScale).getSmallestIntegerContainer().expanded (1);
}

void ComponentLayer::invalidate (juce::Rectangle<int> areaInRoot)
{
    if (areaInRoot.isEmpty())
        return;

    toPaint.add (toImage (areaInRoot));
    // Invalidations made before the next message are merged into one paint.
    triggerAsyncUpdate();
}

void ComponentLayer::invalidateAll()
{
    invalidate (root.getLocalBounds());
}

void ComponentLayer::handleAsyncUpdate()
{
    paintNow();
}

void ComponentLayer::paintNow()
{
    // Cancelled so that a queued async update does not paint a second time after this direct call.
    cancelPendingUpdate();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (root.getTopLevelComponent()->getScreenBounds());
    // The scale comes from the display under the top-level window, or 1 when no display is found.
    const auto scale = display != nullptr ? static_cast<float> (display->scale) : 1.0f;
    const auto width = juce::roundToInt (static_cast<float> (root.getWidth()) * scale);
    const auto height = juce::roundToInt (static_cast<float> (root.getHeight()) * scale);

    // A root with no size paints nothing, and the queued areas wait for the next paint.
    if (width <= 0 || height <= 0)
        return;

    {
        const std::lock_guard<std::mutex> guard (lock);

        // A change of size or scale starts a fresh transparent image that is repainted and
        // uploaded whole, with a new tile grid. For example, a 401 by 300 image has 101 by 75
        // tiles.
        if (image.getWidth() != width || image.getHeight() != height || scale != imageScale)
        {
            image = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
            imageScale = scale;
            toPaint = juce::Rectangle<int> (width, height);
            uploadAll = true;
            tileColumns = (width + tileSize - 1) / tileSize;
            tileCovered.assign (static_cast<size_t> (tileColumns * ((height + tileSize - 1) / tileSize)), false);
            coveredAreas.clear();
            ++coverageVersion;
        }

        auto areas = toPaint;
        toPaint.clear();
        // Trims areas that reach past the image, such as the extra pixel that toImage() adds at an
        // edge.
        areas.clipTo (image.getBounds());

        if (areas.isEmpty())
            return;

        // Cleared first because painting only adds over what is already there, so stale pixels
        // would show through transparent parts.
        for (const auto& area : areas)
            image.clear (area);

        juce::Graphics g (image);
        // Painting is confined to the dirty areas and scaled from root units to image pixels.
        g.reduceClipRegion (areas);
        g.addTransform (juce::AffineTransform::scale (imageScale));
        root.paintEntireComponent (g, true);
        toUpload.add (areas);
        noteCoverage (areas);
    }

    // Called after the lock is released, so the callback runs without holding the mutex that
    // upload() needs.
    if (onPainted != nullptr)
        onPainted();
}

void ComponentLayer::noteCoverage (const juce::RectangleList<int>& painted)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const auto bounds = painted.getBounds();
    auto changed = false;

    // Visits every tile that the painted bounds touch. For example, x from 5 up to 13 gives
    // columns 1, 2 and 3. Tiles outside every painted rectangle keep their old state.
    for (auto row = bounds.getY() / tileSize; row * tileSize < bounds.getBottom(); ++row)
    {
        for (auto column = bounds.getX() / tileSize; column * tileSize < bounds.getRight(); ++column)
        {
            // Tiles in the last row or column are trimmed to the image.
            const auto tile = juce::Rectangle<int> (column * tileSize, row * tileSize, tileSize, tileSize).getIntersection (image.getBounds());

            if (! painted.intersectsRectangle (tile))
                continue;

            // Premultiplied: a texel adds its colour even at zero alpha, so any bit set counts.
            auto covered = false;

            for (auto y = tile.getY(); y < tile.getBottom() && ! covered; ++y)
            {
                const auto* line = reinterpret_cast<const juce::uint32*> (pixels.getPixelPointer (tile.getX(), y));
                // Each pixel is read as one 32-bit word, and only an all-zero word counts as
                // transparent.
                covered = std::any_of (line, line + tile.getWidth(), [] (juce::uint32 pixel) { return pixel != 0; });
            }

            const auto index = static_cast<size_t> (row * tileColumns + column);
            // The rectangles are rebuilt only when some tile's state has flipped.
            changed = changed || tileCovered[index] != covered;
            tileCovered[index] = covered;
        }
    }

    if (changed)
        collectCoveredAreas();
}

void ComponentLayer::collectCoveredAreas()
{
    // Runs of covered tiles along each row of tiles; a run continues a rectangle of the row
    // above that spans the same columns, so the panels and long lines come out as a few.
    coveredAreas.clear();
    ++coverageVersion;
    std::vector<size_t> above, here;
    // An empty grid gives no rows and therefore no rectangles.
    const auto rows = tileColumns > 0 ? static_cast<int> (tileCovered.size()) / tileColumns : 0;
    const auto coveredAt = [this] (int row, int column) { return tileCovered[static_cast<size_t> (row * tileColumns + column)]; };

    for (auto row = 0; row < rows; ++row)
    {
        here.clear();

        for (auto column = 0; column < tileColumns;)
        {
            if (! coveredAt (row, column))
            {
                ++column;
                continue;
            }

            const auto start = column;

            while (column < tileColumns && coveredAt (row, column))
                ++column;

            const juce::Rectangle<int> run (start * tileSize, row * tileSize, (column - start) * tileSize, tileSize);
            // For example, tiles 2 to 4 covered in rows 0 and 1 make one rectangle (8, 0, 12, 8).
            // If row 1 covers tiles 2 to 5 instead, it starts a new rectangle.
            const auto same = std::find_if (above.begin(), above.end(), [&] (size_t i)
                                            { return coveredAreas[i].getX() == run.getX() && coveredAreas[i].getWidth() == run.getWidth(); });

            if (same != above.end())
            {
                coveredAreas[*same].setBottom (run.getBottom());
                here.push_back (*same);
            }
            else
            {
                here.push_back (coveredAreas.size());
                coveredAreas.push_back (run);
            }
        }

        // Only rectangles begun or extended in this row can grow into the next, so a gap of one
        // row starts new ones.
        std::swap (above, here);
    }
}

ComponentLayer::Changes ComponentLayer::upload (GLuint& texture, int width, int height)
{
    Changes changes;
    const std::lock_guard<std::mutex> guard (lock);

    // A framebuffer size the image has not been painted at yet uploads nothing and reports no
    // change.
    if (image.getWidth() != width || image.getHeight() != height)
        return changes;

    if (texture != 0 && textureWidth == width && textureHeight == height && ! uploadAll && toUpload.isEmpty())
        return changes;

    if (texture == 0)
    {
        glGenTextures (1, &texture);
        // A fresh texture name forces its storage to be allocated below.
        textureWidth = textureHeight = 0;
    }

    glBindTexture (GL_TEXTURE_2D, texture);

    // Storage is allocated without data, so the whole image has to follow.
    if (textureWidth != width || textureHeight != height)
    {
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        textureWidth = width;
        textureHeight = height;
        uploadAll = true;
    }

    // Rows go up in image order (top first); the compositing shader flips them.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    glPixelStorei (GL_UNPACK_ALIGNMENT, 4);
    // Setting the row length in pixels lets each rectangle be read straight out of the image,
    // whose lines may be longer than its width.
    glPixelStorei (GL_UNPACK_ROW_LENGTH, pixels.lineStride / pixels.pixelStride);

    const auto send = [&pixels] (juce::Rectangle<int> area)
    {
        glTexSubImage2D (GL_TEXTURE_2D, 0, area.getX(), area.getY(), area.getWidth(), area.getHeight(), GL_BGRA, GL_UNSIGNED_BYTE,
                         pixels.getPixelPointer (area.getX(), area.getY()));
    };

    if (uploadAll)
    {
        send (image.getBounds());
        changes.all = true;
    }
    else
    {
        for (const auto& area : toUpload)
        {
            send (area);

            // Past 16 areas, each further one is merged into the last slot's union, so the
            // reported rectangles still cover every change.
            if (changes.count < maxChangedAreas)
                changes.areas[static_cast<size_t> (changes.count++)] = area;
            else
                changes.areas.back() = changes.areas.back().getUnion (area);
        }
    }

    glPixelStorei (GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture (GL_TEXTURE_2D, 0);

    // Copied only when it changed: a repaint that leaves the same tiles covered (a readout's
    // new digits) costs the render thread nothing here.
    if (uploadedCoverageVersion != coverageVersion)
    {
        // Copied under the lock, so getCoveredAreas() on the render thread never sees the message
        // thread rebuilding the rectangles.
        uploadedCoverage = coveredAreas;
        uploadedCoverageVersion = coverageVersion;
    }

    // Cleared only after sending, so every queued rectangle reaches the texture once.
    toUpload.clear();
    uploadAll = false;
    return changes;
}
