/* Helpers shared by the system implementations of this module only. */
#pragma once

#include "WSYS_Types.h"

#include <cstddef>

/* CLOCK_MONOTONIC in milliseconds. */
WSYS_Time wsys_monotonic_ms();
/* Sleeps up to ms milliseconds (0 returns at once). */
void wsys_sleep_ms(WSYS_Time ms);
/* Guarded copy of text under the tag, null for null or out of memory. */
char *wsys_strdup(const char *text, const char *tag);
char *wsys_strndup(const char *text, size_t len, const char *tag);
