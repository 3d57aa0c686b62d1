// Direct image painting: a stroke of 1,000 dabs of a 64-pixel brush (mix mode, smooth falloff)
// along the diagonal of a 4096 x 4096 byte image, placed by the brush painter and combined by
// the direct-painting dab, beside a plain loop that stamps the same falloff at the same dab
// positions with the same integer mix. No undo step is open, so no tile is saved on either side.

#include "paint_image.h"

#include "IMB_imbuf.h"
#include "MEM_guardedalloc.h"
#include "QKE_anim.h"
#include "QKE_brush.h"
#include "QKE_brush_painter.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"

#include "IMB_imbuf_types.h"
#include "brush_types.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

constexpr int DABS = 1000;
constexpr int SIZE = 4096;
constexpr int BRUSH = 64;

struct PaintBench {
  Brush *brush = nullptr;
  ImBuf *canvas = nullptr;
  std::vector<float> events; /* x, y of each input event: one dab each */

  PaintBench()
  {
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
    QKE_anim_hooks_install(); /* the falloff curve's table */
    brush = QKE_brush_create("Brush");
    brush->size = BRUSH;
    brush->alpha = 0.8f;
    brush->rgb[0] = 1.0f;
    brush->rgb[1] = 0.5f;
    brush->rgb[2] = 0.25f;
    brush->spacing = 5.0f; /* 3.2 pixels */
    brush->flag |= BRUSH_SPACE;
    canvas = IMB_imbuf_create(SIZE, SIZE, 32, IMBUF_BYTE_PIXELS);
    const float spacing = float(BRUSH) * brush->spacing * 0.01f;
    for (int i = 0; i < DABS; i++) {
      /* A hair over the spacing, so rounding never drops a dab. */
      const float t = 300.0f + float(i) * spacing * 1.001f / std::sqrt(2.0f);
      events.push_back(t);
      events.push_back(t);
    }
  }
  ~PaintBench()
  {
    IMB_imbuf_release(canvas);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
  }
};

PaintBench &bench()
{
  static PaintBench b;
  return b;
}

struct DabLog {
  PaintCanvasState *s;
  std::vector<float> *positions;
  ImBuf *stamp;
};

int logged_dab(void *data, ImBuf *ibufb, const float lastpos[2], const float pos[2])
{
  auto *log = static_cast<DabLog *>(data);
  log->positions->push_back(pos[0]);
  log->positions->push_back(pos[1]);
  if (!log->stamp && ibufb) {
    log->stamp = IMB_imbuf_create(ibufb->width, ibufb->height, 32, IMBUF_BYTE_PIXELS);
    std::copy_n(ibufb->byte_pixels, size_t(ibufb->width) * ibufb->height,
                log->stamp->byte_pixels);
  }
  return paint_canvas_dab(log->s, ibufb, lastpos, pos);
}

/* One stroke through the painter; the dab positions and the brush image it used. */
int stroke(PaintBench &b, PaintCanvasState &s, std::vector<float> *positions, ImBuf **r_stamp)
{
  BrushPainter *painter = QKE_stroke_painter_create(b.brush);
  QKE_stroke_painter_use_image(painter, 0, 0, 0);
  DabLog log = {&s, positions, nullptr};
  int dabs = 0;
  for (size_t i = 0; i < b.events.size(); i += 2) {
    if (positions) {
      dabs += QKE_stroke_painter_step(painter, logged_dab, &b.events[i], 0.0, 1.0f, &log);
    }
    else {
      dabs += QKE_stroke_painter_step(painter, paint_canvas_dab, &b.events[i], 0.0, 1.0f, &s);
    }
  }
  QKE_stroke_painter_release(painter);
  if (r_stamp) {
    *r_stamp = log.stamp;
  }
  return dabs;
}

void BM_DirectPaintStroke(benchmark::State &state)
{
  PaintBench &b = bench();
  PaintCanvasState s{};
  s.brush = b.brush;
  s.canvas = b.canvas;
  s.mix_mode = 0;
  s.face_index = -1;
  int dabs = 0;
  for (auto _ : state) {
    dabs = stroke(b, s, nullptr, nullptr);
    benchmark::DoNotOptimize(b.canvas->byte_pixels[SIZE * 300 + 300]);
  }
  state.counters["dabs"] = dabs;
}
BENCHMARK(BM_DirectPaintStroke)->Unit(benchmark::kMillisecond);

/* The peer: the same stamp at the same positions, mixed by alpha in a plain loop. */
void BM_PlainLoopStroke(benchmark::State &state)
{
  PaintBench &b = bench();
  PaintCanvasState s{};
  s.brush = b.brush;
  s.canvas = b.canvas;
  std::vector<float> positions;
  ImBuf *stamp = nullptr;
  stroke(b, s, &positions, &stamp);
  const int w = stamp->width, h = stamp->height;
  const auto *src = reinterpret_cast<const unsigned char *>(stamp->byte_pixels);
  auto *dst = reinterpret_cast<unsigned char *>(b.canvas->byte_pixels);
  for (auto _ : state) {
    for (size_t d = 0; d < positions.size(); d += 2) {
      const int ox = int(positions[d] - float(w / 2)), oy = int(positions[d + 1] - float(h / 2));
      for (int y = 0; y < h; y++) {
        unsigned char *row = dst + (size_t(oy + y) * SIZE + size_t(ox)) * 4;
        const unsigned char *srow = src + size_t(y) * w * 4;
        for (int x = 0; x < w; x++) {
          const int f = srow[x * 4 + 3];
          if (f == 0) {
            continue;
          }
          unsigned char *p = row + x * 4;
          for (int c = 0; c < 3; c++) {
            p[c] = (unsigned char)((f * srow[x * 4 + c] + (255 - f) * p[c]) / 255);
          }
          p[3] = (unsigned char)std::min(255, p[3] + (srow[x * 4 + 3] * f) / 255);
        }
      }
    }
    benchmark::DoNotOptimize(dst[(SIZE * 300 + 300) * 4]);
  }
  state.counters["dabs"] = double(positions.size() / 2);
  IMB_imbuf_release(stamp);
}
BENCHMARK(BM_PlainLoopStroke)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
