/* The byte-coded undo history of texts. */

#include "QKE_text_undo.h"

#include "QKE_text.h"
#include "text_intern.h"

#include "MEM_guardedalloc.h"

#include <cstdint>
#include <cstring>

int qke_text_undoing = 0;

int QKE_text_undo_is_applying(void)
{
  return qke_text_undoing;
}

void QKE_text_undo_init(Text *text)
{
  if (!text) {
    return;
  }
  if (text->undo_buf) {
    MEM_free_block(text->undo_buf);
  }
  text->undo_buf =
      static_cast<char *>(MEM_alloc_block_zeroed(QKE_TEXT_UNDO_INITIAL_SIZE, "undo buf"));
  text->undo_len = text->undo_buf ? QKE_TEXT_UNDO_INITIAL_SIZE : 0;
  text->undo_pos = -1;
}

/* A buffer whose position does not lie inside it cannot be walked; start over. */
static bool qke_undo_usable(Text *text)
{
  if (!text->undo_buf || text->undo_len <= 0 || text->undo_pos < -1 ||
      text->undo_pos >= text->undo_len - 1) {
    QKE_text_undo_init(text);
  }
  return text->undo_buf != nullptr;
}

int QKE_text_undo_reserve(Text *text, int n)
{
  if (!text || n < 0 || !qke_undo_usable(text)) {
    return 0;
  }
  while (int64_t(text->undo_pos) + n >= text->undo_len) {
    const int64_t doubled = int64_t(text->undo_len) * 2;
    char *grown = doubled > QKE_TEXT_UNDO_MAX_SIZE
                      ? nullptr
                      : static_cast<char *>(MEM_alloc_block_zeroed(size_t(doubled), "undo buf"));
    if (!grown) {
      /* Past the limit the history goes rather than the edit. */
      QKE_text_undo_init(text);
      return 0;
    }
    std::memcpy(grown, text->undo_buf, size_t(text->undo_len));
    MEM_free_block(text->undo_buf);
    text->undo_buf = grown;
    text->undo_len = int(doubled);
  }
  return 1;
}

static void qke_undo_put(Text *text, unsigned int byte)
{
  text->undo_pos++;
  text->undo_buf[text->undo_pos] = char(byte & 0xFF);
}

static void qke_undo_put_u16(Text *text, unsigned int value)
{
  qke_undo_put(text, value);
  qke_undo_put(text, value >> 8);
}

static void qke_undo_put_u32(Text *text, unsigned int value)
{
  qke_undo_put(text, value);
  qke_undo_put(text, value >> 8);
  qke_undo_put(text, value >> 16);
  qke_undo_put(text, value >> 24);
}

/* The zero after the last record says there is nothing to redo. */
static void qke_undo_close(Text *text)
{
  text->undo_buf[text->undo_pos + 1] = 0;
}

void QKE_text_undo_add_op(Text *text, int op)
{
  if (!QKE_text_undo_reserve(text, 2)) {
    return;
  }
  qke_undo_put(text, unsigned(op));
  qke_undo_close(text);
}

void QKE_text_undo_add_char_op(Text *text, int op, char c)
{
  if (!QKE_text_undo_reserve(text, 4)) {
    return;
  }
  qke_undo_put(text, unsigned(op));
  qke_undo_put(text, static_cast<unsigned char>(c));
  qke_undo_put(text, unsigned(op));
  qke_undo_close(text);
}

void qke_text_undo_add_move_record(Text *text, int op, int from_line, int from_column, int to_line,
                                   int to_column)
{
  if (!QKE_text_undo_reserve(text, 15)) {
    return;
  }
  qke_undo_put(text, unsigned(op));
  qke_undo_put_u16(text, unsigned(from_column));
  qke_undo_put_u32(text, unsigned(from_line));
  qke_undo_put_u16(text, unsigned(to_column));
  qke_undo_put_u32(text, unsigned(to_line));
  qke_undo_put(text, unsigned(op));
  qke_undo_close(text);
}

void QKE_text_undo_add_to_op(Text *text, int op, int from_line, int from_column, int to_line,
                             int to_column)
{
  if (from_line == to_line && (from_column & 0xFFFF) == (to_column & 0xFFFF)) {
    return;
  }
  qke_text_undo_add_move_record(text, op, from_line, from_column, to_line, to_column);
}

void QKE_text_undo_add_block(Text *text, int op, const char *buf)
{
  if (!text) {
    return;
  }
  const size_t n = buf ? std::strlen(buf) : 0;
  if (n > QKE_TEXT_UNDO_MAX_SIZE) {
    /* Could never fit: the history goes as it would when growing past the limit. */
    QKE_text_undo_init(text);
    return;
  }
  if (!QKE_text_undo_reserve(text, int(n) + 11)) {
    return;
  }
  qke_undo_put(text, unsigned(op));
  qke_undo_put_u32(text, unsigned(n));
  for (size_t i = 0; i < n; i++) {
    qke_undo_put(text, static_cast<unsigned char>(buf[i]));
  }
  qke_undo_put_u32(text, unsigned(n));
  qke_undo_put(text, unsigned(op));
  qke_undo_close(text);
}

/* Reading. Records are only ever written by the functions above, but a history that does not
 * parse (a record cut short) is abandoned instead of being read past its ends. */

namespace
{

struct UndoReader {
  Text *text;
  bool ok = true;

  unsigned back()
  {
    if (text->undo_pos < 0) {
      ok = false;
      return 0;
    }
    return static_cast<unsigned char>(text->undo_buf[text->undo_pos--]);
  }
  unsigned back_u16()
  {
    const unsigned high = back();
    return (high << 8) | back();
  }
  unsigned back_u32()
  {
    const unsigned b3 = back();
    const unsigned b2 = back();
    const unsigned b1 = back();
    return (b3 << 24) | (b2 << 16) | (b1 << 8) | back();
  }
  unsigned forward()
  {
    if (text->undo_pos + 1 >= text->undo_len) {
      ok = false;
      return 0;
    }
    return static_cast<unsigned char>(text->undo_buf[++text->undo_pos]);
  }
  unsigned forward_u16()
  {
    const unsigned low = forward();
    return low | (forward() << 8);
  }
  unsigned forward_u32()
  {
    const unsigned b0 = forward();
    const unsigned b1 = forward();
    const unsigned b2 = forward();
    return b0 | (b1 << 8) | (b2 << 16) | (forward() << 24);
  }
};

struct MovePositions {
  int from_line, from_column, to_line, to_column;
};

} // namespace

static int qke_clamp_column(const TextLine *line, int column)
{
  if (column < 0) {
    return 0;
  }
  return column > line->len ? line->len : column;
}

/* Puts the cursor (sel 0, the selection collapsing onto it) or the selection end at a line
 * index and column; the column is kept inside the line so that a history that no longer
 * matches the lines cannot point past them. */
static void qke_undo_place(Text *text, int sel, int line_index, int column)
{
  TextLine *line = qke_text_line_at(text, line_index);
  if (!line) {
    return;
  }
  column = qke_clamp_column(line, column);
  if (sel) {
    text->sell = line;
    text->selc = column;
    return;
  }
  text->curl = line;
  text->curc = column;
  QKE_text_selection_collapse(text);
}

/* Both ends at once, as the block operations are replayed. */
static void qke_undo_place_block(Text *text, const MovePositions &pos)
{
  TextLine *cursor_line = qke_text_line_at(text, pos.from_line);
  TextLine *sel_line = qke_text_line_at(text, pos.to_line);
  if (!cursor_line || !sel_line) {
    return;
  }
  text->curl = cursor_line;
  text->curc = qke_clamp_column(cursor_line, pos.from_column);
  text->sell = sel_line;
  text->selc = qke_clamp_column(sel_line, pos.to_column);
}

static void qke_apply_block_op(Text *text, int op)
{
  switch (op) {
  case QKE_TEXT_UNDO_INDENT:
    QKE_text_indent(text);
    break;
  case QKE_TEXT_UNDO_UNINDENT:
    QKE_text_unindent(text);
    break;
  case QKE_TEXT_UNDO_COMMENT:
    QKE_text_comment(text);
    break;
  case QKE_TEXT_UNDO_UNCOMMENT:
    QKE_text_uncomment(text);
    break;
  }
}

static int qke_block_op_inverse(int op)
{
  switch (op) {
  case QKE_TEXT_UNDO_INDENT:
    return QKE_TEXT_UNDO_UNINDENT;
  case QKE_TEXT_UNDO_UNINDENT:
    return QKE_TEXT_UNDO_INDENT;
  case QKE_TEXT_UNDO_COMMENT:
    return QKE_TEXT_UNDO_UNCOMMENT;
  default:
    return QKE_TEXT_UNDO_COMMENT;
  }
}

/* One record backwards, without the follow-up steps. Returns the record's op, or 0 when there
 * was none or the history had to be abandoned. */
static int qke_undo_step(Text *text)
{
  if (!text->undo_buf || text->undo_pos < 0 || text->undo_pos >= text->undo_len) {
    return 0;
  }
  UndoReader rd{text};
  const int op = int(rd.back());
  switch (op) {
  case QKE_TEXT_UNDO_CLEFT:
    QKE_text_move_right(text, 0);
    break;
  case QKE_TEXT_UNDO_CRIGHT:
    QKE_text_move_left(text, 0);
    break;
  case QKE_TEXT_UNDO_CUP:
    QKE_text_move_down(text, 0);
    break;
  case QKE_TEXT_UNDO_CDOWN:
    QKE_text_move_up(text, 0);
    break;
  case QKE_TEXT_UNDO_SLEFT:
    QKE_text_move_right(text, 1);
    break;
  case QKE_TEXT_UNDO_SRIGHT:
    QKE_text_move_left(text, 1);
    break;
  case QKE_TEXT_UNDO_SUP:
    QKE_text_move_down(text, 1);
    break;
  case QKE_TEXT_UNDO_SDOWN:
    QKE_text_move_up(text, 1);
    break;
  case QKE_TEXT_UNDO_CTO:
  case QKE_TEXT_UNDO_STO:
  case QKE_TEXT_UNDO_INDENT:
  case QKE_TEXT_UNDO_UNINDENT:
  case QKE_TEXT_UNDO_COMMENT:
  case QKE_TEXT_UNDO_UNCOMMENT: {
    MovePositions pos;
    pos.to_line = int(rd.back_u32());
    pos.to_column = int(rd.back_u16());
    pos.from_line = int(rd.back_u32());
    pos.from_column = int(rd.back_u16());
    rd.back();
    if (!rd.ok) {
      break;
    }
    if (op == QKE_TEXT_UNDO_CTO || op == QKE_TEXT_UNDO_STO) {
      qke_undo_place(text, op == QKE_TEXT_UNDO_STO, pos.from_line, pos.from_column);
    } else {
      qke_undo_place_block(text, pos);
      qke_apply_block_op(text, qke_block_op_inverse(op));
    }
    break;
  }
  case QKE_TEXT_UNDO_INSERT:
  case QKE_TEXT_UNDO_BS:
  case QKE_TEXT_UNDO_DEL: {
    const char c = char(rd.back());
    rd.back();
    if (!rd.ok) {
      break;
    }
    if (op == QKE_TEXT_UNDO_INSERT) {
      QKE_text_backspace_char(text);
    } else {
      qke_text_insert_char_raw(text, c);
      if (op == QKE_TEXT_UNDO_DEL) {
        QKE_text_move_left(text, 0);
      }
    }
    break;
  }
  case QKE_TEXT_UNDO_DBLOCK: {
    const unsigned n = rd.back_u32();
    if (!rd.ok || int64_t(n) > int64_t(text->undo_pos) + 1) {
      rd.ok = false;
      break;
    }
    char *buf = static_cast<char *>(MEM_alloc_block(size_t(n) + 1, "dblock buffer"));
    if (!buf) {
      rd.ok = false;
      break;
    }
    for (unsigned i = 0; i < n; i++) {
      buf[n - 1 - i] = char(rd.back());
    }
    buf[n] = '\0';
    TextLine *first_line;
    int first_column;
    QKE_text_cursor_first(text, &first_line, &first_column);
    const int first_index = qke_text_line_index(text, first_line);
    QKE_text_insert_buffer(text, buf);
    MEM_free_block(buf);
    /* Only the cursor goes back: the selection end stays behind the restored text. */
    TextLine *line = qke_text_line_at(text, first_index);
    if (line) {
      text->curl = line;
      text->curc = qke_clamp_column(line, first_column);
    }
    rd.back_u32();
    rd.back();
    break;
  }
  case QKE_TEXT_UNDO_IBLOCK: {
    const unsigned n = rd.back_u32();
    if (!rd.ok || int64_t(n) > int64_t(text->undo_pos) + 1) {
      rd.ok = false;
      break;
    }
    text->undo_pos -= int(n);
    rd.back_u32();
    rd.back();
    if (!rd.ok) {
      break;
    }
    QKE_text_delete_selection(text);
    for (unsigned i = 0; i < n; i++) {
      QKE_text_backspace_char(text);
    }
    break;
  }
  case QKE_TEXT_UNDO_SWAP:
    QKE_text_cursor_swap(text);
    break;
  default:
    text->undo_pos = -1;
    return 0;
  }
  if (!rd.ok) {
    text->undo_pos = -1;
    return 0;
  }
  return op;
}

/* One record forwards, without the follow-up steps; the record's op or 0. */
static int qke_redo_step(Text *text)
{
  if (!text->undo_buf || text->undo_pos + 1 >= text->undo_len || text->undo_pos < -1) {
    return 0;
  }
  text->undo_pos++;
  const int op = static_cast<unsigned char>(text->undo_buf[text->undo_pos]);
  if (op == 0) {
    text->undo_pos--;
    return 0;
  }
  UndoReader rd{text};
  switch (op) {
  case QKE_TEXT_UNDO_CLEFT:
    QKE_text_move_left(text, 0);
    break;
  case QKE_TEXT_UNDO_CRIGHT:
    QKE_text_move_right(text, 0);
    break;
  case QKE_TEXT_UNDO_CUP:
    QKE_text_move_up(text, 0);
    break;
  case QKE_TEXT_UNDO_CDOWN:
    QKE_text_move_down(text, 0);
    break;
  case QKE_TEXT_UNDO_SLEFT:
    QKE_text_move_left(text, 1);
    break;
  case QKE_TEXT_UNDO_SRIGHT:
    QKE_text_move_right(text, 1);
    break;
  case QKE_TEXT_UNDO_SUP:
    QKE_text_move_up(text, 1);
    break;
  case QKE_TEXT_UNDO_SDOWN:
    QKE_text_move_down(text, 1);
    break;
  case QKE_TEXT_UNDO_CTO:
  case QKE_TEXT_UNDO_STO:
  case QKE_TEXT_UNDO_INDENT:
  case QKE_TEXT_UNDO_UNINDENT:
  case QKE_TEXT_UNDO_COMMENT:
  case QKE_TEXT_UNDO_UNCOMMENT: {
    MovePositions pos;
    pos.from_column = int(rd.forward_u16());
    pos.from_line = int(rd.forward_u32());
    pos.to_column = int(rd.forward_u16());
    pos.to_line = int(rd.forward_u32());
    rd.forward();
    if (!rd.ok) {
      break;
    }
    if (op == QKE_TEXT_UNDO_CTO || op == QKE_TEXT_UNDO_STO) {
      qke_undo_place(text, op == QKE_TEXT_UNDO_STO, pos.to_line, pos.to_column);
    } else {
      qke_undo_place_block(text, pos);
      qke_apply_block_op(text, op);
    }
    break;
  }
  case QKE_TEXT_UNDO_INSERT:
  case QKE_TEXT_UNDO_BS:
  case QKE_TEXT_UNDO_DEL: {
    const char c = char(rd.forward());
    rd.forward();
    if (!rd.ok) {
      break;
    }
    if (op == QKE_TEXT_UNDO_INSERT) {
      qke_text_insert_char_raw(text, c);
    } else if (op == QKE_TEXT_UNDO_BS) {
      QKE_text_backspace_char(text);
    } else {
      QKE_text_delete_char(text);
    }
    break;
  }
  case QKE_TEXT_UNDO_DBLOCK: {
    const unsigned n = rd.forward_u32();
    if (!rd.ok || int64_t(text->undo_pos) + n >= text->undo_len) {
      rd.ok = false;
      break;
    }
    text->undo_pos += int(n);
    rd.forward_u32();
    rd.forward();
    if (rd.ok) {
      QKE_text_delete_selection(text);
    }
    break;
  }
  case QKE_TEXT_UNDO_IBLOCK: {
    const unsigned n = rd.forward_u32();
    if (!rd.ok || int64_t(text->undo_pos) + n >= text->undo_len) {
      rd.ok = false;
      break;
    }
    char *buf = static_cast<char *>(MEM_alloc_block(size_t(n) + 1, "iblock buffer"));
    if (!buf) {
      rd.ok = false;
      break;
    }
    for (unsigned i = 0; i < n; i++) {
      buf[i] = char(rd.forward());
    }
    buf[n] = '\0';
    rd.forward_u32();
    rd.forward();
    if (rd.ok) {
      QKE_text_insert_buffer(text, buf);
    }
    MEM_free_block(buf);
    break;
  }
  case QKE_TEXT_UNDO_SWAP:
    QKE_text_cursor_swap(text);
    break;
  default:
    text->undo_pos = -1;
    return 0;
  }
  if (!rd.ok) {
    text->undo_pos = -1;
    return 0;
  }
  return op;
}

/* A swap is invisible to the user: redoing one redoes the record after it as well. Walked in a
 * loop, as a long run of swaps must not grow the stack. */
static void qke_redo_with_followers(Text *text)
{
  while (qke_redo_step(text) == QKE_TEXT_UNDO_SWAP) {
  }
}

void QKE_text_undo(Text *text)
{
  if (!text || !text->undo_buf || text->undo_pos < 0) {
    return;
  }
  qke_text_undoing = 1;
  /* After the step, a selection move before it is undone and redone (which restores the
   * selection that preceded), and a swap before it is undone too. Nested, these would recurse
   * once per record of a long run; the undos of a run come first and the redos after them, so
   * the run is walked in a loop and its redos counted. */
  int pending_redos = 0;
  if (qke_undo_step(text)) {
    while (text->undo_pos >= 0) {
      const int previous = static_cast<unsigned char>(text->undo_buf[text->undo_pos]);
      if (previous != QKE_TEXT_UNDO_STO && previous != QKE_TEXT_UNDO_SWAP) {
        break;
      }
      if (!qke_undo_step(text)) {
        pending_redos = 0; /* the history was abandoned */
        break;
      }
      if (previous == QKE_TEXT_UNDO_STO) {
        pending_redos++;
      }
    }
  }
  for (; pending_redos > 0; pending_redos--) {
    qke_redo_with_followers(text);
  }
  qke_text_undoing = 0;
}

void QKE_text_redo(Text *text)
{
  if (!text || !text->undo_buf) {
    return;
  }
  qke_text_undoing = 1;
  qke_redo_with_followers(text);
  qke_text_undoing = 0;
}
