/* The undo history of a text data block: a byte buffer to which every edit and motion appends
 * a record. A record begins and ends with its operation byte and frames variable-length data
 * by its length on both sides, so the history walks backwards (undo) and forwards (redo) from
 * any record boundary. The byte after the last record is 0: nothing to redo. Numbers are
 * little-endian.
 *
 *   Plain  1 byte       op
 *   Byte   3 bytes      op, byte, op
 *   Move   14 bytes     op, from column (16 bits), from line (32), to column (16), to line (32), op
 *   Text   n + 10 bytes op, n (32 bits), n bytes, n (32 bits), op
 *
 * The buffer starts at 1024 bytes and doubles up to 1 MiB; a record that does not fit then
 * drops the whole history (the edit itself still happens). Main thread only. */
#pragma once

struct Text;

/* Operation bytes. */
enum {
  QKE_TEXT_UNDO_CLEFT = 1,      /* cursor one column left (plain) */
  QKE_TEXT_UNDO_CRIGHT = 2,     /* cursor one column right */
  QKE_TEXT_UNDO_CUP = 3,        /* cursor up, column kept */
  QKE_TEXT_UNDO_CDOWN = 4,      /* cursor down, column kept */
  QKE_TEXT_UNDO_SLEFT = 5,      /* selection end left */
  QKE_TEXT_UNDO_SRIGHT = 6,     /* selection end right */
  QKE_TEXT_UNDO_SUP = 7,        /* selection end up, column kept */
  QKE_TEXT_UNDO_SDOWN = 17,     /* selection end down, column kept */
  QKE_TEXT_UNDO_CTO = 18,       /* cursor moved (move) */
  QKE_TEXT_UNDO_STO = 19,       /* selection end moved (move) */
  QKE_TEXT_UNDO_INSERT = 20,    /* byte typed, '\n' for a split (byte) */
  QKE_TEXT_UNDO_BS = 21,        /* byte removed by Backspace, '\n' for a join (byte) */
  QKE_TEXT_UNDO_DEL = 22,       /* byte removed by Delete, '\n' for a join (byte) */
  QKE_TEXT_UNDO_DBLOCK = 23,    /* selected text deleted (text) */
  QKE_TEXT_UNDO_IBLOCK = 24,    /* text inserted (text) */
  QKE_TEXT_UNDO_SWAP = 25,      /* cursor and selection end swapped (plain) */
  QKE_TEXT_UNDO_INDENT = 26,    /* lines indented (move: cursor, selection end) */
  QKE_TEXT_UNDO_UNINDENT = 27,  /* lines unindented */
  QKE_TEXT_UNDO_COMMENT = 28,   /* lines commented */
  QKE_TEXT_UNDO_UNCOMMENT = 29, /* lines uncommented */
};

/* Size of a fresh history buffer and the largest the history may grow to. */
#define QKE_TEXT_UNDO_INITIAL_SIZE 1024
#define QKE_TEXT_UNDO_MAX_SIZE 1048576

/* Gives the text a fresh empty history (the old buffer freed); on no memory the text is left
 * without one and recording stays off until a later record succeeds in allocating it. */
void QKE_text_undo_init(Text *text);
/* 1 when n more bytes fit (growing the buffer as needed), else 0 after dropping the history. */
int QKE_text_undo_reserve(Text *text, int n);

/* The record writers. Callers skip them while QKE_text_undo_is_applying() is set. */
void QKE_text_undo_add_op(Text *text, int op);
void QKE_text_undo_add_char_op(Text *text, int op, char c);
/* Writes nothing when both lines are equal and the columns equal in their low 16 bits. */
void QKE_text_undo_add_to_op(Text *text, int op, int from_line, int from_column, int to_line,
                             int to_column);
/* A text record of the zero-terminated text (null counts as ""). */
void QKE_text_undo_add_block(Text *text, int op, const char *buf);

/* One step back or forward; nothing with an empty history or nothing to redo. */
void QKE_text_undo(Text *text);
void QKE_text_redo(Text *text);

/* 1 while an undo or redo step, a buffer insertion, a word jump or a clear is running: edits
 * made then are not recorded. */
int QKE_text_undo_is_applying(void);
