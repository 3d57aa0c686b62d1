/* Shared edit-mesh computations: face and vertex normals, face lookup by corners, quad
 * convexity, face area and perimeter, the UV vertex map, angle-weighted normals and solidify. */

#include "EM_editmesh.h"

#include "ED_screen.h"
#include "MEM_guardedalloc.h"
#include "QKE_customdata.h"
#include "QKE_mesh.h"
#include "QVI_edgehash.h"
#include "QVI_math_geom.h"
#include "QVI_math_vector.h"
#include "meshdata_types.h"

#include <cmath>

template <typename T> static T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

/* Below this squared length a summed normal has no direction. */
static constexpr float NORMAL_EPSILON_SQ = 1e-35f;

static int em_verts_number(EditMesh *em)
{
  int n = 0;
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    eve->tmp.l = n++;
  }
  return n;
}

/* Normals. */

void em_face_normal_accumulate(EditMeshFace *efa)
{
  if (efa->v4) {
    QVI_v3_quad_normal(efa->n, efa->v1->co, efa->v2->co, efa->v3->co, efa->v4->co);
    for (int k = 0; k < 3; k++) {
      efa->cent[k] = (efa->v1->co[k] + efa->v2->co[k] + efa->v3->co[k] + efa->v4->co[k]) / 4.0f;
    }
    QVI_v3_add(efa->v4->no, efa->v4->no, efa->n);
  } else {
    QVI_v3_tri_normal(efa->n, efa->v1->co, efa->v2->co, efa->v3->co);
    for (int k = 0; k < 3; k++) {
      efa->cent[k] = (efa->v1->co[k] + efa->v2->co[k] + efa->v3->co[k]) / 3.0f;
    }
  }
  QVI_v3_add(efa->v1->no, efa->v1->no, efa->n);
  QVI_v3_add(efa->v2->no, efa->v2->no, efa->n);
  QVI_v3_add(efa->v3->no, efa->v3->no, efa->n);
}

/* A vertex without faces (or whose faces cancel) points away from the origin. */
void em_vert_normal_finish(EditMeshVert *eve)
{
  if (QVI_v3_len_sq(eve->no) > NORMAL_EPSILON_SQ) {
    QVI_v3_normalize(eve->no);
  } else {
    QVI_v3_normalize_to(eve->no, eve->co);
  }
}

void EM_normals_recompute(EditMesh *em)
{
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    QVI_v3_zero(eve->no);
  }
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    em_face_normal_accumulate(efa);
  }
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    em_vert_normal_finish(eve);
  }
}

/* Face queries. */

static bool corner_in(const EditMeshVert *const *corners, int n, const EditMeshVert *v)
{
  for (int i = 0; i < n; i++) {
    if (corners[i] == v) {
      return true;
    }
  }
  return false;
}

int em_face_same_verts(const EditMeshVert *const corners[4], const EditMeshFace *efa)
{
  const int n = corners[3] ? 4 : 3;
  if ((efa->v4 != nullptr) != (n == 4)) {
    return 0;
  }
  const EditMeshVert *face[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
  for (int i = 0; i < n; i++) {
    if (!corner_in(corners, n, face[i])) {
      return 0;
    }
  }
  return 1;
}

EditMeshFace *EM_face_exists(EditMesh *em, EditMeshVert *v1, EditMeshVert *v2, EditMeshVert *v3,
                             EditMeshVert *v4)
{
  const EditMeshVert *corners[4] = {v1, v2, v3, v4};
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    if (em_face_same_verts(corners, efa)) {
      return efa;
    }
  }
  return nullptr;
}

int EM_quad_is_convex(const float v1[3], const float v2[3], const float v3[3], const float v4[3])
{
  float n1[3], n2[3], sum[3];
  QVI_v3_tri_normal(n1, v1, v2, v3);
  QVI_v3_tri_normal(n2, v1, v3, v4);
  for (int k = 0; k < 3; k++) {
    sum[k] = std::fabs(n1[k]) + std::fabs(n2[k]);
  }
  /* Project onto the plane that drops the axis the quad faces most. */
  int a = 0, b = 1;
  if (sum[2] >= sum[0] && sum[2] >= sum[1]) {
    a = 0;
    b = 1;
  } else if (sum[1] >= sum[0] && sum[1] >= sum[2]) {
    a = 0;
    b = 2;
  } else {
    a = 1;
    b = 2;
  }
  const float p1[2] = {v1[a], v1[b]}, p2[2] = {v2[a], v2[b]};
  const float p3[2] = {v3[a], v3[b]}, p4[2] = {v4[a], v4[b]};
  return QVI_v2_segments_intersect(p1, p3, p2, p4) > 0 ? 1 : 0;
}

float EM_face_area(const EditMeshFace *efa)
{
  if (efa->v4) {
    return QVI_v3_quad_area(efa->v1->co, efa->v2->co, efa->v3->co, efa->v4->co);
  }
  return QVI_v3_tri_area(efa->v1->co, efa->v2->co, efa->v3->co);
}

float EM_face_perimeter(const EditMeshFace *efa)
{
  const EditMeshVert *v[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
  const int n = efa->v4 ? 4 : 3;
  float sum = 0.0f;
  for (int i = 0; i < n; i++) {
    sum += QVI_v3_dist(v[i]->co, v[(i + 1) % n]->co);
  }
  return sum;
}

/* UV vertex map: every included corner becomes an entry on its vertex's list, then each list is
 * regrouped by UV as the stored mesh's map is. */

UvVertMap *EM_uv_vert_map_build(EditMesh *em, int selected_only, int build_face_index,
                                const float limit[2])
{
  if (build_face_index) {
    EM_index_arrays_build(em, 0, 0, 1);
  }
  auto takes_part = [&](const EditMeshFace *efa) {
    return !selected_only || ((efa->select & EM_SELECT) && !efa->hide);
  };
  const int totvert = em_verts_number(em);
  size_t totuv = 0;
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    if (takes_part(efa)) {
      totuv += efa->v4 ? 4 : 3;
    }
  }
  /* Without a UV layer there is nothing to group. */
  if (totuv == 0 || totvert == 0 || !CustomData_has_layer_type(&em->fdata, CDMTFace)) {
    if (build_face_index) {
      EM_index_arrays_release();
    }
    return nullptr;
  }

  UvVertMap *vmap = MEM_calloc_struct<UvVertMap>("UvVertMap");
  const float(**corner_uv)[2] = nullptr;
  if (vmap) {
    vmap->vert = MEM_calloc_array<UvMapVert *>(size_t(totvert), "UvMapVert*");
    vmap->buf = MEM_calloc_array<UvMapVert>(totuv, "UvMapVert");
    corner_uv = MEM_calloc_array<const float(*)[2]>(totuv, "UvMapVert uv");
  }
  if (!vmap || !vmap->vert || !vmap->buf || !corner_uv) {
    if (corner_uv) {
      MEM_free_block(corner_uv);
    }
    QKE_uv_vert_map_free(vmap);
    if (build_face_index) {
      EM_index_arrays_release();
    }
    return nullptr;
  }

  UvMapVert *buf = vmap->buf;
  int f = 0;
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next, f++) {
    if (!takes_part(efa)) {
      continue;
    }
    const MTFace *tf = static_cast<const MTFace *>(
        CustomData_block_active_element(&em->fdata, efa->data, CDMTFace));
    EditMeshVert *corners[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
    const int nr = efa->v4 ? 4 : 3;
    for (int i = 0; i < nr; i++) {
      buf->face = f;
      buf->corner = static_cast<unsigned char>(i);
      buf->separate = 0;
      corner_uv[buf - vmap->buf] = tf ? reinterpret_cast<const float(*)[2]>(tf->uv[i]) : nullptr;
      UvMapVert **head = &vmap->vert[corners[i]->tmp.l];
      buf->next = *head;
      *head = buf;
      buf++;
    }
  }

  /* Corners of faces without a UV block all sit at (0, 0). */
  struct Corners {
    const float (**uv)[2];
    const UvMapVert *buf;
  } corners_uv = {corner_uv, vmap->buf};
  QKE_uv_vert_map_group(
      vmap, totvert,
      [](const UvMapVert *e, const void *user) -> const float * {
        static const float none[2] = {0.0f, 0.0f};
        const Corners *c = static_cast<const Corners *>(user);
        const float(*uv)[2] = c->uv[e - c->buf];
        return uv ? *uv : none;
      },
      &corners_uv, limit);
  MEM_free_block(corner_uv);
  if (build_face_index) {
    EM_index_arrays_release();
  }
  return vmap;
}

UvMapVert *EM_uv_vert_map_get(UvVertMap *vmap, int v)
{
  return vmap->vert[v];
}

void EM_uv_vert_map_free(UvVertMap *vmap)
{
  QKE_uv_vert_map_free(vmap);
}

/* Angle-weighted vertex normals: every edge contributes the normalised sum of its two faces'
 * normals weighted by the angle between them (a border edge its face's normal times pi/2), so a
 * vertex normal follows the sharp edges around it. A vertex whose edges are all flat takes the
 * normal of a face it remembered. */

namespace
{
struct EdgeFaces {
  int v1, v2; /* vertex numbers, for walking the table in the order the pairs were found */
  int f1, f2; /* face indices; f2 -1 while one face is known */
};
} // namespace

void EM_vertex_normals_angle_weighted(EditMesh *em)
{
  EM_index_arrays_build(em, 1, 1, 1);
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    QVI_v3_zero(eve->no);
  }
  em_verts_number(em);

  size_t sides = 0;
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    sides += efa->v4 ? 4 : 3;
  }
  EdgeFaces *pairs = sides ? MEM_calloc_array<EdgeFaces>(sides, "Edge Connectivity") : nullptr;
  EdgeHash *hash = sides ? QVI_edgehash_create() : nullptr;
  int totpair = 0;
  if (pairs && hash) {
    int f = 0;
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next, f++) {
      const EditMeshVert *v[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
      const int n = efa->v4 ? 4 : 3;
      for (int i = 0; i < n; i++) {
        const int a = int(v[i]->tmp.l), b = int(v[(i + 1) % n]->tmp.l);
        void *found = QVI_edgehash_lookup(hash, unsigned(a), unsigned(b));
        if (found) {
          pairs[intptr_t(found) - 1].f2 = f;
        } else if (QVI_edgehash_insert(hash, unsigned(a), unsigned(b),
                                       reinterpret_cast<void *>(intptr_t(totpair + 1)))) {
          pairs[totpair++] = {a, b, f, -1};
        }
      }
    }
  }

  for (int i = 0; i < totpair; i++) {
    const EdgeFaces &p = pairs[i];
    EditMeshVert *va = EM_vert_at_index(p.v1), *vb = EM_vert_at_index(p.v2);
    const EditMeshFace *fa = EM_face_at_index(p.f1);
    if (!va || !vb || !fa) {
      continue;
    }
    float edge_no[3];
    if (p.f2 != -1) {
      const EditMeshFace *fb = EM_face_at_index(p.f2);
      if (!fb) {
        continue;
      }
      const float angle = QVI_v3_angle_unit(fa->n, fb->n);
      if (angle > 0.0f) {
        QVI_v3_add(edge_no, fa->n, fb->n);
        QVI_v3_normalize(edge_no);
        QVI_v3_scale(edge_no, edge_no, angle);
      } else {
        va->tmp.l = -p.f1 - 1;
        vb->tmp.l = -p.f1 - 1;
        continue;
      }
    } else {
      QVI_v3_scale(edge_no, fa->n, 1.5707964f);
    }
    QVI_v3_add(va->no, va->no, edge_no);
    QVI_v3_add(vb->no, vb->no, edge_no);
  }

  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    if (QVI_v3_len_sq(eve->no) > NORMAL_EPSILON_SQ) {
      QVI_v3_normalize(eve->no);
    } else if (eve->tmp.l < 0) {
      if (const EditMeshFace *efa = EM_face_at_index(int(-eve->tmp.l - 1))) {
        QVI_v3_copy(eve->no, efa->n);
      }
    }
  }

  QVI_edgehash_delete(hash, nullptr);
  if (pairs) {
    MEM_free_block(pairs);
  }
  EM_index_arrays_release();
}

/* Solidify: each vertex of the selected faces moves along its normal by the thickness scaled by
 * the corner-angle-weighted mean of 1 / cos(angle to each face), so that the offset surface keeps
 * the thickness measured from every face. */

void EM_solidify(EditMesh *em, float thickness)
{
  EM_vertex_normals_angle_weighted(em);
  const int totvert = em_verts_number(em);
  if (totvert == 0) {
    return;
  }
  float *sums = MEM_calloc_array<float>(size_t(totvert) * 2, "EM_solidify");
  if (!sums) {
    return;
  }
  float *weighted = sums, *angles = sums + totvert;

  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    if (!(efa->select & EM_SELECT)) {
      continue;
    }
    EditMeshVert *v[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
    float corner[4];
    int n = 3;
    if (efa->v4) {
      QVI_v3_quad_angles(corner, v[0]->co, v[1]->co, v[2]->co, v[3]->co);
      n = 4;
    } else {
      QVI_v3_tri_angles(corner, v[0]->co, v[1]->co, v[2]->co);
    }
    for (int i = 0; i < n; i++) {
      const intptr_t index = v[i]->tmp.l;
      angles[index] += corner[i];
      const float g = QVI_v3_angle_unit(v[i]->no, efa->n);
      const float factor = g < 1e-8f ? 1.0f : std::fabs(1.0f / std::cos(g));
      weighted[index] += corner[i] * factor;
    }
  }

  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    const intptr_t index = eve->tmp.l;
    if (angles[index] != 0.0f) {
      QVI_v3_madd(eve->co, eve->co, eve->no, thickness * (weighted[index] / angles[index]));
    }
  }
  MEM_free_block(sums);
}

int ED_poll_editmesh_and_view3d(bContext *C)
{
  return ED_poll_editmesh_view3d(C);
}
