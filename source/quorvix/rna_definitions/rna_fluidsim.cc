/* The fluid-simulation settings of an object ("FluidSettings"), refined by the object's part in
 * the simulation: domain, fluid, obstacle, inflow, outflow, particle and control. A particle
 * object keeps a particle system of fluid particles that shows what a domain bakes. */
#include "rna_define_fields.h"
#include "rna_internal.h"

#include <cstdio>
#include <initializer_list>

#ifdef RNA_RUNTIME

#include "RNA_notifier.h"
#include "MOD_fluidsim.h"

#include "MEM_guardedalloc.h"
#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QKE_modifier.h"
#include "QKE_object_hooks.h"
#include "QKE_particle.h"
#include "QKE_pointcache.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "modifier_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"

#include <cstring>

/* FluidsimSettings.type, low byte */
static constexpr int FLUID_TYPE_DOMAIN = 2;
// These numbers are repeated in type_items of rna_def_fluid_base, which is built when RNA_RUNTIME
// is not defined and so cannot see these names; change both together. Each is a single bit, yet
// the low byte is compared as a whole, so a settings block has one type at a time. NONE, stored as
// 1, has no constant and takes the default case in the refine callback.
static constexpr int FLUID_TYPE_FLUID = 4;
static constexpr int FLUID_TYPE_OBSTACLE = 8;
static constexpr int FLUID_TYPE_INFLOW = 16;
static constexpr int FLUID_TYPE_OUTFLOW = 32;
static constexpr int FLUID_TYPE_PARTICLE = 64;
static constexpr int FLUID_TYPE_CONTROL = 128;
/* FluidsimSettings.flag */
static constexpr int FLUID_FLAG_REVERSE = 0x1;
/* ParticleSystem.flag of a system made for fluid particles */
static constexpr int FLUID_PSYS_FLAG = 0x10;

// The cast is unchecked: callers must pass a pointer whose data is a FluidsimSettings, which holds
// for the base struct and every kind, as all are defined over that record.
static FluidsimSettings *rna_fluid(PointerRNA *ptr)
{
  return static_cast<FluidsimSettings *>(ptr->data);
}

// Yields null when the pointer carries no owner ID or when the owner is not an object, so the cast
// is made only after the ID code has been compared. Callers test the result before they touch the
// object.
static Object *rna_fluid_owner(PointerRNA *ptr)
{
  return ptr->owner_id && QKE_id_code(ptr->owner_id) == ID_OB
             ? reinterpret_cast<Object *>(ptr->owner_id)
             : nullptr;
}

// Chooses the struct that describes the settings from the low byte of the type, so the properties
// on offer follow the type. A field of 0x0102 masks to 2 and gives the domain struct; 1 (NONE) or
// an unlisted byte falls back to the base struct, which has just the type property.
static StructRNA *rna_FluidSettings_refine(PointerRNA *ptr)
{
  switch (rna_fluid(ptr)->type & 0xff) {
  case FLUID_TYPE_DOMAIN:
    return &RNA_DomainFluidSettings;
  case FLUID_TYPE_FLUID:
    return &RNA_FluidFluidSettings;
  case FLUID_TYPE_OBSTACLE:
    return &RNA_ObstacleFluidSettings;
  case FLUID_TYPE_INFLOW:
    return &RNA_InflowFluidSettings;
  case FLUID_TYPE_OUTFLOW:
    return &RNA_OutflowFluidSettings;
  case FLUID_TYPE_PARTICLE:
    return &RNA_ParticleFluidSettings;
  case FLUID_TYPE_CONTROL:
    return &RNA_ControlFluidSettings;
  default:
    return &RNA_FluidSettings;
  }
}

static char *rna_FluidSettings_path(PointerRNA *ptr)
{
  // Settings without a link back to their modifier have no path, as the path is built from the
  // modifier's name.
  const FluidsimModifierData *fmd = rna_fluid(ptr)->fmd;
  if (!fmd) {
    return nullptr;
  }
  // A modifier named Fluidsim gives modifiers["Fluidsim"].settings. The fixed text takes 22
  // characters, which leaves 73 for the name before snprintf cuts the text. The result is
  // duplicated because buf ends with this call.
  char buf[96];
  snprintf(buf, sizeof(buf), "modifiers[\"%s\"].settings", fmd->modifier.name);
  return QVI_str_dup(buf);
}

/* The high byte of the field is not the type's: it stays. */
static int rna_FluidSettings_type_get(PointerRNA *ptr)
{
  return rna_fluid(ptr)->type & 0xff;
}

// Replaces the low byte and keeps the high one: with 0x0304 stored, setting 8 gives 0x0300 | 0x08
// = 0x0308. The set does no more than this; the particle system is added or removed by
// rna_fluid_type_changed, the property's update.
static void rna_FluidSettings_type_set(PointerRNA *ptr, int value)
{
  FluidsimSettings *fss = rna_fluid(ptr);
  fss->type = short((fss->type & 0xff00) | (value & 0xff));
}

// The type of the particle settings decides, not the system's own flag, and a system without
// settings does not count. Adding and removing both rely on this test, so they agree on which
// systems belong to the fluid.
static bool rna_fluid_is_fluid_particles(const ParticleSystem *psys)
{
  return psys->part && psys->part->type == PART_FLUID;
}

// Builds three linked things: particle settings of fluid type, a particle system that uses them,
// and a modifier that points at the system. Nothing is attached to the object until all three
// exist, so a failed step leaves its lists as they were.
static void rna_fluid_particles_add(Main *main, Object *ob)
{
  // One fluid system is enough: setting the particle type again finds the first one and adds no
  // second.
  for (ParticleSystem *psys = static_cast<ParticleSystem *>(ob->particlesystem.first); psys;
       psys = psys->next) {
    if (rna_fluid_is_fluid_particles(psys)) {
      return;
    }
  }
  // Objects that are not meshes get no particle system, though their fluid type stays as it was
  // set.
  if (ob->type != OB_MESH) {
    return;
  }
  // The settings are created in main before the system, so each later failure has to release its
  // hold on them.
  ParticleSettings *part = QKE_particlesettings_create("ParticleSettings", main);
  if (!part) {
    return;
  }
  // This type is what rna_fluid_is_fluid_particles looks for; without it the next call would add
  // another system and the remover would pass this one by.
  part->type = PART_FLUID;
  ParticleSystem *psys = MEM_calloc_struct<ParticleSystem>("particle_system");
  // When the system could not be allocated no modifier is attempted, so the single test of md
  // below covers both failures.
  ModifierData *md = psys ? QKE_modifier_create(MODIFIER_TYPE_PARTICLE_SYSTEM) : nullptr;
  if (!md) {
    /* Nothing holds the settings then: give their user back. */
    if (psys) {
      MEM_free_block(psys);
    }
    QKE_id_user_decrement(&part->id);
    return;
  }
  // From here the system holds the settings, and no later step can return early.
  psys->part = part;
  psys->pointcache = QKE_ptcache_create(&psys->ptcaches);
  psys->flag |= FLUID_PSYS_FLAG;
  QVI_list_push_back(&ob->particlesystem, psys);

  // The modifier gets its base name and joins the list first, and then the name is made unique
  // among the object's modifiers. The copy is bounded by the size of the name field.
  QVI_str_copy_bounded(md->name, "FluidParticleSystem", sizeof(md->name));
  reinterpret_cast<ParticleSystemModifierData *>(md)->psys = psys;
  QVI_list_push_back(&ob->modifiers, md);
  QKE_modifier_make_name_unique(&ob->modifiers, md);
}

// Drops every fluid particle system of the object together with its modifier and leaves the other
// systems alone. An object without any passes through unchanged, so this may run for each type
// other than particle.
static void rna_fluid_particles_remove(Object *ob)
{
  ParticleSystem *next = nullptr;
  for (ParticleSystem *psys = static_cast<ParticleSystem *>(ob->particlesystem.first); psys;
       psys = next) {
    // The next link is read before the body unlinks the system and hands it to the destroy hook,
    // after which psys must not be read.
    next = psys->next;
    if (!rna_fluid_is_fluid_particles(psys)) {
      continue;
    }
    // The modifier goes before its system because it points at it; the other order would leave a
    // modifier in the list with a pointer to a destroyed system. A system without a modifier skips
    // this step.
    if (ParticleSystemModifierData *psmd = QKE_particlesystem_modifier(ob, psys)) {
      QVI_list_unlink(&ob->modifiers, psmd);
      QKE_modifier_destroy(&psmd->modifier);
    }
    QVI_list_unlink(&ob->particlesystem, psys);
    // The hook is a function pointer that may be unset, hence the test. The system has already
    // left the object's list when the hook gets it.
    if (QKE_object_hooks.particlesystem_destroy) {
      QKE_object_hooks.particlesystem_destroy(ob, psys);
    }
  }
}

/* A new type clears reverse frames; a particle object gets its fluid particle system, any other
 * type loses it. */
static void rna_fluid_type_changed(Main *main, Scene * /*scene*/, PointerRNA *ptr)
{
  // This runs as the update of the type property, after the set, so the type read below is the new
  // one. Settings that are not owned by an object have no modifiers or particle systems to adjust.
  Object *ob = rna_fluid_owner(ptr);
  if (!ob) {
    return;
  }
  // The flag is cleared on the settings of the fluid modifier found on the object, not through
  // ptr. An object without that modifier, or a modifier without settings, skips the step.
  ModifierData *md = QKE_modifier_find_of_type(ob, MODIFIER_TYPE_FLUIDSIM);
  if (FluidsimSettings *fss = md ? reinterpret_cast<FluidsimModifierData *>(md)->fss : nullptr) {
    fss->flag &= ~FLUID_FLAG_REVERSE;
  }
  // The high byte is masked off here as well, otherwise a particle type with high bits set would
  // be taken for another type and lose its system.
  if ((rna_fluid(ptr)->type & 0xff) == FLUID_TYPE_PARTICLE) {
    rna_fluid_particles_add(main, ob);
  }
  else {
    rna_fluid_particles_remove(ob);
  }
  // Tagging and notifying come last, when the modifier and particle system lists have their final
  // state.
  DAG_tag_id_and_flush(&ob->id, 2);
  rna_notifier_add_global(NOTIFY_OBJECT | NDATA_MODIFIER, &ob->id);
}

// The same bound is written as plus and minus 1000.1 in def_fluid_vector, which cannot use this
// constant because it is built in the other branch. Keep the two equal, so that the declared range
// matches what the setters store.
static constexpr float FLUID_VELOCITY_LIMIT = 1000.1f;

static void rna_fluid_vector_get(const float *x, const float *y, const float *z, float *values)
{
  values[0] = *x;
  values[1] = *y;
  values[2] = *z;
}

// Clamps each component by itself and not the length of the vector, so the direction can change:
// (2000, 10, 0) is stored as (1000.1, 10, 0). The three pointers may lead to separate fields, as
// the record has no array for them.
static void rna_fluid_vector_set(float *x, float *y, float *z, const float *values)
{
  float *fields[3] = {x, y, z};
  for (int i = 0; i < 3; i++) {
    const float v = values[i];
    *fields[i] = v < -FLUID_VELOCITY_LIMIT ? -FLUID_VELOCITY_LIMIT
                                          : (v > FLUID_VELOCITY_LIMIT ? FLUID_VELOCITY_LIMIT : v);
  }
}

// Makes the get and set pair for one vector kept in three fields. The name becomes part of the
// function names, and def_fluid_vector refers to them by the same name as text, so rename both
// sides together.
#define FLUID_VECTOR(name, fx, fy, fz)                                                         \
  static void rna_FluidSettings_##name##_get(PointerRNA *ptr, float *values)                   \
  {                                                                                            \
    FluidsimSettings *fss = rna_fluid(ptr);                                                    \
    rna_fluid_vector_get(&fss->fx, &fss->fy, &fss->fz, values);                                \
  }                                                                                            \
  static void rna_FluidSettings_##name##_set(PointerRNA *ptr, const float *values)             \
  {                                                                                            \
    FluidsimSettings *fss = rna_fluid(ptr);                                                    \
    rna_fluid_vector_set(&fss->fx, &fss->fy, &fss->fz, values);                                \
  }

// The velocity pair serves two properties over the same fields: initial_velocity of a fluid and
// inflow_velocity of an inflow.
FLUID_VECTOR(gravity, gravx, gravy, gravz)
FLUID_VECTOR(velocity, iniVelx, iniVely, iniVelz)

/* A domain reads the byte as "no speed vectors"; the other kinds as "export the animated
 * mesh". */
static int rna_FluidSettings_generate_speed_vectors_get(PointerRNA *ptr)
{
  // The byte holds the negative, so the getter inverts it: a stored 0 reads as true, and zeroed
  // settings therefore have speed vectors on.
  return rna_fluid(ptr)->domainNovecgen == 0;
}

static void rna_FluidSettings_generate_speed_vectors_set(PointerRNA *ptr, int value)
{
  rna_fluid(ptr)->domainNovecgen = value ? 0 : 1;
}

static int rna_FluidSettings_export_animated_mesh_get(PointerRNA *ptr)
{
  return rna_fluid(ptr)->domainNovecgen != 0;
}

// Writes the same byte as the speed vector setter with the opposite sense: true stores 1 here and
// 0 there. Which reading applies depends on the type of the settings, since each kind defines just
// one of the two properties or neither.
static void rna_FluidSettings_export_animated_mesh_set(PointerRNA *ptr, int value)
{
  rna_fluid(ptr)->domainNovecgen = value ? 1 : 0;
}

// The estimate is computed on every read and is not stored. Without an owning object the text
// stays empty.
static void rna_DomainFluidSettings_memory_estimate_get(PointerRNA *ptr, char *value)
{
  char text[32] = "";
  Object *ob = rna_fluid_owner(ptr);
  if (ob) {
    QKE_fluidsim_memory_estimate(ob, rna_fluid(ptr), text);
  }
  // The last byte is forced to zero, so the text ends within the buffer whatever the estimate
  // wrote. All 32 bytes are then copied, so value must have room for 32 even when the text is
  // short.
  text[31] = '\0';
  memcpy(value, text, sizeof(text));
}

// Reports the size of the whole buffer and not the length of the current text. It has to match the
// array in the getter and the maximum length given in rna_def_fluid_domain.
static int rna_DomainFluidSettings_memory_estimate_length(PointerRNA * /*ptr*/)
{
  return 32;
}

#else

// In this branch callbacks are named as text, since the functions above are compiled only with
// RNA_RUNTIME. Renaming a callback means changing its text here too.
static const char *const FLUID_UPDATE_DATA = "rna_physics_update_data";

static const EnumPropertyItem fluid_display_mode_items[] = {
    {1, "GEOMETRY", 0, "Geometry", ""},
    {2, "PREVIEW", 0, "Preview", ""},
    {3, "FINAL", 0, "Final", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// These values are the bits 0x200, 0x400 and 0x800 of typeFlags, a field that also holds
// single-bit settings such as 0x1000 and 0x4. def_fluid_rows recognises this table by its address
// and treats it as bits, so a copy of the table would be handled as a plain enum.
static const EnumPropertyItem fluid_slip_type_items[] = {
    {512, "NOSLIP", 0, "No Slip", ""},
    {1024, "PARTIALSLIP", 0, "Partial Slip", ""},
    {2048, "FREESLIP", 0, "Free Slip", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static const EnumPropertyItem fluid_volume_items[] = {
    {1, "VOLUME", 0, "Volume", ""},
    {2, "SHELL", 0, "Shell", ""},
    {3, "BOTH", 0, "Both", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static const EnumPropertyItem fluid_viscosity_items[] = {
    {1, "MANUAL", 0, "Manual", ""},
    {2, "WATER", 0, "Water", ""},
    {3, "OIL", 0, "Oil", ""},
    {4, "HONEY", 0, "Honey", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

/* One setting: 'f' float, 'i' int, 'b' bit of field, 'e' enum (items, default). Animatable
 * unless fixed; update data when data is set. */
struct FluidRow {
  // The rows are filled by position, so the order of these members is part of every table below; a
  // new member belongs at the end, with a default.
  char kind;
  const char *identifier, *ui_name, *field;
  double min = 0, max = 0;
  // Used by kind 'b' alone: the mask of the bit inside the field, such as 0x2 for active in flag.
  int bit = 0;
  bool fixed = false;
  int subtype = PROP_NONE;
  const char *description = "";
  // Needed for kind 'e', along with default_value, which must be one of the values in the table.
  const EnumPropertyItem *items = nullptr;
  int default_value = 0;
  bool data = false;
};

// Turns each row into one property of the struct. The kind picks how the field is bound; the
// label, the animation flag and the update are then applied in the same way to all kinds.
static void def_fluid_rows(StructRNA *srna, std::initializer_list<FluidRow> rows)
{
  for (const FluidRow &r : rows) {
    PropertyRNA *prop = nullptr;
    switch (r.kind) {
    case 'b':
      prop = rna_def_field_number(srna, 'b', r.identifier, r.field, PROP_NONE, 0, 0, r.bit);
      break;
    case 'e':
      prop = RNA_def_property(srna, r.identifier, PROP_ENUM, PROP_NONE);
      // The slip type shares its field with other flags. Bound as a plain enum, the value would
      // stand for the whole of typeFlags, and a set bit such as 0x1000 would make it match no
      // item.
      if (r.items == fluid_slip_type_items) {
        RNA_def_property_enum_bitflag_sdna(prop, nullptr, r.field);
      }
      else {
        RNA_def_property_enum_sdna(prop, nullptr, r.field);
      }
      RNA_def_property_enum_items(prop, r.items);
      RNA_def_property_enum_default(prop, r.default_value);
      break;
    default:
      // Kinds 'f' and 'i' pass their own letter on, so one call serves both. The bit is 0, as the
      // whole field is the value.
      prop = rna_def_field_number(srna, r.kind, r.identifier, r.field, r.subtype, r.min, r.max,
                                  0);
      break;
    }
    // Properties start out animatable, so a fixed row has the flag taken away.
    if (r.fixed) {
      RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
    }
    RNA_def_property_ui_text_set(prop, r.ui_name, r.description);
    if (r.data) {
      RNA_def_property_update(prop, 0, FLUID_UPDATE_DATA);
    }
  }
}

// Each kind is derived from FluidSettings but is laid over the same FluidsimSettings record, so
// refining a pointer changes the properties it offers and not its data. A new kind also needs a
// case in rna_FluidSettings_refine and an entry in type_items.
static StructRNA *def_fluid_kind(QuorvixRNA *root, const char *identifier, const char *ui_name,
                                 const char *description)
{
  StructRNA *srna = RNA_def_struct(root, identifier, "FluidSettings");
  RNA_def_struct_sdna(srna, "FluidsimSettings");
  RNA_def_struct_ui_text_set(srna, ui_name, description);
  return srna;
}

/* A velocity or acceleration over three separate fields, clamped per component. */
static void def_fluid_vector(StructRNA *srna, const char *identifier, const char *ui_name,
                             const char *accessor, int subtype)
{
  // No field is bound here, as the components do not lie in one array; the accessors collect and
  // spread them. With accessor "gravity" the pair is rna_FluidSettings_gravity_get and
  // rna_FluidSettings_gravity_set.
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_FLOAT, subtype);
  RNA_def_property_array(prop, 3);
  RNA_def_property_range(prop, -1000.1, 1000.1);
  RNA_def_property_float_funcs(prop, rna_kept_callback_name("rna_FluidSettings", accessor, "get"),
                               rna_kept_callback_name("rna_FluidSettings", accessor, "set"),
                               nullptr);
  RNA_def_property_ui_text_set(prop, ui_name, "");
}

static void def_fluid_mesh_export(StructRNA *srna)
{
  // Used by the fluid, obstacle, inflow and outflow kinds. It goes through functions because a
  // domain gives the same byte the opposite meaning.
  PropertyRNA *prop = RNA_def_property(srna, "export_animated_mesh", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_funcs(prop, "rna_FluidSettings_export_animated_mesh_get",
                                 "rna_FluidSettings_export_animated_mesh_set");
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Export Animated Mesh", "");
}

static void def_fluid_path(StructRNA *srna, const char *description)
{
  // Domain and particle settings share this field, but each object has its own copy of the
  // settings, so both paths have to be set for particles to be loaded from where the domain stores
  // them.
  PropertyRNA *prop = RNA_def_property(srna, "path", PROP_STRING, PROP_DIRPATH);
  RNA_def_property_string_sdna(prop, nullptr, "surfdataPath");
  RNA_def_property_string_maxlength(prop, 240);
  RNA_def_property_ui_text_set(prop, "Path", description);
  RNA_def_property_update(prop, 0, FLUID_UPDATE_DATA);
}

// The rows from here on are used by more than one kind, so an edit changes all of them. This one
// is bit 0x2 of flag, next to reverse frames (0x1) and override time (0x4).
static const FluidRow ROW_ACTIVE = {'b', "active", "Active", "flag", 0, 0, 0x2};
static const FluidRow ROW_VOLUME = {'e', "volume_initialization", "Volume Initialization",
                                    "volumeInitType", 0, 0, 0, true, PROP_NONE, "",
                                    fluid_volume_items, 1};
static const FluidRow ROW_SLIP_TYPE = {'e', "slip_type", "Slip Type", "typeFlags", 0, 0, 0, true,
                                       PROP_NONE, "", fluid_slip_type_items, 512};
// Shared by the domain and the obstacle, each of which also has the slip type row that this factor
// belongs to.
static const FluidRow ROW_PARTIAL_SLIP = {
    'f', "partial_slip_factor", "Partial Slip Amount", "partSlipValue", 0, 1, 0, false,
    PROP_NONE, "Amount of mixing between no- and free-slip, 0 is no slip and 1 is free slip"};

static void rna_def_fluid_base(QuorvixRNA *root)
{
  // The base holds the type property alone, which the kinds inherit, so the type can be changed
  // whatever the settings are refined to.
  StructRNA *srna = RNA_def_struct(root, "FluidSettings", nullptr);
  RNA_def_struct_sdna(srna, "FluidsimSettings");
  RNA_def_struct_refine_func(srna, "rna_FluidSettings_refine");
  RNA_def_struct_path_func(srna, "rna_FluidSettings_path");
  RNA_def_struct_ui_text_set(srna, "Fluid Simulation Settings",
                             "Fluid simulation settings for an object taking part in the "
                             "simulation");

  // The values are what is stored in the low byte of the type, so they cannot be renumbered
  // without changing the meaning of existing settings.
  static const EnumPropertyItem type_items[] = {
      {1, "NONE", 0, "None", ""},
      {2, "DOMAIN", 0, "Domain",
       "Bounding box of this object represents the computational domain of the fluid "
       "simulation"},
      {4, "FLUID", 0, "Fluid", "Object represents a volume of fluid in the simulation"},
      {8, "OBSTACLE", 0, "Obstacle", "Object is a fixed obstacle"},
      {16, "INFLOW", 0, "Inflow", "Object adds fluid to the simulation"},
      {32, "OUTFLOW", 0, "Outflow", "Object removes fluid from the simulation"},
      {64, "PARTICLE", 0, "Particle",
       "Object is made a particle system to display particles generated by a fluidsim domain "
       "object"},
      {128, "CONTROL", 0, "Control",
       "Object is made a fluid control mesh, which influences the fluid"},
      {0, nullptr, 0, nullptr, nullptr},
  };
  PropertyRNA *prop = RNA_def_property(srna, "type", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_sdna(prop, nullptr, "type");
  // Custom accessors keep the high byte out of the enum: a raw read of 0x0102 would match no item.
  RNA_def_property_enum_funcs(prop, "rna_FluidSettings_type_get", "rna_FluidSettings_type_set",
                              nullptr);
  RNA_def_property_enum_items(prop, type_items);
  RNA_def_property_enum_default(prop, 1);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Type", "");
  // This update does the work a new type needs, above all adding or removing the particle system,
  // so code that writes the field directly has to call for that itself.
  RNA_def_property_update(prop, 0, "rna_fluid_type_changed");
}

static void rna_def_fluid_domain(QuorvixRNA *root)
{
  StructRNA *srna =
      def_fluid_kind(root, "DomainFluidSettings", "Domain Fluid Simulation Settings",
                     "Fluid simulation settings for the domain of a fluid simulation");
  // Some ranges have a special end: grid levels start at -1, which asks for an automatic choice,
  // and 0 turns generated particles or smoothing off. Viewport display mode is the one row that
  // sets data, and so the one that runs the physics update on a change.
  def_fluid_rows(
      srna,
      {
          {'f', "compressibility", "Compressibility", "gstar", 0.001, 0.1, 0, true},
          {'f', "end_time", "End Time", "animEnd", 0, 100, 0, false, PROP_TIME},
          {'f', "generate_particles", "Generate Particles", "generateParticles", 0, 10, 0, true,
           PROP_NONE, "Amount of particles to generate (0=off, 1=normal, >1=more)"},
          {'i', "grid_levels", "Grid Levels", "maxRefine", -1, 4, 0, true, PROP_NONE,
           "Number of coarsened grids to use (-1 for automatic)"},
          {'b', "override_time", "Override Time", "flag", 0, 0, 0x4},
          ROW_PARTIAL_SLIP,
          {'i', "preview_resolution", "Preview Resolution", "previewresxyz", 1, 100},
          {'f', "real_world_size", "Real World Size", "realsize", 0.001, 10, 0, false,
           PROP_NONE, "Size of the simulation domain in metres"},
          {'e', "render_display_mode", "Render Display Mode", "renderDisplayMode", 0, 0, 0,
           false, PROP_NONE, "", fluid_display_mode_items, 1},
          {'i', "resolution", "Resolution", "resolutionxyz", 1, 1024},
          {'b', "reverse_frames", "Reverse Frames", "flag", 0, 0, 0x1},
          ROW_SLIP_TYPE,
          {'f', "start_time", "Start Time", "animStart", 0, 100, 0, false, PROP_TIME},
          {'f', "surface_smoothing", "Surface Smoothing", "surfaceSmoothing", 0, 5, 0, true,
           PROP_NONE,
           "Amount of surface smoothing. A value of 0 is off, 1 is normal smoothing and more "
           "than 1 is extra smoothing"},
          {'i', "surface_subdivisions", "Surface Subdivisions", "surfaceSubdivs", 0, 5, 0, true},
          {'i', "tracer_particles", "Tracer Particles", "generateTracers", 0, 10000, 0, true},
          {'e', "viewport_display_mode", "Viewport Display Mode", "guiDisplayMode", 0, 0, 0,
           false, PROP_NONE, "", fluid_display_mode_items, 1, true},
          {'f', "viscosity_base", "Viscosity Base", "viscosityValue", 0, 10, 0, false, PROP_NONE,
           "Viscosity setting: value that is multiplied by 10 to the power of (exponent*-1)"},
          {'i', "viscosity_exponent", "Viscosity Exponent", "viscosityExponent", 0, 10, 0, false,
           PROP_NONE,
           "Negative exponent for the viscosity value (to simplify entering small values e.g. "
           "5*10^-6.)"},
          {'e', "viscosity_preset", "Viscosity Preset", "viscosityMode", 0, 0, 0, false,
           PROP_NONE, "", fluid_viscosity_items, 1},
      });

  PropertyRNA *prop = RNA_def_property(srna, "generate_speed_vectors", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_funcs(prop, "rna_FluidSettings_generate_speed_vectors_get",
                                 "rna_FluidSettings_generate_speed_vectors_set");
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Generate Speed Vectors", "");

  def_fluid_vector(srna, "gravity", "Gravity", "gravity", PROP_ACCELERATION);

  // Read-only text made by the getter on demand: there is no set function, and the editable flag
  // is removed below. The maximum of 32 counts the terminator.
  prop = RNA_def_property(srna, "memory_estimate", PROP_STRING, PROP_NONE);
  RNA_def_property_string_funcs(prop, "rna_DomainFluidSettings_memory_estimate_get",
                                "rna_DomainFluidSettings_memory_estimate_length", nullptr);
  RNA_def_property_string_maxlength(prop, 32);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Memory Estimate", "");

  def_fluid_path(srna, "Directory (and/or filename prefix) to store baked fluid simulation files "
                       "in");
}

static void rna_def_fluid_participants(QuorvixRNA *root)
{
  // The record behind these kinds is the one the domain uses, so a field can have another meaning
  // or range in each.
  StructRNA *srna = def_fluid_kind(root, "FluidFluidSettings", "Fluid Fluid Simulation Settings",
                                   "Fluid simulation settings for the fluid in the simulation");
  def_fluid_rows(srna, {ROW_ACTIVE, ROW_VOLUME});
  def_fluid_mesh_export(srna);
  def_fluid_vector(srna, "initial_velocity", "Initial Velocity", "velocity", PROP_VELOCITY);

  srna = def_fluid_kind(root, "ObstacleFluidSettings", "Obstacle Fluid Simulation Settings",
                        "Fluid simulation settings for obstacles in the simulation");
  // The impact factor sits in surfaceSmoothing, which a domain reads as its smoothing from 0 to 5,
  // while an obstacle allows -2 to 10. The field's meaning thus depends on the type.
  def_fluid_rows(
      srna,
      {
          ROW_ACTIVE,
          {'f', "impact_factor", "Impact Factor", "surfaceSmoothing", -2, 10, 0, true, PROP_NONE,
           "This is an unphysical value for moving objects - it controls the impact an obstacle "
           "has on the fluid, =0 behaves a bit like outflow (deleting fluid), =1 is default, "
           "while >1 results in high forces. Can be used to tweak total mass"},
          ROW_PARTIAL_SLIP,
          ROW_SLIP_TYPE,
          ROW_VOLUME,
      });
  def_fluid_mesh_export(srna);

  srna = def_fluid_kind(root, "InflowFluidSettings", "Inflow Fluid Simulation Settings",
                        "Fluid simulation settings for objects adding fluids in the simulation");
  // Local coordinates is bit 0x1000 of typeFlags, just above the slip type bits, which end at
  // 0x800.
  def_fluid_rows(srna, {ROW_ACTIVE,
                        {'b', "local_coordinates", "Local Coordinates", "typeFlags", 0, 0,
                         0x1000, true},
                        ROW_VOLUME});
  def_fluid_mesh_export(srna);
  def_fluid_vector(srna, "inflow_velocity", "Inflow Velocity", "velocity", PROP_VELOCITY);

  srna = def_fluid_kind(root, "OutflowFluidSettings", "Outflow Fluid Simulation Settings",
                        "Fluid simulation settings for objects removing fluids from the "
                        "simulation");
  def_fluid_rows(srna, {ROW_ACTIVE, ROW_VOLUME});
  def_fluid_mesh_export(srna);

  srna = def_fluid_kind(root, "ParticleFluidSettings", "Particle Fluid Simulation Settings",
                        "Fluid simulation settings for objects storing fluid particles "
                        "generated by the simulation");
  // Drops, floats and tracer are separate bits of typeFlags (0x4, 0x10 and 0x20), so any mix of
  // them can be on at once.
  def_fluid_rows(
      srna,
      {
          {'f', "alpha_influence", "Alpha Influence", "particleInfAlpha", 0, 2, 0, false,
           PROP_NONE,
           "Amount of particle alpha change, inverse of size influence: 0=off (all same alpha), "
           "1=full. (large particles get lower alphas, smaller ones higher values)"},
          {'b', "drops", "Drops", "typeFlags", 0, 0, 0x4},
          {'b', "floats", "Floats", "typeFlags", 0, 0, 0x10},
          {'f', "particle_influence", "Particle Influence", "particleInfSize", 0, 2, 0, false,
           PROP_NONE,
           "Amount of particle size scaling: 0=off (all same size), 1=full (range 0.2-2.0), "
           ">1=stronger"},
          {'b', "tracer", "Tracer", "typeFlags", 0, 0, 0x20},
      });
  def_fluid_path(srna, "Directory (and/or filename prefix) to store and load particles from");

  srna = def_fluid_kind(root, "ControlFluidSettings", "Control Fluid Simulation Settings",
                        "Fluid simulation settings for objects controlling the motion of fluid "
                        "in the simulation");
  // Start and end time use fields of their own here, cpsTimeStart and cpsTimeEnd, not the domain's
  // animStart and animEnd. Reverse frames is the same bit as the domain's, but it cannot be
  // animated here.
  def_fluid_rows(
      srna,
      {
          ROW_ACTIVE,
          {'f', "attraction_radius", "Attraction Radius", "attractforceRadius", 0, 10},
          {'f', "attraction_strength", "Attraction Strength", "attractforceStrength", -10, 10},
          {'f', "end_time", "End Time", "cpsTimeEnd", 0, 100, 0, false, PROP_TIME},
          {'f', "quality", "Quality", "cpsQuality", 5, 100, 0, true},
          {'b', "reverse_frames", "Reverse Frames", "flag", 0, 0, 0x1, true},
          {'f', "start_time", "Start Time", "cpsTimeStart", 0, 100, 0, false, PROP_TIME},
          {'f', "velocity_radius", "Velocity Radius", "velocityforceRadius", 0, 10},
          {'f', "velocity_strength", "Velocity Strength", "velocityforceStrength", 0, 10},
      });
}

void RNA_def_fluidsim(QuorvixRNA *root)
{
  // The base comes first because the kinds name FluidSettings as their parent.
  rna_def_fluid_base(root);
  rna_def_fluid_domain(root);
  rna_def_fluid_participants(root);
}

#endif
