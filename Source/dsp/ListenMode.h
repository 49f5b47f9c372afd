#pragma once

#include <algorithm>

/** What the output plays: the processed signal, or one of the monitoring signals. */
enum class ListenMode
{
    Off,       // the processed signal
    Sidechain, // what the first stage's detector hears, after trim and low cut
    Delta      // what the gain changes take away or add
};

namespace ListenModes
{
/** The mode of a choice index; anything out of range is Off. */
inline ListenMode fromIndex (int index) noexcept
{
    return index == 1 ? ListenMode::Sidechain : index == 2 ? ListenMode::Delta : ListenMode::Off;
}
} // namespace ListenModes
