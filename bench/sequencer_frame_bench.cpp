/* A whole sequencer frame: give_ibuf_seq_frame of a 1920 x 1080 stack (an image strip, an
 * image ADDed at 60% over it, an image laid ALPHA_OVER on top), every strip cache reset before
 * each frame so that both composites are made anew, beside a libavfilter graph doing the same
 * over the same images (blend all_mode=addition at opacity 0.6, then overlay). Both sides start
 * each frame from decoded images: the strips' slots get references to them again after the
 * reset, the filter graph gets the same frames pushed as kept references. One thread each.
 * libavfilter's blend and overlay work on planar GBRA/GBR (the same bytes split in planes). */

#include "SEQ_cache.h"
#include "SEQ_render.h"
#include "SEQ_sequencer.h"
#include "SEQ_time.h"
#include "sequencer_bench_frames.h"

#include "IMB_imbuf.h"
#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_scene.h"

#include "scene_types.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using seq_bench::av_frame_of;
using seq_bench::frame_bytes;
using seq_bench::kHeight;
using seq_bench::kWidth;

ImBuf *image_of(unsigned seed)
{
  ImBuf *ibuf = IMB_imbuf_create(kWidth, kHeight, 32, IMBUF_BYTE_PIXELS);
  const std::vector<unsigned char> bytes = frame_bytes(seed);
  std::memcpy(ibuf->byte_pixels, bytes.data(), bytes.size());
  return ibuf;
}

Sequence *image_strip(Scene *scene, int channel, int blend_mode, float opacity)
{
  Sequence *seq = seq_sequence_new(&scene->ed->seqbase, 1, channel);
  seq->type = SEQ_TYPE_IMAGE;
  seq->len = 1;
  seq->blend_mode = blend_mode;
  seq->blend_opacity = opacity;
  seq->strip = MEM_calloc_struct<Strip>("strip");
  seq->strip->us = 1;
  seq->strip->len = 1;
  seq->strip->stripdata = MEM_calloc_array<StripElem>(1, "stripelem");
  seq_update_display_range(scene, seq);
  return seq;
}

void BM_give_ibuf_seq_frame(benchmark::State &state)
{
  QKE_kernel_init();
  QKE_globals_init();
  Scene *scene = QKE_scene_add("Scene");
  seq_editing_ensure(scene, 1);
  Sequence *strips[3] = {image_strip(scene, 1, SEQ_BLEND_REPLACE, 100.0f),
                         image_strip(scene, 2, SEQ_TYPE_ADD, 60.0f),
                         image_strip(scene, 3, SEQ_TYPE_ALPHAOVER, 100.0f)};
  ImBuf *images[3] = {image_of(1), image_of(2), image_of(3)};
  for (auto _ : state) {
    seq_free_images(scene, &scene->ed->seqbase, 0);
    for (int i = 0; i < 3; i++) {
      seq_tstripelem_get(strips[i], 1)->ibuf = IMB_imbuf_ref(images[i]);
    }
    ImBuf *frame = give_ibuf_seq_frame(scene, kWidth, kHeight, 1, 0, 100);
    if (!frame) {
      state.SkipWithError("no frame");
      break;
    }
    benchmark::DoNotOptimize(frame->byte_pixels);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
  for (ImBuf *ibuf : images) {
    IMB_imbuf_release(ibuf);
  }
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = nullptr;
}

struct AvStack {
  AVFilterGraph *graph = nullptr;
  AVFilterContext *src[3] = {nullptr, nullptr, nullptr};
  AVFilterContext *sink = nullptr;
  bool ok = false;
};

bool av_filter(AVFilterGraph *graph, AVFilterContext **out, const char *filter, const char *name,
               const char *args)
{
  return avfilter_graph_create_filter(out, avfilter_get_by_name(filter), name, args, nullptr,
                                      graph) >= 0;
}

/* [in0][in1] blend=addition@0.6 [sum]; [sum][in2] overlay (in2 over the sum). */
AvStack av_stack_make()
{
  AvStack g;
  g.graph = avfilter_graph_alloc();
  g.graph->nb_threads = 1;
  char src_args[256];
  std::snprintf(src_args, sizeof(src_args), "video_size=%dx%d:pix_fmt=%d:time_base=1/25",
                kWidth, kHeight, int(AV_PIX_FMT_GBRAP));
  for (int i = 0; i < 3; i++) {
    if (!av_filter(g.graph, &g.src[i], "buffer", ("in" + std::to_string(i)).c_str(), src_args)) {
      return g;
    }
  }
  AVFilterContext *blend = nullptr, *overlay = nullptr;
  if (!av_filter(g.graph, &blend, "blend", "sum", "all_mode=addition:all_opacity=0.6") ||
      !av_filter(g.graph, &overlay, "overlay", "over", "format=gbrp") ||
      !av_filter(g.graph, &g.sink, "buffersink", "out", nullptr)) {
    return g;
  }
  if (avfilter_link(g.src[0], 0, blend, 0) < 0 || avfilter_link(g.src[1], 0, blend, 1) < 0 ||
      avfilter_link(blend, 0, overlay, 0) < 0 || avfilter_link(g.src[2], 0, overlay, 1) < 0 ||
      avfilter_link(overlay, 0, g.sink, 0) < 0 || avfilter_graph_config(g.graph, nullptr) < 0) {
    return g;
  }
  g.ok = true;
  return g;
}

void BM_avfilter_blend_overlay(benchmark::State &state)
{
  AvStack g = av_stack_make();
  if (!g.ok) {
    state.SkipWithError("libavfilter graph could not be configured");
    avfilter_graph_free(&g.graph);
    return;
  }
  AVFrame *in[3] = {av_frame_of(frame_bytes(1), AV_PIX_FMT_GBRAP),
                    av_frame_of(frame_bytes(2), AV_PIX_FMT_GBRAP),
                    av_frame_of(frame_bytes(3), AV_PIX_FMT_GBRAP)};
  AVFrame *out = av_frame_alloc();
  int64_t pts = 0;
  for (auto _ : state) {
    bool pushed = true;
    for (AVFrame *frame : in) {
      frame->pts = pts;
    }
    for (int i = 0; i < 3; i++) {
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
  for (AVFrame *&frame : in) {
    av_frame_free(&frame);
  }
  avfilter_graph_free(&g.graph);
}

}  // namespace

BENCHMARK(BM_give_ibuf_seq_frame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_avfilter_blend_overlay)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
