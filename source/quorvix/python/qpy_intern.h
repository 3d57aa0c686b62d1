/* What the files of the scripting layer share: the entry protocol, the error helpers, the
 * struct wrapper record, value conversion, the ID-property wrappers and the freed-owner mark.
 * Everything here runs with the interpreter lock held unless it says otherwise. */
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "RNA_types.h"

struct ID;
struct IDProperty;
struct Main;
struct ReportList;
struct SpaceScript;
struct Text;
struct bContext;

/* Entry and exit of host calls; a null lock slot takes no lock. */
void qpy_context_enter(bContext *C, PyGILState_STATE *r_lock);
void qpy_context_leave(bContext *C, PyGILState_STATE *lock);
/* Points qpy.data and the importer at the current main database: an operator (undo, open) may
 * have replaced the one a running script started with. */
void qpy_main_follow(bContext *C);
bContext *qpy_current_context_get(void);
void qpy_current_context_set(bContext *C);

/* Errors. Prints the pending exception and clears it; SystemExit is printed too, never obeyed. */
/* False when the program's context gives member as a struct type that type is not (nor
 * derives from); members it does not know take any type. */
bool qpy_context_member_type_fits(const char *member, const StructRNA *type);
void qpy_error_print(void);
int qpy_error_to_reports(ReportList *reports);
int qpy_reports_to_error(ReportList *reports);
PyObject *qpy_exception_text(void);
void qpy_frame_location(const char **r_file, int *r_line);
char *qpy_enum_items_as_string(const EnumPropertyItem *items);
int qpy_sequence_to_values(void *values, PyObject *seq, int count, int kind, const char *prefix);
PyObject *qpy_attr_chain_get(PyObject *object, int n, ...);
/* A name key as a C string: null (no error left set) for a non-string, a string that cannot be
 * written as UTF-8 or one holding a null, which as a C string would name something else. */
const char *qpy_key_text(PyObject *key);
void qpy_debug_print_object(const char *label, PyObject *object);
/* Compiles the file's contents with its path as file name; null with an exception set. */
PyObject *qpy_file_compile(const char *path);
/* A namespace for a script: __builtins__, __name__ "__main__", __file__ when given, "qpy". */
PyObject *qpy_namespace_new(const char *file);
/* Gives up a script run's namespace: cleared, unless the run registered classes, which keep
 * using it; then it is kept until the interpreter ends. */
void qpy_run_namespace_release(PyObject *ns, bool registered);
void qpy_run_namespaces_release_all(void);
/* Imports module name into ns under its name; nothing (error cleared) when it cannot. */
void qpy_namespace_add_module(PyObject *ns, const char *name);

/* Wrappers whose owner data block was freed: each wrapper of a block links itself here while it
 * lives; the kernel's free of the block marks them all. A wrapper of a part of the block (a
 * vertex, a modifier, a property) also keeps the address of that part, so that freeing or moving
 * the part alone marks it too. */
struct QPy_OwnerLink {
  ID *id;
  const void *data;
  const void *property; /* the definition it reads through: a property, or a struct's type */
  QPy_OwnerLink *next, *prev;
  int freed; /* 1: the block was freed; 2: the part was */
};
void qpy_owner_link_add(QPy_OwnerLink *link, ID *id, const void *data,
                        const void *property = nullptr);
void qpy_owner_link_remove(QPy_OwnerLink *link);
/* Marks every link of id (no lock needed: no script object is touched). */
void qpy_owner_links_mark_freed(ID *id);
/* Marks the links of id whose part lies in [begin, begin + size); a null begin marks every link
 * of a part of id (not of the block itself); a null id (with a begin) the links of any block. */
void qpy_owner_links_mark_data_freed(ID *id, const void *begin, size_t size);
/* Marks the links of the wrappers that read through property (a definition about to go: a
 * property or a struct type). */
void qpy_owner_links_mark_property_freed(const void *property);
/* Raises ReferenceError and returns true when the link's block is gone, or when a thread a script
 * started reaches data while the program runs no script (so the program may be changing it). */
bool qpy_owner_link_check(const QPy_OwnerLink *link, const char *what);
/* An entry of the program into script code on this thread, besides context entries. */
void qpy_thread_entry_begin(void);
void qpy_thread_entry_end(void);
/* True, with ReferenceError set, for a script's own thread while no script runs. */
bool qpy_thread_refused(const char *what);
/* Marks every link (the data is gone, or about to be). */
void qpy_owner_links_mark_all_freed(void);
/* After the interpreter ended: wrappers it did not free are not to be touched again. */
void qpy_owner_links_forget_all(void);
/* Counts the marks above: converting a script value runs the value's own code (__float__,
 * __index__, a sequence's items), which may free what the value is for. */
unsigned qpy_owner_links_epoch(void);
/* Raises ReferenceError and returns true when data was freed since epoch was read. */
bool qpy_owner_links_freed_since(unsigned epoch, const char *prefix);

/* The struct wrapper. */
struct QPy_StructRef {
  PyObject_HEAD PointerRNA ptr;
  int free_on_release;
  QPy_OwnerLink owner;
};
extern PyTypeObject qpy_struct_Type;
#define QPy_StructRef_Check(v) PyObject_TypeCheck(v, &qpy_struct_Type)
PyObject *pyrna_struct_wrap(PointerRNA *ptr);
PyObject *pyrna_struct_class_get(StructRNA *type);
PyObject *pyrna_struct_base_class_get(StructRNA *type);
PyObject *pyrna_srna_ExternalType(StructRNA *type);
void pyrna_class_bind_struct(PyObject *cls, StructRNA *type);
/* Unlinks a type from its class while keeping the class as the one the type finds again. */
void pyrna_struct_class_detach(StructRNA *type);
/* Re-points a module wrapper (the "data" and "context" members). */
void pyrna_struct_repoint(PyObject *wrapper, PointerRNA *ptr);
void qpy_struct_classes_create_all(void);
void qpy_struct_classes_unlink_all(void);
/* Lets go of the classes of the run-time types (operator properties), which their owners free
 * before the interpreter ends. */
void qpy_struct_runtime_classes_unlink(void);
int qpy_struct_type_ready(void);

/* Value conversion. */
PyObject *pyrna_prop_to_py(PointerRNA *ptr, PropertyRNA *prop);
int pyrna_py_to_prop(PointerRNA *ptr, PropertyRNA *prop, MethodParameterList *parms, void *data,
                     PyObject *value, const char *prefix);
/* A method's parameter (data: its value in the parameter list) as a script value. */
PyObject *pyrna_param_to_py(PointerRNA *funcptr, MethodParameterList *parms, PropertyRNA *prop,
                            void *data);
int pyrna_keywords_to_props(PointerRNA *ptr, PyObject *kw, int all_required, const char *prefix);
int pyrna_float_for_property(PointerRNA *ptr, PropertyRNA *prop, double value, float *r_value,
                             const char *prefix);
int pyrna_sequence_to_array(PointerRNA *ptr, PropertyRNA *prop, void *param, PyObject *value,
                            const char *prefix);
PyObject *pyrna_enum_value_text(PointerRNA *ptr, PropertyRNA *prop, int value);
char *pyrna_enum_items_text(PointerRNA *ptr, PropertyRNA *prop);
int pyrna_enum_value_from_id(const EnumPropertyItem *items, const char *identifier, int *r_value,
                             const char *prefix);
int pyrna_set_to_enum_bits(const EnumPropertyItem *items, PyObject *value, int *r_value,
                           const char *prefix);
PyObject *pyrna_enum_bits_to_set(const EnumPropertyItem *items, int value);

/* ID-property wrappers. */
int qpy_idprop_types_ready(void);
PyObject *qpy_idprop_wrap(ID *id, IDProperty *prop);
PyObject *qpy_idprop_to_plain(IDProperty *prop);
/* Null on success, else the error text. */
const char *qpy_idprop_store(const char *name, IDProperty *group, PyObject *value);
/* Before prop is freed: wrappers of it and of what it holds (of any block) stop reaching them. */
void qpy_idprop_wrappers_release(IDProperty *prop);
/* Group item assignment (value null: deletion), as the group wrapper does it. */
int qpy_idprop_group_assign(IDProperty *group, PyObject *key, PyObject *value);
PyObject *qpy_idprop_group_keys(IDProperty *group);
PyObject *qpy_idprop_group_values(ID *id, IDProperty *group);
PyObject *qpy_idprop_group_items(ID *id, IDProperty *group);

/* Application information and paths. */
PyObject *qpy_app_new(void);
extern PyMethodDef qpy_home_paths_def;
extern PyMethodDef qpy_quorv_paths_def;

/* Text-block imports. */
PyObject *qpy_text_block_import(Text *text);
int qpy_text_compile(Text *text);
int qpy_builtins_replace(void);
void qpy_import_release(void);

/* The least key and driver calls over the animation kernel, into QPY_anim_editor_hooks. */
void qpy_anim_keys_install(void);

/* Drivers. */
void qpy_driver_namespace_release(void);
/* True, with the error set, while a driver expression runs: the animation evaluator walks the
 * driver and its curve around it, so calls that may free data (methods, operators) are refused. */
bool qpy_driver_refuses_call(const char *owner, const char *name);
void qpy_drivers_release_all(Main *main);

/* The property wrappers qpy_prop, qpy_prop_array and qpy_prop_collection. */
struct QPy_PropertyRNA {
  PyObject_HEAD PointerRNA ptr;
  PropertyRNA *prop;
  int arraydim;    /* the dimension this wrapper stands for (0: the whole array) */
  int arrayoffset; /* of this sub-array in the flattened array */
  QPy_OwnerLink owner;
};
extern PyTypeObject qpy_prop_Type;
extern PyTypeObject qpy_prop_array_Type;
extern PyTypeObject qpy_prop_collection_Type;
#define QPy_PropertyRNA_Check(v) PyObject_TypeCheck(v, &qpy_prop_Type)
int qpy_prop_types_ready(void);
PyObject *pyrna_prop_wrap(PointerRNA *ptr, PropertyRNA *prop);
/* A math view when one fits, else an array wrapper. */
PyObject *pyrna_array_value(PointerRNA *ptr, PropertyRNA *prop);
/* self may be null (the whole array). */
PyObject *pyrna_py_from_array_index(QPy_PropertyRNA *self, PointerRNA *ptr, PropertyRNA *prop,
                                    int index);
int pyrna_array_contains(PointerRNA *ptr, PropertyRNA *prop, PyObject *value);
/* The length of the (sub-)array the wrapper stands for. */
int pyrna_prop_array_length(QPy_PropertyRNA *self);
PyObject *pyrna_prop_collection_foreach_get(PyObject *self, PyObject *args);
PyObject *pyrna_prop_collection_foreach_set(PyObject *self, PyObject *args);

/* Rich comparison of wrappers by identity: == and != only, others not implemented. */
PyObject *qpy_identity_compare(bool same, int op);

/* Method calls: a bound method of the struct wrapper for a method that has a call function. */
PyObject *pyrna_method_wrap(PyObject *wrapper, MethodRNA *method);

/* The script space's script: its callbacks released, its file name cleared (it runs again at the
 * next draw). Prints the pending error first. Lock held. */
void qpy_script_space_clear(SpaceScript *sc);

/* The operator module _qpy.ops, added to the _qpy module. */
void qpy_ops_module_add(PyObject *qpy_module);

/* Script classes on registrable types: qpy.types (the member "types" of _qpy) and the three
 * functions the types' register callbacks keep. */
PyObject *qpy_types_new(void);
StructRNA *pyrna_class_struct_type(PyObject *cls, bool inherited, const char *prefix);
/* From a capsule of a struct type or a class with its own "qv_rna"; clears a pending error
 * first. Null (an error may be set) when self gives none. */
StructRNA *pyrna_srna_from_self(PyObject *self, const char *prefix);
int pyrna_class_body_props_register(StructRNA *type, PyObject *dict);
int qpy_class_attributes_check(PointerRNA *dummy, void *data, int *have_function);
/* Takes the interpreter lock; -1 after printing the error. */
int qpy_class_method_run(PointerRNA *ptr, MethodRNA *method, MethodParameterList *parms);
/* Takes the interpreter lock. */
void qpy_class_release(void *data);
/* Unregisters every script class still registered (the interpreter is about to end). */
void qpy_script_classes_release_all(void);
/* How many classes scripts have registered so far. */
int qpy_class_registrations(void);
/* The quit check on released classes (qpy_class_watch.cpp). After begin, a class released in
 * debug mode is watched instead of counted; report, called once the interpreter is finalised,
 * prints each watched class that is still alive, frees the watch list and ends watching. */
void qpy_class_watch_begin(void);
bool qpy_class_watching(void);
/* Needs the interpreter lock. */
void qpy_class_watch_add(PyObject *cls);
void qpy_class_watch_report(void);

/* The property definition functions: the module qpy.props and the class-bound eleven. */
extern const char *const qpy_props_capsule_name;
void qpy_props_module_add(PyObject *qpy_module);
void qpy_props_bind_class(PyObject *cls);
