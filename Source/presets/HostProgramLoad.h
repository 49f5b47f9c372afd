#pragma once

/**
    Marks, on the thread that runs it, the load of a program the host chose.

    Hosts choose programs on their own UI thread, which need not be the plug-in's message thread,
    and the program loads there and then. The VST3 wrapper as this project builds it
    (cmake/MorvaneJuceClients.cmake) reads the mark through morvaneIsLoadingHostProgram() and
    reports the load's values to the host as edits from that thread, so that the host holds them
    when its call returns. Otherwise they would only reach it with a later process call, after
    edits or a state restore that the host made in the meantime.
*/
class HostProgramLoad
{
public:
    HostProgramLoad() noexcept;
    ~HostProgramLoad();

    HostProgramLoad (const HostProgramLoad&) = delete;
    HostProgramLoad& operator= (const HostProgramLoad&) = delete;

private:
    const bool outer;
};

extern "C" bool morvaneIsLoadingHostProgram() noexcept;
