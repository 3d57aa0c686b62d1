/* Mesh objects into render vertices, faces, wire-edge faces and vertex halos. */

#include "convert.h"

#include "RE_database.h"
#include "RE_render_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_customdata.h"
#include "QKE_modifier_stack.h"
#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"

#include "halo.h"
#include "material_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "texture_types.h"

#include <algorithm>
#include <cstring>

/* Material.texco */
static const int re_texco_orco = 0x0001;
static const int re_texco_stress = 0x4000;
/* Material.mode_l */
static const int re_mode_tangent = 0x4000000;
static const int re_mode_nmap_tangent = 0x8000000;
/* Material.mapto and MTex.mapto */
static const int re_map_displace = 0x1000;
static const int re_map_alpha = 0x80;
/* Material.mode of a halo material: the halo size follows the vertex normal. */
static const int re_ma_halo_vertex_normal = 0x2000;
/* Mesh.flag: smooth normals are never flipped. */
static const int re_me_noflip = 0x02;
/* RenderSession.flags */
static const short re_flag_halo = 0x02;
static const short re_flag_bake_tangents = 0x20;
/* UV and colour layers a render face keeps. */
static const int re_max_layers = 8;
/* Vertices, edges, faces, UV faces and colours. */
static const CustomDataMask re_mesh_mask = CustomDataMask(0x79);

/* Normal n transformed by the rows of m (each row dotted with n). */
static void re_normal_by_rows(float out[3], const float m[3][3], const float n[3])
{
  // Given an inverse matrix, this multiplies by the inverse transpose, which keeps normals
  // perpendicular to the surface under uneven scaling. The result is not unit length.
  for (int i = 0; i < 3; i++) {
    out[i] = m[i][0] * n[0] + m[i][1] * n[1] + m[i][2] * n[2];
  }
}

// Material slots count from 1. An object without slots reports 0, since the loop never runs.
int render_object_has_displacement(RenderSession *re, Object *ob)
{
  for (int a = 1; a <= ob->totcol; a++) {
    if (render_material_get(re, ob, a)->mapto & re_map_displace) {
      return 1;
    }
  }
  return 0;
}

// Turns each mesh vertex into one halo in camera space. Expects ob->imat to hold the inverse of
// the object-to-camera matrix already, as render_mesh_init arranges; the normals below depend on
// it.
void render_mesh_halos_make(RenderSession *re, ObjectRen *obr, int totvert, const MVert *mvert,
                            Material *ma, const float *orco)
{
  Object *ob = obr->object;
  float mat[4][4], imat[3][3];
  QVI_m4_mul(mat, ob->obmat, re->view_mat);
  QVI_m3_from_m4(imat, ob->imat);
  re->flags |= re_flag_halo;

  // The seed is read as 0..255 and then rises by one per vertex, so neighbouring halos differ
  // while the same mesh and material repeat the same seeds.
  int seed = static_cast<unsigned char>(ma->seed1);
  for (int a = 0; a < totvert; a++, seed++) {
    float p[3];
    QVI_m4_transform_point_to(p, mat, mvert[a].co);
    float hasize = ma->hasize;

    if (ma->mode & re_ma_halo_vertex_normal) {
      const float no[3] = {float(mvert[a].no[0]), float(mvert[a].no[1]), float(mvert[a].no[2])};
      float nn[3], view[3];
      re_normal_by_rows(nn, imat, no);
      QVI_v3_normalize(nn);
      QVI_v3_copy(view, p);
      QVI_v3_normalize(view);
      const float zn = QVI_v3_dot(nn, view);
      // The view vector runs from the camera to the vertex, so a negative dot product means the
      // normal faces the camera. Size falls with the fourth power: at -1 it is full, at -0.5 it is
      // 0.0625 of hasize, and normals facing away give 0.
      hasize = zn < 0.0f ? hasize * zn * zn * zn * zn : 0.0f;
    }

    // Without original coordinates the untransformed vertex position stands in for them.
    const float *hco = orco ? orco + 3 * a : mvert[a].co;
    RenderHalo *har = halo_from_vertex(re, obr, ma, p, nullptr, hco, hasize, 0.0f, seed);
    if (har) {
      har->lay = unsigned(ob->lay);
    }
  }
}

// Builds a sorted table of face edges, so that a wire edge can find a face to take its UVs and
// colours from. The result is null when there are no faces, no such layers or no memory; otherwise
// the caller frees the block.
EdgeSort *edge_table_make(DerivedMesh *dm, int *r_count)
{
  *r_count = 0;
  const int totface = dm->faceCount(dm);
  if (totface == 0) {
    return nullptr;
  }
  if (!CustomData_has_layer_type(&dm->faceData, CDMTFace) &&
      !CustomData_has_layer_type(&dm->faceData, CDMCol)) {
    return nullptr;
  }

  const MFace *mf = dm->faceArray(dm);
  int count = 0;
  for (int a = 0; a < totface; a++) {
    if (mf[a].v4) {
      // A zero v4 marks a triangle. An edge shared by two faces is counted twice, as each face
      // adds its own entry.
      count += 4;
    } else if (mf[a].v3) {
      count += 3;
    }
  }
  if (count == 0) {
    return nullptr;
  }

  EdgeSort *table = MEM_calloc_array<EdgeSort>(size_t(count), "edgesort");
  if (!table) {
    return nullptr;
  }
  EdgeSort *ed = table;
  auto add = [&ed](int v1, int v2, int face, int c1, int c2) {
    // Stores the lower vertex first so both directions of an edge get one key, and swaps the
    // corners along with it. Edge 7-3 at corners 0 and 1 becomes vertices 3, 7 with corners 1, 0.
    if (v1 > v2) {
      std::swap(v1, v2);
      std::swap(c1, c2);
    }
    *ed++ = EdgeSort{v1, v2, face, c1, c2};
  };
  for (int a = 0; a < totface; a++) {
    if (mf[a].v3 == 0) {
      continue;
    }
    add(mf[a].v1, mf[a].v2, a, 0, 1);
    add(mf[a].v2, mf[a].v3, a, 1, 2);
    if (mf[a].v4) {
      add(mf[a].v3, mf[a].v4, a, 2, 3);
      add(mf[a].v4, mf[a].v1, a, 3, 0);
    } else {
      add(mf[a].v3, mf[a].v1, a, 2, 0);
    }
  }
  // render_wire_edge_layers_copy searches with this same ordering, so the two comparisons must
  // change together. Entries for the same edge end up next to each other, in no fixed order.
  std::sort(table, table + count, [](const EdgeSort &x, const EdgeSort &y) {
    return x.v1 != y.v1 ? x.v1 < y.v1 : x.v2 < y.v2;
  });
  *r_count = count;
  return table;
}

// Finds a face that uses the edge by binary search and copies that face's UVs and colours to the
// wire face. A loose edge has no entry in the table, and its face is left without layers.
void render_wire_edge_layers_copy(ObjectRen *obr, DerivedMesh *dm, const MEdge *edge,
                                  RenderFace *face, const EdgeSort *table, int count)
{
  const int lo = std::min(edge->v1, edge->v2), hi = std::max(edge->v1, edge->v2);
  const EdgeSort *found = std::lower_bound(table, table + count, EdgeSort{lo, hi, 0, 0, 0},
                                           [](const EdgeSort &x, const EdgeSort &y) {
                                             return x.v1 != y.v1 ? x.v1 < y.v1 : x.v2 < y.v2;
                                           });
  // lower_bound stops at the first entry not below the key, which may be a different edge or the
  // end of the table, so the match has to be confirmed.
  if (found == table + count || found->v1 != lo || found->v2 != hi) {
    return;
  }

  const int f = found->face;
  int mtfn = 0, mcn = 0;
  const CustomData *fdata = &dm->faceData;
  for (int i = 0; i < fdata->totlayer; i++) {
    const CustomDataLayer *layer = &fdata->layers[i];
    if (layer->type == CDMTFace && mtfn < re_max_layers) {
      const MTFace *src = static_cast<const MTFace *>(layer->data) + f;
      MTFace *mtf = rdb_face_uv(obr, face, mtfn++, nullptr, 1);
      *mtf = *src;
      QVI_v2_copy(mtf->uv[0], src->uv[found->corner1]);
      QVI_v2_copy(mtf->uv[1], src->uv[found->corner2]);
      // A wire face has no separate third or fourth vertex, so the remaining corners repeat the
      // second end of the edge.
      QVI_v2_copy(mtf->uv[2], src->uv[found->corner2]);
      QVI_v2_copy(mtf->uv[3], src->uv[found->corner2]);
    } else if (layer->type == CDMCol && mcn < re_max_layers) {
      // Colours are stored four to a face, so face 10 starts at entry 40.
      const MCol *src = static_cast<const MCol *>(layer->data) + 4 * f;
      MCol *mc = rdb_face_colour(obr, face, mcn++, nullptr, 1);
      mc[0] = src[found->corner1];
      mc[1] = mc[2] = mc[3] = src[found->corner2];
    }
  }
}

/* What the object's materials need of the conversion. */
struct MeshNeeds {
  bool orco = false, stress = false, tangent = false, nmap_tangent = false;
};

// Collects the needs of all slots before the derived mesh is requested, because original
// coordinates have to be part of that request.
static MeshNeeds re_mesh_needs(RenderSession *re, Object *ob, const Mesh *me)
{
  MeshNeeds need;
  for (int a = 1; a <= ob->totcol; a++) {
    const Material *ma = render_material_get(re, ob, a);
    if (ma->texco & (re_texco_orco | re_texco_stress)) {
      need.orco = true;
    }
    if (ma->texco & re_texco_stress) {
      need.stress = true;
    }
    if (ma->mode_l & re_mode_tangent) {
      need.tangent = true;
      // Without a UV layer on the mesh, tangents need the original coordinates, so these are
      // requested as well.
      if (!me->mtface) {
        need.orco = true;
      }
    }
    if (ma->mode_l & re_mode_nmap_tangent) {
      need.nmap_tangent = true;
      if (!me->mtface) {
        need.orco = need.tangent = true;
      }
    }
  }
  // Baking asks for normal-map tangents whatever the materials say, with the same fallback when
  // the mesh has no UVs.
  if (re->flags & re_flag_bake_tangents) {
    need.nmap_tangent = true;
    if (!me->mtface) {
      need.orco = need.tangent = true;
    }
  }
  return need;
}

// A material with zero alpha and zero specular transparency counts as visible only if some texture
// slot drives alpha, since that texture may still show parts of the surface.
static bool re_material_visible(const Material *ma)
{
  if (ma->alpha != 0.0f || ma->spectra != 0.0f) {
    return true;
  }
  for (int a = 0; a < MAX_MTEX; a++) {
    if (ma->mtex[a] && ma->mtex[a]->tex && (ma->mtex[a]->mapto & re_map_alpha)) {
      return true;
    }
  }
  return false;
}

// UV and colour layers are counted separately, up to eight of each; further layers are ignored.
static void re_mesh_face_layers_copy(ObjectRen *obr, RenderFace *vlr, const CustomData *fdata,
                                     int index)
{
  int mtfn = 0, mcn = 0;
  for (int i = 0; i < fdata->totlayer; i++) {
    const CustomDataLayer *layer = &fdata->layers[i];
    if (layer->type == CDMTFace && mtfn < re_max_layers) {
      MTFace *mtf = rdb_face_uv(obr, vlr, mtfn++, nullptr, 1);
      *mtf = static_cast<const MTFace *>(layer->data)[index];
    } else if (layer->type == CDMCol && mcn < re_max_layers) {
      MCol *mc = rdb_face_colour(obr, vlr, mcn++, nullptr, 1);
      memcpy(mc, static_cast<const MCol *>(layer->data) + 4 * index, sizeof(MCol) * 4);
    }
  }
}

// Adds faces slot by slot, so those sharing a material lie together in obr. The vertices must be
// the last totvert added, and coords_mesh, when given, must match dm face for face.
void render_derived_faces_add(RenderSession *re, ObjectRen *obr, DerivedMesh *dm, int totvert,
                              const Mesh *coords_mesh, char extra_flag, bool skip_hidden)
{
  Object *ob = obr->object;
  // Mesh indices are relative to the vertices just added. With 500 vertices in obr and 120 of them
  // from this mesh, the base is 380 and mesh vertex 5 becomes 385.
  const int first_vertex = obr->totvert - totvert;
  const int totface = dm->faceCount(dm);
  const MFace *mface = dm->faceArray(dm);
  const int totedge = dm->edgeCount(dm);
  // An object without material slots still gets one pass, which takes the faces with mat_nr 0.
  const int passes = ob->totcol > 0 ? ob->totcol : 1;

  rdb_layer_names(obr, &dm->faceData);

  for (int a = 0; a < passes; a++) {
    Material *ma = render_material_get(re, ob, a + 1);
    // Faces of a wire material are left out when the mesh has edges, since edges and not filled
    // faces are what such a material draws.
    if (skip_hidden &&
        (!re_material_visible(ma) || (ma->material_type == MA_TYPE_WIRE && totedge > 0))) {
      continue;
    }
    for (int f = 0; f < totface; f++) {
      const MFace *mf = &mface[f];
      if (mf->mat_nr != a) {
        continue;
      }
      // The face number is taken before the face is known to be usable; the zero-length test
      // further down gives it back.
      RenderFace *vlr = findOrAddVlak(obr, obr->totface++);
      vlr->v1 = findOrAddVert(obr, first_vertex + mf->v1);
      vlr->v2 = findOrAddVert(obr, first_vertex + mf->v2);
      vlr->v3 = findOrAddVert(obr, first_vertex + mf->v3);
      vlr->v4 = mf->v4 ? findOrAddVert(obr, first_vertex + mf->v4) : nullptr;

      float len;
      if (coords_mesh) {
        const MFace *of = &coords_mesh->mface[f];
        const MVert *mv = coords_mesh->mvert;
        // Vertices go in from last to first, so the normal points opposite to the one the mesh
        // winding gives. The other normal calls here, and the negated sum for wire edges, keep to
        // the same direction.
        len = of->v4 ? QVI_v3_quad_normal(vlr->no, mv[of->v4].co, mv[of->v3].co, mv[of->v2].co,
                                          mv[of->v1].co)
                     : QVI_v3_tri_normal(vlr->no, mv[of->v3].co, mv[of->v2].co, mv[of->v1].co);
      } else {
        len = vlr->v4
                  ? QVI_v3_quad_normal(vlr->no, vlr->v4->co, vlr->v3->co, vlr->v2->co, vlr->v1->co)
                  : QVI_v3_tri_normal(vlr->no, vlr->v3->co, vlr->v2->co, vlr->v1->co);
      }

      vlr->mat = ma;
      vlr->flag = char((mf->flag & 0x01) | extra_flag);
      vlr->edcode = 0;

      // A normal of zero length means the face has no area. Lowering the count lets the next face
      // reuse the record, and skipping the layer copy avoids storing data for a dropped face.
      if (len == 0.0f) {
        obr->totface--;
        continue;
      }
      re_mesh_face_layers_copy(obr, vlr, &dm->faceData, f);
    }
  }
}

// Makes one two-vertex face for each edge flagged for rendering, when the first material is a wire
// material. Like the face builder, it relies on the mesh's vertices being the last ones in obr.
static void re_mesh_wire_edges_make(RenderSession *re, ObjectRen *obr, DerivedMesh *dm, int totvert,
                                    const float imat[3][3])
{
  Object *ob = obr->object;
  const int totedge = dm->edgeCount(dm);
  if (totedge == 0) {
    return;
  }
  Material *ma = render_material_get(re, ob, 1);
  if (ma->material_type != MA_TYPE_WIRE) {
    return;
  }

  const int first_vertex = obr->totvert - totvert;
  const MEdge *medge = dm->edgeArray(dm);
  const MVert *mvert = dm->vertArray(dm);
  int count = 0;
  // A null table is normal for a mesh without faces or layers; the edges are then built without
  // UVs or colours.
  EdgeSort *table = edge_table_make(dm, &count);

  for (int a = 0; a < totedge; a++) {
    const MEdge *me = &medge[a];
    if (!(me->flag & ME_EDGE_RENDER)) {
      continue;
    }
    RenderFace *vlr = findOrAddVlak(obr, obr->totface++);
    vlr->v1 = findOrAddVert(obr, first_vertex + me->v1);
    vlr->v2 = findOrAddVert(obr, first_vertex + me->v2);
    // Repeating the second vertex turns the triangle into a line. Its area is zero, so the normal
    // cannot come from the corners and is taken from the vertex normals below.
    vlr->v3 = vlr->v2;
    vlr->v4 = nullptr;

    if (table) {
      render_wire_edge_layers_copy(obr, dm, me, vlr, table, count);
    }

    float n[3];
    for (int i = 0; i < 3; i++) {
      // Adding the two vertex normals gives their average direction, as length is normalised away
      // later. The minus sign matches the reversed normals of filled faces.
      n[i] = -float(int(mvert[me->v1].no[i]) + int(mvert[me->v2].no[i]));
    }
    re_normal_by_rows(vlr->no, imat, n);
    QVI_v3_normalize(vlr->no);

    vlr->mat = ma;
    vlr->flag = 0;
    vlr->edcode = 1;
  }
  if (table) {
    MEM_free_block(table);
  }
}

/* Steps: matrices; needs of the materials; the derived mesh with original coordinates when
 * needed; halos for a halo material; vertices (object space with auto-smooth); faces per
 * material with their layers; wire-edge faces; displacement, auto-smooth, normals, stress. */
void render_mesh_init(RenderSession *re, ObjectRen *obr, int timeoffset)
{
  Object *ob = obr->object;
  Mesh *me = static_cast<Mesh *>(ob->data);
  float mat[4][4], imat[3][3];
  QVI_m4_mul(mat, ob->obmat, re->view_mat);
  // Stored on the object because render_mesh_halos_make reads it from there.
  QVI_m4_invert(ob->imat, mat);
  QVI_m3_from_m4(imat, ob->imat);

  if (!me || me->totvert == 0) {
    return;
  }

  const MeshNeeds need = re_mesh_needs(re, ob, me);
  // At another time offset only vertex positions are needed, unless auto-smooth or displacement
  // applies: both work on faces and affect the vertices, so they require the full build.
  const bool do_autosmooth = (me->flag & ME_AUTOSMOOTH) != 0;
  const bool vertices_only =
      timeoffset != 0 && !do_autosmooth && !render_object_has_displacement(re, ob);

  CustomDataMask mask = re_mesh_mask;
  if (need.orco && !vertices_only) {
    mask |= CD_MASK_OF(CDOrco);
  }
  DerivedMesh *dm = QKE_mesh_render_derived(re->scene, ob, mask);
  if (!dm) {
    return;
  }

  const int totvert = dm->vertCount(dm);
  float *orco = nullptr;
  if ((mask & CD_MASK_OF(CDOrco)) && totvert > 0) {
    const float *layer = static_cast<const float *>(dm->vertLayerArray(dm, CDOrco));
    if (layer) {
      orco = static_cast<float *>(MEM_alloc_block(sizeof(float[3]) * size_t(totvert), "orco"));
      if (orco) {
        // The layer belongs to the derived mesh, which is released before this function returns,
        // while render vertices keep pointers into the table. Hence the copy, used only if
        // render_object_orco_set accepts it.
        memcpy(orco, layer, sizeof(float[3]) * size_t(totvert));
        if (!render_object_orco_set(re, ob, orco)) {
          orco = nullptr;
        }
      }
    }
  }

  // The mesh's own coordinates can give face normals only if its indices still fit the derived
  // mesh. Equal vertex and face counts are taken as the sign of that; a modifier that adds
  // geometry fails the test.
  const bool use_mesh_coordinates =
      do_autosmooth && me->totvert == totvert && me->totface == dm->faceCount(dm);
  // Sticky coordinates are stored per original vertex, so they are dropped when the vertex count
  // has changed.
  const MSticky *ms = totvert == me->totvert ? me->msticky : nullptr;
  const MVert *mvert = dm->vertArray(dm);

  Material *ma1 = render_material_get(re, ob, 1);
  // Only the first slot decides this: a halo material there replaces all vertices and faces of the
  // object with halos.
  if (ma1->material_type == MA_TYPE_HALO) {
    render_mesh_halos_make(re, obr, totvert, mvert, ma1, orco);
    if (vertices_only) {
      dm->release(dm);
      return;
    }
  } else {
    for (int a = 0; a < totvert; a++) {
      RenderVertex *ver = findOrAddVert(obr, obr->totvert++);
      QVI_v3_copy(ver->co, mvert[a].co);
      // With auto-smooth the vertices stay in object space for now; render_autosmooth receives the
      // matrix later. Otherwise they go to camera space at once.
      if (!do_autosmooth) {
        QVI_m4_transform_point(mat, ver->co);
      }
      if (orco) {
        ver->orco = orco + 3 * a;
      }
      if (ms) {
        float *sticky = rdb_vertex_sticky(obr, ver, 1);
        sticky[0] = ms[a].co[0];
        sticky[1] = ms[a].co[1];
      }
    }
    if (vertices_only) {
      dm->release(dm);
      return;
    }
    render_derived_faces_add(re, obr, dm, totvert, use_mesh_coordinates ? me : nullptr,
                             (me->flag & re_me_noflip) ? char(0x08) : char(0), true);
    re_mesh_wire_edges_make(re, obr, dm, totvert, imat);
  }

  for (int a = 1; a <= ob->totcol; a++) {
    if (render_material_get(re, ob, a)->mapto & re_map_displace) {
      // Displacement moves vertices along their normals, so these must exist first. Tangents are
      // left out here because the final call below computes them on the moved surface.
      render_vertex_normals_compute(re, obr, 0, 0);
      if (do_autosmooth) {
        // The vertices are still in object space in this case, so displacement needs the matrices;
        // in the other case they are already in camera space and null is passed.
        render_object_displace(re, obr, mat, imat);
      } else {
        render_object_displace(re, obr, nullptr, nullptr);
      }
      // One call handles the whole object, so the first displacing material ends the search.
      break;
    }
  }
  if (do_autosmooth) {
    render_autosmooth(obr, mat, me->smoothresh);
  }
  // Runs after displacement and auto-smooth, since both change the geometry that normals and
  // tangents are computed from.
  render_vertex_normals_compute(re, obr, need.tangent, need.nmap_tangent);
  if (need.stress) {
    render_stress_compute(me, obr);
  }

  dm->release(dm);
}
