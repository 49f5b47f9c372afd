#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

/**
    A program the tests start as a person would, but with a home folder of the test's own (and
    any further variables), so that its settings, presets and plug-in folders stay in the test.
    It is asked to end, and killed if it will not, when this goes.
*/
class ChildProgram
{
public:
    ChildProgram (const std::vector<std::string>& arguments, const juce::File& home, const std::vector<std::string>& extraVariables = {});
    ~ChildProgram();

    bool hasStarted() const noexcept { return pid > 0; }
    pid_t getPid() const noexcept { return pid; }
    bool hasEnded();

    /** Stops the program where it is, as a machine too busy to run it does, and lets it go on. */
    void pause();
    void resume();

    /** Waits for the program to end; true when it did and exited rather than being killed. */
    bool waitForExit (std::chrono::milliseconds timeout);

    /** Whether a program is on the PATH. */
    static bool isInstalled (const juce::String& name);

private:
    pid_t pid = -1; // -1: it did not start
    bool ended = false;
    int status = 0;
};
