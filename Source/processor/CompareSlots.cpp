#include "CompareSlots.h"

#include "PluginProcessor.h"

void CompareSlots::switchSlot()
{
    processor.changeSetting ([this]
    {
        const auto now = current();
        apply ({ now.held.value_or (now.state), other (active), now.state });
    });
}

// A change of the whole A/B setting like a switch, so that an open editor can undo it.
void CompareSlots::copyToOther()
{
    processor.changeSetting ([this] { held = current().state; });
}

CompareSlots::Setting CompareSlots::current() const
{
    Setting setting;
    processor.getStateInformation (setting.state);
    setting.slot = active;
    setting.held = held;
    return setting;
}

void CompareSlots::apply (const Setting& setting)
{
    active = setting.slot;
    held = setting.held;
    processor.restoreOwnState (setting.state);
}
