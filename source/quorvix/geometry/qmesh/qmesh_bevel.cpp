/* The bevel tool. A run prepares the tool flags and weights, then makes one pass per resolution
 * step: every original face is inset along its bevelled edges and cut at its bevelled corners,
 * then at every bevelled vertex the strips of its edges are joined, the corners clipped and the
 * vertex dissolved. New vertices are placed for width 1 (the pass value scales them) while their
 * records keep the origin, direction and distance; the final step moves them by the width or
 * the shared limit of their origin vertex, whichever is smaller. */
#include "QME_qmesh_bevel.h"

#include "QME_qmesh_convert.h"

#include "MEM_guardedalloc.h"
#include "QVI_ghash.h"
#include "QVI_math_vector.h"
#include "QVI_memarena.h"

#include <cmath>
#include <cstring>

static const int ORIG = QME_BEVEL_ORIG, BEVEL = QME_BEVEL_BEVEL, NONMAN = QME_BEVEL_NONMAN;

static bool has_flags(int tool_flag, int flags)
{
  return (tool_flag & flags) == flags;
}

/* ---- Records ---- */

QME_TransDataHeader *QME_transdata_create(void)
{
  QME_TransDataHeader *td = MEM_calloc_struct<QME_TransDataHeader>("QMesh transdata header");
  if (!td) {
    return nullptr;
  }
  td->gh = QVI_ghash_create(QVI_ghash_ptr_hash, QVI_ghash_ptr_compare, "QME_init_transdata gh");
  td->ma = QVI_memarena_create(16384, "QME_TransData arena");
  if (!td->gh || !td->ma) {
    QME_transdata_free(td);
    return nullptr;
  }
  QVI_memarena_zeroed_on(td->ma);
  return td;
}

void QME_transdata_free(QME_TransDataHeader *td)
{
  if (!td) {
    return;
  }
  QVI_ghash_delete(td->gh, nullptr, nullptr);
  QVI_memarena_delete(td->ma);
  MEM_free_block(td);
}

QME_TransData *QME_transdata_get(QME_TransDataHeader *td, QME_Vert *v)
{
  return static_cast<QME_TransData *>(QVI_ghash_lookup(td->gh, v));
}

QME_TransData *QME_transdata_assign(QME_TransDataHeader *td, QMesh *bm, QME_Vert *v,
                                    const float *co, const float *org, const float *vec, float *loc,
                                    float factor, float weight, float maxfactor, float *max)
{
  if (!v) {
    return nullptr;
  }
  QME_TransData *vtd = QME_transdata_get(td, v);
  bool is_new = false;
  if (!vtd) {
    if (!bm) {
      return nullptr;
    }
    vtd = static_cast<QME_TransData *>(QVI_memarena_take(td->ma, sizeof(QME_TransData)));
    if (!vtd || !QVI_ghash_insert(td->gh, v, vtd)) {
      return nullptr;
    }
    std::memset(vtd, 0, sizeof(*vtd));
    td->len++;
    is_new = true;
  }
  vtd->bm = bm;
  vtd->v = v;
  if (co) {
    QVI_v3_copy(vtd->co, co);
  }
  if (org) {
    QVI_v3_copy(vtd->org, org);
  } else if (is_new) {
    QVI_v3_copy(vtd->org, v->co);
  }
  if (vec) {
    QVI_v3_normalize_to(vtd->vec, vec);
  }
  vtd->loc = loc;
  vtd->factor = factor;
  vtd->weight = weight;
  vtd->maxfactor = maxfactor;
  vtd->max = max;
  return vtd;
}

/* A record for a vertex that does not move yet: at its own position, without weight. */
static QME_TransData *assign_default(QME_TransDataHeader *td, QMesh *bm, QME_Vert *v, float *loc)
{
  return QME_transdata_assign(td, bm, v, v->co, v->co, nullptr, loc, 0.0f, -1.0f, -1.0f, nullptr);
}

/* ---- Geometry helpers ---- */

/* v2 - v1 by their origins, or by their positions when both came from the same origin (1 or 0);
 * -1 without records. Shorter than 1e-6: zero. */
static int edge_vector(QME_TransDataHeader *td, float vec[3], QME_Vert *v1, QME_Vert *v2)
{
  QME_TransData *vtd1 = QME_transdata_get(td, v1), *vtd2 = QME_transdata_get(td, v2);
  if (!vtd1 || !vtd2) {
    QVI_v3_zero(vec);
    return -1;
  }
  int result = 1;
  if (std::fabs(vtd1->org[0] - vtd2->org[0]) <= 1e-6f &&
      std::fabs(vtd1->org[1] - vtd2->org[1]) <= 1e-6f &&
      std::fabs(vtd1->org[2] - vtd2->org[2]) <= 1e-6f) {
    QVI_v3_sub(vec, v2->co, v1->co);
    result = 0;
  } else {
    QVI_v3_sub(vec, vtd2->org, vtd1->org);
  }
  if (QVI_v3_length(vec) < 1e-6f) {
    QVI_v3_zero(vec);
  }
  return result;
}

/* How far to move along the unit vec1 to stand one unit away from the line of vec2, inside the
 * face whose normal is up; 0 for a degenerate corner. */
static float project_factor(const float vec1[3], const float vec2[3], const float up[3],
                            bool forward)
{
  float t[3], w[3];
  QVI_v3_cross(t, vec1, vec2);
  QVI_v3_normalize(t);
  const float side = QVI_v3_dot(up, t);
  if ((side > 0.0f && forward) || (side < 0.0f && !forward)) {
    QVI_v3_cross(w, vec2, t);
  } else {
    QVI_v3_cross(w, t, vec2);
  }
  QVI_v3_normalize(w);
  const float c1 = QVI_v3_dot(w, vec1);
  const float c2 = QVI_v3_dot(vec1, vec1);
  if (std::fabs(c1) < 1e-6f || std::fabs(c2) < 1e-6f) {
    return 0.0f;
  }
  return c2 / c1;
}

static void vert_weight(QME_TransDataHeader *td, QMesh *bm, QME_Vert *v, float weight, float factor,
                        int options)
{
  if (v->toolFlag & NONMAN) {
    return;
  }
  v->toolFlag |= BEVEL;
  QME_TransData *vtd = QME_transdata_get(td, v);
  if (!vtd) {
    QME_transdata_assign(td, bm, v, v->co, v->co, nullptr, nullptr, factor, weight, -1.0f, nullptr);
    return;
  }
  if (options & QME_BEVEL_MIN_WEIGHT) {
    vtd->factor = 1.0f;
    if (vtd->weight < 0.0f || weight < vtd->weight) {
      vtd->weight = weight;
    }
  } else if (options & QME_BEVEL_MAX_WEIGHT) {
    vtd->factor = 1.0f;
    if (weight > vtd->weight) {
      vtd->weight = weight;
    }
  } else if (vtd->weight < 0.0f) {
    vtd->factor = factor;
    vtd->weight = weight;
  } else {
    vtd->factor += factor;
    vtd->weight += weight;
  }
}

/* The fan of faces around v: true when v has no edge, a wire or non-manifold edge, or more edges
 * than one fan reaches. The walk turns back once at an open boundary. */
static bool vert_is_nonmanifold(QME_Vert *v)
{
  if (!v->edge) {
    return true;
  }
  const int len = QME_disk_length(v);
  QME_EdgeRec *e = v->edge;
  for (int i = 0; i < len; i++, e = QME_disk_next_edge(e, v)) {
    if (!e || !e->loop || QME_radial_length(e) > 2) {
      return true;
    }
  }
  QME_EdgeRec *start = v->edge;
  QME_LoopRec *l = start->loop;
  int count = 1;
  bool turned = false;
  /* A sound fan ends within two sweeps over the edges. */
  for (int steps = 0; steps < 2 * len + 2; steps++) {
    l = (l->v == v) ? l->prev : l->next;
    e = l->e;
    count++;
    if (QME_radial_next(l) == l) {
      if (turned) {
        break;
      }
      turned = true;
      count = 1;
      start = e;
      continue;
    }
    l = QME_radial_next(l);
    if (e == start) {
      break;
    }
  }
  return count < len;
}

/* The loop of face f at v, or null. */
static QME_LoopRec *loop_at(QME_PolyRec *f, const QME_Vert *v)
{
  QME_LoopRec *l = f->firstLoop;
  for (unsigned i = 0; l && i < f->len; i++, l = l->next) {
    if (l->v == v) {
      return l;
    }
  }
  return nullptr;
}

/* The neighbour of v in l's face other than other. */
static QME_Vert *other_neighbour(QME_LoopRec *l, const QME_Vert *other)
{
  return l->next->v == other ? l->prev->v : l->next->v;
}

/* Cosine between the normals of e's two faces at v: 1 where they lie flat. */
static float corner_cos(QME_Vert *v, QME_EdgeRec *e)
{
  QME_LoopRec *la = loop_at(e->loop->f, v);
  QME_LoopRec *lb = loop_at(QME_radial_next(e->loop)->f, v);
  if (!la || !lb) {
    return 1.0f;
  }
  QME_Vert *r = QME_edge_other_vert(e, v);
  QME_Vert *s = other_neighbour(la, r);
  QME_Vert *t = other_neighbour(lb, r);
  float vs[3], vr[3], vt[3], n1[3], n2[3];
  QVI_v3_sub(vs, s->co, v->co);
  QVI_v3_sub(vr, r->co, v->co);
  QVI_v3_sub(vt, t->co, v->co);
  QVI_v3_cross(n1, vs, vr);
  QVI_v3_cross(n2, vr, vt);
  QVI_v3_normalize(n1);
  QVI_v3_normalize(n2);
  return QVI_v3_dot(n1, n2);
}

/* ---- Preparation ----
 * Vertices: original flag, default records, non-manifold marks, the chosen ones weighted.
 * Edges: original flag, the bevel flag and weights for both ends by selection, angle or bevel
 * weight; only edges of two faces keep the flag, none with the vertices-only option. */

static void prepare_verts(QME_TransDataHeader *td, QMesh *bm, int options)
{
  const bool by_weight = options & QME_BEVEL_WEIGHT;
  for (QME_Vert *v = static_cast<QME_Vert *>(bm->verts.first); v; v = v->next) {
    v->toolFlag = ORIG;
    if (!v->edge) {
      continue;
    }
    QME_TransData *vtd = assign_default(td, bm, v, nullptr);
    const bool nonmanifold = vert_is_nonmanifold(v);
    if (nonmanifold) {
      v->toolFlag |= NONMAN;
    }
    if (nonmanifold && QME_disk_length(v) != 2) {
      continue;
    }
    const bool chosen = ((options & QME_BEVEL_SELECT) && (v->flag & 1)) ||
                        (by_weight && (options & QME_BEVEL_VERT)) ||
                        !(options & (QME_BEVEL_ANGLE | QME_BEVEL_SELECT | QME_BEVEL_WEIGHT));
    const float weight = by_weight ? v->bweight : 1.0f;
    if (!chosen || weight == 0.0f || !vtd) {
      continue;
    }
    vtd->factor = 1.0f;
    vtd->weight = weight;
    v->toolFlag |= BEVEL;
  }
}

static void prepare_edges(QME_TransDataHeader *td, QMesh *bm, int options, float threshold)
{
  const bool weight_edges = (options & QME_BEVEL_WEIGHT) && !(options & QME_BEVEL_VERT);
  for (QME_EdgeRec *e = static_cast<QME_EdgeRec *>(bm->edges.first); e; e = e->next) {
    e->toolFlag = ORIG;
    const int faces = QME_radial_length(e);
    if (faces == 0) {
      e->v1->toolFlag |= NONMAN;
      e->v2->toolFlag |= NONMAN;
    }
    if (faces > 2) {
      continue;
    }
    float weight = 0.0f;
    bool done = false;
    if ((options & QME_BEVEL_SELECT) && (e->flag & 1)) {
      e->v1->flag |= 1;
      e->v2->flag |= 1;
      weight = 1.0f;
    } else if (!weight_edges) {
      if (options & QME_BEVEL_ANGLE) {
        QME_Vert *ends[2] = {e->v1, e->v2};
        for (QME_Vert *v : ends) {
          if (!(v->toolFlag & NONMAN) && faces == 2 && corner_cos(v, e) < threshold) {
            e->toolFlag |= BEVEL;
            vert_weight(td, bm, v, 1.0f, 1.0f, options);
          } else {
            vert_weight(td, bm, v, 0.0f, 1.0f, options);
          }
        }
        done = true;
      } else if (options & (QME_BEVEL_SELECT | QME_BEVEL_VERT)) {
        done = true;
      } else {
        weight = 1.0f;
      }
    }
    if (!done && weight_edges) {
      weight = e->bweight;
      done = weight <= 0.0f;
    }
    if (!done && weight > 0.0f) {
      e->toolFlag |= BEVEL;
      vert_weight(td, bm, e->v1, weight, 1.0f, options);
      vert_weight(td, bm, e->v2, weight, 1.0f, options);
    }
    if (faces != 2 || (options & QME_BEVEL_VERT)) {
      e->toolFlag &= ~BEVEL;
    }
  }
}

/* Edges of f that also bound g. */
static int shared_edge_count(QME_PolyRec *f, QME_PolyRec *g)
{
  int count = 0;
  QME_LoopRec *l = f->firstLoop;
  for (unsigned i = 0; i < f->len; i++, l = l->next) {
    count += QME_radial_has_face(l->e, g);
  }
  return count;
}

/* A vertex that only the angle test's zero weights marked, with no bevelled edge, would be cut
 * by a corner face of no size: coincident vertices and faces without area. It is left alone. */
static void drop_empty_corners(QME_TransDataHeader *td, QMesh *bm)
{
  for (QME_Vert *v = static_cast<QME_Vert *>(bm->verts.first); v; v = v->next) {
    const QME_TransData *vtd = QME_transdata_get(td, v);
    if (!(v->toolFlag & BEVEL) || !vtd || vtd->weight > 0.0f) {
      continue;
    }
    const int len = QME_disk_length(v);
    QME_EdgeRec *e = v->edge;
    bool bevelled_edge = false;
    for (int i = 0; e && i < len; i++, e = QME_disk_next_edge(e, v)) {
      bevelled_edge = bevelled_edge || (e->toolFlag & BEVEL);
    }
    if (!bevelled_edge) {
      v->toolFlag &= ~BEVEL;
    }
  }
}

static void prepare(QME_TransDataHeader *td, int options, QMesh *bm, float angle)
{
  prepare_verts(td, bm, options);
  const float threshold = std::cos((angle + 0.00001f) * float(M_PI) / 180.0f);
  prepare_edges(td, bm, options, threshold);
  for (QME_PolyRec *f = static_cast<QME_PolyRec *>(bm->polys.first); f; f = f->next) {
    f->toolFlag = ORIG;
  }
  for (QME_EdgeRec *e = static_cast<QME_EdgeRec *>(bm->edges.first); e; e = e->next) {
    if ((e->toolFlag & BEVEL) && QME_radial_length(e) == 2 &&
        shared_edge_count(e->loop->f, QME_radial_next(e->loop)->f) > 1) {
      e->toolFlag &= ~BEVEL;
    }
  }
  drop_empty_corners(td, bm);
}

/* ---- Splitting and collapsing with corner data ---- */

static void interp_loop(QMesh *bm, QME_LoopRec *dest, QME_LoopRec *a, QME_LoopRec *b, float fa,
                        float fb)
{
  void *sources[2] = {a->data, b->data};
  const float weights[2] = {fa, fb};
  if (dest->data && a->data && b->data) {
    CustomData_block_interp(&bm->ldata, sources, weights, nullptr, 2, dest->data);
  }
}

/* The corners at nv, new on e (now joining nv and v2), take 1 - f of the far corner at v2 and f
 * of the corner at the original vertex. */
static void interp_corner_split(QMesh *bm, QME_Vert *v2, QME_Vert *nv, QME_EdgeRec *e, float f)
{
  const int r = QME_radial_length(e);
  QME_LoopRec *l = e->loop;
  for (int i = 0; l && i < r; i++, l = QME_radial_next(l)) {
    if (l->v == v2) {
      interp_loop(bm, l->next, l, l->next->next, 1.0f - f, f);
    } else if (l->v == nv) {
      interp_loop(bm, l, l->next, l->prev, 1.0f - f, f);
    }
  }
}

/* Splits e next to v; the new vertex starts at v (fraction 0) and copies v's flags, the new edge
 * e's. */
static QME_Vert *split_edge_at(QMesh *bm, QME_Vert *v, QME_EdgeRec *e, QME_EdgeRec **r_ne,
                               float fraction)
{
  QME_Vert *v2 = QME_edge_other_vert(e, v);
  QME_EdgeRec *ne = nullptr;
  QME_Vert *nv = QME_split_edge_make_vert(bm, v, e, &ne);
  if (!nv) {
    return nullptr;
  }
  float d[3];
  QVI_v3_sub(d, v2->co, v->co);
  QVI_v3_madd(nv->co, v->co, d, QVI_v3_length(d) * fraction);
  nv->flag = v->flag;
  nv->bweight = v->bweight;
  ne->flag = e->flag;
  ne->hidden = e->hidden;
  ne->crease = e->crease;
  ne->bweight = e->bweight;
  interp_corner_split(bm, v2, nv, e, 0.75f);
  if (r_ne) {
    *r_ne = ne;
  }
  return nv;
}

/* Removes kv over ke; its corners after the far end's take fraction f of the far end's data. */
static void collapse_vert(QMesh *bm, QME_Vert *kv, QME_EdgeRec *ke, float f)
{
  QME_Vert *tv = QME_edge_other_vert(ke, kv);
  const int r = QME_radial_length(ke);
  QME_LoopRec *l = ke->loop;
  for (int i = 0; l && i < r; i++, l = QME_radial_next(l)) {
    if (l->v == tv && l->next->v == kv) {
      interp_loop(bm, l->next, l->next, l, 1.0f - f, f);
    }
  }
  QME_join_edge_kill_vert(bm, ke, kv);
}

/* ---- Bevel vertices ---- */

/* A loop whose vertex was split from an earlier corner: not original, between original edges. */
static bool is_split_point(const QME_LoopRec *l)
{
  return !(l->v->toolFlag & ORIG) && (l->e->toolFlag & ORIG) && (l->prev->e->toolFlag & ORIG);
}

/* The split of e at v that a bevel face starts from, with its record. */
static QME_Vert *split_for_bevel(QMesh *bm, QME_TransDataHeader *td, QME_Vert *v, QME_EdgeRec *e)
{
  QME_EdgeRec *ne = nullptr;
  QME_Vert *sv = split_edge_at(bm, v, e, &ne, 0.0f);
  if (!sv) {
    return nullptr;
  }
  assign_default(td, bm, sv, sv->co);
  sv->toolFlag |= BEVEL;
  ne->toolFlag = ORIG;
  return sv;
}

/* The vertex on an edge at v where a bevel face starts (l: the corner of the face at or before
 * v; null: v is a wire vertex and v1 its neighbour), placed for width value, with its origin,
 * direction and distance recorded. */
static QME_Vert *split_vert(QME_LoopRec *l, QMesh *bm, QME_Vert *v, QME_Vert *v1, float up[3],
                            float value, QME_TransDataHeader *td)
{
  bool forward;
  QME_Vert *v2, *sv;
  if (!l) {
    forward = true;
    if (!v->edge || QME_disk_length(v) < 2) {
      return nullptr;
    }
    QME_EdgeRec *e1 = v->edge, *e2 = QME_disk_next_edge(e1, v);
    QME_Vert *a = QME_edge_other_vert(e1, v), *b = QME_edge_other_vert(e2, v);
    if (v1 != a && v1 != b) {
      return nullptr;
    }
    sv = split_for_bevel(bm, td, v, v1 == a ? e1 : e2);
    if (!sv) {
      return nullptr;
    }
    v2 = v1 == a ? b : a;
    float va[3], vb[3];
    edge_vector(td, va, v1, v);
    edge_vector(td, vb, v2, v);
    QVI_v3_cross(up, va, vb);
    QVI_v3_normalize(up);
  } else {
    QME_LoopRec *lv1, *lv2;
    if (l->v == v) {
      forward = true;
      v1 = l->next->v;
      v2 = l->prev->v;
      lv1 = l->next;
      lv2 = l->prev;
    } else if (l->next->v == v) {
      forward = false;
      v1 = l->v;
      v2 = l->next->next->v;
      lv1 = l;
      lv2 = l->next->next;
    } else {
      return nullptr;
    }
    if (is_split_point(lv1)) {
      sv = v1;
      v1 = forward ? l->next->next->v : l->prev->v;
    } else {
      sv = split_for_bevel(bm, td, v, l->e);
      if (!sv) {
        return nullptr;
      }
    }
    if (is_split_point(lv2)) {
      v2 = forward ? lv2->prev->v : lv2->next->v;
    }
  }

  float vec1[3], vec2[3];
  const int is_edge = edge_vector(td, vec1, v, v1);
  edge_vector(td, vec2, v, v2);
  const float len = QVI_v3_normalize(vec1);
  QME_TransData *vtd = QME_transdata_get(td, sv), *vtd1 = QME_transdata_get(td, v);
  if (!vtd || !vtd1) {
    return sv;
  }
  float scale;
  if (!vtd1->loc) {
    if (vtd1->weight < 0.0f) {
      vtd1->weight = 0.0f;
    }
    scale = vtd1->factor != 0.0f ? vtd1->weight / vtd1->factor : 0.0f;
    if (!vtd1->max) {
      vtd1->max = static_cast<float *>(QVI_memarena_take(td->ma, sizeof(float)));
      if (vtd1->max) {
        *vtd1->max = -1.0f;
      }
    }
  } else {
    scale = vtd1->weight;
  }
  vtd->max = vtd1->max;

  float maxfactor;
  if (is_edge && vtd1->loc) {
    maxfactor = vtd1->maxfactor;
  } else {
    maxfactor = scale * project_factor(vec1, vec2, up, forward);
    if (vtd->maxfactor > 0.0f && vtd->maxfactor < maxfactor) {
      maxfactor = vtd->maxfactor;
    }
  }
  float dis = (v1->toolFlag & ORIG) ? len / 3.0f : len / 2.0f;
  if (is_edge || value * maxfactor < dis) {
    dis = value * maxfactor;
  }
  QVI_v3_madd(sv->co, v->co, vec1, dis);
  float vec[3];
  QVI_v3_sub(vec, sv->co, vtd1->org);
  const float d = QVI_v3_length(vec);
  float org[3];
  QVI_v3_copy(org, vtd1->org);
  QME_transdata_assign(td, bm, sv, org, org, vec, sv->co, d, scale, maxfactor, vtd->max);
  return sv;
}

/* Lowers the shared limits of v1 and v2 to the width at which their movements along the edge
 * between them would meet. */
static float bevel_limit(QME_TransDataHeader *td, QME_Vert *v1, QME_Vert *v2, float value)
{
  float vec1[3];
  edge_vector(td, vec1, v1, v2);
  QME_TransData *ends[2] = {QME_transdata_get(td, v1), QME_transdata_get(td, v2)};
  float fac[2] = {0.0f, 0.0f};
  const bool has_direction = QVI_v3_len_sq(vec1) > 0.0f;
  for (int i = 0; i < 2; i++) {
    if (!ends[i] || !ends[i]->loc || !has_direction) {
      continue;
    }
    float moved[3], along[3];
    QVI_v3_scale(moved, ends[i]->vec, ends[i]->factor);
    QVI_v3_project_onto(along, moved, vec1);
    fac[i] = QVI_v3_length(along) / value;
  }
  if (fac[0] == 0.0f && fac[1] == 0.0f) {
    return -1.0f;
  }
  const float max = QVI_v3_length(vec1) / (fac[0] + fac[1]);
  for (QME_TransData *vtd : ends) {
    if (vtd && vtd->max && (*vtd->max < 0.0f || *vtd->max > max)) {
      *vtd->max = max;
    }
  }
  return max;
}

static QME_Vert *bevel_wire_vert(QMesh *bm, QME_TransDataHeader *td, QME_Vert *v, float value,
                                 int res)
{
  if (!v->edge || QME_disk_length(v) < 2) {
    return nullptr;
  }
  QME_EdgeRec *e1 = v->edge;
  QME_Vert *ov1 = QME_edge_other_vert(e1, v);
  QME_Vert *ov2 = QME_edge_other_vert(QME_disk_next_edge(e1, v), v);
  float up[3];
  QME_Vert *sv1 = split_vert(nullptr, bm, v, ov1, up, value, td);
  QME_Vert *sv2 = split_vert(nullptr, bm, v, ov2, up, value, td);
  if (!sv1 || !sv2) {
    return sv1;
  }
  sv1->toolFlag |= NONMAN;
  sv2->toolFlag |= NONMAN;
  if (value > 0.5f) {
    bevel_limit(td, sv1, ov1, value);
    bevel_limit(td, sv2, ov2, value);
  }
  if (res) {
    QME_join_edge_kill_vert(bm, v->edge, v);
  }
  return sv1;
}

/* ---- Bevel faces ---- */

/* Where an earlier inset left a corner beside l's side (prev: the previous loop's edge, else
 * l->next's edge), the loop across that side next to the corner vertex kv. */
static QME_LoopRec *inset_corner_loop(QME_LoopRec *side, QME_Vert *kv)
{
  if ((side->e->toolFlag & ORIG) || (kv->toolFlag & NONMAN)) {
    return nullptr;
  }
  QME_LoopRec *kl = QME_radial_next(side);
  if (kl == side) {
    return nullptr;
  }
  return kl->v == kv ? kl->prev : kl->next;
}

/* Folds the corner kv of an earlier inset: the triangle at kl is cut off its face and merged into
 * the face across, then kv collapses onto its neighbour over kl's edge. */
static void fold_inset_corner(QMesh *bm, QME_LoopRec *kl, QME_Vert *kv)
{
  QME_LoopRec *side;
  if (kl->v == kv) {
    side = kl->prev;
    if (!QME_split_face(bm, kl->f, kl->prev->v, kl->next->v, nullptr, kl->prev->e)) {
      return;
    }
  } else {
    side = kl->next;
    if (!QME_split_face(bm, kl->f, kl->next->next->v, kl->v, nullptr, kl->next->e)) {
      return;
    }
  }
  QME_LoopRec *across = QME_radial_next(side);
  if (across != side) {
    QME_join_faces_kill_edge(bm, across->f, kl->f, side->e);
  }
  collapse_vert(bm, kv, kl->e, 1.0f);
}

static QME_LoopRec *bevel_face_edge(QMesh *bm, QME_TransDataHeader *td, QME_LoopRec *l, float value,
                                    float up[3])
{
  QME_EdgeRec *e = l->e;
  if (!(e->toolFlag & BEVEL) && ((l->v->toolFlag & BEVEL) || (l->next->v->toolFlag & BEVEL))) {
    return l;
  }
  QME_Vert *kv = l->v;
  QME_LoopRec *kl = inset_corner_loop(l->prev, kv);
  QME_Vert *v1 =
      (l->v->toolFlag & NONMAN) ? l->v : split_vert(l->prev, bm, l->v, nullptr, up, value, td);
  if (kl) {
    l = l->next;
    fold_inset_corner(bm, kl, kv);
    l = l->prev;
  }
  QME_LoopRec *next = l->next;
  kv = next->v;
  kl = inset_corner_loop(next, kv);
  QME_Vert *v2 = (kv->toolFlag & NONMAN) ? kv : split_vert(next, bm, kv, nullptr, up, value, td);
  if (kl) {
    fold_inset_corner(bm, kl, kv);
  }
  if (!v1 || !v2 || ((v1->toolFlag & NONMAN) && (v2->toolFlag & NONMAN))) {
    return l;
  }
  QME_LoopRec *nl = nullptr;
  if (!QME_split_face(bm, l->f, v2, v1, &nl, e) || !nl) {
    return l;
  }
  nl->e->toolFlag = BEVEL;
  return QME_radial_next(nl);
}

static QME_LoopRec *bevel_face_corner(QMesh *bm, QME_TransDataHeader *td, QME_LoopRec *l,
                                      float value, float up[3])
{
  QME_Vert *v1 = split_vert(l->prev, bm, l->v, nullptr, up, value, td);
  l = l->prev;
  QME_Vert *v2 = split_vert(l->next, bm, l->next->v, nullptr, up, value, td);
  l = l->next->next;
  if (v1 && v2) {
    QME_split_face(bm, l->f, v2, v1, nullptr, l->e);
  }
  return l;
}

static QME_PolyRec *bevel_face(QMesh *bm, QME_TransDataHeader *td, QME_PolyRec *f, float value)
{
  float up[3] = {0.0f, 0.0f, 0.0f};
  QME_LoopRec *first = f->firstLoop;
  QME_LoopRec *l = first->next;
  for (; l->next != first; l = l->next) {
    float a[3], b[3], n[3];
    edge_vector(td, a, l->v, first->v);
    edge_vector(td, b, l->next->v, first->v);
    QVI_v3_cross(n, a, b);
    QVI_v3_add(up, up, n);
  }
  QVI_v3_normalize(up);

  float max = -1.0f;
  const unsigned len = f->len;
  for (unsigned i = 0; i < len; i++) {
    if (has_flags(l->e->toolFlag, BEVEL | ORIG)) {
      l = bevel_face_edge(bm, td, l, value, up);
      max = 1.0f;
    } else if (has_flags(l->v->toolFlag, BEVEL | ORIG) && !(l->prev->e->toolFlag & BEVEL)) {
      l = bevel_face_corner(bm, td, l, value, up);
      max = 1.0f;
    }
    l = l->next;
  }
  if (value > 0.5f && max > 0.0f) {
    const unsigned now = l->f->len;
    for (unsigned i = 0; i < now; i++, l = l->next) {
      if (l->e->toolFlag & (BEVEL | ORIG)) {
        bevel_limit(td, l->v, l->next->v, value);
      }
    }
  }
  return l->f;
}

/* ---- Vertices of a pass ---- */

/* Joins the two faces of e, turning the second to run against the first when needed. */
static QME_PolyRec *join_across(QMesh *bm, QME_EdgeRec *e)
{
  if (QME_radial_length(e) != 2) {
    return nullptr;
  }
  QME_LoopRec *l1 = e->loop, *l2 = QME_radial_next(e->loop);
  if (l1->v == l2->v) {
    QME_reverse_face_loops(bm, l2->f);
  }
  return QME_join_faces_kill_edge(bm, l1->f, l2->f, e);
}

/* The corner of l's face at v, clipped off when the face has more than three corners. */
static void clip_corner(QMesh *bm, QME_LoopRec *l, QME_Vert *v, bool flag_new_edge)
{
  if (l->v != v) {
    l = l->next;
  }
  if (l->v != v || l->f->len <= 3) {
    return;
  }
  QME_LoopRec *nl = nullptr;
  if (QME_split_face(bm, l->f, l->next->v, l->prev->v, &nl, l->e) && nl && flag_new_edge) {
    nl->e->toolFlag |= BEVEL;
  }
}

/* At a bevelled vertex: the strips of its bevelled edges are joined, its corners clipped, the
 * faces around it merged and the vertex collapsed. */
static void bevel_dissolve_vert(QMesh *bm, QME_Vert *v)
{
  QME_EdgeRec *e = QME_disk_next_edge(v->edge, v);
  int len = QME_disk_length(v);
  for (int i = 0; e && i < len && has_flags(e->toolFlag, BEVEL | ORIG); i++) {
    e = QME_disk_next_edge(e, v);
  }
  while (e) {
    QME_EdgeRec *strip = QME_disk_next_flagged(e, v, 0, BEVEL | ORIG);
    /* A strip the operators refuse stays: trying it again would not end. */
    if (!strip || !join_across(bm, strip)) {
      break;
    }
  }

  len = QME_disk_length(v);
  e = v->edge;
  for (int i = 0; e && i < len; i++, e = QME_disk_next_edge(e, v)) {
    QME_LoopRec *l1 = e->loop;
    QME_LoopRec *l2 = l1 ? QME_radial_next(l1) : nullptr;
    if (l1) {
      clip_corner(bm, l1, v, len > 2);
    }
    if (l2 && l2 != l1) {
      clip_corner(bm, l2, v, len > 2);
    }
  }

  bool joined = true;
  while (joined && v->edge) {
    joined = false;
    len = QME_disk_length(v);
    e = v->edge;
    for (int i = 0; e && i < len; i++, e = QME_disk_next_edge(e, v)) {
      if (QME_radial_length(e) == 2 && join_across(bm, e)) {
        joined = true;
        break;
      }
    }
  }
  if (v->edge) {
    collapse_vert(bm, v, v->edge, 1.0f);
  }
}

static void bevel_pass(QMesh *bm, QME_TransDataHeader *td, float value, int res)
{
  for (QME_PolyRec *f = static_cast<QME_PolyRec *>(bm->polys.first); f; f = f->next) {
    if (f->toolFlag & ORIG) {
      bevel_face(bm, td, f, value);
    }
  }
  QME_Vert *next;
  for (QME_Vert *v = static_cast<QME_Vert *>(bm->verts.first); v; v = next) {
    next = v->next;
    if (has_flags(v->toolFlag, NONMAN | BEVEL | ORIG)) {
      bevel_wire_vert(bm, td, v, value, res);
    } else if (res && has_flags(v->toolFlag, BEVEL | ORIG) && v->edge) {
      bevel_dissolve_vert(bm, v);
    }
  }
}

/* ---- Run ---- */

QME_BevelGlobals QME_bevel_globals = {0, {0, 0}};

float QME_bevel_pass_value(int res, int pass)
{
  float fac = 1.0f;
  for (int i = 0; i < res - 1; i++) {
    fac += i == 0 ? 1.0f / 3.0f : 1.0f / (6.0f * float(i));
  }
  float d = 1.0f / fac;
  for (int i = 0; i < pass; i++) {
    d /= i == 0 ? 3.0f : 2.0f;
  }
  return d;
}

QMesh *QME_bevel_run(QMesh *bm, float width, int res, int options, int /*defgrp_index*/,
                     float angle, QME_TransDataHeader **r_td)
{
  if (r_td) {
    *r_td = nullptr;
  }
  QME_TransDataHeader *td = QME_transdata_create();
  if (!td) {
    return nullptr;
  }
  prepare(td, options, bm, angle);
  const int passes = res > 0 ? res : 1;
  for (int i = 0; i < passes; i++) {
    if (i > 0) {
      for (QME_Vert *v = static_cast<QME_Vert *>(bm->verts.first); v; v = v->next) {
        v->toolFlag |= ORIG;
      }
      for (QME_EdgeRec *e = static_cast<QME_EdgeRec *>(bm->edges.first); e; e = e->next) {
        e->toolFlag |= ORIG;
      }
      for (QME_PolyRec *f = static_cast<QME_PolyRec *>(bm->polys.first); f; f = f->next) {
        f->toolFlag |= ORIG;
      }
    }
    QME_edit_begin(bm);
    bevel_pass(bm, td, QME_bevel_pass_value(res, i), res);
    QME_edit_end(bm);
  }
  QME_tessellate(bm);
  if (r_td) {
    *r_td = td;
    return bm;
  }
  for (QME_Vert *v = static_cast<QME_Vert *>(bm->verts.first); v; v = v->next) {
    QME_TransData *vtd = QME_transdata_get(td, v);
    if (vtd && vtd->loc) {
      const float w = (vtd->max && *vtd->max > 0.0f && *vtd->max < width) ? *vtd->max : width;
      QVI_v3_madd(vtd->loc, vtd->org, vtd->vec, vtd->factor * w);
    }
    v->toolFlag = 0;
  }
  QME_transdata_free(td);
  return bm;
}
