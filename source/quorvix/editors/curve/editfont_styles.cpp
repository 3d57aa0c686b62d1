/* Text edit-mode operators on the selection, the character before the cursor or the whole text:
 * styles, case, spacing and character code, copy, cut and paste, pasting a file or the
 * clipboard, placeholder text, opening and unlinking fonts, and text objects made from a text
 * block's lines. */

#include "ED_curve.h"
#include "curve_intern.h"
#include "editfont_lorem.h"

#include "ED_screen.h"
#include "UI_templates.h"
#include "WM_file_commands_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "WM_window_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_curve.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_object.h"
#include "QKE_object_transform.h"
#include "QKE_report.h"
#include "QKE_text_layout.h"
#include "QKE_vfont.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_rand.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "curve_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "scene_types.h"
#include "text_types.h"
#include "userdef_types.h"
#include "vfont_types.h"
#include "view3d_types.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

// Index in text_lorem_filler where the next insertion starts. It is shared by all texts, so a
// second insertion goes on with the filler instead of repeating it; insert_lorem_exec sets it back
// to 0 near the end.
int lorem_position = 0;

// Marks the curve data for re-evaluation and notifies listeners without going through
// text_edit_refresh. style_set and insert_lorem_exec end with it, after their change to the edit
// buffers is complete.
void data_changed(bContext *C, Object *ob)
{
  DAG_tag_id_and_flush(static_cast<ID *>(ob->data), 2);
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, ob->data);
}

bool has_selection(Object *ob)
{
  int first, last;
  return QKE_text_object_selection_range(ob, &first, &last) != 0;
}

// Sets or clears the bits of style on each selected character and leaves its other style bits
// alone. With no text in edit mode or no selection it cancels before touching anything.
int style_set(bContext *C, int style, bool clear)
{
  Object *ob = nullptr;
  Curve *cu = text_edit_context(C, &ob);
  int first, last;
  if (!cu || !QKE_text_object_selection_range(ob, &first, &last)) {
    return OPERATOR_CANCELLED;
  }
  // The range includes last, so a selection of 1 to 2 in "abc" changes two characters. Both ends
  // are held inside the text, since the range is used here directly as indices into textbufinfo.
  for (int i = std::max(first, 0); i <= last && i < cu->len; i++) {
    CharInfo &info = cu->editfont->textbufinfo[i];
    info.flag = clear ? static_cast<unsigned char>(info.flag & ~style)
                      : static_cast<unsigned char>(info.flag | style);
  }
  data_changed(C, ob);
  return OPERATOR_FINISHED;
}

} // namespace

int text_lorem_position(void)
{
  return lorem_position;
}

// Appends at the end of the text, not at the cursor, then moves the cursor behind the new
// characters. It is all or nothing: when the decoded characters exceed the room left, the text
// stays untouched and 0 comes back. The caller does the refresh, and a return of 0 also covers
// empty input and a failed allocation.
int text_edit_append_utf8(Curve *cu, const char *bytes, int length)
{
  EditFont *ef = cu->editfont;
  // One place is kept back for the closing zero written after the last character.
  const int room = TEXT_MAX_CHARS - 1 - cu->len;
  if (room <= 0 || length <= 0) {
    return 0;
  }
  // The input comes with a length and need not end in a zero, but the converter takes no length,
  // so it works on a terminated copy. A UTF-8 character takes at least one byte, so length places
  // plus the zero are enough for the wide result.
  char *terminated = static_cast<char *>(MEM_alloc_block(size_t(length) + 4, "tempstr"));
  qke_wchar *wide = MEM_calloc_array<qke_wchar>(size_t(length) + 4, "temporary");
  int appended = 0;
  if (terminated && wide) {
    std::memcpy(terminated, bytes, size_t(length));
    terminated[length] = 0;
    const int n = QKE_utf8_to_wide_string(wide, terminated);
    // The limit counts characters, not bytes: three euro signs are 9 bytes but need a room of 3
    // only.
    if (n <= room) {
      std::memcpy(ef->textbuf + cu->len, wide, sizeof(qke_wchar) * size_t(n));
      cu->len = short(cu->len + n);
      ef->textbuf[cu->len] = 0;
      cu->pos = cu->len;
      appended = n;
    }
  }
  if (terminated) {
    MEM_free_block(terminated);
  }
  if (wide) {
    MEM_free_block(wide);
  }
  return appended;
}

// Reads the file into a temporary buffer and appends it as a whole through text_edit_append_utf8.
// Callers without a report list may pass null for reports; the result then tells them alone.
int text_edit_paste_file(bContext *C, ReportList *reports, const char *path)
{
  Object *ob = nullptr;
  Curve *cu = text_edit_context(C, &ob);
  if (!cu) {
    return OPERATOR_CANCELLED;
  }
  std::FILE *fp = std::fopen(path, "r");
  if (!fp) {
    if (reports) {
      QKE_report_list_add_formatted(reports, RPT_ERROR, "Failed to open file %s.", path);
    }
    return OPERATOR_CANCELLED;
  }
  /* At most four bytes a character: one byte past the room tells the file cannot fit. */
  const int room = std::max(TEXT_MAX_CHARS - 1 - cu->len, 0);
  // With room for 10 characters cap is 41. Reading all 41 bytes proves the file holds more than 10
  // characters can take, without reading the rest of it.
  const size_t cap = size_t(room) * 4 + 1;
  char *buffer = static_cast<char *>(MEM_alloc_block(cap + 4, "tempstr"));
  bool fits = buffer != nullptr;
  if (buffer) {
    const size_t read = std::fread(buffer, 1, cap, fp);
    // Two tests are needed, because 30 ASCII bytes pass the byte test for a room of 10 and are
    // then turned down by the append. An empty file counts as pasted, though the append would
    // return 0 for it.
    fits = read < cap && (read == 0 || text_edit_append_utf8(cu, buffer, int(read)) > 0);
    MEM_free_block(buffer);
  }
  std::fclose(fp);
  if (!fits) {
    /* Pasting nothing of a file is no success; the text stays as it was. */
    if (reports) {
      QKE_report_list_add(reports, RPT_WARNING, "Text too long.");
    }
    return OPERATOR_CANCELLED;
  }
  text_edit_refresh(C, ob, 1, FO_EDIT);
  return OPERATOR_FINISHED;
}

/* ---- Styles and case ---- */

namespace
{

// The values are the bits kept in CharInfo.flag and curinfo.flag, so style_set and
// style_toggle_exec use them as masks directly. Changing one changes the meaning of flags already
// stored in texts.
const EnumPropertyItem style_items[] = {
    {1, "BOLD", 0, "Bold", ""},
    {2, "ITALIC", 0, "Italic", ""},
    {4, "UNDERLINE", 0, "Underline", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

const EnumPropertyItem case_items[] = {
    {0, "LOWER", 0, "Lower", ""},
    {1, "UPPER", 0, "Upper", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Fills in what the operators here share. A registration that needs another poll, flag, invoke or
// cancel must set it after this call, or this call would overwrite the poll and flag.
void font_op(wmOperatorType *ot, const char *name, const char *idname, const char *tip,
             int (*exec)(bContext *, wmOperator *))
{
  ot->ui_name = name;
  ot->idname = idname;
  ot->tip = tip;
  ot->on_exec = exec;
  ot->on_poll = editfont_text_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

int style_set_exec(bContext *C, wmOperator *op)
{
  return style_set(C, RNA_enum_get(op->ptr, "style"), RNA_boolean_get(op->ptr, "clear") != 0);
}

// Lets the style in curinfo decide for the whole selection, rather than flipping each character by
// itself. A selection of mixed bold and plain characters therefore ends up uniform.
int style_toggle_exec(bContext *C, wmOperator *op)
{
  Object *ob = nullptr;
  Curve *cu = text_edit_context(C, &ob);
  if (!cu || !has_selection(ob)) {
    return OPERATOR_CANCELLED;
  }
  const int style = RNA_enum_get(op->ptr, "style");
  // Must be read before the flip below. With bold (1) on in curinfo, clear becomes true, the flip
  // turns the bit off and the selection loses bold; with it off, all three go the other way.
  const bool clear = (cu->curinfo.flag & style) == style;
  cu->curinfo.flag = static_cast<unsigned char>(cu->curinfo.flag ^ style);
  return style_set(C, style, clear);
}

// Works on the whole text whatever is selected, and on the letters a to z and A to Z only;
// accented letters and other codes keep their value.
int case_set(bContext *C, bool upper)
{
  Object *ob = nullptr;
  Curve *cu = text_edit_context(C, &ob);
  if (!cu) {
    return OPERATOR_CANCELLED;
  }
  unsigned short *text = cu->editfont->textbuf;
  // This pass runs for both cases. For lower case the second loop then turns every A to Z back, so
  // "aB" becomes "AB" and then "ab".
  for (int i = 0; i < cu->len; i++) {
    if (text[i] >= 'a' && text[i] <= 'z') {
      text[i] = static_cast<unsigned short>(text[i] - 'a' + 'A');
    }
  }
  if (!upper) {
    for (int i = 0; i < cu->len; i++) {
      if (text[i] >= 'A' && text[i] <= 'Z') {
        text[i] = static_cast<unsigned short>(text[i] - 'A' + 'a');
      }
    }
  }
  text_edit_refresh(C, ob, 1, FO_EDIT);
  return OPERATOR_FINISHED;
}

// Looks at the text itself and keeps no state: "Abc" has a lower-case letter and becomes "ABC",
// and the next call makes it "abc". The original mix of cases does not come back.
int case_toggle_exec(bContext *C, wmOperator *)
{
  Object *ob = nullptr;
  Curve *cu = text_edit_context(C, &ob);
  if (!cu) {
    return OPERATOR_CANCELLED;
  }
  bool has_lower = false;
  for (int i = 0; i < cu->len && !has_lower; i++) {
    has_lower = cu->editfont->textbuf[i] >= 'a' && cu->editfont->textbuf[i] <= 'z';
  }
  /* A text holding a lower-case letter goes upper, else lower: a real toggle. */
  return case_set(C, has_lower);
}

// Changes the kerning of the one character before the cursor, so it cancels with the cursor at the
// start of the text.
int change_spacing_exec(bContext *C, wmOperator *op)
{
  Object *ob = nullptr;
  Curve *cu = text_edit_context(C, &ob);
  if (!cu || cu->pos <= 0) {
    return OPERATOR_CANCELLED;
  }
  CharInfo &info = cu->editfont->textbufinfo[cu->pos - 1];
  // The stored kerning stays within -20 to 20: 18 with a delta of 5 gives 20. A further step up
  // leaves 20 as it is and cancels, so no refresh is made for an unchanged text.
  const int kern = std::clamp(info.kern + RNA_int_get(op->ptr, "delta"), -20, 20);
  if (kern == info.kern) {
    return OPERATOR_CANCELLED;
  }
  info.kern = short(kern);
  text_edit_refresh(C, ob, 1, FO_EDIT);
  return OPERATOR_FINISHED;
}

// Steps the code of the character before the cursor; like the spacing operator it needs a cursor
// past the start and cancels when the limit leaves the code unchanged.
int change_character_exec(bContext *C, wmOperator *op)
{
  Object *ob = nullptr;
  Curve *cu = text_edit_context(C, &ob);
  if (!cu || cu->pos <= 0) {
    return OPERATOR_CANCELLED;
  }
  unsigned short &c = cu->editfont->textbuf[cu->pos - 1];
  // The sum is made as a signed int, so a negative delta can go below zero and be held there
  // instead of wrapping around. At the upper end 250 with a delta of 10 gives 255.
  const int code = std::clamp(int(c) + RNA_int_get(op->ptr, "delta"), 0, 255);
  if (code == c) {
    return OPERATOR_CANCELLED;
  }
  c = static_cast<unsigned short>(code);
  text_edit_refresh(C, ob, 1, FO_EDIT);
  return OPERATOR_FINISHED;
}

/* ---- Copy, cut, paste ---- */

void selection_copy(Curve *cu, Object *ob)
{
  int first, last;
  if (!QKE_text_object_selection_range(ob, &first, &last)) {
    return;
  }
  EditFont *ef = cu->editfont;
  first = std::max(first, 0);
  last = std::min(last, cu->len - 1);
  // Both ends belong to the selection, hence the extra one: 2 to 4 copies three characters, and
  // the closing zero goes to copybuf[3].
  const int n = std::max(last - first + 1, 0);
  std::memcpy(ef->copybuf, ef->textbuf + first, sizeof(unsigned short) * size_t(n));
  // paste_exec finds the length by this zero alone. Without it, the rest of a longer earlier copy
  // would be pasted too.
  ef->copybuf[n] = 0;
  std::memcpy(ef->copybufinfo, ef->textbufinfo + first, sizeof(CharInfo) * size_t(n));
}

int copy_exec(bContext *C, wmOperator *)
{
  Object *ob = nullptr;
  Curve *cu = text_edit_context(C, &ob);
  if (cu) {
    selection_copy(cu, ob);
  }
  return OPERATOR_FINISHED;
}

int cut_exec(bContext *C, wmOperator *)
{
  Object *ob = nullptr;
  Curve *cu = text_edit_context(C, &ob);
  if (!cu || !has_selection(ob)) {
    return OPERATOR_CANCELLED;
  }
  // The copy has to come first, as the kill removes the characters it reads.
  selection_copy(cu, ob);
  text_edit_selection_kill(ob, 0);
  text_edit_refresh(C, ob, 1, FO_EDIT);
  return OPERATOR_FINISHED;
}

// Inserts copybuf at the cursor with the style and kerning of each copied character, and leaves
// the cursor behind the inserted part.
int paste_exec(bContext *C, wmOperator *op)
{
  Object *ob = nullptr;
  Curve *cu = text_edit_context(C, &ob);
  if (!cu) {
    return OPERATOR_CANCELLED;
  }
  EditFont *ef = cu->editfont;
  int n = 0;
  // The copy stores no length, so it is counted up to the closing zero; the bound comes first in
  // the test so that the scan cannot run on without end.
  while (n < TEXT_MAX_CHARS && ef->copybuf[n]) {
    n++;
  }
  if (cu->len + n > TEXT_MAX_CHARS) {
    QKE_report_list_add(op->reports, RPT_WARNING, "Text too long.");
    return OPERATOR_CANCELLED;
  }
  if (n == 0) {
    return OPERATOR_CANCELLED;
  }
  // The extra one takes the closing zero along. With a length of 5, the cursor at 2 and 3
  // characters to paste, the 4 entries from 2 to 5 move to 5 to 8, giving a length of 8 and the
  // cursor at 5.
  const size_t tail = size_t(cu->len - cu->pos + 1);
  // Source and target can overlap, so this must be a memmove, and it has to run before the copied
  // characters are written into the gap. Text and info move alike to keep each character with its
  // own style.
  std::memmove(ef->textbuf + cu->pos + n, ef->textbuf + cu->pos, sizeof(unsigned short) * tail);
  std::memmove(ef->textbufinfo + cu->pos + n, ef->textbufinfo + cu->pos, sizeof(CharInfo) * tail);
  std::memcpy(ef->textbuf + cu->pos, ef->copybuf, sizeof(unsigned short) * size_t(n));
  std::memcpy(ef->textbufinfo + cu->pos, ef->copybufinfo, sizeof(CharInfo) * size_t(n));
  cu->len = short(cu->len + n);
  cu->pos = short(cu->pos + n);
  text_edit_refresh(C, ob, 1, FO_EDIT);
  return OPERATOR_FINISHED;
}

/* The "path" property, on the heap when it outgrows fixed (free with path_release). */
char *path_get(wmOperator *op, char *fixed, int size)
{
  char *path = RNA_string_get_alloc(op->ptr, "path", fixed, size);
  return path ? path : fixed;
}

// Tells by the pointer who owns the path: fixed is the caller's stack array and must not be freed.
// It needs the same array that was given to path_get.
void path_release(char *path, const char *fixed)
{
  if (path != fixed) {
    MEM_free_block(path);
  }
}

int file_paste_exec(bContext *C, wmOperator *op)
{
  char fixed[1024] = "";
  char *path = path_get(op, fixed, sizeof(fixed));
  const int result = text_edit_paste_file(C, op->reports, path);
  path_release(path, fixed);
  return result;
}

/* The operating system's buffer is the X clipboard; only what fits the text is taken. */
int buffer_paste_exec(bContext *C, wmOperator *op)
{
  Object *ob = nullptr;
  Curve *cu = text_edit_context(C, &ob);
  if (!cu) {
    return OPERATOR_CANCELLED;
  }
  char *text = WM_clipboard_text_get(0);
  if (!text || !text[0]) {
    if (text) {
      MEM_free_block(text);
    }
    return OPERATOR_CANCELLED;
  }
  const size_t length = std::strlen(text);
  // Counted in bytes, four for each free character. This turns away an oversized text before its
  // length is narrowed to int; the append then checks the exact number of characters.
  const size_t room = size_t(std::max(TEXT_MAX_CHARS - 1 - cu->len, 0)) * 4;
  const bool fits = length <= room && text_edit_append_utf8(cu, text, int(length)) > 0;
  MEM_free_block(text);
  if (!fits) {
    QKE_report_list_add(op->reports, RPT_WARNING, "Text too long.");
    return OPERATOR_CANCELLED;
  }
  text_edit_refresh(C, ob, 1, FO_EDIT);
  return OPERATOR_FINISHED;
}

// Inserts a run of filler sentences at the cursor, character by character, followed by two line
// ends. A sentence is whatever ends in a full stop.
int insert_lorem_exec(bContext *C, wmOperator *)
{
  Object *ob = nullptr;
  Curve *cu = text_edit_context(C, &ob);
  if (!cu) {
    return OPERATOR_CANCELLED;
  }
  // The masked value lies in 0 to 32767, so the division gives 0 to 5 and the count is 4 to 9;
  // only 32766 and 32767 reach 6 and so 10 sentences.
  const int sentences = (QVI_rand_global_int() & 32767) / 5461 + 4;
  int stops = 0;
  int p = lorem_position;
  while (p < text_lorem_filler_length && stops < sentences) {
    const char c = text_lorem_filler[p++];
    text_edit_insert_char(ob, static_cast<unsigned char>(c));
    stops += c == '.';
  }
  // Steps over the one character after the last full stop, so that the next insertion does not
  // begin with it.
  p++;
  // Starts over when fewer than 5 characters remain. This also covers a loop that ran to the end
  // of the filler, where p is now one past the length and the difference is -1.
  lorem_position = text_lorem_filler_length - p < 5 ? 0 : p;
  text_edit_insert_char(ob, '\n');
  text_edit_insert_char(ob, '\n');
  data_changed(C, ob);
  return OPERATOR_FINISHED;
}

/* ---- Fonts ---- */

struct FontOpenData {
  PointerRNA ptr;
  PropertyRNA *prop;
};

// May be called more than once: the pointer is cleared after the free, so a later call finds
// nothing to do.
void font_open_data_free(wmOperator *op)
{
  if (op->customdata) {
    MEM_free_block(op->customdata);
    op->customdata = nullptr;
  }
}

// Loads the font, then gives it to the property found at the start or, without one, straight to
// the active text object. It releases customdata on success and failure alike.
int font_open_exec(bContext *C, wmOperator *op)
{
  char fixed[1024] = "";
  char *path = path_get(op, fixed, sizeof(fixed));
  VFont *font = QKE_vfont_load(path);
  path_release(path, fixed);
  if (!font) {
    font_open_data_free(op);
    return OPERATOR_CANCELLED;
  }
  // Empty when the operator runs without font_open_invoke having stored anything, as with a path
  // given in advance; the property is then looked up here.
  if (!op->customdata) {
    FontOpenData *data = MEM_calloc_struct<FontOpenData>("OpenPropertyPointerRNA");
    if (data) {
      uiIDTemplateContextLookup(C, &data->ptr, &data->prop);
    }
    op->customdata = data;
  }
  FontOpenData *data = static_cast<FontOpenData *>(op->customdata);
  Object *ob = CTX_get_active_object(C);
  if (data && data->prop) {
    // The two branches count users differently. Here one user is taken off before the property is
    // given the font; in the branch below the curve takes the loaded font with its count unchanged
    // and releases only its old font.
    font->id.us--;
    PointerRNA value{};
    value.owner_id = &font->id;
    value.type = nullptr;
    value.data = font;
    RNA_property_pointer_write(&data->ptr, data->prop, value);
    RNA_property_update_in_context(C, &data->ptr, data->prop);
  }
  else if (ob && ob->type == OB_TEXT && ob->data) {
    Curve *cu = static_cast<Curve *>(ob->data);
    VFont *old = cu->vfont;
    cu->vfont = font;
    if (old) {
      QKE_id_user_decrement(&old->id);
    }
  }
  if (ob) {
    DAG_tag_id_and_flush(static_cast<ID *>(ob->data), 2);
    WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA | 1, ob->data);
  }
  font_open_data_free(op);
  return OPERATOR_FINISHED;
}

int font_open_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  Object *ob = CTX_get_active_object(C);
  const char *path = QKE_userdef.fontdir;
  if (ob && ob->type == OB_TEXT && ob->data && static_cast<Curve *>(ob->data)->vfont) {
    path = static_cast<Curve *>(ob->data)->vfont->name;
  }
  // Must be tested before the path is filled in below, since that sets the property itself. A path
  // given by the caller loads at once without a browser.
  if (RNA_property_was_set(op->ptr, "path")) {
    return font_open_exec(C, op);
  }
  FontOpenData *data = MEM_calloc_struct<FontOpenData>("OpenPropertyPointerRNA");
  if (data) {
    uiIDTemplateContextLookup(C, &data->ptr, &data->prop);
  }
  // Stays allocated after this function returns; font_open_exec or font_open_cancel frees it.
  op->customdata = data;
  RNA_string_set(op->ptr, "path", path);
  return WM_operator_invoke_filebrowser(C, op, event);
}

int font_open_cancel(bContext *, wmOperator *op)
{
  font_open_data_free(op);
  return OPERATOR_CANCELLED;
}

// A text without a font passes, so that font_unlink_exec runs and can report that there is nothing
// to unlink. The built-in font does not pass.
bool font_unlink_poll(bContext *C)
{
  Object *ob = CTX_get_active_object(C);
  if (!ED_poll_object_active_editable(C) || !ob || ob->type != OB_TEXT || !ob->data) {
    return false;
  }
  const VFont *font = static_cast<Curve *>(ob->data)->vfont;
  return !font || std::strcmp(font->name, QKE_VFONT_BUILTIN_NAME) != 0;
}

int font_unlink_exec(bContext *C, wmOperator *op)
{
  Object *ob = CTX_get_active_object(C);
  if (!ob || ob->type != OB_TEXT || !ob->data) {
    return OPERATOR_CANCELLED;
  }
  Curve *cu = static_cast<Curve *>(ob->data);
  VFont *font = cu->vfont;
  if (!font) {
    QKE_report_list_add(op->reports, RPT_ERROR, "No font datablock available to unlink.");
    return OPERATOR_CANCELLED;
  }
  if (std::strcmp(font->name, QKE_VFONT_BUILTIN_NAME) == 0) {
    QKE_report_list_add(op->reports, RPT_WARNING, "Can't unlink the default builtin font.");
    return OPERATOR_FINISHED;
  }
  VFont *builtin = QKE_vfont_get_builtin();
  if (!builtin) {
    return OPERATOR_CANCELLED;
  }
  // The built-in font gets its user before the curve points to it, and the old font loses its user
  // only once the curve has let go of it, so the curve never refers to a font it is not counted
  // on.
  QKE_id_user_increment(&builtin->id);
  cu->vfont = builtin;
  QKE_id_user_decrement(&font->id);
  DAG_tag_id_and_flush(&cu->id, 2);
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA | 1, cu);
  return OPERATOR_FINISHED;
}

} // namespace

void FONT_OT_style_set(wmOperatorType *ot)
{
  font_op(ot, "Set Style", "FONT_OT_style_set", "Set font style", style_set_exec);
  RNA_def_enum(ot->props_struct, "style", style_items, 1, "Style", "Style to set selection to.");
  RNA_def_boolean_prop(ot->props_struct, "clear", 0, "Clear",
                       "Clear style rather than setting it.");
}

void FONT_OT_style_toggle(wmOperatorType *ot)
{
  font_op(ot, "Toggle Style", "FONT_OT_style_toggle", "Toggle font style", style_toggle_exec);
  RNA_def_enum(ot->props_struct, "style", style_items, 1, "Style", "Style to set selection to.");
}

void FONT_OT_case_set(wmOperatorType *ot)
{
  font_op(ot, "Set Case", "FONT_OT_case_set", "Set font case", [](bContext *C, wmOperator *op) {
    return case_set(C, RNA_enum_get(op->ptr, "case") == 1);
  });
  RNA_def_enum(ot->props_struct, "case", case_items, 0, "Case", "Lower or upper case.");
}

void FONT_OT_case_toggle(wmOperatorType *ot)
{
  font_op(ot, "Toggle Case", "FONT_OT_case_toggle", "Toggle font case", case_toggle_exec);
}

void FONT_OT_change_spacing(wmOperatorType *ot)
{
  font_op(ot, "Change Spacing", "FONT_OT_change_spacing", "Change font spacing",
          change_spacing_exec);
  RNA_def_int_prop(ot->props_struct, "delta", 1, -20, 20, "Delta",
                   "Amount to decrease or increasing character spacing with.", -20, 20);
}

void FONT_OT_change_character(wmOperatorType *ot)
{
  font_op(ot, "Change Character", "FONT_OT_change_character", "Change font character code",
          change_character_exec);
  RNA_def_int_prop(ot->props_struct, "delta", 1, -255, 255, "Delta",
                   "Number to increase or decrease character code with.", -255, 255);
}

void FONT_OT_text_copy(wmOperatorType *ot)
{
  font_op(ot, "Copy Text", "FONT_OT_text_copy", "Copy selected text to clipboard", copy_exec);
  // Copying fills the copy buffers and leaves the text as it is, so the register and undo flags
  // from font_op are taken off.
  ot->flag = 0;
}

void FONT_OT_text_cut(wmOperatorType *ot)
{
  font_op(ot, "Cut Text", "FONT_OT_text_cut", "Cut selected text to clipboard", cut_exec);
}

void FONT_OT_text_paste(wmOperatorType *ot)
{
  font_op(ot, "Paste Text", "FONT_OT_text_paste", "Paste text from clipboard", paste_exec);
}

void FONT_OT_file_paste(wmOperatorType *ot)
{
  font_op(ot, "Paste File", "FONT_OT_file_paste", "Paste contents from file", file_paste_exec);
  ot->on_invoke = WM_operator_invoke_filebrowser;
  WM_op_props_define_filebrowser(ot, WM_FILTER_TEXT | WM_FILTER_FOLDER, 9, false);
}

void FONT_OT_buffer_paste(wmOperatorType *ot)
{
  font_op(ot, "Paste Buffer", "FONT_OT_buffer_paste", "Paste text from OS buffer",
          buffer_paste_exec);
}

void FONT_OT_insert_lorem(wmOperatorType *ot)
{
  font_op(ot, "Insert Lorem", "FONT_OT_insert_lorem", "Insert placeholder text",
          insert_lorem_exec);
}

void FONT_OT_open(wmOperatorType *ot)
{
  font_op(ot, "Open", "FONT_OT_open", nullptr, font_open_exec);
  // Drops the poll set by font_op, so opening a font is not tied to a text in edit mode;
  // font_open_exec checks the active object itself.
  ot->on_poll = nullptr;
  ot->on_invoke = font_open_invoke;
  ot->on_cancel = font_open_cancel;
  WM_op_props_define_filebrowser(ot, WM_FILTER_FONT | WM_FILTER_FOLDER, 9, false);
}

void FONT_OT_unlink(wmOperatorType *ot)
{
  font_op(ot, "Unlink", "FONT_OT_unlink", "Unlink active font data block", font_unlink_exec);
  ot->on_poll = font_unlink_poll;
  ot->flag = 0;
}

/* ---- Text objects from a text block ---- */

Object *ED_text_object_from_lines(const float offset[3], bContext *C, TextLine *first, int count)
{
  Scene *scene = CTX_get_scene(C);
  if (!scene || !first) {
    return nullptr;
  }
  Object *ob = QKE_object_add_of_type(scene, OB_TEXT);
  if (!ob) {
    return nullptr;
  }
  QVI_v3_zero(ob->rot);
  QKE_object_evaluate_transform(scene, ob);
  QVI_v3_add(ob->loc, ob->loc, offset);
  Curve *cu = static_cast<Curve *>(ob->data);
  VFont *builtin = QKE_vfont_get_builtin();
  if (builtin) {
    if (cu->vfont) {
      QKE_id_user_decrement(&cu->vfont->id);
    }
    cu->vfont = builtin;
    QKE_id_user_increment(&builtin->id);
  }
  size_t bytes = 0;
  int k = 0;
  for (TextLine *line = first; line && k < count; line = line->next, k++) {
    // One byte more per line leaves a place for its line end. The block is sized for all the lines
    // before any is copied, so the copy loop needs no check against its size.
    bytes += std::strlen(line->line ? line->line : "") + 1;
  }
  if (cu->str) {
    MEM_free_block(cu->str);
  }
  if (cu->strinfo) {
    MEM_free_block(cu->strinfo);
  }
  cu->str = static_cast<char *>(MEM_alloc_block_zeroed(bytes + 4, "str"));
  cu->strinfo = MEM_calloc_array<CharInfo>(bytes + 4, "strinfo");
  cu->len = 0;
  cu->pos = 0;
  if (cu->str) {
    int len = 0;
    k = 0;
    for (TextLine *line = first; line && k < count; line = line->next, k++) {
      const char *text = line->line ? line->line : "";
      const size_t n = std::strlen(text);
      std::memcpy(cu->str + len, text, n);
      len += int(n);
      // Line ends go between lines only: "ab" and "cd" give "ab\ncd" with a length of 5. The
      // zeroed block supplies the closing zero.
      if (line->next && k + 1 < count) {
        cu->str[len++] = '\n';
      }
      // Tested after a whole line has been copied, so len can pass the limit here; the length
      // stored below is capped for that reason.
      if (len > TEXT_MAX_CHARS - 1) {
        break;
      }
    }
    cu->len = short(std::min(len, TEXT_MAX_CHARS));
    cu->pos = cu->len;
  }
  WM_notifier_add(C, NOTIFY_OBJECT | 3, ob);
  return ob;
}

// Without split the whole block becomes one object; with split each line that is not empty becomes
// its own.
void ED_text_to_object(bContext *C, Text *text, int split)
{
  if (!text || !text->lines.first) {
    return;
  }
  RegionView3D *rv3d = CTX_get_view3d_region_data(C);
  if (!split) {
    const float zero[3] = {0, 0, 0};
    ED_text_object_from_lines(zero, C, static_cast<TextLine *>(text->lines.first),
                              QVI_list_count(&text->lines));
    return;
  }
  int k = 0;
  // k counts the empty lines too, though they make no object, so gaps survive: "a", an empty line
  // and "b" give offsets of 0 and -2 in Y.
  for (TextLine *line = static_cast<TextLine *>(text->lines.first); line; line = line->next, k++) {
    if (!line->line || !line->line[0]) {
      continue;
    }
    float offset[3] = {0.0f, -float(k), 0.0f};
    if (rv3d) {
      float m[3][3];
      // Only the 3x3 part of the inverse view matrix is used, so the offset is turned to run down
      // the view without being shifted by the view's position. Outside a 3D view the lines step
      // along the world's negative Y.
      QVI_m3_from_m4(m, rv3d->viewinv);
      QVI_m3_transform_v3(m, offset);
    }
    ED_text_object_from_lines(offset, C, line, 1);
  }
}
