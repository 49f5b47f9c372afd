#pragma once

/** The value a follower step smooths: the linear amplitude or its dB value. */
enum class EnvDomain
{
    Linear = 0,
    Db = 1
};
