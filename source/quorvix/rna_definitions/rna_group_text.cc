/* Group data blocks ("Group") with their object links, texts ("Text") with their lines and
 * markers, vector fonts ("VectorFont") and sounds ("Sound"). */
#include "notifier_codes.h"
#include "rna_internal.h"

#include "group_types.h"
#include "sound_types.h"
#include "text_types.h"
#include "vfont_types.h"

#ifdef RNA_RUNTIME

#include "RNA_notifier.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_group.h"
#include "QKE_id.h"
#include "QKE_report.h"
#include "QKE_sound.h"
#include "QKE_text.h"
#include "QVI_listbase.h"

#include <cstring>

#include "object_types.h"

/* Group objects: the members' objects, each shown as its own data block. */
static void rna_group_objects_item(CollectionIterator *iter)
{
  // An empty group, or a step past the last link, leaves the iterator invalid with no link to
  // read, so the pointer is left untouched.
  if (iter->valid) {
    GroupObject *go = static_cast<GroupObject *>(rna_iterator_listbase_get(iter));
    RNA_pointer_make_for_id(reinterpret_cast<ID *>(go->ob), &iter->ptr);
  }
}

// Starts the walk over the group's link list and prepares the first item. The list iterator has to
// be started before the item is built, because building it depends on the valid state and on the
// current link.
static void rna_Group_objects_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  iter->parent = *ptr;
  rna_iterator_listbase_start(iter, &static_cast<Group *>(ptr->data)->gobject, nullptr);
  rna_group_objects_item(iter);
}

// Advances first and then rebuilds the item pointer, so that iter->ptr follows the current link.
static void rna_Group_objects_next(CollectionIterator *iter)
{
  rna_iterator_listbase_next(iter);
  rna_group_objects_item(iter);
}

// Builds the result afresh from the current link instead of returning iter->ptr. There is no
// validity check here, so the caller must be on a valid item.
static PointerRNA rna_Group_objects_get(CollectionIterator *iter)
{
  GroupObject *go = static_cast<GroupObject *>(rna_iterator_listbase_get(iter));
  PointerRNA item;
  RNA_pointer_make_for_id(reinterpret_cast<ID *>(go->ob), &item);
  return item;
}

// Adds the object and reports an error if the group refuses it. The context may be null, in which
// case no scene is passed on. The notifier is sent only after a successful change, so a refused
// call causes no redraw.
static void rna_Group_objects_link(Group *group, bContext *C, ReportList *reports, Object *ob)
{
  if (!QKE_group_add_object(group, ob, C ? CTX_get_scene(C) : nullptr, nullptr)) {
    // ID names start with a two-character type code, which + 2 skips: "OBCube" is reported as
    // "Cube". A null object is shown with an empty name.
    QKE_report_list_add_formatted(reports, RPT_ERROR, "Object \"%s\" already in group \"%s\".",
                                  ob ? ob->id.name + 2 : "", group->id.name + 2);
    return;
  }
  rna_notifier_add_global(NOTIFY_OBJECT | NDATA_DRAW, ob);
}

// Counterpart of link with the same flow: a failed removal becomes an error report and returns
// before the notifier.
static void rna_Group_objects_unlink(Group *group, bContext *C, ReportList *reports, Object *ob)
{
  if (!QKE_group_remove_object(group, ob, C ? CTX_get_scene(C) : nullptr, nullptr)) {
    QKE_report_list_add_formatted(reports, RPT_ERROR, "Object \"%s\" not in group \"%s\".",
                                  ob ? ob->id.name + 2 : "", group->id.name + 2);
    return;
  }
  rna_notifier_add_global(NOTIFY_OBJECT | NDATA_DRAW, ob);
}

/* Texts owned as guarded blocks: replaced by a duplicate of value, or none for an empty one. */
static void rna_text_replace(char **text, const char *value)
{
  // The old block is released before value is read, so value must not point into it. Clearing the
  // pointer at once means that an empty value or a failed allocation leaves null and not a freed
  // address.
  if (*text) {
    MEM_free_block(*text);
    *text = nullptr;
  }
  if (value && value[0]) {
    // One extra byte holds the terminator, and the copy includes it: "abc" has length 3, and 4
    // bytes are allocated and copied.
    const size_t length = strlen(value);
    *text = static_cast<char *>(MEM_alloc_block(length + 1, "rna text"));
    if (*text) {
      memcpy(*text, value, length + 1);
    }
  }
}

// Copies without a bound, so the caller must provide at least the length reported by
// rna_Text_filename_length plus one byte for the terminator. An unset name reads as an empty
// string, the counterpart of the setter storing null for one.
static void rna_Text_filename_get(PointerRNA *ptr, char *value)
{
  const Text *text = static_cast<Text *>(ptr->data);
  strcpy(value, text->name ? text->name : "");
}

// Counts characters without the terminator and must agree with the getter, including 0 for a null
// name.
static int rna_Text_filename_length(PointerRNA *ptr)
{
  const Text *text = static_cast<Text *>(ptr->data);
  return text->name ? int(strlen(text->name)) : 0;
}

static void rna_Text_filename_set(PointerRNA *ptr, const char *value)
{
  rna_text_replace(&static_cast<Text *>(ptr->data)->name, value);
}

// Reduces the result of the file check to 0 or 1, as a boolean property expects.
static int rna_Text_modified_get(PointerRNA *ptr)
{
  return QKE_text_file_modified(static_cast<Text *>(ptr->data)) != 0;
}

static void rna_Text_clear(Text *text)
{
  QKE_text_clear(text);
}

static void rna_Text_write(Text *text, const char *str)
{
  QKE_text_write(text, str);
}

static void rna_TextLine_line_get(PointerRNA *ptr, char *value)
{
  const TextLine *line = static_cast<TextLine *>(ptr->data);
  strcpy(value, line->line ? line->line : "");
}

static int rna_TextLine_line_length(PointerRNA *ptr)
{
  const TextLine *line = static_cast<TextLine *>(ptr->data);
  return line->line ? int(strlen(line->line)) : 0;
}

// Replaces the text of the line and brings everything that depends on it up to date: the stored
// length, the format data and the cursor or selection ends. Unlike rna_text_replace, an empty or
// null value still gets a one-byte block holding just the terminator, so the line keeps a real
// string.
static void rna_TextLine_line_set(PointerRNA *ptr, const char *value)
{
  TextLine *line = static_cast<TextLine *>(ptr->data);
  if (line->line) {
    MEM_free_block(line->line);
  }
  const size_t length = value ? strlen(value) : 0;
  line->line = static_cast<char *>(MEM_alloc_block(length + 1, "textline_string"));
  if (line->line) {
    memcpy(line->line, value ? value : "", length + 1);
  }
  // Taken from the block actually obtained, so a failed allocation gives length 0 along with the
  // null pointer. It has to be set before the clamping below, which compares against it.
  line->len = line->line ? int(length) : 0;
  // The format block was made for the previous text and may not fit the new length, so it is
  // dropped and its pointer cleared.
  if (line->format) {
    MEM_free_block(line->format);
    line->format = nullptr;
  }
  /* A cursor or selection end on a line that became shorter would index past it. */
  if (ptr->owner_id && QKE_id_code(ptr->owner_id) == ID_TX) {
    Text *text = reinterpret_cast<Text *>(ptr->owner_id);
    // Cursor and selection end are tested separately, since either or both may lie on this line.
    // With the cursor at 12, setting the line to "hello" moves it to 5, just past the last
    // character; a cursor at 3 stays where it is.
    if (text->curl == line && text->curc > line->len) {
      text->curc = line->len;
    }
    if (text->sell == line && text->selc > line->len) {
      text->selc = line->len;
    }
  }
}

static void rna_TextMarker_color_get(PointerRNA *ptr, float *values)
{
  const TextMarker *marker = static_cast<TextMarker *>(ptr->data);
  for (int i = 0; i < 4; i++) {
    // The cast to unsigned char matters where plain char is signed: a stored 200 would otherwise
    // read as -56 and give a negative color instead of about 0.784.
    values[i] = float(static_cast<unsigned char>(marker->color[i])) / 255.0f;
  }
}

static void rna_TextMarker_color_set(PointerRNA *ptr, const float *values)
{
  TextMarker *marker = static_cast<TextMarker *>(ptr->data);
  for (int i = 0; i < 4; i++) {
    const float v = values[i];
    int byte = 0;
    // The limit is about 254.5 / 255, the point from which rounding yields 255 anyway. Testing it
    // first also clamps larger inputs: 2.0 would otherwise compute 510, which does not fit in a
    // byte.
    if (v > 0.99803919f) {
      byte = 255;
    }
    else if (v > 0.0f) {
      // Adding 0.5 rounds to the nearest step: 0.5 becomes 127.5 + 0.5 = 128, which reads back as
      // about 0.502. Zero, negative values and NaN fail both comparisons and keep the initial 0.
      byte = int(v * 255.0f + 0.5f);
    }
    marker->color[i] = char(byte);
  }
}

// Caching has no flag of its own; it is on exactly when the sound holds a cache.
static int rna_Sound_caching_get(PointerRNA *ptr)
{
  return static_cast<bSound *>(ptr->data)->cache != nullptr;
}

// Creates or deletes the cache itself, which is what the getter looks at. The property's update
// callback, rna_Sound_reload, is registered separately and is not called from here.
static void rna_Sound_caching_set(PointerRNA *ptr, int value)
{
  bSound *sound = static_cast<bSound *>(ptr->data);
  if (value) {
    QKE_sound_cache_buffer(sound, 0);
  }
  else {
    QKE_sound_delete_cache(sound);
  }
}

// Update callback for both the caching switch and the filename, loading the sound again with its
// current settings. The scene is not needed.
static void rna_Sound_reload(Main *main, Scene * /*scene*/, PointerRNA *ptr)
{
  QKE_sound_load(main, static_cast<bSound *>(ptr->data));
}

#else

#include "rna_define_fields.h"

// Common start for the data-block types, all derived from "ID". The identifier doubles as the
// display name, so a type that wants a different label must set its text again afterwards, as the
// vector font does. Callers choose the flags: groups, fonts and sounds add user counting, texts do
// not.
static StructRNA *def_block(QuorvixRNA *root, const char *identifier, const char *schema,
                            int flag, int icon, const char *description)
{
  StructRNA *srna = RNA_def_struct(root, identifier, "ID");
  RNA_def_struct_sdna(srna, schema);
  RNA_def_struct_ui_text_set(srna, identifier, description);
  RNA_def_struct_flag(srna, flag);
  RNA_def_struct_ui_icon(srna, icon);
  return srna;
}

// Works only for structs whose bits live in a field called "flags", since that name is fixed here.
// Clearing PF_EDITABLE lets the bit be shown without letting it be changed through the property.
static PropertyRNA *def_read_only_flag(StructRNA *srna, const char *identifier, int bit,
                                       const char *ui_name, const char *description)
{
  PropertyRNA *prop = rna_def_field_flag(srna, identifier, "flags", bit, ui_name, nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, ui_name, description);
  return prop;
}

/* Read-only unsigned counters bound to a field. */
static PropertyRNA *def_read_only_int(StructRNA *srna, const char *identifier, const char *field,
                                      const char *ui_name, const char *description)
{
  // The property is returned so that callers can refine it, as the marker group does by adding a
  // range.
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_INT, PROP_UNSIGNED);
  RNA_def_property_int_sdna(prop, nullptr, field);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_add_flag(prop, PF_RAW_ITEM);
  RNA_def_property_ui_text_set(prop, ui_name, description);
  return prop;
}

// Defines a second type over the same Group storage and attaches it to the objects property, so
// that link and unlink are offered on the collection itself and their callbacks still receive the
// Group.
static void rna_def_group_objects(QuorvixRNA *root, PropertyRNA *cprop)
{
  RNA_def_property_srna(cprop, "GroupObjects");
  StructRNA *srna = RNA_def_struct(root, "GroupObjects", nullptr);
  RNA_def_struct_sdna(srna, "Group");
  RNA_def_struct_ui_text_set(srna, "Group Objects", "Collection of group objects");
  RNA_def_struct_ui_icon(srna, 17);

  const char *methods[][4] = {
      {"link", "rna_Group_objects_link", "Add this object to a group", "Object to add."},
      {"unlink", "rna_Group_objects_unlink", "Remove this object to a group",
       "Object to remove."},
  };
  for (const auto &m : methods) {
    // The two flags decide which extra arguments are passed, and they match the bContext and
    // ReportList parameters of the callbacks. Changing a flag here means changing both signatures
    // too.
    MethodRNA *func = RNA_def_function(srna, m[0], m[1], MF_USE_CONTEXT | MF_USE_REPORTS);
    func->description = m[2];
    PropertyRNA *parm = RNA_def_property(func, "object", PROP_POINTER, PROP_NONE);
    RNA_def_property_struct_type(parm, "Object");
    RNA_def_property_ui_text_set(parm, "", m[3]);
    RNA_def_property_add_flag(parm, PF_REQUIRED);
  }
}

static void rna_def_group(QuorvixRNA *root)
{
  StructRNA *srna = def_block(root, "Group", "Group", SF_ID | SF_COUNTS_USERS, 171,
                              "Group of Object datablocks");

  PropertyRNA *prop = RNA_def_property(srna, "layer", PROP_BOOLEAN, PROP_LAYER);
  RNA_def_property_boolean_sdna(prop, nullptr, "layer", 1);
  RNA_def_property_array(prop, 20);
  RNA_def_property_ui_text_set(prop, "Dupli Layers",
                               "Layers visible when this groups is instanced as a dupli");

  prop = RNA_def_property(srna, "dupli_offset", PROP_FLOAT, PROP_TRANSLATION);
  RNA_def_property_float_sdna(prop, nullptr, "dupli_ofs");
  RNA_def_property_array(prop, 3);
  RNA_def_property_add_flag(prop, PF_RAW_ITEM);
  RNA_def_property_ui_range(prop, -10000, 10000, 1, 4);
  RNA_def_property_ui_text_set(prop, "Dupli Offset",
                               "Offset from the origin to use when instancing as DupliGroup");

  prop = RNA_def_property(srna, "objects", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "Object");
  // Callbacks are needed because the list holds GroupObject links while the property promises
  // Object items; a direct binding to the list would hand out the links. Ending the walk needs
  // nothing special, so the generic list function serves.
  RNA_def_property_collection_funcs(prop, "rna_Group_objects_begin", "rna_Group_objects_next",
                                    "rna_iterator_listbase_end", "rna_Group_objects_get",
                                    nullptr, nullptr, nullptr);
  RNA_def_property_ui_text_set(prop, "Objects", "A collection of this groups objects");
  rna_def_group_objects(root, prop);
}

static void rna_def_text_line(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "TextLine", nullptr);
  RNA_def_struct_sdna(srna, "TextLine");
  RNA_def_struct_ui_text_set(srna, "Text Line", "Line of text in a Text datablock");
  RNA_def_struct_ui_icon(srna, 17);
  PropertyRNA *prop = RNA_def_property(srna, "line", PROP_STRING, PROP_NONE);
  // The line goes through callbacks so that a write also updates the length, format and cursor,
  // which a direct binding to the string field would miss.
  RNA_def_property_string_funcs(prop, "rna_TextLine_line_get", "rna_TextLine_line_length",
                                "rna_TextLine_line_set");
  RNA_def_property_ui_text_set(prop, "Line", "Text in the line");
  RNA_def_property_update(prop, NOTIFY_TEXT | NOTIFY_ACTION_EDITED, nullptr);
}

static void rna_def_text_marker(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "TextMarker", nullptr);
  RNA_def_struct_sdna(srna, "TextMarker");
  RNA_def_struct_ui_text_set(srna, "Text Marker",
                             "Marker highlighting a portion of text in a Text datablock");
  RNA_def_struct_ui_icon(srna, 17);

  PropertyRNA *prop = RNA_def_property(srna, "color", PROP_FLOAT, PROP_COLOR);
  RNA_def_property_array(prop, 4);
  // Storage is four single bytes while the property deals in floats from 0 to 1, so both
  // directions go through the converting callbacks.
  RNA_def_property_float_funcs(prop, "rna_TextMarker_color_get", "rna_TextMarker_color_set",
                               nullptr);
  RNA_def_property_range(prop, 0, 1);
  RNA_def_property_add_flag(prop, PF_RAW_ITEM);
  RNA_def_property_ui_text_set(prop, "Color", "Color to display the marker with");

  def_read_only_flag(srna, "edit_all", 0x2, "Edit All",
                     "Edit all markers of the same group as one");
  def_read_only_int(srna, "end", "end", "End", "Start position of the marker in the line");
  prop = def_read_only_int(srna, "group", "group", "Group", "");
  // The upper limit is the largest unsigned 16-bit value, 2^16 - 1.
  RNA_def_property_range(prop, 0, 65535);
  def_read_only_int(srna, "line", "lineno", "Line", "Line in which the marker is located");
  def_read_only_int(srna, "start", "start", "Start", "Start position of the marker in the line");
  def_read_only_flag(srna, "temporary", 0x1, "Temporary", "Marker is temporary");
}

static void rna_def_text(QuorvixRNA *root)
{
  StructRNA *srna = def_block(root, "Text", "Text", SF_ID, 112,
                              "Text datablock referencing an external or packed text file");

  def_read_only_int(srna, "current_character", "curc", "Current Character",
                    "Index of current character in current line, and also start index of "
                    "character in selection if one exists");
  def_read_only_int(srna, "selection_end_character", "selc", "Selection End Character",
                    "Index of character after end of selection in the selection end line");
  const char *lines[][4] = {
      {"current_line", "curl", "Current Line",
       "Current line, and start line of selection if one exists"},
      {"selection_end_line", "sell", "Selection End Line", "End line of selection"},
  };
  for (const auto &l : lines) {
    PropertyRNA *prop = rna_def_field_pointer(srna, l[0], l[1], "TextLine", l[2]);
    // Declares that these pointers are never null, so a text must always keep a current line and a
    // selection end line, even when nothing is selected.
    RNA_def_property_add_flag(prop, PF_NEVER_NONE);
    RNA_def_property_ui_text_set(prop, l[2], l[3]);
  }

  def_read_only_flag(srna, "dirty", 0x1, "Dirty", "Text file has been edited since last save");
  def_read_only_flag(srna, "memory", 0x4, "Memory",
                     "Text file is in memory, without a corresponding file on disk");
  // Shares the "flags" word with the dirty and memory bits above, but stays editable, as does
  // tabs_as_spaces; these are user choices, while the other two only report state.
  PropertyRNA *prop = rna_def_field_flag(srna, "use_module", "flags", 0x10, "Register", nullptr);
  RNA_def_property_ui_text_set(prop, "Register", "Register this text as a module on loading");
  prop = rna_def_field_flag(srna, "tabs_as_spaces", "flags", 0x400, "Tabs as Spaces", nullptr);
  RNA_def_property_ui_text_set(prop, "Tabs as Spaces",
                               "Automatically converts all new tabs into spaces");

  prop = RNA_def_property(srna, "modified", PROP_BOOLEAN, PROP_NONE);
  // Computed at each read by checking the file, with no stored value behind it, so there is no
  // setter and the property is made read-only.
  RNA_def_property_boolean_funcs(prop, "rna_Text_modified_get", nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Modified",
                               "Text file on disk is different than the one in memory");

  prop = RNA_def_property(srna, "filename", PROP_STRING, PROP_NONE);
  RNA_def_property_string_funcs(prop, "rna_Text_filename_get", "rna_Text_filename_length",
                                "rna_Text_filename_set");
  RNA_def_property_ui_text_set(prop, "Filename", "Filename of the text file");

  const char *collections[][4] = {
      {"lines", "TextLine", "Lines", "Lines of text"},
      {"markers", "TextMarker", "Markers", "Text markers highlighting part of the text"},
  };
  for (const auto &c : collections) {
    prop = RNA_def_property(srna, c[0], PROP_COLLECTION, PROP_NONE);
    // The first column serves as both the property identifier and the storage field name, so
    // renaming one in the table renames the other. The null count marks these as linked lists.
    RNA_def_property_collection_sdna(prop, nullptr, c[0], nullptr);
    RNA_def_property_struct_type(prop, c[1]);
    RNA_def_property_ui_text_set(prop, c[2], c[3]);
  }

  // Flags are 0, so the callbacks take just the Text and the declared parameters, without the
  // context and report list that the group methods receive.
  MethodRNA *func = RNA_def_function(srna, "clear", "rna_Text_clear", 0);
  func->description = "clear the text block.";
  func = RNA_def_function(srna, "write", "rna_Text_write", 0);
  func->description = "write text at the cursor location and advance to the end of the text "
                      "block.";
  PropertyRNA *parm = RNA_def_string_prop(func, "text", "Text", 0, "", "New text for this "
                                          "datablock.");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
}

// Shared by fonts and sounds, and relies on both storage structs having a field named packedfile.
static void def_packed_file(StructRNA *srna)
{
  PropertyRNA *prop =
      rna_def_field_pointer(srna, "packed_file", "packedfile", "PackedFile", "Packed File");
  RNA_def_property_ui_text_set(prop, "Packed File", "");
}

static void rna_def_vector_font(QuorvixRNA *root)
{
  StructRNA *srna = def_block(root, "VectorFont", "VFont", SF_ID | SF_COUNTS_USERS, 700,
                              "Vector font for Text objects");
  // Replaces the label set by def_block, which would otherwise show the identifier "VectorFont"
  // without a space.
  RNA_def_struct_ui_text_set(srna, "Vector Font", "Vector font for Text objects");
  PropertyRNA *prop = RNA_def_property(srna, "filename", PROP_STRING, PROP_FILEPATH);
  RNA_def_property_string_sdna(prop, nullptr, "name");
  // The limit has to fit the name field of VFont; the sound path below has its own limit of 240.
  // This path is read-only, whereas the one for sounds can be edited and triggers a reload.
  RNA_def_property_string_maxlength(prop, 256);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "File Name", "");
  def_packed_file(srna);
}

static void rna_def_sound(QuorvixRNA *root)
{
  StructRNA *srna = def_block(root, "Sound", "bSound", SF_ID | SF_COUNTS_USERS, 114,
                              "Sound datablock referencing an external or packed sound file");
  PropertyRNA *prop = RNA_def_property(srna, "caching", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_funcs(prop, "rna_Sound_caching_get", "rna_Sound_caching_set");
  RNA_def_property_ui_text_set(prop, "Caching", "The sound file is decoded and loaded into RAM");
  // Switching caching loads the sound again after the setter has created or deleted the cache; a
  // new filename takes the same route.
  RNA_def_property_update(prop, 0, "rna_Sound_reload");

  prop = RNA_def_property(srna, "filename", PROP_STRING, PROP_FILEPATH);
  RNA_def_property_string_sdna(prop, nullptr, "name");
  RNA_def_property_string_maxlength(prop, 240);
  RNA_def_property_ui_text_set(prop, "Filename", "Sound sample file used by this Sound datablock");
  RNA_def_property_update(prop, 0, "rna_Sound_reload");
  def_packed_file(srna);
}

// Lines and markers are registered before the text type that refers to them by name in its
// pointers and collections.
void RNA_def_group_text(QuorvixRNA *root)
{
  rna_def_group(root);
  rna_def_text_line(root);
  rna_def_text_marker(root);
  rna_def_text(root);
  rna_def_vector_font(root);
  rna_def_sound(root);
}

#endif
