/* Stretch minimisation, island packing and scale averaging over built charts. Stretch follows
 * Sander, Snyder, Gortler and Hoppe, "Texture mapping progressive meshes", SIGGRAPH 2001 (the L2
 * stretch of a triangle), minimised one vertex at a time by a random-direction line search. */
#include <cmath>

#include "MEM_guardedalloc.h"
#include "QVI_boxpack.h"
#include "QVI_rand.h"
#include "parametrizer_intern.h"

/* ---- Stretch ---- */

float ptriangle_stretch(const PTriangle *f)
{
  const PHalfEdge *e1 = f->first_edge, *e2 = e1->next, *e3 = e2->next;
  const float *p1 = e1->origin->uv, *p2 = e2->origin->uv, *p3 = e3->origin->uv;
  const float *P1 = e1->origin->position, *P2 = e2->origin->position, *P3 = e3->origin->position;
  // Signed UV area, positive for counterclockwise corners: (0,0), (1,0), (0,1) gives 0.5.
  const float area = ((p3[1] - p1[1]) * (p2[0] - p1[0]) - (p3[0] - p1[0]) * (p2[1] - p1[1])) / 2.0f;
  // The negated test also catches a NaN area. The huge return value makes a move that flips a
  // triangle lose against one that does not.
  if (!(area > 0.0f)) {
    return 1e10f; /* flipped or degenerate */
  }
  const float w = 1.0f / (2.0f * area);
  float Ss[3], St[3];
  // Ss and St are the derivatives of the 3D position along u and v, constant over the triangle.
  for (int i = 0; i < 3; i++) {
    Ss[i] = w * (P1[i] * (p2[1] - p3[1]) + P2[i] * (p3[1] - p1[1]) + P3[i] * (p1[1] - p2[1]));
    St[i] = w * (P1[i] * (p3[0] - p2[0]) + P2[i] * (p1[0] - p3[0]) + P3[i] * (p2[0] - p1[0]));
  }
  const float a = Ss[0] * Ss[0] + Ss[1] * Ss[1] + Ss[2] * Ss[2];
  const float c = St[0] * St[0] + St[1] * St[1] + St[2] * St[2];
  // Root mean square of the two derivative lengths. A triangle whose UVs match its 3D shape and
  // size gives 1; halving its UVs gives 2.
  float t = std::sqrt(0.5f * (a + c));
  // Filler triangles count for a fifth, so the real faces around a hole dominate the sum.
  if (f->flag & PFACE_FILLED) {
    t *= 0.2f;
  }
  return t;
}

// Sums the stretch of the triangles around v. The walk ends on returning to out_edge, or at null
// on a boundary; there out_edge must be the boundary half-edge, or triangles on its other side
// would be missed.
float pvertex_stretch(const PVertex *v)
{
  float sum = 0.0f;
  PHalfEdge *e = v->out_edge;
  do {
    sum += ptriangle_stretch(e->triangle);
    e = p_wheel_edge_next(e);
  } while (e && e != v->out_edge);
  return sum;
}

// One sweep over the chart. UVs change in place, so later vertices already see their neighbours'
// new positions.
void pchart_relax(PChart *chart, RNG *random)
{
  for (PVertex *v = chart->vert_list; v; v = v->list_next) {
    if ((v->flag & PVERT_PIN) || !(v->flag & PVERT_SELECT)) {
      continue;
    }
    const float orig_stretch = pvertex_stretch(v);
    const float orig[2] = {v->uv[0], v->uv[1]};

    float radius = 0.0f;
    int count = 0;
    PHalfEdge *e = v->out_edge;
    do {
      const float *o = e->next->origin->uv;
      radius += std::sqrt((o[0] - orig[0]) * (o[0] - orig[0]) + (o[1] - orig[1]) * (o[1] - orig[1]));
      count++;
      e = p_wheel_edge_next(e);
    } while (e && e != v->out_edge);
    // Half the mean spoke length, which ties the step to the local UV scale: four spokes of length
    // 1 give 4 / 8 = 0.5.
    radius /= float(2 * count);

    const float t = float(2.0 * M_PI) * QVI_rng_float(random);
    const float dir[2] = {radius * std::cos(t), radius * std::sin(t)};

    v->uv[0] = orig[0] + dir[0];
    v->uv[1] = orig[1] + dir[1];
    float hi_stretch = pvertex_stretch(v);
    float lo_stretch = orig_stretch;
    float lo = 0.0f, hi = 1.0f, stretch = orig_stretch;
    // Each round replaces the end with the higher stretch by the midpoint. With 3 at lo = 0 and 5
    // at hi = 1, hi becomes 0.5 and the next trial is 0.25.
    for (int j = 0; j < 20; j++) {
      const float mid = 0.5f * (lo + hi);
      v->uv[0] = orig[0] + mid * dir[0];
      v->uv[1] = orig[1] + mid * dir[1];
      stretch = pvertex_stretch(v);
      if (lo_stretch < hi_stretch) {
        hi = mid;
        hi_stretch = stretch;
      }
      else {
        lo = mid;
        lo_stretch = stretch;
      }
    }
    // The vertex now sits at the last midpoint, whose value is in stretch. Without a strict gain,
    // or with NaN, it goes back, so a step never raises the stretch around the vertex.
    if (!(stretch < orig_stretch)) {
      v->uv[0] = orig[0];
      v->uv[1] = orig[1];
    }
  }
}

void param_relax_begin(PHandle *handle)
{
  if (handle->state != PHANDLE_STATE_ALLOCATED) {
    return;
  }
  handle->state = PHANDLE_STATE_STRETCH;
  QVI_rng_free(handle->random);
  // The constant seed makes runs on the same input repeatable.
  handle->random = QVI_rng_create(31415926);
  handle->uv_mix = 0.0f;
  for (int i = 0; i < handle->chart_count; i++) {
    PChart *chart = handle->charts[i];
    for (PVertex *v = chart->vert_list; v; v = v->list_next) {
      // Pins set earlier are dropped; while relaxing, the flag marks boundary vertices only.
      v->flag &= ~PVERT_PIN;
    }
    for (PVertex *v = chart->vert_list; v; v = v->list_next) {
      // No twin on out_edge means a boundary vertex. Pinning it keeps the chart outline fixed.
      if (!v->out_edge->twin) {
        v->flag |= PVERT_PIN;
      }
    }
    p_chart_uv_backup(chart);
  }
}

void param_relax_set_mix(PHandle *handle, float mix)
{
  // Set this after param_relax_begin, which resets the mix to 0.
  handle->uv_mix = mix;
}

void param_relax_step(PHandle *handle)
{
  if (handle->state != PHANDLE_STATE_STRETCH) {
    return;
  }
  for (int i = 0; i < handle->chart_count; i++) {
    // The charts share one random stream, so the directions a chart gets depend on the charts
    // before it.
    pchart_relax(handle->charts[i], handle->random);
  }
}

void param_relax_end(PHandle *handle)
{
  if (handle->state != PHANDLE_STATE_STRETCH) {
    return;
  }
  handle->state = PHANDLE_STATE_ALLOCATED;
  QVI_rng_free(handle->random);
  handle->random = nullptr;
}

/* ---- Averaging ---- */

void param_average_scale(PHandle *handle)
{
  const int n = handle->chart_count;
  if (n == 0) {
    return;
  }
  float *area_uv = MEM_calloc_array<float>(size_t(n), "param average uv areas");
  float *area_3d = MEM_calloc_array<float>(size_t(n), "param average 3d areas");
  float tot_uv = 0.0f, tot_3d = 0.0f;
  for (int i = 0; i < n; i++) {
    for (PTriangle *f = handle->charts[i]->face_list; f; f = f->list_next) {
      // The absolute value keeps mirrored faces from cancelling the others.
      area_uv[i] += std::fabs(p_triangle_area_uv_signed(f));
      area_3d[i] += p_triangle_area_3d(f);
    }
    tot_uv += area_uv[i];
    tot_3d += area_3d[i];
  }
  if (tot_uv != tot_3d && tot_uv != 0.0f && tot_3d != 0.0f) {
    const float tot_fac = tot_3d / tot_uv;
    for (int i = 0; i < n; i++) {
      PChart *chart = handle->charts[i];
      // A chart without area in either space has no usable ratio and keeps its size.
      if (area_3d[i] == 0.0f || area_uv[i] == 0.0f) {
        continue;
      }
      // Square root because fac scales lengths, not areas. Two charts of UV area 1 with 3D areas 1
      // and 3 have tot_fac 2, so their UV areas become 0.5 and 1.5 and the total stays 2.
      const float fac = std::sqrt((area_3d[i] / area_uv[i]) / tot_fac);
      float min[2], max[2];
      p_chart_uv_bounds(chart, min, max);
      const float center[2] = {0.5f * (min[0] + max[0]), 0.5f * (min[1] + max[1])};
      const float neg[2] = {-center[0], -center[1]};
      // Scaling works about the origin, so the chart's centre is moved there and back to keep it
      // in place.
      p_chart_uv_translate(chart, neg);
      p_chart_uv_scale(chart, fac, fac);
      p_chart_uv_translate(chart, center);
    }
  }
  p_mem_free(area_uv);
  p_mem_free(area_3d);
}

/* ---- Packing ---- */

void param_pack_charts(PHandle *handle, float margin)
{
  const int n = handle->chart_count;
  if (n == 0) {
    return;
  }
  const bool aspect = handle->aspect_x != handle->aspect_y;
  // Packing runs in aspect-corrected space; the closing call undoes this scale.
  if (aspect) {
    param_scale_uvs(handle, 1.0f / handle->aspect_x, 1.0f / handle->aspect_y);
  }

  PackBox *boxes = static_cast<PackBox *>(MEM_alloc_block_zeroed(sizeof(PackBox) * size_t(n), "boxPack box"));
  int nboxes = 0;
  double area = 0.0;
  for (int i = 0; i < n; i++) {
    PChart *chart = handle->charts[i];
    // Pinned charts get no box and stay put, so nboxes can be less than n and box.index must lead
    // back to the chart.
    if (chart->flag & PCHART_HAS_PINS) {
      continue;
    }
    float min[2], max[2];
    p_chart_uv_bounds(chart, min, max);
    const float trans[2] = {-min[0], -min[1]};
    p_chart_uv_translate(chart, trans);
    PackBox &box = boxes[nboxes++];
    box.w = max[0] - min[0];
    box.h = max[1] - min[1];
    box.index = i;
    if (margin > 0.0f) {
      // Adds up side lengths rather than areas, so the padding grows in proportion to the UV
      // scale.
      area += std::sqrt(double(box.w) * double(box.h));
    }
  }

  if (margin > 0.0f) {
    // Two 1 by 1 boxes with margin 0.1 give 0.1 * 2 * 0.1 = 0.02 of padding, and each box grows to
    // 1.04.
    const float pad = float(double(margin) * area * 0.1);
    const float trans[2] = {pad, pad};
    for (int i = 0; i < nboxes; i++) {
      p_chart_uv_translate(handle->charts[boxes[i].index], trans);
      boxes[i].w += 2.0f * pad;
      boxes[i].h += 2.0f * pad;
    }
  }

  float tot_w = 0.0f, tot_h = 0.0f;
  QVI_box_pack_2d(boxes, nboxes, &tot_w, &tot_h);
  // Dividing both axes by the longer side fits the packing into the unit square without distorting
  // charts.
  const float size = tot_w > tot_h ? tot_w : tot_h;
  /* A packing of zero-area charts has no size to divide by; they stay at the origin. */
  const float scale = size > 0.0f && std::isfinite(size) ? 1.0f / size : 1.0f;
  for (int i = 0; i < nboxes; i++) {
    PChart *chart = handle->charts[boxes[i].index];
    const float trans[2] = {boxes[i].x, boxes[i].y};
    // Box positions are in unscaled units, so the move must come before the scale.
    p_chart_uv_translate(chart, trans);
    p_chart_uv_scale(chart, scale, scale);
  }
  p_mem_free(boxes);

  if (aspect) {
    param_scale_uvs(handle, handle->aspect_x, handle->aspect_y);
  }
}
