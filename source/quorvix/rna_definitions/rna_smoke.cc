/* The settings records of a smoke modifier: domain ("SmokeDomainSettings"), flow
 * ("SmokeFlowSettings") and collision ("SmokeCollSettings"). Changes of the grid or its inputs
 * restart the simulation through the smoke solver's slot. */
#include "notifier_codes.h"
#include "rna_define_fields.h"
#include "rna_internal.h"

#include <cstdio>

#ifdef RNA_RUNTIME


#include "QKE_smoke.h"
#include "QKE_depsgraph.h"
#include "QVI_string.h"

#include "modifier_types.h"
#include "physics_types.h"

/* Every smoke settings record begins with its modifier. */
static SmokeModifierData *rna_smoke_modifier(PointerRNA *ptr)
{
  // The cast reads the first pointer stored in the record, so one helper serves domain, flow and
  // collision settings. It holds only while the modifier pointer stays the first member of each
  // struct. A pointer without data gives null.
  return ptr->data ? *static_cast<SmokeModifierData **>(ptr->data) : nullptr;
}

// Builds the path for all three records; only the member name differs. A modifier named "Smoke"
// with "flow_settings" gives modifiers["Smoke"].flow_settings. The result is null when there is no
// modifier.
static char *rna_smoke_path(PointerRNA *ptr, const char *member)
{
  SmokeModifierData *smd = rna_smoke_modifier(ptr);
  if (!smd) {
    return nullptr;
  }
  // The punctuation takes 14 characters and "domain_settings" 15, which leaves 66 of the 95 usable
  // ones for the modifier name. snprintf cuts a longer result short instead of writing past the
  // buffer.
  char buf[96];
  snprintf(buf, sizeof(buf), "modifiers[\"%s\"].%s", smd->modifier.name, member);
  // The buffer dies with this call, so the path has to leave as a duplicate.
  return QVI_str_dup(buf);
}

static char *rna_SmokeDomainSettings_path(PointerRNA *ptr)
{
  return rna_smoke_path(ptr, "domain_settings");
}

static char *rna_SmokeFlowSettings_path(PointerRNA *ptr)
{
  return rna_smoke_path(ptr, "flow_settings");
}

static char *rna_SmokeCollSettings_path(PointerRNA *ptr)
{
  return rna_smoke_path(ptr, "coll_settings");
}

static void rna_smoke_changed_restart(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  smokeModifier_clear_simulation(rna_smoke_modifier(ptr));
  // A record without an owner still has its simulation cleared; only the dependency update is
  // skipped.
  if (ptr->owner_id) {
    DAG_tag_id_and_flush(ptr->owner_id, 2);
  }
}

// Meant for properties that point at other data, the three groups and the particle system.
// Changing them can alter which objects the simulation depends on, so the scene's bases are sorted
// again after the restart. Without a scene only the restart happens.
static void rna_smoke_changed_restart_sort(Main *main, Scene *scene, PointerRNA *ptr)
{
  rna_smoke_changed_restart(main, scene, ptr);
  if (scene) {
    DAG_sort_scene_bases(scene);
  }
}

static SmokeDomainSettings *rna_domain(PointerRNA *ptr)
{
  return static_cast<SmokeDomainSettings *>(ptr->data);
}

// The name is pasted into both the function name and the member access, so it has to be the exact
// field name in SmokeDomainSettings. For fluid_group this yields
// rna_SmokeDomainSettings_fluid_group_set, which stores into the record's fluid_group.
#define SMOKE_DOMAIN_GROUP(name)                                                               \
  static void rna_SmokeDomainSettings_##name##_set(PointerRNA *ptr, PointerRNA value)          \
  {                                                                                            \
    rna_group_pointer_store(&rna_domain(ptr)->name, value);                                    \
  }

SMOKE_DOMAIN_GROUP(fluid_group)
SMOKE_DOMAIN_GROUP(eff_group)
SMOKE_DOMAIN_GROUP(coll_group)

static PointerRNA rna_SmokeDomainSettings_point_cache_low_get(PointerRNA *ptr)
{
  // Element 0 of point_cache is the low-resolution cache and element 1 the high-resolution one;
  // the two getters differ only in this index.
  return rna_pointer_derive_child(ptr, &RNA_PointCache, rna_domain(ptr)->point_cache[0]);
}

static PointerRNA rna_SmokeDomainSettings_point_cache_high_get(PointerRNA *ptr)
{
  return rna_pointer_derive_child(ptr, &RNA_PointCache, rna_domain(ptr)->point_cache[1]);
}

#else

// The callbacks are compiled only in the RNA_RUNTIME branch, so this branch can refer to them only
// by name. The compiler does not check the spelling here, so renaming a callback means changing
// its string too.
static const char *const SMOKE_RESTART = "rna_smoke_changed_restart";
static const char *const SMOKE_RESTART_SORT = "rna_smoke_changed_restart_sort";
static constexpr int NOTE_MODIFIER = int(NOTIFY_OBJECT | NDATA_MODIFIER);

static const EnumPropertyItem smoke_cache_comp_items[] = {
    {0, "CACHELIGHT", 0, "Light", ""},
    {1, "CACHEHEAVY", 0, "Heavy", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// The only method has the value 1, so a zero in the field matches no item. That is why noise_type
// is given an explicit default of 1 further down.
static const EnumPropertyItem smoke_noise_items[] = {
    {1, "NOISEWAVE", 0, "Wavelet", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static void rna_def_smoke_domain(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "SmokeDomainSettings", nullptr);
  RNA_def_struct_ui_text_set(srna, "Domain Settings", "Smoke domain settings");
  RNA_def_struct_sdna(srna, "SmokeDomainSettings");
  RNA_def_struct_path_func(srna, "rna_SmokeDomainSettings_path");

  // Changing any of these discards the simulated result through SMOKE_RESTART. For 'b' rows the
  // number before the label is the mask within the field: highres is bit 0x2 of flags.
  static const SettingRow restarting[] = {
      {'f', "alpha", "alpha", PROP_NONE, -5, 5, 0, "Gravity"},
      {'f', "beta", "beta", PROP_NONE, -5, 5, 0, "Heat"},
      {'b', "highres", "flags", PROP_NONE, 0, 0, 0x2, "High res"},
      {'f', "strength", "strength", PROP_NONE, 1, 10, 0, "Strength"},
  };
  rna_def_field_rows(srna, ROWS(restarting), SMOKE_RESTART, NOTE_MODIFIER);
  // These rows are defined without an update callback, so editing them does not clear the
  // simulation. Their masks 0x4, 0x8 and 0x10 share flags with highres, so a new switch needs a
  // bit of its own.
  static const SettingRow plain[] = {
      {'b', "dissolve_smoke", "flags", PROP_NONE, 0, 0, 0x4, "Dissolve Smoke"},
      {'b', "dissolve_smoke_log", "flags", PROP_NONE, 0, 0, 0x8, "Logarithmic dissolve"},
      {'i', "dissolve_speed", "diss_speed", PROP_NONE, 1, 100, 0, "Dissolve Speed", 1, 1000, 1},
      {'b', "initial_velocity", "flags", PROP_NONE, 0, 0, 0x10, "Initial Velocity"},
  };
  rna_def_field_rows(srna, ROWS(plain), nullptr);

  const struct {
    const char *identifier, *ui_name, *description;
    int min, max;
  } resolutions[] = {
      {"amplify", "Amplification", "Enhance the resolution of smoke by this factor using noise",
       1, 10},
      {"maxres", "Max Res", "Maximal resolution used in the fluid domain", 24, 512},
  };
  for (const auto &r : resolutions) {
    // The identifier is passed a second time as the field name, so "amplify" and "maxres" must
    // also be the names of struct members.
    PropertyRNA *prop = rna_def_field_int(srna, r.identifier, PROP_NONE, r.identifier, r.min,
                                          r.max, r.ui_name, nullptr);
    RNA_def_property_ui_text_set(prop, r.ui_name, r.description);
    RNA_def_property_update(prop, NOTE_MODIFIER, SMOKE_RESTART);
  }

  const struct {
    const char *identifier, *ui_name;
  } groups[] = {
      {"coll_group", "Collision Group"},
      {"eff_group", "Effector Group"},
      {"fluid_group", "Fluid Group"},
  };
  for (const auto &g : groups) {
    PropertyRNA *prop = rna_def_field_pointer(srna, g.identifier, g.identifier, "Group", g.ui_name);
    // The assembled name must equal what SMOKE_DOMAIN_GROUP generates: "coll_group" becomes
    // rna_SmokeDomainSettings_coll_group_set. A new group therefore needs both a row here and a
    // line with the macro.
    RNA_def_property_pointer_funcs(
        prop, nullptr, rna_kept_callback_name("rna_SmokeDomainSettings", g.identifier, "set"),
        nullptr);
    RNA_def_property_add_flag(prop, PF_EDITABLE);
    RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
    RNA_def_property_update(prop, NOTE_MODIFIER, SMOKE_RESTART_SORT);
  }

  PropertyRNA *prop = rna_def_field_enum(srna, "noise_type", "noise", smoke_noise_items,
                                         "Noise Method", nullptr);
  RNA_def_property_enum_default(prop, 1);
  RNA_def_property_update(prop, NOTE_MODIFIER, SMOKE_RESTART);

  const struct {
    const char *identifier, *get;
  } caches[] = {
      {"point_cache_high", "rna_SmokeDomainSettings_point_cache_high_get"},
      {"point_cache_low", "rna_SmokeDomainSettings_point_cache_low_get"},
  };
  for (const auto &c : caches) {
    prop = rna_def_field_pointer(srna, c.identifier, nullptr, "PointCache", "Point Cache");
    // Each cache is one element of an array, so no field name is given and a getter picks the
    // element. There is no setter, and the property is made read-only to match.
    RNA_def_property_pointer_funcs(prop, c.get, nullptr, nullptr);
    RNA_def_property_remove_flag(prop, PF_EDITABLE);
  }

  rna_def_effector_weights_pointer(srna);

  rna_def_field_enum(srna, "smoke_cache_comp", "cache_comp", smoke_cache_comp_items,
                     "Cache Compression", nullptr);
  rna_def_field_enum(srna, "smoke_cache_high_comp", "cache_high_comp", smoke_cache_comp_items,
                     "Cache Compression", nullptr);

  // This switch lives in viewsettings, not in flags, and affects display only: it sends a draw
  // notifier and leaves the simulation alone.
  prop = rna_def_field_flag(srna, "viewhighres", "viewsettings", 0x1, "Show High Resolution",
                            nullptr);
  RNA_def_property_update(prop, int(NOTIFY_OBJECT | NDATA_DRAW), nullptr);
}

static void rna_def_smoke_flow(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "SmokeFlowSettings", nullptr);
  RNA_def_struct_ui_text_set(srna, "Flow Settings", "Smoke flow settings");
  RNA_def_struct_sdna(srna, "SmokeFlowSettings");
  RNA_def_struct_path_func(srna, "rna_SmokeFlowSettings_path");

  // Outflow is not a field of its own but bit 0x2 of type. None of these three rows carries an
  // update callback.
  static const SettingRow rows[] = {
      {'f', "density", "density", PROP_NONE, 0.001, 1, 0, "Density"},
      {'b', "outflow", "type", PROP_NONE, 0, 0, 0x2, "Outflow"},
      {'f', "temperature", "temp", PROP_NONE, -10, 10, 0, "Temp. Diff."},
  };
  rna_def_field_rows(srna, ROWS(rows), nullptr);

  PropertyRNA *prop =
      rna_def_field_pointer(srna, "psys", "psys", "ParticleSystem", "Particle Systems");
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  // Picking another particle system restarts the simulation and sorts the bases, as for the
  // domain's groups, but no notifier code is registered with it.
  RNA_def_property_update(prop, 0, SMOKE_RESTART_SORT);
}

// Collision settings expose no properties yet; the struct is registered so that pointers to it
// have a type and a path.
static void rna_def_smoke_collision(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "SmokeCollSettings", nullptr);
  RNA_def_struct_ui_text_set(srna, "Collision Settings", "Smoke collision settings");
  RNA_def_struct_sdna(srna, "SmokeCollSettings");
  RNA_def_struct_path_func(srna, "rna_SmokeCollSettings_path");
}

void RNA_def_smoke(QuorvixRNA *root)
{
  rna_def_smoke_domain(root);
  rna_def_smoke_flow(root);
  rna_def_smoke_collision(root);
}

#endif
