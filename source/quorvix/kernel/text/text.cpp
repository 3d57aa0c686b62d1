/* Text data blocks: creation, files, copy, free and unlink; lines; extraction; the character
 * tests and the automatic indentation level. */

#include "QKE_text.h"
#include "HOOK_registry.h"

#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_idtype.h"
#include "QKE_main.h"
#include "QKE_report.h"
#include "QKE_text_undo.h"
#include "text_intern.h"

#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_path.h"
#include "QVI_string_utf8.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Keeps each text as a doubly linked list of lines, every line owning a zero-terminated byte
// string and its length, and moves that content between files, memory blocks and the data block
// lists. Loading and reloading first read and split the whole file into a detached list and only
// then touch a Text, so a failed read leaves an existing text as it was. The pairs curl/curc and
// sell/selc mark the two ends of the selection, and code that replaces the lines must point them
// into the new list. References held by other modules are cleared through the hooks, each of which
// may be unset.
QKE_TextHooks QKE_text_hooks = {};
HOOK_TABLE_BEGIN(QKE_TextHooks, QKE_text_hooks)
  HOOK_SLOT(compiled_free)
  HOOK_SLOT(controllers_clear_text)
  HOOK_SLOT(constraints_clear_text)
  HOOK_SLOT(pose_constraints_clear_text)
  HOOK_SLOT(space_clear_text)
HOOK_TABLE_END(QKE_text_hooks)

/* UserDef.flag: a typed tab stays a tab. */
constexpr int QKE_USER_TXT_TABS_AS_TABS = 0x2000000;

// The preference is the inverse of the text flag: with the bit set, a text gets no
// TXT_TABSTOSPACES. Only creation and loading ask for it; reload and copy keep the flag the text
// already has.
static int qke_text_default_flags(void)
{
  return (QKE_userdef.flag & QKE_USER_TXT_TABS_AS_TABS) ? 0 : TXT_TABSTOSPACES;
}

/* Lines. */

char *qke_text_string_n(const char *text, int n)
{
  if (n < 0) {
    n = 0;
  }
  // Widened before the addition, so that n at INT_MAX does not overflow.
  char *string = static_cast<char *>(MEM_alloc_block(size_t(n) + 1, "textline_string"));
  if (!string) {
    return nullptr;
  }
  // With n at 0 the source is not touched and may be null. memcpy carries zero bytes across, where
  // a string copy would stop at the first.
  if (n > 0) {
    std::memcpy(string, text, size_t(n));
  }
  string[n] = '\0';
  return string;
}

/* A detached line holding exactly n bytes of bytes (which may hold zeros). */
static TextLine *qke_text_line_from_bytes(const char *bytes, int n)
{
  TextLine *line = MEM_calloc_struct<TextLine>("textline");
  if (!line) {
    return nullptr;
  }
  line->line = qke_text_string_n(bytes, n);
  // A line without its string is of no use to callers, so they get either both blocks or null.
  if (!line->line) {
    MEM_free_block(line);
    return nullptr;
  }
  line->len = n < 0 ? 0 : n;
  return line;
}

TextLine *QKE_text_line_new(const char *text)
{
  if (!text) {
    text = "";
  }
  const size_t len = std::strlen(text);
  // Lengths are kept in an int, so a longer string is refused instead of being narrowed to a wrong
  // number.
  if (len > size_t(INT_MAX) - 1) {
    return nullptr;
  }
  return qke_text_line_from_bytes(text, int(len));
}

// The text need not be terminated: strnlen stops at a zero byte or after n bytes. "abc" with n 10
// gives three bytes, with n 2 it gives "ab"; a null text gives an empty line.
TextLine *QKE_text_line_new_n(const char *text, int n)
{
  if (!text || n < 0) {
    n = 0;
  }
  const int len = n > 0 ? int(strnlen(text, size_t(n))) : 0;
  return qke_text_line_from_bytes(text, len);
}

// Does not unlink the line from its neighbours. The caller must have taken it out of its list
// already, or be dropping the whole list.
void QKE_text_line_free(TextLine *line)
{
  if (!line) {
    return;
  }
  /* The line does not say whose it is: wrappers of any block are looked at. */
  QKE_id_data_block_freed(nullptr, line);
  if (line->line) {
    MEM_free_block(line->line);
  }
  if (line->format) {
    MEM_free_block(line->format);
  }
  MEM_free_block(line);
}

// Takes over string, which must be a guarded block because it is later released with
// MEM_free_block. It must not be the line's current block, since that one is freed first. The
// format data goes too, as it was made for the old bytes. When either argument is null nothing
// changes and the caller still owns string.
void QKE_text_line_set_string(TextLine *line, char *string)
{
  if (!line || !string) {
    return;
  }
  if (line->line) {
    MEM_free_block(line->line);
  }
  if (line->format) {
    MEM_free_block(line->format);
    line->format = nullptr;
  }
  line->line = string;
  line->len = int(std::strlen(string));
}

// Compacts the line in place, dropping bytes below 32 other than tab; kept never overtakes i, so
// no unread byte is overwritten. "a\r\tb" with length 4 becomes "a\tb" with length 3.
void QKE_text_line_cleanup(TextLine *line)
{
  if (!line || !line->line) {
    return;
  }
  int kept = 0;
  for (int i = 0; i < line->len; i++) {
    // As signed chars the bytes of multi-byte UTF-8 characters would be negative, compare below 32
    // and be dropped.
    const unsigned char c = static_cast<unsigned char>(line->line[i]);
    if (c >= 32 || c == '\t') {
      line->line[kept++] = char(c);
    }
  }
  if (kept == line->len) {
    return;
  }
  line->line[kept] = '\0';
  line->len = kept;
  /* Keep the text block at exactly len + 1 bytes; the shorter in-place text serves when there
   * is no memory for that. */
  char *exact = qke_text_string_n(line->line, kept);
  if (exact) {
    MEM_free_block(line->line);
    line->line = exact;
  }
}

// Signed distance in lines: from the second line to the fifth it is 3, the other way round -3.
// Zero stands both for the same line and for lines that are not linked, so a caller that must tell
// these apart compares the pointers itself.
int QKE_text_line_span(const TextLine *from, const TextLine *to)
{
  if (!from || !to || from == to) {
    return 0;
  }
  /* Both directions at once, so a nearby line is found in steps proportional to its distance. */
  const TextLine *forward = from, *backward = from;
  int steps = 0;
  while (forward || backward) {
    steps++;
    if (forward) {
      forward = forward->next;
      if (forward == to) {
        return steps;
      }
    }
    if (backward) {
      backward = backward->prev;
      if (backward == to) {
        return -steps;
      }
    }
  }
  return 0;
}

// The first line has index 0, but so does a null line or one that is not in this text.
int qke_text_line_index(const Text *text, const TextLine *line)
{
  return QKE_text_line_span(static_cast<const TextLine *>(text->lines.first), line);
}

// Clamps instead of failing: a negative index gives the first line, one past the end gives the
// last. Null comes back only for an empty list.
TextLine *qke_text_line_at(const Text *text, int index)
{
  TextLine *line = static_cast<TextLine *>(text->lines.first);
  while (line && line->next && index > 0) {
    line = line->next;
    index--;
  }
  return line;
}

static void qke_text_free_lines(ListBase *lines)
{
  TextLine *line = static_cast<TextLine *>(lines->first);
  while (line) {
    // Read before the line is freed, as the link lives inside it.
    TextLine *next = line->next;
    QKE_text_line_free(line);
    line = next;
  }
  lines->first = lines->last = nullptr;
}

/* Files. */

/* The whole file at path in a new guarded block (with a terminator behind its *length bytes) and
 * its modification time. Null when it cannot be opened or read (a folder cannot), or is larger
 * than a text can index, with errno saying why. Only a regular file is read: opening a pipe waits
 * for a writer that may never come, and a device such as /dev/zero never ends. */
static char *qke_text_read_file(const char *path, int *length, double *mtime)
{
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd == -1) {
    return nullptr;
  }
  struct stat st;
  // Asking the descriptor and not the path makes the file that is checked the same one that is
  // read, even if the path is replaced in between.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int failure = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    close(fd);
    errno = failure;
    return nullptr;
  }
  FILE *file = fdopen(fd, "r");
  // Until fdopen succeeds the descriptor has to be closed by hand; afterwards fclose closes both.
  // errno is restored after close, which may overwrite it.
  if (!file) {
    const int failure = errno;
    close(fd);
    errno = failure;
    return nullptr;
  }
  /* Read until the end rather than trusting the size: a shorter read uses the bytes read. */
  size_t capacity = st.st_size > 0 ? size_t(st.st_size) + 1 : 4096;
  size_t used = 0;
  char *buf = static_cast<char *>(MEM_alloc_block(capacity, "text file"));
  bool ok = buf != nullptr;
  int failure = ok ? 0 : ENOMEM;
  while (ok) {
    // The last byte of the block is reserved for the terminator. A file of 10 bytes gets a
    // capacity of 11, the first fread fills 10, and this test then finds the end of the file
    // without growing the block.
    if (used + 1 >= capacity) {
      /* Full: grow only when the file really goes on. */
      const int c = std::fgetc(file);
      if (c == EOF) {
        ok = !std::ferror(file);
        failure = errno;
        break;
      }
      // The byte read as a probe goes back, so the next fread delivers it into the grown block.
      std::ungetc(c, file);
      if (capacity > size_t(INT_MAX)) {
        ok = false;
        failure = EFBIG;
        break;
      }
      char *grown = static_cast<char *>(MEM_reallocate_block(buf, capacity * 2));
      if (!grown) {
        ok = false;
        failure = ENOMEM;
        break;
      }
      buf = grown;
      capacity *= 2;
    }
    const size_t wanted = capacity - 1 - used;
    const size_t got = std::fread(buf + used, 1, wanted, file);
    used += got;
    // A short read means either the end of the file or an error, and only ferror tells which.
    if (got < wanted) {
      ok = !std::ferror(file);
      failure = errno;
      break;
    }
  }
  std::fclose(file);
  // The last doubling can take the capacity beyond INT_MAX, so the number of bytes read is checked
  // as well before it is narrowed to int.
  if (!ok || used > size_t(INT_MAX)) {
    failure = ok ? EFBIG : failure;
    if (buf) {
      MEM_free_block(buf);
    }
    errno = failure;
    return nullptr;
  }
  buf[used] = '\0';
  *length = int(used);
  *mtime = double(st.st_mtime);
  return buf;
}

/* Drops the control bytes other than tab and carriage return: a file's CR LF or lone CR must
 * come back as it was when the text is saved. */
static void qke_text_line_cleanup_loaded(TextLine *line)
{
  int kept = 0;
  for (int i = 0; i < line->len; i++) {
    const unsigned char c = static_cast<unsigned char>(line->line[i]);
    if (c >= 32 || c == '\t' || c == '\r') {
      line->line[kept++] = char(c);
    }
  }
  // Unlike QKE_text_line_cleanup this leaves the block at its first size; only the terminator and
  // len move.
  line->line[kept] = '\0';
  line->len = kept;
}

/* Splits the bytes into cleaned lines: every '\n' ends a line; bytes after the last one, or an
 * empty input, make a final line. False on no memory (lines left empty). */
static bool qke_text_lines_from_buffer(ListBase *lines, const char *buf, int length, int *count)
{
  lines->first = lines->last = nullptr;
  *count = 0;
  int start = 0;
  // Runs one step past the last byte, so that the unfinished tail goes through the same body.
  // "a\nb" gives "a" at i = 1 and "b" at i = 3. "a\n" gives just "a", since start has reached
  // length and count is 1; an empty input gives one empty line.
  for (int i = 0; i <= length; i++) {
    const bool line_end = i < length && buf[i] == '\n';
    const bool final_line = i == length && (start < length || *count == 0);
    if (!line_end && !final_line) {
      continue;
    }
    TextLine *line = qke_text_line_from_bytes(buf + start, i - start);
    if (!line) {
      qke_text_free_lines(lines);
      *count = 0;
      return false;
    }
    qke_text_line_cleanup_loaded(line);
    QVI_list_push_back(lines, line);
    (*count)++;
    start = i + 1;
  }
  return true;
}

// Zero bytes have a result of their own because errno has no fitting code for them, and the loader
// words that message itself.
enum qke_TextReadResult { QKE_TEXT_READ_OK, QKE_TEXT_READ_FAILED, QKE_TEXT_READ_ZERO_BYTE };

/* Reads path into lines; *final_newline tells whether the file ended with a line feed (the
 * split drops that last empty line). A file holding a zero byte is not a text: it is refused
 * rather than loaded with its bytes silently dropped. */
static qke_TextReadResult qke_text_read_lines(const char *path, ListBase *lines, int *count,
                                              double *mtime, bool *final_newline)
{
  int length = 0;
  char *buf = qke_text_read_file(path, &length, mtime);
  if (!buf) {
    return QKE_TEXT_READ_FAILED;
  }
  if (std::memchr(buf, '\0', size_t(length))) {
    MEM_free_block(buf);
    return QKE_TEXT_READ_ZERO_BYTE;
  }
  *final_newline = length > 0 && buf[length - 1] == '\n';
  const bool ok = qke_text_lines_from_buffer(lines, buf, length, count);
  MEM_free_block(buf);
  // The loader builds its message from errno, which the split does not set.
  if (!ok) {
    errno = ENOMEM;
  }
  return ok ? QKE_TEXT_READ_OK : QKE_TEXT_READ_FAILED;
}

// The lines alone cannot show this: "a" and "a\n" both split into the single line "a".
static void qke_text_final_newline_set(Text *text, bool final_newline)
{
  if (final_newline) {
    text->flags |= TXT_FINAL_NEWLINE;
  }
  else {
    text->flags &= ~TXT_FINAL_NEWLINE;
  }
}

// Moves ownership by copying the list head, so the caller must not free its list afterwards. Lines
// the text already had are not freed here; reload does that first. Both selection ends go to the
// start, as they could still point at old lines.
static void qke_text_take_lines(Text *text, ListBase *lines, int count)
{
  text->lines = *lines;
  text->nlines = count;
  text->curl = text->sell = static_cast<TextLine *>(text->lines.first);
  text->curc = text->selc = 0;
}

static char *qke_text_name_dup(const char *path)
{
  const size_t len = std::strlen(path);
  char *name = static_cast<char *>(MEM_alloc_block(len + 1, "text_name"));
  if (name) {
    std::memcpy(name, path, len + 1);
  }
  return name;
}

// The hook receives the text while compiled is still set, so it has to run before the pointer is
// cleared.
static void qke_text_drop_compiled(Text *text)
{
  if (text->compiled && QKE_text_hooks.compiled_free) {
    QKE_text_hooks.compiled_free(text);
  }
  text->compiled = nullptr;
}

/* Data blocks. */

Text *QKE_text_add_empty(const char *name)
{
  Main *main = QKE_globals.main;
  if (!main) {
    return nullptr;
  }
  Text *text = reinterpret_cast<Text *>(QKE_id_create_in_list(&main->texts, ID_TX, name));
  if (!text) {
    return nullptr;
  }
  // Nothing on disk backs a new text, so it starts as changed and memory-only; a loaded text gets
  // neither flag.
  text->flags = TXT_ISDIRTY | TXT_ISMEM | qke_text_default_flags();
  TextLine *line = QKE_text_line_new("");
  if (line) {
    QVI_list_push_back(&text->lines, line);
  }
  // The text passes its own list, which stays as it is; the call serves to set the line count and
  // the selection ends.
  qke_text_take_lines(text, &text->lines, 1);
  QKE_text_undo_init(text);
  return text;
}

Text *QKE_text_load(const char *path, const char *relbase)
{
  return QKE_text_load_reported(path, relbase, nullptr);
}

Text *QKE_text_load_reported(const char *path, const char *relbase, ReportList *reports)
{
  Main *main = QKE_globals.main;
  if (!main || !path) {
    return nullptr;
  }
  char absolute[QVI_PATH_MAX];
  // Leaves room for the terminator, so the strcpy below cannot run past absolute.
  const bool fits = std::strlen(path) < QVI_PATH_MAX;
  if (fits) {
    std::strcpy(absolute, path);
  }
  // The message names path and not absolute, because absolute is not filled when the path does not
  // fit.
  if (!fits || (relbase && QVI_path_make_absolute(absolute, relbase) < 0)) {
    QKE_report_list_add_formatted(reports, RPT_ERROR, "Cannot open \"%s\": %s", path,
                                  std::strerror(ENAMETOOLONG));
    return nullptr;
  }
  ListBase lines;
  int count = 0;
  double mtime = 0.0;
  bool final_newline = false;
  // Reading comes before the data block is created, so a file that cannot be read leaves no empty
  // text in the main list.
  const qke_TextReadResult read =
      qke_text_read_lines(absolute, &lines, &count, &mtime, &final_newline);
  if (read == QKE_TEXT_READ_ZERO_BYTE) {
    QKE_report_list_add_formatted(reports, RPT_ERROR,
                                  "Cannot open \"%s\": it holds zero bytes and is no text", path);
  }
  else if (read == QKE_TEXT_READ_FAILED) {
    // ENODEV is the code qke_text_read_file sets for pipes and devices, and the system's wording
    // for it would tell the user little.
    QKE_report_list_add_formatted(reports, RPT_ERROR, "Cannot open \"%s\": %s", path,
                                  errno == ENODEV ? "not a regular file" : std::strerror(errno));
  }
  if (read != QKE_TEXT_READ_OK) {
    return nullptr;
  }
  // The data block is named after the last path part, "/tmp/a.py" giving "a.py", while text->name
  // keeps the path as it was passed in.
  const char *separator = QVI_path_last_separator(absolute);
  const char *file_part = separator ? separator + 1 : absolute;
  Text *text = reinterpret_cast<Text *>(QKE_id_create_in_list(&main->texts, ID_TX, file_part));
  char *name = text ? qke_text_name_dup(path) : nullptr;
  // A null name covers both failures, no data block and no memory for the name. The lines have not
  // been handed over yet, so they are freed here.
  if (!name) {
    qke_text_free_lines(&lines);
    if (text) {
      QKE_id_free_from_list(&main->texts, &text->id);
    }
    return nullptr;
  }
  text->name = name;
  text->flags = qke_text_default_flags();
  qke_text_final_newline_set(text, final_newline);
  qke_text_take_lines(text, &lines, count);
  text->mtime = mtime;
  QKE_text_undo_init(text);
  return text;
}

/* The text's file name made absolute against the current document; false without a usable
 * name. */
static bool qke_text_absolute_name(const Text *text, char absolute[QVI_PATH_MAX])
{
  if (!text || !text->name || std::strlen(text->name) >= QVI_PATH_MAX) {
    return false;
  }
  std::strcpy(absolute, text->name);
  // Resolved anew on every call, so a relative name follows the document path of the moment.
  return QVI_path_make_absolute(absolute, QKE_globals.document_path) >= 0;
}

// Returns 1 when the content was replaced, and 0 with the text untouched when it has no usable
// name or the file cannot be read.
int QKE_text_reload(Text *text)
{
  char absolute[QVI_PATH_MAX];
  if (!qke_text_absolute_name(text, absolute)) {
    return 0;
  }
  ListBase lines;
  int count = 0;
  double mtime = 0.0;
  bool final_newline = false;
  if (qke_text_read_lines(absolute, &lines, &count, &mtime, &final_newline) !=
      QKE_TEXT_READ_OK) {
    return 0;
  }
  // Safe to drop only now that the new lines are complete. Pointers to the old lines held
  // elsewhere end here.
  qke_text_free_lines(&text->lines);
  qke_text_take_lines(text, &lines, count);
  qke_text_final_newline_set(text, final_newline);
  text->mtime = mtime;
  /* The content changed under the compiled form. */
  qke_text_drop_compiled(text);
  QKE_text_undo_init(text);
  return 1;
}

// Gives 0 for an unchanged file or a text without a usable name, 1 for a file newer than the
// stored time, 2 when the file cannot be examined, for instance because it is gone, and -1 when
// the path is no regular file.
int QKE_text_file_modified(const Text *text)
{
  char absolute[QVI_PATH_MAX];
  if (!qke_text_absolute_name(text, absolute)) {
    return 0;
  }
  struct stat st;
  if (stat(absolute, &st) != 0) {
    return 2;
  }
  if (!S_ISREG(st.st_mode)) {
    return -1;
  }
  return double(st.st_mtime) > text->mtime ? 1 : 0;
}

Text *QKE_text_copy(Text *text)
{
  if (!text) {
    return nullptr;
  }
  Text *copy = reinterpret_cast<Text *>(QKE_id_copy_generic(&text->id));
  if (!copy) {
    return nullptr;
  }
  /* The byte copy shares every pointer with the source; none of them may survive. */
  copy->name = nullptr;
  // Emptying the list heads matters most: appending the duplicates to the shared list would link
  // them into the source text.
  copy->lines.first = copy->lines.last = nullptr;
  copy->curl = copy->sell = nullptr;
  copy->markers.first = copy->markers.last = nullptr;
  copy->undo_buf = nullptr;
  copy->compiled = nullptr;

  if (text->name) {
    copy->name = qke_text_name_dup(text->name);
  }
  copy->flags = text->flags | TXT_ISDIRTY;
  for (TextLine *line = static_cast<TextLine *>(text->lines.first); line; line = line->next) {
    // Copied by length and not as a string, so zero bytes inside a line survive. The format data
    // is not carried over.
    TextLine *dup =
        qke_text_line_from_bytes(line->line ? line->line : "", line->line ? line->len : 0);
    if (!dup) {
      break;
    }
    QVI_list_push_back(&copy->lines, dup);
  }
  copy->curl = copy->sell = static_cast<TextLine *>(copy->lines.first);
  copy->curc = copy->selc = 0;
  QKE_text_undo_init(copy);
  // Gives the copy an empty line, with both selection ends on it, if no line was copied.
  QKE_text_clean(copy);
  return copy;
}

// Releases what the text owns but not the Text itself, which belongs to the data block code. Freed
// pointers are reset so that none is left dangling.
void QKE_text_free(Text *text)
{
  if (!text) {
    return;
  }
  qke_text_free_lines(&text->lines);
  QVI_list_free_links(&text->markers);
  if (text->name) {
    MEM_free_block(text->name);
    text->name = nullptr;
  }
  if (text->undo_buf) {
    MEM_free_block(text->undo_buf);
    text->undo_buf = nullptr;
  }
  text->undo_pos = -1;
  text->undo_len = 0;
  text->curl = text->sell = nullptr;
  qke_text_drop_compiled(text);
}

// Clears the pointers that scenes, objects and text editors hold to this text. It does not free
// the text, so it belongs before the freeing, while the hooks can still compare against a valid
// pointer.
void QKE_text_unlink(Main *main, Text *text)
{
  if (!main || !text) {
    return;
  }
  for (Scene *scene = static_cast<Scene *>(main->scenes.first); scene;
       scene = static_cast<Scene *>(scene->id.next)) {
    if (scene->gm.dome.warptext == text) {
      scene->gm.dome.warptext = nullptr;
    }
    if (scene->r.dometext == text) {
      scene->r.dometext = nullptr;
    }
  }
  for (Object *ob = static_cast<Object *>(main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    if (QKE_text_hooks.controllers_clear_text) {
      QKE_text_hooks.controllers_clear_text(ob, text);
    }
    // Collects the answers of both constraint hooks, so an object is tagged at most once, and only
    // if one of them reported a script constraint.
    int has_script_constraint = 0;
    if (QKE_text_hooks.constraints_clear_text) {
      has_script_constraint |= QKE_text_hooks.constraints_clear_text(&ob->constraints, text);
    }
    if (ob->type == OB_ARMATURE && ob->pose && QKE_text_hooks.pose_constraints_clear_text) {
      has_script_constraint |= QKE_text_hooks.pose_constraints_clear_text(ob->pose, text);
    }
    if (has_script_constraint) {
      DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
    }
  }
  for (bScreen *screen = static_cast<bScreen *>(main->screens.first); screen;
       screen = static_cast<bScreen *>(screen->id.next)) {
    for (ScrArea *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
      for (SpaceLink *space = static_cast<SpaceLink *>(area->spacedata.first); space;
           space = space->next) {
        // The whole list of spaces is walked, so a text editor that is not the first space of its
        // area lets go of the text too.
        if (space->spacetype == SPACE_TEXT && QKE_text_hooks.space_clear_text) {
          QKE_text_hooks.space_clear_text(space, text);
        }
      }
    }
  }
  // Set outright and not lowered per reference, since the walks above do not count what they
  // clear.
  text->id.us = 0;
}

// The casts between ID and Text rely on id being the first member of Text.
static void qke_text_free_id(ID *id)
{
  QKE_text_free(reinterpret_cast<Text *>(id));
}

static ID *qke_text_copy_id(ID *id)
{
  return reinterpret_cast<ID *>(QKE_text_copy(reinterpret_cast<Text *>(id)));
}

// Generic data block code reaches the free and copy functions of texts through this table, so it
// has to be filled before such code handles a text.
void QKE_text_idtype_init(void)
{
  QKE_IDTypeOps *ops = QKE_idtype_ops(ID_TX);
  ops->free = qke_text_free_id;
  ops->copy = qke_text_copy_id;
}

/* Consistency. */

void QKE_text_clean(Text *text)
{
  if (!text) {
    return;
  }
  // With only the tail known, it serves as a starting point; the walk along prev below then finds
  // the real head.
  if (!text->lines.first && text->lines.last) {
    text->lines.first = text->lines.last;
  }
  if (!text->lines.first) {
    TextLine *line = QKE_text_line_new("");
    if (!line) {
      return;
    }
    QVI_list_push_back(&text->lines, line);
    text->curl = text->sell = line;
    text->curc = text->selc = 0;
  }
  TextLine *first = static_cast<TextLine *>(text->lines.first);
  while (first->prev) {
    first = first->prev;
  }
  TextLine *last = static_cast<TextLine *>(text->lines.last ? text->lines.last : first);
  while (last->next) {
    last = last->next;
  }
  text->lines.first = first;
  text->lines.last = last;
  // A missing end takes over the line of the other one at column 0; with both missing, both land
  // on the first line. Ends that are set are left alone, whether or not their line is in the list.
  if (!text->curl) {
    text->curl = text->sell ? text->sell : first;
    text->curc = 0;
  }
  if (!text->sell) {
    text->sell = text->curl;
    text->selc = 0;
  }
}

// To be called after a change of content: the compiled form no longer matches it and is dropped
// together with setting the flag.
void QKE_text_make_dirty(Text *text)
{
  if (!text) {
    return;
  }
  text->flags |= TXT_ISDIRTY;
  qke_text_drop_compiled(text);
}

/* Extraction. */

char *QKE_text_to_buffer(const Text *text)
{
  if (!text || !text->curl || !text->sell || !text->lines.first) {
    return nullptr;
  }
  const TextLine *first = static_cast<const TextLine *>(text->lines.first);
  // A single line comes back without a line feed, while with several lines each one ends in it:
  // "a" gives "a", but "a" and "b" give "a\nb\n".
  if (!first->next) {
    return qke_text_string_n(first->line, first->len);
  }
  // Starts at 1 for the terminator. The lines "a" and "b" add 2 each, making 5 bytes.
  size_t total = 1;
  for (const TextLine *line = first; line; line = line->next) {
    total += size_t(line->len) + 1;
  }
  char *buf = static_cast<char *>(MEM_alloc_block(total, "cut buffer"));
  if (!buf) {
    return nullptr;
  }
  size_t at = 0;
  for (const TextLine *line = first; line; line = line->next) {
    std::memcpy(buf + at, line->line, size_t(line->len));
    at += size_t(line->len);
    buf[at++] = '\n';
  }
  buf[at] = '\0';
  return buf;
}

// The number of bytes in the character at column: if a character starts at 3 and the next one at
// 5, the result is 2. At or past the end of the line, or before its start, it is 0.
int qke_text_char_bytes(const TextLine *line, int column)
{
  if (column < 0 || column >= line->len) {
    return 0;
  }
  return QVI_str_utf8_next(line->line, column, line->len) - column;
}

int qke_text_char_start(const TextLine *line, int column)
{
  column = column < 0 ? 0 : (column > line->len ? line->len : column);
  // At the very end there is no byte to look at, so that column is returned as it is.
  return column == line->len ? column : QVI_str_utf8_char_start(line->line, column);
}

char *QKE_text_selection_to_buffer(const Text *text)
{
  if (!text || !text->curl || !text->sell) {
    return nullptr;
  }
  const TextLine *first_line, *last_line;
  int first_col, last_col;
  // The selection may run backwards, so the ends are put in order first. On a single line the span
  // is 0 and the columns decide instead.
  const int span = QKE_text_line_span(text->curl, text->sell);
  if (span > 0 || (span == 0 && text->curl == text->sell && text->curc <= text->selc)) {
    first_line = text->curl, first_col = text->curc;
    last_line = text->sell, last_col = text->selc;
  } else if (span < 0 || text->curl == text->sell) {
    first_line = text->sell, first_col = text->selc;
    last_line = text->curl, last_col = text->curc;
  } else {
    /* The ends are not in one chain: nothing can be said to lie between them. */
    first_line = last_line = text->curl;
    first_col = last_col = text->curc;
  }
  /* Whole characters only: an end set inside one (a document, a script) copies all of it or
   * none, never half of it. */
  first_col = qke_text_char_start(first_line, first_col);
  last_col = qke_text_char_start(last_line, last_col);

  // Counts exactly what is copied below, so the two parts must change together. From column 2 of
  // "hello" over "mid" to column 3 of "world" the result is "llo\nmid\nwor": 1 + 4 + 4 + 3 = 12
  // bytes with the terminator.
  size_t total = 1;
  if (first_line == last_line) {
    total += size_t(last_col - first_col);
  } else {
    total += size_t(first_line->len - first_col) + 1;
    // The span has shown that last_line follows first_line, so the walk meets it before the list
    // ends.
    for (const TextLine *line = first_line->next; line != last_line; line = line->next) {
      total += size_t(line->len) + 1;
    }
    total += size_t(last_col);
  }
  char *buf = static_cast<char *>(MEM_alloc_block(total, "sel buffer"));
  if (!buf) {
    return nullptr;
  }
  size_t at = 0;
  if (first_line == last_line) {
    std::memcpy(buf, first_line->line + first_col, size_t(last_col - first_col));
    at = size_t(last_col - first_col);
  } else {
    std::memcpy(buf, first_line->line + first_col, size_t(first_line->len - first_col));
    at = size_t(first_line->len - first_col);
    buf[at++] = '\n';
    for (const TextLine *line = first_line->next; line != last_line; line = line->next) {
      std::memcpy(buf + at, line->line, size_t(line->len));
      at += size_t(line->len);
      buf[at++] = '\n';
    }
    std::memcpy(buf + at, last_line->line, size_t(last_col));
    at += size_t(last_col);
  }
  buf[at] = '\0';
  return buf;
}

/* Character tests. */

int QKE_text_check_bracket(char c)
{
  // The position in both strings pairs the brackets: '[' gives 2 and ']' gives -2, so a matching
  // pair adds up to 0.
  static const char opening[] = "([{";
  static const char closing[] = ")]}";
  for (int i = 0; i < 3; i++) {
    if (c == opening[i]) {
      return i + 1;
    }
    if (c == closing[i]) {
      return -(i + 1);
    }
  }
  return 0;
}

int QKE_text_check_delimiter(char c)
{
  static const char delimiters[] = "():\"' ~!%^&*-+=[]{};/<>|.#\t,";
  // strchr also finds the terminator of the string, so a zero character would count as a delimiter
  // without the first test.
  return (c != '\0' && std::strchr(delimiters, c)) ? 1 : 0;
}

int QKE_text_check_digit(char c)
{
  return (c >= '0' && c <= '9') ? 1 : 0;
}

// ASCII only: bytes of multi-byte UTF-8 characters give 0. A digit counts at any position, so a
// caller that cares about the first character must test it separately.
int QKE_text_check_identifier(char c)
{
  return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || QKE_text_check_digit(c))
             ? 1
             : 0;
}

int QKE_text_check_whitespace(char c)
{
  // '\r' belongs here because loaded lines keep the one from a CR LF ending.
  return (c == ' ' || c == '\t' || c == '\r' || c == '\n') ? 1 : 0;
}

/* The level of the cursor line's leading tabs, one more after a block opener (a ':' outside
 * brackets and before any comment), one less after each flow word that ends a block. */
int QKE_text_auto_indent_level(const Text *text)
{
  if (!text || !text->curl || !text->curl->line) {
    return 0;
  }
  const char *line = text->curl->line;
  int level = 0;
  while (line[level] == '\t') {
    level++;
  }
  // With the cursor inside the leading tabs, only the tabs before it count, and the rest of the
  // line has no say.
  if (text->curc < level) {
    return text->curc;
  }
  const char *comment = std::strchr(line, '#');
  if (std::strchr(line, ':')) {
    bool opens = false;
    // Without a '#' comment is null and the loop runs to the end of the line. The last ':' or ']'
    // decides: in "x = a[1:2]" the ']' cancels the colon, while in "if a[1:2]:" the final colon
    // sets opens again.
    for (const char *p = line; *p && p != comment; p++) {
      if (*p == ':') {
        opens = true;
      } else if (*p == ']') {
        opens = false;
      }
    }
    if (opens) {
      level++;
    }
  }
  static const char *const block_enders[] = {"return", "break", "pass", "yield"};
  for (const char *word : block_enders) {
    const char *found = std::strstr(line, word);
    // Each word lowers the level at most once and never below 0. Two tabs and "return # pass" give
    // 1, because "pass" lies behind the '#'.
    if (found && level > 0 && (!comment || found < comment)) {
      level--;
    }
  }
  return level;
}
