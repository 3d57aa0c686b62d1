/* Grid distribution and the element cache of a distribution. */
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_customdata.h"
#include "QKE_particle_distribute.h"
#include "QKE_particle_emitter.h"
#include "QVI_linklist.h"
#include "QVI_math_geom.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "particle_types.h"

// Gives each cell of a cube of cells over the mesh bounds one particle, then decides which cells
// exist by shooting axis-aligned rows at the faces. Every cell starts as PARS_UNEXIST; surface
// emission clears the flag where a row hits, while volume emission first counts hits in hair_index
// and then clears it by parity. The element cache is a separate, later step: it maps the
// undeformed element a particle sits on to one of the derived mesh and keeps the result in
// num_dmcache. Both write into psys->particles, which must already be allocated.
void QKE_particles_distribute_grid(DerivedMesh *dm, ParticleSystem *psys)
{
  const ParticleSettings *part = psys->part;
  const int res = part->grid_res;
  const int64_t cells = int64_t(res) * res * res;
  if (res <= 0 || !psys->particles || dm->numVerts <= 0) {
    return;
  }
  // The count is compared in 64 bits because the cube of res soon leaves int: a res of 1291 gives
  // 2151685171. The loops below write all res cubed entries, so a shorter array has to be refused
  // here.
  if (int64_t(psys->totpart) < cells) {
    fprintf(stderr, "Particle distribution error: %s has %d particles for a grid of %lld cells\n",
            psys->name, psys->totpart, (long long)cells);
    return;
  }
  const MVert *mvert = dm->vertArray(dm);
  float min[3], max[3];
  for (int k = 0; k < 3; k++) {
    min[k] = max[k] = mvert[0].co[k];
  }
  for (int v = 1; v < dm->numVerts; v++) {
    for (int k = 0; k < 3; k++) {
      min[k] = std::fmin(min[k], mvert[v].co[k]);
      max[k] = std::fmax(max[k], mvert[v].co[k]);
    }
  }
  float delta[3];
  for (int k = 0; k < 3; k++) {
    delta[k] = max[k] - min[k];
  }
  const int axis = delta[0] >= delta[1] ? 0 : (delta[1] >= delta[2] ? 1 : 2);
  const float d = delta[axis] / float(res);
  // Cells are cubes of side d, so the other axes need fewer of them: extents of 4, 2 and 1 with
  // res 4 give d = 1 and sizes 4, 2 and 1. The cap at res keeps an index from running into the
  // next row of the cube.
  int size[3];
  for (int k = 0; k < 3; k++) {
    /* A flat mesh has no cells across its flat side. */
    size[k] = k == axis ? res : (d > 0.0f ? int(std::ceil(delta[k] / d)) : 0);
    size[k] = size[k] > res ? res : size[k];
  }
  for (int i = 0; i < res; i++) {
    for (int j = 0; j < res; j++) {
      for (int k = 0; k < res; k++) {
        ParticleData *pa = psys->particles + (int64_t(i) * res + j) * res + k;
        // The position is the cell's centre: with min 0 and d 1 the centres lie at 0.5, 1.5, 2.5
        // and so on.
        pa->fuv[0] = min[0] + d / 2.0f + float(i) * d;
        pa->fuv[1] = min[1] + d / 2.0f + float(j) * d;
        pa->fuv[2] = min[2] + d / 2.0f + float(k) * d;
        pa->flag |= PARS_UNEXIST;
        pa->hair_index = 0; /* counts the surface crossings of volume rows */
      }
    }
  }
  const MFace *mface = dm->faceArray(dm);
  const bool volume = part->from == PART_FROM_VOLUME;
  // Entry a holds the steps through the particle array along axis a and then along a1 and a2, in
  // that order, so one loop body can walk rows in all three directions.
  const int64_t strides[3][3] = {{int64_t(res) * res, res, 1},
                                 {res, 1, int64_t(res) * res},
                                 {1, int64_t(res) * res, res}};
  // Surfaces are probed along all three axes, since a face parallel to one set of rows is missed
  // by it. Volumes use X rows only, because parity has a meaning only along a single direction.
  for (int a = 0; a < (volume ? 1 : 3); a++) {
    const int a1 = (a + 1) % 3, a2 = (a + 2) % 3;
    const int64_t *stride = strides[a];
    for (int i1 = 0; i1 < size[a1]; i1++) {
      for (int i2 = 0; i2 < size[a2]; i2++) {
        ParticleData *row = psys->particles + i1 * stride[1] + i2 * stride[2];
        float co1[3] = {row->fuv[0], row->fuv[1], row->fuv[2]};
        // The row starts at a cell centre, so going back half a cell reaches the lower bound. The
        // extra 0.001 of a cell at both ends keeps faces lying exactly on the bounds inside the
        // segment.
        co1[a] -= d / 2.0f + 0.001f * d;
        float co2[3] = {co1[0], co1[1], co1[2]};
        co2[a] += delta[a] + 0.002f * d;
        for (int f = 0; f < dm->numFaces; f++) {
          const MFace &mf = mface[f];
          auto touch = [&](float lambda) {
            // Lambda runs from 0 to 1 along the row, so 0.6 on a row of 4 cells gives 2.4 and hits
            // cell 2.
            const int cell = int(lambda * float(size[a]));
            if (cell < 0 || cell >= size[a]) {
              return;
            }
            ParticleData *pa = row + cell * stride[0];
            if (volume) {
              pa->hair_index++;
            }
            else {
              pa->flag &= ~PARS_UNEXIST;
            }
          };
          /* A row through a quad's diagonal hits both its triangles: one crossing, not two,
           * or the inside of a volume would flip back. */
          float lambda;
          if (QVI_v3_axial_segment_tri_intersect(a, co1, co2, mvert[mf.v2].co, mvert[mf.v3].co,
                                                 mvert[mf.v1].co, &lambda)) {
            touch(lambda);
          }
          else if (mf.v4 && QVI_v3_axial_segment_tri_intersect(a, co1, co2, mvert[mf.v4].co,
                                                               mvert[mf.v1].co, mvert[mf.v3].co,
                                                               &lambda)) {
            touch(lambda);
          }
        }
        if (volume) {
          /* Inside between an odd and the next crossing along the row. */
          int inside = row->hair_index % 2;
          // An odd first cell is already carried by inside, so its count is made even to keep it
          // from flipping the state twice. Counts 1, 0, 0, 1 become 2, 0, 0, 1: all four cells
          // exist, and the row is outside again after the last.
          if (row->hair_index % 2) {
            row->hair_index++;
          }
          for (int i = 0; i < size[0]; i++) {
            ParticleData *pa = row + i * stride[0];
            if (inside || (pa->hair_index % 2)) {
              pa->flag &= ~PARS_UNEXIST;
            }
            inside = (inside + pa->hair_index) % 2;
          }
        }
      }
    }
  }
  // Only the cells within size are flipped; the rest of the cube stays nonexistent.
  if (part->flag & PART_GRID_INVERT) {
    for (int i = 0; i < size[0]; i++) {
      for (int j = 0; j < size[1]; j++) {
        for (int k = 0; k < size[2]; k++) {
          psys->particles[(int64_t(i) * res + j) * res + k].flag ^= PARS_UNEXIST;
        }
      }
    }
  }
}

void QKE_particle_element_cache_calc(Object *ob, DerivedMesh *dm, ParticleSystem *psys)
{
  if (!psys || !psys->particles || !dm) {
    return;
  }
  const int from = psys->part ? psys->part->from : PART_FROM_FACE;
  if (dm->topologyUnchanged) {
    // With the topology unchanged pa->num already indexes the derived mesh, so no mapping is
    // needed.
    for (int p = 0; p < psys->totpart; p++) {
      psys->particles[p].num_dmcache = DMCACHE_NOTFOUND;
    }
    return;
  }
  const bool faces = from != PART_FROM_VERT;
  const Mesh *me = ob && ob->type == OB_MESH ? static_cast<const Mesh *>(ob->data) : nullptr;
  const int totorig = me ? (faces ? me->totface : me->totvert) : 0;
  const int totelem = faces ? dm->numFaces : dm->numVerts;
  const int *origindex = static_cast<const int *>(faces ? dm->faceLayerArray(dm, CDOrigIndex) :
                                                          dm->vertLayerArray(dm, CDOrigIndex));
  LinkNode *nodes = nullptr;
  LinkNode **heads = nullptr;
  if (origindex && totorig > 0 && totelem > 0) {
    nodes = MEM_calloc_array<LinkNode>(size_t(totelem), "psys node elems");
    heads = MEM_calloc_array<LinkNode *>(size_t(totorig), "psys node array");
    if (!nodes || !heads) {
      fprintf(stderr, "particle system %s: no memory for its element cache\n", psys->name);
    }
    else {
      /* Each derived element joins the list of its undeformed one, newest first. */
      for (int i = 0; i < totelem; i++) {
        const int orig = origindex[i];
        if (orig >= 0 && orig < totorig) {
          // The index itself is stored in the pointer, not an address. Element 0 is therefore
          // stored as null, and only the node pointer tells whether a list is empty.
          nodes[i].value = reinterpret_cast<void *>(intptr_t(i));
          nodes[i].next = heads[orig];
          heads[orig] = nodes + i;
        }
      }
    }
  }
  for (int p = 0; p < psys->totpart; p++) {
    ParticleData *pa = psys->particles + p;
    LinkNode *list = heads && pa->num >= 0 && pa->num < totorig ? heads[pa->num] : nullptr;
    if (!faces) {
      // The list head is the highest derived index: with origindex 0, 0, 1 a particle on vertex 0
      // gets 1.
      pa->num_dmcache = list ? int(intptr_t(list->value)) : DMCACHE_NOTFOUND;
    }
    else {
      pa->num_dmcache = QKE_particle_dm_face_lookup(ob, dm, pa->num, pa->fuv, list);
    }
  }
  if (nodes) {
    MEM_free_block(nodes);
  }
  if (heads) {
    MEM_free_block(heads);
  }
}
