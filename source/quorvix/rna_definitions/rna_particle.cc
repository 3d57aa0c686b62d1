/* The particle-settings data block ("ParticleSettings"): emission, physics, display, render,
 * children and simplification settings that particle systems share, with its dupli weights
 * and the two extra force fields. Changes reach the systems through the particle updates. */
#include "rna_define_fields.h"
#include "rna_internal.h"

#include <cstring>

// The table ends at the null identifier, not at the value 0, which is a valid choice here. These
// tables stand outside the RNA_RUNTIME switch because both halves use some of them: one registers
// them, the other returns the drawing and render lists from its item callbacks.
static const EnumPropertyItem part_angular_velocity_mode_items[] = {
    {0, "NONE", 0, "None", ""},
    {1, "SPIN", 0, "Spin", ""},
    {2, "RAND", 0, "Random", ""},
    {0, nullptr, 0, nullptr, nullptr},
};
static const EnumPropertyItem part_billboard_align_items[] = {
    {0, "X", 0, "X", ""},       {1, "Y", 0, "Y", ""},          {2, "Z", 0, "Z", ""},
    {3, "VIEW", 0, "View", ""}, {4, "VEL", 0, "Velocity", ""}, {0, nullptr, 0, nullptr, nullptr},
};
static const EnumPropertyItem part_billboard_animation_items[] = {
    {0, "NONE", 0, "None", ""},
    {1, "TIME", 0, "Time", ""},
    {2, "ANGLE", 0, "Angle", ""},
    {0, nullptr, 0, nullptr, nullptr},
};
static const EnumPropertyItem part_billboard_split_offset_items[] = {
    {0, "NONE", 0, "None", ""},
    {1, "LINEAR", 0, "Linear", ""},
    {2, "RANDOM", 0, "Random", ""},
    {0, nullptr, 0, nullptr, nullptr},
};
static const EnumPropertyItem part_child_type_items[] = {
    {0, "NONE", 0, "None", ""},
    {1, "PARTICLES", 0, "Particles", ""},
    {2, "FACES", 0, "Faces", ""},
    {0, nullptr, 0, nullptr, nullptr},
};
static const EnumPropertyItem part_distribution_items[] = {
    {0, "JIT", 0, "Jittered", ""},
    {1, "RAND", 0, "Random", ""},
    {2, "GRID", 0, "Grid", ""},
    {0, nullptr, 0, nullptr, nullptr},
};
// The rows are in menu order and the first member is what gets stored, so RENDER is 10 although it
// stands second. Reordering rows leaves stored settings alone; renumbering changes what they mean.
static const EnumPropertyItem part_draw_as_items[] = {
    {0, "NONE", 0, "None", ""},        {10, "RENDER", 0, "Rendered", ""},
    {1, "DOT", 0, "Point", ""},        {2, "CIRC", 0, "Circle", ""},
    {3, "CROSS", 0, "Cross", ""},      {4, "AXIS", 0, "Axis", ""},
    {0, nullptr, 0, nullptr, nullptr},
};
// The full set bound to the property. The item callback for "emit_from" returns a shorter list
// without PARTICLE (3).
static const EnumPropertyItem part_emit_from_items[] = {
    {0, "VERT", 0, "Verts", ""},       {1, "FACE", 0, "Faces", ""},
    {2, "VOLUME", 0, "Volume", ""},    {3, "PARTICLE", 0, "Particle", ""},
    {0, nullptr, 0, nullptr, nullptr},
};
static const EnumPropertyItem part_integrator_items[] = {
    {0, "EULER", 0, "Euler", ""},       {3, "VERLET", 0, "Verlet", ""},
    {1, "MIDPOINT", 0, "Midpoint", ""}, {2, "RK4", 0, "RK4", ""},
    {0, nullptr, 0, nullptr, nullptr},
};
static const EnumPropertyItem part_kink_items[] = {
    {0, "NO", 0, "Nothing", ""}, {1, "CURL", 0, "Curl", ""},   {2, "RADIAL", 0, "Radial", ""},
    {3, "WAVE", 0, "Wave", ""},  {4, "BRAID", 0, "Braid", ""}, {0, nullptr, 0, nullptr, nullptr},
};
static const EnumPropertyItem part_kink_axis_items[] = {
    {0, "X", 0, "X", ""},
    {1, "Y", 0, "Y", ""},
    {2, "Z", 0, "Z", ""},
    {0, nullptr, 0, nullptr, nullptr},
};
static const EnumPropertyItem part_physics_type_items[] = {
    {0, "NO", 0, "No", ""},       {1, "NEWTON", 0, "Newtonian", ""},
    {2, "KEYED", 0, "Keyed", ""}, {3, "BOIDS", 0, "Boids", ""},
    {4, "FLUID", 0, "Fluid", ""}, {0, nullptr, 0, nullptr, nullptr},
};
static const EnumPropertyItem part_react_event_items[] = {
    {0, "DEATH", 0, "Death", ""},
    {1, "COLLIDE", 0, "Collision", ""},
    {2, "NEAR", 0, "Near", ""},
    {0, nullptr, 0, nullptr, nullptr},
};
// The numbers have a gap between 1 and 5, so a stored value cannot serve as an index into this
// table.
static const EnumPropertyItem part_ren_as_items[] = {
    {0, "NONE", 0, "None", ""},           {1, "HALO", 0, "Halo", ""},
    {5, "LINE", 0, "Line", ""},           {6, "PATH", 0, "Path", ""},
    {7, "OBJECT", 0, "Object", ""},       {8, "GROUP", 0, "Group", ""},
    {9, "BILLBOARD", 0, "Billboard", ""}, {0, nullptr, 0, nullptr, nullptr},
};
static const EnumPropertyItem part_rotate_from_items[] = {
    {0, "KEYS", 0, "keys", ""},
    {1, "ZINCR", 0, "zincr", ""},
    {2, "IINCR", 0, "iincr", ""},
    {0, nullptr, 0, nullptr, nullptr},
};
static const EnumPropertyItem part_rotation_mode_items[] = {
    {0, "NONE", 0, "None", ""},       {1, "NOR", 0, "Normal", ""},
    {2, "VEL", 0, "Velocity", ""},    {3, "GLOB_X", 0, "Global X", ""},
    {4, "GLOB_Y", 0, "Global Y", ""}, {5, "GLOB_Z", 0, "Global Z", ""},
    {6, "OB_X", 0, "Object X", ""},   {7, "OB_Y", 0, "Object Y", ""},
    {8, "OB_Z", 0, "Object Z", ""},   {0, nullptr, 0, nullptr, nullptr},
};
// HAIR is 2 and there is no entry for 1. The stored type also decides the path range and which
// drawing and render kinds are offered.
static const EnumPropertyItem part_type_items[] = {
    {0, "EMITTER", 0, "Emitter", ""},
    {2, "HAIR", 0, "Hair", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

#ifdef RNA_RUNTIME

#include "QKE_effect.h"
#include "QKE_id.h"

#include "group_types.h"
#include "particle_types.h"
#include "physics_types.h"

/* What hair settings offer of the drawing and render kinds, and the emission sources that
 * are offered at all. */
static const EnumPropertyItem part_hair_draw_as_items[] = {
    {0, "NONE", 0, "None", ""},
    {10, "RENDER", 0, "Rendered", ""},
    {6, "PATH", 0, "Path", ""},
    {0, nullptr, 0, nullptr, nullptr},
};
// A subset of part_ren_as_items. The numbers 0, 6, 7 and 8 must stay equal to those in the full
// list, because the same field is read through either list, depending on the type.
static const EnumPropertyItem part_hair_ren_as_items[] = {
    {0, "NONE", 0, "None", ""},   {6, "PATH", 0, "Path", ""},        {7, "OBJECT", 0, "Object", ""},
    {8, "GROUP", 0, "Group", ""}, {0, nullptr, 0, nullptr, nullptr},
};
static const EnumPropertyItem part_emit_from_offered_items[] = {
    {0, "VERT", 0, "Verts", ""},
    {1, "FACE", 0, "Faces", ""},
    {2, "VOLUME", 0, "Volume", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// For accessors called on the settings themselves, where the data pointer is the ParticleSettings.
// The item callbacks go through owner_id instead.
static ParticleSettings *rna_part(PointerRNA *ptr)
{
  return static_cast<ParticleSettings *>(ptr->data);
}

// Keeps the start at or before the end. With a range of 1 to 250, writing 300 stores 250, so a
// script that moves the range later must set the end first and then the start.
static void rna_ParticleSettings_frame_start_set(PointerRNA *ptr, float value)
{
  ParticleSettings *part = rna_part(ptr);
  value = value < part->end ? value : part->end;
  // The lower limit is applied last and so has the final word: writing -400000 stores -300000,
  // provided the end is not the smaller bound.
  part->sta = value > -300000.0f ? value : -300000.0f;
}

// The counterpart of the start setter: an end before the start is raised to the start. Moving 300
// to 400 down to 1 to 250 therefore needs the start written first, or the end stops at 300.
static void rna_ParticleSettings_frame_end_set(PointerRNA *ptr, float value)
{
  ParticleSettings *part = rna_part(ptr);
  part->end = value > part->sta ? value : part->sta;
}

// The limits are worked out on each call, because they depend on the particle type, on the
// absolute timing flag and, for absolute non-hair paths, on the current start frame. It serves
// both as the registered range callback and as the source for the setters.
static void rna_ParticleSettings_path_range(PointerRNA *ptr, float *min, float *max)
{
  const ParticleSettings *part = rna_part(ptr);
  const bool absolute = part->draw & PART_ABS_PATH_TIME;
  // Hair paths run over 0 to 1, or 0 to 100 with absolute timing. Other particles use 0 to 1 as
  // well when relative, but absolute timing makes the limits frame numbers, from the start frame
  // up to 300000.
  if (part->type == PART_HAIR) {
    *min = 0.0f;
    *max = absolute ? 100.0f : 1.0f;
  } else {
    *min = absolute ? part->sta : 0.0f;
    *max = absolute ? 300000.0f : 1.0f;
  }
}

// Applies the current path range to a value. For non-hair settings with absolute timing and a
// start frame of 10, a value of 4 becomes 10; with relative timing 1.5 becomes 1.
static float rna_clamped(PointerRNA *ptr, float value)
{
  float min, max;
  rna_ParticleSettings_path_range(ptr, &min, &max);
  return value < min ? min : (value > max ? max : value);
}

// Clamps against the range only, not against path_end, so the two ends can be written in either
// order.
static void rna_ParticleSettings_path_start_set(PointerRNA *ptr, float value)
{
  rna_part(ptr)->path_start = rna_clamped(ptr, value);
}

static void rna_ParticleSettings_path_end_set(PointerRNA *ptr, float value)
{
  rna_part(ptr)->path_end = rna_clamped(ptr, value);
}

/* The extra force fields exist from their first read on; the settings own them. */
static PointerRNA rna_particle_field(PointerRNA *ptr, PartDeflect **slot)
{
  // Takes the address of the member, not its value, so that a newly made field is stored in the
  // settings and the next read finds the same one. As a result, reading the property can allocate
  // and change the settings.
  if (!*slot) {
    *slot = QKE_partdeflect_create(0);
  }
  // Derived from the settings pointer, so the field is presented as a child of the settings and
  // not as data on its own.
  return rna_pointer_derive_child(ptr, &RNA_FieldSettings, *slot);
}

static PointerRNA rna_ParticleSettings_force_field_1_get(PointerRNA *ptr)
{
  return rna_particle_field(ptr, &rna_part(ptr)->pd);
}

static PointerRNA rna_ParticleSettings_force_field_2_get(PointerRNA *ptr)
{
  return rna_particle_field(ptr, &rna_part(ptr)->pd2);
}

// The first argument is the stem of the accessor names that "active_dupliweight" and
// "active_dupliweight_index" register as strings, so a rename has to be made in both places.
RNA_LIST_CURRENT_ACCESSORS(ParticleSettings_active_dupliweight, ParticleSettings, dupliweights,
                           ParticleDupliWeight, RNA_ParticleDupliWeight)

static void rna_ParticleSettings_dupli_group_set(PointerRNA *ptr, PointerRNA value)
{
  // Hands over the address of the member, so the helper can replace the stored group itself.
  rna_group_pointer_store(&rna_part(ptr)->dup_group, value);
}

/* Hair offers the kinds that make sense for strands; the item lists are static. */
static EnumPropertyItem *rna_ParticleSettings_draw_as_itemf(bContext * /*C*/, PointerRNA *ptr,
                                                            int *free)
{
  *free = 0;
  // Goes through the owning data block, which is read as ParticleSettings, and tolerates a missing
  // owner.
  const ParticleSettings *part = reinterpret_cast<ParticleSettings *>(ptr->owner_id);
  // Without an owner the type is unknown, and the full list is returned.
  const bool hair = part && part->type == PART_HAIR;
  // The cast only fits the callback's return type. The tables are constant and the free flag is 0,
  // so the caller must neither modify nor release the list.
  return const_cast<EnumPropertyItem *>(hair ? part_hair_draw_as_items : part_draw_as_items);
}

// Works like the drawing callback, but with the render lists. For hair it leaves out halo, line
// and billboard.
static EnumPropertyItem *rna_ParticleSettings_ren_as_itemf(bContext * /*C*/, PointerRNA *ptr,
                                                           int *free)
{
  *free = 0;
  const ParticleSettings *part = reinterpret_cast<ParticleSettings *>(ptr->owner_id);
  const bool hair = part && part->type == PART_HAIR;
  return const_cast<EnumPropertyItem *>(hair ? part_hair_ren_as_items : part_ren_as_items);
}

static EnumPropertyItem *rna_ParticleSettings_emit_from_itemf(bContext * /*C*/,
                                                              PointerRNA * /*ptr*/, int *free)
{
  *free = 0;
  // The same list for each particle type, so neither the context nor the pointer is needed.
  return const_cast<EnumPropertyItem *>(part_emit_from_offered_items);
}

#else

// One boolean property per row: a single bit of an integer field. The field is given by name and
// looked up when the property is defined.
struct ParticleFlagRow {
  const char *identifier, *field;
  int bit;
  const char *ui_name;
  // Tag letter for particle_update_name; 0 means the row registers no update callback.
  char update;
  // True takes the property out of animation. It can still be edited.
  bool fixed;
};

struct ParticleNumberRow {
  // Chooses the number type: 'i' for integer, 'f' for float. It also decides the step and
  // precision of the interface range.
  char kind;
  const char *identifier, *field;
  int subtype;
  // The first pair is the hard range and the second the range shown in the interface. Equal soft
  // values, normally 0 and 0, mean that no separate interface range is set.
  double min, max, soft_min, soft_max;
  // Number of elements, or 0 for a single value.
  int array;
  const char *ui_name;
  char update;
  bool fixed;
};

struct ParticleEnumRow {
  const char *identifier, *field;
  // Stored by address and registered with the property, so the table must outlive the definition;
  // the rows below point at the static tables at the top.
  const EnumPropertyItem *items;
  const char *ui_name;
  char update;
  bool fixed;
};

/* Update tags of the table rows: redo, reset, children, type change, physics change. */
static const char *particle_update_name(char tag)
{
  switch (tag) {
  case 'r':
    return "rna_particle_update_redo";
  case 's':
    return "rna_particle_update_reset";
  case 'c':
    return "rna_particle_update_children";
  case 't':
    return "rna_particle_update_type";
  case 'p':
    return "rna_particle_update_physics";
  // Covers 0 as well as any letter not listed. A mistyped tag therefore gives a property without
  // an update callback and no message.
  default:
    return nullptr;
  }
}

// The common last step for flag, number and enum rows, which keeps interface text, animation and
// update handling the same for each kind.
static void particle_row_finish(PropertyRNA *prop, const char *ui_name, char update, bool fixed)
{
  // Sets an empty description. Rows that need one get it later from rna_def_particle_descriptions,
  // which has to run after this.
  RNA_def_property_ui_text_set(prop, ui_name, "");
  if (fixed) {
    RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  }
  // Without a known tag the update is left untouched instead of being set to null.
  if (const char *name = particle_update_name(update)) {
    RNA_def_property_update(prop, 0, name);
  }
}

// Turns each row into a property in table order. The identifier is what scripts use, while the
// field is the stored member, and the two often differ.
static void rna_def_particle_flag_rows(StructRNA *srna, const ParticleFlagRow *rows, int count)
{
  for (int i = 0; i < count; i++) {
    const ParticleFlagRow &r = rows[i];
    PropertyRNA *prop = RNA_def_property(srna, r.identifier, PROP_BOOLEAN, PROP_NONE);
    RNA_def_property_boolean_sdna(prop, nullptr, r.field, r.bit);
    particle_row_finish(prop, r.ui_name, r.update, r.fixed);
  }
}

static void rna_def_particle_number_rows(StructRNA *srna, const ParticleNumberRow *rows, int count)
{
  for (int i = 0; i < count; i++) {
    const ParticleNumberRow &r = rows[i];
    PropertyRNA *prop =
        rna_def_field_number(srna, r.kind, r.identifier, r.field, r.subtype, r.min, r.max, 0);
    // A length is set only for real arrays: two elements for "billboard_offset" and three for
    // "object_aligned_factor". Other rows stay scalar.
    if (r.array) {
      RNA_def_property_array(prop, r.array);
    }
    // "amount" has a hard range up to 10000000 but an interface range up to 100000. "mass"
    // likewise narrows 0.001 to 100000 down to 0.01 to 100, whereas "child_length" with 0 and 0
    // skips this call.
    if (r.soft_min != r.soft_max) {
      // Integers step by 1 with no decimals; floats use step 10 and three decimals.
      RNA_def_property_ui_range(prop, r.soft_min, r.soft_max, r.kind == 'i' ? 1 : 10,
                                r.kind == 'i' ? 0 : 3);
    }
    particle_row_finish(prop, r.ui_name, r.update, r.fixed);
  }
}

static void rna_def_particle_enum_rows(StructRNA *srna, const ParticleEnumRow *rows, int count)
{
  for (int i = 0; i < count; i++) {
    const ParticleEnumRow &r = rows[i];
    // No update is passed here, because the tag is resolved once for the row in
    // particle_row_finish.
    PropertyRNA *prop =
        rna_def_field_enum(srna, r.identifier, r.field, r.items, r.ui_name, nullptr);
    particle_row_finish(prop, r.ui_name, r.update, r.fixed);
  }
}

/* Descriptions that state units or special values. */
static void rna_def_particle_descriptions(StructRNA *srna)
{
  static const struct {
    const char *identifier, *description;
  } texts[] = {
      {"draw_size", "Size of particles on viewport in pixels (0=default)"},
      {"display", "Percentage of particles to display in 3D view"},
      {"userjit", "Emission locations / face (0 = automatic)"},
      {"render_step", "How many steps paths are rendered with (power of 2)"},
      {"draw_step", "How many steps paths are drawn with (power of 2)"},
      {"time_tweak", "A multiplier for physics timestep (1.0 means one frame = 1/25 seconds)"},
      {"kink_frequency", "The frequency of the offset (1/total length)"},
      {"billboard_object", "Billboards face this object (default is active camera)"},
      {"adaptive_angle", "How many degrees path has to curve to make another render segment"},
      {"adaptive_pix", "How many pixels path has to cover to make another render segment"},
      {"simplify_refsize", "Reference size in pixels, after which simplification begins"},
      {"abs_path_time", "Path timing is in absolute frames"},
  };
  // Looks each identifier up in the finished property list. An identifier that is not found is
  // passed over silently, so renaming a property in a table loses its description unless the text
  // row is renamed too.
  for (const auto &t : texts) {
    for (PropertyRNA *prop = static_cast<PropertyRNA *>(srna->cont.properties.first); prop;
         prop = prop->next) {
      if (strcmp(prop->identifier, t.identifier) == 0) {
        // The call sets name and description together, so the present name is passed back in.
        // "draw_size" keeps "Draw Size" and gains only its description.
        RNA_def_property_ui_text_set(prop, prop->name, t.description);
      }
    }
  }
}

// The link itself cannot be reassigned through the property; the settings it leads to are governed
// by their own struct. A null field is used when a getter will supply the pointer.
static PropertyRNA *def_read_only_pointer(StructRNA *srna, const char *identifier,
                                          const char *field, const char *type, const char *ui_name)
{
  PropertyRNA *prop = rna_def_field_pointer(srna, identifier, field, type, ui_name);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  return prop;
}

// For links to another object that the user may choose. They are editable but not animatable, and
// the update callback is passed by name because the two users need different ones.
static PropertyRNA *def_object_pointer(StructRNA *srna, const char *identifier, const char *field,
                                       const char *ui_name, const char *update)
{
  PropertyRNA *prop = rna_def_field_pointer(srna, identifier, field, "Object", ui_name);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_update(prop, 0, update);
  return prop;
}

static void rna_def_particle_settings_links(StructRNA *srna)
{
  def_read_only_pointer(srna, "animation_data", "adt", "AnimData", "Animation Data");
  def_read_only_pointer(srna, "boids", "boids", "BoidSettings", "Boid Settings");
  def_read_only_pointer(srna, "fluid", "fluid", "SPHFluidSettings", "SPH Fluid Settings");
  def_read_only_pointer(srna, "effector_weights", "effector_weights", "EffectorWeights",
                        "Effector Weights");
  // Bound to no field, since the getter must run on each read to create the force field when it is
  // still null. A direct binding to the member would bypass that.
  PropertyRNA *prop =
      def_read_only_pointer(srna, "force_field_1", nullptr, "FieldSettings", "Force Field 1");
  RNA_def_property_pointer_funcs(prop, "rna_ParticleSettings_force_field_1_get", nullptr, nullptr);
  prop = def_read_only_pointer(srna, "force_field_2", nullptr, "FieldSettings", "Force Field 2");
  RNA_def_property_pointer_funcs(prop, "rna_ParticleSettings_force_field_2_get", nullptr, nullptr);

  def_object_pointer(srna, "billboard_object", "bb_ob", "Billboard Object",
                     "rna_particle_update_redo");
  // Uses the sorting variant of the redo update, which has no tag letter and so is given by its
  // full name.
  def_object_pointer(srna, "dupli_object", "dup_ob", "Dupli Object",
                     "rna_particle_update_redo_sort");
  prop = rna_def_field_pointer(srna, "dupli_group", "dup_group", "Group", "Dupli Group");
  // Only the setter is replaced. Reading goes through the bound "dup_group" field, while writing
  // passes through rna_ParticleSettings_dupli_group_set.
  RNA_def_property_pointer_funcs(prop, nullptr, "rna_ParticleSettings_dupli_group_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_update(prop, 0, "rna_particle_update_redo");

  prop = RNA_def_property(srna, "dupliweights", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "dupliweights", nullptr);
  RNA_def_property_struct_type(prop, "ParticleDupliWeight");
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Dupli Group Weights", "");

  // The entry is found by a getter and cannot be assigned here; choosing another one is done
  // through "active_dupliweight_index".
  prop = def_read_only_pointer(srna, "active_dupliweight", nullptr, "ParticleDupliWeight",
                               "Active Dupli Object");
  RNA_def_property_pointer_funcs(prop, "rna_ParticleSettings_active_dupliweight_get", nullptr,
                                 nullptr);
  prop = RNA_def_property(srna, "active_dupliweight_index", PROP_INT, PROP_UNSIGNED);
  RNA_def_property_int_funcs(prop, "rna_ParticleSettings_active_dupliweight_index_get",
                             "rna_ParticleSettings_active_dupliweight_index_set",
                             "rna_ParticleSettings_active_dupliweight_index_range");
  // A broad static range. The limit that fits the present list comes from the range callback
  // registered above it.
  RNA_def_property_range(prop, 0, 2147483647);
  RNA_def_property_ui_range(prop, 0, 10000, 1, 0);
  RNA_def_property_ui_text_set(prop, "Active Dupli Object Index", "");
}

// These properties are defined apart from the tables because their limits depend on other members:
// start and end bound each other, and the path limits follow the type and timing mode.
static void rna_def_particle_settings_timing(StructRNA *srna)
{
  PropertyRNA *prop = rna_def_field_float(srna, "frame_start", PROP_NONE, "sta", -300000, 300000,
                                          "Start", "rna_particle_update_reset");
  // Only the setter is custom; the value is read straight from "sta". The setter adds the check
  // against the end frame, which the fixed range cannot express.
  RNA_def_property_float_funcs(prop, nullptr, "rna_ParticleSettings_frame_start_set", nullptr);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  prop = rna_def_field_float(srna, "frame_end", PROP_NONE, "end", -300000, 300000, "End",
                             "rna_particle_update_reset");
  RNA_def_property_float_funcs(prop, nullptr, "rna_ParticleSettings_frame_end_set", nullptr);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);

  // Sits outside the flag table because its path timing update has no tag letter. The bit belongs
  // to the same "draw" field as many table rows, so a new row there must not reuse 0x20.
  prop = rna_def_field_flag(srna, "abs_path_time", "draw", 0x20, "Absolute Path Time",
                            "rna_particle_update_path_timing");
  const struct {
    const char *identifier, *field, *ui_name, *set;
  } paths[] = {
      {"path_start", "path_start", "Path Start", "rna_ParticleSettings_path_start_set"},
      {"path_end", "path_end", "Path End", "rna_ParticleSettings_path_end_set"},
  };
  for (const auto &p : paths) {
    prop = RNA_def_property(srna, p.identifier, PROP_FLOAT, PROP_NONE);
    RNA_def_property_float_sdna(prop, nullptr, p.field);
    // The range callback takes the place of a fixed hard range, and the setters clamp with the
    // same function, so the limits shown and the limits enforced agree.
    RNA_def_property_float_funcs(prop, nullptr, p.set, "rna_ParticleSettings_path_range");
    // A fixed interface range that does not follow the timing mode. With relative timing the
    // callback still holds values to 0 to 1.
    RNA_def_property_ui_range(prop, -10000, 10000, 100, 1);
    RNA_def_property_ui_text_set(prop, p.ui_name, "");
    RNA_def_property_update(prop, 0, "rna_particle_update_redo");
  }
}

// The order of the steps matters: the tables create most properties, then item callbacks are
// attached to some of them, then timing and links add more, and the descriptions come last because
// they search everything defined before.
static void rna_def_particle_settings(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "ParticleSettings", "ID");
  RNA_def_struct_ui_text_set(srna, "Particle Settings",
                             "Particle settings, reusable by multiple particle systems");
  // Names the stored struct in which the field names of the tables are looked up, so it comes
  // before any property.
  RNA_def_struct_sdna(srna, "ParticleSettings");

  // Columns are identifier, field, bit, interface name, update tag and whether animation is
  // barred. Bits need to be unique only within one field: 0x80 appears for both "billboard_lock"
  // in "draw" and "trand" in "flag".
  static const ParticleFlagRow flags[] = {
      {"animate_branching", "flag", 0x200000, "Animated", 'c', false},
      {"billboard_lock", "draw", 0x80, "Lock Billboard", 'r', false},
      {"boids_2d", "flag", 0x80000, "Boids 2D", 's', false},
      {"branching", "flag", 0x100000, "Branching", 'c', false},
      {"child_effector", "flag", 0x8000000, "Children", 'r', false},
      {"child_guide", "flag", 0x40000000, "child_guide", 'r', false},
      {"child_render", "flag", 0x20000000, "child_render", 0, false},
      {"die_on_collision", "flag", 0x1000, "Die on hit", 's', true},
      {"died", "flag", 0x40, "Died", 'r', false},
      {"draw_health", "draw", 0x10, "Health", 'r', false},
      {"emitter", "draw", 0x8, "Emitter", 'r', false},
      {"enable_simplify", "simplify_flag", 0x1, "Child Simplification", 0, false},
      {"even_distribution", "flag", 0x100, "Even Distribution", 's', true},
      {"grid_invert", "flag", 0x4000000, "Invert", 's', false},
      {"hair_bspline", "flag", 0x400, "B-Spline", 'r', false},
      {"hair_geometry", "flag", 0x10, "Hair Geometry", 0, false},
      {"material_color", "draw", 0x2000, "Material Color", 'r', false},
      {"num", "draw", 0x200, "Number", 'r', false},
      {"parent", "draw", 0x100, "Parents", 'r', false},
      {"rand_group", "draw", 0x400, "Pick Random", 'r', false},
      {"react_multiple", "flag", 0x2, "Multi React", 's', true},
      {"react_start_end", "flag", 0x1, "Start/End", 's', true},
      {"render_adaptive", "draw", 0x800, "Adaptive render", 'r', false},
      {"render_strand", "draw", 0x8000, "Strand render", 'r', false},
      {"rotation_dynamic", "flag", 0x4000, "Dynamic", 's', true},
      {"self_effect", "flag", 0x400000, "Self Effect", 's', false},
      {"show_size", "draw", 0x4, "Size", 'r', false},
      {"size_deflect", "flag", 0x2000, "Size Deflect", 's', true},
      {"sizemass", "flag", 0x10000, "Mass from Size", 's', true},
      {"symmetric_branching", "flag", 0x1000000, "Symmetric", 'c', false},
      {"trand", "flag", 0x80, "Random", 's', true},
      {"unborn", "flag", 0x20, "Unborn", 'r', false},
      {"use_global_dupli", "draw", 0x2, "Use Global", 'r', false},
      {"use_group_count", "draw", 0x40, "Use Count", 'r', false},
      {"velocity", "draw", 0x1, "Velocity", 'r', false},
      {"velocity_length", "draw", 0x1000, "Speed", 'r', false},
      {"viewport", "simplify_flag", 0x2, "Viewport", 0, false},
      {"whole_group", "draw", 0x4000, "Whole Group", 'r', false},
  };
  // The count comes from the array itself, so adding or removing a row needs no other change.
  rna_def_particle_flag_rows(srna, flags, int(sizeof(flags) / sizeof(flags[0])));

  // Columns are kind, identifier, field, subtype, hard range, soft range, array length, interface
  // name, update tag and whether animation is barred. A field may name one array element:
  // "line_length_head" is draw_line[1] and "line_length_tail" is draw_line[0].
  static const ParticleNumberRow numbers[] = {
      {'i', "adaptive_angle", "adapt_angle", PROP_NONE, 0, 45, 0, 0, 0, "Degrees", 0, false},
      {'i', "adaptive_pix", "adapt_pix", PROP_NONE, 0, 50, 0, 0, 0, "Pixel", 0, false},
      {'i', "amount", "totpart", PROP_UNSIGNED, 0, 10000000, 0, 100000, 0, "Amount", 's', true},
      {'f', "angular_velocity_factor", "avefac", PROP_NONE, -200, 200, -100, 100, 0,
       "Angular Velocity", 's', false},
      {'f', "billboard_offset", "bb_offset", PROP_TRANSLATION, -100, 100, -1, 1, 2,
       "Billboard Offset", 'r', false},
      {'f', "billboard_random_tilt", "bb_rand_tilt", PROP_NONE, 0, 1, 0, 0, 0, "Random Tilt", 'r',
       false},
      {'f', "billboard_tilt", "bb_tilt", PROP_NONE, -1, 1, 0, 0, 0, "Tilt", 'r', false},
      {'i', "billboard_uv_split", "bb_uv_split", PROP_NONE, 1, 100, 1, 10, 0, "UV Split", 0, false},
      {'f', "branch_threshold", "branch_thres", PROP_NONE, 0, 1, 0, 0, 0, "Threshold", 'c', false},
      {'f', "brownian_factor", "brownfac", PROP_NONE, 0, 200, 0, 20, 0, "Brownian", 's', false},
      {'f', "child_length", "clength", PROP_NONE, 0, 1, 0, 0, 0, "Length", 'c', false},
      {'f', "child_length_thres", "clength_thres", PROP_NONE, 0, 1, 0, 0, 0, "Threshold", 'c',
       false},
      {'i', "child_nbr", "child_nbr", PROP_NONE, 0, 100000, 0, 1000, 0, "Children Per Parent", 'c',
       false},
      {'f', "child_radius", "childrad", PROP_NONE, 0, 10, 0, 0, 0, "Child Radius", 'c', false},
      {'f', "child_random_size", "childrandsize", PROP_NONE, 0, 1, 0, 0, 0, "Random Child Size",
       'c', false},
      {'f', "child_roundness", "childflat", PROP_NONE, 0, 1, 0, 0, 0, "Child Roundness", 'c',
       false},
      {'f', "child_size", "childsize", PROP_NONE, 0.001, 100000, 0.01, 100, 0, "Child Size", 'c',
       false},
      {'f', "clump_factor", "clumpfac", PROP_NONE, -1, 1, 0, 0, 0, "Clump", 'c', false},
      {'f', "clumppow", "clumppow", PROP_NONE, -0.999, 0.999, 0, 0, 0, "Shape", 'c', false},
      {'f', "damp_factor", "dampfac", PROP_NONE, 0, 1, 0, 0, 0, "Damp", 's', false},
      {'i', "display", "disp", PROP_NONE, 0, 100, 0, 0, 0, "Display", 's', false},
      {'f', "drag_factor", "dragfac", PROP_NONE, 0, 1, 0, 0, 0, "Drag", 's', false},
      {'i', "draw_size", "draw_size", PROP_NONE, 0, 1000, 1, 100, 0, "Draw Size", 'r', false},
      {'i', "draw_step", "draw_step", PROP_NONE, 0, 7, 0, 10, 0, "Steps", 'r', false},
      {'f', "effect_hair", "eff_hair", PROP_NONE, 0, 1, 0, 0, 0, "Stiffness", 'r', false},
      {'i', "grid_resolution", "grid_res", PROP_UNSIGNED, 1, 46, 1, 215, 0, "Resolution", 's',
       true},
      {'i', "hair_step", "hair_step", PROP_NONE, 2, 50, 0, 0, 0, "Segments", 'r', false},
      {'f', "jitter_factor", "jitfac", PROP_NONE, 0, 2, 0, 0, 0, "Amount", 's', true},
      {'i', "keyed_loops", "keyed_loops", PROP_NONE, 1, 10000, 1, 100, 0, "Loop count", 'r', false},
      {'i', "keys_step", "keys_step", PROP_NONE, 0, 32767, 0, 0, 0, "Keys Step", 0, false},
      {'f', "kink_amplitude", "kink_amp", PROP_NONE, -100000, 100000, -10, 10, 0, "Amplitude", 'c',
       false},
      {'f', "kink_frequency", "kink_freq", PROP_NONE, -100000, 100000, -10, 10, 0, "Frequency", 'c',
       false},
      {'f', "kink_shape", "kink_shape", PROP_NONE, -0.999, 0.999, 0, 0, 0, "Shape", 'c', false},
      {'f', "lifetime", "lifetime", PROP_TIME, 1, 300000, 0, 0, 0, "Lifetime", 's', false},
      {'f', "line_length_head", "draw_line[1]", PROP_NONE, 0, 100000, 0, 10, 0, "Head", 'r', false},
      {'f', "line_length_tail", "draw_line[0]", PROP_NONE, 0, 100000, 0, 10, 0, "Back", 'r', false},
      {'f', "mass", "mass", PROP_NONE, 0.001, 100000, 0.01, 100, 0, "Mass", 's', false},
      {'i', "material", "omat", PROP_NONE, 1, 16, 0, 0, 0, "Material", 'r', false},
      {'f', "normal_factor", "normfac", PROP_NONE, -1000, 1000, 0, 100, 0, "Normal", 's', false},
      {'f', "object_aligned_factor", "ob_vel", PROP_VELOCITY, -200, 200, -100, 100, 3,
       "Object Aligned", 's', false},
      {'f', "object_factor", "obfac", PROP_NONE, -200, 200, -1, 1, 0, "Object", 's', false},
      {'f', "particle_factor", "partfac", PROP_NONE, -200, 200, -1, 1, 0, "Particle", 's', false},
      {'f', "particle_size", "size", PROP_NONE, 0.001, 100000, 0.01, 100, 0, "Size", 's', false},
      {'f', "phase_factor", "phasefac", PROP_NONE, -1, 1, 0, 0, 0, "Phase", 's', false},
      {'f', "random_factor", "randfac", PROP_NONE, 0, 200, 0, 100, 0, "Random", 's', false},
      {'f', "random_length", "randlength", PROP_NONE, 0, 1, 0, 0, 0, "Random Length", 'r', false},
      {'f', "random_lifetime", "randlife", PROP_NONE, 0, 1, 0, 0, 0, "Random", 's', false},
      {'f', "random_phase_factor", "randphasefac", PROP_NONE, 0, 1, 0, 0, 0, "Random Phase", 's',
       false},
      {'f', "random_rotation_factor", "randrotfac", PROP_NONE, 0, 1, 0, 0, 0, "Random Rotation",
       's', false},
      {'f', "random_size", "randsize", PROP_NONE, 0, 1, 0, 0, 0, "Random Size", 's', false},
      {'f', "reaction_shape", "reactshape", PROP_NONE, 0, 10, 0, 0, 0, "Shape", 's', false},
      {'f', "reactor_factor", "reactfac", PROP_NONE, -10, 10, 0, 0, 0, "Reactor", 's', false},
      {'i', "render_step", "ren_step", PROP_NONE, 0, 9, 0, 20, 0, "Render", 0, false},
      {'i', "rendered_child_nbr", "ren_child_nbr", PROP_NONE, 0, 100000, 0, 10000, 0,
       "Rendered Children", 0, false},
      {'f', "rough1", "rough1", PROP_NONE, 0, 100000, 0, 10, 0, "Rough1", 'c', false},
      {'f', "rough1_size", "rough1_size", PROP_NONE, 0.01, 100000, 0.01, 10, 0, "Size1", 'c',
       false},
      {'f', "rough2", "rough2", PROP_NONE, 0, 100000, 0, 10, 0, "Rough2", 'c', false},
      {'f', "rough2_size", "rough2_size", PROP_NONE, 0.01, 100000, 0.01, 10, 0, "Size2", 'c',
       false},
      {'f', "rough2_thres", "rough2_thres", PROP_NONE, 0, 1, 0, 0, 0, "Threshold", 'c', false},
      {'f', "rough_end_shape", "rough_end_shape", PROP_NONE, 0, 10, 0, 0, 0, "Shape", 'c', false},
      {'f', "rough_endpoint", "rough_end", PROP_NONE, 0, 100000, 0, 10, 0, "Rough Endpoint", 'c',
       false},
      {'f', "simplify_rate", "simplify_rate", PROP_NONE, 0, 1, 0, 0, 0, "Rate", 0, false},
      {'i', "simplify_refsize", "simplify_refsize", PROP_UNSIGNED, 1, 32767, 0, 0, 0,
       "Reference Size", 0, false},
      {'f', "simplify_transition", "simplify_transition", PROP_NONE, 0, 1, 0, 0, 0, "Transition", 0,
       false},
      {'f', "simplify_viewport", "simplify_viewport", PROP_NONE, 0, 0.999, 0, 0, 0, "Rate", 0,
       false},
      {'i', "subframes", "subframes", PROP_NONE, 0, 1000, 0, 0, 0, "Subframes", 's', false},
      {'f', "tangent_factor", "tanfac", PROP_NONE, -1000, 1000, -100, 100, 0, "Tangent", 's',
       false},
      {'f', "tangent_phase", "tanphase", PROP_NONE, -1, 1, 0, 0, 0, "Rot", 's', false},
      {'f', "time_tweak", "timetweak", PROP_NONE, 0, 100, 0, 10, 0, "Tweak", 's', false},
      {'i', "trail_count", "trail_count", PROP_NONE, 1, 100000, 1, 100, 0, "Trail Count", 'r',
       false},
      {'i', "userjit", "userjit", PROP_UNSIGNED, 0, 1000, 0, 0, 0, "P/F", 's', true},
      {'f', "virtual_parents", "parents", PROP_NONE, 0, 1, 0, 0, 0, "Virtual Parents", 'c', false},
  };
  rna_def_particle_number_rows(srna, numbers, int(sizeof(numbers) / sizeof(numbers[0])));

  // "type" and "physics_type" have tags of their own, 't' and 'p', so changing them runs dedicated
  // callbacks instead of the reset that "emit_from" or "distribution" uses. Both are also barred
  // from animation.
  static const ParticleEnumRow enums[] = {
      {"angular_velocity_mode", "avemode", part_angular_velocity_mode_items,
       "Angular Velocity Mode", 's', true},
      {"billboard_align", "bb_align", part_billboard_align_items, "Align to", 'r', false},
      {"billboard_animation", "bb_anim", part_billboard_animation_items, "Animate", 0, false},
      {"billboard_split_offset", "bb_split_offset", part_billboard_split_offset_items, "Offset", 0,
       false},
      {"child_type", "childtype", part_child_type_items, "Children From", 'c', false},
      {"distribution", "distr", part_distribution_items, "Distribution", 's', true},
      {"draw_as", "draw_as", part_draw_as_items, "Particle Drawing", 'r', false},
      {"emit_from", "from", part_emit_from_items, "Emit From", 's', true},
      {"integrator", "integrator", part_integrator_items, "Integration", 's', false},
      {"kink", "kink", part_kink_items, "Kink", 'c', false},
      {"kink_axis", "kink_axis", part_kink_axis_items, "Axis", 'c', false},
      {"physics_type", "phystype", part_physics_type_items, "Physics Type", 'p', true},
      {"react_event", "reactevent", part_react_event_items, "React On", 's', true},
      {"ren_as", "ren_as", part_ren_as_items, "Particle Rendering", 'r', false},
      {"rotate_from", "rotfrom", part_rotate_from_items, "Rotate From", 0, false},
      {"rotation_mode", "rotmode", part_rotation_mode_items, "Rotation", 's', true},
      {"type", "type", part_type_items, "Type", 't', true},
  };
  rna_def_particle_enum_rows(srna, enums, int(sizeof(enums) / sizeof(enums[0])));
  const struct {
    const char *identifier, *itemf;
  } offered[] = {
      {"draw_as", "rna_ParticleSettings_draw_as_itemf"},
      {"ren_as", "rna_ParticleSettings_ren_as_itemf"},
      {"emit_from", "rna_ParticleSettings_emit_from_itemf"},
  };
  // The callbacks are attached by searching for properties that the enum table has already
  // created, so this must follow it. The registered item tables stay in place and the callbacks
  // supply the choices at run time.
  for (const auto &o : offered) {
    for (PropertyRNA *prop = static_cast<PropertyRNA *>(srna->cont.properties.first); prop;
         prop = prop->next) {
      if (strcmp(prop->identifier, o.identifier) == 0) {
        RNA_def_property_enum_funcs(prop, nullptr, nullptr, o.itemf);
      }
    }
  }

  rna_def_particle_settings_timing(srna);
  rna_def_particle_settings_links(srna);
  // Must stay last: "abs_path_time" is created by the timing step and "billboard_object" by the
  // links step, and an earlier call would find neither.
  rna_def_particle_descriptions(srna);
}

void RNA_def_particle(QuorvixRNA *root)
{
  rna_def_particle_settings(root);
}

#endif
