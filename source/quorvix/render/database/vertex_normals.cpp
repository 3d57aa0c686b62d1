/* The vertex passes after geometry conversion: angle-weighted vertex normals with vertex and
 * normal-map tangents, the auto-smooth split, stress, and displacement by textures. */

#include "convert.h"

#include "render_intern.h"
#include "RE_database.h"
#include "RE_render_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_mesh.h"
#include "QVI_listbase.h"
#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"
#include "QVI_memarena.h"

#include "material_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "texture_slots.h"

#include <cmath>
#include <cstring>

/* RenderFace.flag */
static const char re_face_smooth = 0x01;
static const char re_face_noflip = 0x08;
// Chosen per quad by re_face_displace after its corners have moved, and left alone for triangles.
static const char re_face_split_24 = 0x40;
/* RenderSession.flags: the bake keeps every smooth face's normal as stored. */
static const short re_flag_bake_noflip = 0x10;
/* RenderVertex.flag: already displaced. */
static const short re_vert_displaced = 0x0001;
/* Material.texco kinds a displacement texture may read. */
static const int re_texco_orco = 0x0001;
static const int re_texco_normal = 0x0004;
static const int re_texco_global = 0x0008;
static const int re_texco_uv = 0x0010;
static const int re_texco_sticky = 0x0100;
/* A smooth face flips its contribution to a vertex whose running normal points this far
 * against it (ten times the single-precision epsilon). */
static const float re_vnormal_flip_eps = -1.1920929e-6f;
// Upper bound of the layer loop in re_vertex_displace, which fills point.uv and point.uvname up to
// this index.
static const int re_max_uv_layers = 8;

// The dot product of two unit vectors can round to just beyond 1 in size, where acosf gives NaN.
// Clamping to pi or 0 keeps one such corner from spoiling a whole vertex normal.
static float re_acos_clamped(float x)
{
  if (x <= -1.0f) {
    return 3.1415927f;
  }
  if (x >= 1.0f) {
    return 0.0f;
  }
  return acosf(x);
}

// The corners go in from last to first, which turns the normal the opposite way from the order v1,
// v2, v3. Keep the quad and triangle branches reversed alike, or neighbouring faces would disagree
// in direction.
static void re_face_normal_update(RenderFace *vlr)
{
  if (vlr->v4) {
    QVI_v3_quad_normal(vlr->no, vlr->v4->co, vlr->v3->co, vlr->v2->co, vlr->v1->co);
  } else {
    QVI_v3_tri_normal(vlr->no, vlr->v3->co, vlr->v2->co, vlr->v1->co);
  }
}

static void re_edge_dir(float e[3], const RenderVertex *to, const RenderVertex *from)
{
  QVI_v3_sub(e, to->co, from->co);
  QVI_v3_normalize(e);
}

// Adds the face normal to each corner's running sum, weighted by the corner's angle, so that
// cutting a flat area into more triangles does not change its pull on a vertex. The sums must
// start at zero and vlr->no must be current. The flip test reads the sum so far, so the result can
// depend on face order.
static void re_smooth_face_add(RenderFace *vlr)
{
  RenderVertex *v1 = vlr->v1, *v2 = vlr->v2, *v3 = vlr->v3, *v4 = vlr->v4;
  const bool noflip = (vlr->flag & re_face_noflip) != 0;
  float e1[3], e2[3], e3[3], e4[3];
  re_edge_dir(e1, v2, v1);
  re_edge_dir(e2, v3, v2);
  float fac1, fac2, fac3;
  if (v4) {
    re_edge_dir(e3, v4, v3);
    re_edge_dir(e4, v1, v4);
    // e4 runs into v1 and e1 runs out of it, so the inner angle lies between -e4 and e1, hence the
    // minus sign. In an equilateral triangle, consecutive edges have dot product -0.5, and
    // acos(0.5) gives the expected 1.047 radians, or 60 degrees.
    fac1 = re_acos_clamped(-QVI_v3_dot(e4, e1));
    fac2 = re_acos_clamped(-QVI_v3_dot(e1, e2));
    fac3 = re_acos_clamped(-QVI_v3_dot(e2, e3));
    float fac4 = re_acos_clamped(-QVI_v3_dot(e4, e3));
    // A vertex with no contribution yet has a zero normal and a dot product of 0, which is not
    // below the limit, so the first face sets the direction. A later opposing face gets a negative
    // weight and thus adds its reversed normal.
    if (!noflip && QVI_v3_dot(vlr->no, v4->no) < re_vnormal_flip_eps) {
      fac4 = -fac4;
    }
    QVI_v3_madd(v4->no, v4->no, vlr->no, fac4);
  } else {
    re_edge_dir(e3, v1, v3);
    fac1 = re_acos_clamped(-QVI_v3_dot(e3, e1));
    fac2 = re_acos_clamped(-QVI_v3_dot(e1, e2));
    fac3 = re_acos_clamped(-QVI_v3_dot(e2, e3));
  }
  if (!noflip) {
    if (QVI_v3_dot(vlr->no, v1->no) < re_vnormal_flip_eps) {
      fac1 = -fac1;
    }
    if (QVI_v3_dot(vlr->no, v2->no) < re_vnormal_flip_eps) {
      fac2 = -fac2;
    }
    if (QVI_v3_dot(vlr->no, v3->no) < re_vnormal_flip_eps) {
      fac3 = -fac3;
    }
  }
  QVI_v3_madd(v1->no, v1->no, vlr->no, fac1);
  QVI_v3_madd(v2->no, v2->no, vlr->no, fac2);
  QVI_v3_madd(v3->no, v3->no, vlr->no, fac3);
}

// Sums only. render_vertex_normals_compute makes the result perpendicular to the normal and of
// unit length once the faces are done.
static void re_vertex_tangent_sum(ObjectRen *obr, RenderVertex *v, const float tang[3])
{
  float *tav = rdb_vertex_tangent(obr, v, 1);
  QVI_v3_add(tav, tav, tang);
}

// Fallback coordinates for a face without a UV layer. A vertex without original coordinates gets
// (0, 0).
static void re_sphere_uv(float uv[2], const RenderVertex *v)
{
  uv[0] = uv[1] = 0.0f;
  if (v->orco) {
    QVI_v3_to_sphere_uv(&uv[0], &uv[1], v->orco[0], v->orco[1], v->orco[2]);
  }
}

// Handles a quad as the triangles 1-2-3 and 1-3-4, so v1 and v3 receive both tangents. vtangents
// and arena are touched only when map_tangents is set and may be null otherwise. Without UVs or
// original coordinates on v1, the face adds nothing.
void render_face_tangent_add(ObjectRen *obr, VertexTangent **vtangents, MemoryArena *arena,
                             RenderFace *vlr, int map_tangents, int vertex_tangents)
{
  RenderVertex *v1 = vlr->v1, *v2 = vlr->v2, *v3 = vlr->v3, *v4 = vlr->v4;
  float uv[4][2];
  const MTFace *mtface = rdb_face_uv(obr, vlr, obr->bake_uv_layer, nullptr, 0);
  if (mtface) {
    memcpy(uv, mtface->uv, sizeof(uv));
  } else {
    if (!v1->orco) {
      return;
    }
    re_sphere_uv(uv[0], v1);
    re_sphere_uv(uv[1], v2);
    re_sphere_uv(uv[2], v3);
    if (v4) {
      re_sphere_uv(uv[3], v4);
    }
  }

  float tang[3];
  QVI_tangent_from_uv(uv[0], uv[1], uv[2], v1->co, v2->co, v3->co, vlr->no, tang);
  if (vertex_tangents) {
    re_vertex_tangent_sum(obr, v1, tang);
    re_vertex_tangent_sum(obr, v2, tang);
    re_vertex_tangent_sum(obr, v3, tang);
  }
  if (map_tangents) {
    // The tangent is filed under the vertex index together with this corner's UV. The lookup in
    // render_vertex_normals_compute passes the same pair, so both places must take their
    // coordinates from the same layer.
    QVI_vertex_tangent_accumulate(arena, &vtangents[v1->index], tang, uv[0]);
    QVI_vertex_tangent_accumulate(arena, &vtangents[v2->index], tang, uv[1]);
    QVI_vertex_tangent_accumulate(arena, &vtangents[v3->index], tang, uv[2]);
  }
  if (!v4) {
    return;
  }
  QVI_tangent_from_uv(uv[0], uv[2], uv[3], v1->co, v3->co, v4->co, vlr->no, tang);
  if (vertex_tangents) {
    re_vertex_tangent_sum(obr, v1, tang);
    re_vertex_tangent_sum(obr, v3, tang);
    re_vertex_tangent_sum(obr, v4, tang);
  }
  if (map_tangents) {
    QVI_vertex_tangent_accumulate(arena, &vtangents[v1->index], tang, uv[0]);
    QVI_vertex_tangent_accumulate(arena, &vtangents[v3->index], tang, uv[2]);
    QVI_vertex_tangent_accumulate(arena, &vtangents[v4->index], tang, uv[3]);
  }
}

/* Steps: tangent lists for normal maps; zero normals; per smooth face the angle-weighted sum
 * (and the face tangents); flat faces give their normal to vertices that have none; per-corner
 * normal-map tangents; normalised normals with orthogonalised vertex tangents. */
void render_vertex_normals_compute(RenderSession *re, ObjectRen *obr, int vertex_tangents,
                                   int map_tangents)
{
  MemoryArena *arena = nullptr;
  VertexTangent **vtangents = nullptr;
  if (map_tangents && obr->totvert > 0) {
    arena = QVI_memarena_create(16384, "nmap tangent arena");
    vtangents = MEM_calloc_array<VertexTangent *>(size_t(obr->totvert), "VertexTangent");
    // Running out of memory here costs the normal-map tangents but not the normals: map_tangents
    // is cleared, so the later loops skip the lists.
    if (!arena || !vtangents) {
      QVI_memarena_delete(arena);
      if (vtangents) {
        MEM_free_block(vtangents);
      }
      arena = nullptr;
      vtangents = nullptr;
      map_tangents = 0;
    } else {
      QVI_memarena_zeroed_on(arena);
    }
  }

  // render_object_displace calls this again on vertices that already hold normals, so the old
  // values must go before anything is summed.
  for (int a = 0; a < obr->totvert; a++) {
    QVI_v3_zero(findOrAddVert(obr, a)->no);
  }

  // This loop must finish before the next one starts, because flat faces look for vertices that no
  // smooth face has reached, and the corner tangents need complete sums.
  for (int a = 0; a < obr->totface; a++) {
    RenderFace *vlr = findOrAddVlak(obr, a);
    if (vlr->flag & re_face_smooth) {
      // The flag is stored on the face and stays set after this call. It must be set before
      // re_smooth_face_add, which reads it.
      if (re->flags & re_flag_bake_noflip) {
        vlr->flag |= re_face_noflip;
      }
      re_smooth_face_add(vlr);
    }
    if (vertex_tangents || map_tangents) {
      render_face_tangent_add(obr, vtangents, arena, vlr, map_tangents, vertex_tangents);
    }
  }

  for (int a = 0; a < obr->totface; a++) {
    RenderFace *vlr = findOrAddVlak(obr, a);
    RenderVertex *verts[4] = {vlr->v1, vlr->v2, vlr->v3, vlr->v4};
    const int corners = vlr->v4 ? 4 : 3;
    // Where smooth and flat faces meet, the vertex keeps the smooth sum. Where there are only flat
    // faces, the first in face order fills the zero normal and later ones find it taken.
    if (!(vlr->flag & re_face_smooth)) {
      for (int k = 0; k < corners; k++) {
        float *no = verts[k]->no;
        if (no[0] == 0.0f && no[1] == 0.0f && no[2] == 0.0f) {
          QVI_v3_copy(no, vlr->no);
        }
      }
    }
    if (map_tangents) {
      const MTFace *mtface = rdb_face_uv(obr, vlr, obr->bake_uv_layer, nullptr, 0);
      // Faces without UVs get no corner tangents, even if spherical coordinates fed the lists
      // above.
      if (mtface) {
        // Three floats per corner, so corner k starts at 3 * k and the fourth corner of a quad
        // takes entries 9 to 11.
        float *ftang = rdb_face_tangents(obr, vlr, 1);
        for (int k = 0; k < corners; k++) {
          const float *vtang = QVI_vertex_tangent_find(vtangents[verts[k]->index], mtface->uv[k]);
          QVI_v3_copy(ftang + 3 * k, vtang);
          QVI_v3_normalize(ftang + 3 * k);
        }
      }
    }
  }

  for (int a = 0; a < obr->totvert; a++) {
    RenderVertex *ver = findOrAddVert(obr, a);
    QVI_v3_normalize(ver->no);
    if (vertex_tangents) {
      float *tav = rdb_vertex_tangent(obr, ver, 0);
      if (tav) {
        // Removes the part of the tangent along the normal, which must already have unit length.
        // With normal (0, 0, 1) and tangent (1, 0, 1), d is 1 and the tangent becomes (1, 0, 0).
        const float d = QVI_v3_dot(tav, ver->no);
        QVI_v3_madd(tav, tav, ver->no, -d);
        QVI_v3_normalize(tav);
      }
    }
  }

  QVI_memarena_delete(arena);
  if (vtangents) {
    MEM_free_block(vtangents);
  }
}

/* Auto-smooth records: the faces around one vertex, four per record. */
struct ASFace {
  ASFace *next, *prev;
  RenderFace *vlr[4];
  RenderVertex *nver[4]; /* the split vertex made for each face, or null */
};

struct ASVert {
  int totface;
  int pad;
  ListBase faces;
};

// Slots fill in order, so only the last record can have a free one. Five faces give one full
// record and a second holding one. The zeroed allocation matters, as null marks a free slot.
// Returns false when no record could be allocated.
static bool re_as_face_add(ASVert *asv, RenderFace *vlr)
{
  ASFace *asf = static_cast<ASFace *>(asv->faces.last);
  if (asf) {
    for (int a = 0; a < 4; a++) {
      if (!asf->vlr[a]) {
        asf->vlr[a] = vlr;
        asv->totface++;
        return true;
      }
    }
  }
  asf = MEM_calloc_struct<ASFace>("asface");
  if (!asf) {
    return false;
  }
  QVI_list_push_back(&asv->faces, asf);
  asf->vlr[0] = vlr;
  asv->totface++;
  return true;
}

// True when at least one other face around the vertex is turned beyond the angle. The absolute
// value makes normals that point in opposite directions count as parallel, so reversed winding
// alone causes no split.
static bool re_as_needs_split(const ASVert *asv, const RenderFace *vlr, float thresh)
{
  for (const ASFace *asf = static_cast<const ASFace *>(asv->faces.first); asf; asf = asf->next) {
    for (int a = 0; a < 4; a++) {
      const RenderFace *g = asf->vlr[a];
      if (g && g != vlr && fabsf(QVI_v3_dot(vlr->no, g->no)) < thresh) {
        return true;
      }
    }
  }
  return false;
}

// Finds a split vertex already given to a face that vlr is smooth with. It sees just the faces
// handled so far, so the first match in record order wins.
static RenderVertex *re_as_find_split(const ASVert *asv, const RenderFace *vlr, float thresh)
{
  for (const ASFace *asf = static_cast<const ASFace *>(asv->faces.first); asf; asf = asf->next) {
    for (int a = 0; a < 4; a++) {
      const RenderFace *g = asf->vlr[a];
      if (g && g != vlr && asf->nver[a] && fabsf(QVI_v3_dot(vlr->no, g->no)) >= thresh) {
        return asf->nver[a];
      }
    }
  }
  return nullptr;
}

static void re_face_vertex_replace(RenderFace *vlr, const RenderVertex *old, RenderVertex *nver)
{
  if (vlr->v1 == old) {
    vlr->v1 = nver;
  }
  if (vlr->v2 == old) {
    vlr->v2 = nver;
  }
  if (vlr->v3 == old) {
    vlr->v3 = nver;
  }
  if (vlr->v4 == old) {
    vlr->v4 = nver;
  }
}

/* Steps: the faces around each vertex; each face that meets another beyond the angle gets a
 * split vertex, shared with a face it is smooth with; records freed; vertices to camera space;
 * face normals again. */
void render_autosmooth(ObjectRen *obr, float mat[4][4], int degrees)
{
  // Read once, before rdb_copy_vertex makes split vertices, because asverts has exactly this many
  // entries. The transform loop further down reads obr->totvert afresh.
  const int totvert = obr->totvert;
  if (totvert == 0) {
    return;
  }
  // Half a degree of margin keeps faces at exactly the limit smooth. For 30 degrees the threshold
  // is cos(30.5), about 0.862: faces 30 degrees apart give 0.866 and stay joined, faces 40 degrees
  // apart give 0.766 and split.
  const float thresh = cosf((float(degrees) + 0.5f) * float(M_PI) / 180.0f);

  ASVert *asverts = MEM_calloc_array<ASVert>(size_t(totvert), "all smooth verts");
  // Without the records the splitting is skipped, but the vertices still go to camera space and
  // the face normals are still renewed.
  if (asverts) {
    for (int a = 0; a < obr->totface; a++) {
      RenderFace *vlr = findOrAddVlak(obr, a);
      // Faces whose v2 and v3 are the same vertex take no part in the splitting, and the last loop
      // likewise keeps their stored normals.
      if (vlr->v2 == vlr->v3) {
        continue;
      }
      RenderVertex *verts[4] = {vlr->v1, vlr->v2, vlr->v3, vlr->v4};
      for (int k = 0; k < (vlr->v4 ? 4 : 3); k++) {
        re_as_face_add(&asverts[verts[k]->index], vlr);
      }
    }

    for (int a = 0; a < totvert; a++) {
      ASVert *asv = &asverts[a];
      if (asv->totface <= 1) {
        continue;
      }
      RenderVertex *ver = findOrAddVert(obr, a);
      for (ASFace *asf = static_cast<ASFace *>(asv->faces.first); asf; asf = asf->next) {
        for (int b = 0; b < 4; b++) {
          RenderFace *vlr = asf->vlr[b];
          if (!vlr || !re_as_needs_split(asv, vlr, thresh)) {
            continue;
          }
          // At a cube corner with a 30 degree limit, the three faces are at right angles, so each
          // finds no partner and gets its own copy, and none of the three keeps the original
          // vertex.
          RenderVertex *nver = re_as_find_split(asv, vlr, thresh);
          if (!nver) {
            nver = rdb_copy_vertex(obr, ver);
          }
          // Recorded so that re_as_find_split can offer this vertex to the faces that follow.
          asf->nver[b] = nver;
          re_face_vertex_replace(vlr, ver, nver);
        }
      }
    }

    for (int a = 0; a < totvert; a++) {
      QVI_list_free_links(&asverts[a].faces);
    }
    MEM_free_block(asverts);
  }

  // Must come after the splitting, which compares the face normals from before the transform.
  // Those normals are out of date once the vertices move, hence the loop after this one.
  for (int a = 0; a < obr->totvert; a++) {
    QVI_m4_transform_point(mat, findOrAddVert(obr, a)->co);
  }
  for (int a = 0; a < obr->totface; a++) {
    RenderFace *vlr = findOrAddVlak(obr, a);
    if (vlr->v2 != vlr->v3) {
      re_face_normal_update(vlr);
    }
  }
}

/* Stress is the mean ratio of each edge's length to its length in original coordinates. The
 * original coordinates are taken to object units in a copy, so vertices that share one orco
 * triple (auto-smooth copies) do not convert it twice. */
void render_stress_compute(Mesh *me, ObjectRen *obr)
{
  const int totvert = obr->totvert;
  if (totvert == 0) {
    return;
  }
  float loc[3], rot[3], size[3];
  QKE_mesh_texture_space(me, loc, rot, size);

  // Two floats per vertex: the sum of the ratios at 2 * index and their count at 2 * index + 1.
  float *accum = MEM_calloc_array<float>(size_t(totvert) * 2, "temp accum for stress");
  float(*orco)[3] = MEM_calloc_array<float[3]>(size_t(totvert), "stress orco");
  if (!accum || !orco) {
    if (accum) {
      MEM_free_block(accum);
    }
    if (orco) {
      MEM_free_block(orco);
    }
    return;
  }
  for (int a = 0; a < totvert; a++) {
    const RenderVertex *ver = findOrAddVert(obr, a);
    if (ver->orco) {
      for (int i = 0; i < 3; i++) {
        orco[a][i] = ver->orco[i] * size[i] + loc[i];
      }
    }
  }

  // Credits both ends of the edge. An edge now 3 long that was 2 long in original coordinates adds
  // 1.5 to each end's sum and 1 to each count.
  auto edge = [&](const RenderVertex *x, const RenderVertex *y) {
    if (!x->orco || !y->orco) {
      return;
    }
    const float dorco = QVI_v3_dist(orco[x->index], orco[y->index]);
    /* Coincident original coordinates have nothing to stretch against. */
    const float ratio = dorco != 0.0f ? QVI_v3_dist(x->co, y->co) / dorco : 1.0f;
    accum[2 * x->index] += ratio;
    accum[2 * x->index + 1] += 1.0f;
    accum[2 * y->index] += ratio;
    accum[2 * y->index + 1] += 1.0f;
  };
  for (int a = 0; a < obr->totface; a++) {
    const RenderFace *vlr = findOrAddVlak(obr, a);
    if (!vlr->v1->orco) {
      continue;
    }
    edge(vlr->v1, vlr->v2);
    edge(vlr->v2, vlr->v3);
    edge(vlr->v3, vlr->v1);
    // With v3-v1 above, a quad measures its four sides and both diagonals, so each corner gets
    // three ratios. An edge shared by two faces is counted once for each.
    if (vlr->v4) {
      edge(vlr->v3, vlr->v4);
      edge(vlr->v4, vlr->v1);
      edge(vlr->v4, vlr->v2);
    }
  }

  for (int a = 0; a < totvert; a++) {
    RenderVertex *ver = findOrAddVert(obr, a);
    if (!ver->orco) {
      continue;
    }
    // A vertex that no measured edge touches has a count of 0 and gets a stress of 0.
    const float sum = accum[2 * a], count = accum[2 * a + 1];
    *rdb_vertex_stress(obr, ver, 1) = count != 0.0f ? sum / count : sum;
  }
  MEM_free_block(accum);
  MEM_free_block(orco);
}

// Multiplies n by the rows of m. Used for the normal, while the displacement goes through
// QVI_m3_transform_v3 with the same matrix.
static void re_normal_by_rows(float out[3], const float m[3][3], const float n[3])
{
  for (int i = 0; i < 3; i++) {
    out[i] = m[i][0] * n[0] + m[i][1] * n[1] + m[i][2] * n[2];
  }
}

// Gathers the texture inputs the material asks for, evaluates the displacement and moves the
// vertex. With mat, the evaluation works on transformed copies while vr->co stays in its own
// space. imat must accompany mat, since it carries the result back.
static void re_vertex_displace(RenderSession *re, ObjectRen *obr, RenderFace *vlr, RenderVertex *vr,
                               int corner, const float scale[3], float mat[4][4], float imat[3][3])
{
  RenderDisplacePoint point = {};
  point.obr = obr;
  point.face = vlr;
  point.mat = vlr->mat;
  const int texco = vlr->mat->texco;

  QVI_v3_copy(point.co, vr->co);
  if (mat) {
    QVI_m4_transform_point(mat, point.co);
  }
  if (imat) {
    re_normal_by_rows(point.no, imat, vr->no);
  } else {
    QVI_v3_copy(point.no, vr->no);
  }

  if (texco & re_texco_uv) {
    point.actuv = obr->bake_uv_layer;
    // Stops at the first missing layer, so totuv counts the layers without gaps.
    for (int n = 0; n < re_max_uv_layers; n++) {
      char *name = nullptr;
      const MTFace *tface = rdb_face_uv(obr, vlr, n, &name, 0);
      if (!tface) {
        break;
      }
      // Maps UVs from 0..1 to -1..1, so 0.75 becomes 0.5.
      point.uv[n][0] = 2.0f * tface->uv[corner][0] - 1.0f;
      point.uv[n][1] = 2.0f * tface->uv[corner][1] - 1.0f;
      point.uv[n][2] = 0.0f;
      point.uvname[n] = name;
      point.totuv = n + 1;
    }
  }
  if ((texco & re_texco_orco) && vr->orco) {
    point.has_orco = 1;
    QVI_v3_copy(point.orco, vr->orco);
  }
  if (texco & re_texco_sticky) {
    const float *sticky = rdb_vertex_sticky(obr, vr, 0);
    if (sticky) {
      point.has_sticky = 1;
      point.sticky[0] = sticky[0];
      point.sticky[1] = sticky[1];
    }
  }
  if (texco & re_texco_global) {
    point.has_global = 1;
    // Starts from point.co, so it depends on mat having been applied above.
    QVI_m4_transform_point_to(point.global, re->view_inv, point.co);
  }
  if (texco & re_texco_normal) {
    point.has_normal = 1;
    QVI_v3_copy(point.orignormal, point.no);
  }

  float displace[3] = {0.0f, 0.0f, 0.0f};
  material_displace_vertex(re, &point, displace);

  float d[3];
  for (int i = 0; i < 3; i++) {
    d[i] = displace[i] * scale[i];
  }
  if (mat) {
    QVI_m3_transform_v3(imat, d);
  }
  vr->flag |= re_vert_displaced;
  QVI_v3_add(vr->co, vr->co, d);
  // Squared length of the displacement before object scale and imat. re_face_displace compares
  // these values to pick the quad's diagonal.
  vr->scratch = QVI_v3_len_sq(displace);
}

static void re_face_displace(RenderSession *re, ObjectRen *obr, RenderFace *vlr,
                             const float scale[3], float mat[4][4], float imat[3][3])
{
  RenderVertex *verts[4] = {vlr->v1, vlr->v2, vlr->v3, vlr->v4};
  for (int k = 0; k < 4; k++) {
    // A shared vertex moves once, using the material and UV corner of the first face that reaches
    // it. Without the flag it would move again for every further face.
    if (verts[k] && !(verts[k]->flag & re_vert_displaced)) {
      re_vertex_displace(re, obr, vlr, verts[k], k, scale, mat, imat);
    }
  }
  if (vlr->v4) {
    // Picks the diagonal whose ends moved by the more similar amount. With scratch values 4, 1, 0,
    // 1 for v1 to v4, the differences are 0 for 2-4 and 4 for 1-3, so the flag is set. A tie
    // clears it.
    if (fabsf(vlr->v2->scratch - vlr->v4->scratch) < fabsf(vlr->v1->scratch - vlr->v3->scratch)) {
      vlr->flag |= re_face_split_24;
    } else {
      vlr->flag &= ~re_face_split_24;
    }
  }
  // All corners have moved by now and will not move again in this pass, so this normal is final.
  re_face_normal_update(vlr);
}

void render_object_displace(RenderSession *re, ObjectRen *obr, float mat[4][4], float imat[3][3])
{
  float scale[3] = {1.0f, 1.0f, 1.0f};
  // Multiplies the sizes along the parent chain: an object of size 2 under a parent of size 3 has
  // its displacement scaled by 6.
  for (Object *ob = obr->object; ob; ob = ob->parent) {
    for (int i = 0; i < 3; i++) {
      scale[i] *= ob->size[i] + ob->dsize[i];
    }
  }
  // Clears marks left by an earlier pass, which would otherwise keep those vertices from moving.
  for (int a = 0; a < obr->totvert; a++) {
    findOrAddVert(obr, a)->flag &= ~re_vert_displaced;
  }
  /* Texture evaluation reads the render-wide settings (frame, view, colour management, image
   * loading) from the active session, which before rendering is still the previous render: it
   * must be the session being built. */
  if (re != render_active) {
    render_session_activate(re);
  }
  for (int a = 0; a < obr->totface; a++) {
    re_face_displace(re, obr, findOrAddVlak(obr, a), scale, mat, imat);
  }
  // Held back until all faces are done, so the textures see the vertex normals from before
  // displacement. The zeros leave the tangents as they are.
  render_vertex_normals_compute(re, obr, 0, 0);
}
