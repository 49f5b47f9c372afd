/*
 * Starts a program as a child process with a rewritten environment, polls whether it has ended,
 * and stops, continues or ends it with signals. hasEnded reaps the child once and keeps the result
 * in ended and status, which waitForExit and the destructor rely on. A pid of -1 marks a failed
 * spawn, and the methods treat it as already ended.
 */
#include "ChildProgram.h"

#include "XInput.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

ChildProgram::ChildProgram (const std::vector<std::string>& arguments, const juce::File& home, const std::vector<std::string>& extraVariables)
{
    // The parent's environment with HOME replaced, and nothing that would point elsewhere for settings.
    std::vector<std::string> variables;
    for (auto** variable = environ; *variable != nullptr; ++variable)
    {
        const std::string entry (*variable);
        // rfind with position 0 is a prefix test; XDG_CONFIG_HOME is dropped, not replaced.
        if (entry.rfind ("HOME=", 0) != 0 && entry.rfind ("XDG_CONFIG_HOME=", 0) != 0)
            variables.push_back (entry);
    }
    variables.push_back ("HOME=" + home.getFullPathName().toStdString());
    variables.insert (variables.end(), extraVariables.begin(), extraVariables.end());

    std::vector<char*> envp;
    for (auto& variable : variables)
        envp.push_back (variable.data());
    envp.push_back (nullptr);

    // The spawn wants mutable char pointers, so the arguments are copied into strings that outlive
    // the call.
    auto argumentCopies = arguments;
    std::vector<char*> argv;
    for (auto& argument : argumentCopies)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    if (posix_spawnp (&pid, argv.front(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
}

// Asked to end first, so that a server can take its name out of the system's tables.
ChildProgram::~ChildProgram()
{
    if (hasEnded())
        return;

    // A stopped child would hold SIGTERM pending, so it is continued first.
    resume();
    kill (pid, SIGTERM);
    if (! waitFor ([this] { return hasEnded(); }, std::chrono::seconds (5)))
    {
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }
}

bool ChildProgram::hasEnded()
{
    // The result is cached because once the child is reaped, a second waitpid on it returns -1 and
    // would clear ended.
    if (pid > 0 && ! ended)
        ended = waitpid (pid, &status, WNOHANG) == pid;

    return pid <= 0 || ended;
}

void ChildProgram::pause()
{
    if (! hasEnded())
        kill (pid, SIGSTOP);
}

void ChildProgram::resume()
{
    if (! hasEnded())
        kill (pid, SIGCONT);
}

bool ChildProgram::waitForExit (std::chrono::milliseconds timeout)
{
    // A child killed by a signal has ended but fails WIFEXITED.
    return waitFor ([this] { return hasEnded(); }, timeout) && ended && WIFEXITED (status);
}

bool ChildProgram::isInstalled (const juce::String& name)
{
    // Relative PATH entries are skipped.
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        if (juce::File::isAbsolutePath (folder) && juce::File (folder).getChildFile (name).existsAsFile())
            return true;

    return false;
}
