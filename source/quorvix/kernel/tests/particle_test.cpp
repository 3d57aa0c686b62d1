/* Particle settings data blocks: new settings carry the documented defaults, copies own their
 * sub-records (so either can be freed alone), freeing through the type's slot releases
 * everything, and a system's modifier is found among the object's modifiers. */

#include "QKE_particle.h"

#include "main_fixture.h"

#include "QKE_texture.h"

#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "texture_types.h"

#include <functional>

namespace
{

// Registers the particle and texture types once the base fixture is set up. The texture type is
// needed too, because the copy test creates a texture to follow its user count.
struct ParticleSettingsTest : MainFixture {
  void SetUp() override
  {
    MainFixture::SetUp();
    QKE_particle_idtype_init();
    QKE_texture_idtype_init();
  }
};

TEST_F(ParticleSettingsTest, NewSettingsCarryTheDefaults)
{
  // A null main means the current one, which is why the new block is then counted in the fixture's
  // own particle list.
  ParticleSettings *part = QKE_particlesettings_create("ParticleSettings", nullptr);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->id.us, 1);
  EXPECT_EQ(QVI_list_count(&bmain()->particles), 1);

  /* The defaults of new settings as the physics kernel documents them. */
  const auto v = [](auto field) { return double(field); };
  // Every field is widened to double so that shorts, ints and floats fit one table. The comparison
  // is exact, so values that binary cannot hold are written as float literals: 0.1f widened to
  // double is not equal to 0.1. Values such as 0.5 or 200.0 are exact in both types and need no
  // suffix.
  const struct {
    const char *field;
    double value;
    double expected;
  } rows[] = {
      {"flag", v(part->flag), 0x192},
      {"type", v(part->type), 0},
      {"from", v(part->from), 1},
      {"distr", v(part->distr), 0},
      {"phystype", v(part->phystype), 1},
      {"rotmode", v(part->rotmode), 2},
      {"avemode", v(part->avemode), 1},
      {"reactevent", v(part->reactevent), 0},
      {"draw", v(part->draw), 0x2008},
      {"draw_as", v(part->draw_as), 10},
      {"ren_as", v(part->ren_as), 1},
      {"draw_step", v(part->draw_step), 2},
      {"ren_step", v(part->ren_step), 3},
      {"hair_step", v(part->hair_step), 5},
      {"keys_step", v(part->keys_step), 5},
      {"adapt_angle", v(part->adapt_angle), 5},
      {"adapt_pix", v(part->adapt_pix), 3},
      {"disp", v(part->disp), 100},
      {"integrator", v(part->integrator), 1},
      {"kink_axis", v(part->kink_axis), 2},
      {"bb_align", v(part->bb_align), 3},
      {"bb_uv_split", v(part->bb_uv_split), 1},
      {"bb_split_offset", v(part->bb_split_offset), 1},
      {"simplify_refsize", v(part->simplify_refsize), 1920},
      {"simplify_rate", v(part->simplify_rate), 1.0},
      {"simplify_transition", v(part->simplify_transition), 0.1f},
      {"simplify_viewport", v(part->simplify_viewport), 0.8f},
      {"sta", v(part->sta), 1.0},
      {"end", v(part->end), 200.0},
      {"lifetime", v(part->lifetime), 50.0},
      {"timetweak", v(part->timetweak), 1.0},
      {"jitfac", v(part->jitfac), 1.0},
      {"totpart", v(part->totpart), 1000},
      {"grid_res", v(part->grid_res), 10},
      {"normfac", v(part->normfac), 1.0},
      {"mass", v(part->mass), 1.0},
      {"size", v(part->size), 0.05f},
      {"reactshape", v(part->reactshape), 1.0},
      {"child_nbr", v(part->child_nbr), 10},
      {"ren_child_nbr", v(part->ren_child_nbr), 100},
      {"childsize", v(part->childsize), 1.0},
      {"childrad", v(part->childrad), 0.2f},
      {"kink_amp", v(part->kink_amp), 0.2f},
      {"kink_freq", v(part->kink_freq), 2.0},
      {"rough1_size", v(part->rough1_size), 1.0},
      {"rough2_size", v(part->rough2_size), 1.0},
      {"rough_end_shape", v(part->rough_end_shape), 1.0},
      {"clength", v(part->clength), 1.0},
      {"draw_line[0]", v(part->draw_line[0]), 0.5},
      {"draw_line[1]", v(part->draw_line[1]), 0.0},
      {"path_start", v(part->path_start), 0.0},
      {"path_end", v(part->path_end), 1.0},
      {"keyed_loops", v(part->keyed_loops), 1},
      {"childtype", v(part->childtype), 0},
      {"kink", v(part->kink), 0},
      {"childflat", v(part->childflat), 0.0},
      {"omat", v(part->omat), 0},
  };
  for (const auto &row : rows) {
    // The field name is attached to any failure, since the comparison below would otherwise show
    // two bare numbers.
    SCOPED_TRACE(row.field);
    EXPECT_EQ(row.value, row.expected);
  }

  // Effector weights exist from the start, with full gravity and no group. The boid, fluid and
  // field records stay null until something adds them, so code reading them has to check first.
  ASSERT_NE(part->effector_weights, nullptr);
  EXPECT_EQ(part->effector_weights->group, nullptr);
  EXPECT_EQ(part->effector_weights->global_gravity, 1.0f);
  EXPECT_EQ(part->boids, nullptr);
  EXPECT_EQ(part->fluid, nullptr);
  EXPECT_EQ(part->pd, nullptr);
}

TEST_F(ParticleSettingsTest, CreateNamesUniquelyInTheGivenMain)
{
  // A second, zeroed main has empty lists of its own. Both new blocks must land there and leave
  // the fixture's main at zero.
  Main *other = MEM_calloc_struct<Main>("test main");
  ASSERT_NE(other, nullptr);
  ParticleSettings *a = QKE_particlesettings_create("ParticleSettings", other);
  ParticleSettings *b = QKE_particlesettings_create("ParticleSettings", other);
  ASSERT_TRUE(a && b);
  // The stored name begins with the two-letter code of the block type, and the clash is settled by
  // a numeric suffix: the second block becomes ".001".
  EXPECT_STREQ(a->id.name, "PAParticleSettings");
  EXPECT_STREQ(b->id.name, "PAParticleSettings.001");
  EXPECT_EQ(QVI_list_count(&other->particles), 2);
  EXPECT_EQ(QVI_list_count(&bmain()->particles), 0);
  // The fixture looks after its own main only, so this one is destroyed here.
  QKE_main_destroy(other);
}

// Follows one texture's user count through the whole life of two settings blocks: 1 when created,
// 2 with the source's field, 3 with the copy's, 2 once the source is freed and 1 once the copy is
// freed. A copy that forgot to add its user would make the second free take away a user that was
// never counted.
TEST_F(ParticleSettingsTest, CopiesOwnTheirRecordsAndCountTextureUsers)
{
  Tex *tex = reinterpret_cast<Tex *>(QKE_id_create_in_list(list(ID_TE), ID_TE, "Field"));
  ASSERT_NE(tex, nullptr);
  ParticleSettings *part = QKE_particlesettings_create("Source", nullptr);
  part->phystype = PART_PHYS_BOIDS;
  part->pd = MEM_calloc_struct<PartDeflect>("PartDeflect");
  part->pd->tex = tex;
  part->pd->f_strength = 3.0f;
  // Storing the pointer by hand counts nothing. This increment pairs with the user that freeing
  // the settings takes away.
  tex->id.us++; /* the field's */
  // From here on, the records are allocated one by one and handed to the settings block, which
  // frees them; the test must not free them itself.
  part->fluid = MEM_calloc_struct<SPHFluidSettings>("SPH Fluid Settings");
  part->fluid->radius = 0.5f;
  part->boids = MEM_calloc_struct<BoidSettings>("Boid Settings");
  BoidState *state = MEM_calloc_struct<BoidState>("BoidState");
  std::strcpy(state->name, "State");
  QVI_list_push_back(&part->boids->states, state);
  // The rule header sits at the start of the fight record, so the record can be linked into the
  // list as it is and cast back later. The type tells the copying code which kind of record it
  // has. The distance lies outside that header, so it shows whether the whole record was copied.
  BoidRuleFight *fight = MEM_calloc_struct<BoidRuleFight>("BoidRuleFight");
  fight->rule.type = BOID_RULE_FIGHT;
  fight->distance = 100.0f;
  QVI_list_push_back(&state->rules, fight);
  QVI_list_push_back(&part->dupliweights,
                     MEM_calloc_struct<ParticleDupliWeight>("ParticleDupliWeight"));

  ParticleSettings *copy = QKE_particlesettings_duplicate(part);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->id.name, "PASource.001");
  EXPECT_EQ(tex->id.us, 3);
  // Each pair holds a record of the source and its counterpart in the copy. The counterpart must
  // exist and be a different block, for a shared pointer would be freed twice.
  for (const auto &[source, copied] : std::initializer_list<std::pair<const void *, const void *>>{
           {part->pd, copy->pd},
           {part->fluid, copy->fluid},
           {part->boids, copy->boids},
           {part->effector_weights, copy->effector_weights},
           {part->dupliweights.first, copy->dupliweights.first}}) {
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, source);
  }
  // The boid settings nest two levels deep: states in a list, and rules in a list inside each
  // state. Copying only the outer record would leave both settings blocks pointing at the same
  // states, so each level is checked separately.
  const BoidState *state_copy = static_cast<const BoidState *>(copy->boids->states.first);
  ASSERT_NE(state_copy, nullptr);
  EXPECT_NE(state_copy, state);
  const BoidRuleFight *fight_copy = static_cast<const BoidRuleFight *>(state_copy->rules.first);
  ASSERT_NE(fight_copy, nullptr);
  EXPECT_NE(fight_copy, fight);
  EXPECT_EQ(fight_copy->distance, 100.0f);

  /* Freeing the source leaves the copy whole (the sanitizer build watches the reads). */
  QKE_id_free_from_list(list(ID_PA), &part->id);
  // The source is gone, and with it `state` and `fight`, so from here on only the copy may be
  // read. Its user of the texture remains.
  EXPECT_EQ(tex->id.us, 2);
  EXPECT_EQ(copy->pd->f_strength, 3.0f);
  EXPECT_EQ(copy->fluid->radius, 0.5f);
  EXPECT_EQ(static_cast<const BoidRuleFight *>(
                static_cast<const BoidState *>(copy->boids->states.first)->rules.first)
                ->distance,
            100.0f);

  // This releases the records but not the settings block itself, whose fields are still read
  // below. The pointers are set to null, so a later free of the block finds nothing to release
  // twice.
  QKE_particlesettings_free(copy);
  EXPECT_EQ(copy->pd, nullptr);
  EXPECT_EQ(copy->boids, nullptr);
  EXPECT_EQ(copy->fluid, nullptr);
  EXPECT_EQ(copy->effector_weights, nullptr);
  EXPECT_EQ(copy->dupliweights.first, nullptr);
  EXPECT_EQ(tex->id.us, 1);
}

TEST_F(ParticleSettingsTest, SystemModifierIsTheOneNamingTheSystem)
{
  Object ob = {};
  ParticleSystem first = {};
  ParticleSystem second = {};
  ParticleSystem elsewhere = {};
  // A bare modifier of another type stands first in the list. It has no system pointer behind its
  // header, so the search must check the type before it treats an entry as a particle system
  // modifier.
  ModifierData other_type = {};
  other_type.type = MODIFIER_TYPE_CLOTH;
  ParticleSystemModifierData a = {};
  a.modifier.type = MODIFIER_TYPE_PARTICLE_SYSTEM;
  a.psys = &first;
  ParticleSystemModifierData b = {};
  b.modifier.type = MODIFIER_TYPE_PARTICLE_SYSTEM;
  b.psys = &second;
  // The list links the headers of local structs. Nothing here is allocated, and the list must not
  // be freed.
  for (ModifierData *md : {&other_type, &a.modifier, &b.modifier}) {
    QVI_list_push_back(&ob.modifiers, md);
  }
  // The header is the first member, so the entry found in the list has the same address as the
  // full record and the two can be compared directly.
  EXPECT_EQ(QKE_particlesystem_modifier(&ob, &first), &a);
  EXPECT_EQ(QKE_particlesystem_modifier(&ob, &second), &b);
  // A system that no modifier names gives null, as does a null system or a null object.
  EXPECT_EQ(QKE_particlesystem_modifier(&ob, &elsewhere), nullptr);
  EXPECT_EQ(QKE_particlesystem_modifier(&ob, nullptr), nullptr);
  EXPECT_EQ(QKE_particlesystem_modifier(nullptr, &first), nullptr);
}

} // namespace
