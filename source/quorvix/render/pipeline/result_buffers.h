/* The pixel buffers of render results and the per-part scratch of the passes. While a part loop runs, the buffers of finished parts are
 * kept and handed to the next parts, so a render maps (and faults in) a part's pages once per
 * thread instead of once per part. Any thread. */
#pragma once

#include <cstddef>

/* floats values, each initial; a kept buffer of that size when there is one, else a new mapped
 * block under tag. A large buffer is filled on up to threads threads. Null on no memory. */
float *render_buffer_new(size_t floats, const char *tag, float initial, int threads = 1);
/* bytes of scratch for a part (zero-filled when zeroed): a kept block of that length when there
 * is one, else a new one under tag. Null on no memory. */
void *render_scratch_new(size_t bytes, const char *tag, bool zeroed);
/* Keeps block (any guarded block, may be null) for the next render_buffer_new while a part loop
 * runs, else frees it. */
void render_buffer_free(void *block);
/* Part loops nest (an environment map renders inside a render): the buffers are kept from the
 * first begin to the last end, which frees them. */
void render_buffers_keep_begin();
void render_buffers_keep_end();
