/* Keying sets ("KeyingSet"), their paths ("KeyingSetPath") with the path collection's methods,
 * and the settings of script-defined keying-set kinds ("KeyingSetInfo"). */
#include "rna_define_fields.h"
#include "rna_fcurve_intern.h"
#include "rna_internal.h"

#include <climits>

#ifdef RNA_RUNTIME

#include "QKE_animsys.h"
#include "ED_keyframing.h"
#include "RNA_keyingset_info.h"

#include "MEM_guardedalloc.h"
#include "QKE_id.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "anim_types.h"
#include "id_types.h"

#include <cstring>

// The path is a string held by the KS_Path, and its three accessors pass the work to shared
// helpers. No buffer size is handed over here, so the caller has to bring a buffer large enough
// for the path, sized from the length accessor.
static void rna_KeyingSetPath_data_path_get(PointerRNA *ptr, char *value)
{
  rna_owned_path_get(static_cast<KS_Path *>(ptr->data)->rna_path, value);
}

static int rna_KeyingSetPath_data_path_length(PointerRNA *ptr)
{
  return rna_owned_path_length(static_cast<KS_Path *>(ptr->data)->rna_path);
}

static void rna_KeyingSetPath_data_path_set(PointerRNA *ptr, const char *value)
{
  // The address of the field is passed, not the string, so that the helper can put another string
  // in its place.
  rna_owned_path_set(&static_cast<KS_Path *>(ptr->data)->rna_path, value);
}

// Used by the editable test, the index range and the add method, so all three go by the same
// count.
static int rna_keyingset_path_count(const KeyingSet *ks)
{
  return QVI_list_count(&ks->paths);
}

// The stored active_path counts from one, with 0 meaning that no path is active. A stored 3 is
// therefore link 2, the third path in the list.
static PointerRNA rna_KeyingSet_active_path_get(PointerRNA *ptr)
{
  KeyingSet *ks = static_cast<KeyingSet *>(ptr->data);
  void *ksp = QVI_list_link_at(&ks->paths, ks->active_path - 1);
  return rna_pointer_derive_child(ptr, &RNA_KeyingSetPath, ksp);
}

// Stores the path's position plus one. A null value gives 0, and so does a path that is not in
// this set, because its index of -1 plus one is 0. Either way the set ends up without an active
// path.
static void rna_KeyingSet_active_path_set(PointerRNA *ptr, PointerRNA value)
{
  KeyingSet *ks = static_cast<KeyingSet *>(ptr->data);
  ks->active_path = value.data ? QVI_list_index_of(&ks->paths, value.data) + 1 : 0;
}

// With no paths in the set there is nothing to choose, so the pointer cannot be edited.
static int rna_KeyingSet_active_path_editable(PointerRNA *ptr)
{
  return rna_keyingset_path_count(static_cast<KeyingSet *>(ptr->data)) > 0;
}

// Shows active_path counted from zero. Both "none" (stored 0) and the first path (stored 1) read
// as 0, so code that must tell them apart has to use the active_path pointer instead.
static int rna_KeyingSet_active_path_index_get(PointerRNA *ptr)
{
  const int index = static_cast<KeyingSet *>(ptr->data)->active_path - 1;
  return index < 0 ? 0 : index;
}

// Shifts back to the stored form, so an index of 2 is kept as 3. The bounds for the index come
// from the range callback below, not from this setter.
static void rna_KeyingSet_active_path_index_set(PointerRNA *ptr, int value)
{
  static_cast<KeyingSet *>(ptr->data)->active_path = value + 1;
}

// The highest index is one less than the count, so five paths give 0 to 4. An empty set would give
// -1, which is raised to 0 to keep the maximum from falling below the minimum.
static void rna_KeyingSet_active_path_index_range(PointerRNA *ptr, int *min, int *max)
{
  *min = 0;
  const int last = rna_keyingset_path_count(static_cast<KeyingSet *>(ptr->data)) - 1;
  *max = last < 0 ? 0 : last;
}

/* The kind that made a built-in set, from the animation editors' list of kinds. */
static PointerRNA rna_KeyingSet_type_info_get(PointerRNA *ptr)
{
  KeyingSet *ks = static_cast<KeyingSet *>(ptr->data);
  KeyingSetInfo *ksi = nullptr;
  // Bit 0x2 is the one behind the "absolute" property; a set that has it, or that has no kind
  // name, gets a null kind. The set stores the kind's name and not a pointer, so a kind that was
  // removed and registered again is found afresh.
  if (!(ks->flag & 0x2) && ks->typeinfo[0]) {
    ksi = ANIM_keyingset_kind_lookup(ks->typeinfo);
  }
  return rna_pointer_derive_child(ptr, &RNA_KeyingSetInfo, ksi);
}

/* ---- kinds defined by script classes ---- */

#define RNA_KSI_TEXT(name, field)                                                              \
  static void rna_KeyingSetInfo_##name##_get(PointerRNA *ptr, char *value)                     \
  {                                                                                            \
    strcpy(value, static_cast<KeyingSetInfo *>(ptr->data)->field);                             \
  }                                                                                            \
  static int rna_KeyingSetInfo_##name##_length(PointerRNA *ptr)                                \
  {                                                                                            \
    return int(strlen(static_cast<KeyingSetInfo *>(ptr->data)->field));                        \
  }                                                                                            \
  static void rna_KeyingSetInfo_##name##_set(PointerRNA *ptr, const char *value)               \
  {                                                                                            \
    KeyingSetInfo *ksi = static_cast<KeyingSetInfo *>(ptr->data);                              \
    QVI_str_copy_bounded(ksi->field, value, sizeof(ksi->field));                               \
  }
// The label is kept in the record's name field. The getter copies the terminator too, so its
// buffer needs one byte more than the length accessor returns, and the setter cuts a long text to
// the size of the field.
RNA_KSI_TEXT(label, name)
RNA_KSI_TEXT(idname, idname)

#define RNA_KSI_FLAG(name, bit)                                                                \
  static int rna_KeyingSetInfo_##name##_get(PointerRNA *ptr)                                   \
  {                                                                                            \
    return static_cast<KeyingSetInfo *>(ptr->data)->keyingflag & (bit) ? 1 : 0;                \
  }                                                                                            \
  static void rna_KeyingSetInfo_##name##_set(PointerRNA *ptr, int value)                       \
  {                                                                                            \
    KeyingSetInfo *ksi = static_cast<KeyingSetInfo *>(ptr->data);                              \
    ksi->keyingflag = short(value ? (ksi->keyingflag | (bit)) : (ksi->keyingflag & ~(bit)));   \
  }
RNA_KSI_FLAG(insertkey_xyz_to_rgb, 0x20)
RNA_KSI_FLAG(insertkey_needed, 0x1)
RNA_KSI_FLAG(insertkey_visual, 0x2)

static StructRNA *rna_KeyingSetInfo_refine(PointerRNA *ptr)
{
  // A record that belongs to a registered class is shown with that class's own type, so the
  // properties and methods it adds can be found. With no record, or no class behind it, the base
  // type is used.
  const KeyingSetInfo *ksi = static_cast<KeyingSetInfo *>(ptr->data);
  return ksi && ksi->ext.srna ? ksi->ext.srna : &RNA_KeyingSetInfo;
}

/* Runs one of the class's methods on the record; poll's answer is its "ok" (true unless the
 * method says otherwise). */
static int rna_keyingset_info_call(KeyingSetInfo *ksi, bContext *C, const char *method_name,
                                   KeyingSet *ks, PointerRNA *data)
{
  // The pointer carries the class's own struct type, because the method is looked up through it.
  PointerRNA ptr;
  RNA_pointer_make(nullptr, ksi->ext.srna, ksi, &ptr);
  MethodRNA *method = RNA_struct_find_method(&ptr, method_name);
  // Having no such method, or no way to call it, does not count as failure. For poll this means
  // that a kind without one is taken as usable.
  if (!method || !ksi->ext.call) {
    return 1;
  }
  MethodParameterList parms;
  RNA_parameter_list_create(&parms, &ptr, method);
  // A pointer parameter is stored from the address of the variable that holds it, hence &C here
  // and &ks below. The data argument already is the address of a PointerRNA and is passed as it
  // is, which fits the way "data" is defined for the generate method.
  RNA_parameter_store_by_name(&parms, "context", &C);
  // Poll has no "ks" parameter and the iterator has no "data" parameter. Their wrappers pass null,
  // and the parameter is then not looked up at all.
  if (ks) {
    RNA_parameter_store_by_name(&parms, "ks", &ks);
  }
  if (data) {
    RNA_parameter_store_by_name(&parms, "data", data);
  }
  ksi->ext.call(&ptr, method, &parms);
  int ok = 1;
  // Only poll is defined with an "ok" result. The other methods always give 1, and their wrappers
  // ignore it.
  if (std::strcmp(method_name, "poll") == 0) {
    void *value = nullptr;
    // This gives a pointer to the stored result, so the answer has to be copied out before the
    // parameter list is released.
    RNA_parameter_locate_by_name(&parms, "ok", &value);
    ok = value ? *static_cast<int *>(value) : 1;
  }
  RNA_parameter_list_release(&parms);
  return ok;
}

// This wrapper and the two after it fit the callback fields of KeyingSetInfo. Registration
// installs each one only if the class defines the matching method, so other code calls a script
// kind through the same fields as any other kind.
static int keyingset_info_poll_script(KeyingSetInfo *ksi, bContext *C)
{
  return rna_keyingset_info_call(ksi, C, "poll", nullptr, nullptr);
}
// Serves the field named iter, while the method it runs in the class is called "iterator".
static void keyingset_info_iter_script(KeyingSetInfo *ksi, bContext *C, KeyingSet *ks)
{
  rna_keyingset_info_call(ksi, C, "iterator", ks, nullptr);
}
// The only wrapper that passes both the set to fill and the data whose properties are to be keyed.
static void keyingset_info_generate_script(KeyingSetInfo *ksi, bContext *C, KeyingSet *ks,
                                           PointerRNA *data)
{
  rna_keyingset_info_call(ksi, C, "generate", ks, data);
}

// Undoes a registration. It also runs from inside the register function, when a class takes the
// place of an older one with the same name.
static void rna_KeyingSetInfo_unregister(Main * /*main*/, StructRNA *type)
{
  // The record is reached through the type, so a type without one has nothing to undo.
  KeyingSetInfo *ksi = static_cast<KeyingSetInfo *>(type->extension);
  if (!ksi) {
    return;
  }
  // The ext part lies inside the record, so it is released first, while the record is still in the
  // list of kinds and sure to exist.
  rna_script_type_free(&ksi->ext);
  ANIM_keyingset_kind_remove(nullptr, ksi);
}

// Registers a script class as a kind of keying set. The class is first checked against a record on
// the stack; the lasting record is made only after the name has passed and an older kind of that
// name is gone. Both early returns come before any change, so a refused class leaves the existing
// kinds as they were.
static StructRNA *rna_KeyingSetInfo_register(Main *main, ReportList *reports, void *data,
                                             const char *identifier, StructValidateFunc validate,
                                             StructCallbackFunc call, StructFreeFunc free_fn)
{
  // Trial record for the checks. The class's settings are written into it through the property
  // setters, which is why the idname can be read from it further down.
  KeyingSetInfo dummy = {};
  PointerRNA dummy_ptr;
  RNA_pointer_make(nullptr, &RNA_KeyingSetInfo, &dummy, &dummy_ptr);
  // One slot per method, in the order in which rna_def_keyingset_info defines them: poll,
  // iterator, generate. Changing that order without changing the indices below would tie callbacks
  // to the wrong methods.
  int have_function[3] = {};
  if (validate(&dummy_ptr, data, have_function) != 0) {
    return nullptr;
  }
  const int maxlen = int(sizeof(dummy.idname));
  // A name exactly as long as the field is refused too, since the terminator needs the last byte.
  if (std::strlen(identifier) >= size_t(maxlen)) {
    QKE_report_list_add_formatted(
        reports, RPT_ERROR,
        "registering keying set info class: '%s' is too long, maximum length is %d.", identifier,
        maxlen);
    return nullptr;
  }
  /* A kind of the same name goes first, with the built-in sets made for it. */
  KeyingSetInfo *old = ANIM_keyingset_kind_lookup(dummy.idname);
  // Only a kind that has a script type is replaced this way. It has to go before the new one is
  // added, or two kinds would answer to the same name.
  if (old && old->ext.srna) {
    rna_KeyingSetInfo_unregister(main, old->ext.srna);
  }
  // The record has to outlive this call, so the checked settings are copied from the stack to a
  // block of their own.
  KeyingSetInfo *ksi = static_cast<KeyingSetInfo *>(
      MEM_alloc_block_zeroed(sizeof(KeyingSetInfo), "python keying set info"));
  *ksi = dummy;
  // Must follow the copy from the trial record: copying later would overwrite the ext part that is
  // set up here. The name passed is the one in the lasting record, not the one on the stack.
  StructRNA *type = rna_script_type_make(&ksi->ext, ksi, ksi->idname, "KeyingSetInfo", data, call,
                                         free_fn);
  // A method that the class leaves out gives a null callback, so code that uses these fields has
  // to test them.
  ksi->poll = have_function[0] ? keyingset_info_poll_script : nullptr;
  ksi->iter = have_function[1] ? keyingset_info_iter_script : nullptr;
  ksi->generate = have_function[2] ? keyingset_info_generate_script : nullptr;
  // Comes last, so that the kind is complete, callbacks included, by the time others can find it.
  ANIM_keyingset_kind_add(nullptr, ksi);
  return type;
}

// The target is a data block in its own right, so the pointer is made for that ID instead of being
// derived as a child of the keying set's owner.
static PointerRNA rna_KeyingSetPath_id_get(PointerRNA *ptr)
{
  KS_Path *ksp = static_cast<KS_Path *>(ptr->data);
  if (!ksp->id) {
    return PointerRNA_NULL;
  }
  PointerRNA result;
  RNA_pointer_make_for_id(ksp->id, &result);
  return result;
}

// Moves the path's reference from one ID to another: the old target loses a user and the new one
// gains one. A null value only drops the old target. Writing the field directly would leave both
// counts as they were.
static void rna_KeyingSetPath_id_set(PointerRNA *ptr, PointerRNA value)
{
  KS_Path *ksp = static_cast<KS_Path *>(ptr->data);
  if (ksp->id) {
    QKE_id_user_decrement(ksp->id);
  }
  ksp->id = static_cast<ID *>(value.data);
  if (ksp->id) {
    QKE_id_user_increment(ksp->id);
  }
}

// Lets the "id" property follow the path's idtype, so it is shown as the matching struct and not
// just as a general ID.
static StructRNA *rna_KeyingSetPath_id_typef(PointerRNA *ptr)
{
  return RNA_id_code_struct(static_cast<short>(static_cast<KS_Path *>(ptr->data)->idtype));
}

// While idtype is 0 no kind of ID has been chosen, so there is nothing the pointer could be
// matched against.
static int rna_KeyingSetPath_id_editable(PointerRNA *ptr)
{
  return static_cast<KS_Path *>(ptr->data)->idtype != 0;
}

static void rna_KeyingSetPath_id_type_set(PointerRNA *ptr, int value)
{
  KS_Path *ksp = static_cast<KS_Path *>(ptr->data);
  ksp->idtype = value;
  if (ksp->id && ID_CODE(ksp->id->name[0], ksp->id->name[1]) != value) {
    ksp->id = nullptr;
  }
}

// Adds a path for one element or for a whole array, and makes it active. Without a set it reports
// an error and returns null.
static KS_Path *rna_KeyingSet_paths_add(KeyingSet *ks, ReportList *reports, ID *id,
                                        const char *rna_path, int index, int group_method,
                                        const char *group_name)
{
  if (!ks) {
    QKE_report_list_add(reports, RPT_ERROR, "Keying Set Path could not be added.");
    return nullptr;
  }
  KS_Path *ksp = nullptr;
  const bool whole = index == -1;
  // An index of -1 asks for the whole array and is passed as index 0 with flag 0x1, the bit behind
  // "entire_array". An index of 2 is passed as 2 with no flag, so the value -1 itself never goes
  // on to this call.
  ksp = QKE_keyingset_append_path(ks, id, group_name, rna_path, whole ? 0 : index, whole ? 0x1 : 0,
                                  static_cast<short>(group_method));
  // As active_path counts from one, the number of paths is also the number of the last path. When
  // a third path has been appended, the value is 3.
  ks->active_path = rna_keyingset_path_count(ks);
  return ksp;
}

// Removes one path after checking that it really belongs to this set. A path from another set is
// reported as an error and not touched.
static void rna_KeyingSet_paths_remove(KeyingSet *ks, ReportList *reports, KS_Path *ksp)
{
  if (!ks || !ksp || QVI_list_index_of(&ks->paths, ksp) < 0) {
    QKE_report_list_add(reports, RPT_ERROR, "Keying Set Path could not be removed.");
    return;
  }
  QKE_keyingset_remove_path(ks, ksp);
  // Removing a path moves the later ones up, so the old number could now mean a different path.
  // The choice is therefore dropped.
  ks->active_path = 0;
}

// Empties the set one path at a time through the same call that removes a single path.
static void rna_KeyingSet_paths_clear(KeyingSet *ks, ReportList *reports)
{
  if (!ks) {
    QKE_report_list_add(reports, RPT_ERROR, "Keying Set Paths could not be removed.");
    return;
  }
  // Takes the first path anew on each pass, because a removed path cannot be used to reach the
  // next one. The loop ends only because each call takes the path off the list.
  while (ks->paths.first) {
    QKE_keyingset_remove_path(ks, static_cast<KS_Path *>(ks->paths.first));
  }
  ks->active_path = 0;
}

#else

// Serves both the stored grouping mode of a path and the argument of the add method. The argument
// goes on to the new path without translation, so the two uses have to share the same numbers.
static const EnumPropertyItem rna_grouping_items[] = {
    {0, "NAMED", 0, "Named Group", ""},
    {1, "NONE", 0, "None", ""},
    {2, "KEYINGSET", 0, "Keying Set Name", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Adds the three keying options to a struct that has a keyingflag field; both the set and its
// paths use it. The accessors of KeyingSetInfo use the same three bits, so a bit changed here has
// to be changed there too.
static void def_keying_flags(StructRNA *srna)
{
  rna_def_field_flag(srna, "insertkey_xyz_to_rgb", "keyingflag", 0x20,
                     "F-Curve Colors - XYZ to RGB", nullptr);
  rna_def_field_flag(srna, "insertkey_needed", "keyingflag", 0x1,
                     "Insert Keyframes - Only Needed", nullptr);
  rna_def_field_flag(srna, "insertkey_visual", "keyingflag", 0x2, "Insert Keyframes - Visual",
                     nullptr);
}

// Describes one entry of a set. Most properties map straight to fields of KS_Path, but the path
// text and the target ID go through functions, because setting them takes more than a plain write.
static void rna_def_keyingset_path(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "KeyingSetPath", nullptr);
  RNA_def_struct_sdna(srna, "KS_Path");
  RNA_def_struct_ui_text_set(srna, "Keying Set Path", "Path to a setting for use in a Keying Set");

  PropertyRNA *prop = RNA_def_property(srna, "data_path", PROP_STRING, PROP_NONE);
  RNA_def_property_string_funcs(prop, "rna_KeyingSetPath_data_path_get",
                                "rna_KeyingSetPath_data_path_length",
                                "rna_KeyingSetPath_data_path_set");
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Data Path", "Path to property setting");
  RNA_def_struct_name_property(srna, prop);

  // This 0x1 belongs to the flag field and is unrelated to the 0x1 for "insertkey_needed", which
  // is in keyingflag.
  rna_def_field_flag(srna, "entire_array", "flag", 0x1, "Entire Array", nullptr);
  def_keying_flags(srna);

  prop = RNA_def_property(srna, "group", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "group");
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Group Name", "Name of Action Group to assign setting(s) for this path to");

  rna_def_field_enum(srna, "grouping", "groupmode", rna_grouping_items, "Grouping Method",
                     nullptr);

  prop = RNA_def_property(srna, "id_type", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_sdna(prop, nullptr, "idtype");
  RNA_def_property_enum_items(prop, rna_id_type_items);
  RNA_def_property_enum_default(prop, 16975);
  RNA_def_property_enum_funcs(prop, nullptr, "rna_KeyingSetPath_id_type_set", nullptr);
  RNA_def_property_ui_text_set(prop, "ID Type", "Type of ID-block that can be used");

  prop = RNA_def_property(srna, "id", PROP_POINTER, PROP_NONE);
  // ID is only the general type. The type callback below narrows it to the kind given by id_type,
  // and the editable callback locks the pointer while no kind is set.
  RNA_def_property_struct_type(prop, "ID");
  RNA_def_property_pointer_funcs(prop, "rna_KeyingSetPath_id_get", "rna_KeyingSetPath_id_set",
                                 "rna_KeyingSetPath_id_typef");
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_editable_func(prop, "rna_KeyingSetPath_id_editable");
  RNA_def_property_ui_text_set(prop, "ID-Block", "ID-Block that keyframes for Keying Set should be added to (for Absolute Keying Sets only)");

  prop = RNA_def_property(srna, "array_index", PROP_INT, PROP_NONE);
  RNA_def_property_int_sdna(prop, nullptr, "array_index");
  RNA_def_property_ui_range(prop, -10000, 10000, 1, 0);
  RNA_def_property_add_flag(prop, PF_RAW_ITEM);
  RNA_def_property_ui_text_set(prop, "RNA Array Index", "Index to the specific setting if applicable");
}

// Describes the collection as a whole, not an item of it. It is laid over the KeyingSet struct
// itself, which is why add, remove and clear receive the set as their first argument.
static void rna_def_keyingset_paths(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "KeyingSetPaths", nullptr);
  RNA_def_struct_sdna(srna, "KeyingSet");
  RNA_def_struct_ui_text_set(srna, "Keying set paths", "Collection of keying set paths");

  // The C++ function takes the set, then the report list that MF_USE_REPORTS asks for, then the
  // parameters in the order they are defined below. A parameter added or moved here has to be
  // added or moved in rna_KeyingSet_paths_add as well.
  MethodRNA *func = RNA_def_function(srna, "add", "rna_KeyingSet_paths_add", MF_USE_REPORTS);
  func->description = "Add a new path for the Keying Set.";
  rna_def_method_result(func, "ksp", "KeyingSetPath", "New Path");
  PropertyRNA *parm = RNA_def_property(func, "target_id", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "ID");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  RNA_def_property_ui_text_set(parm, "Target ID", "ID-Datablock for the destination.");
  parm = RNA_def_string_prop(func, "data_path", "", 256, "Data-Path",
                             "RNA-Path to destination property.");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  // The default and the hard minimum are both -1, the value that rna_KeyingSet_paths_add takes as
  // the whole array. The range suggested to users starts at 0.
  RNA_def_int_prop(func, "index", -1, -1, INT_MAX, "Index",
                   "The index of the destination property (i.e. axis of Location/Rotation/etc.), "
                   "or -1 for the entire array.",
                   0, INT_MAX);
  // The default 2 is the KEYINGSET entry of the list.
  RNA_def_enum(func, "grouping_method", rna_grouping_items, 2, "Grouping Method",
               "Method used to define which Group-name to use.");
  RNA_def_string_prop(func, "group_name", "", 64, "Group Name",
                      "Name of Action Group to assign destination to (only if grouping mode is "
                      "to use this name).");

  func = RNA_def_function(srna, "remove", "rna_KeyingSet_paths_remove", MF_USE_REPORTS);
  func->description = "Remove the given path from the Keying Set.";
  parm = RNA_def_property(func, "path", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "KeyingSetPath");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  RNA_def_property_ui_text_set(parm, "Path", "");

  func = RNA_def_function(srna, "clear", "rna_KeyingSet_paths_clear", MF_USE_REPORTS);
  func->description = "Remove all the paths from the Keying Set.";
}

/* A method of a keying-set class: the context, then the set where it fills one. */
static MethodRNA *def_ksi_method(StructRNA *srna, const char *identifier, const char *description,
                                 bool with_set)
{
  // There is no C++ function to name here, hence the null: the body comes from the script class
  // and is run by rna_keyingset_info_call. Marked optional, the method may be left out by a class.
  MethodRNA *func = RNA_def_function(srna, identifier, nullptr,
                                     MF_REGISTERED | MF_REGISTERED_OPTIONAL);
  func->description = description;
  // The names "context" and "ks" are also the ones under which rna_keyingset_info_call stores its
  // arguments, so they have to stay equal in both places.
  PropertyRNA *parm = RNA_def_property(func, "context", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "Context");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  if (with_set) {
    parm = RNA_def_property(func, "ks", PROP_POINTER, PROP_NONE);
    RNA_def_property_struct_type(parm, "KeyingSet");
    RNA_def_property_add_flag(parm, PF_REQUIRED);
  }
  return func;
}

// Describes what a script class can provide: two texts, three options and three methods. The
// register callbacks turn such a class into a kind of keying set, and the refine callback makes
// its records appear with the class's own type.
static void rna_def_keyingset_info(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "KeyingSetInfo", nullptr);
  RNA_def_struct_ui_text_set(srna, "Keying Set Info",
                             "Callback function defines for builtin Keying Sets");
  RNA_def_struct_refine_func(srna, "rna_KeyingSetInfo_refine");
  RNA_def_struct_register_funcs(srna, "rna_KeyingSetInfo_register",
                                "rna_KeyingSetInfo_unregister");
  // Each row holds the identifier, the getter, the length function, the setter and the UI name, in
  // the order the loop below reads them.
  const char *strings[][5] = {
      {"qv_label", "rna_KeyingSetInfo_label_get", "rna_KeyingSetInfo_label_length",
       "rna_KeyingSetInfo_label_set", "Name"},
      {"qv_idname", "rna_KeyingSetInfo_idname_get", "rna_KeyingSetInfo_idname_length",
       "rna_KeyingSetInfo_idname_set", "ID Name"}};
  for (const auto &s : strings) {
    PropertyRNA *prop = RNA_def_property(srna, s[0], PROP_STRING, PROP_NONE);
    RNA_def_property_string_funcs(prop, s[1], s[2], s[3]);
    RNA_def_property_string_maxlength(prop, 64);
    // Unlike the options further down, the two texts are not marked optional for a class.
    RNA_def_property_add_flag(prop, PF_REGISTERED);
    RNA_def_property_ui_text_set(prop, s[4], "");
  }
  const char *flags[][4] = {
      {"insertkey_xyz_to_rgb", "rna_KeyingSetInfo_insertkey_xyz_to_rgb_get",
       "rna_KeyingSetInfo_insertkey_xyz_to_rgb_set", "F-Curve Colors - XYZ to RGB"},
      {"insertkey_needed", "rna_KeyingSetInfo_insertkey_needed_get",
       "rna_KeyingSetInfo_insertkey_needed_set", "Insert Keyframes - Only Needed"},
      {"insertkey_visual", "rna_KeyingSetInfo_insertkey_visual_get",
       "rna_KeyingSetInfo_insertkey_visual_set", "Insert Keyframes - Visual"}};
  // These go through accessors that change one bit of keyingflag and keep the others, so the
  // options can be set in any order.
  for (const auto &f : flags) {
    PropertyRNA *prop = RNA_def_property(srna, f[0], PROP_BOOLEAN, PROP_NONE);
    RNA_def_property_boolean_funcs(prop, f[1], f[2]);
    RNA_def_property_add_flag(prop, PF_REGISTERED | PF_REGISTERED_OPTIONAL);
    RNA_def_property_ui_text_set(prop, f[3], "");
  }

  /* The methods a class may define; none has a body here. */
  MethodRNA *func = def_ksi_method(srna, "poll", "Test if Keying Set can be used or not", false);
  // The name "ok" is how rna_keyingset_info_call finds the answer again. Of the three methods,
  // only this one has a result.
  RNA_def_function_return(func, RNA_def_boolean_prop(func, "ok", 1, "", ""));
  def_ksi_method(srna, "iterator",
                 "Call generate() on the structs which have properties to be keyframed", true);
  func = def_ksi_method(srna, "generate",
                        "Add Paths to the Keying Set to keyframe the properties of the given data",
                        true);
  // With PF_PASS_POINTER_RECORD the whole PointerRNA is handed over instead of just the address of
  // the data, so the method also learns its type and owner. The call stores the argument to suit
  // this, so the flag and that call belong together.
  PropertyRNA *parm = RNA_def_property(func, "data", PROP_POINTER, PROP_NONE);
  RNA_def_property_add_flag(parm, PF_REQUIRED | PF_NEVER_NONE | PF_PASS_POINTER_RECORD);
}

// Describes the set itself. Several properties are views of one field: the active path, as pointer
// and as index, is a single stored number.
static void rna_def_keyingset_type(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "KeyingSet", nullptr);
  RNA_def_struct_sdna(srna, "KeyingSet");
  RNA_def_struct_ui_text_set(srna, "Keying Set", "Settings that should be keyframed together");
  RNA_def_struct_ui_icon(srna, 514);

  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "name");
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Name", "");
  RNA_def_struct_name_property(srna, prop);

  // The same bit decides whether "type_info" looks for a kind: while it is set, no kind is
  // returned.
  rna_def_field_flag(srna, "absolute", "flag", 0x2, "Absolute", nullptr);

  prop = RNA_def_property(srna, "active_path", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "KeyingSetPath");
  RNA_def_property_pointer_funcs(prop, "rna_KeyingSet_active_path_get",
                                 "rna_KeyingSet_active_path_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_editable_func(prop, "rna_KeyingSet_active_path_editable");
  RNA_def_property_ui_text_set(prop, "Active Keying Set", "Active Keying Set used to insert/delete keyframes");

  // Has no field mapping, because the stored number is one higher than the index shown; the
  // callbacks do the shift in both directions.
  prop = RNA_def_property(srna, "active_path_index", PROP_INT, PROP_NONE);
  RNA_def_property_int_funcs(prop, "rna_KeyingSet_active_path_index_get",
                             "rna_KeyingSet_active_path_index_set",
                             "rna_KeyingSet_active_path_index_range");
  RNA_def_property_ui_text_set(prop, "Active Path Index", "Current Keying Set index");

  def_keying_flags(srna);

  prop = RNA_def_property(srna, "paths", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "paths", nullptr);
  RNA_def_property_struct_type(prop, "KeyingSetPath");
  // Ties the add, remove and clear methods to the collection, while its items remain of type
  // KeyingSetPath.
  RNA_def_property_srna(prop, "KeyingSetPaths");
  RNA_def_property_ui_text_set(prop, "Paths", "Keying Set Paths to define settings that get keyframed together");

  prop = RNA_def_property(srna, "type_info", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "KeyingSetInfo");
  // There is only a getter, since the kind is looked up from the stored name on each read.
  RNA_def_property_pointer_funcs(prop, "rna_KeyingSet_type_info_get", nullptr, nullptr);
  RNA_def_property_ui_text_set(prop, "Type Info", "Callback function defines for built-in Keying Sets");
}

// The set refers to the path, collection and kind structs before they are defined. This works
// because it names them as text.
void RNA_def_keyingset(QuorvixRNA *root)
{
  rna_def_keyingset_type(root);
  rna_def_keyingset_path(root);
  rna_def_keyingset_paths(root);
  rna_def_keyingset_info(root);
}

#endif
