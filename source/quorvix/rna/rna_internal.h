/* Inside the data-access module: the definition context with its preprocess records, the
 * internal iterators and built-in callbacks that generated records name, and the helpers the
 * access files share. */
#pragma once

#include "RNA_access.h"
#include "RNA_define.h"
#include "rna_internal_types.h"

#include "idprop_types.h"
#include "listbase_types.h"

#include <cstddef>

struct SDNA;

/* Preprocess records: which schema struct a type describes and which field a property binds. */
struct PropertyDefRNA {
  PropertyDefRNA *next, *prev;
  void *container; /* StructRNA or MethodRNA */
  PropertyRNA *prop;
  const char *dnastructname;
  const char *dnastructfromname;
  const char *dnastructfromprop;
  const char *dnaname;
  const char *dnatype;
  int dnaarraylength;
  int dnapointerlevel;
  /* Collections: the count field, or a fixed length. */
  const char *dnalengthstructname;
  const char *dnalengthname;
  int dnalengthfixed;
  const char *skip; /* the collection's skip callback, by name */
  long long booleanbit;
  int booleannegative;
  int enumbitflags;
};

struct MethodDefRNA {
  MethodDefRNA *next, *prev;
  MethodRNA *method;
  const char *call; /* the implementation the generated wrapper calls */
  ListBase cont_properties; /* PropertyDefRNA of the parameters */
};

struct StructDefRNA {
  StructDefRNA *next, *prev;
  StructRNA *srna;
  const char *filename; /* define file the type came from */
  ListBase cont_properties; /* PropertyDefRNA */
  const char *dnaname;
  const char *dnafromname;
  const char *dnafromprop;
  ListBase functions; /* MethodDefRNA */
};

struct AllocDefRNA {
  AllocDefRNA *next, *prev;
  void *mem;
};

/* Callbacks the built-in properties of run-time types point at; RNA_init fills them, so that
 * the build tool, which links the definition code without the access code, needs none. */
struct RNABuiltinCallbacks {
  PropCollectionBeginFunc properties_begin;
  PropCollectionNextFunc properties_next;
  PropCollectionGetFunc properties_get;
  PropCollectionEndFunc listbase_end;
  PropCollectionLookupStringFunc properties_lookup_string;
  PropPointerGetFunc type_get;
  /* Keeps the access layer's identifier hash in step with run-time types. */
  void (*struct_added)(StructRNA *srna);
  void (*struct_removed)(StructRNA *srna);
};

struct DefinitionContext {
  SDNA *sdna;
  ListBase structs; /* StructDefRNA */
  ListBase allocs;  /* AllocDefRNA */
  StructRNA *laststruct;
  QuorvixRNA *root; /* preprocess mode */
  const char *current_file;
  int error, silent, preprocess, verify;
  RNABuiltinCallbacks builtin;
};

extern DefinitionContext DefRNA;

/* A callback recorded by name in preprocess mode: the text stands in the function field. */
template <typename Fn> inline Fn rna_callback_name(const char *name)
{
  return reinterpret_cast<Fn>(const_cast<char *>(name));
}
template <typename Fn> inline const char *rna_callback_text(Fn fn)
{
  return reinterpret_cast<const char *>(fn);
}

#include "rna_prophash.h"

/* The property named by the first len bytes of key on type or its bases, when the type's
 * lookup is the built-in one; sets *r_builtin to whether it is. */
PropertyRNA *rna_struct_lookup_property_n(PointerRNA *ptr, const char *key, size_t len,
                                          bool *r_builtin);

StructDefRNA *rna_find_struct_def(StructRNA *srna);
PropertyDefRNA *rna_find_struct_property_def(StructRNA *srna, PropertyRNA *prop);
MethodDefRNA *rna_find_function_def(MethodRNA *method);
/* The property definition list of a struct type or method (preprocess mode), or null. */
ListBase *rna_find_container_def(void *container);
void rna_def_property_sdna_bind(PropertyRNA *prop, const char *structname, const char *propname);
void rna_def_free_definitions(void);
void rna_freelink_list(ListBase *list);
int rna_schema_find_field(SDNA *sdna, const char *structname, const char *membername,
                          PropertyDefRNA *binding);
int rna_schema_field_name_match(const char *dnaname, const char *name);

/* Internal iterators, named by generated collection callbacks. */
void rna_iterator_listbase_start(CollectionIterator *iter, ListBase *lb, IteratorSkipFunc skip);
void rna_iterator_listbase_next(CollectionIterator *iter);
void *rna_iterator_listbase_get(CollectionIterator *iter);
void rna_iterator_listbase_end(CollectionIterator *iter);
void rna_iterator_array_start(CollectionIterator *iter, void *ptr, int itemsize, int length,
                              int free_ptr, IteratorSkipFunc skip);
void rna_iterator_array_next(CollectionIterator *iter);
void *rna_iterator_array_get(CollectionIterator *iter);
void *rna_iterator_array_dereference_get(CollectionIterator *iter);
void rna_iterator_array_end(CollectionIterator *iter);

/* The built-in "rna_properties" and "rna_type". */
void rna_builtin_properties_begin(CollectionIterator *iter, PointerRNA *ptr);
void rna_builtin_properties_next(CollectionIterator *iter);
PointerRNA rna_builtin_properties_get(CollectionIterator *iter);
PointerRNA rna_builtin_properties_lookup_string(PointerRNA *ptr, const char *key);
PointerRNA rna_builtin_type_get(PointerRNA *ptr);
/* The same walk over the methods, base types first. */
void rna_builtin_methods_begin(CollectionIterator *iter, PointerRNA *ptr);
void rna_builtin_methods_next(CollectionIterator *iter);
void rna_builtin_methods_end(CollectionIterator *iter);
PointerRNA rna_builtin_methods_get(CollectionIterator *iter);
/* Lists property records of one container in order, PF_BUILT_IN skipped. */
int rna_property_builtin_skip(CollectionIterator *iter, void *data);

PointerRNA rna_pointer_derive_child(PointerRNA *ptr, StructRNA *type, void *data);

/* The struct type (base base) of a new script-registered type record, linked both ways with it
 * through ext; and its release: the class freed, the struct type taken out and freed. */
struct QKE_TypeExtension;
StructRNA *rna_script_type_make(QKE_TypeExtension *ext, void *record, const char *idname,
                                const char *base, void *data, StructCallbackFunc call,
                                StructFreeFunc free_fn);
void rna_script_type_free(QKE_TypeExtension *ext);

/* The scripting layer's registration hooks of a type (unregister: of it or its nearest base). */
StructRegisterFunc RNA_struct_register_callback(const StructRNA *type);
StructUnregisterFunc RNA_struct_unregister_callback(const StructRNA *type);

/* Handles: the template PropertyRNA of an IDProperty handle, else prop. */
PropertyRNA *rna_ensure_property(PropertyRNA *prop);
/* Resolves *prop to a PropertyRNA and returns its backing IDProperty, or null. */
IDProperty *rna_idproperty_check(PropertyRNA **prop, PointerRNA *ptr);
IDProperty *rna_idproperty_find(PointerRNA *ptr, const char *name);
/* IDP_group_find_by_name, through the group's index inside an RNA_idprop_index scope. */
IDProperty *rna_idprop_group_find(IDProperty *group, const char *name);
/* IDP_group_replace, keeping the group's index current. */
void rna_idprop_group_replace(IDProperty *group, IDProperty *member);
/* Puts a new member into the data's ID-property group (created on demand), replacing one of the
 * same name; frees idprop and gives 0 when the data has no group. */
int rna_idproperty_store(PointerRNA *ptr, IDProperty *idprop);
/* Tells the script wrappers of what prop owns (its members and their own, an array's items) that
 * it goes with prop. */
void rna_idprop_owned_freed(ID *id, const IDProperty *prop);
void rna_struct_registered(StructRNA *srna);
void rna_struct_unregistered(StructRNA *srna);
/* Links a module's static struct records, joined first to last through their list links in
 * identifier order, into the root so that it stays in that order. The generated registration of
 * a module above this layer calls it at start-up; a chain already linked is left alone. */
void RNA_struct_chain_register(StructRNA *first, StructRNA *last);

/* The templates of ID-property handles (the "IDProperty" type). */
extern StringPropertyRNA rna_IDProperty_string;
extern IntPropertyRNA rna_IDProperty_int;
extern IntPropertyRNA rna_IDProperty_int_array;
extern FloatPropertyRNA rna_IDProperty_float;
extern FloatPropertyRNA rna_IDProperty_float_array;
extern FloatPropertyRNA rna_IDProperty_double;
extern FloatPropertyRNA rna_IDProperty_double_array;
extern PointerPropertyRNA rna_IDProperty_group;
extern CollectionPropertyRNA rna_IDProperty_collection;
const char *rna_ensure_property_identifier(PropertyRNA *prop);

/* Struct types looked up once by identifier (they come from later define files). */
struct RNAKnownTypes {
  StructRNA *id;
  StructRNA *main;
  StructRNA *unknown;
  StructRNA *idpropertygroup;
};
extern RNAKnownTypes rna_known_types;

/* Self-description types (rna_rna.cc). */
extern StructRNA RNA_QuorvixRNA;
extern StructRNA RNA_Struct;
extern StructRNA RNA_Property;
extern StructRNA RNA_BooleanProperty;
extern StructRNA RNA_IntProperty;
extern StructRNA RNA_FloatProperty;
extern StructRNA RNA_StringProperty;
extern StructRNA RNA_EnumProperty;
extern StructRNA RNA_PointerProperty;
extern StructRNA RNA_CollectionProperty;
extern StructRNA RNA_Function;
extern StructRNA RNA_EnumPropertyItem;
StructRNA *rna_Property_refine(PointerRNA *ptr);

/* Raw access. */
int rna_raw_type_size(int type);
int rna_property_raw_type(PropertyRNA *prop);

/* Method parameters. */
int rna_parameter_value_size(PropertyRNA *parm);
int rna_parameter_slot_size(PropertyRNA *parm);

/* Path tokens: buf when the token fits, else a new "rna_path_token"; null on a bad token. */
char *rna_path_token(const char **path, char *fixedbuf, int fixedlen, int bracket);

/* The define functions, one per define file. */
void RNA_def_rna(QuorvixRNA *root);
void RNA_def_idprop(QuorvixRNA *root);
void RNA_def_nla(QuorvixRNA *root);
void RNA_def_ID(QuorvixRNA *root);
void RNA_def_object(QuorvixRNA *root);
void RNA_def_object_game(QuorvixRNA *root);
/* Logic bricks and game properties (rna_sensor.cc, rna_controller.cc, rna_actuator.cc,
 * rna_property.cc). */
void RNA_def_sensor(QuorvixRNA *root);
void RNA_def_controller(QuorvixRNA *root);
void RNA_def_actuator(QuorvixRNA *root);
void RNA_def_game_property(QuorvixRNA *root);
void RNA_def_object_companions(QuorvixRNA *root);
/* The script methods of "Object" (rna_object_api.cc). */
void RNA_def_object_api(StructRNA *srna);

/* Callbacks of "ID" that every data-block type inherits. */
StructRNA *rna_ID_refine(PointerRNA *ptr);
/* The editor type of space data by its space type (rna_space.cc). */
StructRNA *rna_Space_refine(PointerRNA *ptr);
IDProperty *rna_ID_idproperties(PointerRNA *ptr, int create);
/* Registers a script's property group: a run-time type derived from "IDPropertyGroup". */
StructRNA *rna_id_property_group_register(Main *main, ReportList *reports, void *data,
                                          const char *identifier, StructValidateFunc validate,
                                          StructCallbackFunc call, StructFreeFunc free);
/* Properties several data-block types share (rna_ID.cc). */
void rna_def_animation_data(StructRNA *srna);
void rna_def_data_materials(StructRNA *srna);
void RNA_def_mesh(QuorvixRNA *root);
void RNA_def_meshdata(QuorvixRNA *root);
void RNA_def_key(QuorvixRNA *root);
void RNA_def_curve(QuorvixRNA *root);
void RNA_def_meta(QuorvixRNA *root);
void RNA_def_lattice(QuorvixRNA *root);
void RNA_def_material(QuorvixRNA *root);
void RNA_def_material_settings(QuorvixRNA *root);
void RNA_def_texture_slot(QuorvixRNA *root);
void RNA_def_texture(QuorvixRNA *root);
void RNA_def_texture_data(QuorvixRNA *root);
void RNA_def_world(QuorvixRNA *root);
void RNA_def_lamp(QuorvixRNA *root);
void RNA_def_brush_camera(QuorvixRNA *root);
void RNA_def_main(QuorvixRNA *root);
void RNA_def_group_text(QuorvixRNA *root);
void RNA_def_image(QuorvixRNA *root);
void RNA_def_keymap(QuorvixRNA *root);
void RNA_def_fcurve(QuorvixRNA *root);
void RNA_def_action(QuorvixRNA *root);
void RNA_def_fmodifier(QuorvixRNA *root);
void RNA_def_animdata(QuorvixRNA *root);
void RNA_def_keyingset(QuorvixRNA *root);
void RNA_def_armature(QuorvixRNA *root);
void RNA_def_motionpath(QuorvixRNA *root);
void RNA_def_constraint(QuorvixRNA *root);
/* The constraint kinds in menu order, with headings (rna_constraint.cc). */
extern const EnumPropertyItem rna_constraint_type_items[];
/* A constraint list's "new" (type of items) and "remove" (by index), calling prefix_new and
 * prefix_remove. */
void rna_def_constraint_list_methods(StructRNA *srna, const char *prefix,
                                     const char *new_description, const EnumPropertyItem *items);
void RNA_def_pose(QuorvixRNA *root);
/* The data-block kinds by two-character code (rna_main.cc). */
extern const EnumPropertyItem rna_id_type_items[];
void RNA_def_ui(QuorvixRNA *root);
void RNA_def_ui_api(QuorvixRNA *root);
void RNA_def_theme(QuorvixRNA *root);
void RNA_def_userdef(QuorvixRNA *root);
void RNA_def_wm(QuorvixRNA *root);
void RNA_def_scene(QuorvixRNA *root);
void RNA_def_render_settings(QuorvixRNA *root);
void RNA_def_scene_settings(QuorvixRNA *root);
void RNA_def_screen(QuorvixRNA *root);
void RNA_def_space(QuorvixRNA *root);
void RNA_def_space_view3d(QuorvixRNA *root);
void RNA_def_space_text(QuorvixRNA *root);
/* After the colour types, which the image editor names. */
void RNA_def_space_image(QuorvixRNA *root);
void RNA_def_render(QuorvixRNA *root);
void RNA_def_sequencer(QuorvixRNA *root);
void RNA_def_sequencer_strips(QuorvixRNA *root);
void RNA_def_gpencil(QuorvixRNA *root);
void RNA_def_modifier(QuorvixRNA *root);
void RNA_def_nodetree(QuorvixRNA *root);
void RNA_def_nodetree_types(QuorvixRNA *root);
void RNA_def_color(QuorvixRNA *root);
void RNA_def_pointcache(QuorvixRNA *root);
void RNA_def_softbody(QuorvixRNA *root);
void RNA_def_cloth(QuorvixRNA *root);
void RNA_def_smoke(QuorvixRNA *root);
void RNA_def_boid(QuorvixRNA *root);
void RNA_def_fluidsim(QuorvixRNA *root);
void RNA_def_particle(QuorvixRNA *root);
void RNA_def_particle_system(QuorvixRNA *root);
void RNA_def_object_force(QuorvixRNA *root);
void RNA_def_sculpt_paint(QuorvixRNA *root);
/* The modifier kinds in menu order, with headings (rna_modifier.cc). */
extern const EnumPropertyItem rna_modifier_type_items[];
/* The editor kinds and region kinds that keymaps, panels and headers name. */
extern const EnumPropertyItem rna_space_type_items[];
extern const EnumPropertyItem rna_region_type_items[];
/* The event types (with menu separators) and event values of events and keymap items. */
extern const EnumPropertyItem rna_event_type_items[];
extern const EnumPropertyItem rna_event_value_items[];

/* The vertex-group weights of a mesh vertex or lattice point (rna_meshdata.cc). */
void rna_vertex_groups_begin(CollectionIterator *iter, PointerRNA *ptr);
void rna_vertex_groups_next(CollectionIterator *iter);
PointerRNA rna_vertex_groups_get(CollectionIterator *iter);
/* Defines that "groups" collection on a mesh vertex or lattice point type. */
void rna_def_vertex_groups(StructRNA *srna, const char *description);

/* Vertex-group and UV-layer names of the pointer's owner object, for other types' properties;
 * indices are 1-based. */
void rna_object_deform_group_name_from_index(PointerRNA *ptr, char *value, int index);
int rna_object_deform_group_name_length_from_index(PointerRNA *ptr, int index);
void rna_object_deform_group_index_from_name(PointerRNA *ptr, const char *name, short *index);
void rna_object_deform_group_name_validate(PointerRNA *ptr, const char *name, char *result,
                                           int maxlen);
void rna_object_uv_layer_name_validate(PointerRNA *ptr, const char *name, char *result,
                                       int maxlen);

/* Writes bits 0 to count - 1 of *word from values unless every value is false: layer and
 * state sets keep at least one member. The higher bits stay. */
inline void rna_bit_array_write_keep_one(int *word, const int *values, int count)
{
  int any = 0;
  for (int i = 0; i < count; i++) {
    any |= values[i];
  }
  if (!any) {
    return;
  }
  for (int i = 0; i < count; i++) {
    if (values[i]) {
      *word |= 1 << i;
    }
    else {
      *word &= ~(1 << i);
    }
  }
}

/* Lists whose entries mark the current one with bit 0x1 of their flag (boid states and rules,
 * particle targets, dupli weights): the first marked entry and its position (0 when none),
 * marking the entry at a position (past the end: none), and the index range 0 .. count - 1. */
template <typename T> inline T *rna_list_current(const ListBase *list, int *r_index)
{
  int index = 0;
  for (T *item = static_cast<T *>(list->first); item; item = item->next, index++) {
    if (item->flag & 0x1) {
      *r_index = index;
      return item;
    }
  }
  *r_index = 0;
  return nullptr;
}

template <typename T> inline void rna_list_make_current(ListBase *list, int value)
{
  int index = 0;
  for (T *item = static_cast<T *>(list->first); item; item = item->next, index++) {
    item->flag = decltype(item->flag)(index == value ? item->flag | 0x1 : item->flag & ~0x1);
  }
}

inline void rna_list_current_range(const ListBase *list, int *min, int *max)
{
  int count = 0;
  for (Link *link = static_cast<Link *>(list->first); link; link = link->next) {
    count++;
  }
  *min = 0;
  *max = count > 1 ? count - 1 : 0;
}

/* The accessors rna_<prefix>_get, _index_get, _index_set and _index_range of the current
 * entry of Owner's list of Item, shown as item_type. */
#define RNA_LIST_CURRENT_ACCESSORS(prefix, Owner, list, Item, item_type)                           \
  static PointerRNA rna_##prefix##_get(PointerRNA *ptr)                                            \
  {                                                                                                \
    int index;                                                                                     \
    Item *item = rna_list_current<Item>(&static_cast<Owner *>(ptr->data)->list, &index);           \
    return rna_pointer_derive_child(ptr, &item_type, item);                                        \
  }                                                                                                \
  static int rna_##prefix##_index_get(PointerRNA *ptr)                                             \
  {                                                                                                \
    int index;                                                                                     \
    rna_list_current<Item>(&static_cast<Owner *>(ptr->data)->list, &index);                        \
    return index;                                                                                  \
  }                                                                                                \
  static void rna_##prefix##_index_set(PointerRNA *ptr, int value)                                 \
  {                                                                                                \
    rna_list_make_current<Item>(&static_cast<Owner *>(ptr->data)->list, value);                    \
  }                                                                                                \
  static void rna_##prefix##_index_range(PointerRNA *ptr, int *min, int *max)                      \
  {                                                                                                \
    rna_list_current_range(&static_cast<Owner *>(ptr->data)->list, min, max);                      \
  }

/* Update callbacks shared by the data-block types. */
void rna_object_recalc_transform(Main *main, Scene *scene, PointerRNA *ptr);
void rna_object_recalc_geometry(Main *main, Scene *scene, PointerRNA *ptr);
void rna_object_relations_changed(Main *main, Scene *scene, PointerRNA *ptr);
void rna_id_recalc_geometry(Main *main, Scene *scene, PointerRNA *ptr);
void rna_id_selection_changed(Main *main, Scene *scene, PointerRNA *ptr);
/* Tags the owner data block with 2 and sends the modifier notifier (rna_softbody.cc); the
 * simulation settings share it. */
void rna_physics_update_data(Main *main, Scene *scene, PointerRNA *ptr);
/* "modifiers[\"<name>\"].<member>" of the owner object's first modifier of modifier_type, or
 * null without one (rna_softbody.cc). */
char *rna_object_modifier_settings_path(PointerRNA *ptr, int modifier_type, const char *member);
/* Stores the group of value in *slot, moving one user from the old group (rna_cloth.cc). */
void rna_group_pointer_store(struct Group **slot, PointerRNA value);
/* Particle updates (rna_particle_updates.cpp): recompute from the cache (redo), restart the
 * simulation (reset), rebuild the children, or restart after a type or physics change, tagging
 * the owner and queueing the particle notifier; the sort variants re-sort the scene's
 * dependency graph too. */
void rna_particle_update_redo(Main *main, Scene *scene, PointerRNA *ptr);
void rna_particle_update_reset(Main *main, Scene *scene, PointerRNA *ptr);
void rna_particle_update_children(Main *main, Scene *scene, PointerRNA *ptr);
void rna_particle_update_type(Main *main, Scene *scene, PointerRNA *ptr);
void rna_particle_update_physics(Main *main, Scene *scene, PointerRNA *ptr);
void rna_particle_update_redo_sort(Main *main, Scene *scene, PointerRNA *ptr);
void rna_particle_update_reset_sort(Main *main, Scene *scene, PointerRNA *ptr);
/* abs_path_time changed: the path range is converted between relative and absolute frames. */
void rna_particle_update_path_timing(Main *main, Scene *scene, PointerRNA *ptr);
/* hair_dynamics: the first time the system gets cloth data for its hair. */
void rna_particle_update_hair_dynamics(Main *main, Scene *scene, PointerRNA *ptr);
/* A target changed: its validity and the current system's reset (target), or only a redo of
 * the current system (timing). */
void rna_particle_target_update(Main *main, Scene *scene, PointerRNA *ptr);
void rna_particle_target_update_timing(Main *main, Scene *scene, PointerRNA *ptr);
/* Tags and notifies every object whose shape key is the pointer's (rna_key.cc). */
void rna_key_recalc_users(Main *main, Scene *scene, PointerRNA *ptr);
/* The shape key of a key, mesh, lattice or curve block; null for others (rna_key.cc). */
struct Key *rna_shape_key_of_owner(ID *id);

#define RNA_MAX_ARRAY_LENGTH 32
#define RNA_MAX_ARRAY_DIMENSION 3
