/* Layers the modifier stack adds to the meshes it builds: original coordinates (orco), cloth
 * rest positions and weight-paint colours; and the position arrays of edit meshes. */
#include "QKE_modifier_stack.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_colorband.h"
#include "QKE_key.h"
#include "QKE_mesh.h"
#include "QKE_modifier.h"
#include "QVI_editmesh_types.h"
#include "modifier_intern.h"
#include "object_types.h"

#include <cstring>

/* Original coordinates. */

/* Positions a guarded array really holds. */
static int qke_guarded_position_count(const void *cos)
{
  // The size comes from the allocator, so cos must be the start of a guarded block. Division drops
  // a partial position: a block of 100 bytes holds 8 positions of 12 bytes.
  return int(MEM_block_length(cos) / sizeof(float[3]));
}

// For CDOrco the caller gets a new array and must free it; the cloth positions point into the
// shape key's own data and must not be freed or written to. *must_free is set before the array is
// made, so it can be 1 with a null result: test the pointer first.
float (*QKE_orco_coords_for(int *must_free, int layer, EditMesh *em, Object *ob))[3]
{
  *must_free = 0;
  if (layer == CDOrco) {
    *must_free = 1;
    return em ? QKE_editmesh_orco_cos(em) : QKE_mesh_orco_array(ob);
  }
  if (layer != CDClothOrco || em) {
    return nullptr;
  }
  ModifierData *cloth = QKE_modifier_find_of_type(ob, MODIFIER_TYPE_CLOTH);
  Key *key = QKE_object_shape_key(ob);
  // Only keys with point-sized elements can be read as float[3]; for other element sizes the cast
  // below would step through the data wrongly.
  if (!cloth || !key || key->elemsize != KEY_ELEMSIZE_POINT ||
      !QKE_modifier_stack_hooks.cloth_rest_shape_index) {
    return nullptr;
  }
  KeyBlock *kb = QKE_key_block_at(key, QKE_modifier_stack_hooks.cloth_rest_shape_index(cloth));
  return kb ? static_cast<float(*)[3]>(kb->data) : nullptr;
}

DerivedMesh *QKE_orco_dm_create(Mesh *me, EditMesh *em, Object *ob, int layer)
{
  DerivedMesh *dm = em ? CDDM_from_editmesh(em, me) : CDDM_from_mesh(me, ob);
  if (!dm) {
    return nullptr;
  }
  int must_free = 0;
  float(*orco)[3] = QKE_orco_coords_for(&must_free, layer, em, ob);
  if (orco) {
    /* A rest shape key may hold fewer positions than the mesh has vertices. */
    const int have = qke_guarded_position_count(orco);
    if (have >= dm->numVerts) {
      CDDM_apply_vert_coords(dm, orco);
    } else {
      // The mesh's own positions go in first and the key's positions overwrite the front. With 100
      // vertices and 80 key positions, vertices 80 to 99 keep their mesh coordinates instead of
      // being read past the end of the key.
      float(*full)[3] = static_cast<float(*)[3]>(
          MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(dm->numVerts), "dm orco"));
      if (full) {
        qke_copy_vert_cos(dm, full);
        std::memcpy(full, orco, sizeof(float[3]) * size_t(have));
        CDDM_apply_vert_coords(dm, full);
        MEM_free_block(full);
      }
    }
    if (must_free) {
      MEM_free_block(orco);
    }
  }
  // Normals are computed last, from whichever positions the mesh ended up with.
  CDDM_calc_normals(dm);
  return dm;
}

// Positions come from orco_dm if it is given, otherwise from QKE_orco_coords_for. They are copied
// into the layer of dm, so the source array can be freed at the end.
void QKE_orco_layer_add(DerivedMesh *orco_dm, DerivedMesh *dm, Object *ob, EditMesh *em, int layer)
{
  if (!dm) {
    return;
  }
  const int count = dm->vertCount(dm);
  float(*orco)[3] = nullptr;
  int must_free = 0;
  int have = 0;
  if (orco_dm) {
    orco = static_cast<float(*)[3]>(
        MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(count > 0 ? count : 0), "dm orco"));
    must_free = 1;
    have = count;
    if (orco && count > 0) {
      // The buffer has room for count positions, so orco_dm is used only if its vertex count
      // matches; otherwise dm's own positions stand in.
      if (orco_dm->vertCount(orco_dm) == count) {
        qke_copy_vert_cos(orco_dm, orco);
      } else {
        qke_copy_vert_cos(dm, orco);
      }
    }
  } else {
    orco = QKE_orco_coords_for(&must_free, layer, em, ob);
    have = orco ? qke_guarded_position_count(orco) : 0;
  }
  if (!orco) {
    return;
  }

  float(*data)[3] = static_cast<float(*)[3]>(DM_vert_layer_array(dm, layer));
  if (!data) {
    DM_vert_layer_add(dm, layer, CD_ZEROED, nullptr);
    data = static_cast<float(*)[3]>(DM_vert_layer_array(dm, layer));
  }
  // The source may be shorter than the mesh, as a rest shape key can be. Vertices from n on keep
  // what the layer already held.
  const int n = have < count ? have : count;
  if (data && n > 0) {
    std::memcpy(data, orco, sizeof(float[3]) * size_t(n));
    Mesh *me = QKE_object_mesh_data(ob);
    // The transform works on the layer's copy, so the source positions stay unchanged. Cloth rest
    // positions are left untransformed.
    if (layer == CDOrco && me) {
      QKE_mesh_orco_transform(me, data, n, 0);
    }
  }
  if (must_free) {
    MEM_free_block(orco);
  }
}

/* Edit-mesh positions. */

static float (*qke_editmesh_positions(EditMesh *em, int *count_r, const char *tag))[3]
{
  // The vertices sit in a linked list, so one pass counts them and a second fills the array in
  // list order.
  int count = 0;
  for (EditMeshVert *eve = static_cast<EditMeshVert *>(em ? em->verts.first : nullptr); eve;
       eve = eve->next) {
    count++;
  }
  if (count_r) {
    *count_r = count;
  }
  if (count == 0) {
    return nullptr;
  }
  float(*cos)[3] = static_cast<float(*)[3]>(MEM_alloc_block(sizeof(float[3]) * size_t(count), tag));
  // The count goes back to 0 here, so a caller never sees a positive count with a null array.
  if (!cos) {
    if (count_r) {
      *count_r = 0;
    }
    return nullptr;
  }
  int i = 0;
  for (EditMeshVert *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    std::memcpy(cos[i++], eve->co, sizeof(float[3]));
  }
  return cos;
}

float (*QKE_editmesh_orco_cos(EditMesh *em))[3]
{
  return qke_editmesh_positions(em, nullptr, "EditMesh Orco");
}

float (*QKE_editmesh_vert_cos(EditMesh *em, int *count_r))[3]
{
  return qke_editmesh_positions(em, count_r, "vertexcos");
}

/* Weight-paint colours. */

static ColorBand *weight_colour_band = nullptr;

void QKE_weight_paint_colour_band_set(ColorBand *coba)
{
  // Only the pointer is kept: the band must outlive its use here, or be replaced by null, which
  // brings back the built-in ramp.
  weight_colour_band = coba;
}

ColorBand *QKE_weight_paint_colour_band_get(void) { return weight_colour_band; }

void QKE_weight_ramp_color(float weight, float *r, float *g, float *b)
{
  // Brightness rises from 0.5 at weight 0 to 1 at weight 1. Weight 0 gives (0, 0, 0.5), weight 0.5
  // gives (0, 0.75, 0) and weight 1 gives (1, 0, 0). Above 1 no branch runs and the outputs keep
  // their old values, so callers clamp first.
  const float blend = weight / 2.0f + 0.5f;
  if (weight <= 0.25f) {
    *r = 0.0f;
    *g = blend * weight * 4.0f;
    *b = blend;
  } else if (weight <= 0.50f) {
    *r = 0.0f;
    *g = blend;
    *b = blend * (1.0f - (weight - 0.25f) * 4.0f);
  } else if (weight <= 0.75f) {
    *r = blend * ((weight - 0.50f) * 4.0f);
    *g = blend;
    *b = 0.0f;
  } else if (weight <= 1.0f) {
    *r = blend;
    *g = blend * (1.0f - (weight - 0.75f) * 4.0f);
    *b = 0.0f;
  }
}

/* Truncated toward zero; a value outside 0..1 (a user's colour band) is clamped first, since
 * converting it to a byte would be undefined. */
static unsigned char qke_colour_byte(float value)
{
  // Written as a negation so that NaN, which fails every comparison, also ends up as 0.
  if (!(value > 0.0f)) {
    return 0;
  }
  if (value > 1.0f) {
    return 255;
  }
  return static_cast<unsigned char>(value * 255.0f);
}

void QKE_weight_paint_colour(int vertex, Object *ob, ColorBand *coba, MCol *col)
{
  if (!col) {
    return;
  }
  Mesh *me = QKE_object_mesh_data(ob);
  const int active = ob ? ob->actdef : 0;
  float weight = 0.0f;
  if (me && me->dvert && vertex >= 0 && vertex < me->totvert) {
    const MDeformVert *dv = &me->dvert[vertex];
    for (int i = 0; dv->dw && i < dv->totweight; i++) {
      // actdef counts from 1 and def_nr from 0: actdef 1 selects group 0. Repeated entries for the
      // same group add up, which is one way the sum can pass 1 before the clamp below.
      if (dv->dw[i].def_nr + 1 == active) {
        weight += dv->dw[i].weight;
      }
    }
  }
  if (weight < 0.0f) {
    weight = 0.0f;
  } else if (weight > 1.0f) {
    weight = 1.0f;
  }

  float r = 0.0f, g = 0.0f, b = 0.0f;
  if (coba) {
    float rgba[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    QKE_colorband_evaluate(coba, weight, rgba);
    r = rgba[0];
    g = rgba[1];
    b = rgba[2];
  } else {
    QKE_weight_ramp_color(weight, &r, &g, &b);
  }
  /* Alpha in byte 0, then blue, green, red. */
  unsigned char *bytes = reinterpret_cast<unsigned char *>(col);
  bytes[0] = 255;
  bytes[1] = qke_colour_byte(b);
  bytes[2] = qke_colour_byte(g);
  bytes[3] = qke_colour_byte(r);
}

void QKE_weight_colour_layer_add(Object *ob, DerivedMesh *dm)
{
  Mesh *me = QKE_object_mesh_data(ob);
  /* The layer holds one element per mesh face: it only fits a mesh with the mesh's faces. */
  if (!me || !dm || !me->mface || me->totface <= 0 || dm->numFaces != me->totface) {
    return;
  }
  // Each face takes 16 bytes: four corners of four bytes, for triangles too.
  unsigned char *colours =
      static_cast<unsigned char *>(MEM_alloc_block(size_t(me->totface) * 16, "weightmap"));
  if (!colours) {
    return;
  }
  // A triangle's fourth corner is not coloured by the loop and keeps this filler instead of
  // uninitialised memory.
  std::memset(colours, 0x55, size_t(me->totface) * 16);
  for (int i = 0; i < me->totface; i++) {
    const MFace *mf = &me->mface[i];
    const int corners[4] = {mf->v1, mf->v2, mf->v3, mf->v4};
    // Index 0 in v4 means the face is a triangle, so a quad must not have vertex 0 as its last
    // corner.
    const int n = mf->v4 ? 4 : 3;
    for (int j = 0; j < n; j++) {
      // Byte offset of a corner: face 2, corner 1 starts at (2 * 4 + 1) * 4 = 36.
      QKE_weight_paint_colour(corners[j], ob, weight_colour_band,
                              reinterpret_cast<MCol *>(colours + (size_t(i) * 4 + j) * 4));
    }
  }
  void *layer =
      CustomData_add_layer_of_type(&dm->faceData, CDWeightMCol, CD_ASSIGN, colours, dm->numFaces);
  /* A mesh that already has the layer keeps it; the new array stays ours. */
  if (layer != colours) {
    MEM_free_block(colours);
  }
}
