/* The edit buffers of text objects: building and writing back, inserting and removing
 * characters, the refresh after an edit, word boundaries, accent composition and the
 * edit-mode undo steps of the buffer. */

#include "ED_curve.h"

#include "ED_mesh.h"
#include "WM_notifier_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_text_layout.h"
#include "QKE_vfont.h"

#include "curve_types.h"
#include "notifier_codes.h"
#include "object_types.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace
{

// Makes a text object editable by decoding its UTF-8 string into 16-bit character and format
// buffers, changing both in step, and encoding them back. ED_text_edit_make fills the buffers, the
// insert and kill functions shift characters and formats together, and text_edit_update then
// rebuilds the string, runs the layout and notifies. ED_text_edit_flush writes formats back while
// editing goes on, whereas ED_text_edit_load also discards the entry copy and must run before
// ED_text_edit_free drops the buffers. During editing cu->len counts characters, but after a load
// it counts bytes. Undo steps are flat copies of cursor, length, characters and formats.
EditFont *editfont_alloc()
{
  EditFont *ef = MEM_calloc_struct<EditFont>("editfont");
  if (!ef) {
    return nullptr;
  }
  ef->copybuf = MEM_calloc_array<unsigned short>(TEXT_BUFFER_CHARS, "texteditcopybuf");
  ef->copybufinfo = MEM_calloc_array<CharInfo>(TEXT_BUFFER_CHARS, "texteditcopybufinfo");
  ef->textbuf = MEM_calloc_array<unsigned short>(TEXT_BUFFER_CHARS, "texteditbuf");
  ef->textbufinfo = MEM_calloc_array<CharInfo>(TEXT_BUFFER_CHARS, "texteditbufinfo");
  return ef;
}

// Accepts null. The pointer comes in by value, so a caller that keeps its field must reset or
// reassign it afterwards.
void mem_free_null(void *block)
{
  if (block) {
    MEM_free_block(block);
  }
}

void editfont_free(EditFont *ef)
{
  if (!ef) {
    return;
  }
  mem_free_null(ef->copybuf);
  mem_free_null(ef->copybufinfo);
  mem_free_null(ef->textbuf);
  mem_free_null(ef->textbufinfo);
  mem_free_null(ef->oldstr);
  mem_free_null(ef->oldstrinfo);
  MEM_free_block(ef);
}

// Serves as the test for a text object in edit mode: the result is null unless the character and
// format buffers both exist, so callers may use them without checking again.
Curve *text_curve(Object *ob)
{
  if (!ob || ob->type != OB_TEXT || !ob->data) {
    return nullptr;
  }
  Curve *cu = static_cast<Curve *>(ob->data);
  return cu->editfont && cu->editfont->textbuf && cu->editfont->textbufinfo ? cu : nullptr;
}

// Counting 0 as a separator makes a forward scan stop at the string's terminator. 1 is the
// character that a line break with "ctrl" set puts before its newline.
bool word_separator(char c)
{
  return c == 0 || c == ' ' || c == '\n' || c == 1 || c == '\r';
}

// One flag for the whole program, not one per object: it stays set until text_accent_arm clears
// it.
int accent_armed = 0;

} // namespace

// Leaves the owner's pointer as it was, so the caller must clear any field that still refers to
// the buffers.
void ED_text_editfont_free(EditFont *ef)
{
  editfont_free(ef);
}

void text_accent_arm(int armed)
{
  accent_armed = armed;
}

int text_accent_armed(void)
{
  return accent_armed;
}

// Rebuilds cu->str from the edit buffer, which is the master copy during editing. Pointers to the
// old string are invalid afterwards, and cu->str is null if the allocation fails, which is why
// readers test it.
void text_edit_string_update(Curve *cu)
{
  EditFont *ef = cu->editfont;
  if (!ef || !ef->textbuf) {
    return;
  }
  const int len = std::clamp<int>(cu->len, 0, TEXT_MAX_CHARS);
  // The UTF-8 helpers below take no length, so they depend on this terminator to find the end of
  // the text.
  ef->textbuf[len] = 0;
  mem_free_null(cu->str);
  const size_t bytes = size_t(QKE_utf8_length_of_wide_string(ef->textbuf)) + 2;
  cu->str = static_cast<char *>(MEM_alloc_block_zeroed(bytes, "str"));
  if (cu->str) {
    QKE_utf8_append_wide_string(cu->str, ef->textbuf);
  }
}

// Fills the edit buffers from the stored string and returns 1, or 0 when the object is no text,
// the text is too long or memory runs out. The buffers are reused if the curve already has them.
int ED_text_edit_make(Object *ob)
{
  if (!ob || ob->type != OB_TEXT || !ob->data) {
    return 0;
  }
  Curve *cu = static_cast<Curve *>(ob->data);
  const char *str = cu->str ? cu->str : "";
  // One unit per byte is enough, because no UTF-8 sequence decodes to more 16-bit units than it
  // has bytes.
  qke_wchar *decoded = MEM_calloc_array<qke_wchar>(std::strlen(str) + 1, "texteditdecode");
  if (!decoded) {
    return 0;
  }
  const int n = QKE_utf8_to_wide_string(decoded, str);
  /* The buffers and the 16-bit length hold no more: editing a longer text would cut it. */
  if (n > TEXT_MAX_CHARS) {
    MEM_free_block(decoded);
    return 0;
  }
  if (!cu->editfont) {
    cu->editfont = editfont_alloc();
  }
  EditFont *ef = cu->editfont;
  // ED_text_edit_load frees the entry copies but keeps the other buffers, so they may have to be
  // made again here.
  if (ef && !ef->oldstr) {
    ef->oldstr = MEM_calloc_array<unsigned short>(TEXT_BUFFER_CHARS, "oldstrbuf");
    ef->oldstrinfo = MEM_calloc_array<CharInfo>(TEXT_BUFFER_CHARS, "oldstrbuf");
  }
  if (!ef || !ef->textbuf || !ef->textbufinfo || !ef->oldstr || !ef->oldstrinfo) {
    MEM_free_block(decoded);
    // A partly allocated set is dropped whole, and the pointer is cleared so that text_curve does
    // not find a half-built buffer.
    editfont_free(ef);
    cu->editfont = nullptr;
    return 0;
  }
  std::memcpy(ef->textbuf, decoded, size_t(n) * sizeof(qke_wchar));
  ef->textbuf[n] = 0;
  std::memcpy(ef->oldstr, ef->textbuf, size_t(n + 1) * sizeof(qke_wchar));
  MEM_free_block(decoded);
  // From here on the length is in characters, whatever the stored length counted.
  cu->len = short(n);
  // Clearing the whole array first gives default formats to characters that have no stored record:
  // with 10 characters and 6 records, the last 4 stay zero.
  std::memset(ef->textbufinfo, 0, TEXT_BUFFER_CHARS * sizeof(CharInfo));
  if (cu->strinfo) {
    const int stored = int(MEM_block_length(cu->strinfo) / sizeof(CharInfo));
    std::memcpy(ef->textbufinfo, cu->strinfo, size_t(std::min(n, stored)) * sizeof(CharInfo));
  }
  std::memcpy(ef->oldstrinfo, ef->textbufinfo, size_t(n) * sizeof(CharInfo));
  if (cu->pos > cu->len) {
    cu->pos = cu->len;
  }
  if (cu->pos < 0) {
    cu->pos = 0;
  }
  // New characters take the format of the one left of the cursor, or of the first one at the
  // start. A stored cursor of 9 in a text of 5 is cut to 5 and reads record 4.
  cu->curinfo = ef->textbufinfo[cu->pos ? cu->pos - 1 : 0];
  text_edit_string_update(cu);
  return 1;
}

// Writes the edited text and formats back in their stored form. The string has to be rebuilt
// before the length is replaced, since the rebuild places the terminator by the character count.
void ED_text_edit_load(Object *ob)
{
  Curve *cu = text_curve(ob);
  if (!cu) {
    return;
  }
  EditFont *ef = cu->editfont;
  mem_free_null(ef->oldstr);
  mem_free_null(ef->oldstrinfo);
  ef->oldstr = nullptr;
  ef->oldstrinfo = nullptr;
  text_edit_string_update(cu);
  const int characters = std::clamp<int>(cu->len, 0, TEXT_MAX_CHARS);
  /* The stored length is 16 bits: a text of many multi-byte characters is counted up to that. */
  const size_t bytes = cu->str ? std::strlen(cu->str) : 0;
  // The unit changes here from characters to bytes, so cu->len no longer indexes textbuf. One
  // character of two bytes gives a length of 2 and, below, 2 + 4 = 6 format records.
  cu->len = short(std::min<size_t>(bytes, SHRT_MAX));
  /* A format record for every byte the length counts, as saving writes that many (the
   * characters' own come first). */
  mem_free_null(cu->strinfo);
  cu->strinfo =
      MEM_calloc_array<CharInfo>(size_t(std::max<int>(cu->len, characters)) + 4, "texteditinfo");
  if (cu->strinfo) {
    std::memcpy(cu->strinfo, ef->textbufinfo, size_t(characters) * sizeof(CharInfo));
  }
  mem_free_null(cu->selboxes);
  cu->selboxes = nullptr;
}

// Brings the string and formats up to date without ending the edit: cu->len stays in characters
// and the entry copies are kept.
void ED_text_edit_flush(Object *ob)
{
  Curve *cu = text_curve(ob);
  if (!cu) {
    return;
  }
  text_edit_string_update(cu);
  const int characters = std::clamp<int>(cu->len, 0, TEXT_MAX_CHARS);
  const size_t bytes = cu->str ? std::strlen(cu->str) : 0;
  const size_t records = std::max<size_t>(size_t(characters), bytes) + 4;
  // The existing block is reused while it is large enough, so repeated flushes of a text that does
  // not grow need no new format array.
  if (cu->strinfo && MEM_block_length(cu->strinfo) >= records * sizeof(CharInfo)) {
    std::memcpy(cu->strinfo, cu->editfont->textbufinfo, size_t(characters) * sizeof(CharInfo));
    return;
  }
  mem_free_null(cu->strinfo);
  cu->strinfo = MEM_calloc_array<CharInfo>(records, "texteditinfo");
  if (cu->strinfo) {
    std::memcpy(cu->strinfo, cu->editfont->textbufinfo, size_t(characters) * sizeof(CharInfo));
  }
}

void ED_text_edit_free(Object *ob)
{
  if (!ob || ob->type != OB_TEXT || !ob->data) {
    return;
  }
  Curve *cu = static_cast<Curve *>(ob->data);
  editfont_free(cu->editfont);
  cu->editfont = nullptr;
}

// Inserts one character at the cursor and returns 1, or 0 with nothing changed when the text is
// full. The selection is untouched, so a caller that replaces it calls text_edit_selection_kill
// afterwards.
int text_edit_insert_char(Object *ob, unsigned int c)
{
  Curve *cu = text_curve(ob);
  if (!cu || cu->len > TEXT_MAX_CHARS - 2) {
    return 0;
  }
  EditFont *ef = cu->editfont;
  const int len = cu->len, pos = cu->pos;
  // The extra unit carries the terminator along. With length 5 and cursor 2, four units move from
  // index 2 to index 3.
  std::memmove(ef->textbuf + pos + 1, ef->textbuf + pos, size_t(len - pos + 1) * sizeof(qke_wchar));
  std::memmove(ef->textbufinfo + pos + 1, ef->textbufinfo + pos,
               size_t(len - pos + 1) * sizeof(CharInfo));
  ef->textbuf[pos] = static_cast<unsigned short>(c);
  // The format follows the current one, except that kerning starts at zero and the material is the
  // object's active slot.
  CharInfo info = cu->curinfo;
  info.kern = 0;
  info.mat_nr = short(ob->actcol > 0 ? ob->actcol : 0);
  ef->textbufinfo[pos] = info;
  cu->len++;
  cu->pos++;
  ef->textbuf[cu->len] = 0;
  text_edit_string_update(cu);
  return 1;
}

// Removes the selected characters and returns the selection's direction, 0 if there was none. The
// argument "inserted" is 1 when a character has just been put in at the cursor. The string is not
// rebuilt here, so callers must refresh.
int text_edit_selection_kill(Object *ob, int inserted)
{
  Curve *cu = text_curve(ob);
  int first = 0, last = 0;
  const int direction = cu ? QKE_text_object_selection_range(ob, &first, &last) : 0;
  if (!direction) {
    return 0;
  }
  if (cu->pos >= first) {
    cu->pos = short(first + inserted);
  }
  // With direction -1 the new character went in ahead of the selection and pushed it along by one.
  // Replacing "el" in "hello" with X gives "hXello", so the range 1..2 becomes 2..3 and "hXlo"
  // remains.
  if (direction == -1 && inserted) {
    first++;
    last++;
  }
  first = std::max(first, 0);
  last = std::min(last, cu->len - 1);
  if (last >= first) {
    EditFont *ef = cu->editfont;
    // Counts the characters behind the range plus the terminator, so the shortened text stays
    // terminated.
    const size_t tail = size_t(cu->len - last);
    std::memmove(ef->textbuf + first, ef->textbuf + last + 1, tail * sizeof(qke_wchar));
    std::memmove(ef->textbufinfo + first, ef->textbufinfo + last + 1, tail * sizeof(CharInfo));
    cu->len = short(cu->len - (last - first + 1));
  }
  cu->pos = short(std::clamp<int>(cu->pos, 0, cu->len));
  cu->selstart = cu->selend = 0;
  return direction;
}

// To be called after a change to the buffer or cursor. It takes the current format from the
// character left of the cursor, so the next insertion continues that format.
void text_edit_update(Object *ob, bContext *C, Scene *scene, int update, int mode)
{
  Curve *cu = text_curve(ob);
  if (!cu) {
    return;
  }
  EditFont *ef = cu->editfont;
  cu->curinfo = ef->textbufinfo[cu->pos ? cu->pos - 1 : 0];
  if (ob->totcol > 0) {
    ob->actcol = cu->curinfo.mat_nr;
  }
  text_edit_string_update(cu);
  // The returned table is not needed here; the layout is run for its effect under the given mode,
  // and the block must still be freed.
  if (CharTrans *chartrans = QKE_text_object_layout(scene, ob, mode)) {
    MEM_free_block(chartrans);
  }
  if (update) {
    DAG_tag_id_and_flush(&cu->id, 2);
  }
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, cu);
}

// Returns the position just behind the next separator, or the end of the text. In "ab cd", 0 leads
// to 3 and 3 leads to 5.
int text_word_next(const Curve *cu, int pos)
{
  const char *str = cu->str ? cu->str : "";
  const int bytes = int(std::strlen(str));
  int i = std::clamp(pos, 0, bytes);
  while (!word_separator(str[i])) {
    i++;
  }
  return str[i] == 0 ? i : i + 1;
}

int text_word_previous(const Curve *cu, int pos)
{
  if (pos <= 0) {
    return 0;
  }
  const char *str = cu->str ? cu->str : "";
  const int bytes = int(std::strlen(str));
  // Starting two back skips the character right before the cursor, so a cursor at the start of a
  // word moves on to the previous one. In "ab cd", 5 leads to 3 and 3 leads to 0.
  int i = std::min(pos - 2, bytes);
  while (i >= 0 && !word_separator(str[i])) {
    i--;
  }
  return i + 1;
}

namespace
{

// The two lists run in parallel: codes[i] is the result for typed[i], so both must have the same
// length and order.
struct AccentPair {
  char before;
  const char *typed;
  const unsigned char *codes;
};

/* For each character before the cursor: the second characters and what each pair makes. */
const unsigned char A_codes[] = {196, 193, 194, 192, 198, 197, 195};
const unsigned char C_codes[] = {199};
const unsigned char E_codes[] = {203, 201, 202, 200};
const unsigned char I_codes[] = {207, 205, 206, 204};
const unsigned char N_codes[] = {209};
const unsigned char O_codes[] = {214, 211, 216, 212, 210, 141, 213};
const unsigned char U_codes[] = {220, 218, 219, 217};
const unsigned char Y_codes[] = {221};
const unsigned char a_codes[] = {228, 225, 170, 226, 224, 230, 229, 227};
const unsigned char c_codes[] = {231, 162};
const unsigned char e_codes[] = {235, 233, 234, 232};
const unsigned char i_codes[] = {239, 237, 238, 236};
const unsigned char n_codes[] = {241};
const unsigned char o_codes[] = {246, 243, 186, 248, 244, 242, 143, 245};
const unsigned char s_codes[] = {167};
const unsigned char u_codes[] = {252, 250, 251, 249};
const unsigned char y_codes[] = {253, 255};
const unsigned char hyphen_codes[] = {247, 135, 177};
const unsigned char plus_codes[] = {177};
const unsigned char colon_codes[] = {247};
const unsigned char equals_codes[] = {136};
const unsigned char bar_codes[] = {135, 136};
const unsigned char one_codes[] = {189, 188};
const unsigned char three_codes[] = {190};

// Each first character has a single row, because the search stops at the first match; further
// combinations belong in the existing row.
const AccentPair accent_pairs[] = {
    {'A', "\"'^`eo~", A_codes}, {'C', ",", C_codes},        {'E', "\"'^`", E_codes},
    {'I', "\"'^`", I_codes},    {'N', "~", N_codes},        {'O', "\"'/^`e~", O_codes},
    {'U', "\"'^`", U_codes},    {'Y', "'", Y_codes},        {'a', "\"'-^`eo~", a_codes},
    {'c', ",|", c_codes},       {'e', "\"'^`", e_codes},    {'i', "\"'^`", i_codes},
    {'n', "~", n_codes},        {'o', "\"'-/^`e~", o_codes}, {'s', "s", s_codes},
    {'u', "\"'^`", u_codes},    {'y', "'\"", y_codes},      {'-', ":|+", hyphen_codes},
    {'+', "-", plus_codes},     {':', "-", colon_codes},    {'=', "|", equals_codes},
    {'|', "-=", bar_codes},     {'1', "24", one_codes},     {'3', "4", three_codes},
};

} // namespace

// Returns the combined character, or "before" unchanged when the two do not combine. For 'A'
// followed by an apostrophe, the match at index 1 of the row gives 193.
unsigned int text_accent_compose(unsigned int before, unsigned int typed)
{
  // A typed 0 must be turned away, since strchr would match the list's terminator and the index
  // would run past the codes.
  if (before > 127 || typed == 0 || typed > 127) {
    return before;
  }
  for (const AccentPair &pair : accent_pairs) {
    if (static_cast<unsigned char>(pair.before) != before) {
      continue;
    }
    if (const char *at = std::strchr(pair.typed, int(typed))) {
      return pair.codes[at - pair.typed];
    }
    return before;
  }
  return before;
}

/* ---- Undo ---- */

namespace
{

/* pos, len, len + 1 characters, then len character infos. */
constexpr size_t TEXT_UNDO_SIZE = 327704;

} // namespace

void *text_undo_get_data(bContext *C)
{
  Object *obedit = CTX_get_edit_object(C);
  return text_curve(obedit);
}

// Packs the state without gaps. For 5 characters the header takes 4 bytes and the 6 units 12, so
// the formats begin at byte 16.
void *text_undo_from_edit(void *data)
{
  Curve *cu = static_cast<Curve *>(data);
  EditFont *ef = cu->editfont;
  if (!ef) {
    return nullptr;
  }
  char *undo = static_cast<char *>(MEM_alloc_block_zeroed(TEXT_UNDO_SIZE, "string undo"));
  if (!undo) {
    return nullptr;
  }
  const short header[2] = {cu->pos, cu->len};
  std::memcpy(undo, header, sizeof(header));
  const size_t chars = size_t(cu->len + 1) * sizeof(qke_wchar);
  std::memcpy(undo + sizeof(header), ef->textbuf, chars);
  std::memcpy(undo + sizeof(header) + chars, ef->textbufinfo, size_t(cu->len) * sizeof(CharInfo));
  return undo;
}

// Reads the block in the layout text_undo_from_edit wrote, where the position of the formats
// depends on the stored length. The selection is not part of a step, so it is cleared.
int text_undo_to_edit(void *undo_data, void *data)
{
  const char *undo = static_cast<const char *>(undo_data);
  Curve *cu = static_cast<Curve *>(data);
  EditFont *ef = cu->editfont;
  if (!undo || !ef) {
    return 1;
  }
  short header[2];
  std::memcpy(header, undo, sizeof(header));
  const int len = std::clamp<int>(header[1], 0, TEXT_MAX_CHARS);
  cu->pos = short(std::clamp<int>(header[0], 0, len));
  cu->len = short(len);
  const size_t chars = size_t(len + 1) * sizeof(qke_wchar);
  std::memcpy(ef->textbuf, undo + sizeof(header), chars);
  std::memcpy(ef->textbufinfo, undo + sizeof(header) + chars, size_t(len) * sizeof(CharInfo));
  cu->selstart = cu->selend = 0;
  text_edit_string_update(cu);
  return 1;
}

void text_undo_free(void *undo_data)
{
  mem_free_null(undo_data);
}

void ED_text_undo_push(bContext *C, const char *name)
{
  ED_editmode_undo_push(C, name, text_undo_get_data, text_undo_free, text_undo_to_edit,
                        text_undo_from_edit, nullptr);
}
