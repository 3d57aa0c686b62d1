/* Particle settings and particle systems through the data-access layer: the frame and path
 * limits, the path-time conversion, the offered drawing kinds, the force fields made on first
 * read, the current dupli weight and target, vertex-group names and the composed names. */
#include "rna_data_fixture.h"

#include "RNA_notifier.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_group.h"
#include "QKE_object.h"
#include "QKE_particle.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "deform_types.h"
#include "group_types.h"
#include "object_types.h"
#include "particle_types.h"

#include <cstring>
#include <string>
#include <vector>

// Drives particle settings and particle systems through their named properties and checks what
// lands in the records behind them. The first fixture works on one settings block in the main
// database; the second builds an object with two vertex groups and two systems, each bound to its
// own settings. Tests write a property and look at the field, or fill the field and read the
// property back. An update is run separately after the write, and the recorded notices show what
// it sent. The second fixture's systems are its own members, so they must be off the object before
// the base teardown runs.
class RNAParticleSettingsTest : public RNADataTest
{
protected:
  ParticleSettings *part = nullptr;
  PointerRNA ptr = {};

  void SetUp() override
  {
    RNADataTest::SetUp();
    part = QKE_particlesettings_create("Sparks", QKE_globals.main);
    ASSERT_NE(part, nullptr);
    ptr = id_pointer(&part->id);
  }

  /* Writes as the interface does: the value, then the property's update. */
  void update(const char *property)
  {
    RNA_property_update_with_main(QKE_globals.main, nullptr, &ptr,
                                  RNA_struct_lookup_property(&ptr, property));
  }

  // Returns the identifiers the property offers in the present state of the settings, in their
  // order. They are copied into strings before the context goes, and the free flag must be 0
  // because nothing here releases the list.
  std::vector<std::string> offered(const char *property)
  {
    bContext *C = CTX_create();
    const EnumPropertyItem *items = nullptr;
    int total = 0, free = 0;
    RNA_property_enum_item_list(C, &ptr, RNA_struct_lookup_property(&ptr, property), &items, &total,
                                &free);
    std::vector<std::string> identifiers;
    for (int i = 0; i < total; i++) {
      identifiers.push_back(items[i].identifier);
    }
    EXPECT_EQ(free, 0);
    CTX_free(C);
    return identifiers;
  }
};

TEST_F(RNAParticleSettingsTest, FrameRangeNeverInverts)
{
  // With a range of 1 to 100, a start of 150 is cut to the end, 100, and -400000 stops at -300000.
  // With 10 to 100, an end of 5 is raised to the start, 10, while 500000 is kept, so the end isn't
  // held to 300000.
  const struct {
    const char *property;
    float sta, end, value, expected;
  } cases[] = {
      {"frame_start", 1, 100, 150, 100},      {"frame_start", 1, 100, -400000, -300000},
      {"frame_start", 1, 100, 20, 20},        {"frame_end", 10, 100, 5, 10},
      {"frame_end", 10, 100, 500000, 500000}, {"frame_end", 10, 100, 60, 60},
  };
  for (const auto &c : cases) {
    // The range goes straight into the record. Written through the properties, each value would be
    // limited by what the case before had left.
    part->sta = c.sta;
    part->end = c.end;
    RNA_float_set(&ptr, c.property, c.value);
    EXPECT_FLOAT_EQ(RNA_float_get(&ptr, c.property), c.expected) << c.property << " " << c.value;
  }
}

TEST_F(RNAParticleSettingsTest, AbsolutePathTimeRoundTripsThePathRange)
{
  // Absolute times run from the emission start to its end plus the lifetime, here 10 to 60 + 40 =
  // 100, a span of 90. So 0.25 becomes 0.25 * 90 + 10 = 32.5, and 0.75 becomes 77.5.
  part->sta = 10;
  part->end = 60;
  part->lifetime = 40;
  part->path_start = 0.25f;
  part->path_end = 0.75f;
  RNA_notifier_record_clear();
  RNA_boolean_set(&ptr, "abs_path_time", 1);
  update("abs_path_time");
  EXPECT_FLOAT_EQ(part->path_start, 0.25f * 90 + 10);
  EXPECT_FLOAT_EQ(part->path_end, 10 + 90 * 0.75f);
  ASSERT_EQ(RNA_notifier_record_count(), 1);
  EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x05190000u);

  /* Absolute times are limited to the emission start and later. */
  float min = 0, max = 0;
  RNA_property_float_hard_range(&ptr, RNA_struct_lookup_property(&ptr, "path_start"), &min, &max);
  EXPECT_FLOAT_EQ(min, 10);
  EXPECT_FLOAT_EQ(max, 300000);

  RNA_notifier_record_clear();
  RNA_boolean_set(&ptr, "abs_path_time", 0);
  update("abs_path_time");
  // Going back divides the same span out again: (32.5 - 10) / 90 = 0.25. The tolerance allows for
  // rounding on the way there and back.
  EXPECT_NEAR(part->path_start, 0.25f, 1e-6);
  EXPECT_NEAR(part->path_end, 0.75f, 1e-6);
  EXPECT_EQ(RNA_notifier_record_count(), 1);

  // Relative times are fractions of the span, so 7 is cut to 1.
  RNA_float_set(&ptr, "path_end", 7);
  EXPECT_FLOAT_EQ(part->path_end, 1);
  // Hair with absolute times stops at 100 instead of 300000, so 700 is stored as 100. The flag is
  // set in the record so that no update converts the path values first.
  part->type = PART_HAIR;
  part->draw |= PART_ABS_PATH_TIME;
  RNA_float_set(&ptr, "path_end", 700);
  EXPECT_FLOAT_EQ(part->path_end, 100);
}

TEST_F(RNAParticleSettingsTest, HairOffersOnlyStrandKinds)
{
  using List = std::vector<std::string>;
  part->type = PART_EMITTER;
  // Whole lists are compared, so an item that is added, dropped or moved fails as surely as a
  // renamed one.
  EXPECT_EQ(offered("draw_as"), (List{"NONE", "RENDER", "DOT", "CIRC", "CROSS", "AXIS"}));
  EXPECT_EQ(offered("ren_as"),
            (List{"NONE", "HALO", "LINE", "PATH", "OBJECT", "GROUP", "BILLBOARD"}));
  part->type = PART_HAIR;
  EXPECT_EQ(offered("draw_as"), (List{"NONE", "RENDER", "PATH"}));
  EXPECT_EQ(offered("ren_as"), (List{"NONE", "PATH", "OBJECT", "GROUP"}));
  EXPECT_EQ(offered("emit_from"), (List{"VERT", "FACE", "VOLUME"}));
}

TEST_F(RNAParticleSettingsTest, ForceFieldsAreMadeOnFirstReadOnly)
{
  // Reading the pointer is what allocates the record, so a plain read changes the settings. The
  // second read must return the same record, or the first one would be lost.
  ASSERT_EQ(part->pd2, nullptr);
  PointerRNA first = RNA_pointer_get(&ptr, "force_field_2");
  ASSERT_NE(first.data, nullptr);
  EXPECT_EQ(first.data, part->pd2);
  EXPECT_STREQ(RNA_struct_identifier_get(first.type), "FieldSettings");
  EXPECT_EQ(first.owner_id, &part->id);
  EXPECT_EQ(RNA_pointer_get(&ptr, "force_field_2").data, first.data);
}

TEST_F(RNAParticleSettingsTest, CurrentDupliWeightFollowsTheIndex)
{
  PropertyRNA *index = RNA_struct_lookup_property(&ptr, "active_dupliweight_index");
  // Starting at -1 shows that the call really wrote the zeros. An empty list gives the range 0 to
  // 0 rather than a maximum of count - 1 = -1.
  int min = -1, max = -1;
  RNA_property_int_hard_range(&ptr, index, &min, &max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 0);
  EXPECT_EQ(RNA_int_get(&ptr, "active_dupliweight_index"), 0);
  EXPECT_EQ(RNA_pointer_get(&ptr, "active_dupliweight").data, nullptr);

  ParticleDupliWeight *weights[3];
  for (ParticleDupliWeight *&dw : weights) {
    dw = MEM_calloc_struct<ParticleDupliWeight>("ParticleDupliWeight");
    QVI_list_push_back(&part->dupliweights, dw);
  }
  RNA_int_set(&ptr, "active_dupliweight_index", 2);
  EXPECT_EQ(RNA_pointer_get(&ptr, "active_dupliweight").data, weights[2]);
  EXPECT_EQ(RNA_int_get(&ptr, "active_dupliweight_index"), 2);
  RNA_property_int_hard_range(&ptr, index, &min, &max);
  EXPECT_EQ(max, 2);
  // The current weight is a mark on the record and not a stored number. The mark is moved by hand
  // to the first weight, so that the next write has one to clear.
  weights[2]->flag &= ~PART_DUPLIW_CURRENT;
  weights[0]->flag |= PART_DUPLIW_CURRENT;
  // Past the last index, 2, the write isn't pulled back to 2 but leaves no weight marked. With
  // none marked the index reads 0, just as it does for an empty list.
  RNA_int_set(&ptr, "active_dupliweight_index", 5);
  for (ParticleDupliWeight *dw : weights) {
    EXPECT_EQ(dw->flag & PART_DUPLIW_CURRENT, 0);
  }
  EXPECT_EQ(RNA_int_get(&ptr, "active_dupliweight_index"), 0);
}

TEST_F(RNAParticleSettingsTest, FieldsAndNamesOfTheTable)
{
  // Values outside a property's limits are cut and not refused: 40000 and 70000 stop at 32767, the
  // largest signed 16-bit value, and a reference size of 0 is raised to 1.
  const struct {
    const char *property;
    int value, expected;
  } ints[] = {
      {"keys_step", 40000, 32767}, {"simplify_refsize", 0, 1}, {"simplify_refsize", 70000, 32767},
      {"grid_resolution", 99, 46}, {"draw_step", 9, 7},        {"amount", -5, 0},
  };
  for (const auto &c : ints) {
    RNA_int_set(&ptr, c.property, c.value);
    EXPECT_EQ(RNA_int_get(&ptr, c.property), c.expected) << c.property;
  }
  RNA_float_set(&ptr, "line_length_head", 3);
  RNA_float_set(&ptr, "line_length_tail", 200000);
  // The two names map to the array in reverse order: the head is element 1 and the tail element 0.
  // The tail also stops at 100000.
  EXPECT_FLOAT_EQ(part->draw_line[1], 3);
  EXPECT_FLOAT_EQ(part->draw_line[0], 100000);

  RNA_boolean_set(&ptr, "render_strand", 1);
  EXPECT_EQ(part->draw & PART_DRAW_REN_STRAND, PART_DRAW_REN_STRAND);
  for (const char *identifier : {"child_guide", "child_render"}) {
    PropertyRNA *prop = RNA_struct_lookup_property(&ptr, identifier);
    ASSERT_NE(prop, nullptr);
    EXPECT_STREQ(RNA_property_ui_label(prop), identifier);
  }
  PropertyRNA *type = RNA_struct_lookup_property(&ptr, "type");
  EXPECT_FALSE(RNA_property_can_animate(&ptr, type));
}

TEST_F(RNAParticleSettingsTest, DupliGroupCountsItsUsers)
{
  ID *a = &QKE_group_add("A")->id;
  ID *b = &QKE_group_add("B")->id;
  // Taken before any write, so the checks hold whatever count a new group starts with. Replacing A
  // by B must give back A's user and add one to B, and writing null gives back B's.
  const int a_users = a->us, b_users = b->us;
  PropertyRNA *group = RNA_struct_lookup_property(&ptr, "dupli_group");
  RNA_property_pointer_write(&ptr, group, id_pointer(a));
  RNA_property_pointer_write(&ptr, group, id_pointer(b));
  EXPECT_EQ(a->us, a_users);
  EXPECT_EQ(b->us, b_users + 1);
  EXPECT_EQ(part->dup_group, reinterpret_cast<Group *>(b));
  RNA_property_pointer_write(&ptr, group, PointerRNA_NULL);
  EXPECT_EQ(b->us, b_users);
}

// The systems are members and not allocated blocks, so they must not be freed through the object.
// The third settings block belongs to neither system and serves as the replacement when a test
// changes settings.
class RNAParticleSystemTest : public RNADataTest
{
protected:
  Object *ob = nullptr;
  ParticleSystem systems[2] = {};
  ParticleSettings *parts[3] = {};
  PointerRNA ptr = {};

  void SetUp() override
  {
    RNADataTest::SetUp();
    ob = QKE_object_create_bare(OB_MESH, "Emitter");
    // The order matters: vertex groups are numbered from 1, so Density is 1 and Size is 2 in the
    // checks below.
    for (const char *name : {"Density", "Size"}) {
      bDeformGroup *group = MEM_calloc_struct<bDeformGroup>("bDeformGroup");
      QVI_str_copy_bounded(group->name, name, sizeof(group->name));
      QVI_list_push_back(&ob->defbase, group);
    }
    const char *names[] = {"Hair", "Sparks", "Spare"};
    for (int i = 0; i < 3; i++) {
      parts[i] = QKE_particlesettings_create(names[i], QKE_globals.main);
    }
    for (int i = 0; i < 2; i++) {
      QVI_str_copy_bounded(systems[i].name, names[i], sizeof(systems[i].name));
      systems[i].part = parts[i];
      QVI_list_push_back(&ob->particlesystem, &systems[i]);
    }
    systems[0].flag = PSYS_CURRENT;
    ptr = system_ptr(&systems[0]);
  }

  // The list heads are cleared first, which drops the systems without freeing them. The targets
  // were allocated one by one and are freed here, and the base teardown comes last, when the
  // object no longer refers to this fixture.
  void TearDown() override
  {
    ob->particlesystem.first = ob->particlesystem.last = nullptr;
    for (ParticleSystem &psys : systems) {
      QVI_list_free_links(&psys.targets);
    }
    RNADataTest::TearDown();
  }

  PointerRNA system_ptr(ParticleSystem *psys)
  {
    PointerRNA p;
    RNA_pointer_make(&ob->id, RNA_struct_find("ParticleSystem"), psys, &p);
    return p;
  }

  int count(const char *collection)
  {
    return RNA_property_collection_count(&ptr, RNA_struct_lookup_property(&ptr, collection));
  }

  // The number counts systems from 1, and a null target_ob stands for the object that owns psys.
  // The new block joins the system's target list, which TearDown frees.
  ParticleTarget *add_target(ParticleSystem *psys, Object *target_ob, int number, short flag)
  {
    ParticleTarget *pt = MEM_calloc_struct<ParticleTarget>("ParticleTarget");
    pt->ob = target_ob;
    pt->psys = number;
    pt->flag = flag;
    QVI_list_push_back(&psys->targets, pt);
    return pt;
  }
};

TEST_F(RNAParticleSystemTest, SettingsAreEachSystemsOwnAndMoveOneUser)
{
  EXPECT_EQ(RNA_pointer_get(&ptr, "settings").data, parts[0]);
  // Only the first system is marked current, so this read shows that the settings follow the
  // system behind the pointer and not the current one.
  PointerRNA second = system_ptr(&systems[1]);
  EXPECT_EQ(RNA_pointer_get(&second, "settings").data, parts[1]);

  // Both counts are taken before the write; the differences of -1 and +1 then show one user moving
  // from the old settings to the new.
  const int old_users = parts[1]->id.us, new_users = parts[2]->id.us;
  PropertyRNA *settings = RNA_struct_lookup_property(&second, "settings");
  RNA_property_pointer_write(&second, settings, id_pointer(&parts[2]->id));
  EXPECT_EQ(systems[1].part, parts[2]);
  EXPECT_EQ(systems[0].part, parts[0]);
  EXPECT_EQ(parts[1]->id.us, old_users - 1);
  EXPECT_EQ(parts[2]->id.us, new_users + 1);
  /* Never none: a system always has settings. */
  RNA_property_pointer_write(&second, settings, PointerRNA_NULL);
  EXPECT_EQ(systems[1].part, parts[2]);
}

TEST_F(RNAParticleSystemTest, VertexGroupNamesStoreTheirNumber)
{
  RNA_string_set(&ptr, "vertex_group_size", "Size");
  // The record keeps the group's number, not its name. Size is the second group, so 2 is stored,
  // and reading turns 2 back into the name.
  EXPECT_EQ(systems[0].vgroup[8], 2);
  char name[64];
  RNA_string_get(&ptr, "vertex_group_size", name);
  EXPECT_STREQ(name, "Size");
  RNA_string_set(&ptr, "vertex_group_size", "Missing");
  // An unknown name leaves the stored number as it was.
  EXPECT_EQ(systems[0].vgroup[8], 2);
  RNA_string_set(&ptr, "vertex_group_size", "");
  EXPECT_EQ(systems[0].vgroup[8], 0);
  RNA_string_get(&ptr, "vertex_group_size", name);
  EXPECT_STREQ(name, "");

  RNA_string_set(&ptr, "vertex_group_density", "Density");
  EXPECT_EQ(systems[0].vgroup[0], 1);
  // The object has two groups, so 9 matches none of them and the name's length is 0.
  systems[0].vgroup[11] = 9; /* past the object's groups */
  EXPECT_EQ(
      RNA_property_string_length_get(&ptr, RNA_struct_lookup_property(&ptr, "vertex_group_field")),
      0);
  RNA_boolean_set(&ptr, "vertex_group_field_negate", 1);
  RNA_boolean_set(&ptr, "vertex_group_velocity_negate", 1);
  // A negate flag uses the bit with the number of its group entry: the field entry is 11, and 1 <<
  // 11 is 0x800. Velocity sets bit 1, 0x2, and both stay set side by side.
  EXPECT_EQ(systems[0].vg_neg, 0x800 | 0x2);
}

TEST_F(RNAParticleSystemTest, CurrentTargetFollowsTheIndex)
{
  add_target(&systems[0], nullptr, 1, 0);
  ParticleTarget *second = add_target(&systems[0], nullptr, 2, PTARGET_CURRENT);
  add_target(&systems[0], nullptr, 1, 0);
  // The index counts from 0, unlike the system numbers in the targets: the second of three targets
  // is marked, so it reads 1.
  EXPECT_EQ(RNA_int_get(&ptr, "active_particle_target_index"), 1);
  EXPECT_EQ(RNA_pointer_get(&ptr, "active_particle_target").data, second);
  // With three targets, 5 matches none and clears the mark. The index then reads 0 but the pointer
  // is null, so an index of 0 alone doesn't prove that there is a current target.
  RNA_int_set(&ptr, "active_particle_target_index", 5);
  for (ParticleTarget *pt = static_cast<ParticleTarget *>(systems[0].targets.first); pt;
       pt = pt->next) {
    EXPECT_EQ(pt->flag & PTARGET_CURRENT, 0);
  }
  EXPECT_EQ(RNA_int_get(&ptr, "active_particle_target_index"), 0);
  EXPECT_EQ(RNA_pointer_get(&ptr, "active_particle_target").data, nullptr);
}

TEST_F(RNAParticleSystemTest, TargetAndDupliWeightNamesAreComposed)
{
  Object *other = QKE_object_create_bare(OB_MESH, "Other");
  ParticleSystem other_system = {};
  QVI_str_copy_bounded(other_system.name, "Swarm", sizeof(other_system.name));
  QVI_list_push_back(&other->particlesystem, &other_system);
  // Number 2 without an object is the owner's second system, Sparks, shown without an object name;
  // with another object that name comes first. Number 3 is past the owner's two systems. The last
  // row would resolve to Swarm, but without the valid flag it still counts as invalid.
  const struct {
    Object *ob;
    int number;
    short flag;
    const char *expected;
  } cases[] = {
      {nullptr, 2, PTARGET_VALID, "Sparks"},
      {other, 1, PTARGET_VALID, "Other: Swarm"},
      {nullptr, 3, PTARGET_VALID, "Invalid target!"},
      {other, 1, 0, "Invalid target!"},
  };
  for (const auto &c : cases) {
    ParticleTarget *pt = add_target(&systems[0], c.ob, c.number, c.flag);
    PointerRNA target;
    RNA_pointer_make(&ob->id, RNA_struct_find("ParticleTarget"), pt, &target);
    char name[128];
    RNA_string_get(&target, "name", name);
    EXPECT_STREQ(name, c.expected);
    // Length and text come from separate calls, and a caller that sizes its buffer by the length
    // needs the two to agree.
    EXPECT_EQ(RNA_property_string_length_get(&target, RNA_struct_lookup_property(&target, "name")),
              int(strlen(c.expected)));
  }
  // The system is a local of this test, so it is unlinked without being freed. The object itself
  // stays, as the dupli weight below refers to it.
  other->particlesystem.first = other->particlesystem.last = nullptr;

  ParticleDupliWeight dw = {};
  PointerRNA weight;
  RNA_pointer_make(&parts[0]->id, RNA_struct_find("ParticleDupliWeight"), &dw, &weight);
  char name[128];
  RNA_string_get(&weight, "name", name);
  EXPECT_STREQ(name, "No object");
  // The count stops at 32767, and the composed name further down shows the stored value, not the
  // 40000 that was asked for.
  RNA_int_set(&weight, "count", 40000);
  EXPECT_EQ(dw.count, 32767);
  dw.ob = other;
  RNA_string_get(&weight, "name", name);
  EXPECT_STREQ(name, "Other: 32767");
  // Five characters for "Other" and seven for ": 32767".
  EXPECT_EQ(RNA_property_string_length_get(&weight, RNA_struct_lookup_property(&weight, "name")),
            5 + 7);
}

TEST_F(RNAParticleSystemTest, ReachedArraysAndTheSixteenBitTarget)
{
  EXPECT_EQ(count("particles"), 0);
  systems[0].totpart = 3; /* no array: nothing to iterate */
  EXPECT_EQ(count("particles"), 0);
  ParticleData particles[3] = {};
  // Only the middle particle gets a location, so reading a neighbour instead of index 1 would give
  // 0 and not 4.
  particles[1].state.co[2] = 4;
  particles[1].alive = PARS_DYING;
  systems[0].particles = particles;
  EXPECT_EQ(count("particles"), 3);
  PointerRNA pa;
  ASSERT_TRUE(RNA_property_collection_find_by_index(
      &ptr, RNA_struct_lookup_property(&ptr, "particles"), 1, &pa));
  float location[3];
  RNA_float_get_array(&pa, "location", location);
  EXPECT_FLOAT_EQ(location[2], 4);
  EXPECT_EQ(RNA_enum_get(&pa, "alive_state"), PARS_DYING);
  // The array is a local, so its pointer and the count are reset together before the system
  // outlives it.
  systems[0].particles = nullptr;
  systems[0].totpart = 0;

  // Cut to the 16-bit maximum; stored without a limit, 40000 would wrap round to -25536.
  RNA_int_set(&ptr, "reactor_target_particle_system", 40000);
  EXPECT_EQ(systems[0].target_psys, 32767);
  RNA_string_set(&ptr, "billboard_split_uv", "UVMap.Split");
  // The split name is the third of the system's UV names, index 2.
  EXPECT_STREQ(systems[0].bb_uvname[2], "UVMap.Split");
}

TEST_F(RNAParticleSystemTest, RequestsOfASystemGoToItsRecalcField)
{
  const struct {
    const char *property;
    short recalc;
  } cases[] = {
      {"seed", PSYS_RECALC_RESET},
      {"keyed_timing", PSYS_RECALC_REDO},
      {"vertex_group_kink_negate", PSYS_RECALC_CHILD},
  };
  for (const auto &c : cases) {
    // Cleared for each case, because the check is for the exact value and a request left over from
    // the previous property would spoil it.
    systems[0].recalc = 0;
    RNA_notifier_record_clear();
    // No value is written first: the update by itself makes the request, on the system and not on
    // its settings.
    RNA_property_update_with_main(QKE_globals.main, nullptr, &ptr,
                                  RNA_struct_lookup_property(&ptr, c.property));
    EXPECT_EQ(systems[0].recalc, c.recalc) << c.property;
    ASSERT_EQ(RNA_notifier_record_count(), 1);
    EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x05190000u);
  }

  /* A new name only tells the interface. */
  systems[0].recalc = 0;
  RNA_notifier_record_clear();
  RNA_string_set(&ptr, "name", "Renamed");
  RNA_property_update_with_main(QKE_globals.main, nullptr, &ptr,
                                RNA_struct_lookup_property(&ptr, "name"));
  EXPECT_STREQ(systems[0].name, "Renamed");
  EXPECT_EQ(systems[0].recalc, 0);
  ASSERT_EQ(RNA_notifier_record_count(), 1);
  EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x05160005u);
}
