#pragma once

#include <juce_core/juce_core.h>

#include <optional>

class PluginState;

/**
    A/B compare: two complete settings (every parameter and the three curves), one of them
    the plug-in's current state, the other held here. They last as long as the plug-in,
    whether its window is open or not, and are never saved: a host sees only the active one.

    A setting travels as a saved state, so a switch restores exactly what was left. Listen and
    the window size are not part of a setting: a switch leaves them as they are. Message thread.
*/
class CompareSlots
{
public:
    enum class Slot
    {
        A,
        B
    };

    /** The whole A/B setting as an undo step keeps it: the current state, the slot it is in and
        what the other slot holds (nothing before the first switch or copy: it starts as the current). */
    struct Setting
    {
        juce::MemoryBlock state;
        Slot slot = Slot::A;
        std::optional<juce::MemoryBlock> held;

        bool operator== (const Setting& other) const { return slot == other.slot && state == other.state && held == other.held; }
        bool operator!= (const Setting& other) const { return ! operator== (other); }
    };

    explicit CompareSlots (PluginState& stateToCompare) : state (stateToCompare) {}

    Slot getActive() const noexcept { return active; }

    /** Makes the other slot current and keeps the current setting in this one. One change of the
        plug-in's own, so an open editor can undo it. Before any copy B starts as A. */
    void switchSlot();

    /** Copies the current setting into the other slot: one change of the plug-in's own, as a switch is. */
    void copyToOther();

    /** The current setting, read from the state. */
    Setting current() const;

    /** Makes a whole A/B setting current, both slots; the state's listeners are not told
        (undo and redo use it). */
    void apply (const Setting& setting);

    static Slot other (Slot slot) noexcept { return slot == Slot::A ? Slot::B : Slot::A; }
    static const char* nameOf (Slot slot) noexcept { return slot == Slot::A ? "A" : "B"; }

private:
    PluginState& state;
    Slot active = Slot::A;
    std::optional<juce::MemoryBlock> held;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompareSlots)
};
