/* A particle system inside an object ("ParticleSystem") and what hangs from it: its particles
 * ("Particle") with their hair keys and keyed states, child particles, targets, and the dupli
 * weights and SPH fluid settings of particle settings. */
#include "notifier_codes.h"
#include "rna_define_fields.h"
#include "rna_internal.h"

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#ifdef RNA_RUNTIME


#include "QKE_particle_system.h"
#include "QKE_id.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "deform_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"

// Lets particle system data be read and edited through RNA properties, in two halves of which a
// build compiles one. With RNA_RUNTIME set, the callbacks are compiled: they take a PointerRNA,
// cast its data to the struct behind it and compute what a plain field cannot give, such as a
// vertex group's name from its stored number. Without it, the definition functions are compiled;
// they describe each struct and property to a QuorvixRNA root, starting from
// RNA_def_particle_system. The halves meet only through text, since properties name their
// callbacks and update functions as strings. Renaming a callback or reordering the vertex group
// slots therefore has to be done in both halves.
static ParticleSystem *rna_psys(PointerRNA *ptr)
{
  return static_cast<ParticleSystem *>(ptr->data);
}

// Valid only for pointers whose owner_id is the ID at the start of an Object, because the cast
// checks nothing. The owner may be null, and the callers that look through its lists test for
// that.
static Object *rna_owner_object(PointerRNA *ptr)
{
  return reinterpret_cast<Object *>(ptr->owner_id);
}

static PointerRNA rna_ParticleSystem_settings_get(PointerRNA *ptr)
{
  return rna_pointer_derive_child(ptr, &RNA_ParticleSettings, rna_psys(ptr)->part);
}

// Replaces the settings and keeps the user counts in step: the old settings lose one user and the
// new ones gain one. Assigning the settings already in use takes one user off and puts it back, so
// the count ends where it started.
static void rna_ParticleSystem_settings_set(PointerRNA *ptr, PointerRNA value)
{
  ParticleSystem *psys = rna_psys(ptr);
  // The old settings must be released before the pointer is overwritten, as psys->part is the only
  // reference to them here.
  if (psys->part) {
    QKE_id_user_decrement(&psys->part->id);
  }
  psys->part = static_cast<ParticleSettings *>(value.data);
  // Null settings leave the system without any, and then there is no user to add and no boid data
  // to match. The matching call receives only the system, so the new settings have to be stored in
  // it first.
  if (psys->part) {
    QKE_id_user_increment(&psys->part->id);
    QKE_particlesystem_match_boid_records(psys);
  }
}

// Supplies the callbacks for the active entry of the targets list. The definition half registers
// them by names that begin with rna_ParticleSystem_active_particle_target, so the first argument
// has to keep matching those strings.
RNA_LIST_CURRENT_ACCESSORS(ParticleSystem_active_particle_target, ParticleSystem, targets,
                           ParticleTarget, RNA_ParticleTarget)

static int rna_psys_edited(PointerRNA *ptr)
{
  return QKE_particle_hair_edited(rna_psys(ptr)) ? 1 : 0;
}

// Gives the same answer as the "edited" property, as both go through rna_psys_edited. A change to
// that helper changes both properties.
static int rna_ParticleSystem_editable_get(PointerRNA *ptr)
{
  return rna_psys_edited(ptr);
}

static int rna_ParticleSystem_edited_get(PointerRNA *ptr)
{
  return rna_psys_edited(ptr);
}

// Tells whether the list holds two or more caches without walking it. An empty list has a null
// first link, and with a single cache first and last are the same link, so both cases give 0.
static int rna_ParticleSystem_multiple_caches_get(PointerRNA *ptr)
{
  const ListBase &caches = rna_psys(ptr)->ptcaches;
  return caches.first && caches.first != caches.last ? 1 : 0;
}

/* The group of slot i of the system's vertex groups, by its 1-based number in the owner. */
static const char *rna_psys_vertex_group_name(PointerRNA *ptr, int i)
{
  // Zero means that no group is assigned, so only positive numbers are looked up: a stored 3 asks
  // for the link at index 2. A missing owner or a null link gives the empty name instead of a
  // failure.
  const int number = rna_psys(ptr)->vgroup[i];
  Object *ob = rna_owner_object(ptr);
  const bDeformGroup *dg =
      number > 0 && ob ? static_cast<bDeformGroup *>(QVI_list_link_at(&ob->defbase, number - 1))
                       : nullptr;
  return dg ? dg->name : "";
}

/* The empty name clears the slot; a name the object lacks leaves it. */
static void rna_psys_vertex_group_store(PointerRNA *ptr, int i, const char *value)
{
  ParticleSystem *psys = rna_psys(ptr);
  if (!value[0]) {
    psys->vgroup[i] = 0;
    return;
  }
  // Without an owner object there are no names to compare, so the loop does not run and the slot
  // keeps its number.
  Object *ob = rna_owner_object(ptr);
  // Counts along with the walk from 1, because 0 is kept for "no group". If the groups are Top,
  // Side and Back, storing "Back" writes 3. The slot remembers a position and not a name, so it
  // follows whichever group stands at that place in the object's list.
  short number = 1;
  for (bDeformGroup *dg = ob ? static_cast<bDeformGroup *>(ob->defbase.first) : nullptr; dg;
       dg = dg->next, number++) {
    // The comparison is exact, including case, and the first match ends the search, so among
    // groups of equal name the earliest one is stored.
    if (strcmp(dg->name, value) == 0) {
      psys->vgroup[i] = number;
      return;
    }
  }
}

// Generates the get, length and set callbacks for one vertex group slot. The getter copies without
// a limit, so its buffer must hold the reported length plus the terminator. Both use the same
// lookup, which keeps the two in agreement as long as the object's groups do not change between
// the calls.
#define PSYS_VERTEX_GROUP(name, i)                                                                 \
  static void rna_ParticleSystem_##name##_get(PointerRNA *ptr, char *value)                        \
  {                                                                                                \
    strcpy(value, rna_psys_vertex_group_name(ptr, i));                                             \
  }                                                                                                \
  static int rna_ParticleSystem_##name##_length(PointerRNA *ptr)                                   \
  {                                                                                                \
    return int(strlen(rna_psys_vertex_group_name(ptr, i)));                                        \
  }                                                                                                \
  static void rna_ParticleSystem_##name##_set(PointerRNA *ptr, const char *value)                  \
  {                                                                                                \
    rna_psys_vertex_group_store(ptr, i, value);                                                    \
  }

// The slot numbers index vgroup and must follow the row order of the slots table in
// rna_def_particle_system_vertex_groups. That table derives the negate bit from the row index:
// kink is slot 4 here and row 4 there, so its negate flag is 1 << 4, or 16. Moving one side alone
// would pair a group with another group's negate flag.
PSYS_VERTEX_GROUP(vertex_group_density, 0)
PSYS_VERTEX_GROUP(vertex_group_velocity, 1)
PSYS_VERTEX_GROUP(vertex_group_length, 2)
PSYS_VERTEX_GROUP(vertex_group_clump, 3)
PSYS_VERTEX_GROUP(vertex_group_kink, 4)
PSYS_VERTEX_GROUP(vertex_group_roughness1, 5)
PSYS_VERTEX_GROUP(vertex_group_roughness2, 6)
PSYS_VERTEX_GROUP(vertex_group_roughness_end, 7)
PSYS_VERTEX_GROUP(vertex_group_size, 8)
PSYS_VERTEX_GROUP(vertex_group_tangent, 9)
PSYS_VERTEX_GROUP(vertex_group_rotation, 10)
PSYS_VERTEX_GROUP(vertex_group_field, 11)

#define PSYS_BILLBOARD_UV(name, i)                                                                 \
  static void rna_ParticleSystem_##name##_get(PointerRNA *ptr, char *value)                        \
  {                                                                                                \
    const char *uv = rna_psys(ptr)->bb_uvname[i];                                                  \
    const size_t length = QVI_str_length_bounded(uv, sizeof(rna_psys(ptr)->bb_uvname[i]) - 1);     \
    memcpy(value, uv, length);                                                                     \
    value[length] = '\0';                                                                          \
  }                                                                                                \
  static int rna_ParticleSystem_##name##_length(PointerRNA *ptr)                                   \
  {                                                                                                \
    return int(QVI_str_length_bounded(rna_psys(ptr)->bb_uvname[i],                                 \
                                      sizeof(rna_psys(ptr)->bb_uvname[i]) - 1));                   \
  }                                                                                                \
  static void rna_ParticleSystem_##name##_set(PointerRNA *ptr, const char *value)                  \
  {                                                                                                \
    QVI_str_copy_bounded(rna_psys(ptr)->bb_uvname[i], value, sizeof(rna_psys(ptr)->bb_uvname[i])); \
  }

PSYS_BILLBOARD_UV(billboard_normal_uv, 0)
PSYS_BILLBOARD_UV(billboard_time_index_uv, 1)
PSYS_BILLBOARD_UV(billboard_split_uv, 2)

static PointerRNA rna_ParticleSystem_cloth_get(PointerRNA *ptr)
{
  return rna_pointer_derive_child(ptr, &RNA_ClothModifier, rna_psys(ptr)->clmd);
}

/* The target's name text: "<object>: <system>" for another object's system, the system's name
 * for one of the owner's own, "Invalid target!" otherwise. Written to at most size bytes. */
static int rna_target_name(PointerRNA *ptr, char *buf, size_t size)
{
  // Returns what snprintf returns, the length of the full text without its terminator, which is
  // what lets the length callback share this function.
  const ParticleTarget *pt = static_cast<ParticleTarget *>(ptr->data);
  // A target without an object of its own refers to a system on the object that owns the target.
  Object *ob = pt->ob ? pt->ob : rna_owner_object(ptr);
  // The lookup happens only while the target is flagged valid and an object is known. The system
  // number counts from 1, so psys 1 asks for the link at index 0.
  const ParticleSystem *psys =
      (pt->flag & PTARGET_VALID) && ob
          ? static_cast<ParticleSystem *>(QVI_list_link_at(&ob->particlesystem, pt->psys - 1))
          : nullptr;
  if (!psys) {
    return snprintf(buf, size, "Invalid target!");
  }
  // Tests pt->ob and not ob, because ob may have been filled in from the owner, and the object's
  // name is shown only for a target that sets one. The + 2 leaves out the first two characters of
  // the ID name, which are not part of the shown text.
  if (pt->ob) {
    return snprintf(buf, size, "%s: %s", pt->ob->id.name + 2, psys->name);
  }
  return snprintf(buf, size, "%s", psys->name);
}

static void rna_ParticleTarget_name_get(PointerRNA *ptr, char *value)
{
  // 2 * 66 + 4 gives 136 bytes, enough for two names of 66 bytes with ": " and the terminator. The
  // text is built here first and then copied, so the caller's buffer needs the length from
  // rna_ParticleTarget_name_length plus one.
  char buf[2 * 66 + 4];
  rna_target_name(ptr, buf, sizeof(buf));
  strcpy(value, buf);
}

static int rna_ParticleTarget_name_length(PointerRNA *ptr)
{
  // The text is built only to be measured, with the same buffer size as in the getter.
  char buf[2 * 66 + 4];
  return rna_target_name(ptr, buf, sizeof(buf));
}

/* Room for the object's name, ": " and five digits; the count is written within it. */
static int rna_ParticleDupliWeight_name_length(PointerRNA *ptr)
{
  const ParticleDupliWeight *dw = static_cast<ParticleDupliWeight *>(ptr->data);
  // This is an upper bound and not the exact length. An object shown as "Cube" gives 4 + 7 = 11,
  // which just fits "Cube: 32767", while "Cube: 5" uses only 7 of it. Without an object, 16 leaves
  // ample room for the nine characters of "No object".
  return dw->ob ? int(strlen(dw->ob->id.name + 2)) + 7 : 16;
}

static void rna_ParticleDupliWeight_name_get(PointerRNA *ptr, char *value)
{
  const ParticleDupliWeight *dw = static_cast<ParticleDupliWeight *>(ptr->data);
  // The reported length excludes the terminator, so one byte is added: 12 for "Cube". The caller
  // has to provide at least this much, since it is the limit passed to snprintf.
  const size_t room = size_t(rna_ParticleDupliWeight_name_length(ptr)) + 1;
  if (dw->ob) {
    snprintf(value, room, "%s: %i", dw->ob->id.name + 2, dw->count);
  } else {
    snprintf(value, room, "No object");
  }
}

#else

// Update callbacks, given by name. PSYS_RESET goes with inputs such as the settings, the seed and
// the density group, PSYS_CHILDREN with the clump, kink and roughness groups, and PSYS_REDO with
// length, keyed timing, parent and dupli count. A new property should take the one used by
// properties of the same kind.
static const char *const PSYS_REDO = "rna_particle_update_redo";
static const char *const PSYS_RESET = "rna_particle_update_reset";
static const char *const PSYS_CHILDREN = "rna_particle_update_children";

// Returns the property it was given, so that it can be wrapped around a definition call.
static PropertyRNA *def_read_only(PropertyRNA *prop)
{
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  return prop;
}

/* A read-only collection over the array field of count records (count null: a list). */
static PropertyRNA *def_collection(StructRNA *srna, const char *identifier, const char *field,
                                   const char *count, const char *type, const char *ui_name)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, field, count);
  // Array fields need a getter that suits array iteration. A list such as targets passes no count
  // and gets no callbacks here.
  if (count) {
    RNA_def_property_collection_funcs(prop, nullptr, nullptr, nullptr, "rna_iterator_array_get",
                                      nullptr, nullptr, nullptr);
  }
  // The element type is given by name, so it may be a struct that is defined later.
  RNA_def_property_struct_type(prop, type);
  RNA_def_property_ui_text_set(prop, ui_name, "");
  return def_read_only(prop);
}

/* A string with the accessors <owner>_<identifier>_get, _length and (editable) _set. */
static PropertyRNA *def_custom_string(StructRNA *srna, const char *owner, const char *identifier,
                                      const char *ui_name, bool editable)
{
  // The callback names are put together from the parts: "rna_ParticleSystem" and
  // "vertex_group_density" lead to rna_ParticleSystem_vertex_group_density_get, which
  // PSYS_VERTEX_GROUP generates. An identifier without matching callbacks in the runtime half
  // would name functions that do not exist.
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_STRING, PROP_NONE);
  RNA_def_property_string_funcs(prop, rna_kept_callback_name(owner, identifier, "get"),
                                rna_kept_callback_name(owner, identifier, "length"),
                                editable ? rna_kept_callback_name(owner, identifier, "set")
                                         : nullptr);
  // Applies to every string made here, editable or not.
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  if (!editable) {
    def_read_only(prop);
  }
  RNA_def_property_ui_text_set(prop, ui_name, "");
  return prop;
}

// Defines two properties for each vertex group slot: the group's name, which goes through the
// callbacks, and a flag in vg_neg that negates the group.
static void rna_def_particle_system_vertex_groups(StructRNA *srna)
{
  // The position of a row is its slot number, so rows may not be sorted or inserted freely; they
  // follow the numbers given to PSYS_VERTEX_GROUP. The last column is the update shared by the
  // name and its negate flag.
  static const struct {
    const char *group, *negate, *ui_name, *negate_ui_name, *update;
  } slots[] = {
      {"vertex_group_density", "vertex_group_density_negate", "Vertex Group Density",
       "Vertex Group Density Negate", PSYS_RESET},
      {"vertex_group_velocity", "vertex_group_velocity_negate", "Vertex Group Velocity",
       "Vertex Group Velocity Negate", PSYS_RESET},
      {"vertex_group_length", "vertex_group_length_negate", "Vertex Group Length",
       "Vertex Group Length Negate", PSYS_REDO},
      {"vertex_group_clump", "vertex_group_clump_negate", "Vertex Group Clump",
       "Vertex Group Clump Negate", PSYS_CHILDREN},
      {"vertex_group_kink", "vertex_group_kink_negate", "Vertex Group Kink",
       "Vertex Group Kink Negate", PSYS_CHILDREN},
      {"vertex_group_roughness1", "vertex_group_roughness1_negate", "Vertex Group Roughness 1",
       "Vertex Group Roughness 1 Negate", PSYS_CHILDREN},
      {"vertex_group_roughness2", "vertex_group_roughness2_negate", "Vertex Group Roughness 2",
       "Vertex Group Roughness 2 Negate", PSYS_CHILDREN},
      {"vertex_group_roughness_end", "vertex_group_roughness_end_negate",
       "Vertex Group Roughness End", "Vertex Group Roughness End Negate", PSYS_CHILDREN},
      {"vertex_group_size", "vertex_group_size_negate", "Vertex Group Size",
       "Vertex Group Size Negate", PSYS_RESET},
      {"vertex_group_tangent", "vertex_group_tangent_negate", "Vertex Group Tangent",
       "Vertex Group Tangent Negate", PSYS_RESET},
      {"vertex_group_rotation", "vertex_group_rotation_negate", "Vertex Group Rotation",
       "Vertex Group Rotation Negate", PSYS_RESET},
      {"vertex_group_field", "vertex_group_field_negate", "Vertex Group Field",
       "Vertex Group Field Negate", PSYS_RESET},
  };
  for (int i = 0; i < int(sizeof(slots) / sizeof(slots[0])); i++) {
    PropertyRNA *prop =
        def_custom_string(srna, "rna_ParticleSystem", slots[i].group, slots[i].ui_name, true);
    RNA_def_property_update(prop, 0, slots[i].update);
    // Each slot owns one bit of vg_neg: row 0, density, uses 1, and row 11, field, uses 2048.
    rna_def_field_flag(srna, slots[i].negate, "vg_neg", 1 << i, slots[i].negate_ui_name,
                       slots[i].update);
  }
}

static void rna_def_particle_system(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "ParticleSystem", nullptr);
  RNA_def_struct_ui_text_set(srna, "Particle System", "Particle system in an object");
  RNA_def_struct_sdna(srna, "ParticleSystem");

  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "name");
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Name", "Particle system name");
  // Renaming only sends a notification. The update function is null, so a new name does not reset
  // the simulation.
  RNA_def_property_update(prop, int(NOTIFY_OBJECT | NDATA_MODIFIER | NOTIFY_ACTION_RENAMED), nullptr);
  RNA_def_struct_name_property(srna, prop);

  prop = rna_def_field_pointer(srna, "settings", nullptr, "ParticleSettings", "Settings");
  // The field name above is null because access goes through these callbacks. The setter is what
  // keeps user counts and boid data right, so writing the part field directly would bypass both.
  RNA_def_property_pointer_funcs(prop, "rna_ParticleSystem_settings_get",
                                 "rna_ParticleSystem_settings_set", nullptr);
  // PF_NEVER_NONE marks the settings as a pointer that is not to be cleared, though the setter
  // copes with null all the same.
  RNA_def_property_add_flag(prop, PF_EDITABLE | PF_NEVER_NONE);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_update(prop, 0, PSYS_RESET);

  // Particles and children are arrays counted by totpart and totchild. Targets is a linked list
  // and so has no count field.
  def_collection(srna, "particles", "particles", "totpart", "Particle", "Particles");
  def_collection(srna, "child_particles", "child", "totchild", "ChildParticle", "Child Particles");
  def_collection(srna, "targets", "targets", nullptr, "ParticleTarget", "Targets");

  // Read-only, with no setter registered: the active target is chosen through the index property
  // that follows.
  prop = def_read_only(rna_def_field_pointer(srna, "active_particle_target", nullptr,
                                             "ParticleTarget", "Active Particle Target"));
  RNA_def_property_pointer_funcs(prop, "rna_ParticleSystem_active_particle_target_get", nullptr,
                                 nullptr);
  prop = RNA_def_property(srna, "active_particle_target_index", PROP_INT, PROP_UNSIGNED);
  // The index has no field of its own. The range callback gives limits at run time, while the
  // fixed range below only rules out negative values.
  RNA_def_property_int_funcs(prop, "rna_ParticleSystem_active_particle_target_index_get",
                             "rna_ParticleSystem_active_particle_target_index_set",
                             "rna_ParticleSystem_active_particle_target_index_range");
  RNA_def_property_range(prop, 0, 2147483647);
  RNA_def_property_ui_range(prop, 0, 10000, 1, 0);
  RNA_def_property_ui_text_set(prop, "Active Particle Target Index", "");

  prop = def_read_only(rna_def_field_pointer(srna, "cloth", nullptr, "ClothModifier", "Cloth"));
  RNA_def_property_pointer_funcs(prop, "rna_ParticleSystem_cloth_get", nullptr, nullptr);
  def_read_only(
      rna_def_field_pointer(srna, "point_cache", "pointcache", "PointCache", "Point Cache"));

  // Both flags differ only in identifier and label, and the identifier also selects the getter,
  // rna_ParticleSystem_editable_get or rna_ParticleSystem_edited_get. The null setter and the
  // removed editable flag leave them for reading only.
  for (const char *identifier : {"editable", "edited"}) {
    prop = RNA_def_property(srna, identifier, PROP_BOOLEAN, PROP_NONE);
    RNA_def_property_boolean_funcs(
        prop, rna_kept_callback_name("rna_ParticleSystem", identifier, "get"), nullptr);
    def_read_only(prop);
    RNA_def_property_ui_text_set(prop, strcmp(identifier, "edited") == 0 ? "Edited" : "Editable",
                                 "");
  }
  prop = RNA_def_property(srna, "multiple_caches", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_funcs(prop, "rna_ParticleSystem_multiple_caches_get", nullptr);
  def_read_only(prop);
  RNA_def_property_ui_text_set(prop, "Multiple Caches", "");

  // global_hair, hair_dynamics and keyed_timing are separate bits of the same flag field, so a
  // further flag must use a bit that is free there.
  prop =
      def_read_only(rna_def_field_flag(srna, "global_hair", "flag", 0x2, "Global Hair", nullptr));
  RNA_def_property_ui_text_set(prop, "Global Hair", "Hair keys are in global coordinate space");
  // Has an update callback of its own, unlike the other properties, which share the three common
  // ones.
  rna_def_field_flag(srna, "hair_dynamics", "flag", 0x4, "Hair Dynamics",
                     "rna_particle_update_hair_dynamics");
  prop = rna_def_field_flag(srna, "keyed_timing", "flag", 0x8, "Keyed timing", PSYS_REDO);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);

  prop = rna_def_field_pointer(srna, "parent", "parent", "Object", "Parent");
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_update(prop, 0, PSYS_REDO);
  // Left empty, this means the system's own object, so null is an ordinary value here.
  prop = rna_def_field_pointer(srna, "reactor_target_object", "target_ob", "Object",
                               "Reactor Target Object");
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(
      prop, "Reactor Target Object",
      "For reactor systems, the object that has the target particle system (empty if same "
      "object)");
  RNA_def_property_update(prop, 0, PSYS_RESET);

  // Counts from 1, and the upper limit of 32767 is the largest value of a 16-bit signed integer.
  prop = rna_def_field_int(srna, "reactor_target_particle_system", PROP_UNSIGNED, "target_psys", 1,
                           32767, "Reactor Target Particle System", PSYS_RESET);
  RNA_def_property_ui_text_set(prop, "Reactor Target Particle System",
                               "For reactor systems, index of particle system on the target "
                               "object");
  prop = rna_def_field_int(srna, "seed", PROP_UNSIGNED, "seed", 0, 2147483647, "Seed", PSYS_RESET);
  // Narrows only the range offered in the interface; values up to 2147483647 stay valid for the
  // seed.
  RNA_def_property_ui_range(prop, 0, 10000, 1, 0);
  RNA_def_property_ui_text_set(
      prop, "Seed", "Offset in the random number table, to get a different randomized result");

  // The three UV names get no update callback, so changing one does not by itself trigger a
  // recalculation.
  def_custom_string(srna, "rna_ParticleSystem", "billboard_normal_uv", "Billboard Normal UV", true);
  def_custom_string(srna, "rna_ParticleSystem", "billboard_time_index_uv",
                    "Billboard Time Index UV", true);
  def_custom_string(srna, "rna_ParticleSystem", "billboard_split_uv", "Billboard Split UV", true);
  rna_def_particle_system_vertex_groups(srna);
}

// Adds the motion values of a key to srna. The struct bound to srna must have members co, vel, rot
// and ave, as they are looked up by name.
static void rna_def_particle_key_fields(StructRNA *srna)
{
  // The length must match the member's array size: a quaternion has four components, the other
  // values three.
  static const struct {
    const char *identifier, *member, *ui_name;
    int subtype, length;
  } fields[] = {
      {"location", "co", "Location", PROP_TRANSLATION, 3},
      {"velocity", "vel", "Velocity", PROP_VELOCITY, 3},
      {"rotation", "rot", "Rotation", PROP_QUATERNION, 4},
      {"angular_velocity", "ave", "Angular Velocity", PROP_VELOCITY, 3},
  };
  for (const auto &f : fields) {
    PropertyRNA *prop = RNA_def_property(srna, f.identifier, PROP_FLOAT, f.subtype);
    RNA_def_property_float_sdna(prop, nullptr, f.member);
    RNA_def_property_array(prop, f.length);
    RNA_def_property_ui_text_set(prop, f.ui_name, "");
  }
}

static void rna_def_particle(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Particle", nullptr);
  RNA_def_struct_ui_text_set(srna, "Particle", "Particle in a particle system");
  RNA_def_struct_sdna(srna, "ParticleData");

  // The entry with the null identifier ends the list and is not a state, so there is no item for
  // the value 0.
  static const EnumPropertyItem alive_items[] = {
      {1, "DEAD", 0, "Dead", ""},   {2, "UNBORN", 0, "Unborn", ""},    {3, "ALIVE", 0, "Alive", ""},
      {4, "DYING", 0, "Dying", ""}, {0, nullptr, 0, nullptr, nullptr},
  };
  PropertyRNA *prop =
      rna_def_field_enum(srna, "alive_state", "alive", alive_items, "Alive State", nullptr);
  RNA_def_property_enum_default(prop, 1);

  // Dotted paths reach into the two keys stored inside the particle, state for the current motion
  // and prev_state for the previous one. The members are the same four that
  // rna_def_particle_key_fields exposes for a separate key.
  static const struct {
    const char *identifier, *field, *ui_name;
    int subtype, length;
  } states[] = {
      {"location", "state.co", "Particle Location", PROP_TRANSLATION, 3},
      {"velocity", "state.vel", "Particle Velocity", PROP_VELOCITY, 3},
      {"rotation", "state.rot", "Rotation", PROP_QUATERNION, 4},
      {"angular_velocity", "state.ave", "Angular Velocity", PROP_VELOCITY, 3},
      {"prev_location", "prev_state.co", "Previous Particle Location", PROP_TRANSLATION, 3},
      {"prev_velocity", "prev_state.vel", "Previous Particle Velocity", PROP_VELOCITY, 3},
      {"prev_rotation", "prev_state.rot", "Previous Rotation", PROP_QUATERNION, 4},
      {"prev_angular_velocity", "prev_state.ave", "Previous Angular Velocity", PROP_VELOCITY, 3},
  };
  for (const auto &s : states) {
    prop = RNA_def_property(srna, s.identifier, PROP_FLOAT, s.subtype);
    RNA_def_property_float_sdna(prop, nullptr, s.field);
    RNA_def_property_array(prop, s.length);
    RNA_def_property_ui_text_set(prop, s.ui_name, "");
  }
  // The letter picks the kind of row: 'f' is a float with a minimum and maximum, 'b' a flag whose
  // bit mask stands just before the label. The limits of -FLT_MAX to FLT_MAX leave the floats
  // unrestricted, and the three flags share the particle's flag field.
  static const SettingRow rows[] = {
      {'f', "birthtime", "time", PROP_TIME, -FLT_MAX, FLT_MAX, 0, "Birth Time"},
      {'f', "die_time", "dietime", PROP_TIME, -FLT_MAX, FLT_MAX, 0, "Die Time"},
      {'f', "lifetime", "lifetime", PROP_TIME, -FLT_MAX, FLT_MAX, 0, "Lifetime"},
      {'f', "size", "size", PROP_NONE, -FLT_MAX, FLT_MAX, 0, "Size"},
      {'b', "no_disp", "flag", PROP_NONE, 0, 0, 0x2, "no_disp"},
      {'b', "rekey", "flag", PROP_NONE, 0, 0, 0x8, "rekey"},
      {'b', "unexist", "flag", PROP_NONE, 0, 0, 0x1, "unexist"},
  };
  // The null update means that writing these values does not trigger a recalculation.
  rna_def_field_rows(srna, ROWS(rows), nullptr);
  // Hair and keys are two arrays measured by the same totkey, so code that changes this count
  // affects the length of both collections.
  def_collection(srna, "hair", "hair", "totkey", "ParticleHairKey", "Hair");
  def_collection(srna, "keys", "keys", "totkey", "ParticleKey", "Keyed States");

  // Gets a type but no properties, which is enough for the child_particles collection to name it
  // as its element type.
  srna = RNA_def_struct(root, "ChildParticle", nullptr);
  RNA_def_struct_ui_text_set(srna, "Child Particle",
                             "Child particle interpolated from simulated or edited particles");
  RNA_def_struct_sdna(srna, "ChildParticle");

  srna = RNA_def_struct(root, "ParticleKey", nullptr);
  RNA_def_struct_ui_text_set(srna, "Particle Key", "Key location for a particle over time");
  RNA_def_struct_sdna(srna, "ParticleKey");
  rna_def_particle_key_fields(srna);
  // Times start at 0. The limit of 10000 is only the interface's range, as the value itself may go
  // up to FLT_MAX.
  prop = rna_def_field_float(srna, "time", PROP_UNSIGNED, "time", 0, FLT_MAX, "Time", nullptr);
  RNA_def_property_ui_range(prop, 0, 10000, 10, 3);

  // The RNA name differs from the struct behind it, which is HairKey. Only a location, a time and
  // a weight from 0 to 1 are exposed, so rna_def_particle_key_fields is not used.
  srna = RNA_def_struct(root, "ParticleHairKey", nullptr);
  RNA_def_struct_ui_text_set(srna, "Particle Hair Key", "Particle key for hair particle system");
  RNA_def_struct_sdna(srna, "HairKey");
  prop = RNA_def_property(srna, "location", PROP_FLOAT, PROP_TRANSLATION);
  RNA_def_property_float_sdna(prop, nullptr, "co");
  RNA_def_property_array(prop, 3);
  RNA_def_property_ui_text_set(prop, "Location", "");
  prop = rna_def_field_float(srna, "time", PROP_UNSIGNED, "time", 0, FLT_MAX, "Time", nullptr);
  RNA_def_property_ui_range(prop, 0, 10000, 10, 3);
  rna_def_field_float(srna, "weight", PROP_UNSIGNED, "weight", 0, 1, "Weight", nullptr);
}

static void rna_def_particle_target(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "ParticleTarget", nullptr);
  RNA_def_struct_ui_text_set(srna, "Particle Target", "Target particle system");
  RNA_def_struct_sdna(srna, "ParticleTarget");

  // The name is derived from the object and system on each read, so it is read-only and changes
  // when either of them does.
  PropertyRNA *prop = def_custom_string(srna, "rna_ParticleTarget", "name", "Name", false);
  RNA_def_struct_name_property(srna, prop);

  // The items are listed in display order, not by value. NEUTRAL has the value 0 but also an
  // identifier, so it does not end the list as the last entry does.
  static const EnumPropertyItem mode_items[] = {
      {1, "FRIEND", 0, "Friend", ""},
      {0, "NEUTRAL", 0, "Neutral", ""},
      {2, "ENEMY", 0, "Enemy", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  prop = rna_def_field_enum(srna, "mode", "mode", mode_items, "Mode", "rna_particle_target_update");
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);

  prop = rna_def_field_pointer(srna, "object", "ob", "Object", "Target Object");
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Target Object",
                               "The object that has the target particle system (empty if same "
                               "object)");
  RNA_def_property_update(prop, 0, "rna_particle_target_update");

  // The lower limit of 1 matters because rna_target_name subtracts 1 to get a list index.
  rna_def_field_int(srna, "system", PROP_UNSIGNED, "psys", 1, 2147483647, "Target Particle System",
                    "rna_particle_target_update");
  // Time and duration use the timing callback, whereas mode, object and system use the general
  // target update.
  rna_def_field_float(srna, "time", PROP_TIME, "time", 0, 30000, "Time",
                      "rna_particle_target_update_timing");
  rna_def_field_float(srna, "duration", PROP_NONE, "duration", 0, 30000, "Duration",
                      "rna_particle_target_update_timing");
  // Shares the flag field in which rna_target_name tests PTARGET_VALID. It has no update callback.
  prop = rna_def_field_flag(srna, "valid", "flag", 0x2, "Valid", nullptr);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
}

static void rna_def_particle_dupliweight_and_fluid(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "ParticleDupliWeight", nullptr);
  RNA_def_struct_ui_text_set(srna, "Particle Dupliobject Weight",
                             "Weight of a particle dupliobject in a group");
  RNA_def_struct_sdna(srna, "ParticleDupliWeight");
  PropertyRNA *prop = def_custom_string(srna, "rna_ParticleDupliWeight", "name", "Name", false);
  RNA_def_struct_name_property(srna, prop);
  // The limit of 32767 keeps the count within the five digits that
  // rna_ParticleDupliWeight_name_length reserves.
  rna_def_field_int(srna, "count", PROP_UNSIGNED, "count", 0, 32767, "Count", PSYS_REDO);

  srna = RNA_def_struct(root, "SPHFluidSettings", nullptr);
  RNA_def_struct_ui_text_set(srna, "SPH Fluid Settings", "Settings for particle fluids physics");
  RNA_def_struct_sdna(srna, "SPHFluidSettings");
  // The second column is the property's identifier and the third the struct member. They differ
  // for the radius, which is exposed as fluid_radius but stored in radius.
  static const SettingRow rows[] = {
      {'f', "buoyancy", "buoyancy", PROP_NONE, 0, 1, 0, "Buoyancy"},
      {'f', "fluid_radius", "radius", PROP_NONE, 0, 2, 0, "Radius"},
      {'f', "rest_density", "rest_density", PROP_NONE, 0, 100, 0, "Rest Density"},
      {'f', "rest_length", "rest_length", PROP_NONE, 0, 1, 0, "Rest Length"},
      {'f', "spring_k", "spring_k", PROP_NONE, 0, 1, 0, "Spring"},
      {'f', "stiffness_k", "stiffness_k", PROP_NONE, 0, 100, 0, "Stiffness "},
      {'f', "stiffness_knear", "stiffness_knear", PROP_NONE, 0, 100, 0, "Repulsion"},
      {'f', "viscosity_beta", "viscosity_beta", PROP_NONE, 0, 100, 0, "Square viscosity"},
      {'f', "viscosity_omega", "viscosity_omega", PROP_NONE, 0, 100, 0, "Viscosity"},
  };
  // One update serves all rows, so changing any of these fluid values resets the system.
  rna_def_field_rows(srna, ROWS(rows), PSYS_RESET);
}

// ParticleSystem is defined first although its collections refer to Particle, ChildParticle and
// ParticleTarget. This works only because types are referred to by name, which can be resolved
// once the later calls have defined them.
void RNA_def_particle_system(QuorvixRNA *root)
{
  rna_def_particle_system(root);
  rna_def_particle(root);
  rna_def_particle_target(root);
  rna_def_particle_dupliweight_and_fluid(root);
}

#endif
