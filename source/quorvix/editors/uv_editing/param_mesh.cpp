/* The parametrizer's half-edge mesh: hash tables, the handle's life cycle, adding faces, splitting
 * into charts along seams, virtual hole filling and reading and writing UVs. */
#include "UV_parametrizer.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "MEM_guardedalloc.h"
#include "NL_sparsenl.h"
#include "QVI_heap.h"
#include "QVI_memarena.h"
#include "QVI_rand.h"
#include "parametrizer_intern.h"

/* ---- Hash tables ----
 * All entries live in one singly linked list; a bucket points at the first entry of its run and
 * entries of one bucket stay contiguous, so a lookup walks only its run. Tables grow through 1 and
 * the smallest primes above 2^k at a load of three entries per bucket. */

static const int PHashSizes[29] = {
    1,        3,        5,        11,       17,       37,       67,       131,
    257,      521,      1031,     2053,     4099,     8209,     16411,    32771,
    65537,    131101,   262147,   524309,   1048583,  2097169,  4194319,  8388617,
    16777259, 33554467, 67108879, 134217757, 268435459};

static int phash_bucket(const PHash *ph, ParamKey key)
{
  return int(uintptr_t(key) % uintptr_t(ph->cursize));
}

// list points at the head of a chart's own list, so inserting into the table also builds that
// chart's vertex, edge or face list. The size is the first one not below the hint: 6 gives 11.
static PHash *phash_new(PHashEntry **list, int sizehint)
{
  PHash *ph = MEM_calloc_struct<PHash>("PHash");
  ph->list = list;
  while (ph->cursize_id < 28 && PHashSizes[ph->cursize_id] < sizehint) {
    ph->cursize_id++;
  }
  ph->cursize = PHashSizes[ph->cursize_id];
  ph->buckets = MEM_calloc_array<PHashEntry *>(size_t(ph->cursize), "PHashBuckets");
  return ph;
}

// Frees the table but not its entries, which live in the arena. It does not touch ph->list, so it
// may run after the chart holding the list head has been freed.
static void phash_delete(PHash *ph)
{
  if (ph) {
    p_mem_free(ph->buckets);
    p_mem_free(ph);
  }
}

// Equal keys are allowed and kept side by side. The first entry of a bucket goes to the head of
// the list; later ones go right behind that entry, so the bucket pointer stays valid and the run
// contiguous. Inserting A, B, C into one bucket yields A, C, B.
static void phash_insert(PHash *ph, PHashEntry *link)
{
  const int hash = phash_bucket(ph, link->key);
  PHashEntry *lookup = ph->buckets[hash];
  if (lookup == nullptr) {
    link->list_next = *ph->list;
    *ph->list = link;
    ph->buckets[hash] = link;
  }
  else {
    link->list_next = lookup->list_next;
    lookup->list_next = link;
  }
  ph->size++;

  // The entries are inserted again one by one, which changes the order of the list. The nested
  // calls do not grow the table further: the fourth entry takes it from size 1 to 3, where the
  // limit is 9.
  if (ph->size > ph->cursize * 3 && ph->cursize_id < 28) {
    PHashEntry *old = *ph->list;
    p_mem_free(ph->buckets);
    ph->cursize_id++;
    ph->cursize = PHashSizes[ph->cursize_id];
    ph->buckets = MEM_calloc_array<PHashEntry *>(size_t(ph->cursize), "PHashBuckets");
    ph->size = 0;
    *ph->list = nullptr;
    while (old) {
      // Inserting overwrites list_next, so the successor has to be read first.
      PHashEntry *next = old->list_next;
      phash_insert(ph, old);
      old = next;
    }
  }
}

static PHashEntry *phash_lookup(const PHash *ph, ParamKey key)
{
  const int hash = phash_bucket(ph, key);
  for (PHashEntry *e = ph->buckets[hash]; e; e = e->list_next) {
    if (e->key == key) {
      return e;
    }
    // Reaching an entry of another bucket means the run has ended, so the key is absent.
    if (phash_bucket(ph, e->key) != hash) {
      return nullptr;
    }
  }
  return nullptr;
}

// Continues behind link to the next entry with the same key. Together with phash_lookup it visits
// all entries of a key, as long as nothing is inserted in between.
static PHashEntry *phash_next(const PHash *ph, ParamKey key, PHashEntry *link)
{
  const int hash = phash_bucket(ph, key);
  for (PHashEntry *e = link->list_next; e; e = e->list_next) {
    if (e->key == key) {
      return e;
    }
    if (phash_bucket(ph, e->key) != hash) {
      return nullptr;
    }
  }
  return nullptr;
}

void p_mem_free(void *block)
{
  if (block) {
    MEM_free_block(block);
  }
}

/* Half-edge keys XOR the end vertices' keys so that both directions share one; mixing each key
 * first keeps neighbouring indices apart (i ^ (i + 1) is 1 for every even i, which would put
 * half of a grid's edges on one key and make pairing quadratic). */
static ParamKey p_edge_key(ParamKey k1, ParamKey k2)
{
  auto mix = [](ParamKey k) {
    uint64_t x = uint64_t(k);
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    return x;
  };
  return ParamKey(mix(k1) ^ mix(k2));
}

/* ---- Geometry helpers ---- */

PHalfEdge *p_boundary_edge_next(PHalfEdge *e)
{
  // Works only while the out_edge of a boundary vertex is its outgoing boundary edge.
  // p_connect_pairs establishes this, and p_split_vert and p_chart_fill_boundary maintain it;
  // before pairing, the result means nothing.
  return e->next->origin->out_edge;
}

PHalfEdge *p_boundary_edge_prev(PHalfEdge *e)
{
  PHalfEdge *we = e->next->next;
  /* Turning around e's start; a fan cannot be longer than the chart, the cap only guards
   * against a broken mesh. */
  for (int guard = 0; we->twin && guard < (1 << 24); guard++) {
    we = we->twin->next->next;
  }
  return we;
}

float p_edge_length(const PHalfEdge *e)
{
  const float *a = e->origin->position, *b = e->next->origin->position;
  const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

static float p_angle_from_cos(float dot)
{
  // Rounding can push the dot product of unit vectors slightly past 1 or -1, where acos would
  // return NaN.
  if (dot <= -1.0f) {
    return float(M_PI);
  }
  if (dot >= 1.0f) {
    return 0.0f;
  }
  return std::acos(dot);
}

float p_vec_angle(const float a[3], const float b[3], const float c[3])
{
  float d1[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  float d2[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
  for (float *d : {d1, d2}) {
    const float len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // A vector of almost no length becomes zero instead of dividing by zero. The dot product is
    // then 0, so a corner that coincides with a neighbour reports 90 degrees.
    const float s = len2 > 1e-35f ? 1.0f / std::sqrt(len2) : 0.0f;
    d[0] *= s;
    d[1] *= s;
    d[2] *= s;
  }
  return p_angle_from_cos(d1[0] * d2[0] + d1[1] * d2[1] + d1[2] * d2[2]);
}

float p_vec2_angle(const float a[2], const float b[2], const float c[2])
{
  const float a3[3] = {a[0], a[1], 0.0f}, b3[3] = {b[0], b[1], 0.0f}, c3[3] = {c[0], c[1], 0.0f};
  return p_vec_angle(a3, b3, c3);
}

// The third angle is what remains of 180 degrees, so the three add up even for a degenerate
// triangle.
void p_triangle_angles(const PTriangle *f, float *a1, float *a2, float *a3)
{
  const PHalfEdge *e1 = f->first_edge, *e2 = e1->next, *e3 = e2->next;
  const float *p1 = e1->origin->position, *p2 = e2->origin->position, *p3 = e3->origin->position;
  *a1 = p_vec_angle(p3, p1, p2);
  *a2 = p_vec_angle(p1, p2, p3);
  *a3 = float(M_PI) - *a2 - *a1;
}

float p_triangle_area_3d(const PTriangle *f)
{
  const PHalfEdge *e1 = f->first_edge;
  const float *p1 = e1->origin->position, *p2 = e1->next->origin->position,
              *p3 = e1->next->next->origin->position;
  const float u[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
  const float v[3] = {p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]};
  const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                      u[0] * v[1] - u[1] * v[0]};
  return 0.5f * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
}

// Positive for counter-clockwise triangles: (0, 0), (1, 0), (0, 1) gives 0.5. This is the opposite
// sign to p_area_signed in param_conformal.cpp.
float p_triangle_area_uv_signed(const PTriangle *f)
{
  const PHalfEdge *e1 = f->first_edge;
  const float *p1 = e1->origin->uv, *p2 = e1->next->origin->uv, *p3 = e1->next->next->origin->uv;
  return 0.5f * ((p3[1] - p1[1]) * (p2[0] - p1[0]) - (p3[0] - p1[0]) * (p2[1] - p1[1]));
}

/* ---- Construction ---- */

template<typename T> static T *p_arena_new(PHandle *handle)
{
  // The memory is cleared here because other code counts on null twins, null corner_uv and zero
  // flags. Single objects are not freed; they last until the arena is deleted with the handle.
  T *t = static_cast<T *>(QVI_memarena_take(handle->arena, sizeof(T)));
  std::memset(static_cast<void *>(t), 0, sizeof(T));
  return t;
}

static PChart *p_chart_new(PHandle *handle)
{
  PChart *chart = MEM_calloc_struct<PChart>("PChart");
  chart->handle = handle;
  return chart;
}

static void p_chart_delete(PChart *chart)
{
  /* Solver contexts and angles are released by conformal end; a handle freed earlier must not
   * leak them. */
  if (chart->solver) {
    nlContextDelete(chart->solver);
  }
  p_mem_free(chart->abf_angles);
  p_mem_free(chart);
}

PHandle *param_handle_create(void)
{
  PHandle *handle = MEM_calloc_struct<PHandle>("PHandle");
  handle->construction_chart = p_chart_new(handle);
  handle->state = PHANDLE_STATE_CONSTRUCT;
  handle->arena = QVI_memarena_create(1 << 16, "param construct arena");
  handle->aspect_x = 1.0f;
  handle->aspect_y = 1.0f;
  PChart *cc = handle->construction_chart;
  // The casts require PVertex, PHalfEdge and PTriangle to hold list_next and key exactly where
  // PHashEntry has them.
  handle->vert_hash = phash_new(reinterpret_cast<PHashEntry **>(&cc->vert_list), 1);
  handle->edge_hash = phash_new(reinterpret_cast<PHashEntry **>(&cc->edge_list), 1);
  handle->face_hash = phash_new(reinterpret_cast<PHashEntry **>(&cc->face_list), 1);
  return handle;
}

// Must be set before param_handle_build_charts. Loading multiplies uvs by the aspect and
// param_write_uvs divides by it, so a change in between would distort the result, and a zero would
// divide by zero.
void param_handle_set_aspect(PHandle *handle, float aspx, float aspy)
{
  handle->aspect_x = aspx;
  handle->aspect_y = aspy;
}

int param_chart_count(const PHandle *handle)
{
  return handle->chart_count;
}

void param_handle_free(PHandle *handle)
{
  if (handle == nullptr) {
    return;
  }
  for (int i = 0; i < handle->chart_count; i++) {
    p_chart_delete(handle->charts[i]);
  }
  p_mem_free(handle->charts);
  // The construction chart and the hash tables exist only until the charts are built; after that
  // the pointers are null and this part is skipped.
  if (handle->construction_chart) {
    p_chart_delete(handle->construction_chart);
    phash_delete(handle->vert_hash);
    phash_delete(handle->edge_hash);
    phash_delete(handle->face_hash);
  }
  // Vertices, edges and triangles of every chart live in the arena, so it goes after the charts
  // that point into it.
  QVI_memarena_delete(handle->arena);
  QVI_rng_free(handle->random);
  p_mem_free(handle);
}

// The first corner with a given key creates the vertex and supplies its position; for later
// corners co is ignored. The pointer itself is stored, so the caller's coordinates must outlive
// the handle's use of them.
static PVertex *p_vert_lookup(PHandle *handle, ParamKey key, float *co, PHalfEdge *e)
{
  PVertex *v = reinterpret_cast<PVertex *>(phash_lookup(handle->vert_hash, key));
  if (v) {
    return v;
  }
  v = p_arena_new<PVertex>(handle);
  v->key = key;
  v->position = co;
  v->out_edge = e;
  phash_insert(handle->vert_hash, reinterpret_cast<PHashEntry *>(v));
  handle->construction_chart->vert_count++;
  return v;
}

/* The half-edges joining keys k1 and k2 (either direction), in hash order. */
static PHalfEdge *p_edge_lookup_first(const PHandle *handle, ParamKey k1, ParamKey k2)
{
  // Different vertex pairs can share one XOR key, so both end keys are compared before an edge is
  // accepted.
  const ParamKey key = p_edge_key(k1, k2);
  for (PHashEntry *h = phash_lookup(handle->edge_hash, key); h;
       h = phash_next(handle->edge_hash, key, h)) {
    PHalfEdge *e = reinterpret_cast<PHalfEdge *>(h);
    const ParamKey a = e->origin->key, b = e->next->origin->key;
    if ((a == k1 && b == k2) || (a == k2 && b == k1)) {
      return e;
    }
  }
  return nullptr;
}

// Finds a triangle over the three keys in either winding: the first two are matched as an edge,
// the third as the corner opposite it.
static bool p_face_exists(const PHandle *handle, const ParamKey *vkeys, int i1, int i2, int i3)
{
  const ParamKey key = p_edge_key(vkeys[i1], vkeys[i2]);
  for (PHashEntry *h = phash_lookup(handle->edge_hash, key); h;
       h = phash_next(handle->edge_hash, key, h)) {
    PHalfEdge *e = reinterpret_cast<PHalfEdge *>(h);
    const ParamKey a = e->origin->key, b = e->next->origin->key;
    if ((a == vkeys[i1] && b == vkeys[i2]) || (a == vkeys[i2] && b == vkeys[i1])) {
      if (e->next->next->origin->key == vkeys[i3]) {
        return true;
      }
    }
  }
  return false;
}

static void p_face_add(PHandle *handle, ParamKey key, const ParamKey *vkeys, float **co,
                       float **uv, int i1, int i2, int i3, const ParamBool *pin,
                       const ParamBool *select)
{
  PTriangle *f = p_arena_new<PTriangle>(handle);
  PHalfEdge *e[3] = {p_arena_new<PHalfEdge>(handle), p_arena_new<PHalfEdge>(handle),
                     p_arena_new<PHalfEdge>(handle)};
  const int idx[3] = {i1, i2, i3};
  for (int k = 0; k < 3; k++) {
    e[k]->next = e[(k + 1) % 3];
    e[k]->triangle = f;
  }
  f->first_edge = e[0];
  // Origins and next pointers are set before the edges enter the hash, because lookups read both
  // ends of each entry they meet.
  for (int k = 0; k < 3; k++) {
    const int i = idx[k];
    e[k]->origin = p_vert_lookup(handle, vkeys[i], co[i], e[k]);
    // Keeps a pointer into the caller's memory, through which param_write_uvs later stores the
    // result. A null pointer marks a corner without uv, which loading and writing pass over.
    e[k]->corner_uv = uv[i];
    if (pin && pin[i]) {
      e[k]->flag |= PEDGE_PIN;
    }
    if (select && select[i]) {
      e[k]->flag |= PEDGE_SELECT;
    }
  }
  f->key = key;
  phash_insert(handle->face_hash, reinterpret_cast<PHashEntry *>(f));
  e[0]->key = p_edge_key(vkeys[i1], vkeys[i2]);
  e[1]->key = p_edge_key(vkeys[i2], vkeys[i3]);
  e[2]->key = p_edge_key(vkeys[i1], vkeys[i3]);
  for (PHalfEdge *he : e) {
    phash_insert(handle->edge_hash, reinterpret_cast<PHashEntry *>(he));
  }
  handle->construction_chart->face_count++;
  handle->construction_chart->edge_count += 3;
}

static float p_dist3(const float *a, const float *b)
{
  const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

void param_handle_add_face(PHandle *handle, ParamKey key, int nverts, const ParamKey *vkeys,
                           float **co, float **uv, const ParamBool *pin, const ParamBool *select)
{
  // Calls after the charts are built, and polygons other than triangles and quads, are silently
  // ignored.
  if (handle->state != PHANDLE_STATE_CONSTRUCT || (nverts != 3 && nverts != 4)) {
    return;
  }
  if (nverts == 3) {
    p_face_add(handle, key, vkeys, co, uv, 0, 1, 2, pin, select);
    return;
  }
  /* The shorter diagonal, unless one of its triangles is already there (a quad added twice). */
  bool split_13;
  // Lengths of 1.4 for 0-2 and 1.0 for 1-3 choose 1-3. If that would repeat a triangle, the other
  // diagonal is taken, so the second copy of a quad does not lie on the same edges inside.
  if (p_dist3(co[0], co[2]) > p_dist3(co[1], co[3])) {
    split_13 = !(p_face_exists(handle, vkeys, 0, 1, 3) || p_face_exists(handle, vkeys, 1, 2, 3));
  }
  else {
    split_13 = p_face_exists(handle, vkeys, 0, 1, 2) || p_face_exists(handle, vkeys, 0, 2, 3);
  }
  // Both triangles keep the quad's winding, so the diagonal runs in opposite directions in them
  // and they pair without a flip. They also share the face key, which the hash permits.
  if (split_13) {
    p_face_add(handle, key, vkeys, co, uv, 0, 1, 3, pin, select);
    p_face_add(handle, key, vkeys, co, uv, 1, 2, 3, pin, select);
  }
  else {
    p_face_add(handle, key, vkeys, co, uv, 0, 1, 2, pin, select);
    p_face_add(handle, key, vkeys, co, uv, 0, 2, 3, pin, select);
  }
}

// Needs the faces in place and must precede param_handle_build_charts. One flagged half-edge is
// enough, because p_edge_find_pair gives up when either side, or any other half-edge on the same
// ends, has the flag. An unknown edge is ignored.
void param_handle_mark_seam(PHandle *handle, ParamKey v1, ParamKey v2)
{
  if (handle->state != PHANDLE_STATE_CONSTRUCT) {
    return;
  }
  if (PHalfEdge *e = p_edge_lookup_first(handle, v1, v2)) {
    e->flag |= PEDGE_SEAM;
  }
}

/* ---- Pairing ---- */

static const float *p_corner_uv_at(PHalfEdge *e, ParamKey vkey)
{
  return e->origin->key == vkey ? e->corner_uv : e->next->corner_uv;
}

static bool p_edge_find_pair(const PHandle *handle, PHalfEdge *e, PHalfEdge **r_pair, bool implicit)
{
  *r_pair = nullptr;
  if (e->flag & PEDGE_SEAM) {
    return false;
  }
  const ParamKey k1 = e->origin->key, k2 = e->next->origin->key;
  PHalfEdge *pair = nullptr;
  for (PHashEntry *h = phash_lookup(handle->edge_hash, e->key); h;
       h = phash_next(handle->edge_hash, e->key, h)) {
    PHalfEdge *r = reinterpret_cast<PHalfEdge *>(h);
    // A triangle that repeats a vertex can hold two half-edges with the same ends; it must not be
    // paired with itself.
    if (r == e || r->triangle == e->triangle) {
      continue;
    }
    const ParamKey a = r->origin->key, b = r->next->origin->key;
    if (!((a == k1 && b == k2) || (a == k2 && b == k1))) {
      continue;
    }
    // A third triangle on the edge makes the pairing ambiguous, so no partner is returned and the
    // edge becomes boundary for all of them.
    if ((r->flag & PEDGE_SEAM) || pair) {
      return false;
    }
    // Without explicit seams, the uvs decide: a gap above 0.00001 at either end is a seam, so 0.5
    // against 0.50002 cuts the mesh there. Both sides get the flag, so the result is the same from
    // either one. Corners without uv skip the test.
    if (implicit) {
      const float *e_uv1 = p_corner_uv_at(e, k1), *e_uv2 = p_corner_uv_at(e, k2);
      const float *r_uv1 = p_corner_uv_at(r, k1), *r_uv2 = p_corner_uv_at(r, k2);
      if (e_uv1 && e_uv2 && r_uv1 && r_uv2 &&
          (std::fabs(e_uv1[0] - r_uv1[0]) > 0.00001f || std::fabs(e_uv1[1] - r_uv1[1]) > 0.00001f ||
           std::fabs(e_uv2[0] - r_uv2[0]) > 0.00001f || std::fabs(e_uv2[1] - r_uv2[1]) > 0.00001f))
      {
        e->flag |= PEDGE_SEAM;
        r->flag |= PEDGE_SEAM;
        return false;
      }
    }
    pair = r;
  }
  /* A partner of the same direction needs its triangle flipped, impossible once it is paired. */
  if (pair && pair->origin == e->origin && (pair->next->twin || pair->next->next->twin)) {
    pair = nullptr;
  }
  *r_pair = pair;
  return pair != nullptr;
}

/* Reverses the triangle's cycle. Each corner's vertex-bound data (pin and select bits, the UV
 * pointer and its backup) moves with its vertex, so the caller's corner UVs stay on their
 * vertices. */
static void p_face_flip(PTriangle *f)
{
  PHalfEdge *e1 = f->first_edge, *e2 = e1->next, *e3 = e2->next;
  PVertex *v1 = e1->origin, *v2 = e2->origin, *v3 = e3->origin;
  const unsigned short vbits = PEDGE_PIN | PEDGE_SELECT;
  const unsigned short f1 = e1->flag, f2 = e2->flag, f3 = e3->flag;
  float *uv1 = e1->corner_uv, *uv2 = e2->corner_uv, *uv3 = e3->corner_uv;

  // Each half-edge still joins the same two vertices, only in the other direction, so its key in
  // the edge hash stays right. The cycle v1, v2, v3 becomes v2, v1, v3.
  e1->origin = v2;
  e2->origin = v3;
  e3->origin = v1;
  e1->next = e3;
  e3->next = e2;
  e2->next = e1;
  // Only the pin and select bits travel with the vertex; the other bits, such as the seam flag,
  // describe the edge and stay on it.
  e1->flag = (f1 & ~vbits) | (f2 & vbits);
  e2->flag = (f2 & ~vbits) | (f3 & vbits);
  e3->flag = (f3 & ~vbits) | (f1 & vbits);
  e1->corner_uv = uv2;
  e2->corner_uv = uv3;
  e3->corner_uv = uv1;
  /* Keep every out_edge starting at its own vertex. */
  if (v1->out_edge == e1) {
    v1->out_edge = e3;
  }
  if (v2->out_edge == e2) {
    v2->out_edge = e1;
  }
  if (v3->out_edge == e3) {
    v3->out_edge = e2;
  }
}

/* Connects triangles across matching edges and numbers the connected pieces. The stack grows on
 * demand: a triangle is pushed once per partner found before it is popped. */
static int p_connect_pairs(PHandle *handle, bool implicit)
{
  PChart *cc = handle->construction_chart;
  int capacity = cc->face_count + 1;
  PHalfEdge **stack = MEM_calloc_array<PHalfEdge *>(size_t(capacity), "Pstackbase");
  int depth = 0;
  int ncharts = 0;

  for (PTriangle *first = cc->face_list; first; first = first->list_next) {
    // A triangle no earlier walk has reached starts a new piece, and ncharts is its number.
    // p_split_charts later uses f->chart as an index.
    if (first->flag & PFACE_CONNECTED) {
      continue;
    }
    stack[depth++] = first->first_edge;
    while (depth > 0) {
      PHalfEdge *e = stack[--depth];
      PTriangle *f = e->triangle;
      f->flag |= PFACE_CONNECTED;
      f->chart = ncharts;
      PHalfEdge *edges[3] = {e, e->next, e->next->next};
      for (PHalfEdge *he : edges) {
        if (he->twin) {
          continue;
        }
        PHalfEdge *pair;
        if (p_edge_find_pair(handle, he, &pair, implicit)) {
          // Neighbours with the same winding run along their shared edge in opposite directions.
          // An equal origin means the partner is wound the other way, so it is flipped before the
          // twins are set.
          if (he->origin == pair->origin) {
            p_face_flip(pair->triangle);
          }
          he->twin = pair;
          pair->twin = he;
          if (!(pair->triangle->flag & PFACE_CONNECTED)) {
            if (depth == capacity) {
              capacity *= 2;
              stack = static_cast<PHalfEdge **>(
                  MEM_reallocate_block(stack, sizeof(PHalfEdge *) * size_t(capacity)));
            }
            stack[depth++] = pair;
          }
        }
        else {
          // An unpaired edge becomes its vertex's out_edge, which is what p_boundary_edge_next
          // follows. If several fans of triangles meet at the vertex, the last one written wins
          // until p_split_vert separates them.
          he->origin->out_edge = he;
        }
      }
    }
    ncharts++;
  }
  p_mem_free(stack);
  return ncharts;
}

/* ---- Splitting ---- */

static void p_split_vert(PHandle *handle, PChart *chart, PHalfEdge *e)
{
  // The first corner visited deals with its whole fan of triangles and marks each corner in it, so
  // the other corners return here.
  if (e->flag & PEDGE_VERTEX_SPLIT) {
    return;
  }
  PVertex *v = e->origin;
  PHalfEdge *r = e;
  // Turns to the open end of the fan, an edge without a twin, so that the walk below covers it
  // all. In a closed fan it comes back to e.
  while (r->twin) {
    r = r->twin->next;
    if (r == e) {
      break;
    }
  }
  bool copy = true;
  for (PHalfEdge *w = r; w && !(w->flag & PEDGE_VERTEX_SPLIT); w = p_wheel_edge_next(w)) {
    w->flag |= PEDGE_VERTEX_SPLIT;
    if (w == v->out_edge) {
      copy = false;
    }
  }
  // The fan that contains v->out_edge keeps the original vertex, which just moves to the chart's
  // list. Any other fan gets a copy, so a vertex shared by three fans ends up as one original and
  // two copies.
  if (!copy) {
    v->list_next = chart->vert_list;
    chart->vert_list = v;
    chart->vert_count++;
    return;
  }
  // Set before the copy takes over the flags, so both sides of the cut carry it.
  // pchart_pins_from_splits searches the boundary for this flag.
  v->flag |= PVERT_SPLIT;
  PVertex *nv = p_arena_new<PVertex>(handle);
  nv->position = v->position;
  nv->uv[0] = v->uv[0];
  nv->uv[1] = v->uv[1];
  nv->key = v->key;
  nv->flag = v->flag;
  // r is the boundary edge of an open fan, so the copy keeps the rule that out_edge starts the
  // boundary.
  nv->out_edge = r;
  nv->list_next = chart->vert_list;
  chart->vert_list = nv;
  chart->vert_count++;
  PHalfEdge *w = r;
  do {
    w->origin = nv;
    w = p_wheel_edge_next(w);
  } while (w && w != r);
}

static PChart **p_split_charts(PHandle *handle, int ncharts)
{
  PChart **charts = MEM_calloc_array<PChart *>(size_t(ncharts > 0 ? ncharts : 1), "PCharts");
  for (int i = 0; i < ncharts; i++) {
    charts[i] = p_chart_new(handle);
  }
  PTriangle *f = handle->construction_chart->face_list;
  while (f) {
    // The links of the construction chart's list are reused for the new lists, so the next
    // triangle is read before this one is moved. After the loop the old list heads no longer
    // describe a whole mesh.
    PTriangle *next = f->list_next;
    PChart *chart = charts[f->chart];
    f->list_next = chart->face_list;
    chart->face_list = f;
    chart->face_count++;
    PHalfEdge *e1 = f->first_edge, *e2 = e1->next, *e3 = e2->next;
    for (PHalfEdge *e : {e1, e2, e3}) {
      e->list_next = chart->edge_list;
      chart->edge_list = e;
    }
    chart->edge_count += 3;
    p_split_vert(handle, chart, e1);
    p_split_vert(handle, chart, e2);
    p_split_vert(handle, chart, e3);
    f = next;
  }
  return charts;
}

/* ---- Boundaries and hole filling ---- */

void p_chart_boundaries(PChart *chart, int *r_nboundaries, PHalfEdge **r_outer)
{
  int nboundaries = 0;
  // Starts below zero so that even a boundary of zero length can become the outer one. The outer
  // boundary is simply the longest in 3D; a closed chart gives a count of 0 and a null outer.
  float maxlength = -1.0f;
  PHalfEdge *outer = nullptr;
  for (PHalfEdge *e = chart->edge_list; e; e = e->list_next) {
    if (e->twin || (e->flag & PEDGE_DONE)) {
      continue;
    }
    nboundaries++;
    float length = 0.0f;
    PHalfEdge *be = e;
    int guard = 0;
    do {
      be->flag |= PEDGE_DONE;
      length += p_edge_length(be);
      be = p_boundary_edge_next(be);
    } while (be && be != e && ++guard <= chart->edge_count);
    if (length > maxlength) {
      outer = e;
      maxlength = length;
    }
  }
  // The marks are cleared again, because this function runs several times on the same chart.
  for (PHalfEdge *e = chart->edge_list; e; e = e->list_next) {
    e->flag &= ~PEDGE_DONE;
  }
  if (r_nboundaries) {
    *r_nboundaries = nboundaries;
  }
  if (r_outer) {
    *r_outer = outer;
  }
}

// Returns 180 degrees minus the sum of the triangle angles around e's origin. In a flat mesh, 270
// degrees of triangles leave a 90 degree corner in the hole and give -90, while a straight
// boundary gives 0. The smallest value is thus the sharpest corner of the hole.
static float p_edge_boundary_angle(PHalfEdge *e)
{
  PVertex *v = e->origin;
  float angle = float(M_PI);
  PHalfEdge *we = v->out_edge;
  int guard = 0;
  do {
    const PHalfEdge *e1 = we->next, *e2 = e1->next;
    angle -= p_vec_angle(e2->origin->position, v->position, e1->origin->position);
    we = p_wheel_edge_next(we);
  } while (we && we != v->out_edge && ++guard < (1 << 24));
  return angle;
}

static void p_chart_fill_boundary(PHandle *handle, PChart *chart, PHalfEdge *be, int nedges)
{
  QVIHeap *heap = QVI_heap_new();
  PHalfEdge *e = be;
  do {
    // Each edge stands for the corner at its origin, and the heap is ordered by that corner's
    // angle. heaplink lets an entry be removed when its corner changes.
    e->heaplink = QVI_heap_insert(heap, p_edge_boundary_angle(e), e);
    e = p_boundary_edge_next(e);
  } while (e != be);

  if (nedges == 2) {
    /* A slit: pair its two sides. */
    PHalfEdge *e2 = p_boundary_edge_next(be);
    be->twin = e2;
    e2->twin = be;
    QVI_heap_remove(heap, be->heaplink);
    QVI_heap_remove(heap, e2->heaplink);
    be->heaplink = e2->heaplink = nullptr;
  }
  else {
    while (nedges > 2) {
      // Closes the sharpest corner with a triangle over e and its predecessor, which replaces two
      // boundary edges by one. A hole of n edges takes n - 2 triangles: five edges need three.
      e = static_cast<PHalfEdge *>(QVI_heap_pop_min(heap));
      PHalfEdge *e1 = p_boundary_edge_prev(e);
      PHalfEdge *e2 = p_boundary_edge_next(e);
      // The corners at both neighbouring vertices change with the new triangle, so their old
      // angles must leave the heap.
      QVI_heap_remove(heap, e1->heaplink);
      QVI_heap_remove(heap, e2->heaplink);
      e->heaplink = e1->heaplink = e2->heaplink = nullptr;
      e->flag |= PEDGE_FILLED;
      e1->flag |= PEDGE_FILLED;

      PTriangle *f = p_arena_new<PTriangle>(handle);
      PHalfEdge *ne1 = p_arena_new<PHalfEdge>(handle);
      PHalfEdge *ne2 = p_arena_new<PHalfEdge>(handle);
      PHalfEdge *ne = p_arena_new<PHalfEdge>(handle);
      f->flag = PFACE_FILLED;
      f->first_edge = ne1;
      ne1->next = ne2;
      ne2->next = ne;
      ne->next = ne1;
      // The new half-edges have no corner_uv, so the solve uses these triangles while loading,
      // backup and writing pass over them. No vertices are added.
      for (PHalfEdge *n : {ne1, ne2, ne}) {
        n->triangle = f;
        n->flag = PEDGE_FILLED;
        n->list_next = chart->edge_list;
        chart->edge_list = n;
      }
      f->list_next = chart->face_list;
      chart->face_list = f;
      chart->face_count++;
      chart->edge_count += 3;

      ne1->origin = e->origin;
      ne2->origin = e1->origin;
      ne->origin = e2->origin;
      e->twin = ne;
      ne->twin = e;
      e1->twin = ne1;
      ne1->twin = e1;
      // With three edges left, the new triangle closes the hole completely, and its last side is
      // joined to e2 instead of becoming boundary.
      if (nedges == 3) {
        e2->twin = ne2;
        ne2->twin = e2;
      }
      else {
        // ne2 is now the boundary edge leaving this vertex. out_edge must be updated first,
        // because the angle computed next walks the fan from it.
        ne2->origin->out_edge = ne2;
        ne2->heaplink = QVI_heap_insert(heap, p_edge_boundary_angle(ne2), ne2);
        e2->heaplink = QVI_heap_insert(heap, p_edge_boundary_angle(e2), e2);
      }
      nedges--;
    }
  }
  QVI_heap_free(heap, nullptr);
}

static void p_chart_fill_boundaries(PHandle *handle, PChart *chart, PHalfEdge *outer)
{
  // Triangles added during the loop go to the front of edge_list, so this walk does not meet their
  // edges.
  for (PHalfEdge *e = chart->edge_list; e; e = e->list_next) {
    if (e->twin || (e->flag & PEDGE_FILLED)) {
      continue;
    }
    int nedges = 0;
    PHalfEdge *be = e;
    do {
      be->flag |= PEDGE_FILLED;
      be = p_boundary_edge_next(be);
      nedges++;
    } while (be != e && nedges <= chart->edge_count);
    // The outer boundary stays open. A walk that hit its limit without returning to e is no closed
    // loop and is not filled.
    if (e != outer && be == e) {
      p_chart_fill_boundary(handle, chart, e, nedges);
    }
  }
}

/* ---- UVs ---- */

void p_vert_load_pin_select_uvs(const PHandle *handle, PVertex *v)
{
  // Averages the uvs of the corners around v, scaled by the aspect. Pinned corners override the
  // rest: u values 0.2 pinned, 0.6 and 0.8 give 0.2. One pinned or selected corner marks the whole
  // vertex. Flags are added but not cleared, and a vertex without any corner uv gets (0, 0).
  int nedges = 0, npins = 0;
  float pinuv[2] = {0.0f, 0.0f};
  float sum[2] = {0.0f, 0.0f};
  v->uv[0] = v->uv[1] = 0.0f;
  PHalfEdge *e = v->out_edge;
  int guard = 0;
  do {
    if (e->corner_uv) {
      if (e->flag & PEDGE_SELECT) {
        v->flag |= PVERT_SELECT;
      }
      const float u = e->corner_uv[0] * handle->aspect_x, w = e->corner_uv[1] * handle->aspect_y;
      if (e->flag & PEDGE_PIN) {
        pinuv[0] += u;
        pinuv[1] += w;
        npins++;
      }
      else {
        sum[0] += u;
        sum[1] += w;
      }
      nedges++;
    }
    e = p_wheel_edge_next(e);
  } while (e && e != v->out_edge && ++guard < (1 << 24));

  if (npins > 0) {
    v->uv[0] = pinuv[0] / float(npins);
    v->uv[1] = pinuv[1] / float(npins);
    v->flag |= PVERT_PIN;
  }
  else if (nedges > npins) {
    v->uv[0] = sum[0] / float(nedges - npins);
    v->uv[1] = sum[1] / float(nedges - npins);
  }
}

// False for the triangles that fill holes, as their corners have no uv pointer.
static bool p_face_has_all_uvs(const PTriangle *f)
{
  const PHalfEdge *e1 = f->first_edge;
  return e1->corner_uv && e1->next->corner_uv && e1->next->next->corner_uv;
}

void p_chart_uv_backup(PChart *chart)
{
  for (PTriangle *f = chart->face_list; f; f = f->list_next) {
    if (!p_face_has_all_uvs(f)) {
      continue;
    }
    PHalfEdge *e = f->first_edge;
    for (int k = 0; k < 3; k++, e = e->next) {
      // Saved as the caller stores them, without the aspect factor, so param_restore_uvs can copy
      // them straight back.
      e->saved_uv[0] = e->corner_uv[0];
      e->saved_uv[1] = e->corner_uv[1];
    }
  }
}

void p_chart_uv_translate(PChart *chart, const float trans[2])
{
  for (PVertex *v = chart->vert_list; v; v = v->list_next) {
    v->uv[0] += trans[0];
    v->uv[1] += trans[1];
  }
}

void p_chart_uv_scale(PChart *chart, float x, float y)
{
  for (PVertex *v = chart->vert_list; v; v = v->list_next) {
    v->uv[0] *= x;
    v->uv[1] *= y;
  }
}

void p_chart_uv_bounds(const PChart *chart, float r_min[2], float r_max[2])
{
  // An empty chart returns these values, with the minimum above the maximum. fmin and fmax ignore
  // a NaN operand, so one bad vertex does not spoil the bounds.
  r_min[0] = r_min[1] = 1e30f;
  r_max[0] = r_max[1] = -1e30f;
  for (const PVertex *v = chart->vert_list; v; v = v->list_next) {
    for (int i = 0; i < 2; i++) {
      r_min[i] = std::fmin(r_min[i], v->uv[i]);
      r_max[i] = std::fmax(r_max[i], v->uv[i]);
    }
  }
}

// Turns the collected faces into charts and can run once per handle. Pairing has to come before
// splitting, since the fans around a vertex are defined by the twins. Afterwards faces and seams
// can no longer be added.
void param_handle_build_charts(PHandle *handle, bool fill, bool implicit)
{
  if (handle->state != PHANDLE_STATE_CONSTRUCT) {
    return;
  }
  const int ncharts = p_connect_pairs(handle, implicit);
  PChart **charts = p_split_charts(handle, ncharts);

  // Its triangles, edges and vertices already belong to the new charts and stay in the arena; only
  // the chart struct is freed.
  p_chart_delete(handle->construction_chart);
  handle->construction_chart = nullptr;
  phash_delete(handle->vert_hash);
  phash_delete(handle->edge_hash);
  phash_delete(handle->face_hash);
  handle->vert_hash = handle->edge_hash = handle->face_hash = nullptr;

  int kept = 0;
  for (int i = 0; i < ncharts; i++) {
    PChart *chart = charts[i];
    int nboundaries;
    PHalfEdge *outer;
    p_chart_boundaries(chart, &nboundaries, &outer);
    // With explicit seams, a closed piece has no boundary to unfold from and is dropped. The kept
    // charts move forward in the same array, so chart indices can differ from the numbers in
    // f->chart.
    if (!implicit && nboundaries == 0) {
      p_chart_delete(chart);
      continue;
    }
    if (fill && nboundaries > 1) {
      p_chart_fill_boundaries(handle, chart, outer);
    }
    for (PVertex *v = chart->vert_list; v; v = v->list_next) {
      p_vert_load_pin_select_uvs(handle, v);
    }
    charts[kept++] = chart;
  }
  handle->charts = charts;
  handle->chart_count = kept;
  handle->state = PHANDLE_STATE_ALLOCATED;
}

void param_scale_uvs(PHandle *handle, float x, float y)
{
  for (int i = 0; i < handle->chart_count; i++) {
    p_chart_uv_scale(handle->charts[i], x, y);
  }
}

static float p_finite(float f)
{
  return std::isfinite(f) ? f : 0.0f;
}

// Copies vertex uvs to the caller's corners, so several corners of one vertex receive the same
// value. Changes made by solving, scaling or moving a chart stay internal until this runs.
void param_write_uvs(PHandle *handle)
{
  if (handle->state == PHANDLE_STATE_CONSTRUCT) {
    return;
  }
  const float invx = 1.0f / handle->aspect_x, invy = 1.0f / handle->aspect_y;
  const float mix = handle->uv_mix;
  for (int i = 0; i < handle->chart_count; i++) {
    PChart *chart = handle->charts[i];
    // During a conformal session, charts without a solver keep the uvs the caller has. In the
    // other state reached after building, every chart is written.
    if (handle->state == PHANDLE_STATE_CONFORMAL && !chart->solver) {
      continue;
    }
    for (PHalfEdge *e = chart->edge_list; e; e = e->list_next) {
      if (!e->corner_uv) {
        continue;
      }
      float u = e->origin->uv[0] * invx, w = e->origin->uv[1] * invy;
      // Blends towards the backup after the aspect is divided out, as the backup is in the
      // caller's units. With mix 0.25, a result of 1.0 and a backup of 0.6 give 0.9.
      if (mix != 0.0f) {
        u = (1.0f - mix) * u + mix * e->saved_uv[0];
        w = (1.0f - mix) * w + mix * e->saved_uv[1];
      }
      e->corner_uv[0] = p_finite(u);
      e->corner_uv[1] = p_finite(w);
    }
  }
}

// Needs an earlier p_chart_uv_backup; without one the saved values are still the zeros from the
// arena. It sets the caller's corners but leaves v->uv as it is, so a later param_write_uvs can
// overwrite them again.
void param_restore_uvs(PHandle *handle)
{
  for (int i = 0; i < handle->chart_count; i++) {
    for (PTriangle *f = handle->charts[i]->face_list; f; f = f->list_next) {
      if (!p_face_has_all_uvs(f)) {
        continue;
      }
      PHalfEdge *e = f->first_edge;
      for (int k = 0; k < 3; k++, e = e->next) {
        e->corner_uv[0] = e->saved_uv[0];
        e->corner_uv[1] = e->saved_uv[1];
      }
    }
  }
}
