/* Data access: typed pointers, property values, collections, data paths, named access and
 * method calls over the struct types of the data-access layer.
 *
 * A property handle is a PropertyRNA or an IDProperty standing in for one. Reading through a
 * pointer whose data is null is the caller's error unless a function says otherwise. Texts
 * returned as "new" are guarded blocks the caller frees. Nothing reports to the user except the
 * raw transfer; named accessors print "not found" lines on standard output. Main thread only. */
#pragma once

#include "RNA_types.h"

struct ID;
struct Main;
struct QuorvixRNA;
struct ReportList;
struct Scene;
struct bContext;

/* The root record of every struct type. */
extern QuorvixRNA QUORVIX_RNA;

/* Start and end: property hashes of the static types, the kernel's hooks. */
void RNA_init(void);
void RNA_shutdown(void);

/* Pointers. */
void RNA_pointer_make(ID *owner_id, StructRNA *type, void *data, PointerRNA *r_ptr);
void RNA_pointer_make_for_id(ID *id, PointerRNA *r_ptr);
void RNA_pointer_make_for_main(Main *main, PointerRNA *r_ptr);
void RNA_pointer_make_for_root(PointerRNA *r_ptr);
PointerRNA RNA_pointer_recast_to_base(PointerRNA *ptr);
extern const PointerRNA PointerRNA_NULL;

/* Struct types. */
/* The type of that identifier (root list, hashed after RNA_init), or null. */
StructRNA *RNA_struct_find(const char *identifier);
/* Type of a two-letter data-block code; "ID" for any other code (null before "ID" exists). */
StructRNA *RNA_id_code_struct(short code);
/* The code of the first listed data-block type the type derives from, or 0. */
short RNA_struct_id_code(const StructRNA *type);
const char *RNA_struct_identifier_get(const StructRNA *type);
const char *RNA_struct_ui_name_get(const StructRNA *type);
const char *RNA_struct_ui_description_get(const StructRNA *type);
int RNA_struct_icon(const StructRNA *type); /* 17 for null */
StructRNA *RNA_struct_base_get(const StructRNA *type);
StructRNA *RNA_struct_nested_get(const StructRNA *type);
PropertyRNA *RNA_struct_iter_property(StructRNA *type);
PropertyRNA *RNA_struct_name_property(StructRNA *type);
int RNA_struct_is_id_type(const StructRNA *type);
int RNA_struct_derives_from(const StructRNA *type, const StructRNA *other);
MethodRNA *RNA_struct_find_method(PointerRNA *ptr, const char *identifier);
int RNA_method_has_call(const MethodRNA *method);
const char *RNA_method_identifier_get(const MethodRNA *method);
int RNA_method_flags_get(const MethodRNA *method);
PropertyRNA *RNA_method_return_get(const MethodRNA *method);
ListBase *RNA_struct_methods_list(StructRNA *type);
void *RNA_struct_py_type_get(const StructRNA *type);
void RNA_struct_py_type_set(StructRNA *type, void *py_type);
void *RNA_struct_extension_get(const StructRNA *type);
int RNA_struct_supports_id_properties(const StructRNA *type);
/* The data's ID-property group (created when create is set and the data can carry one). */
IDProperty *RNA_struct_id_properties_get(PointerRNA *ptr, int create);
/* Between begin and end, reads and writes find the members of large ID-property groups through
 * an index instead of a search of the list. The caller promises that meanwhile no group is
 * freed and no member added, removed or renamed other than by the writes of this module (so no
 * script runs). Scopes nest, each thread's apart; a thread's outermost end frees its indexes. */
void RNA_idprop_index_begin(void);
void RNA_idprop_index_end(void);
/* The "_RNA_UI" entry of prop's siblings named like prop, or null. */
IDProperty *rna_idprop_ui_settings_find(IDProperty *prop);

/* Property description. */
int RNA_property_is_id_property(const PropertyRNA *prop);
const char *RNA_property_identifier_get(PropertyRNA *prop);
const char *RNA_property_ui_label(PropertyRNA *prop);
const char *RNA_property_ui_description(PropertyRNA *prop);
int RNA_property_ui_icon(PropertyRNA *prop);
PropertyType RNA_property_value_type(PropertyRNA *prop);
int RNA_property_value_subtype(PropertyRNA *prop);
int RNA_property_flags_get(PropertyRNA *prop);
int RNA_property_array_count(PointerRNA *ptr, PropertyRNA *prop);
int RNA_property_is_array(PropertyRNA *prop);
int RNA_property_array_dims(PointerRNA *ptr, PropertyRNA *prop, int length[3]);
int RNA_property_dimension_length_at(PointerRNA *ptr, PropertyRNA *prop, int dimension);
char RNA_property_array_item_letter(PropertyRNA *prop, int index);
int RNA_property_array_item_from_letter(PropertyRNA *prop, char letter);
StructRNA *RNA_property_target_struct(PointerRNA *ptr, PropertyRNA *prop);
int RNA_property_string_max_length(PropertyRNA *prop);
/* A file, folder or file-name string: kept whole, since cut to fit it would name another file. */
bool RNA_property_string_is_path(PropertyRNA *prop);

/* Ranges. */
void RNA_property_int_hard_range(PointerRNA *ptr, PropertyRNA *prop, int *r_min, int *r_max);
void RNA_property_int_soft_range(PointerRNA *ptr, PropertyRNA *prop, int *r_softmin,
                                 int *r_softmax, int *r_step);
int RNA_property_int_clamp_to_range(PointerRNA *ptr, PropertyRNA *prop, int *value);
void RNA_property_float_hard_range(PointerRNA *ptr, PropertyRNA *prop, float *r_min,
                                   float *r_max);
void RNA_property_float_soft_range(PointerRNA *ptr, PropertyRNA *prop, float *r_softmin,
                                   float *r_softmax, float *r_step, float *r_precision);
int RNA_property_float_clamp_to_range(PointerRNA *ptr, PropertyRNA *prop, float *value);

/* Values. Array buffers hold RNA_property_array_count elements. */
int RNA_property_boolean_read(PointerRNA *ptr, PropertyRNA *prop);
void RNA_property_boolean_write(PointerRNA *ptr, PropertyRNA *prop, int value);
void RNA_property_boolean_read_array(PointerRNA *ptr, PropertyRNA *prop, int *values);
void RNA_property_boolean_write_array(PointerRNA *ptr, PropertyRNA *prop, const int *values);
int RNA_property_boolean_get_index(PointerRNA *ptr, PropertyRNA *prop, int index);
void RNA_property_boolean_write_index(PointerRNA *ptr, PropertyRNA *prop, int index, int value);
int RNA_property_boolean_default_read(PointerRNA *ptr, PropertyRNA *prop);
void RNA_property_boolean_default_array_read(PointerRNA *ptr, PropertyRNA *prop, int *values);
int RNA_property_boolean_get_default_index(PointerRNA *ptr, PropertyRNA *prop, int index);

int RNA_property_int_read(PointerRNA *ptr, PropertyRNA *prop);
void RNA_property_int_write(PointerRNA *ptr, PropertyRNA *prop, int value);
void RNA_property_int_read_array(PointerRNA *ptr, PropertyRNA *prop, int *values);
void RNA_property_int_write_array(PointerRNA *ptr, PropertyRNA *prop, const int *values);
int RNA_property_int_get_index(PointerRNA *ptr, PropertyRNA *prop, int index);
void RNA_property_int_write_index(PointerRNA *ptr, PropertyRNA *prop, int index, int value);
int RNA_property_int_default_read(PointerRNA *ptr, PropertyRNA *prop);
void RNA_property_int_default_array_read(PointerRNA *ptr, PropertyRNA *prop, int *values);
int RNA_property_int_get_default_index(PointerRNA *ptr, PropertyRNA *prop, int index);

float RNA_property_float_read(PointerRNA *ptr, PropertyRNA *prop);
void RNA_property_float_write(PointerRNA *ptr, PropertyRNA *prop, float value);
void RNA_property_float_read_array(PointerRNA *ptr, PropertyRNA *prop, float *values);
void RNA_property_float_write_array(PointerRNA *ptr, PropertyRNA *prop, const float *values);
float RNA_property_float_get_index(PointerRNA *ptr, PropertyRNA *prop, int index);
void RNA_property_float_write_index(PointerRNA *ptr, PropertyRNA *prop, int index, float value);
float RNA_property_float_default_read(PointerRNA *ptr, PropertyRNA *prop);
void RNA_property_float_default_array_read(PointerRNA *ptr, PropertyRNA *prop, float *values);
float RNA_property_float_get_default_index(PointerRNA *ptr, PropertyRNA *prop, int index);

int RNA_property_string_length_get(PointerRNA *ptr, PropertyRNA *prop);
/* value must hold the length plus the terminator. */
void RNA_property_string_read(PointerRNA *ptr, PropertyRNA *prop, char *value);
/* fixedbuf when the text fits (length + 1 below size), else a new "RNA_string_get_alloc". */
char *RNA_property_string_read_alloc(PointerRNA *ptr, PropertyRNA *prop, char *fixedbuf,
                                     int fixedlen);
char *RNA_property_string_default_read_alloc(PointerRNA *ptr, PropertyRNA *prop, char *fixedbuf,
                                             int fixedlen);
void RNA_property_string_write(PointerRNA *ptr, PropertyRNA *prop, const char *value);
/* A setter that cannot take its value and leaves the data as it was says why with
 * RNA_property_refuse; whoever wrote the value (a script) takes the reason with
 * RNA_property_refusal_take (false when there is none) and reports it. */
void RNA_property_refuse(const char *format, ...) __attribute__((format(printf, 1, 2)));
bool RNA_property_refusal_take(char *r_reason, int size);

int RNA_property_enum_read(PointerRNA *ptr, PropertyRNA *prop);
void RNA_property_enum_write(PointerRNA *ptr, PropertyRNA *prop, int value);
int RNA_property_enum_default_read(PointerRNA *ptr, PropertyRNA *prop);
/* The caller frees *r_items (MEM_free_block) when *r_free is set. */
void RNA_property_enum_item_list(bContext *C, PointerRNA *ptr, PropertyRNA *prop,
                                 const EnumPropertyItem **r_items, int *r_count, int *r_free);
int RNA_property_enum_value_by_identifier(bContext *C, PointerRNA *ptr, PropertyRNA *prop,
                                          const char *identifier, int *r_value);
int RNA_property_enum_identifier_of(bContext *C, PointerRNA *ptr, PropertyRNA *prop, int value,
                                    const char **r_identifier);
int RNA_property_enum_name_of(bContext *C, PointerRNA *ptr, PropertyRNA *prop, int value,
                              const char **r_name);
/* r_identifiers needs room for every item plus the terminating null. */
int RNA_property_enum_bit_identifiers(bContext *C, PointerRNA *ptr, PropertyRNA *prop, int value,
                                      const char **r_identifiers);
/* The event types (items and separators) and event values of input events and key map items. */
extern const EnumPropertyItem rna_event_type_items[];
extern const EnumPropertyItem rna_event_value_items[];
int RNA_enum_items_find_identifier(const EnumPropertyItem *items, int value,
                                   const char **r_identifier);
int RNA_enum_items_find_name(const EnumPropertyItem *items, int value, const char **r_name);
int RNA_enum_items_bit_identifiers(const EnumPropertyItem *items, int value,
                                   const char **r_identifiers);
int RNA_enum_items_find_value(const EnumPropertyItem *items, const char *identifier,
                              int *r_value);
int RNA_enum_items_identifier_for_value(const EnumPropertyItem *items, int value,
                                        const char **r_identifier);

PointerRNA RNA_property_pointer_read(PointerRNA *ptr, PropertyRNA *prop);
void RNA_property_pointer_write(PointerRNA *ptr, PropertyRNA *prop, PointerRNA value);
void RNA_property_pointer_add(PointerRNA *ptr, PropertyRNA *prop);

/* Index -1 resets or copies the whole property; 1 done, 0 not for this kind. */
int RNA_property_reset_to_default(PointerRNA *ptr, PropertyRNA *prop, int index);
int RNA_property_copy_value(PointerRNA *to, PointerRNA *from, PropertyRNA *prop, int index);

int RNA_property_is_editable(PointerRNA *ptr, PropertyRNA *prop);
int RNA_property_editable_flag(PointerRNA *ptr, PropertyRNA *prop);
int RNA_property_can_animate(PointerRNA *ptr, PropertyRNA *prop);
void RNA_property_update_in_context(bContext *C, PointerRNA *ptr, PropertyRNA *prop);
void RNA_property_update_with_main(Main *main, Scene *scene, PointerRNA *ptr, PropertyRNA *prop);

/* Collections: start, while valid use iter.ptr and advance, then always finish. */
void RNA_property_collection_start(PointerRNA *ptr, PropertyRNA *prop, CollectionIterator *iter);
void RNA_property_collection_advance(CollectionIterator *iter);
void RNA_property_collection_finish(CollectionIterator *iter);
int RNA_property_collection_count(PointerRNA *ptr, PropertyRNA *prop);
int RNA_property_collection_index_of(PointerRNA *ptr, PropertyRNA *prop, PointerRNA *item);
int RNA_property_collection_find_by_index(PointerRNA *ptr, PropertyRNA *prop, int index,
                                          PointerRNA *r_item);
int RNA_property_collection_find_by_name(PointerRNA *ptr, PropertyRNA *prop, const char *key,
                                         PointerRNA *r_item);
char *RNA_struct_name_read_alloc(PointerRNA *ptr, char *fixedbuf, int fixedlen);
int RNA_property_collection_api_pointer(PointerRNA *ptr, PropertyRNA *prop, PointerRNA *r_ptr);
void RNA_property_collection_append(PointerRNA *ptr, PropertyRNA *prop, PointerRNA *r_item);
int RNA_property_collection_remove_at(PointerRNA *ptr, PropertyRNA *prop, int index);
int RNA_property_collection_move_item(PointerRNA *ptr, PropertyRNA *prop, int from, int to);
/* A property of the pointer's type by identifier ("[\"name\"]" finds the ID property), or null. */
PropertyRNA *RNA_struct_lookup_property(PointerRNA *ptr, const char *identifier);
int RNA_property_collection_raw_block(PointerRNA *ptr, PropertyRNA *prop, PropertyRNA *itemprop,
                                      RawBlock *r_block);
int RNA_property_collection_raw_read(ReportList *reports, PointerRNA *ptr, PropertyRNA *prop,
                                     const char *propname, void *array, int type, int len);
int RNA_property_collection_raw_write(ReportList *reports, PointerRNA *ptr, PropertyRNA *prop,
                                      const char *propname, void *array, int type, int len);

/* Data paths. Failure leaves r_ptr and r_prop untouched. */
int RNA_path_resolve_with_index(PointerRNA *ptr, const char *path, PointerRNA *r_ptr,
                                PropertyRNA **r_prop, int *r_index);
int RNA_path_resolve_to_property(PointerRNA *ptr, const char *path, PointerRNA *r_ptr,
                                 PropertyRNA **r_prop);
char *rna_path_join_item(const char *prefix, PropertyRNA *prop, int index, const char *key);
PropertyRNA *RNA_struct_find_child_property_of_type(PointerRNA *ptr, StructRNA *type);
char *RNA_path_from_id_to_struct_build(PointerRNA *ptr);
char *RNA_path_from_id_to_property_build(PointerRNA *ptr, PropertyRNA *prop);
char *RNA_pointer_describe(PointerRNA *ptr);
char *RNA_property_describe(bContext *C, PointerRNA *ptr, PropertyRNA *prop);

/* Named access: a missing property prints "<accessor>: <struct>.<name> not found." and gives a
 * neutral result. */
int RNA_boolean_get(PointerRNA *ptr, const char *name);
void RNA_boolean_set(PointerRNA *ptr, const char *name, int value);
void RNA_boolean_get_array(PointerRNA *ptr, const char *name, int *values);
void RNA_boolean_set_array(PointerRNA *ptr, const char *name, const int *values);
int RNA_int_get(PointerRNA *ptr, const char *name);
void RNA_int_set(PointerRNA *ptr, const char *name, int value);
void RNA_int_get_array(PointerRNA *ptr, const char *name, int *values);
void RNA_int_set_array(PointerRNA *ptr, const char *name, const int *values);
float RNA_float_get(PointerRNA *ptr, const char *name);
void RNA_float_set(PointerRNA *ptr, const char *name, float value);
void RNA_float_get_array(PointerRNA *ptr, const char *name, float *values);
void RNA_float_set_array(PointerRNA *ptr, const char *name, const float *values);
int RNA_enum_get(PointerRNA *ptr, const char *name);
void RNA_enum_set(PointerRNA *ptr, const char *name, int value);
void RNA_enum_set_identifier(PointerRNA *ptr, const char *name, const char *identifier);
void RNA_string_get(PointerRNA *ptr, const char *name, char *value);
char *RNA_string_get_alloc(PointerRNA *ptr, const char *name, char *fixedbuf, int fixedlen);
void RNA_string_set(PointerRNA *ptr, const char *name, const char *value);
PointerRNA RNA_pointer_get(PointerRNA *ptr, const char *name);
void RNA_collection_begin(PointerRNA *ptr, const char *name, CollectionIterator *iter);
void RNA_collection_add(PointerRNA *ptr, const char *name, PointerRNA *r_item);
/* 1 when the property exists and is stored (not left at its default). */
int RNA_property_was_set(PointerRNA *ptr, const char *name);

/* Method calls. */
MethodParameterList *RNA_parameter_list_create(MethodParameterList *parms, PointerRNA *ptr,
                                               MethodRNA *method);
void RNA_parameter_list_release(MethodParameterList *parms);
void RNA_parameter_list_begin(MethodParameterList *parms, MethodParameterIterator *iter);
void RNA_parameter_list_next(MethodParameterIterator *iter);
void RNA_parameter_locate(MethodParameterList *parms, PropertyRNA *parm, void **r_value);
void RNA_parameter_locate_by_name(MethodParameterList *parms, const char *identifier,
                                  void **r_value);
void RNA_parameter_store(MethodParameterList *parms, PropertyRNA *parm, const void *value);
void RNA_parameter_store_by_name(MethodParameterList *parms, const char *identifier,
                                 const void *value);
int RNA_parameter_dynamic_length_read(MethodParameterList *parms, PropertyRNA *parm, void *data);
void RNA_parameter_dynamic_length_write(MethodParameterList *parms, PropertyRNA *parm, void *data,
                                        int length);
/* -1 when the method has no call, else 0. */
int RNA_method_call(bContext *C, ReportList *reports, PointerRNA *ptr, MethodRNA *method,
                    MethodParameterList *parms);
