/* Texture coordinates of vertices for the texture-driven deformers (Displace, Wave): local,
 * global, in a map object's space, or from a UV layer. */
#include "MOD_util.h"
#include "mod_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "texture_types.h"
#include "image_types.h"

// Writes count coordinates to texco. A mapping whose source is absent falls back to local, that
// is, to the plain positions. UV mode reads the faces of dm and ignores positions; the global and
// object modes need ob.
void mod_texture_coords(int texmapping, Object *map_object, const char *uvlayer_name, Object *ob,
                        DerivedMesh *dm, const float (*positions)[3], float (*texco)[3],
                        int count)
{
  int mode = texmapping;
  if (mode == MOD_TEXMAP_OBJECT) {
    if (map_object) {
      // The inverse is refreshed in the map object itself and used by the loop at the end.
      QVI_m4_invert(map_object->imat, map_object->obmat);
    } else {
      mode = MOD_TEXMAP_LOCAL;
    }
  } else if (mode == MOD_TEXMAP_UV && (!dm || !CustomData_has_layer_type(&dm->faceData, CDMTFace))) {
    mode = MOD_TEXMAP_LOCAL;
  }
  if (mode == MOD_TEXMAP_UV) {
    char name[32];
    QKE_modifier_uv_layer_name(&dm->faceData, uvlayer_name, name);
    const MTFace *tf =
        static_cast<const MTFace *>(CustomData_named_layer_data(&dm->faceData, CDMTFace, name));
    /* Vertices no face uses stay at the corner of the UV square. */
    for (int i = 0; i < count; i++) {
      texco[i][0] = -1.0f;
      texco[i][1] = -1.0f;
      texco[i][2] = 0.0f;
    }
    const int numFaces = dm->faceCount(dm);
    // Marks vertices that already have a coordinate: where faces disagree at a seam, the first
    // face in order wins. Without the layer or this array, all vertices keep the -1, -1 set above.
    char *done = static_cast<char *>(
        MEM_alloc_block_zeroed(size_t(count > 0 ? count : 1), "get_texture_coords done"));
    if (!tf || !done) {
      mod_free(done);
      return;
    }
    for (int f = 0; f < numFaces; f++) {
      MFace mf;
      dm->copyFace(dm, f, &mf);
      const unsigned int corners[4] = {unsigned(mf.v1), unsigned(mf.v2), unsigned(mf.v3),
                                      unsigned(mf.v4)};
      const int n = mf.v4 ? 4 : 3;
      for (int c = 0; c < n; c++) {
        const unsigned int v = corners[c];
        // The unsigned comparison also turns away negative indices, so corners outside texco are
        // skipped.
        if (v < unsigned(count) && !done[v]) {
          /* 0..1 becomes -1..1. */
          texco[v][0] = tf[f].uv[c][0] * 2.0f - 1.0f;
          texco[v][1] = tf[f].uv[c][1] * 2.0f - 1.0f;
          texco[v][2] = 0.0f;
          done[v] = 1;
        }
      }
    }
    mod_free(done);
    return;
  }
  for (int i = 0; i < count; i++) {
    QVI_v3_copy(texco[i], positions[i]);
    if (mode == MOD_TEXMAP_GLOBAL || mode == MOD_TEXMAP_OBJECT) {
      // Object mapping takes two steps, from ob's space to world space and from there into the map
      // object's space.
      QVI_m4_transform_point(ob->obmat, texco[i]);
    }
    if (mode == MOD_TEXMAP_OBJECT) {
      QVI_m4_transform_point(map_object->imat, texco[i]);
    }
  }
}

// Returns 1 and the first matching weight, or 0 with *weight untouched, so a caller can tell a
// weight of 0 from a vertex outside the group.
int mod_vertex_group_weight(const MDeformVert *dvert, int group, float *weight)
{
  for (int j = 0; j < dvert->totweight; j++) {
    if (dvert->dw[j].def_nr == group) {
      *weight = dvert->dw[j].weight;
      return 1;
    }
  }
  return 0;
}

// Plugin textures count as changing whatever they do; of the images, only sequences and movies do.
// No texture gives 0.
int mod_texture_time_dependent(const Tex *tex)
{
  if (!tex) {
    return 0;
  }
  if (tex->plugin) {
    return 1;
  }
  return tex->ima && (tex->ima->source == IMA_SRC_SEQUENCE || tex->ima->source == IMA_SRC_MOVIE);
}
