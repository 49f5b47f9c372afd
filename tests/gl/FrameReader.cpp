#include "gl/FrameReader.h"

#include "gl/GLTestSupport.h"

#include <cstdlib>
#include <new>

using namespace juce::gl;

namespace
{
thread_local bool countingAllocations = false;
int allocationCount = 0;

int takeGLErrors()
{
    auto count = 0;

    while (glGetError() != GL_NO_ERROR)
        ++count;

    return count;
}
} // namespace

// Every allocation of the test program passes here, so frames can be checked for them. Both
// forms of new are replaced, so that whatever memory reaches the replaced delete came from malloc.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (countingAllocations)
        ++allocationCount;

    return std::malloc (size == 0 ? 1 : size);
}

void* operator new (std::size_t size)
{
    if (auto* memory = operator new (size, std::nothrow))
        return memory;

    throw std::bad_alloc();
}

void operator delete (void* memory) noexcept
{
    std::free (memory);
}

#if __cpp_sized_deallocation
void operator delete (void* memory, std::size_t) noexcept
{
    std::free (memory);
}
#endif

namespace gltest
{
juce::Colour Frame::at (int x, int y) const
{
    const auto index = 4 * (static_cast<size_t> (height - 1 - y) * static_cast<size_t> (width) + static_cast<size_t> (x));
    return juce::Colour (rgba[index], rgba[index + 1], rgba[index + 2], rgba[index + 3]);
}

int Frame::maxDifference (const Frame& other, juce::Rectangle<int> area) const
{
    auto largest = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto a = at (x, y), b = other.at (x, y);
            largest = std::max ({ largest, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                  std::abs (a.getBlue() - b.getBlue()) });
        }
    }

    return largest;
}

Frame readFramebuffer (int width, int height)
{
    Frame frame;
    frame.glErrors = takeGLErrors();
    frame.width = width;
    frame.height = height;
    frame.rgba.resize (4 * static_cast<size_t> (width * height));
    glPixelStorei (GL_PACK_ALIGNMENT, 1);
    glReadPixels (0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba.data());
    return frame;
}

bool waitForContext (juce::Component& component, int timeoutMs)
{
    auto* context = juce::OpenGLContext::getContextAttachedTo (component);

    if (context == nullptr)
        return false;

    // Work handed to the render thread runs only once the context exists.
    auto created = std::make_shared<std::atomic<bool>> (false);
    context->executeOnGLThread ([created] (juce::OpenGLContext&) { *created = true; }, false);
    return runMessageLoopUntil ([created] { return created->load(); }, timeoutMs);
}

Frame renderFrame (TalvoraAudioProcessorEditor& editor)
{
    Frame frame;
    auto* context = juce::OpenGLContext::getContextAttachedTo (editor);

    if (context == nullptr)
        return frame;

    // The layers draw what the models and parts show now, fed as one frame.
    editor.getGLRenderer().publishFrame();

    // The message thread waits meanwhile, so the component may be read on the render thread.
    context->executeOnGLThread ([&] (juce::OpenGLContext& active)
    {
        takeGLErrors();
        editor.getGLRenderer().renderLayers();

        const auto scale = active.getRenderingScale();
        frame = readFramebuffer (juce::roundToInt (editor.getWidth() * scale), juce::roundToInt (editor.getHeight() * scale));
    }, true);

    return frame;
}

int allocationsWhileRendering (TalvoraAudioProcessorEditor& editor, int frames)
{
    auto* context = juce::OpenGLContext::getContextAttachedTo (editor);
    auto count = -1;

    if (context == nullptr)
        return count;

    context->executeOnGLThread ([&] (juce::OpenGLContext&)
    {
        allocationCount = 0;
        countingAllocations = true;

        for (int i = 0; i < frames; ++i)
            editor.renderOpenGL();

        countingAllocations = false;
        count = allocationCount;
    }, true);

    return count;
}
} // namespace gltest
