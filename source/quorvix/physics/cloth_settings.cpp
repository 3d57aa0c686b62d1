/* Defaults of a new cloth modifier's settings, the solver table and the advance of one frame. */
#include "QKE_cloth.h"

#include <cstring>

#include "QKE_DerivedMesh.h"
#include "QKE_effect.h"
#include "QKE_effectors.h"
#include "QVI_math_matrix.h"

#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "physics_types.h"

// A cloth's solver_type is an index into this table, so an entry's position is part of the stored
// settings. Reordering would switch existing cloths to another solver; a new one belongs at the
// end.
const ClothSolverType QKE_cloth_solvers[] = {
    {"Implicit", 0, implicit_init, implicit_solver_step, implicit_release},
};

// Missing settings select entry 0, while a type outside the table gives null, which callers must
// check. With one entry, type 0 is found and types 1 and -1 give null.
const ClothSolverType *QKE_cloth_solver_of(const ClothModifierData *clmd)
{
  const int type = clmd->sim_parms ? clmd->sim_parms->solver_type : 0;
  const int count = int(sizeof(QKE_cloth_solvers) / sizeof(QKE_cloth_solvers[0]));
  return type >= 0 && type < count ? &QKE_cloth_solvers[type] : nullptr;
}

void QKE_cloth_settings_defaults(ClothModifierData *clmd)
{
  ClothSimSettings *sim = clmd->sim_parms;
  ClothCollSettings *coll = clmd->coll_parms;
  if (sim) {
    sim->gravity[0] = 0.0f;
    sim->gravity[1] = 0.0f;
    sim->gravity[2] = -9.81f;
    sim->structural = sim->shear = 15.0f;
    sim->bending = 0.5f;
    sim->Cdis = 5.0f;
    sim->Cvi = 1.0f;
    sim->mass = 0.3f;
    sim->stepsPerFrame = 5;
    sim->flags = 0;
    sim->solver_type = 0;
    sim->preroll = 0;
    sim->maxspringlen = 10;
    sim->vgroup_mass = 0;
    sim->avg_spring_len = 0.0f;
    sim->presets = 2;
    sim->timescale = 1.0f;
    sim->reset = 0;
    sim->eff_force_scale = 1000.0f;
    sim->eff_wind_scale = 250.0f;
    sim->maxgoal = sim->goalspring = 1.0f;
    sim->mingoal = sim->defgoal = sim->goalfrict = sim->velocity_smooth = 0.0f;
    // Weights already present are kept, so resetting a modifier to its defaults neither leaks them
    // nor loses their values.
    if (!sim->effector_weights) {
      sim->effector_weights = QKE_effector_weights_create(nullptr);
    }
  }
  if (coll) {
    coll->self_friction = coll->friction = 5.0f;
    coll->loop_count = 2;
    coll->epsilon = 0.015f;
    coll->flags = CLOTH_COLL_ENABLED;
    coll->collision_list = nullptr;
    coll->self_loop_count = 1;
    coll->selfepsilon = 0.75f;
  }
}

// Returns what the solver returns, or 0 when no solver matches the settings.
int cloth_step(Object *ob, ClothModifierData *clmd, DerivedMesh *dm, int framenr)
{
  Cloth *cloth = clmd->clothObject;
  const MVert *mverts = dm->vertArray(dm);
  // The two counts can differ, so the smaller one bounds both arrays. With 100 cloth vertices and
  // 80 mesh vertices, the last 20 keep their earlier goal and step start.
  const unsigned int n = cloth->vertex_count < unsigned(dm->numVerts) ? cloth->vertex_count :
                                                                       unsigned(dm->numVerts);
  for (unsigned int i = 0; i < n; i++) {
    ClothVertex &v = cloth->vertices[i];
    // The old goal has to be saved before the transform below overwrites it, so that the solver
    // has both ends of the goal's motion over the frame.
    memcpy(v.previous_position, v.goal_position, sizeof(v.goal_position));
    memcpy(v.step_start, v.position, sizeof(v.position));
    QVI_m4_transform_point_to(v.goal_position, ob->obmat, mverts[i].co);
  }
  ListBase *effectors =
      QKE_effectors_begin(clmd->modifier.scene, ob, nullptr, clmd->sim_parms->effector_weights);
  int result = 0;
  const ClothSolverType *solver = QKE_cloth_solver_of(clmd);
  if (solver && solver->solver) {
    result = solver->solver(ob, float(framenr), clmd, effectors);
  }
  // Runs whether or not a solver was found; an early return above would leave the effector list
  // unreleased.
  QKE_effectors_end(&effectors);
  return result;
}
