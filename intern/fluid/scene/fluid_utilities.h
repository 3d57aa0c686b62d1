/* Small helpers of the fluid library: time in milliseconds and its text form, the text of a bit
 * pattern, the check of a box's corners and the removal of redundant keys of a channel. */
#pragma once

#include "vector3.h"

#include <string>

/* CLOCK_MONOTONIC in milliseconds, its low 32 bits. */
unsigned int currentTimeMs();
/* 0s, 0.99s, 5.05s, 1m0s ... */
std::string formatDuration(unsigned int ms);
/* "(00000000 00000000 00000000 00000001)" */
std::string formatBits(int value);
/* 1 when an end coordinate lies below its start: run state -1 and a fatal message; else 0. */
int checkBoundingBox(const lbxVec3f &start, const lbxVec3f &end, const std::string &origin);
/* Value-time pairs and x-y-z-time quadruples: drops every key equal to its predecessor and to
 * its successor (or last), keeps the first; 1 when keys were removed. A count below 2 is left. */
int compactKeyChannel(float *keys, int *count);
int compactVectorKeyChannel(float *keys, int *count);
