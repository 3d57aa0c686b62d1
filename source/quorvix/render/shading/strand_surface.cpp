/* The emitter surfaces of strands (vertex positions of this and the neighbouring frames, with
 * the occlusion values filled later) and the bounding boxes of strand runs. */
#include "strand.h"

#include "RE_database.h"
#include "RE_render_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "meshdata_types.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

// The counts belong to the key along with object, dupli parent and index: a mesh whose size
// changed gets a new surface rather than overrunning the arrays of the old one.
static StrandSurface *ss_find(RenderSession *re, const ObjectRen *obr, int totvert, int totface)
{
  for (StrandSurface *mesh = static_cast<StrandSurface *>(re->strand_surfaces.first); mesh;
       mesh = mesh->next) {
    if (mesh->object->object == obr->object && mesh->object->dupli_parent == obr->dupli_parent &&
        mesh->object->index == obr->index && mesh->vertex_count == totvert &&
        mesh->face_count == totface) {
      return mesh;
    }
  }
  return nullptr;
}

// One surface gathers up to three position arrays, filled by calls with different time offsets: -1
// fills prev_co, 1 fills next_co, and other values fill co. The surface belongs to the session
// list until strand_surfaces_free.
StrandSurface *strand_surface_cache(RenderSession *re, ObjectRen *obr, DerivedMesh *dm,
                                    const float mat[4][4], int timeoffset)
{
  const int totvert = dm->numVerts, totface = dm->numFaces;
  StrandSurface *mesh = ss_find(re, obr, totvert, totface);
  if (!mesh) {
    mesh = MEM_calloc_struct<StrandSurface>("StrandSurface");
    // A private copy is kept as the key that ss_find compares, so it does not depend on how long
    // obr lives. The copy is shallow.
    mesh->object = MEM_calloc_struct<ObjectRen>("StrandSurface object");
    *mesh->object = *obr;
    mesh->vertex_count = totvert;
    mesh->face_count = totface;
    mesh->faces = MEM_calloc_array<int[4]>(size_t(totface), "StrandSurfFaces");
    mesh->ao = MEM_calloc_array<float[3]>(size_t(totvert), "StrandSurfAO");
    mesh->env = MEM_calloc_array<float[3]>(size_t(totvert), "StrandSurfEnv");
    mesh->indirect = MEM_calloc_array<float[3]>(size_t(totvert), "StrandSurfIndirect");
    QVI_list_push_back(&re->strand_surfaces, mesh);
  }
  float(**co)[3] = timeoffset == -1 ? &mesh->prev_co
                   : timeoffset == 1 ? &mesh->next_co
                                     : &mesh->co;
  // Positions already there for this time are returned as they are, without looking at dm or mat
  // again.
  if (*co) {
    return mesh;
  }
  *co = MEM_calloc_array<float[3]>(size_t(totvert), "StrandSurfCo");
  const MVert *mvert = dm->vertArray(dm);
  for (int a = 0; a < totvert; a++) {
    QVI_m4_transform_point_to((*co)[a], mat, mvert[a].co);
  }
  const MFace *mface = dm->faceArray(dm);
  // The indices are written again for each newly filled time, so they come from the mesh filled
  // last.
  for (int a = 0; a < totface; a++) {
    mesh->faces[a][0] = int(mface[a].v1);
    mesh->faces[a][1] = int(mface[a].v2);
    mesh->faces[a][2] = int(mface[a].v3);
    mesh->faces[a][3] = int(mface[a].v4);
  }
  return mesh;
}

void strand_surfaces_free(RenderSession *re)
{
  StrandSurface *mesh = static_cast<StrandSurface *>(re->strand_surfaces.first);
  while (mesh) {
    StrandSurface *next = mesh->next;
    for (void *block : {static_cast<void *>(mesh->co), static_cast<void *>(mesh->prev_co),
                        static_cast<void *>(mesh->next_co), static_cast<void *>(mesh->ao),
                        static_cast<void *>(mesh->env), static_cast<void *>(mesh->indirect),
                        static_cast<void *>(mesh->faces), static_cast<void *>(mesh->object)}) {
      // prev_co and next_co stay null when their frame was never asked for.
      if (block) {
        MEM_free_block(block);
      }
    }
    MEM_free_block(mesh);
    mesh = next;
  }
  re->strand_surfaces.first = re->strand_surfaces.last = nullptr;
}

// Only widens min and max, so the caller sets them up first; a strand with no vertices leaves them
// alone.
void strand_bounds_extend(const RenderStrand *strand, float min[3], float max[3])
{
  for (int a = 0; a < strand->totvert; a++) {
    QVI_v3_minmax(min, max, strand->verts[a].co);
  }
}

// bbox takes the three minima, then the three maxima. bound->end is exclusive, so an empty run, or
// a null object, gives the inverted box FLT_MAX to -FLT_MAX.
void strand_bound_box(StrandBuffer *strandbuf, StrandBound *bound, float bbox[6])
{
  float min[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, max[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  ObjectRen *obr = strandbuf->object_ren;
  for (int i = bound->start; obr && i < bound->end; i++) {
    strand_bounds_extend(findOrAddStrand(obr, i), min, max);
  }
  std::copy(min, min + 3, bbox);
  std::copy(max, max + 3, bbox + 3);
}
