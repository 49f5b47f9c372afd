#pragma once

namespace juce
{
// JUCE's own Linux message loop step (the modal loop helpers are compiled out of our JUCE build;
// the plug-in wrappers declare it the same way).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce
