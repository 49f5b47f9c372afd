#include "CompareSlots.h"

#include "PluginProcessor.h"

void CompareSlots::switchSlot()
{
    processor.changeSetting ([this]
    {
        auto target = current();
        target.slot = other (active);

        if (held.has_value())
            target.state = *held;

        apply (target);
    });
}

void CompareSlots::copyToOther()
{
    held = current().state;
}

CompareSlots::Setting CompareSlots::current() const
{
    Setting setting;
    processor.getStateInformation (setting.state);
    setting.slot = active;
    return setting;
}

void CompareSlots::apply (const Setting& setting)
{
    if (setting.slot != active)
    {
        held = current().state;
        active = setting.slot;
    }

    processor.restoreOwnState (setting.state);
}
