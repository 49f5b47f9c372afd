#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's own Linux message loop step (the plug-in wrappers declare it the same way).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace test
{
/** Runs the message loop for a while, as a host's does between two calls into a plug-in. */
inline void runMessageLoop (int milliseconds = 20)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

/** Delivers every message already posted (a text field's Return, say), and those they post. */
inline void deliverPostedMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}
} // namespace test
