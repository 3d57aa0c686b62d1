/* The last steps of a render object's conversion: displacement of non-mesh objects, the
 * smoothing threshold against the terminator problem of ray-traced shadows, quad splitting,
 * full-sample trace flags and the bounding box. */

#include "convert.h"

#include "RE_database.h"
#include "RE_render_types.h"

#include "QVI_math_geom.h"
#include "QVI_math_vector.h"

#include "material_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "strand.h"

#include <cfloat>
#include <cmath>

/* RenderFace.flag */
static const char re_face_smooth = 0x01;
static const char re_face_strand = 0x04;
static const char re_face_fullosa = 0x10;
static const char re_face_split_copy = 0x20;
// Tells which diagonal was cut: set for 2-4, clear for 1-3.
static const char re_face_split_24 = 0x40;
/* RenderSession.flags: a bake database is being built. */
static const short re_flag_baking = 0x100;
/* Material.mode */
static const int re_ma_full_osa = 0x800000;
/* Corners closer than this in every axis coincide (ten times the single-precision epsilon). */
static const float re_coincide_eps = 1.1920929e-6f;
/* Quads whose two triangle normals agree this closely are flat. */
static const float re_flat_cos = 0.999995f;
/* RenderData.simplify_flag: no triangulation. */
static const short re_simplify_no_triangulate = 0x1;

static bool re_coincide(const RenderVertex *a, const RenderVertex *b)
{
  return fabsf(a->co[0] - b->co[0]) < re_coincide_eps &&
         fabsf(a->co[1] - b->co[1]) < re_coincide_eps &&
         fabsf(a->co[2] - b->co[2]) < re_coincide_eps;
}

// Leaves out triangles, strand faces, faces without a material and wires. The material must be
// tested before its type is read.
static bool re_face_splittable(const RenderFace *vlr)
{
  return vlr->v4 && !(vlr->flag & re_face_strand) && vlr->mat &&
         vlr->mat->material_type != MA_TYPE_WIRE;
}

/* The copy takes one triangle of the quad, the source the other; both lose v4. */
static void re_quad_split(ObjectRen *obr, RenderFace *vlr, bool along_24)
{
  // Copied before any corner changes, because the copy needs all four corners of the source.
  RenderFace *vlr1 = rdb_copy_face(obr, vlr);
  vlr1->flag |= re_face_split_copy;
  if (along_24) {
    vlr->flag |= re_face_split_24;
    // Cutting along 2-4 leaves v1, v2, v4 in the source and v2, v3, v4 in the copy. The source's
    // v3 is overwritten last, since the copy still reads it.
    vlr1->v1 = vlr->v2;
    vlr1->v2 = vlr->v3;
    vlr1->v3 = vlr->v4;
    vlr1->flag |= re_face_split_24;
    vlr->v3 = vlr->v4;
  } else {
    vlr->flag &= ~re_face_split_24;
    // Cutting along 1-3 leaves v1, v2, v3 in the source and turns the copy into v1, v3, v4.
    vlr1->v2 = vlr1->v3;
    vlr1->v3 = vlr1->v4;
    vlr1->flag &= ~re_face_split_24;
  }
  vlr->v4 = vlr1->v4 = nullptr;
  // Both halves need a normal of their own, as the one of the quad fits neither once it is bent.
  QVI_v3_tri_normal(vlr->no, vlr->v3->co, vlr->v2->co, vlr->v1->co);
  QVI_v3_tri_normal(vlr1->no, vlr1->v3->co, vlr1->v2->co, vlr1->v1->co);
}

// Cuts each splittable quad the same way: along 2-4 for dir 2, along 1-3 for any other value.
void render_object_split_quads(ObjectRen *obr, int dir)
{
  // The count is read once and the index runs down, so faces appended by a split are not visited
  // again.
  for (int a = obr->totface - 1; a >= 0; a--) {
    RenderFace *vlr = findOrAddVlak(obr, a);
    if (re_face_splittable(vlr)) {
      re_quad_split(obr, vlr, dir == 2);
    }
  }
}

// First turns quads with coinciding neighbour corners into triangles, then cuts only those quads
// that are bent, along the diagonal that suits the vertex normals better.
void render_object_split_nonflat_quads(ObjectRen *obr)
{
  for (int a = obr->totface - 1; a >= 0; a--) {
    RenderFace *vlr = findOrAddVlak(obr, a);
    if (!re_face_splittable(vlr)) {
      continue;
    }
    // Drops one of the two equal corners and closes the gap, so the corner order, and with it the
    // winding, stays the same.
    if (re_coincide(vlr->v1, vlr->v2)) {
      vlr->v2 = vlr->v3;
      vlr->v3 = vlr->v4;
      vlr->v4 = nullptr;
    } else if (re_coincide(vlr->v2, vlr->v3)) {
      vlr->v3 = vlr->v4;
      vlr->v4 = nullptr;
    } else if (re_coincide(vlr->v3, vlr->v4) || re_coincide(vlr->v4, vlr->v1)) {
      vlr->v4 = nullptr;
    }
    if (!vlr->v4) {
      continue;
    }

    float nor[3];
    // A result of 0 means the triangle 4-3-1 has no area and no usable normal, so the triangle
    // 4-2-1 stands in for it.
    if (QVI_v3_tri_normal(nor, vlr->v4->co, vlr->v3->co, vlr->v1->co) == 0.0f) {
      QVI_v3_tri_normal(nor, vlr->v4->co, vlr->v2->co, vlr->v1->co);
    }
    // The absolute value ignores which way the normals point. The limit allows a bend of about
    // 0.18 degrees.
    if (fabsf(QVI_v3_dot(nor, vlr->no)) >= re_flat_cos) {
      vlr->flag &= ~re_face_split_24;
      continue;
    }

    float n1[3], n2[3];
    QVI_v3_tri_normal(n1, vlr->v1->co, vlr->v2->co, vlr->v3->co);
    QVI_v3_tri_normal(n2, vlr->v2->co, vlr->v3->co, vlr->v4->co);
    // Compares the triangle 1-2-3 with the normal at v1 and the triangle 2-3-4 with the normal at
    // v2. With 0.95 against 0.99 the cut goes along 2-4; a tie goes along 1-3.
    const float d1 = QVI_v3_dot(n1, vlr->v1->no);
    const float d2 = QVI_v3_dot(n2, vlr->v2->no);
    re_quad_split(obr, vlr, fabsf(d1) < fabsf(d2));
  }
}

// Averages how far vertex normals lean away from their smooth faces and stores the sine of that
// angle. A mean cosine of 0.99 is about 0.14 radians, which gives a threshold of about 0.14.
void render_object_smooth_threshold(ObjectRen *obr)
{
  float sum = 0.0f;
  int count = 0;
  for (int a = 0; a < obr->totface; a++) {
    const RenderFace *vlr = findOrAddVlak(obr, a);
    if (!(vlr->flag & re_face_smooth)) {
      continue;
    }
    const RenderVertex *verts[4] = {vlr->v1, vlr->v2, vlr->v3, vlr->v4};
    for (const RenderVertex *v : verts) {
      if (!v) {
        continue;
      }
      const float d = fabsf(QVI_v3_dot(vlr->no, v->no));
      // Corners that lean more than about 26 degrees are left out, so sharp edges do not raise the
      // threshold.
      if (d > 0.9f) {
        sum += d;
        count++;
      }
    }
  }
  // Without a usable corner the threshold keeps its value, which render_object_finalise has set to
  // 0 beforehand.
  if (count == 0) {
    return;
  }
  const float m = sum / float(count);
  const float ang = m <= -1.0f ? float(M_PI) : (m >= 1.0f ? 0.0f : acosf(m));
  obr->object->smoothresh = cosf(0.5f * float(M_PI) - ang);
}

// Marks faces to be traced for each sample. It does nothing without oversampling. A material can
// ask for it outright; otherwise the face must be ray traced for mirror or transparency with both
// gloss values at exactly 1.
void render_object_trace_flags(RenderSession *re, ObjectRen *obr)
{
  if (!re->sample_count) {
    return;
  }
  const bool raytrace = (re->settings.mode & R_RAYTRACE) != 0;
  for (int a = obr->totface - 1; a >= 0; a--) {
    RenderFace *vlr = findOrAddVlak(obr, a);
    const Material *ma = vlr->mat;
    if (!ma) {
      continue;
    }
    if (ma->mode & re_ma_full_osa) {
      vlr->flag |= re_face_fullosa;
      continue;
    }
    if (!raytrace || (ma->mode & MA_SHLESS) || ma->material_type == MA_TYPE_VOLUME) {
      continue;
    }
    const bool traced =
        (ma->mode & MA_RAYMIRROR) || ((ma->mode & MA_TRANSP) && (ma->mode & MA_RAYTRANSP));
    if (traced && ma->gloss_mir == 1.0f && ma->gloss_tra == 1.0f) {
      vlr->flag |= re_face_fullosa;
    }
  }
}

static void re_bbox_add(float bbox[6], const float min[3], const float max[3])
{
  for (int i = 0; i < 3; i++) {
    // fmin and fmax return the other value when one is not a number, so a broken coordinate does
    // not spread into the box.
    bbox[i] = std::fmin(bbox[i], min[i]);
    bbox[3 + i] = std::fmax(bbox[3 + i], max[i]);
  }
}

static void re_object_bbox(ObjectRen *obr)
{
  // Starts inside out, so the first point sets all six values. An object with neither vertices nor
  // strand bounds keeps it that way.
  float bbox[6] = {FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (int a = 0; a < obr->totvert; a++) {
    const float *co = findOrAddVert(obr, a)->co;
    re_bbox_add(bbox, co, co);
  }
  StrandBuffer *strandbuf = obr->strand_buffer;
  if (strandbuf) {
    for (int b = 0; b < strandbuf->totbounds; b++) {
      StrandBound *sbound = &strandbuf->bounds[b];
      // Also stores the box in the strand bound itself, not just in the object's total.
      strand_bound_box(strandbuf, sbound, sbound->bbox);
      re_bbox_add(bbox, sbound->bbox, sbound->bbox + 3);
    }
  }
  for (int i = 0; i < 6; i++) {
    obr->bbox[i] = bbox[i];
  }
}

/* Steps: nothing for an empty object; displacement of non-meshes; with a frame offset stop;
 * smoothing threshold; quad splitting (fixed for bakes); trace flags; bounding box. */
void render_object_finalise(RenderSession *re, ObjectRen *obr, int timeoffset)
{
  if (obr->totvert == 0 && obr->totface == 0 && obr->tothalo == 0 && obr->totstrand == 0) {
    return;
  }
  Object *ob = obr->object;
  if (ob->type != OB_MESH && render_object_has_displacement(re, ob)) {
    render_object_displace(re, obr, nullptr, nullptr);
  }
  // Displacement has to come before this exit: it moves vertices, and those positions are what a
  // database at a frame offset is compared by.
  if (timeoffset) {
    return;
  }

  // Clears the value of an earlier build, since the step below may be skipped or find no corner to
  // measure. That step runs before splitting, so it sees the quads with their own normals.
  ob->smoothresh = 0.0f;
  if ((re->settings.mode & R_RAYTRACE) && (re->settings.mode & R_SHADOW)) {
    render_object_smooth_threshold(obr);
  }

  // A bake whose split setting is 0 falls through to the ordinary rule below.
  if ((re->flags & re_flag_baking) && re->settings.bake_quad_split != 0) {
    render_object_split_quads(obr, re->settings.bake_quad_split);
  } else if (!((re->settings.mode & R_SIMPLIFY) &&
               (re->settings.simplify_flag & re_simplify_no_triangulate))) {
    render_object_split_nonflat_quads(obr);
  }

  render_object_trace_flags(re, obr);
  re_object_bbox(obr);
}
