/* Shape-key evaluation: basis weights, the blocks around a time, copying and mixing block
 * ranges for meshes, lattices and curve splines, group weights and the object evaluation.
 *
 * Every read of a block goes through its usable element count, so a block whose data holds
 * fewer elements than the owner has points is resampled inside what it holds and never read
 * past its end. */

#include "QKE_key.h"
#include "key_owners.h"

#include "QKE_customdata.h"
#include "QKE_deform.h"
#include "key_intern.h"

#include "QKE_id.h"
#include "QKE_object_transform.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include <cstdint>
#include <cstring>

/* ---- Basis weights ---- */

/* Cardinal spline tension. */
static const float key_cardinal_c = 0.71f;

void QKE_key_interp_weights(float t, float weights[4], int type)
{
  const float t2 = t * t;
  const float t3 = t2 * t;
  if (type == KEY_CARDINAL) {
    const float c = key_cardinal_c;
    weights[0] = -c * t3 + 1.42f * t2 - c * t;
    weights[1] = 1.29f * t3 - 2.29f * t2 + 1.0f;
    weights[2] = -1.29f * t3 + 1.58f * t2 + c * t;
    weights[3] = c * t3 - c * t2;
  } else if (type == KEY_BSPLINE) {
    weights[0] = -0.16666666f * t3 + 0.5f * t2 - 0.5f * t + 0.16666666f;
    weights[1] = 0.5f * t3 - t2 + 0.6666666f;
    weights[2] = -0.5f * t3 + 0.5f * t2 + 0.5f * t + 0.16666666f;
    weights[3] = 0.16666666f * t3;
  } else {
    weights[0] = 0.0f;
    weights[1] = 1.0f - t;
    weights[2] = t;
    weights[3] = 0.0f;
  }
}

void QKE_key_interp_derivative_weights(float t, float weights[4], int type)
{
  const float t2 = t * t;
  if (type == KEY_CARDINAL) {
    const float c = key_cardinal_c;
    weights[0] = -3.0f * c * t2 + 4.0f * c * t - c;
    weights[1] = 3.0f * (2.0f - c) * t2 + 2.0f * (c - 3.0f) * t;
    weights[2] = 3.0f * (c - 2.0f) * t2 + 2.0f * (3.0f - 2.0f * c) * t + c;
    weights[3] = 3.0f * c * t2 - 2.0f * c * t;
  } else if (type == KEY_BSPLINE) {
    weights[0] = -0.5f * t2 + t - 0.5f;
    weights[1] = 1.5f * t2 - 2.0f * t;
    weights[2] = -1.5f * t2 + t + 0.5f;
    weights[3] = 0.5f * t2;
  } else {
    weights[0] = 0.0f;
    weights[1] = -1.0f;
    weights[2] = 1.0f;
    weights[3] = 0.0f;
  }
}

/* ---- The blocks around a time (absolute keys, blocks sorted by pos) ---- */

/* 1. clamp the time into the blocks' span; all slots start at the first block;
 * 2. slide a window of four blocks until its third block is at or past the time;
 * 3. outside the two middle blocks (without B-spline blocks) the result is a copy of one;
 * 4. else the weights of u = (time - t1) / (t2 - t1), mixed between the two middle blocks'
 *    interpolation types.
 * Returns 1 when k[2] is to be copied, 0 when the four blocks are mixed with t as weights. */
static int key_blocks_around(float time, ListBase *blocks, KeyBlock *k[4], float t[4])
{
  KeyBlock *first = static_cast<KeyBlock *>(blocks->first);
  KeyBlock *last = static_cast<KeyBlock *>(blocks->last);
  if (time > last->pos) {
    time = last->pos;
  }
  if (time < first->pos) {
    time = first->pos;
  }
  for (int i = 0; i < 4; i++) {
    k[i] = first;
    t[i] = first->pos;
  }
  if (!first->next) {
    return 1;
  }

  k[2] = first->next;
  t[2] = k[2]->pos;
  k[3] = k[2]->next ? k[2]->next : k[2];
  t[3] = k[3]->pos;
  KeyBlock *cursor = k[3];
  while (t[2] < time) {
    if (cursor->next) {
      cursor = cursor->next;
    } else if (t[2] == t[3]) {
      break;
    }
    k[0] = k[1];
    t[0] = t[1];
    k[1] = k[2];
    t[1] = t[2];
    k[2] = k[3];
    t[2] = t[3];
    k[3] = cursor;
    t[3] = cursor->pos;
  }

  const bool bspline = k[1]->type == KEY_BSPLINE || k[2]->type == KEY_BSPLINE;
  if (!bspline) {
    if (time <= t[1]) {
      k[2] = k[1];
      return 1;
    }
    if (time >= t[2]) {
      return 1;
    }
  } else if (time > t[2]) {
    time = t[2];
    k[3] = k[2];
    t[3] = t[2];
  }

  const float d = t[2] - t[1];
  float u = 0.0f;
  if (d == 0.0f) {
    if (!bspline) {
      return 1;
    }
  } else {
    u = (time - t[1]) / d;
  }

  float weights[4];
  QKE_key_interp_weights(u, weights, k[1]->type);
  if (k[2]->type != k[1]->type) {
    float other[4];
    QKE_key_interp_weights(u, other, k[2]->type);
    for (int i = 0; i < 4; i++) {
      weights[i] = (1.0f - u) * weights[i] + u * other[i];
    }
  }
  for (int i = 0; i < 4; i++) {
    t[i] = weights[i];
  }
  return 0;
}

/* ---- Reading blocks ---- */

char *key_block_get_data(Key *key, KeyBlock *active, KeyBlock *kb, char **r_free)
{
  *r_free = nullptr;
  if (!kb) {
    return nullptr;
  }
  if (kb == active && key && key->from && QKE_id_code(key->from) == ID_ME &&
      key->elemsize == KEY_ELEMSIZE_POINT) {
    const int count = mesh_key_edit_vertex_count(key->from);
    if (count > 0 && count == kb->totelem) {
      float(*positions)[3] = static_cast<float(*)[3]>(
          MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(count), "key_block_get_data"));
      if (positions) {
        mesh_key_edit_vertices(key->from, positions, nullptr, count);
        *r_free = reinterpret_cast<char *>(positions);
        return *r_free;
      }
    }
  }
  return static_cast<char *>(kb->data);
}

namespace
{
/* One block as read for one evaluation. */
struct BlockReader {
  char *data = nullptr;
  char *to_free = nullptr;
  int count = 0;

  BlockReader(Key *key, KeyBlock *active, KeyBlock *kb)
  {
    data = key_block_get_data(key, active, kb, &to_free);
    count = key_block_usable_count(key, kb, data);
  }
  ~BlockReader()
  {
    if (to_free) {
      MEM_free_block(to_free);
    }
  }
  BlockReader(const BlockReader &) = delete;
  BlockReader &operator=(const BlockReader &) = delete;

  /* The item of element a of a total-element owner, `span` elements wide: element a itself
   * when the counts agree, else the proportional element, kept inside the data. */
  const float *item(int a, int total, int span, int elemsize) const
  {
    if (count < span || total <= 0) {
      return nullptr;
    }
    int64_t index = count == total ? a : int64_t(a) * count / total;
    if (index > count - span) {
      index = count - span;
    }
    return reinterpret_cast<const float *>(data + index * elemsize);
  }
};

/* Output items of elements start to end: item of element a is at out + ((a - first) / span) *
 * floats. */
struct ItemRun {
  int first; /* element of the run's first item */
  int start, end;
  int span;   /* elements per item */
  int floats; /* floats per output item */
  float *out;
};
} // namespace

static int mode_span(int mode)
{
  return mode == KEY_MODE_BEZTRIPLE ? 3 : 1;
}

static int mode_floats(int mode)
{
  return mode == KEY_MODE_BEZTRIPLE ? 10 : (mode == KEY_MODE_BPOINT ? 4 : 3);
}

/* Keys are evaluated only with an owner and the element size of their layout. */
static bool key_usable_for_mode(const Key *key, int mode)
{
  if (!key || !key->from) {
    return false;
  }
  const int elemsize = mode == KEY_MODE_DUMMY ? KEY_ELEMSIZE_POINT : KEY_ELEMSIZE_CURVE;
  return key->elemsize == elemsize && key_elemsize_for_code(QKE_id_code(key->from)) == elemsize;
}

/* The items of run, from the first item boundary at or after start. */
template <typename ItemFn> static void for_each_item(const ItemRun &run, ItemFn fn)
{
  int a = run.start;
  const int into = (a - run.first) % run.span;
  if (into != 0) {
    a += run.span - into;
  }
  for (; a + run.span <= run.end; a += run.span) {
    fn(a, run.out + ptrdiff_t((a - run.first) / run.span) * run.floats);
  }
}

static void copy_run(const ItemRun &run, int total, Key *key, KeyBlock *active, KeyBlock *kb,
                     const float *weights)
{
  BlockReader block(key, active, kb);
  if (block.count == 0) {
    return;
  }
  KeyBlock *ref_kb = weights ? key_reference_block(key) : nullptr;
  BlockReader ref(key, active, ref_kb);
  const int elemsize = key->elemsize;
  for_each_item(run, [&](int a, float *out) {
    const float *p = block.item(a, total, run.span, elemsize);
    if (!p) {
      return;
    }
    const float *r = weights ? ref.item(a, total, run.span, elemsize) : nullptr;
    if (!r) {
      std::memcpy(out, p, sizeof(float) * size_t(run.floats));
      return;
    }
    const float w = weights[a];
    for (int i = 0; i < run.floats; i++) {
      out[i] = w == 0.0f ? r[i] : r[i] + w * (p[i] - r[i]);
    }
  });
}

static void mix_run(const ItemRun &run, int total, Key *key, KeyBlock *active, KeyBlock *k[4],
                    const float t[4])
{
  BlockReader b0(key, active, k[0]), b1(key, active, k[1]), b2(key, active, k[2]),
      b3(key, active, k[3]);
  const BlockReader *blocks[4] = {&b0, &b1, &b2, &b3};
  const int elemsize = key->elemsize;
  for_each_item(run, [&](int a, float *out) {
    std::memset(out, 0, sizeof(float) * size_t(run.floats));
    for (int b = 0; b < 4; b++) {
      const float *p = blocks[b]->item(a, total, run.span, elemsize);
      if (!p) {
        continue;
      }
      for (int i = 0; i < run.floats; i++) {
        out[i] += t[b] * p[i];
      }
    }
  });
}

/* Blocks whose element count differs from total (and blocks relative to such a block) are
 * passed over: their differences have no element-wise meaning. */
static void mix_relative_run(const ItemRun &run, int total, Key *key, KeyBlock *active)
{
  KeyBlock *reference = key_reference_block(key);
  copy_run(run, total, key, active, reference, nullptr);
  const int elemsize = key->elemsize;
  for (KeyBlock *kb = static_cast<KeyBlock *>(key->block.first); kb; kb = kb->next) {
    if (kb == reference || (kb->flag & KEYBLOCK_MUTE) || kb->curval == 0.0f) {
      continue;
    }
    KeyBlock *relative = static_cast<KeyBlock *>(QVI_list_link_at(&key->block, kb->relative));
    if (!relative) {
      continue;
    }
    BlockReader from(key, active, kb);
    BlockReader base(key, active, relative);
    if (from.count != total || base.count != total) {
      continue;
    }
    const float *weights = kb->weights;
    for_each_item(run, [&](int a, float *out) {
      const float weight = weights ? weights[a] * kb->curval : kb->curval;
      const float *p = reinterpret_cast<const float *>(from.data + ptrdiff_t(a) * elemsize);
      const float *r = reinterpret_cast<const float *>(base.data + ptrdiff_t(a) * elemsize);
      for (int i = 0; i < run.floats; i++) {
        out[i] += weight * (p[i] - r[i]);
      }
    });
  }
}

/* ---- Block ranges of meshes and lattices, and of single-mode runs ---- */

static bool make_range_run(int start, int end, int total, float *out, int mode, ItemRun *run)
{
  if (!out || total <= 0) {
    return false;
  }
  if (end > total) {
    end = total;
  }
  if (start < 0) {
    start = 0;
  }
  *run = {0, start, end, mode_span(mode), mode_floats(mode), out};
  return start < end;
}

void QKE_key_copy_block_range(int start, int end, int total, float *out, Key *key, KeyBlock *active,
                              KeyBlock *kb, const float *weights, int mode)
{
  ItemRun run;
  if (!kb || !key_usable_for_mode(key, mode) ||
      !make_range_run(start, end, total, out, mode, &run)) {
    return;
  }
  copy_run(run, total, key, active, kb, mode == KEY_MODE_DUMMY ? weights : nullptr);
}

void QKE_key_mix_range(int start, int end, int total, float *out, Key *key, KeyBlock *active,
                       KeyBlock *k[4], const float t[4], int mode)
{
  ItemRun run;
  if (!key_usable_for_mode(key, mode) || !make_range_run(start, end, total, out, mode, &run)) {
    return;
  }
  mix_run(run, total, key, active, k, t);
}

void QKE_key_mix_relative_range(int start, int end, int total, float *out, Key *key,
                                KeyBlock *active, int mode)
{
  ItemRun run;
  if (!key_usable_for_mode(key, mode) || !key_reference_block(key) ||
      !make_range_run(start, end, total, out, mode, &run)) {
    return;
  }
  mix_relative_run(run, total, key, active);
}

/* ---- Curves: one run per spline ---- */

static bool curve_spline(void *nurb, QKE_KeySpline *spline)
{
  std::memset(spline, 0, sizeof(*spline));
  key_curve_spline_view(nurb, spline);
  return spline->count > 0 &&
         (spline->kind == KEY_SPLINE_POINTS || spline->kind == KEY_SPLINE_BEZIER);
}

/* Element total (3 per Bezier point, 1 per control point) and output floats of the splines. */
static int curve_element_total(ListBase *splines, int *r_floats)
{
  int total = 0, floats = 0;
  QKE_KeySpline spline;
  for (Link *nu = splines ? static_cast<Link *>(splines->first) : nullptr; nu; nu = nu->next) {
    if (!curve_spline(nu, &spline)) {
      continue;
    }
    if (spline.kind == KEY_SPLINE_BEZIER) {
      total += 3 * spline.count;
      floats += 10 * spline.count;
    } else {
      total += spline.count;
      floats += 4 * spline.count;
    }
  }
  if (r_floats) {
    *r_floats = floats;
  }
  return total;
}

/* Calls fn(run, total) for each spline's part of elements start to end. */
template <typename RunFn>
static void for_each_spline_run(int start, int end, float *out, Key *key, ListBase *splines,
                                RunFn fn)
{
  if (!out || !splines || !key_usable_for_mode(key, KEY_MODE_BPOINT)) {
    return;
  }
  const int total = curve_element_total(splines, nullptr);
  int first = 0;
  float *spline_out = out;
  QKE_KeySpline spline;
  for (Link *nu = static_cast<Link *>(splines->first); nu; nu = nu->next) {
    if (!curve_spline(nu, &spline)) {
      continue;
    }
    const int mode = spline.kind == KEY_SPLINE_BEZIER ? KEY_MODE_BEZTRIPLE : KEY_MODE_BPOINT;
    const int span = mode_span(mode);
    const int elements = span * spline.count;
    const int run_start = start > first ? start : first;
    const int run_end = end < first + elements ? end : first + elements;
    if (run_start < run_end) {
      const ItemRun run = {first, run_start, run_end, span, mode_floats(mode), spline_out};
      fn(run, total);
    }
    first += elements;
    spline_out += ptrdiff_t(spline.count) * mode_floats(mode);
  }
}

void QKE_key_copy_block_curve(int start, int end, float *out, Key *key, KeyBlock *active,
                              KeyBlock *kb, ListBase *splines)
{
  if (!kb) {
    return;
  }
  for_each_spline_run(start, end, out, key, splines, [&](const ItemRun &run, int total) {
    copy_run(run, total, key, active, kb, nullptr);
  });
}

void QKE_key_mix_curve(int start, int end, float *out, Key *key, KeyBlock *active, KeyBlock *k[4],
                       const float t[4], ListBase *splines)
{
  for_each_spline_run(start, end, out, key, splines, [&](const ItemRun &run, int total) {
    mix_run(run, total, key, active, k, t);
  });
}

void QKE_key_mix_relative_curve(int start, int end, float *out, Key *key, KeyBlock *active,
                                ListBase *splines)
{
  if (!key_reference_block(key)) {
    return;
  }
  for_each_spline_run(start, end, out, key, splines, [&](const ItemRun &run, int total) {
    mix_relative_run(run, total, key, active);
  });
}

/* ---- Group weights ---- */

float *QKE_key_group_weights(Object *ob, const char *name)
{
  if (!ob || !name || name[0] == '\0' || !ob->data) {
    return nullptr;
  }
  ID *data = static_cast<ID *>(ob->data);
  const short code = QKE_id_code(data);
  MDeformVert *dverts = nullptr;
  int count = 0;
  if (ob->type == OB_MESH && code == ID_ME) {
    dverts = mesh_key_deform_vertices(data);
    mesh_key_vertices(data, &count);
  } else if (ob->type == OB_LATTICE && code == ID_LT) {
    int stride = 0;
    dverts = key_lattice_deform_vertices(data);
    key_lattice_points(data, &count, &stride);
  }
  if (!dverts || count <= 0) {
    return nullptr;
  }
  const int group = QKE_defgroup_index_of_name(ob, name);
  if (group < 0) {
    return nullptr;
  }
  float *weights = MEM_calloc_array<float>(size_t(count), "weights");
  if (!weights) {
    return nullptr;
  }

  /* In edit mode the weights being edited are those of the edit vertices' blocks. */
  if (code == ID_ME && mesh_key_edit_vertex_count(data) == count) {
    CustomData *vdata = mesh_key_edit_vertex_data(data);
    void **blocks = MEM_calloc_array<void *>(size_t(count), "key edit vertex blocks");
    if (vdata && blocks) {
      const int n = mesh_key_edit_vertices(data, nullptr, blocks, count);
      for (int i = 0; i < n && i < count; i++) {
        const MDeformVert *dv = static_cast<const MDeformVert *>(
            CustomData_block_active_element(vdata, blocks[i], CDMDeformVert));
        weights[i] = QKE_defvert_weight_of_group(dv, group);
      }
      MEM_free_block(blocks);
      return weights;
    }
    if (blocks) {
      MEM_free_block(blocks);
    }
  }
  for (int i = 0; i < count; i++) {
    weights[i] = QKE_defvert_weight_of_group(&dverts[i], group);
  }
  return weights;
}

/* ---- Object evaluation ---- */

static float scene_time(Scene *scene, Object *ob, float frame)
{
  return QKE_scene_frame_to_time(scene, ob, frame, 0.0f);
}

static float clamp01(float value)
{
  return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

/* How an owner kind is evaluated: one range function per scheme, over elements start to end. */
namespace
{
struct KeyEval {
  Key *key;
  KeyBlock *active;
  int total;
  float *out;
  ListBase *splines; /* curves only */

  void copy(int start, int end, KeyBlock *kb, const float *weights) const
  {
    if (splines) {
      QKE_key_copy_block_curve(start, end, out, key, active, kb, splines);
    } else {
      QKE_key_copy_block_range(start, end, total, out, key, active, kb, weights, KEY_MODE_DUMMY);
    }
  }
  void mix(int start, int end, KeyBlock *k[4], const float t[4]) const
  {
    if (splines) {
      QKE_key_mix_curve(start, end, out, key, active, k, t, splines);
    } else {
      QKE_key_mix_range(start, end, total, out, key, active, k, t, KEY_MODE_DUMMY);
    }
  }
  void mix_relative() const
  {
    if (splines) {
      QKE_key_mix_relative_curve(0, total, out, key, active, splines);
    } else {
      QKE_key_mix_relative_range(0, total, total, out, key, active, KEY_MODE_DUMMY);
    }
  }
  /* Copies k[2] or mixes the four blocks around time over elements start to end. */
  void absolute(int start, int end, float time) const
  {
    KeyBlock *k[4];
    float t[4];
    if (key_blocks_around(time, &key->block, k, t)) {
      copy(start, end, k[2], nullptr);
    } else {
      mix(start, end, k, t);
    }
  }
};
} // namespace

/* Group weights of every block for one relative evaluation. */
static void attach_block_weights(Key *key, Object *ob, bool attach)
{
  for (KeyBlock *kb = static_cast<KeyBlock *>(key->block.first); kb; kb = kb->next) {
    if (kb->weights) {
      MEM_free_block(kb->weights);
      kb->weights = nullptr;
    }
    if (attach) {
      kb->weights = QKE_key_group_weights(ob, kb->vgroup);
    }
  }
}

/* slurph spreads the time over the elements: element a is evaluated slurph * a / total frames
 * later. Each step of elements shares one time. */
static void eval_slurph(const KeyEval &eval, Scene *scene, Object *ob, int step, bool normalised)
{
  float delta = float(eval.key->slurph) / float(eval.total);
  if (step > 1) {
    delta *= float(step);
  }
  float frame = scene ? float(scene->r.cfra) : 0.0f;
  for (int a = 0; a < eval.total; a += step, frame += delta) {
    float time = scene_time(scene, ob, frame);
    if (normalised) {
      time = clamp01(time / 100.0f);
    }
    eval.absolute(a, a + step, time);
  }
}

/* 1. the key, the owner's element count and the output;
 * 2. shape lock: the active block alone (its group weights for meshes and lattices);
 * 3. else drivers, then per owner kind: slurph steps, relative mixing or the absolute blocks
 *    around the current time. */
float *do_ob_key(Scene *scene, Object *ob)
{
  Key *key = QKE_object_shape_key(ob);
  if (!key || !key->block.first) {
    return nullptr;
  }
  ID *owner = static_cast<ID *>(ob->data);
  const short code = QKE_id_code(owner);
  if (key->elemsize != key_elemsize_for_code(code)) {
    return nullptr;
  }

  ListBase *splines = nullptr;
  int total = 0;
  int floats = 0;
  if (code == ID_ME) {
    mesh_key_vertices(owner, &total);
    floats = 3 * total;
  } else if (code == ID_LT) {
    int stride = 0;
    key_lattice_points(owner, &total, &stride);
    floats = 3 * total;
  } else if (code == ID_CU) {
    splines = key_curve_splines(owner);
    total = curve_element_total(splines, nullptr);
    /* 40 bytes per point of either kind. */
    int points = 0;
    QKE_KeySpline spline;
    for (Link *nu = splines ? static_cast<Link *>(splines->first) : nullptr; nu; nu = nu->next) {
      if (curve_spline(nu, &spline)) {
        points += spline.count;
      }
    }
    floats = 10 * points;
  }
  if (total <= 0 || floats <= 0) {
    return nullptr;
  }
  float *out = MEM_calloc_array<float>(size_t(floats), "do_ob_key out");
  if (!out) {
    return nullptr;
  }
  key->from = owner;

  const KeyEval eval = {key, QKE_object_active_key_block(ob), total, out, splines};
  if (ob->shapeflag & OB_SHAPE_LOCK) {
    KeyBlock *kb = static_cast<KeyBlock *>(QVI_list_link_at(&key->block, ob->shapenr - 1));
    if (kb && (kb->flag & KEYBLOCK_MUTE)) {
      kb = key_reference_block(key);
    }
    if (!kb) {
      kb = static_cast<KeyBlock *>(key->block.first);
      ob->shapenr = 1;
    }
    float *weights = splines ? nullptr : QKE_key_group_weights(ob, kb->vgroup);
    eval.copy(0, total, kb, weights);
    if (weights) {
      MEM_free_block(weights);
    }
    return out;
  }

  const float frame = scene ? float(scene->r.cfra) : 0.0f;
  if (key->adt && QKE_key_hooks.animsys_eval_animdata) {
    QKE_key_hooks.animsys_eval_animdata(&key->id, key->adt, frame, 1);
  }

  if (code == ID_ME) {
    if (key->slurph && key->type != KEY_RELATIVE) {
      const int step = (total > 100 && key_slurph_speedup) ? total / 50 : 1;
      eval_slurph(eval, scene, ob, step, true);
    } else if (key->type == KEY_RELATIVE) {
      attach_block_weights(key, ob, true);
      eval.mix_relative();
      attach_block_weights(key, ob, false);
    } else {
      eval.absolute(0, total, clamp01(scene_time(scene, ob, frame) / 100.0f));
    }
  } else if (code == ID_CU) {
    if (key->slurph) {
      const int step = (total > 100 && key_slurph_speedup) ? total / 50 : 1;
      eval_slurph(eval, scene, ob, step, false);
    } else if (key->type == KEY_RELATIVE) {
      eval.mix_relative();
    } else {
      eval.absolute(0, total, scene_time(scene, ob, frame));
    }
  } else {
    if (key->slurph) {
      eval_slurph(eval, scene, ob, 1, false);
    } else if (key->type == KEY_RELATIVE) {
      attach_block_weights(key, ob, true);
      eval.mix_relative();
      attach_block_weights(key, ob, false);
    } else {
      eval.absolute(0, total, scene_time(scene, ob, frame));
    }
    if (key_lattice_flag(owner) & KEY_LATTICE_OUTSIDE) {
      key_lattice_outside_update(owner);
    }
  }
  return out;
}
