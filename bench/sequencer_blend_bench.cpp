/* The sequencer's byte compositing kernels over 1920 x 1080 RGBA frames beside libavfilter's
 * blend (addition; normal at opacity 0.5) and overlay filters on frames of the same content,
 * each side on one thread. libavfilter's blend works on planar GBRA (the same bytes split in
 * four planes); overlay takes packed RGBA like the kernels. Each libavfilter iteration pushes
 * the two input frames (kept references, no copies) and pulls the result. */

#include "SEQ_effects.h"
#include "sequencer_bench_frames.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using seq_bench::av_frame_of;
using seq_bench::frame_bytes;
using seq_bench::kHeight;
using seq_bench::kWidth;

using Kernel = void (*)(float, float, int, int, const unsigned char *, const unsigned char *,
                        unsigned char *);

// Both inputs and the output buffer are made before the loop, so only the kernel is timed. The
// different seeds give the two inputs different content.
void run_kernel(benchmark::State &state, Kernel kernel, float fac)
{
  const std::vector<unsigned char> a = frame_bytes(1), b = frame_bytes(2);
  std::vector<unsigned char> out(a.size());
  for (auto _ : state) {
    // The one factor fills both leading float parameters.
    kernel(fac, fac, kWidth, kHeight, a.data(), b.data(), out.data());
    benchmark::DoNotOptimize(out.data());
    // Makes the compiler treat the bytes written to out as read, so the stores cannot be dropped.
    benchmark::ClobberMemory();
  }
  // Counts one frame per iteration, 1920 * 1080 * 4 = 8,294,400 bytes, not both inputs.
  // run_avfilter counts the same, so the rates compare directly.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.size()));
}

void BM_add_byte(benchmark::State &state)
{
  run_kernel(state, add_byte, 1.0f);
}
void BM_cross_byte(benchmark::State &state)
{
  run_kernel(state, cross_byte, 0.5f);
}
void BM_alpha_over_byte(benchmark::State &state)
{
  run_kernel(state, alpha_over_byte, 1.0f);
}

// The graph owns the filter contexts: src and sink are borrowed and become invalid once
// avfilter_graph_free runs.
struct AvGraph {
  AVFilterGraph *graph = nullptr;
  AVFilterContext *src[2] = {nullptr, nullptr};
  AVFilterContext *sink = nullptr;
  bool ok = false;
};

// On a failure it returns early with ok still false but the graph allocated, so the caller has to
// free it in either case.
AvGraph av_graph_make(const char *filter, const char *args, AVPixelFormat format)
{
  AvGraph g;
  g.graph = avfilter_graph_alloc();
  // Has to be set before filters are added to the graph.
  g.graph->nb_threads = 1;
  char src_args[256];
  std::snprintf(src_args, sizeof(src_args), "video_size=%dx%d:pix_fmt=%d:time_base=1/25",
                kWidth, kHeight, int(format));
  for (int i = 0; i < 2; i++) {
    const std::string name = "in" + std::to_string(i);
    if (avfilter_graph_create_filter(&g.src[i], avfilter_get_by_name("buffer"), name.c_str(),
                                     src_args, nullptr, g.graph) < 0) {
      return g;
    }
  }
  AVFilterContext *effect = nullptr;
  if (avfilter_graph_create_filter(&effect, avfilter_get_by_name(filter), "effect", args, nullptr,
                                   g.graph) < 0 ||
      avfilter_graph_create_filter(&g.sink, avfilter_get_by_name("buffersink"), "out", nullptr,
                                   nullptr, g.graph) < 0) {
    return g;
  }
  /* overlay: input 0 is the main (below), input 1 lies over it. */
  if (avfilter_link(g.src[0], 0, effect, 0) < 0 || avfilter_link(g.src[1], 0, effect, 1) < 0 ||
      avfilter_link(effect, 0, g.sink, 0) < 0 || avfilter_graph_config(g.graph, nullptr) < 0) {
    return g;
  }
  // Reached only after the links are made and avfilter_graph_config has accepted them and settled
  // the formats.
  g.ok = true;
  return g;
}

void run_avfilter(benchmark::State &state, const char *filter, const char *args,
                  AVPixelFormat format)
{
  AvGraph g = av_graph_make(filter, args, format);
  if (!g.ok) {
    state.SkipWithError("libavfilter graph could not be configured");
    avfilter_graph_free(&g.graph);
    return;
  }
  /* Overlay takes the lower image first; the kernels take input 1 over input 2. */
  AVFrame *in[2] = {av_frame_of(frame_bytes(2), format), av_frame_of(frame_bytes(1), format)};
  // One frame reused for all results: each av_frame_unref below drops its buffers and leaves the
  // shell ready for the next.
  AVFrame *out = av_frame_alloc();
  int64_t pts = 0;
  for (auto _ : state) {
    bool pushed = true;
    for (int i = 0; i < 2; i++) {
      // Both inputs carry the same timestamp so that the two-input filter pairs them. It rises by
      // one per iteration, as a repeated time would not count as a new frame.
      in[i]->pts = pts;
      // The &= does not short-circuit, so the second input is pushed even when the first was
      // refused.
      pushed &= av_buffersrc_add_frame_flags(g.src[i], in[i], AV_BUFFERSRC_FLAG_KEEP_REF) >= 0;
    }
    if (!pushed) {
      state.SkipWithError("libavfilter refused a frame");
      break;
    }
    pts++;
    if (av_buffersink_get_frame(g.sink, out) >= 0) {
      benchmark::DoNotOptimize(out->data[0]);
      av_frame_unref(out);
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
  av_frame_free(&out);
  av_frame_free(&in[0]);
  av_frame_free(&in[1]);
  avfilter_graph_free(&g.graph);
}

void BM_avfilter_blend_addition(benchmark::State &state)
{
  run_avfilter(state, "blend", "all_mode=addition", AV_PIX_FMT_GBRAP);
}
void BM_avfilter_blend_normal_half(benchmark::State &state)
{
  // Opacity 0.5 is the counterpart of the 0.5 factor in BM_cross_byte.
  run_avfilter(state, "blend", "all_mode=normal:all_opacity=0.5", AV_PIX_FMT_GBRAP);
}
void BM_avfilter_overlay(benchmark::State &state)
{
  // Without format=rgb overlay would work in its default YUV format and the timing would include a
  // conversion.
  run_avfilter(state, "overlay", "format=rgb", AV_PIX_FMT_RGBA);
}

}  // namespace

// Registered in pairs, each kernel directly before its libavfilter counterpart, so they appear
// side by side in the report.
BENCHMARK(BM_add_byte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_avfilter_blend_addition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cross_byte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_avfilter_blend_normal_half)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_alpha_over_byte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_avfilter_overlay)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
