/* An object's soft-body settings ("SoftBodySettings"), some of whose switches live in the
 * owner object's softflag, and the game engine's soft-body settings
 * ("GameSoftBodySettings"). */
#include "rna_define_fields.h"
#include "rna_internal.h"

#include <cfloat>
#include <cstdio>
#include <initializer_list>

#ifdef RNA_RUNTIME

#include "RNA_notifier.h"

#include "QKE_depsgraph.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "modifier_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "physics_types.h"

#include <cstring>

static SoftBody *rna_softbody(PointerRNA *ptr)
{
  return static_cast<SoftBody *>(ptr->data);
}

// The cast relies on the owner being an object and on the ID being the first member of Object.
// Callers that dereference the result need a pointer with an owner.
static Object *rna_softbody_owner(PointerRNA *ptr)
{
  return reinterpret_cast<Object *>(ptr->owner_id);
}

// Not static, unlike most callbacks here, and registered by name through SOFTBODY_UPDATE_DATA. The
// dependency tag needs an owner, while the notifier goes out in either case, with a null reference
// if there is none.
void rna_physics_update_data(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  if (ptr->owner_id) {
    DAG_tag_id_and_flush(ptr->owner_id, 2);
  }
  rna_notifier_add_global(NOTIFY_OBJECT | NDATA_MODIFIER, ptr->owner_id);
}

// Finds the modifier by its type, since the settings record is not asked for it. The list is
// walked from the front, so with several modifiers of the same type the first one names the path.
// Null comes back when there is no owner or no match.
char *rna_object_modifier_settings_path(PointerRNA *ptr, int modifier_type, const char *member)
{
  Object *ob = rna_softbody_owner(ptr);
  for (ModifierData *md = ob ? static_cast<ModifierData *>(ob->modifiers.first) : nullptr; md;
       md = md->next) {
    if (md->type == modifier_type) {
      // With the member "settings" the fixed text takes 22 of the 95 usable characters, leaving 73
      // for the modifier name. Longer results are cut off by snprintf, not written past the end.
      char buf[96];
      snprintf(buf, sizeof(buf), "modifiers[\"%s\"].%s", md->name, member);
      return QVI_str_dup(buf);
    }
  }
  return nullptr;
}

static char *rna_SoftBodySettings_path(PointerRNA *ptr)
{
  return rna_object_modifier_settings_path(ptr, MODIFIER_TYPE_SOFTBODY, "settings");
}

// Generates the getter and setter for one bit of the owner object's softflag, which is why these
// properties have no field in SoftBody. The setter changes its own bit and keeps the rest: with
// softflag 0x6, clearing use_goal (0x2) leaves 0x4. The arithmetic is done in int and narrowed
// back to short. Both functions need a pointer with an owner.
#define SOFTBODY_OWNER_FLAG(name, bit)                                                         \
  static int rna_SoftBodySettings_##name##_get(PointerRNA *ptr)                                \
  {                                                                                            \
    return (rna_softbody_owner(ptr)->softflag & (bit)) != 0;                                   \
  }                                                                                            \
  static void rna_SoftBodySettings_##name##_set(PointerRNA *ptr, int value)                    \
  {                                                                                            \
    Object *ob = rna_softbody_owner(ptr);                                                      \
    ob->softflag = short(value ? ob->softflag | (bit) : ob->softflag & ~(bit));                \
  }

// Each name has to match the identifier of a 'B' row in rna_def_softbody, where the callback names
// are put together. The highest mask, 0x4000, stays below the sign bit of a 16-bit short.
SOFTBODY_OWNER_FLAG(edge_collision, 0x800)
SOFTBODY_OWNER_FLAG(face_collision, 0x400)
SOFTBODY_OWNER_FLAG(new_aero, 0x4000)
SOFTBODY_OWNER_FLAG(self_collision, 0x200)
SOFTBODY_OWNER_FLAG(stiff_quads, 0x8)
SOFTBODY_OWNER_FLAG(use_edges, 0x4)
SOFTBODY_OWNER_FLAG(use_goal, 0x2)

/* Floats shown over 16-bit integer fields: whole numbers only, truncated toward zero. */
#define SOFTBODY_SHORT_FLOAT(name, field, max)                                                 \
  static float rna_SoftBodySettings_##name##_get(PointerRNA *ptr)                              \
  {                                                                                            \
    return float(rna_softbody(ptr)->field);                                                    \
  }                                                                                            \
  static void rna_SoftBodySettings_##name##_set(PointerRNA *ptr, float value)                  \
  {                                                                                            \
    value = value < 0.0f ? 0.0f : (value > (max) ? (max) : value);                             \
    rna_softbody(ptr)->field = short(value);                                                   \
  }

SOFTBODY_SHORT_FLOAT(aero, aeroedge, 30000.0f)
SOFTBODY_SHORT_FLOAT(plastic, plastic, 100.0f)
SOFTBODY_SHORT_FLOAT(spring_length, springpreload, 200.0f)

static void rna_SoftBodySettings_goal_vertex_group_get(PointerRNA *ptr, char *value)
{
  // SoftBody stores this group as an index, so the name is looked up in the owner object on each
  // read. The length function must use the same index, because callers size the text buffer from
  // it.
  rna_object_deform_group_name_from_index(ptr, value, rna_softbody(ptr)->vertgroup);
}

static int rna_SoftBodySettings_goal_vertex_group_length(PointerRNA *ptr)
{
  return rna_object_deform_group_name_length_from_index(ptr, rna_softbody(ptr)->vertgroup);
}

static void rna_SoftBodySettings_goal_vertex_group_set(PointerRNA *ptr, const char *value)
{
  // Passes the address of the index, so the helper writes the group matching the name straight
  // into the record.
  rna_object_deform_group_index_from_name(ptr, value, &rna_softbody(ptr)->vertgroup);
}

// Unlike the goal group, the mass and spring groups are stored by name in the record itself, so
// only writing needs a callback. The sizeof is the limit for the copy and is right only while
// namedVG_Mass is a char array, not a pointer.
static void rna_SoftBodySettings_mass_vertex_group_set(PointerRNA *ptr, const char *value)
{
  SoftBody *sb = rna_softbody(ptr);
  rna_object_deform_group_name_validate(ptr, value, sb->namedVG_Mass, sizeof(sb->namedVG_Mass));
}

static void rna_SoftBodySettings_spring_vertex_group_set(PointerRNA *ptr, const char *value)
{
  SoftBody *sb = rna_softbody(ptr);
  rna_object_deform_group_name_validate(ptr, value, sb->namedVG_Spring_K,
                                        sizeof(sb->namedVG_Spring_K));
}

#else

static const char *const SOFTBODY_UPDATE_DATA = "rna_physics_update_data";

// The numbers are what sbc_mode stores, so they must stay with their meaning even if the items are
// reordered. The row with a null identifier ends the list.
static const EnumPropertyItem softbody_collision_type_items[] = {
    {0, "MANUAL", 0, "Manual", ""},
    {1, "AVERAGE", 0, "Average", ""},
    {2, "MINIMAL", 0, "Minimal", ""},
    {3, "MAXIMAL", 0, "Maximal", ""},
    {4, "MINMAX", 0, "AvMinMax", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

/* One row: kind 'b' a bit of field, 'B' a bit of the owner's softflag (accessors by
 * identifier), 'i' int, 'f' float, 's' float over a 16-bit integer; update 0 for none. */
struct SoftBodyRow {
  // Rows are filled by position, so the order of these members is part of the table format.
  // Trailing members may be left out and take their defaults, but a later one can be given only
  // after all before it: a 'b' row writes 0, 0 for the range to reach its bit.
  char kind;
  const char *identifier = nullptr, *ui_name = nullptr, *field = nullptr;
  double min = 0, max = 0;
  int bit = 0;
  // Rows update and animate unless they say otherwise. The first false after the bit turns off the
  // update callback, as for diagnose; "true, false" keeps the update but forbids animation, as for
  // use_edges.
  bool update = true, animatable = true;
  int subtype = PROP_NONE;
  const char *description = "";
};

// Turns each row into a property. The kind decides how the value is reached, and the steps after
// the switch, for animation, texts and update, are common to all kinds.
static void def_softbody_rows(StructRNA *srna, std::initializer_list<SoftBodyRow> rows)
{
  for (const SoftBodyRow &r : rows) {
    PropertyRNA *prop = nullptr;
    switch (r.kind) {
    case 'b':
      prop = rna_def_field_number(srna, 'b', r.identifier, r.field, PROP_NONE, 0, 0, r.bit);
      break;
    case 'B':
      // No field is named, as the value is in the owner object. For use_goal the callbacks become
      // rna_SoftBodySettings_use_goal_get and _set, which SOFTBODY_OWNER_FLAG has to supply.
      prop = RNA_def_property(srna, r.identifier, PROP_BOOLEAN, PROP_NONE);
      RNA_def_property_boolean_funcs(
          prop, rna_kept_callback_name("rna_SoftBodySettings", r.identifier, "get"),
          rna_kept_callback_name("rna_SoftBodySettings", r.identifier, "set"));
      break;
    case 's':
      prop = RNA_def_property(srna, r.identifier, PROP_FLOAT, PROP_NONE);
      RNA_def_property_float_funcs(
          prop, rna_kept_callback_name("rna_SoftBodySettings", r.identifier, "get"),
          rna_kept_callback_name("rna_SoftBodySettings", r.identifier, "set"), nullptr);
      // The row's range has to agree with the limit in the matching SOFTBODY_SHORT_FLOAT line,
      // since that setter clamps by itself: aero 30000, plastic 100, spring_length 200.
      RNA_def_property_range(prop, r.min, r.max);
      break;
    default:
      // Takes 'i' and 'f', and any letter not handled above, and hands the kind on. These are the
      // only rows whose subtype is used; gravity sets it to PROP_ACCELERATION.
      prop = rna_def_field_number(srna, r.kind, r.identifier, r.field, r.subtype, r.min, r.max,
                                  0);
      break;
    }
    if (!r.animatable) {
      RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
    }
    RNA_def_property_ui_text_set(prop, r.ui_name, r.description);
    if (r.update) {
      RNA_def_property_update(prop, 0, SOFTBODY_UPDATE_DATA);
    }
  }
}

static void rna_def_softbody(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "SoftBodySettings", nullptr);
  RNA_def_struct_ui_text_set(srna, "Soft Body Settings",
                             "Soft body simulation settings for an object");
  // The data struct is SoftBody although the RNA type is SoftBodySettings; the field names in the
  // rows are members of SoftBody.
  RNA_def_struct_sdna(srna, "SoftBody");
  RNA_def_struct_path_func(srna, "rna_SoftBodySettings_path");

  // The list exists only for the duration of this call, which is enough because the rows are read
  // during it. The names and descriptions they point to are string literals and live on.
  def_softbody_rows(
      srna,
      {
          {'s', "aero", "Aero", nullptr, 0, 30000},
          {'b', "auto_step", "V", "solverflags", 0, 0, 0x2},
          {'f', "ball_damp", "Ball Size", "balldamp", 0.001, 1},
          {'f', "ball_size", "Ball Size", "colball", -10, 10, 0, true, false, PROP_NONE,
           "Absolute ball size or factor if not manual adjusted"},
          {'f', "ball_stiff", "Ball Size", "ballstiff", 0.001, 100},
          {'f', "bending", "Bending", "secondspring", 0, 10},
          {'i', "choke", "Choke", "choke", 0, 100},
          {'f', "damp", "Damp", "infrict", 0, 50},
          {'b', "diagnose", "Print Performance to Console", "solverflags", 0, 0, 0x1, false},
          {'B', "edge_collision", "Edge Collision"},
          {'f', "error_limit", "Error Limit", "rklimit", 0.001, 10},
          {'b', "estimate_matrix", "Estimate matrix", "solverflags", 0, 0, 0x4, false},
          {'B', "face_collision", "Face Collision"},
          {'f', "friction", "Friction", "mediafrict", 0, 50},
          {'i', "fuzzy", "Fuzzy", "fuzzyness", 1, 100},
          {'f', "goal_default", "Goal Default", "defgoal", 0, 1, 0, true, false, PROP_NONE,
           "Default Goal (vertex target position) value, when no Vertex Group used"},
          {'f', "goal_friction", "Goal Damping", "goalfrict", 0, 50},
          {'f', "goal_max", "Goal Maximum", "maxgoal", 0, 1},
          {'f', "goal_min", "Goal Minimum", "mingoal", 0, 1},
          {'f', "goal_spring", "Goal Stiffness", "goalspring", 0, 0.999},
          {'f', "gravity", "Gravitation", "grav", -10, 10, 0, true, true, PROP_ACCELERATION},
          {'f', "mass", "Mass", "nodemass", 0, 50000},
          {'i', "maxstep", "Max Step", "maxloops", 0, 30000},
          {'i', "minstep", "Min Step", "minloops", 0, 30000},
          {'B', "new_aero", "N"},
          {'s', "plastic", "Plastic", nullptr, 0, 100},
          {'f', "pull", "Pull", "inspring", 0, 0.999, 0, true, true, PROP_NONE,
           "Edge spring stiffness when longer than rest length"},
          {'f', "push", "Push", "inpush", 0, 0.999, 0, true, true, PROP_NONE,
           "Edge spring stiffness when shorter than rest length"},
          {'B', "self_collision", "Self Collision", nullptr, 0, 0, 0, true, false},
          {'f', "shear", "Shear", "shearstiff", 0, 1, 0, false},
          {'f', "speed", "Speed", "physics_speed", 0.01, 100},
          {'s', "spring_length", "SL", nullptr, 0, 200, 0, true, true, PROP_NONE,
           "Alter spring length to shrink/blow up (unit %) 0 to disable"},
          {'B', "stiff_quads", "Stiff Quads", nullptr, 0, 0, 0, true, false},
          {'B', "use_edges", "Use Edges", nullptr, 0, 0, 0, true, false},
          {'B', "use_goal", "Use Goal", nullptr, 0, 0, 0, true, false},
      });

  PropertyRNA *prop = rna_def_field_enum(srna, "collision_type", "sbc_mode",
                                         softbody_collision_type_items, "Collision Type",
                                         SOFTBODY_UPDATE_DATA);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);

  prop = RNA_def_property(srna, "goal_vertex_group", PROP_STRING, PROP_NONE);
  // All three callbacks are needed because the field behind this text is a number: one writes the
  // name out, one measures it and one turns a name back into an index.
  RNA_def_property_string_funcs(prop, "rna_SoftBodySettings_goal_vertex_group_get",
                                "rna_SoftBodySettings_goal_vertex_group_length",
                                "rna_SoftBodySettings_goal_vertex_group_set");
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Goal Vertex Group", "");

  const struct {
    const char *identifier, *field, *ui_name, *set;
  } groups[] = {
      {"mass_vertex_group", "namedVG_Mass", "Mass Vertex Group",
       "rna_SoftBodySettings_mass_vertex_group_set"},
      {"spring_vertex_group", "namedVG_Spring_K", "Spring Vertex Group",
       "rna_SoftBodySettings_spring_vertex_group_set"},
  };
  for (const auto &g : groups) {
    prop = RNA_def_property(srna, g.identifier, PROP_STRING, PROP_NONE);
    RNA_def_property_string_sdna(prop, nullptr, g.field);
    // The null getter and length leave reading to the named field; only writing goes through a
    // callback, which checks the name against the owner's groups.
    RNA_def_property_string_funcs(prop, nullptr, nullptr, g.set);
    RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
    RNA_def_property_ui_text_set(prop, g.ui_name, "");
    RNA_def_property_update(prop, 0, SOFTBODY_UPDATE_DATA);
  }

  rna_def_effector_weights_pointer(srna);

  // The full float range means there is no practical limit. This and the two matrices are defined
  // without an update callback.
  prop = rna_def_field_float(srna, "lcom", PROP_TRANSLATION, "lcom", -FLT_MAX, FLT_MAX,
                             "Center of mass", nullptr);
  RNA_def_property_array(prop, 3);
  const struct {
    const char *identifier, *ui_name;
  } matrices[] = {{"lrot", "Rot Matrix"}, {"lscale", "Scale Matrix"}};
  for (const auto &m : matrices) {
    prop = rna_def_field_float(srna, m.identifier, PROP_MATRIX, m.identifier, -FLT_MAX, FLT_MAX,
                               m.ui_name, nullptr);
    // Each matrix is exposed as a flat array of nine floats, not as three rows of three.
    RNA_def_property_array(prop, 9);
  }
}

static void rna_def_game_softbody(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "GameSoftBodySettings", nullptr);
  RNA_def_struct_ui_text_set(srna, "Game Soft Body Settings",
                             "Soft body simulation settings for an object in the game engine");
  RNA_def_struct_sdna(srna, "BulletSoftBody");
  // The switches are spread over two fields, flag and collisionflags, so equal masks do not clash:
  // 0x8 is Bending Const in the first and Soft to Soft Body in the second.
  static const SettingRow rows[] = {
      {'b', "bending_const", "flag", PROP_NONE, 0, 0, 0x8, "Bending Const"},
      {'i', "cluster_iterations", "numclusteriterations", PROP_NONE, 1, 128, 0,
       "Cluster Iterations"},
      {'b', "cluster_rigid_to_softbody", "collisionflags", PROP_NONE, 0, 0, 0x4,
       "Rigid to Soft Body"},
      {'b', "cluster_soft_to_softbody", "collisionflags", PROP_NONE, 0, 0, 0x8,
       "Soft to Soft Body"},
      {'f', "dynamic_friction", "kDF", PROP_NONE, 0, 1, 0, "Friction"},
      {'f', "linstiff", "linStiff", PROP_NONE, 0, 1, 0, "Linear Stiffness"},
      {'f', "margin", "margin", PROP_NONE, 0.01, 1, 0, "Margin"},
      {'i', "position_iterations", "piterations", PROP_NONE, 0, 10, 0, "Position Iterations"},
      {'b', "shape_match", "flag", PROP_NONE, 0, 0, 0x2, "Shape Match"},
      {'f', "threshold", "kMT", PROP_NONE, 0, 1, 0, "Threshold"},
  };
  rna_def_field_rows(srna, ROWS(rows), nullptr);
  // Defined outside the table because its long description is set separately. The texts are set
  // again with the same label, now with the description added.
  PropertyRNA *prop =
      rna_def_field_float(srna, "welding", PROP_NONE, "welding", 0, 0.01f, "Welding", nullptr);
  RNA_def_property_ui_text_set(
      prop, "Welding",
      "Welding threshold: distance between nearby vertices to be considered equal => set to 0.0 "
      "to disable welding test and speed up scene loading (ok if the mesh has no duplicates)");
}

void RNA_def_softbody(QuorvixRNA *root)
{
  rna_def_softbody(root);
  rna_def_game_softbody(root);
}

#endif
