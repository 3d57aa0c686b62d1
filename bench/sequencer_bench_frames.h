/* Frames shared by the sequencer benchmarks: deterministic 1920 x 1080 RGBA content, and the
 * same bytes as a libavfilter frame (packed RGBA, or planar G, B, R, A for GBRAP). */
#pragma once

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cstdint>
#include <vector>

namespace seq_bench {

constexpr int kWidth = 1920, kHeight = 1080;

/* Deterministic RGBA content with varied alpha, the same for both sides. */
inline std::vector<unsigned char> frame_bytes(unsigned seed)
{
  std::vector<unsigned char> px(size_t(kWidth) * kHeight * 4);
  uint32_t state = seed * 2654435761u + 1;
  for (unsigned char &v : px) {
    state = state * 1664525u + 1013904223u;
    v = (unsigned char)(state >> 24);
  }
  return px;
}

/* A frame of pixel format format filled from the RGBA bytes (planar G, B, R, A for GBRAP). */
inline AVFrame *av_frame_of(const std::vector<unsigned char> &rgba, AVPixelFormat format)
{
  AVFrame *frame = av_frame_alloc();
  frame->format = format;
  frame->width = kWidth;
  frame->height = kHeight;
  av_frame_get_buffer(frame, 64);
  for (int y = 0; y < kHeight; y++) {
    const unsigned char *src = rgba.data() + size_t(y) * kWidth * 4;
    if (format == AV_PIX_FMT_RGBA) {
      std::copy(src, src + size_t(kWidth) * 4, frame->data[0] + size_t(y) * frame->linesize[0]);
      continue;
    }
    static const int plane_of_channel[4] = {2, 0, 1, 3}; /* R in plane 2, G 0, B 1, A 3 */
    for (int x = 0; x < kWidth; x++) {
      for (int c = 0; c < 4; c++) {
        const int p = plane_of_channel[c];
        frame->data[p][size_t(y) * frame->linesize[p] + x] = src[x * 4 + c];
      }
    }
  }
  return frame;
}

}  // namespace seq_bench
