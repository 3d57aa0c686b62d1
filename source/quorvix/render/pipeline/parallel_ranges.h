/* Frame-wide set-up work (filling the whole image's buffers, flattening the ray tree, binning
 * the faces) spread over the render's threads, so the driving thread does not do it alone while
 * the part threads wait. */
#pragma once

#include <cstddef>
#include <functional>

/* Calls fn(begin, end) on contiguous ranges covering [0, count) once each: as many ranges as
 * there are threads, but none shorter than min_range items (one range, on the calling thread,
 * when count is below twice that), on the task pool. The calling thread takes ranges too; a call
 * made while another is running, or when no thread can be started, runs every range here. fn
 * must not depend on how [0, count) is divided. */
void render_parallel_ranges(int threads, size_t count, size_t min_range,
                            const std::function<void(size_t begin, size_t end)> &fn);
/* Ends the task pool's idle workers, after any call running; a later call starts them again.
 * Not from inside fn. */
void render_parallel_ranges_stop();
