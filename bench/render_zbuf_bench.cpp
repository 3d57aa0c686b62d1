/* The solid z-buffer pass over glmark2-data's bunny (69666 triangles) at 480 x 270 with 8
 * sub-samples, in parts of 64 x 64 shared by 1, 8 and 15 threads, beside Mesa llvmpipe (OSMesa)
 * drawing the same triangles' depth into a multisampled framebuffer (8x asked, as many as it
 * offers). Each frame projects and bins the faces once (as a render does) before the parts draw;
 * the EveryFace line has each part walk and project every face itself, as the pass does without
 * bins (panorama). Before timing, the face and depth buffers of every part must be the same
 * binned and unbinned at 1, 8 and 15 threads.
 *
 * The strand pass: 100,000 hairs of 5 vertices over a 1920 x 1080 window, in 20,000 bounds of 5
 * hairs rooted near each other (the conversion makes a bound per emitter face: an emitter of
 * 20,000 faces), every part's pass after its solid pass. StrandPass bins the strands once per frame (the projection of every strand vertex
 * included in its time); StrandPassEveryStrand has each part test every bound and project the
 * strands of those near it, as the pass does without bins. No peer draws these strands; both
 * lines must give every part the same segments and pixel entries before timing. */
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>

#include "RE_database.h"
#include "RE_pipeline.h"
#include "RE_render_types.h"
#include "render_parts.h"
#include "strand.h"
#include "zbuf_bins.h"
#include "zbuf_solid.h"
#include "zbuf_transp.h"

#include "MEM_guardedalloc.h"
#include "QVI_threads.h"
#include "material_types.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <time.h>
#include <vector>

namespace
{

constexpr int W = 480, H = 270, OSA = 8;
const char *const BUNNY = "/usr/share/glmark2/models/bunny.obj";

struct Mesh {
  std::vector<float> co;
  std::vector<unsigned int> tri;
};

const Mesh &bunny()
{
  static Mesh mesh = [] {
    Mesh m;
    std::FILE *f = std::fopen(BUNNY, "r");
    if (!f) {
      return m;
    }
    char line[256];
    while (std::fgets(line, sizeof(line), f)) {
      float x, y, z;
      unsigned a, b, c;
      if (line[0] == 'v' && line[1] == ' ' && std::sscanf(line + 2, "%f %f %f", &x, &y, &z) == 3) {
        m.co.insert(m.co.end(), {x, y, z});
      }
      else if (line[0] == 'f' && std::sscanf(line + 2, "%u %u %u", &a, &b, &c) == 3) {
        m.tri.insert(m.tri.end(), {a - 1, b - 1, c - 1});
      }
    }
    std::fclose(f);
    /* Fit into [-0.9, 0.9] x/y and depth [-0.5, 0.5]. */
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (size_t i = 0; i < m.co.size(); i++) {
      lo[i % 3] = std::min(lo[i % 3], m.co[i]);
      hi[i % 3] = std::max(hi[i % 3], m.co[i]);
    }
    for (size_t i = 0; i < m.co.size(); i++) {
      const int a = int(i % 3);
      const float t = (m.co[i] - lo[a]) / (hi[a] - lo[a]) * 2.0f - 1.0f;
      m.co[i] = a == 2 ? t * 0.5f : t * 0.9f;
    }
    return m;
  }();
  return mesh;
}

/* An empty session of w x h with OSA jittered samples, the identity window and parts of 64. */
void session_reset(RenderSession *re, int w, int h)
{
  std::memset(static_cast<void *>(re), 0, sizeof(*re));
  re->win_width = re->width = w;
  re->win_height = re->height = h;
  re->disp_rect = rcti{0, w, 0, h};
  re->clip_crop = 1.0f;
  re->sample_count = OSA;
  for (int i = 0; i < OSA; i++) {
    re->jitter[i][0] = float(i) / OSA - 0.5f;
    re->jitter[i][1] = float((i * 3) % OSA) / OSA - 0.5f;
  }
  for (int i = 0; i < 4; i++) {
    re->win_mat[i][i] = 1.0f;
  }
  re->settings.xparts = w / 64 + 1;
  re->settings.yparts = h / 64 + 1;
}

/* The bunny as one render object in render_active, identity window, parts of 64. */
struct BunnyScene {
  RenderSession *re = render_active;
  RenderLayer layer = {};
  std::vector<RenderPart *> parts;
  BunnyScene()
  {
    const Mesh &m = bunny();
    session_reset(re, W, H);
    ObjectRen *obr = rdb_new_object(re, nullptr, nullptr, 0, 0, 1);
    for (size_t v = 0; v < m.co.size() / 3; v++) {
      RenderVertex *rv = findOrAddVert(obr, obr->totvert++);
      std::memcpy(rv->co, &m.co[v * 3], sizeof(rv->co));
    }
    for (size_t t = 0; t < m.tri.size() / 3; t++) {
      RenderFace *f = findOrAddVlak(obr, obr->totface++);
      f->v1 = findOrAddVert(obr, int(m.tri[t * 3]));
      f->v2 = findOrAddVert(obr, int(m.tri[t * 3 + 1]));
      f->v3 = findOrAddVert(obr, int(m.tri[t * 3 + 2]));
    }
    for (int i = 0; i < 6; i++) {
      obr->bbox[i] = i < 3 ? -1.0f : 1.0f;
    }
    rdb_new_instance(re, obr, nullptr, nullptr, 0, 0, nullptr, 1);
    rdb_pack_instances(re);
    layer.visible_layers = 1;
    render_parts_init(re);
    for (RenderPart *pa = static_cast<RenderPart *>(re->parts.first); pa; pa = pa->next) {
      parts.push_back(pa);
    }
  }
  ~BunnyScene()
  {
    zbuf_bins_free(re);
    render_parts_free(re);
    rdb_free(re);
  }
  /* Every part's face, instance and depth buffers, in part order. */
  std::vector<int> buffers() const
  {
    std::vector<int> out;
    for (RenderPart *pa : parts) {
      const size_t n = size_t(pa->width) * size_t(pa->height);
      out.insert(out.end(), pa->rectp, pa->rectp + n);
      out.insert(out.end(), pa->recto, pa->recto + n);
      out.insert(out.end(), pa->rectz, pa->rectz + n);
    }
    return out;
  }
  long covered() const
  {
    long n = 0;
    for (RenderPart *pa : parts) {
      for (int i = 0; i < pa->width * pa->height; i++) {
        n += pa->rectp[i] != 0;
      }
    }
    return n;
  }
};

struct Work {
  BunnyScene *scene;
  std::atomic<size_t> next;
};

void *part_worker(void *data)
{
  Work *work = static_cast<Work *>(data);
  for (size_t i; (i = work->next.fetch_add(1)) < work->scene->parts.size();) {
    RenderPart *pa = work->scene->parts[i];
    for (pa->sample_group = 0; pa->sample_group < OSA; pa->sample_group += 4) {
      zpass_solid(pa, &work->scene->layer, nullptr, nullptr);
    }
  }
  return nullptr;
}

/* One frame: the bins (unless every part walks every face), then the parts on nthreads. */
void solid_frame(BunnyScene &scene, int nthreads, bool binned)
{
  if (binned) {
    zbuf_bins_build(scene.re);
  }
  else {
    zbuf_bins_invalidate(scene.re);
  }
  Work work{&scene, {0}};
  /* A thread list, as the part loop uses, serialises the allocator for the pass's buffers. */
  ListBase threads = {nullptr, nullptr};
  QVI_threads_init(&threads, part_worker, nthreads);
  for (int t = 0; t < nthreads; t++) {
    QVI_threads_insert(&threads, &work);
  }
  QVI_threads_end(&threads);
}

/* Empty when binned and unbinned frames at 1, 8 and 15 threads leave the same buffers. */
std::string same_buffers_check(BunnyScene &scene)
{
  solid_frame(scene, 1, false);
  const std::vector<int> reference = scene.buffers();
  for (int t : {1, 8, 15}) {
    for (bool binned : {false, true}) {
      solid_frame(scene, t, binned);
      if (scene.buffers() != reference) {
        return "the buffers differ " + std::string(binned ? "binned" : "unbinned") + " at " +
               std::to_string(t) + " threads";
      }
    }
  }
  return std::string();
}

void solid_pass(benchmark::State &state, bool binned)
{
  if (bunny().tri.empty()) {
    state.SkipWithError("glmark2-data's bunny.obj is not installed");
    return;
  }
  BunnyScene scene;
  const std::string why = same_buffers_check(scene);
  if (!why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  const int nthreads = int(state.range(0));
  for (auto _ : state) {
    solid_frame(scene, nthreads, binned);
  }
  state.counters["covered_px"] = double(scene.covered());
  state.counters["triangles"] = double(bunny().tri.size() / 3);
}

void BM_SolidPass(benchmark::State &state) { solid_pass(state, true); }
void BM_SolidPassEveryFace(benchmark::State &state) { solid_pass(state, false); }
BENCHMARK(BM_SolidPass)->Arg(1)->Arg(8)->Arg(15)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolidPassEveryFace)->Arg(1)->Arg(8)->Arg(15)->UseRealTime()->Unit(benchmark::kMillisecond);

constexpr int HAIRS = 100000, HAIR_VERTS = 5, HAIRS_PER_BOUND = 5, HAIR_W = 1920, HAIR_H = 1080;

/* The hairs as one strand buffer in render_active at 1920 x 1080 in parts of 64, each part's
 * solid pass (empty) made once. */
struct HairScene {
  RenderSession *re = render_active;
  RenderLayer layer = {};
  Material mat = {};
  std::vector<RenderPart *> parts;
  HairScene()
  {
    session_reset(re, HAIR_W, HAIR_H);
    re->win_mat[2][2] = -0.5f;
    mat.strand_sta = 2.0f;
    mat.strand_end = 0.5f;
    ObjectRen *obr = rdb_new_object(re, nullptr, nullptr, 0, 0, 1);
    StrandBuffer *sb = rdb_new_strand_buffer(obr, HAIRS * HAIR_VERTS);
    sb->ma = &mat;
    sb->lay = 1;
    sb->subdiv_depth = 1;
    sb->adapt_cos = std::cos(0.1f);
    sb->window_width = HAIR_W;
    sb->window_height = HAIR_H;
    std::memcpy(sb->window_matrix, re->win_mat, sizeof(re->win_mat));
    unsigned seed = 7;
    auto unit = [&] {
      seed = seed * 1664525u + 1013904223u;
      return float((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    float root[2] = {0.0f, 0.0f};
    for (int i = 0; i < HAIRS; i++) {
      if (i % HAIRS_PER_BOUND == 0) {
        root[0] = unit() * 1.8f - 0.9f;
        root[1] = unit() * 1.8f - 0.9f;
      }
      RenderStrand *strand = findOrAddStrand(obr, obr->totstrand++);
      strand->buffer = sb;
      strand->verts = sb->verts + size_t(i) * HAIR_VERTS;
      strand->totvert = HAIR_VERTS;
      const float x = root[0] + (unit() - 0.5f) * 0.02f, y = root[1] + (unit() - 0.5f) * 0.02f;
      const float dx = (unit() - 0.5f) * 0.02f, dy = unit() * 0.02f;
      for (int k = 0; k < HAIR_VERTS; k++) {
        StrandVert &v = strand->verts[k];
        v.co[0] = x + dx * float(k);
        v.co[1] = y + dy * float(k);
        v.co[2] = -0.5f + 0.01f * float(k);
        v.param = -1.0f + 2.0f * float(k) / float(HAIR_VERTS - 1);
      }
    }
    sb->totbounds = HAIRS / HAIRS_PER_BOUND;
    sb->bounds = MEM_calloc_array<StrandBound>(size_t(sb->totbounds), "bench strand bounds");
    for (int k = 0; k < sb->totbounds; k++) {
      sb->bounds[k].start = k * HAIRS_PER_BOUND;
      sb->bounds[k].end = k * HAIRS_PER_BOUND + HAIRS_PER_BOUND;
      strand_bound_box(sb, &sb->bounds[k], sb->bounds[k].bbox);
    }
    for (int a = 0; a < 3; a++) {
      obr->bbox[a] = -1.0f;
      obr->bbox[a + 3] = 1.0f;
    }
    re->totstrand = obr->totstrand;
    rdb_new_instance(re, obr, nullptr, nullptr, 0, 0, nullptr, 1);
    rdb_pack_instances(re);
    layer.visible_layers = 1;
    render_parts_init(re);
    for (RenderPart *pa = static_cast<RenderPart *>(re->parts.first); pa; pa = pa->next) {
      parts.push_back(pa);
      pa->sample_group = 0;
      zpass_solid(pa, &layer, nullptr, nullptr);
    }
  }
  ~HairScene()
  {
    zbuf_bins_free(re);
    render_parts_free(re);
    rdb_free(re);
  }
};

struct HairWork {
  HairScene *scene;
  std::atomic<size_t> next;
  /* Per part: its segment count and a digest of its pixel entries. */
  std::vector<uint64_t> *digests;
};

void *hair_worker(void *data)
{
  HairWork *work = static_cast<HairWork *>(data);
  RenderSession *re = work->scene->re;
  std::vector<APixStrStrand> apixbuf;
  for (size_t i; (i = work->next.fetch_add(1)) < work->scene->parts.size();) {
    RenderPart *pa = work->scene->parts[i];
    const size_t n = size_t(pa->width) * size_t(pa->height);
    apixbuf.assign(n, APixStrStrand{});
    ListBase pools = {nullptr, nullptr};
    const int segments = strand_zbuffer(re, pa, apixbuf.data(), &pools, 1, 0, re->win_mat, HAIR_W, HAIR_H,
                                        OSA, re->jitter, re->clip_crop, 0, nullptr);
    if (work->digests) {
      uint64_t h = 1469598103934665603ull ^ uint64_t(segments);
      for (size_t px = 0; px < n; px++) {
        for (const APixStrStrand *ap = &apixbuf[px]; ap; ap = ap->next) {
          for (int k = 0; k < 4 && ap->p[k]; k++) {
            for (int value : {int(px), ap->p[k], ap->seg[k], ap->z[k], int(ap->mask[k])}) {
              h = (h ^ uint64_t(unsigned(value))) * 1099511628211ull;
            }
          }
        }
      }
      (*work->digests)[i] = h;
    }
    apixstr_pools_free(&pools);
  }
  return nullptr;
}

void hair_frame(HairScene &scene, int nthreads, bool binned, std::vector<uint64_t> *digests)
{
  if (binned) {
    zbuf_bins_build(scene.re);
  }
  else {
    zbuf_bins_invalidate(scene.re);
  }
  HairWork work{&scene, {0}, digests};
  ListBase threads = {nullptr, nullptr};
  QVI_threads_init(&threads, hair_worker, nthreads);
  for (int t = 0; t < nthreads; t++) {
    QVI_threads_insert(&threads, &work);
  }
  QVI_threads_end(&threads);
}

void strand_pass(benchmark::State &state, bool binned)
{
  HairScene scene;
  std::vector<uint64_t> reference(scene.parts.size()), digests(scene.parts.size());
  hair_frame(scene, 1, false, &reference);
  for (int t : {1, 8, 15}) {
    for (bool b : {false, true}) {
      hair_frame(scene, t, b, &digests);
      if (digests != reference) {
        state.SkipWithError(("the strand entries differ " + std::string(b ? "binned" : "unbinned") +
                             " at " + std::to_string(t) + " threads")
                                .c_str());
        return;
      }
    }
  }
  if (binned && !scene.re->zbuf_bins->strands_valid) {
    state.SkipWithError("the strands were not binned");
    return;
  }
  const int nthreads = int(state.range(0));
  /* On a shared machine the processor time of all threads shows the work where the wall clock
   * also counts waiting for a processor. */
  timespec start{}, stop{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
  for (auto _ : state) {
    hair_frame(scene, nthreads, binned, nullptr);
  }
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &stop);
  state.counters["cpu_ms_per_frame"] =
      (double(stop.tv_sec - start.tv_sec) * 1e3 + double(stop.tv_nsec - start.tv_nsec) * 1e-6) /
      double(std::max<int64_t>(state.iterations(), 1));
  state.counters["strands"] = HAIRS;
}

void BM_StrandPass(benchmark::State &state) { strand_pass(state, true); }
void BM_StrandPassEveryStrand(benchmark::State &state) { strand_pass(state, false); }
BENCHMARK(BM_StrandPass)->Arg(1)->Arg(8)->Arg(15)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrandPassEveryStrand)->Arg(1)->Arg(8)->Arg(15)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LlvmpipeDepthMsaa8(benchmark::State &state)
{
  const Mesh &m = bunny();
  if (m.tri.empty()) {
    state.SkipWithError("glmark2-data's bunny.obj is not installed");
    return;
  }
  OSMesaContext ctx = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
  std::vector<unsigned char> buffer(size_t(W) * H * 4);
  if (!ctx || !OSMesaMakeCurrent(ctx, buffer.data(), GL_UNSIGNED_BYTE, W, H)) {
    state.SkipWithError("no OSMesa context");
    return;
  }
  /* Debian 12's llvmpipe (Mesa 22.3) offers at most 4 samples: it draws with what it has. */
  GLint max_samples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
  const int samples = std::min(OSA, int(max_samples));
  GLuint fbo, colour, depth;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, W, H);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, W, H);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    state.SkipWithError("no multisampled framebuffer");
    OSMesaDestroyContext(ctx);
    return;
  }
  glViewport(0, 0, W, H);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, m.co.data());
  for (auto _ : state) {
    glClear(GL_DEPTH_BUFFER_BIT);
    glDrawElements(GL_TRIANGLES, GLsizei(m.tri.size()), GL_UNSIGNED_INT, m.tri.data());
    glFinish();
  }
  state.counters["samples"] = samples;
  glDeleteRenderbuffers(1, &colour);
  glDeleteRenderbuffers(1, &depth);
  glDeleteFramebuffers(1, &fbo);
  OSMesaDestroyContext(ctx);
}
BENCHMARK(BM_LlvmpipeDepthMsaa8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
