/* Smoke and fluid settings through the data-access layer with the kernel behind its slots: the
 * smoke type swaps the settings records and the draw type, the fluid type keeps one particle
 * system of fluid particles on a particle object, and the domain's memory estimate measures the
 * object in world space. */
#include "physics_test_emitter.h"

#include <cstring>
#include <string>

#include "MOD_fluidsim.h"
#include "QKE_depsgraph.h"
#include "QKE_modifier.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_notifier.h"

#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"

// The definition has to keep this exact signature, since the declaration here is written by hand
// and no header ties the two together.
void QKE_physics_object_hooks_install(void);

namespace {

// Adds the RNA runtime, the physics object hooks and an empty notifier record to the base fixture.
// The scene s, the object ob and the emitter's modifier psmd are inherited from there.
class SimulationSettingsAccess : public Simulation {
 protected:

  void SetUp() override
  {
    Simulation::SetUp();
    RNA_init();
    QKE_physics_object_hooks_install();
    // Cleared last, so that a test which reads record 0 gets a notifier it caused and not one left
    // by the setup.
    RNA_notifier_record_clear();
  }
  void TearDown() override
  {
    // A test may end without a dependency graph. If there is one, its contents go before its
    // block, and the pointer is nulled so that the base teardown does not meet freed memory.
    if (s.scene.theDag) {
      dag_forest_free(s.scene.theDag);
      MEM_free_block(s.scene.theDag);
      s.scene.theDag = nullptr;
    }
    RNA_shutdown();
    Simulation::TearDown();
  }

  // Appends before making the name unique, because uniqueness is judged against the object's own
  // list. Callers cast the result to the concrete modifier struct, which relies on ModifierData
  // being its first member.
  ModifierData *add_modifier(int type)
  {
    ModifierData *md = QKE_modifier_create(type);
    QVI_list_push_back(&ob->modifiers, md);
    QKE_modifier_make_name_unique(&ob->modifiers, md);
    return md;
  }

  /* Sets an enum through the runtime and runs its update, as the interface does. */
  void set_enum(PointerRNA *ptr, const char *name, const char *identifier)
  {
    PropertyRNA *prop = RNA_struct_lookup_property(ptr, name);
    // A failed ASSERT leaves this helper, not the calling test, which then goes on with the old
    // value.
    ASSERT_NE(prop, nullptr) << name;
    int value = 0;
    ASSERT_TRUE(RNA_property_enum_value_by_identifier(nullptr, ptr, prop, identifier, &value))
        << identifier;
    RNA_property_enum_write(ptr, prop, value);
    RNA_property_update_with_main(QKE_globals.main, &s.scene, ptr, prop);
  }

  // Counts the systems whose settings are of the fluid type. A system without settings adds 0.
  int fluid_systems() const
  {
    int n = 0;
    for (auto *p = static_cast<ParticleSystem *>(ob->particlesystem.first); p; p = p->next) {
      n += p->part && p->part->type == PART_FLUID;
    }
    return n;
  }
  // Compares whole names, so "FluidParticleSystem" does not count "FluidParticleSystem.001". The
  // fluid test needs the two told apart.
  int modifiers_named(const char *name) const
  {
    int n = 0;
    for (auto *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
      n += strcmp(md->name, name) == 0;
    }
    return n;
  }
};

TEST_F(SimulationSettingsAccess, SmokeTypeSwapsTheSettingsAndTheDrawType)
{
  auto *smd = reinterpret_cast<SmokeModifierData *>(add_modifier(MODIFIER_TYPE_SMOKE));
  PointerRNA ptr;
  RNA_pointer_make(&ob->id, RNA_struct_find("Modifier"), smd, &ptr);

  set_enum(&ptr, "smoke_type", "TYPE_DOMAIN");
  ASSERT_NE(smd->domain, nullptr);
  EXPECT_EQ(ob->dt, OB_WIRE);
  // A reference to the live record, not a copy: it must not be read after the change to TYPE_FLOW
  // below, which leaves smd->domain null.
  const SmokeDomainSettings &d = *smd->domain;
  EXPECT_EQ(d.smd, smd);
  EXPECT_EQ(d.maxres, 32);
  EXPECT_EQ(d.amplify, 1);
  EXPECT_FLOAT_EQ(d.alpha, -0.001f);
  EXPECT_FLOAT_EQ(d.beta, 0.1f);
  EXPECT_EQ(d.flags, 8);
  EXPECT_EQ(d.diss_speed, 5);
  EXPECT_NE(d.effector_weights, nullptr);
  // The two caches have separate lists, and the active cache is the head of its own list.
  for (int i = 0; i < 2; i++) {
    ASSERT_NE(d.point_cache[i], nullptr);
    EXPECT_EQ(d.point_cache[i], d.ptcaches[i].first);
    EXPECT_EQ(d.point_cache[i]->flag, PTCACHE_DISK_CACHE);
    EXPECT_EQ(d.point_cache[i]->step, 1);
  }
  EXPECT_STREQ(RNA_struct_identifier_get(RNA_pointer_get(&ptr, "domain_settings").type),
               "SmokeDomainSettings");
  ASSERT_GE(RNA_notifier_record_count(), 1);
  EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x05160000u);

  /* Domain again: the settings and the draw type stay as they are. */
  smd->domain->maxres = 64;
  // A value that no type change in this test sets. Together with maxres 64, where the default is
  // 32, it would expose a second run of the swap.
  ob->dt = OB_SOLID;
  set_enum(&ptr, "smoke_type", "TYPE_DOMAIN");
  ASSERT_NE(smd->domain, nullptr);
  EXPECT_EQ(smd->domain->maxres, 64);
  EXPECT_EQ(ob->dt, OB_SOLID);

  set_enum(&ptr, "smoke_type", "TYPE_FLOW");
  EXPECT_EQ(smd->domain, nullptr);
  ASSERT_NE(smd->flow, nullptr);
  EXPECT_FLOAT_EQ(smd->flow->density, 1.0f);
  EXPECT_FLOAT_EQ(smd->flow->temp, 1.0f);
  EXPECT_EQ(ob->dt, OB_TEXTURE);

  // The earlier 64 went with the old domain record, so coming back yields the default 32 again.
  set_enum(&ptr, "smoke_type", "TYPE_DOMAIN");
  ASSERT_NE(smd->domain, nullptr);
  EXPECT_EQ(smd->flow, nullptr);
  EXPECT_EQ(smd->domain->maxres, 32) << "fresh domain settings";
  EXPECT_EQ(ob->dt, OB_WIRE);

  set_enum(&ptr, "smoke_type", "TYPE_COLL");
  EXPECT_EQ(smd->domain, nullptr);
  ASSERT_NE(smd->coll, nullptr);
  EXPECT_EQ(smd->coll->smd, smd);

  // NONE leaves all three records null and ends on the same draw type as a flow.
  set_enum(&ptr, "smoke_type", "NONE");
  EXPECT_EQ(smd->domain, nullptr);
  EXPECT_EQ(smd->flow, nullptr);
  EXPECT_EQ(smd->coll, nullptr);
  EXPECT_EQ(ob->dt, OB_TEXTURE);
}

// Adds a fluid modifier whose settings start zeroed, and a pointer to them obtained through the
// modifier's "settings" property.
class FluidSettingsAccess : public SimulationSettingsAccess {
 protected:
  FluidsimModifierData *fmd = nullptr;
  FluidsimSettings *fss = nullptr;
  PointerRNA ptr = {};

  void SetUp() override
  {
    SimulationSettingsAccess::SetUp();
    fmd = reinterpret_cast<FluidsimModifierData *>(add_modifier(MODIFIER_TYPE_FLUIDSIM));
    /* Zeroed settings instead of the new modifier's defaults. */
    QKE_fluidsim_settings_free(fmd);
    fss = MEM_calloc_struct<FluidsimSettings>("FluidsimSettings");
    // The zeroed record replaces the freed one, so its link back to the modifier has to be set by
    // hand.
    fss->fmd = fmd;
    // The bits of 0x1200 are a marker beside the type value 1. Enum writes must replace the low
    // byte alone: PARTICLE gives 0x1200 | 64 and DOMAIN gives 0x1200 | 2.
    fss->type = 0x1200 | 1;
    fmd->fss = fss;
    PointerRNA mod;
    RNA_pointer_make(&ob->id, RNA_struct_find("Modifier"), fmd, &mod);
    ptr = RNA_pointer_get(&mod, "settings");
  }
};

TEST_F(FluidSettingsAccess, ParticleTypeKeepsOneFluidSystemUntilTheTypeChanges)
{
  /* The emitter's modifier takes the name first: the new one is made unique. */
  QVI_str_copy_bounded(psmd->modifier.name, "FluidParticleSystem", sizeof(psmd->modifier.name));
  fss->flag = 0x1 | 0x2;
  // Baseline count, because the emitter already has a particle system on this object.
  const int systems = QVI_list_count(&ob->particlesystem);

  set_enum(&ptr, "type", "PARTICLE");
  // Choosing the same type again must not add a second system.
  set_enum(&ptr, "type", "PARTICLE");
  EXPECT_EQ(fluid_systems(), 1);
  EXPECT_EQ(QVI_list_count(&ob->particlesystem), systems + 1);
  EXPECT_EQ(modifiers_named("FluidParticleSystem.001"), 1);
  EXPECT_EQ(fss->type, 0x1200 | 64) << "the high byte stays";
  EXPECT_EQ(fss->flag, 0x2) << "reverse frames cleared";
  // The pointer keeps the struct type it had when it was obtained. Making a new pointer to the
  // same data picks the refined type for the current setting, as the next check shows.
  EXPECT_STREQ(RNA_struct_identifier_get(ptr.type), "FluidSettings");
  PointerRNA refined;
  RNA_pointer_make(&ob->id, RNA_struct_find("FluidSettings"), fss, &refined);
  EXPECT_STREQ(RNA_struct_identifier_get(refined.type), "ParticleFluidSettings");

  auto *fluid = static_cast<ParticleSystem *>(ob->particlesystem.last);
  // Held apart from the system, because the change to DOMAIN removes the system while the settings
  // are still read afterwards with a user count of 0.
  ParticleSettings *settings = fluid->part;
  ASSERT_EQ(settings->type, PART_FLUID);
  // Skips the two-character type code of the ID name and tests for a prefix, so a numbered suffix
  // is accepted.
  EXPECT_EQ(std::string(settings->id.name + 2).rfind("ParticleSettings", 0), 0u);
  EXPECT_EQ(settings->id.us, 1);
  EXPECT_TRUE(fluid->flag & 0x10);
  ASSERT_NE(fluid->pointcache, nullptr);
  EXPECT_EQ(fluid->pointcache, fluid->ptcaches.first);
  ParticleSystemModifierData *made = QKE_particlesystem_modifier(ob, fluid);
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->modifier.name, "FluidParticleSystem.001");

  set_enum(&ptr, "type", "DOMAIN");
  EXPECT_EQ(fluid_systems(), 0);
  EXPECT_EQ(QVI_list_count(&ob->particlesystem), systems);
  EXPECT_EQ(modifiers_named("FluidParticleSystem.001"), 0);
  EXPECT_EQ(modifiers_named("FluidParticleSystem"), 1) << "the emitter's own stays";
  EXPECT_EQ(settings->id.us, 0) << "the settings lose the system's user";
  EXPECT_EQ(fss->type, 0x1200 | 2);

  // Posing as a lattice blocks the creation of the system. The mesh type is put back before the
  // teardown.
  ob->type = OB_LATTICE;
  set_enum(&ptr, "type", "PARTICLE");
  EXPECT_EQ(fluid_systems(), 0) << "only a mesh gets fluid particles";
  ob->type = OB_MESH;
}

TEST_F(FluidSettingsAccess, VectorsClampAndTheNoVectorsByteReadsBothWays)
{
  set_enum(&ptr, "type", "DOMAIN");
  // Made after the type is set, so that it refines to the domain's struct, where gravity is found.
  PointerRNA domain;
  RNA_pointer_make(&ob->id, RNA_struct_find("FluidSettings"), fss, &domain);
  const float gravity[3] = {0.0f, 0.0f, -2000.0f};
  RNA_float_set_array(&domain, "gravity", gravity);
  // Components are clamped separately: -2000 stops at -1000.1 while x stays 0.
  EXPECT_FLOAT_EQ(fss->gravz, -1000.1f);
  EXPECT_FLOAT_EQ(fss->gravx, 0.0f);

  fss->domainNovecgen = 0;
  // The property is the inverse of the stored byte: 0 reads as true, and writing false stores 1.
  EXPECT_TRUE(RNA_boolean_get(&domain, "generate_speed_vectors"));
  RNA_boolean_set(&domain, "generate_speed_vectors", false);
  EXPECT_EQ(fss->domainNovecgen, 1);

  set_enum(&domain, "type", "INFLOW");
  PointerRNA inflow;
  RNA_pointer_make(&ob->id, RNA_struct_find("FluidSettings"), fss, &inflow);
  // The byte is still 1 from the write above, and the inflow property reads it without inverting
  // it.
  EXPECT_TRUE(RNA_boolean_get(&inflow, "export_animated_mesh")) << "same byte, plain reading";
  const float velocity[3] = {5000.0f, -3.0f, 0.5f};
  RNA_float_set_array(&inflow, "inflow_velocity", velocity);
  EXPECT_FLOAT_EQ(fss->iniVelx, 1000.1f);
  EXPECT_FLOAT_EQ(fss->iniVely, -3.0f);

  // Goes through the older domain pointer, which keeps its type although the settings are now an
  // inflow.
  RNA_enum_set(&domain, "slip_type", 1024);
  fss->typeFlags |= 0x1000;
  EXPECT_EQ(RNA_enum_get(&domain, "slip_type"), 1024);
  // The new choice replaces 1024 instead of being added to it, and 0x1000, which is not part of
  // the enum, survives.
  RNA_enum_set(&domain, "slip_type", 2048);
  EXPECT_EQ(fss->typeFlags, 2048 | 0x1000) << "other bits of the field stay";
}

TEST_F(FluidSettingsAccess, MemoryEstimateMeasuresTheMeshInTheWorld)
{
  fss->type = 2;
  fss->resolutionxyz = 65;
  fss->maxRefine = -1;
  PointerRNA domain;
  RNA_pointer_make(&ob->id, RNA_struct_find("FluidSettings"), fss, &domain);
  // Row 3 of the matrix holds the translation. In x the triangle runs from 0 * 2 + 1 = 1 to 1 * 2
  // + 1 = 3, a size of 2; in z it lies flat at -3, a size of 0.
  ob->obmat[0][0] = 2.0f; /* the triangle spans (0,0,0) (1,0,0) (0,1,0) */
  ob->obmat[3][0] = 1.0f;
  ob->obmat[3][2] = -3.0f;
  PropertyRNA *prop = RNA_struct_lookup_property(&domain, "memory_estimate");
  char text[64];

  // Reading the string is also what fills bbStart and bbSize, which were zero until now.
  RNA_string_get(&domain, "memory_estimate", text);
  EXPECT_FLOAT_EQ(fss->bbStart[0], 1.0f);
  EXPECT_FLOAT_EQ(fss->bbStart[2], -3.0f);
  EXPECT_FLOAT_EQ(fss->bbSize[0], 2.0f);
  EXPECT_FLOAT_EQ(fss->bbSize[1], 1.0f);
  EXPECT_FLOAT_EQ(fss->bbSize[2], 0.0f);
  /* 65 x 33 x 4 cells (the flat side raised to the minimum), "automatic" levels as none:
   * 1257528 bytes */
  EXPECT_STREQ(text, "1.20 MB");
  // The reported length is a fixed bound and not the length of the text, as "1.20 MB" has 7
  // characters. The 64-byte buffer holds it with its terminator.
  EXPECT_EQ(RNA_property_string_length_get(&domain, prop), 32);

  ob->type = OB_LATTICE;
  RNA_string_get(&domain, "memory_estimate", text);
  EXPECT_STREQ(text, "") << "only meshes are measured";
  ob->type = OB_MESH;
}

}  // namespace
