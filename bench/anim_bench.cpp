/* Animation evaluation: 10k Bezier F-curves evaluated frame after frame, side by side with
 * osgAnimation's cubic Bezier channels and GSL cubic splines (gsl_spline_eval with an
 * accelerator) over the same keys; the key search against the walk over every segment; the
 * keyed evaluation written apart with and without its time solve, for what the solve costs; and
 * the NLA channel index against the plain scan. */

#include "QKE_action.h"
#include "QKE_animsys.h"
#include "QKE_fcurve.h"
#include "QKE_nla_strips.h"
#include "anim_intern.h"
#include "nla_eval_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_idprop.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "rna_internal_types.h"

#include "action_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "lamp_types.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <gsl/gsl_spline.h>
#include <osgAnimation/Channel>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <random>
#include <vector>

namespace
{

constexpr int kCurves = 10000;
constexpr int kKeys = 12;
constexpr float kKeySpacing = 10.0f;

/* Key value k of curve c, shared by the three libraries. */
float key_value(int c, int k)
{
  uint32_t h = uint32_t(c) * 2654435761u ^ uint32_t(k) * 2246822519u;
  h ^= h >> 15;
  h *= 2654435761u;
  h ^= h >> 13;
  return float(h % 10000u) / 1000.0f - 5.0f;
}

/* Handles a third of the way to each neighbour, flat in value: a smooth curve whose handles
 * never cross, as automatic handles make them. */
int frames_of(int keys)
{
  return int(float(keys - 1) * kKeySpacing);
}

FCurve *make_curve(int c, int keys = kKeys)
{
  FCurve *fcu = MEM_calloc_struct<FCurve>("FCurve");
  fcu->bezt = MEM_calloc_array<BezTriple>(size_t(keys), "BezTriples");
  fcu->totvert = keys;
  for (int k = 0; k < keys; k++) {
    BezTriple &b = fcu->bezt[k];
    const float x = float(k) * kKeySpacing;
    const float y = key_value(c, k);
    b.vec[0][0] = x - kKeySpacing / 3.0f;
    b.vec[1][0] = x;
    b.vec[2][0] = x + kKeySpacing / 3.0f;
    b.vec[0][1] = b.vec[1][1] = b.vec[2][1] = y;
    b.ipo = 2;
  }
  return fcu;
}

struct QuorvixCurves {
  std::vector<FCurve *> curves;
  QuorvixCurves(int count, int keys)
  {
    for (int c = 0; c < count; c++) {
      curves.push_back(make_curve(c, keys));
    }
  }
  ~QuorvixCurves()
  {
    for (FCurve *fcu : curves) {
      QKE_fcurve_destroy(fcu);
    }
  }
};

void BM_Quorvix_FCurves(benchmark::State &state)
{
  QuorvixCurves set(int(state.range(0)), int(state.range(1)));
  const int frames = frames_of(int(state.range(1)));
  int frame = 0;
  for (auto _ : state) {
    const float time = float(frame) + 0.5f;
    for (FCurve *fcu : set.curves) {
      QKE_fcurve_calculate(fcu, time);
    }
    benchmark::DoNotOptimize(set.curves.back()->curval);
    frame = (frame + 1) % frames;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Quorvix_FCurves)->Args({kCurves, kKeys})->Args({500, kKeys})->Args({500, 400})->Unit(benchmark::kMicrosecond);

/* The same keys read by the walk over every segment instead of the key search. */
void BM_Quorvix_FCurves_Walk(benchmark::State &state)
{
  QuorvixCurves set(int(state.range(0)), int(state.range(1)));
  const int frames = frames_of(int(state.range(1)));
  int frame = 0;
  for (auto _ : state) {
    const float time = float(frame) + 0.5f;
    float sum = 0.0f;
    for (FCurve *fcu : set.curves) {
      sum += fcurve_keys_value_at_walk(fcu, time);
    }
    benchmark::DoNotOptimize(sum);
    frame = (frame + 1) % frames;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Quorvix_FCurves_Walk)->Args({kCurves, kKeys})->Args({500, kKeys})->Args({500, 400})->Unit(benchmark::kMicrosecond);

void BM_OsgAnimation_CubicBezierChannels(benchmark::State &state)
{
  const int count = int(state.range(0));
  const int keys = int(state.range(1));
  const int frames = frames_of(keys);
  std::vector<osg::ref_ptr<osgAnimation::FloatCubicBezierChannel>> channels;
  for (int c = 0; c < count; c++) {
    osg::ref_ptr<osgAnimation::FloatCubicBezierChannel> channel =
        new osgAnimation::FloatCubicBezierChannel;
    osgAnimation::FloatCubicBezierKeyframeContainer *container =
        channel->getOrCreateSampler()->getOrCreateKeyframeContainer();
    for (int k = 0; k < keys; k++) {
      const float y = key_value(c, k);
      container->push_back(osgAnimation::FloatCubicBezierKeyframe(
          double(k) * kKeySpacing, osgAnimation::FloatCubicBezier(y, y, y)));
    }
    channels.push_back(channel);
  }
  int frame = 0;
  for (auto _ : state) {
    const double time = double(frame) + 0.5;
    for (auto &channel : channels) {
      channel->reset();
      channel->update(time, 1.0f, 0);
    }
    benchmark::DoNotOptimize(channels.back()->getTargetTyped()->getValue());
    frame = (frame + 1) % frames;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OsgAnimation_CubicBezierChannels)->Args({kCurves, kKeys})->Args({500, kKeys})->Args({500, 400})->Unit(benchmark::kMicrosecond);

void BM_GSL_CubicSplines(benchmark::State &state)
{
  std::vector<gsl_spline *> splines;
  std::vector<gsl_interp_accel *> accels;
  const int count = int(state.range(0));
  const int keys = int(state.range(1));
  const int frames = frames_of(keys);
  std::vector<double> x(static_cast<size_t>(keys)), y(static_cast<size_t>(keys));
  for (int c = 0; c < count; c++) {
    for (int k = 0; k < keys; k++) {
      x[size_t(k)] = double(k) * kKeySpacing;
      y[size_t(k)] = key_value(c, k);
    }
    gsl_spline *spline = gsl_spline_alloc(gsl_interp_cspline, size_t(keys));
    gsl_spline_init(spline, x.data(), y.data(), size_t(keys));
    splines.push_back(spline);
    accels.push_back(gsl_interp_accel_alloc());
  }
  int frame = 0;
  for (auto _ : state) {
    const double time = double(frame) + 0.5;
    double sum = 0.0;
    for (int c = 0; c < count; c++) {
      sum += gsl_spline_eval(splines[size_t(c)], time, accels[size_t(c)]);
    }
    benchmark::DoNotOptimize(sum);
    frame = (frame + 1) % frames;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  for (int c = 0; c < count; c++) {
    gsl_spline_free(splines[size_t(c)]);
    gsl_interp_accel_free(accels[size_t(c)]);
  }
}
BENCHMARK(BM_GSL_CubicSplines)->Args({kCurves, kKeys})->Args({500, kKeys})->Args({500, 400})->Unit(benchmark::kMicrosecond);

/* The keyed curve's evaluation written apart from the program, to measure what the time solve
 * costs: the same reads and steps (segment kept per curve, the handles corrected, the value's
 * polynomial), with the time parameter either solved by the program's solver or taken as the
 * segment's straight-line guess, which is what a curve whose keys' x handles lie a third of the
 * way to their neighbours gives within rounding, as these do. */
template <bool Solve>
[[gnu::noinline]] float keyed_value_apart(const FCurve *fcu, float t, int *segment)
{
  /* The program's checks before a plain keyed curve's keys are read. */
  if (fcu->driver || fcu->modifiers.first || fcu->totvert <= 0 || !fcu->bezt ||
      (fcu->flag & (FCURVE_DISCRETE_VALUES | FCURVE_INT_VALUES))) {
    return QKE_fcurve_value_at(const_cast<FCurve *>(fcu), t);
  }
  const BezTriple *bezt = fcu->bezt;
  const int n = fcu->totvert;
  int a = *segment;
  if (!(a >= 1 && a < n && bezt[a - 1].vec[1][0] < t - 1e-8f && t < bezt[a].vec[1][0])) {
    if (t <= bezt[0].vec[1][0]) {
      return bezt[0].vec[1][1];
    }
    if (t >= bezt[n - 1].vec[1][0]) {
      return bezt[n - 1].vec[1][1];
    }
    int lo = 0, hi = n;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (bezt[mid].vec[1][0] < t) {
        lo = mid + 1;
      }
      else {
        hi = mid;
      }
    }
    a = *segment = lo < 1 ? 1 : lo;
  }
  const BezTriple *prev = &bezt[a - 1], *key = &bezt[a];
  if (prev->ipo != BEZT_IPO_BEZ || std::fabs(key->vec[1][0] - t) < 1e-8f) {
    return QKE_fcurve_value_at(const_cast<FCurve *>(fcu), t);
  }
  float v1[2] = {prev->vec[1][0], prev->vec[1][1]};
  float v2[2] = {prev->vec[2][0], prev->vec[2][1]};
  float v3[2] = {key->vec[0][0], key->vec[0][1]};
  float v4[2] = {key->vec[1][0], key->vec[1][1]};
  QKE_bezier_correct_segment(v1, v2, v3, v4);
  float s;
  if constexpr (Solve) {
    if (!bezier_solve_time_first(t, v1[0], v2[0], v3[0], v4[0], &s)) {
      return 0.0f;
    }
  }
  else {
    s = (t - v1[0]) / (v4[0] - v1[0]);
  }
  const float c1 = 3.0f * (v2[1] - v1[1]);
  const float c2 = 3.0f * (v1[1] - 2.0f * v2[1] + v3[1]);
  const float c3 = v4[1] - v1[1] + 3.0f * (v2[1] - v3[1]);
  return v1[1] + s * (c1 + s * (c2 + s * c3));
}

template <bool Solve> void BM_Quorvix_FCurves_Apart(benchmark::State &state)
{
  QuorvixCurves set(int(state.range(0)), int(state.range(1)));
  std::vector<int> segments(set.curves.size(), 0);
  const int frames = frames_of(int(state.range(1)));
  /* The program's values, within a rounding of the guess. */
  float worst = 0.0f;
  for (int f = 0; f < frames; f++) {
    const float time = float(f) + 0.5f;
    for (size_t c = 0; c < set.curves.size(); c++) {
      const float want = QKE_fcurve_value_at(set.curves[c], time);
      worst = std::max(worst, std::fabs(keyed_value_apart<Solve>(set.curves[c], time, &segments[c]) - want));
    }
  }
  if (worst > 1e-4f) {
    state.SkipWithError(("values differ from the program's by " + std::to_string(worst)).c_str());
    return;
  }
  int frame = 0;
  for (auto _ : state) {
    const float time = float(frame) + 0.5f;
    for (size_t c = 0; c < set.curves.size(); c++) {
      set.curves[c]->curval = keyed_value_apart<Solve>(set.curves[c], time, &segments[c]);
    }
    benchmark::DoNotOptimize(set.curves.back()->curval);
    frame = (frame + 1) % frames;
  }
  state.counters["worst_difference"] = worst;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Quorvix_FCurves_Apart<true>)->Name("BM_Quorvix_FCurves_Apart/solved")->Args({kCurves, kKeys})->Args({500, kKeys})->Args({500, 400})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Quorvix_FCurves_Apart<false>)->Name("BM_Quorvix_FCurves_Apart/guessed")->Args({kCurves, kKeys})->Args({500, kKeys})->Args({500, 400})->Unit(benchmark::kMicrosecond);

/* NLA: one strip playing an action of `channels` curves on ID-property backed floats, so every
 * curve adds a channel; the index finds each in constant time, the scan walks the list. */
struct NlaSetup {
  Lamp *la = nullptr;
  AnimData *adt = nullptr;

  static IDProperty *id_properties(PointerRNA *ptr, int create)
  {
    return IDP_id_properties_get(static_cast<ID *>(ptr->data), create);
  }

  explicit NlaSetup(int channels)
  {
    QKE_globals_init();
    QKE_kernel_init();
    RNA_init();
    if (!RNA_struct_find("ID")) {
      StructRNA *id_type = RNA_def_struct(&QUORVIX_RNA, "ID", nullptr);
      id_type->flag |= SF_ID;
      id_type->idproperties = id_properties;
    }
    StructRNA *lamp_type = RNA_def_struct(&QUORVIX_RNA, "Lamp", "ID");
    bAction *act = QKE_action_create("Many");
    static std::deque<std::string> names; /* the identifiers outlive the types */
    for (int i = 0; i < channels; i++) {
      if (size_t(i) >= names.size()) {
        char name[16];
        std::snprintf(name, sizeof(name), "p%d", i);
        names.emplace_back(name);
      }
      const char *name = names[size_t(i)].c_str();
      PropertyRNA *prop = RNA_def_property(lamp_type, name, PROP_FLOAT, PROP_NONE);
      RNA_def_property_add_flag(prop, PF_EDITABLE | PF_ANIMATABLE);
      FCurve *fcu = make_curve(i % kCurves);
      fcu->rna_path = QVI_str_dup(name);
      QVI_list_push_back(&act->curves, fcu);
    }
    la = reinterpret_cast<Lamp *>(QKE_id_create_in_list(&QKE_globals.main->lamps, ID_LA, "L"));
    adt = QKE_animdata_ensure(&la->id);
    QKE_nla_add_action_strip(adt, act);
  }
  ~NlaSetup()
  {
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    RNA_shutdown();
  }
};

void nla_bench(benchmark::State &state, bool hashed)
{
  NlaSetup setup(int(state.range(0)));
  nla_channels_hashed = hashed;
  PointerRNA ptr;
  RNA_pointer_make_for_id(&setup.la->id, &ptr);
  /* The first evaluation creates the ID properties: time the frames after it. */
  animsys_eval_nla(&ptr, setup.adt, 0.5f);
  int frame = 1;
  for (auto _ : state) {
    animsys_eval_nla(&ptr, setup.adt, float(frame) + 0.5f);
    frame = (frame + 1) % frames_of(kKeys);
  }
  nla_channels_hashed = true;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Quorvix_NlaChannels_Hash(benchmark::State &state)
{
  nla_bench(state, true);
}
BENCHMARK(BM_Quorvix_NlaChannels_Hash)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_Quorvix_NlaChannels_Scan(benchmark::State &state)
{
  nla_bench(state, false);
}
BENCHMARK(BM_Quorvix_NlaChannels_Scan)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

/* The channel list alone: two strips' worth of curves, each finding or adding its channel,
 * without resolving paths. */
void channels_bench(benchmark::State &state, bool hashed)
{
  const int count = int(state.range(0));
  /* Distinct addresses standing in for properties: channels only compare them. */
  std::vector<double> stand_ins(static_cast<size_t>(count));
  std::vector<PropertyRNA *> props(static_cast<size_t>(count));
  for (int i = 0; i < count; i++) {
    props[size_t(i)] = reinterpret_cast<PropertyRNA *>(&stand_ins[size_t(i)]);
  }
  NlaStrip strip = {};
  strip.influence = 0.5f;
  NlaEvalStrip nes = {};
  nes.strip = &strip;
  PointerRNA ptr = {nullptr, nullptr, &strip};
  for (auto _ : state) {
    NlaEvalChannels channels;
    nla_channels_init(&channels, hashed);
    for (int pass = 0; pass < 2; pass++) {
      for (int i = 0; i < count; i++) {
        short newchan;
        NlaEvalChannel *nec = nla_channel_ensure(&channels, &ptr, props[size_t(i)], 0, &newchan);
        nla_channel_accumulate(&nes, nec, newchan, float(i));
      }
    }
    benchmark::DoNotOptimize(static_cast<NlaEvalChannel *>(channels.list.last)->value);
    nla_channels_free(&channels);
  }
  state.SetItemsProcessed(state.iterations() * 2 * state.range(0));
}

void BM_Quorvix_NlaChannelList_Hash(benchmark::State &state)
{
  channels_bench(state, true);
}
BENCHMARK(BM_Quorvix_NlaChannelList_Hash)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_Quorvix_NlaChannelList_Scan(benchmark::State &state)
{
  channels_bench(state, false);
}
BENCHMARK(BM_Quorvix_NlaChannelList_Scan)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
