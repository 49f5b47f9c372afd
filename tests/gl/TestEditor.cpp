/*
 * Builds a test window whose OpenGL callbacks forward to an EditorGLRenderer. It also replaces the
 * global operator new and delete, so heap allocations made inside renderOpenGL are counted. The
 * flag that turns counting on is thread_local, so only the render thread's allocations between its
 * two assignments are counted. The count itself is atomic, so the test thread can read and reset
 * it while rendering runs.
 */
#include "gl/TestEditor.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool countingAllocations = false;
std::atomic<int> allocationCount { 0 };
} // namespace

// Every allocation of this test program passes here, so rendering can be checked for them.
void* operator new (std::size_t size)
{
    if (countingAllocations)
        ++allocationCount;

    // A zero-byte request asks malloc for one byte, so a successful call never returns null.
    if (auto* memory = std::malloc (size == 0 ? 1 : size))
        return memory;

    throw std::bad_alloc();
}

// Everything the replaced new hands out comes from malloc, so both the plain and the sized delete
// release it with free.
void operator delete (void* memory) noexcept
{
    std::free (memory);
}

void operator delete (void* memory, std::size_t) noexcept
{
    std::free (memory);
}

namespace gltest
{
// Members are built in their declaration order, which puts the renderer last, so every reference
// it receives points to an object that is already constructed.
TestEditor::TestEditor (TalvoraAudioProcessor& processor)
    : meter (processor),
      stereoEditor (processor, CurveMode::Stereo),
      midEditor (processor, CurveMode::Mid),
      sideEditor (processor, CurveMode::Side),
      renderer (*this, context, processor, background, meter, meterRenderer, stereoEditor, midEditor, sideEditor)
{
    setOpaque (false);
    addAndMakeVisible (meter);
    addChildComponent (stereoEditor);
    addChildComponent (midEditor);
    addChildComponent (sideEditor);
    showCurve (0);
    setSize (950, 800);

    // The context is configured before attachTo. Component painting stays on, so the child
    // components still draw over the OpenGL layers.
    context.setRenderer (this);
    context.setContinuousRepainting (true);
    context.setComponentPaintingEnabled (true);
    context.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
    context.attachTo (*this);
}

TestEditor::~TestEditor()
{
    // Detaching stops the render thread before the members it draws with are destroyed.
    context.detach();
}

void TestEditor::resized()
{
    meter.setBounds (800, 0, getWidth() - 800, getHeight());

    for (auto* curveEditor : { &stereoEditor, &midEditor, &sideEditor })
        curveEditor->setBounds (0, 0, 800, 800);
}

void TestEditor::showCurve (int index)
{
    auto i = 0;

    for (auto* curveEditor : { &stereoEditor, &midEditor, &sideEditor })
    {
        const auto shown = i++ == index;
        curveEditor->setVisible (shown);
        curveEditor->history.active = shown;
    }
}

void TestEditor::renderOpenGL()
{
    // Only allocations made on this thread between setting and clearing the flag are counted.
    countingAllocations = true;
    renderer.renderOpenGL();
    countingAllocations = false;
}

int TestEditor::allocationsWhileRendering() noexcept
{
    return allocationCount.load();
}

void TestEditor::resetAllocationCount() noexcept
{
    allocationCount = 0;
}
} // namespace gltest
