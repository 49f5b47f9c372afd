#include "CompareSlots.h"

#include "PluginState.h"

void CompareSlots::switchSlot()
{
    state.changeSetting ([this]
    {
        const auto now = current();
        apply ({ now.held.value_or (now.state), other (active), now.state });
    });
}

// A change of the whole A/B setting like a switch, so that an open editor can undo it.
void CompareSlots::copyToOther()
{
    state.changeSetting ([this] { held = current().state; });
}

CompareSlots::Setting CompareSlots::current() const
{
    Setting setting;
    state.write (setting.state);
    setting.slot = active;
    setting.held = held;
    return setting;
}

void CompareSlots::apply (const Setting& setting)
{
    active = setting.slot;
    held = setting.held;
    state.restoreOwnState (setting.state);
}
