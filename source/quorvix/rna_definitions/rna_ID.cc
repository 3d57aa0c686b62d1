/* "ID", the base of every data-block type, "Library" and "IDPropertyGroup", the base of the
 * property groups that scripts register. */
#include "notifier_codes.h"
#include "rna_internal.h"

#include "id_types.h"

#ifdef RNA_RUNTIME

#include "QKE_animsys.h"

#include "QKE_id.h"
#include "QKE_idprop.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "MEM_guardedalloc.h"
#include "QVI_string.h"

#include <cstring>

// Gives every data block its common properties and methods, and lets scripts register property
// group types at run time. RNA_RUNTIME splits the code in two: the first half holds the functions
// that work on live data, the second describes the types to the generator. The halves meet only
// through strings, such as "rna_ID_name_get", so a function renamed or given other parameters in
// one half must be changed in the other too. Names, user counts and the fake user flag all live in
// the ID struct that the runtime functions reach through ptr->data.
StructRNA *rna_ID_refine(PointerRNA *ptr)
{
  ID *id = static_cast<ID *>(ptr->data);
  return RNA_id_code_struct(QKE_id_code(id));
}

// With `create` zero this is a plain lookup, so callers must be ready for a block that has no
// properties.
IDProperty *rna_ID_idproperties(PointerRNA *ptr, int create)
{
  return IDP_id_properties_get(static_cast<ID *>(ptr->data), create);
}

// The first two characters of id->name are not part of the name that users see, so every accessor
// here starts at name + 2. `value` must have room for rna_ID_name_length plus the terminator.
void rna_ID_name_get(PointerRNA *ptr, char *value)
{
  ID *id = static_cast<ID *>(ptr->data);
  QVI_str_copy_bounded(value, id->name + 2, sizeof(id->name) - 2);
}

int rna_ID_name_length(PointerRNA *ptr)
{
  ID *id = static_cast<ID *>(ptr->data);
  // One less than the bound in rna_ID_name_get, which also counts the terminator: if id->name had
  // 66 bytes, the getter could write 64 and the longest length would be 63.
  return static_cast<int>(QVI_str_length_bounded(id->name + 2, sizeof(id->name) - 3));
}

void rna_ID_name_set(PointerRNA *ptr, const char *value)
{
  ID *id = static_cast<ID *>(ptr->data);
  // Sized like the maximum length declared for the property, MAX_ID_NAME_LEN characters and a
  // terminator; a longer value is cut before the rename sees it.
  char name[MAX_ID_NAME_LEN + 1];
  QVI_str_copy_bounded(name, value, sizeof(name));
  QKE_id_rename(id, name);
}

/* The built-in font is found by its name, so that name stays. */
static int rna_ID_name_editable(PointerRNA *ptr)
{
  ID *id = static_cast<ID *>(ptr->data);
  return !(QKE_id_code(id) == ID_VF && strcmp(id->name + 2, "<builtin>") == 0);
}

// The flag and the user count move together, and only when the flag really changes. A block with 1
// user goes to 2 when the flag is set, stays at 2 when it is set again, and returns to 1 when it
// is cleared.
static void rna_ID_fake_user_set(PointerRNA *ptr, int value)
{
  ID *id = static_cast<ID *>(ptr->data);
  if (value && !(id->flag & ID_FLAG_FAKEUSER)) {
    id->flag |= ID_FLAG_FAKEUSER;
    id->us++;
  }
  else if (!value && (id->flag & ID_FLAG_FAKEUSER)) {
    id->flag &= ~ID_FLAG_FAKEUSER;
    id->us--;
  }
}

/* The caller of a copy gains no user of it. */
static ID *rna_ID_copy(ID *id)
{
  // Both the result and the pointer are tested, since the count is written through the copy; a
  // type that cannot be copied gives null.
  ID *copy = nullptr;
  if (QKE_id_copy(id, &copy, 0) && copy) {
    copy->us--;
    return copy;
  }
  return nullptr;
}

// The flag has to go with the count. If it stayed set, a later rna_ID_fake_user_set with 0 would
// take the count from 0 to -1.
static void rna_ID_user_clear(ID *id)
{
  id->flag &= ~ID_FLAG_FAKEUSER;
  id->us = 0;
}

static AnimData *rna_ID_animation_data_create(ID *id)
{
  return QKE_animdata_ensure(id);
}

// The release goes through a hook, and while none is installed the call does nothing.
static void rna_ID_animation_data_clear(ID *id)
{
  if (QKE_scene_hooks.animdata_release) {
    QKE_scene_hooks.animdata_release(id);
  }
}

// The pointer's own type is the answer, because the IDProperty behind it is plain data shared by
// all registered groups.
static StructRNA *rna_IDPropertyGroup_refine(PointerRNA *ptr)
{
  return ptr->type;
}

// The data is itself the property group, so there is nothing to create and a null pointer simply
// comes back as null.
static IDProperty *rna_IDPropertyGroup_idproperties(PointerRNA *ptr, int /*create*/)
{
  return static_cast<IDProperty *>(ptr->data);
}

// Both refusals come before RNA_def_struct, so a class that is turned down leaves no type in the
// root. The caller gets null in either case, but only the length check here writes a report of its
// own.
StructRNA *rna_id_property_group_register(Main * /*main*/, ReportList *reports, void *data,
                                          const char *identifier, StructValidateFunc validate,
                                          StructCallbackFunc call_fn, StructFreeFunc free_fn)
{
  StructRNA *base = rna_known_types.idpropertygroup;
  PointerRNA dummy;
  // The validator gets a pointer that has the base type and no data, since no instance exists yet.
  RNA_pointer_make(nullptr, base, nullptr, &dummy);
  if (validate && validate(&dummy, data, nullptr) != 0) {
    return nullptr;
  }
  const int maxlen = 32;
  // 31 characters pass and 32 are refused.
  if (strlen(identifier) >= static_cast<size_t>(maxlen)) {
    QKE_report_list_add_formatted(
        reports, RPT_ERROR, "registering id property class: '%s' is too long, maximum length is %d.",
        identifier, maxlen);
    return nullptr;
  }
  StructRNA *type = RNA_def_struct(&QUORVIX_RNA, identifier, "IDPropertyGroup");
  /* The scripting layer's free callback releases its class when the type goes. */
  ExtensionRNA *extension =
      static_cast<ExtensionRNA *>(MEM_alloc_block_zeroed(sizeof(ExtensionRNA), "ExtensionRNA"));
  extension->data = data;
  extension->srna = type;
  extension->call = call_fn;
  extension->free = free_fn;
  type->extension = extension;
  return type;
}

// Undoes the registration, with the type itself released last because the earlier steps still work
// from it.
static void rna_id_property_group_unregister(Main * /*main*/, StructRNA *type)
{
  ExtensionRNA *extension = static_cast<ExtensionRNA *>(type->extension);
  RNA_struct_release_extension(type, extension);
  MEM_free_block(extension);
  RNA_struct_release_from_root(type);
}

#else

/* The animation data every animatable data-block type shows. */
void rna_def_animation_data(StructRNA *srna)
{
  PropertyRNA *prop = RNA_def_property(srna, "animation_data", PROP_POINTER, PROP_NONE);
  RNA_def_property_pointer_sdna(prop, nullptr, "adt");
  RNA_def_property_struct_type(prop, "AnimData");
  RNA_def_property_ui_text_set(prop, "Animation Data", "Animation data for this datablock");
}

/* The material slots of object data that keeps them in `mat` and `totcol`. */
void rna_def_data_materials(StructRNA *srna)
{
  PropertyRNA *prop = RNA_def_property(srna, "materials", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "mat", "totcol");
  RNA_def_property_struct_type(prop, "Material");
  RNA_def_property_ui_text_set(prop, "Materials", "");
}

// The return value of a method is declared as a property of the method first and then marked with
// RNA_def_function_return.
static void rna_def_ID_methods(StructRNA *srna)
{
  MethodRNA *func = RNA_def_function(srna, "copy", "rna_ID_copy", 0);
  func->description = "Create a copy of this datablock (not supported for all datablocks).";
  PropertyRNA *parm = RNA_def_property(func, "id", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "ID");
  RNA_def_property_ui_text_set(parm, "", "New copy of the ID.");
  RNA_def_function_return(func, parm);

  func = RNA_def_function(srna, "user_clear", "rna_ID_user_clear", 0);
  func->description =
      "Clears the user count of a datablock so its not saved, on reload the data will be "
      "removed.";

  func = RNA_def_function(srna, "animation_data_create", "rna_ID_animation_data_create", 0);
  func->description =
      "Create animation data to this ID, note that not all ID types support this.";
  parm = RNA_def_property(func, "anim_data", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "AnimData");
  RNA_def_property_ui_text_set(parm, "", "New animation data or NULL.");
  RNA_def_function_return(func, parm);

  func = RNA_def_function(srna, "animation_data_clear", "rna_ID_animation_data_clear", 0);
  func->description = "Clear animation on this this ID.";
}

static void rna_def_ID(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "ID", nullptr);
  RNA_def_struct_ui_text_set(srna, "ID",
                             "Base type for datablocks, defining a unique name, linking from "
                             "other libraries and garbage collection");
  RNA_def_struct_flag(srna, SF_ID | SF_COUNTS_USERS);
  RNA_def_struct_ui_icon(srna, 17);
  RNA_def_struct_refine_func(srna, "rna_ID_refine");
  RNA_def_struct_idproperties_func(srna, "rna_ID_idproperties");

  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_ui_text_set(prop, "Name", "Unique datablock ID name");
  RNA_def_property_string_funcs(prop, "rna_ID_name_get", "rna_ID_name_length",
                                "rna_ID_name_set");
  // Counts the terminator, to agree with the buffer in rna_ID_name_set.
  RNA_def_property_string_maxlength(prop, MAX_ID_NAME_LEN + 1);
  RNA_def_property_editable_func(prop, "rna_ID_name_editable");
  RNA_def_property_update(prop, NOTIFY_ID | NOTIFY_ACTION_RENAMED, nullptr);
  RNA_def_struct_name_property(srna, prop);

  prop = RNA_def_property(srna, "users", PROP_INT, PROP_UNSIGNED);
  RNA_def_property_int_sdna(prop, nullptr, "us");
  // Scripts can read the count but not write it; fake_user and user_clear are the ways offered
  // here to change it.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_range(prop, 0, 32767);
  RNA_def_property_ui_text_set(prop, "Users", "Number of times this datablock is referenced");

  prop = RNA_def_property(srna, "fake_user", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, "flag", ID_FLAG_FAKEUSER);
  RNA_def_property_ui_text_set(prop, "Fake User", "Saves this datablock even if it has no users");
  // No getter is needed, as the flag bit can be read directly. The setter is needed because a bare
  // bit write would leave the user count behind.
  RNA_def_property_boolean_funcs(prop, nullptr, "rna_ID_fake_user_set");

  prop = RNA_def_property(srna, "tag", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, "flag", ID_FLAG_TAG);
  // Tagging is allowed on linked blocks too.
  RNA_def_property_add_flag(prop, PF_EDITABLE_IN_LIBRARY);
  RNA_def_property_ui_text_set(prop, "Tag",
                               "Tools can use this to tag data, (initial state is undefined)");

  prop = RNA_def_property(srna, "library", PROP_POINTER, PROP_NONE);
  RNA_def_property_pointer_sdna(prop, nullptr, "lib");
  RNA_def_property_struct_type(prop, "Library");
  RNA_def_property_add_flag(prop, PF_COUNTS_USERS);
  RNA_def_property_ui_text_set(prop, "Library", "Library file the datablock is linked from");

  rna_def_ID_methods(srna);
}

static void rna_def_library(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Library", "ID");
  RNA_def_struct_ui_text_set(srna, "Library", "External .quorv file from which data is linked");
  RNA_def_struct_ui_icon(srna, 170);

  PropertyRNA *prop = RNA_def_property(srna, "filename", PROP_STRING, PROP_FILEPATH);
  // "Library" already inherits "name" from "ID", so its own name field, the path, is shown under
  // another identifier.
  RNA_def_property_string_sdna(prop, nullptr, "name");
  RNA_def_property_ui_text_set(prop, "Filename", "Path to the library .quorv file");

  prop = RNA_def_property(srna, "parent", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "ID");
  RNA_def_property_add_flag(prop, PF_COUNTS_USERS);
  RNA_def_property_ui_text_set(prop, "Parent", "");
}

static void rna_def_id_property_group(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "IDPropertyGroup", nullptr);
  RNA_def_struct_ui_text_set(srna, "ID Property Group", "Group of ID properties");
  RNA_def_struct_ui_icon(srna, 17);
  RNA_def_struct_refine_func(srna, "rna_IDPropertyGroup_refine");
  RNA_def_struct_idproperties_func(srna, "rna_IDPropertyGroup_idproperties");
  RNA_def_struct_register_funcs(srna, "rna_id_property_group_register",
                                "rna_id_property_group_unregister");

  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  // The group has no C field for the name; it is kept among the ID properties.
  RNA_def_property_add_flag(prop, PF_ID_PROPERTY_BACKED | PF_EXPORTED);
  RNA_def_property_ui_text_set(prop, "Name", "Unique name used in the code and scripting");
  RNA_def_struct_name_property(srna, prop);
}

/* What refine rules fall back to for data without a struct type of its own. */
static void rna_def_unknown_type(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "UnknownType", nullptr);
  RNA_def_struct_ui_text_set(srna, "Unknown Type",
                             "Stub RNA type used for pointers to unknown or internal data");
}

// "ID" is defined ahead of "Library", which takes it as its base.
void RNA_def_ID(QuorvixRNA *root)
{
  rna_def_unknown_type(root);
  rna_def_ID(root);
  rna_def_library(root);
  rna_def_id_property_group(root);
}

#endif
