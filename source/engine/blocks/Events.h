#pragma once

#include "engine/Drive.h"

// When the kernel's events fall: the gate's decisions, the low-mid cut's steps and the drive's level
// detections, each on the frames its counter gives, and the drive's activity over a block.

namespace vardoskquillon::blocks
{

// The gate and the low-mid cut count up to period - 1, act, and start again at 0.
inline int firstFiring(int counter, int period)
{
    return counter >= period - 1 ? 0 : period - 1 - counter;
}

inline int counterAfter(int counter, int period, int frames)
{
    return counter >= period - 1 ? (frames - 1) % period : (counter + frames) % period;
}

// The drive's level detector acts when its counter is 0 and counts active samples modulo its period.
inline int firstLevelFiring(int counter)
{
    return (Drive::levelPeriod - counter) % Drive::levelPeriod;
}

// Whether the drive runs on every frame of a block, on none, or only on some frames of some channel.
enum class DriveMode
{
    off,
    on,
    someFrames
};

} // namespace vardoskquillon::blocks
