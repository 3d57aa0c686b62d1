/* Cloth fixtures: a cloth modifier on an object of a one-layer scene, and the meshes handed to
 * it (flat grids of quads or triangles, strands without faces). */
#pragma once

#include <vector>

#include "MOD_modifiertypes.h"
#include "MOD_simulation_hooks.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_cloth.h"
#include "QKE_customdata.h"
#include "QKE_modifier.h"
#include "QKE_ptcache.h"
#include "QVI_linklist.h"
#include "physics_test_scene.h"

/* nx x ny unit squares in the plane z = height, vertex (i, j) at index j * (nx + 1) + i; quads,
 * or two triangles per square (with the diagonal as an edge). */
inline DerivedMesh *cloth_test_grid(int nx, int ny, float height, bool quads = true)
{
  const int nverts = (nx + 1) * (ny + 1);
  const int nedges = nx * (ny + 1) + ny * (nx + 1) + (quads ? 0 : nx * ny);
  const int nfaces = nx * ny * (quads ? 1 : 2);
  DerivedMesh *dm = CDDM_new(nverts, nedges, nfaces);
  MVert *v = CDDM_vert_array(dm);
  MEdge *e = CDDM_edge_array(dm);
  MFace *f = CDDM_face_array(dm);
  auto at = [nx](int i, int j) { return j * (nx + 1) + i; };
  for (int j = 0; j <= ny; j++) {
    for (int i = 0; i <= nx; i++) {
      MVert &mv = v[at(i, j)];
      mv.co[0] = float(i);
      mv.co[1] = float(j);
      mv.co[2] = height;
    }
  }
  int ne = 0, nf = 0;
  for (int j = 0; j <= ny; j++) {
    for (int i = 0; i < nx; i++) {
      e[ne].v1 = at(i, j);
      e[ne++].v2 = at(i + 1, j);
    }
  }
  for (int j = 0; j < ny; j++) {
    for (int i = 0; i <= nx; i++) {
      e[ne].v1 = at(i, j);
      e[ne++].v2 = at(i, j + 1);
    }
  }
  for (int j = 0; j < ny; j++) {
    for (int i = 0; i < nx; i++) {
      const int a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
      if (quads) {
        f[nf++] = MFace{a, b, c, d, 0, 0, 0};
      }
      else {
        /* The triangles never put vertex 0 last, where it would read as "no fourth corner". */
        f[nf++] = MFace{b, c, a, 0, 0, 0, 0};
        f[nf++] = MFace{c, d, a, 0, 0, 0, 0};
        e[ne].v1 = a;
        e[ne++].v2 = c;
      }
    }
  }
  return dm;
}

/* A strand of n vertices along z, n - 1 edges, no faces. */
inline DerivedMesh *cloth_test_strand(int n)
{
  DerivedMesh *dm = CDDM_new(n, n - 1, 0);
  MVert *v = CDDM_vert_array(dm);
  MEdge *e = CDDM_edge_array(dm);
  for (int i = 0; i < n; i++) {
    v[i].co[2] = float(i);
    if (i + 1 < n) {
      e[i].v1 = i;
      e[i].v2 = i + 1;
    }
  }
  return dm;
}

/* Gives vertex i the weight weights[i] in group 0 (negative: not in the group). */
inline void cloth_test_weights(DerivedMesh *dm, const std::vector<float> &weights)
{
  MDeformVert *dv = static_cast<MDeformVert *>(
      DM_vert_layer_add(dm, CDMDeformVert, CD_ZEROED, nullptr));
  for (size_t i = 0; i < weights.size(); i++) {
    if (weights[i] < 0.0f) {
      continue;
    }
    dv[i].dw = MEM_calloc_array<MDeformWeight>(1, "test deform weight");
    dv[i].dw->def_nr = 0;
    dv[i].dw->weight = weights[i];
    dv[i].totweight = 1;
  }
}

/* A cloth modifier with its defaults on an object at the origin; the scene has gravity. */
struct ClothFixture {
  TestScene s;
  TestObject o;
  MOD_SimulationHooks saved_hooks = MOD_simulation_hooks;
  ClothModifierData *clmd = nullptr;
  ClothFixture()
  {
    MOD_simulation_hooks.cloth_settings_defaults = QKE_cloth_settings_defaults;
    MOD_simulation_hooks.cloth_modifier_step = QKE_cloth_modifier_step;
    MOD_simulation_hooks.cloth_free = cloth_free_modifier_extern;
    MOD_simulation_hooks.ptcache_duplicate_list = QKE_ptcache_duplicate_list;
    QKE_modifier_types_fill();
    s.add(o);
    s.scene.physics_settings.flag = 1;
    s.scene.physics_settings.gravity[2] = -9.81f;
    clmd = reinterpret_cast<ClothModifierData *>(QKE_modifier_create(MODIFIER_TYPE_CLOTH));
    clmd->modifier.scene = &s.scene;
  }
  ~ClothFixture()
  {
    QKE_modifier_destroy(&clmd->modifier);
    MOD_simulation_hooks = saved_hooks;
  }
  Cloth *cloth() const { return clmd->clothObject; }
  /* Builds the record from dm (released afterwards); the result of cloth_from_object. */
  int build(DerivedMesh *dm)
  {
    const int ok = cloth_from_object(&o.ob, clmd, dm);
    if (ok) {
      implicit_set_positions(clmd);
    }
    dm->release(dm);
    return ok;
  }
  int count_springs(int type) const
  {
    int n = 0;
    for (LinkNode *node = cloth()->springs; node; node = node->next) {
      n += static_cast<const ClothSpring *>(node->value)->spring_type == type ? 1 : 0;
    }
    return n;
  }
  /* Evaluates the modifier at frame on dm; the positions of the result. */
  std::vector<float> evaluate(int frame, DerivedMesh *dm)
  {
    s.scene.r.cfra = frame;
    DerivedMesh *result = QKE_cloth_modifier_step(clmd, &s.scene, &o.ob, dm, 0, 1);
    std::vector<float> co;
    for (int i = 0; i < result->numVerts; i++) {
      const MVert &v = CDDM_vert_array(result)[i];
      co.insert(co.end(), {v.co[0], v.co[1], v.co[2]});
    }
    if (result != dm) {
      result->release(result);
    }
    return co;
  }
};
