/* A hair system on a mesh object for particle edit tests. */
#pragma once

#include "ED_particle.h"
#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_depsgraph.h"
#include "QVI_listbase.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"

#include <array>
#include <cstring>
#include <vector>

/* A mesh object emitting hair from one quad of its evaluated mesh; the particles sit on no face,
 * so hair, object and texture space coincide. Strand p is rooted at roots[p] and goes up z. */
struct HairEdit {
  Scene scene{};
  ToolSettings ts{};
  Object ob{};
  Base base{};
  Mesh me{};
  ParticleSettings part{};
  ParticleSystem psys{};
  ParticleSystemModifierData psmd{};

  HairEdit(const std::vector<std::array<float, 3>> &roots, int keys)
  {
    scene.toolsettings = &ts;
    scene.basact = &base;
    scene.r.cfra = 1;
    base.object = &ob;
    ob.type = OB_MESH;
    ob.data = &me;
    ob.mode = OB_MODE_PARTICLE_EDIT;
    for (int i = 0; i < 4; i++) {
      ob.obmat[i][i] = 1.0f;
    }
    for (int i = 0; i < 3; i++) {
      ob.size[i] = 1.0f;
    }
    part.type = PART_HAIR;
    part.from = PART_FROM_FACE;
    psys.part = &part;
    psys.flag = PSYS_CURRENT | PSYS_HAIR_DONE;
    psmd.modifier.type = MODIFIER_TYPE_PARTICLE_SYSTEM;
    psmd.psys = &psys;
    psmd.dm = quad_mesh();
    QVI_list_push_back(&ob.particlesystem, &psys);
    QVI_list_push_back(&ob.modifiers, &psmd.modifier);
    const int n = int(roots.size());
    psys.totpart = n;
    psys.particles = MEM_calloc_array<ParticleData>(size_t(n), "test particles");
    for (int p = 0; p < n; p++) {
      ParticleData &pa = psys.particles[p];
      pa.num = pa.num_dmcache = -1;
      pa.totkey = keys;
      pa.hair = MEM_calloc_array<HairKey>(size_t(keys), "test hair");
      for (int k = 0; k < keys; k++) {
        std::memcpy(pa.hair[k].co, roots[size_t(p)].data(), sizeof(float[3]));
        pa.hair[k].co[2] += float(k);
        pa.hair[k].time = 100.0f * float(k) / float(keys - 1);
      }
    }
    ts.particle.selectmode = PE_SELECT_POINT;
  }
  ~HairEdit()
  {
    if (psys.edit) {
      PE_free_edit_data(psys.edit);
    }
    for (int p = 0; p < psys.totpart; p++) {
      MEM_free_block(psys.particles[p].hair);
    }
    if (psys.particles) {
      MEM_free_block(psys.particles);
    }
    psmd.dm->release(psmd.dm);
    if (me.bb) {
      MEM_free_block(me.bb); /* made by the texture-space lookups of the mirror */
    }
    if (scene.theDag) { /* made when an operator sorts the bases */
      dag_forest_free(scene.theDag);
      MEM_free_block(scene.theDag);
    }
  }
  static DerivedMesh *quad_mesh()
  {
    DerivedMesh *dm = CDDM_new(4, 0, 1);
    MVert *v = dm->vertArray(dm);
    const float co[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    for (int i = 0; i < 4; i++) {
      std::memcpy(v[i].co, co[i], sizeof(co[i]));
      v[i].no[2] = 32767;
    }
    dm->faceArray(dm)[0] = MFace{0, 1, 2, 3, 0, 0, 0};
    return dm;
  }
  PTCacheEdit *edit() { return PE_find_or_create_edit(&scene, &ob); }
  float *co(int p, int k) { return psys.particles[p].hair[k].co; }
};

