/* Definition interface: struct types, properties and their settings. In run-time mode (the
 * program) it builds heap records for operator properties, macros and script classes; such
 * properties keep their values as ID properties. In preprocess mode (the qv_makerna build
 * tool) it also binds every type and property to the structure schema and records callbacks by
 * name. Failed checks print one line to standard error, set the context's error flag and leave
 * the record in the state reached. Main thread only; the definition context is global. */
#pragma once

#include "RNA_types.h"

struct QuorvixRNA;
struct SDNA;
struct bContext;

/* Preprocess mode: a new empty root bound to schema (taken over, freed by RNA_root_release). */
QuorvixRNA *RNA_preprocess_begin(SDNA *schema);
/* Whether a field missing from the schema is an error (preprocess mode). */
void RNA_define_verify_sdna(int verify);
/* The error flag of the definition context. */
int RNA_define_error_get(void);
int RNA_define_is_preprocess(void);

/* Struct types. container arguments below are a StructRNA or a MethodRNA. */
StructRNA *RNA_def_struct(QuorvixRNA *root, const char *identifier, const char *from);
void RNA_def_struct_ui_text_set(StructRNA *type, const char *name, const char *description);
void RNA_def_struct_ui_icon(StructRNA *type, int icon);
void RNA_def_struct_flag(StructRNA *type, int flag);
void RNA_def_struct_name_property(StructRNA *type, PropertyRNA *prop);
void RNA_def_struct_nested(QuorvixRNA *root, StructRNA *type, const char *structname);
void RNA_def_struct_name_runtime(StructRNA *type, const char *identifier);
/* Callbacks named by text for the generator (preprocess only). */
void RNA_def_struct_refine_func(StructRNA *type, const char *refine);
void RNA_def_struct_path_func(StructRNA *type, const char *path);
void RNA_def_struct_idproperties_func(StructRNA *type, const char *idproperties);
void RNA_def_struct_register_funcs(StructRNA *type, const char *reg, const char *unreg);

/* Methods. Parameters are properties defined on the method, in call order. In preprocess mode
 * call names the implementation that the generated wrapper calls; at run time the method gets
 * MF_RUNTIME and no call (call is ignored). flag: the MethodFlag bits. */
MethodRNA *RNA_def_function(StructRNA *type, const char *identifier, const char *call, int flag);
/* ret becomes the method's single result (also PF_OUTPUT). */
void RNA_def_function_return(MethodRNA *method, PropertyRNA *ret);

/* Properties. */
PropertyRNA *RNA_def_property(void *container, const char *identifier, int type, int subtype);
void RNA_def_property_add_flag(PropertyRNA *prop, int flag);
void RNA_def_property_remove_flag(PropertyRNA *prop, int flag);
void RNA_def_property_ui_text_set(PropertyRNA *prop, const char *name, const char *description);
void RNA_def_property_ui_icon(PropertyRNA *prop, int icon);
void RNA_def_property_array(PropertyRNA *prop, int length);
void RNA_def_property_multi_array(PropertyRNA *prop, int dimension, const int length[]);
void RNA_def_property_ui_range(PropertyRNA *prop, double min, double max, double step,
                               int precision);
void RNA_def_property_range(PropertyRNA *prop, double min, double max);
void RNA_def_property_struct_type(PropertyRNA *prop, const char *type);
void RNA_def_property_struct_runtime(PropertyRNA *prop, StructRNA *type);
/* The collection API type of a collection, by name (preprocess only). */
void RNA_def_property_srna(PropertyRNA *prop, const char *type);
void RNA_def_property_enum_items(PropertyRNA *prop, const EnumPropertyItem *items);
void RNA_def_enum_item_callback(PropertyRNA *prop, EnumPropertyItem *(*itemf)(bContext *C,
                                                                               PointerRNA *ptr,
                                                                               int *free));
void RNA_def_property_enum_default(PropertyRNA *prop, int value);
void RNA_def_property_string_maxlength(PropertyRNA *prop, int maxlength);
void RNA_def_property_boolean_default(PropertyRNA *prop, int value);
void RNA_def_property_boolean_default_array(PropertyRNA *prop, const int *array);
void RNA_def_property_int_default(PropertyRNA *prop, int value);
void RNA_def_property_int_default_array(PropertyRNA *prop, const int *array);
void RNA_def_property_float_default(PropertyRNA *prop, float value);
void RNA_def_property_float_default_array(PropertyRNA *prop, const float *array);
void RNA_def_property_string_default(PropertyRNA *prop, const char *value);
/* Callbacks named by text for the generator (preprocess only); null or "" keeps the default. */
void RNA_def_property_update(PropertyRNA *prop, int noteflag, const char *update);
void RNA_def_property_editable_func(PropertyRNA *prop, const char *editable);
void RNA_def_property_dynamic_array_funcs(PropertyRNA *prop, const char *getlength);
void RNA_def_property_boolean_funcs(PropertyRNA *prop, const char *get, const char *set);
void RNA_def_property_int_funcs(PropertyRNA *prop, const char *get, const char *set,
                                const char *range);
void RNA_def_property_float_funcs(PropertyRNA *prop, const char *get, const char *set,
                                  const char *range);
void RNA_def_property_string_funcs(PropertyRNA *prop, const char *get, const char *length,
                                   const char *set);
void RNA_def_property_enum_funcs(PropertyRNA *prop, const char *get, const char *set,
                                 const char *item);
void RNA_def_property_pointer_funcs(PropertyRNA *prop, const char *get, const char *set,
                                    const char *typef);
void RNA_def_property_collection_funcs(PropertyRNA *prop, const char *begin, const char *next,
                                       const char *end, const char *get, const char *length,
                                       const char *lookupint, const char *lookupstring);
/* Names the skip callback of a schema-bound collection: items it answers non-zero for are left
 * out of iteration and of lookup by index. */
void RNA_def_property_collection_skip(PropertyRNA *prop, const char *skip);

/* Schema binding (preprocess only): struct may be null for the type's own schema struct,
 * field null for the property identifier. */
void RNA_def_struct_sdna(StructRNA *type, const char *structname);
/* The type's fields below lie in the record structname that the pointer field propname of the
 * type's own record points at; a missing record reads zero and ignores writes. */
void RNA_def_struct_sdna_from(StructRNA *type, const char *structname, const char *propname);
void RNA_def_property_boolean_sdna(PropertyRNA *prop, const char *structname,
                                   const char *propname, int bit);
/* A negated boolean: true when the bits are clear. */
void RNA_def_property_boolean_negative_sdna(PropertyRNA *prop, const char *structname,
                                            const char *propname, int bit);
void RNA_def_property_int_sdna(PropertyRNA *prop, const char *structname, const char *propname);
void RNA_def_property_float_sdna(PropertyRNA *prop, const char *structname,
                                 const char *propname);
void RNA_def_property_enum_sdna(PropertyRNA *prop, const char *structname, const char *propname);
void RNA_def_property_enum_bitflag_sdna(PropertyRNA *prop, const char *structname,
                                        const char *propname);
void RNA_def_property_string_sdna(PropertyRNA *prop, const char *structname,
                                  const char *propname);
void RNA_def_property_pointer_sdna(PropertyRNA *prop, const char *structname,
                                   const char *propname);
/* lengthpropname: null for a list or a plain array; "" for an array of fixed length. */
void RNA_def_property_collection_sdna(PropertyRNA *prop, const char *structname,
                                      const char *propname, const char *lengthpropname);

/* Convenience definitions. */
PropertyRNA *RNA_def_boolean_prop(void *container, const char *identifier, int default_value,
                                  const char *ui_name, const char *description);
PropertyRNA *RNA_def_boolean_layer_membership_prop(void *container, const char *identifier,
                                                   int len, const int *default_value,
                                                   const char *ui_name, const char *description);
PropertyRNA *RNA_def_boolean_xyz_prop(void *container, const char *identifier, int len,
                                      const int *default_value, const char *ui_name,
                                      const char *description);
PropertyRNA *RNA_def_int_prop(void *container, const char *identifier, int default_value,
                              int hardmin, int hardmax, const char *ui_name,
                              const char *description, int softmin, int softmax);
PropertyRNA *RNA_def_int_xyz_prop(void *container, const char *identifier, int len,
                                  const int *default_value, int hardmin, int hardmax,
                                  const char *ui_name, const char *description, int softmin,
                                  int softmax);
PropertyRNA *RNA_def_string_prop(void *container, const char *identifier,
                                 const char *default_value, int maxlen, const char *ui_name,
                                 const char *description);
PropertyRNA *RNA_def_string_file_path_prop(void *container, const char *identifier,
                                           const char *default_value, int maxlen,
                                           const char *ui_name, const char *description);
PropertyRNA *RNA_def_string_directory_path_prop(void *container, const char *identifier,
                                                const char *default_value, int maxlen,
                                                const char *ui_name, const char *description);
PropertyRNA *RNA_def_string_filename_prop(void *container, const char *identifier,
                                          const char *default_value, int maxlen,
                                          const char *ui_name, const char *description);
/* Null items print "RNA_def_enum: items not allowed to be NULL." and give null. */
PropertyRNA *RNA_def_enum(void *container, const char *identifier, const EnumPropertyItem *items,
                          int default_value, const char *ui_name, const char *description);
PropertyRNA *RNA_def_float_prop(void *container, const char *identifier, float default_value,
                                float hardmin, float hardmax, const char *ui_name,
                                const char *description, float softmin, float softmax);
PropertyRNA *RNA_def_float_xyz_prop(void *container, const char *identifier, int len,
                                    const float *default_value, float hardmin, float hardmax,
                                    const char *ui_name, const char *description, float softmin,
                                    float softmax);
PropertyRNA *RNA_def_float_color_prop(void *container, const char *identifier, int len,
                                      const float *default_value, float hardmin, float hardmax,
                                      const char *ui_name, const char *description,
                                      float softmin, float softmax);
PropertyRNA *RNA_def_float_euler_prop(void *container, const char *identifier, int len,
                                      const float *default_value, float hardmin, float hardmax,
                                      const char *ui_name, const char *description,
                                      float softmin, float softmax);
PropertyRNA *RNA_def_float_percentage_prop(void *container, const char *identifier,
                                           float default_value, float hardmin, float hardmax,
                                           const char *ui_name, const char *description,
                                           float softmin, float softmax);
PropertyRNA *RNA_def_float_factor_prop(void *container, const char *identifier,
                                       float default_value, float hardmin, float hardmax,
                                       const char *ui_name, const char *description,
                                       float softmin, float softmax);
PropertyRNA *RNA_def_pointer_runtime_prop(void *container, const char *identifier,
                                          StructRNA *type, const char *ui_name,
                                          const char *description);
PropertyRNA *RNA_def_collection_runtime_prop(void *container, const char *identifier,
                                             StructRNA *type, const char *ui_name,
                                             const char *description);

/* Enum item lists built by item callbacks ("RNA_enum_items_add"; room doubles at 8, 16, ...). */
void RNA_enum_item_append(EnumPropertyItem **items, int *totitem, const EnumPropertyItem *item);
void RNA_enum_item_append_separator(EnumPropertyItem **items, int *totitem);
void RNA_enum_item_append_by_value(EnumPropertyItem **items, int *totitem,
                                   const EnumPropertyItem *list, int value);
void RNA_enum_item_terminate(EnumPropertyItem **items, int *totitem);

/* Ownership and removal. */
void RNA_def_property_own_copies(PropertyRNA *prop);
void RNA_def_property_release_duplicates(PropertyRNA *prop);
void RNA_def_property_remove(void *container, PropertyRNA *prop);
/* 0 no such property, -1 not defined at run time (kept), 1 removed. */
int RNA_def_property_remove_by_name(void *container, const char *identifier);
/* The container's first property of that identifier (the one removing by name takes), or null. */
PropertyRNA *RNA_def_property_find(void *container, const char *identifier);
/* How many run-time pointer and collection definitions of other containers point at type. */
int RNA_struct_runtime_users(const StructRNA *type);
void RNA_struct_release(QuorvixRNA *root, StructRNA *type);
void RNA_struct_release_from_root(StructRNA *type);
void RNA_struct_release_extension(StructRNA *type, ExtensionRNA *extension);
void RNA_root_release(QuorvixRNA *root);

/* 1 when identifier is valid, else 0 with the reason in error (at least 256 bytes). */
int rna_validate_identifier(char *error, int property, const char *identifier);
