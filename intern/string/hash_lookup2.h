/* Bob Jenkins' lookup2 hash ("Hash functions", Dr. Dobb's Journal, September 1997;
 * burtleburtle.net/bob/hash/doobs.html). Used for the keys of hashed string maps. */
#pragma once

#include <cstddef>
#include <cstdint>

/* Hash of length bytes with the given seed; pure, thread-safe. Null with length 0
 * is allowed. */
uint32_t hash_lookup2_bytes(const void *bytes, size_t length, uint32_t seed);
