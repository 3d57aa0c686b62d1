/* Stand-ins for what the fuzz target and its seed writer need of subsystems they do not link:
 * bare modifier type records (names, settings struct names and sizes; none of these types owns
 * data) and the rigging and animation kernels' names of constraint, pose-solver and F-curve
 * modifier settings. With them the seeds' modifiers, constraints and F-curve modifiers are
 * stored and read back, so the reader's rules for them are fuzzed too. */
#pragma once

#include "../tests/anim_builders.h"
#include "anim_io.h"
#include "pose_io.h"

#include "QKE_modifier.h"

#include "constraint_types.h"
#include "modifier_types.h"
#include "pose_types.h"

#include <cstdio>

/* The modifier types of the session, as bare records: the writer stores a modifier only when
 * its type is registered (the modifier subsystem is not built yet). */
inline void qvo_fuzz_register_modifier_types()
{
  static const struct {
    int type;
    const char *name;
    const char *struct_name;
    int size;
  } rows[] = {
      {MODIFIER_TYPE_SUBSURF, "Subsurf", "SubsurfModifierData", sizeof(SubsurfModifierData)},
      {MODIFIER_TYPE_WAVE, "Wave", "WaveModifierData", sizeof(WaveModifierData)},
      {MODIFIER_TYPE_BUILD, "Build", "BuildModifierData", sizeof(BuildModifierData)},
      {MODIFIER_TYPE_PARTICLE_SYSTEM, "ParticleSystem", "ParticleSystemModifierData",
       sizeof(ParticleSystemModifierData)},
  };
  static ModifierTypeRecord records[sizeof(rows) / sizeof(rows[0])];
  for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); i++) {
    ModifierTypeRecord &mti = records[i];
    std::snprintf(mti.name, sizeof(mti.name), "%s", rows[i].name);
    std::snprintf(mti.structName, sizeof(mti.structName), "%s", rows[i].struct_name);
    mti.structSize = rows[i].size;
    QKE_modifier_type_register(rows[i].type, &mti);
  }
}

/* The settings structs of the session's constraints and pose solver, which the rigging kernel
 * (not built yet) names. */
inline void qvo_fuzz_set_rigging_hooks()
{
  QVO_rigging_hooks.constraint_data_struct = [](const bConstraint *con) -> const char * {
    switch (con->type) {
    case CONSTRAINT_TYPE_LOCLIKE:
      return "bLocateLikeConstraint";
    case CONSTRAINT_TYPE_MINMAX:
      return "bMinMaxConstraint";
    default:
      return nullptr;
    }
  };
  /* The animation kernel names the settings records of F-curve modifiers. */
  QVO_anim_io_hooks.fmodifier_data_struct = qvo_anim_test::fmodifier_struct;
  QVO_rigging_hooks.pose_ikparam_struct = [](const bPose *pose) -> const char * {
    return pose->iksolver == IKSOLVER_TASKSPACE ? "bTaskspace" : nullptr;
  };
}

