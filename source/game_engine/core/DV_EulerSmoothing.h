/* Orientation matrices eased through their Euler angles, in single precision, each angle taking
 * the short way across -pi/pi. */
#pragma once

#include "MT_Mat3.h"

/* (weight x old + new) / (weight + 1) per angle. */
MT_Mat3 DV_EaseOrientation(const MT_Mat3 &old_rotation, const MT_Mat3 &new_rotation, int weight);
