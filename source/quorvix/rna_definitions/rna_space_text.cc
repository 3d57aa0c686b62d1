/* The text editor's space data ("SpaceTextEditor"), the console's ("SpaceConsole") with its
 * output and history lines ("ConsoleLine"), and the file browser's ("SpaceFileBrowser") with its
 * parameters ("FileSelectParams"). Spaces are children of their screen. */
#include "notifier_codes.h"
#include "rna_internal.h"

#include "space_editors_types.h"

#include <climits>
#include <initializer_list>

#ifdef RNA_RUNTIME

#include "MEM_guardedalloc.h"
#include "text_types.h"

#include <cstring>

// Points the editor at another text, or at none when the value's data is null. The top line goes
// back to 0 because the old scroll position belonged to the previous text.
static void rna_SpaceTextEditor_text_set(PointerRNA *ptr, PointerRNA value)
{
  SpaceText *st = static_cast<SpaceText *>(ptr->data);
  st->text = static_cast<Text *>(value.data);
  st->top = 0;
}

// Stores any nonzero value as 1. The sideways scroll returns to 0 on every write, whether wrapping
// is being turned on or off.
static void rna_SpaceTextEditor_word_wrap_set(PointerRNA *ptr, int value)
{
  SpaceText *st = static_cast<SpaceText *>(ptr->data);
  st->wordwrap = value ? 1 : 0;
  st->left = 0;
}

// Fills a buffer that must hold the count from rna_ConsoleLine_line_length plus one byte for the
// terminator. A line without storage reads as an empty string.
static void rna_ConsoleLine_line_get(PointerRNA *ptr, char *value)
{
  const ConsoleLine *cl = static_cast<ConsoleLine *>(ptr->data);
  if (cl->line) {
    // Copied by count, not as a C string, so len alone decides where the text ends and the
    // terminator has to be written separately.
    std::memcpy(value, cl->line, size_t(cl->len));
  }
  value[cl->line ? cl->len : 0] = '\0';
}

// Has to agree with what rna_ConsoleLine_line_get writes: the terminator is not counted, and a
// null line gives 0 whatever len holds.
static int rna_ConsoleLine_line_length(PointerRNA *ptr)
{
  const ConsoleLine *cl = static_cast<ConsoleLine *>(ptr->data);
  return cl->line ? cl->len : 0;
}

/* A text that fills the buffer to its capacity or more takes a new buffer of its own. */
static void rna_ConsoleLine_line_set(PointerRNA *ptr, const char *value)
{
  ConsoleLine *cl = static_cast<ConsoleLine *>(ptr->data);
  value = value ? value : "";
  // strlen counts bytes, so len and the cursor limit derived from it are byte counts, not
  // character counts. A null value has already become an empty string here.
  const int length = int(std::strlen(value));
  // len_alloc is the capacity without the terminator; the block itself is one byte larger. With
  // len_alloc at 5, a text of 4 bytes is written in place, while one of 5 bytes gets a new block
  // of 6 and len_alloc stays 5.
  if (!cl->line || length >= cl->len_alloc) {
    // The new block is obtained before the old one is released, so a failed allocation leaves the
    // line, its length and its cursor as they were.
    char *copy = static_cast<char *>(MEM_alloc_block(size_t(length) + 1, "console line"));
    if (!copy) {
      return;
    }
    if (cl->line) {
      MEM_free_block(cl->line);
    }
    cl->line = copy;
    cl->len_alloc = length;
  }
  // The extra byte carries the terminator. It fits on both paths: a reused block has length below
  // len_alloc, and a new one was sized for it.
  std::memcpy(cl->line, value, size_t(length) + 1);
  cl->len = length;
  // A shorter text could leave the cursor beyond its end. With the cursor at 9 and a new text of 4
  // bytes it moves to 4, the position just after the last byte.
  if (cl->cursor > length) {
    cl->cursor = length;
  }
}

// Stores the value as given; the bounds are supplied separately by
// rna_ConsoleLine_current_character_range.
static void rna_ConsoleLine_current_character_set(PointerRNA *ptr, int value)
{
  static_cast<ConsoleLine *>(ptr->data)->cursor = value;
}

// The upper bound follows the current text and is inclusive, so the cursor may stand after the
// last byte. An empty line allows just 0.
static void rna_ConsoleLine_current_character_range(PointerRNA *ptr, int *min, int *max)
{
  *min = 0;
  *max = static_cast<ConsoleLine *>(ptr->data)->len;
}

#else

#include "rna_space_intern.h"

// Callbacks are named as strings because they are compiled in the RNA_RUNTIME half, not together
// with this one. Renaming a callback therefore means changing its string here too.
static void rna_def_space_text(QuorvixRNA *root)
{
  const int note = NOTIFY_SPACE | NDATA_SPACE_TEXT;
  StructRNA *srna = def_space_struct(root, "SpaceTextEditor", "SpaceText", "Space Text Editor",
                                     "Text editor space data");
  // The two find options are separate bits of the one "flags" field, while the 'w' rows each name
  // a field of their own and carry no mask. In the 'i' rows the two numbers are the lowest and
  // highest value.
  static const SpaceRow rows[] = {
      {'b', "find_all", "flags", 0x40, 0, "Find All"},
      {'b', "find_wrap", "flags", 0x20, 0, "Find Wrap"},
      {'i', "font_size", "lheight", 8, 32, "Font Size"},
      {'w', "line_numbers", "showlinenrs", 0, 0, "Line Numbers"},
      {'w', "live_edit", "live_edit", 0, 0, "Live Edit", true, "Run python while editing"},
      {'w', "overwrite", "overwrite", 0, 0, "Overwrite"},
      {'w', "syntax_highlight", "showsyntax", 0, 0, "Syntax Highlight"},
      {'i', "tab_width", "tabnumber", 2, 8, "Tab Width"},
  };
  def_space_rows(srna, ROWS(rows), note);

  static const char *const strings[][4] = {
      {"find_text", "findstr", "Find Text", ""},
      {"replace_text", "replacestr", "Replace Text", ""},
  };
  for (const auto &s : strings) {
    PropertyRNA *prop = RNA_def_property(srna, s[0], PROP_STRING, PROP_NONE);
    RNA_def_property_string_sdna(prop, nullptr, s[1]);
    RNA_def_property_ui_text_set(prop, s[2], s[3]);
    RNA_def_property_update(prop, note, nullptr);
  }

  PropertyRNA *prop = rna_def_field_pointer(srna, "text", "text", "Text", "Text");
  // Only the setter is replaced, for the scroll reset; reading still goes straight to the "text"
  // field.
  RNA_def_property_pointer_funcs(prop, nullptr, "rna_SpaceTextEditor_text_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Text", "");
  RNA_def_property_update(prop, note, nullptr);

  prop = RNA_def_property(srna, "word_wrap", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, "wordwrap", 0);
  RNA_def_property_boolean_funcs(prop, nullptr, "rna_SpaceTextEditor_word_wrap_set");
  RNA_def_property_ui_text_set(prop, "Word Wrap", "");
  RNA_def_property_update(prop, note, nullptr);
}

static void rna_def_console_line(QuorvixRNA *root)
{
  const int note = NOTIFY_SPACE | NDATA_SPACE_CONSOLE;
  StructRNA *srna = RNA_def_struct(root, "ConsoleLine", nullptr);
  RNA_def_struct_sdna(srna, "ConsoleLine");
  RNA_def_struct_ui_text_set(srna, "Console Input", "Input line for the interactive console");

  PropertyRNA *prop = RNA_def_property(srna, "line", PROP_STRING, PROP_NONE);
  // No field is bound to this property, so these three callbacks are its whole access path. They
  // have to keep the same idea of length, since the getter relies on a buffer sized by the second
  // one.
  RNA_def_property_string_funcs(prop, "rna_ConsoleLine_line_get", "rna_ConsoleLine_line_length",
                                "rna_ConsoleLine_line_set");
  RNA_def_property_ui_text_set(prop, "Line", "");
  RNA_def_property_update(prop, note, nullptr);

  prop = RNA_def_property(srna, "current_character", PROP_INT, PROP_NONE);
  RNA_def_property_int_sdna(prop, nullptr, "cursor");
  // The fixed range is left fully open because the range callback narrows it to 0 up to the length
  // of the line at hand.
  RNA_def_property_range(prop, INT_MIN, INT_MAX);
  RNA_def_property_ui_range(prop, -10000, 10000, 1, 0);
  RNA_def_property_int_funcs(prop, nullptr, "rna_ConsoleLine_current_character_set",
                             "rna_ConsoleLine_current_character_range");
  RNA_def_property_ui_text_set(prop, "current_character", "");
  RNA_def_property_update(prop, note, nullptr);
}

static void rna_def_space_console(QuorvixRNA *root)
{
  const int note = NOTIFY_SPACE | NDATA_SPACE_CONSOLE;
  // Used for the report switches alone, which notify the info space data; the other settings with
  // an update here notify the console data.
  const int reports = NOTIFY_SPACE | NDATA_SPACE_INFO;
  StructRNA *srna = def_space_struct(root, "SpaceConsole", "SpaceConsole", "Space Console",
                                     "Interactive python console");
  static const SpaceRow rows[] = {
      {'i', "font_size", "lheight", 8, 32, "Font Size"},
  };
  def_space_rows(srna, ROWS(rows), note);
  for (const char *identifier : {"selection_start", "selection_end"}) {
    // The character at index 10 is the first one after "selection_", so 's' picks sel_start and
    // the 'e' of "end" picks sel_end. Another identifier in this loop would have to fit that test.
    PropertyRNA *selection = rna_def_field_int(srna, identifier, PROP_UNSIGNED,
                                               identifier[10] == 's' ? "sel_start" : "sel_end", 0,
                                               INT_MAX, identifier, nullptr);
    RNA_def_property_ui_range(selection, 0, 10000, 1, 0);
    RNA_def_property_update(selection, note, nullptr);
  }
  // All five switches share rpt_mask, one bit each, so showing debug and error reports together is
  // 0x1 | 0x10 = 0x11.
  static const SpaceRow report_rows[] = {
      {'b', "show_report_debug", "rpt_mask", 0x1, 0, "Show Debug"},
      {'b', "show_report_info", "rpt_mask", 0x2, 0, "Show Info"},
      {'b', "show_report_operator", "rpt_mask", 0x4, 0, "Show Operator"},
      {'b', "show_report_warn", "rpt_mask", 0x8, 0, "Show Warn"},
      {'b', "show_report_error", "rpt_mask", 0x10, 0, "Show Error"},
  };
  def_space_rows(srna, ROWS(report_rows), reports);

  static const EnumPropertyItem type_items[] = {{0, "PYTHON", 0, "Python", ""},
                                                {1, "REPORT", 0, "Report", ""},
                                                {0, nullptr, 0, nullptr, nullptr}};
  PropertyRNA *prop = def_space_enum(srna, "console_type", "type", type_items, "Type", note);

  static const char *const strings[][4] = {
      {"language", "language", "Language", "Command line prompt language"},
      {"prompt", "prompt", "Prompt", ""},
  };
  for (const auto &s : strings) {
    prop = RNA_def_property(srna, s[0], PROP_STRING, PROP_NONE);
    RNA_def_property_string_sdna(prop, nullptr, s[1]);
    RNA_def_property_ui_text_set(prop, s[2], s[3]);
  }

  static const char *const lines[][3] = {
      {"history", "History", "Command history"},
      {"scrollback", "Output", "Command output"},
  };
  // The identifier doubles as the name of the list field, so "history" and "scrollback" must match
  // the fields of the space. Both lists hold ConsoleLine items.
  for (const auto &l : lines) {
    prop = RNA_def_property(srna, l[0], PROP_COLLECTION, PROP_NONE);
    RNA_def_property_collection_sdna(prop, nullptr, l[0], nullptr);
    RNA_def_property_struct_type(prop, "ConsoleLine");
    RNA_def_property_ui_text_set(prop, l[1], l[2]);
  }
}

static void rna_def_file_select_params(QuorvixRNA *root)
{
  const int note = NOTIFY_SPACE | NDATA_SPACE_FILE_PARAMS;
  StructRNA *srna = RNA_def_struct(root, "FileSelectParams", nullptr);
  RNA_def_struct_sdna(srna, "FileSelectParams");
  RNA_def_struct_ui_text_set(srna, "File Select Parameters", "File Select Parameters");

  static const char *const strings[][3] = {
      {"title", "title", "Title"}, {"directory", "dir", "Directory"}, {"file", "file", "File Name"}};
  for (int i = 0; i < 3; i++) {
    PropertyRNA *prop = RNA_def_property(srna, strings[i][0], PROP_STRING, PROP_NONE);
    RNA_def_property_string_sdna(prop, nullptr, strings[i][1]);
    RNA_def_property_ui_text_set(prop, strings[i][2], "");
    RNA_def_property_update(prop, note, nullptr);
    // The title is made read-only by its position, so it has to stay first in the table; directory
    // and file name remain editable.
    if (i == 0) {
      RNA_def_property_remove_flag(prop, PF_EDITABLE);
    }
  }

  static const EnumPropertyItem display_items[] = {
      {1, "FILE_SHORTDISPLAY", 0, "Short List", "Display files as short list"},
      {2, "FILE_LONGDISPLAY", 0, "Long List", "Display files as a detailed list"},
      {3, "FILE_IMGDISPLAY", 0, "Thumbnails", "Display files as thumbnails"},
      {0, nullptr, 0, nullptr, nullptr}};
  PropertyRNA *prop = def_space_enum(srna, "display", "display", display_items, "Display Mode",
                                     note);
  // The values start at 1, so 0 matches no item and a valid default has to be named. The sort
  // order below needs the same.
  RNA_def_property_enum_default(prop, 1);
  static const EnumPropertyItem sort_items[] = {
      {1, "FILE_SORT_ALPHA", 0, "Sort alphabetically", "Sort the file list alphabetically"},
      {2, "FILE_SORT_EXTENSION", 0, "Sort by extension", "Sort the file list by extension"},
      {3, "FILE_SORT_TIME", 0, "Sort by time", "Sort files by modification time"},
      {4, "FILE_SORT_SIZE", 0, "Sort by size", "Sort files by size"},
      {0, nullptr, 0, nullptr, nullptr}};
  prop = def_space_enum(srna, "sort", "sort", sort_items, "Sort", note);
  RNA_def_property_enum_default(prop, 1);

  // "flag" and "filter" are separate fields, which is why do_filter and filter_sound can both use
  // 0x100.
  static const SpaceRow rows[] = {
      {'b', "do_filter", "flag", 0x100, 0, "Filter Files", true, "Enable filtering of files"},
      {'b', "hide_dot", "flag", 0x8, 0, "Hide Dot Files"},
      {'b', "filter_quorvix", "filter", 0x4, 0, "Filter Quorvix", true, "Show .quorv files"},
      {'b', "filter_image", "filter", 0x10, 0, "Filter Images"},
      {'b', "filter_movie", "filter", 0x20, 0, "Filter Movies"},
      {'b', "filter_script", "filter", 0x40, 0, "Filter Script"},
      {'b', "filter_font", "filter", 0x80, 0, "Filter Fonts"},
      {'b', "filter_sound", "filter", 0x100, 0, "Filter Sound"},
      {'b', "filter_text", "filter", 0x200, 0, "Filter Text"},
      {'b', "filter_folder", "filter", 0x800, 0, "Filter Folder"},
  };
  def_space_rows(srna, ROWS(rows), note);
}

// Structs refer to each other by name: the console's lists name "ConsoleLine", and the file
// browser's params pointer names "FileSelectParams". Changing one of those identifiers means
// changing its users too.
void RNA_def_space_text(QuorvixRNA *root)
{
  rna_def_space_text(root);
  rna_def_console_line(root);
  rna_def_space_console(root);
  rna_def_file_select_params(root);
  StructRNA *srna = def_space_struct(root, "SpaceFileBrowser", "SpaceFile", "Space File Browser",
                                     "File browser space data");
  def_space_pointer(srna, "params", "params", "FileSelectParams", "Filebrowser Parameter",
                    "Parameters and Settings for the Filebrowser");
}

#endif
