/* The document writer's state, its block primitives and the per-type dispatch, shared by the
 * writer core and the data-block type writers. */
#pragma once

#include "listbase_types.h"

#include <cstddef>

struct Main;
struct MemFile;
struct SDNA;

/* Writes go through a buffer of this size; a write that would leave more than
 * QVO_WRITE_BUFFER_LIMIT bytes in it empties it first. */
#define QVO_WRITE_BUFFER_SIZE 100000
#define QVO_WRITE_BUFFER_LIMIT 99999
/* Writes longer than this bypass the buffer; into a memory file they go in pieces of at most
 * this size, so large arrays are cut the same way from one undo step to the next. */
#define QVO_WRITE_PIECE_SIZE 32768

struct WriteData {
  SDNA *schema; /* the program's own schema, owned */
  int file;     /* descriptor of the target file; -1 when writing a memory file */
  char *buffer; /* QVO_WRITE_BUFFER_SIZE bytes, owned */
  MemFile *previous_memfile;
  MemFile *current_memfile; /* null when writing a file */
  size_t total;             /* bytes handed to qvo_write_bytes */
  int fill;                 /* bytes waiting in buffer */
  int error;                /* 1 once a write failed; nothing more is written */
  int error_number;         /* errno of the failure (ENOMEM, EFBIG, or the system's) */
};

/* Begins a write to file (a descriptor, or -1) or to current: parses the program's schema and
 * points the chunk comparison at previous's first chunk (cleared when previous is null). Null
 * when memory runs out. */
WriteData *qvo_writer_begin(MemFile *previous, int file, MemFile *current);
/* Sends out what is buffered, frees the writer and returns its error flag (1 failed, 0 fine).
 * When it failed, errno is the failure's error number on return. */
int qvo_writer_end(WriteData *wd);

/* Buffered write of length bytes; null data sends out what is buffered. */
void qvo_write_bytes(WriteData *wd, const void *data, size_t length);
/* One struct block of count records of the schema struct struct_name at data. Nothing for null
 * data, count below 1 or a zero-length struct; a name missing from the schema prints "error:
 * can't find SDNA code <%s>\n" and skips the block. A block too large for its 32-bit length
 * fails the write. */
void qvo_write_struct(WriteData *wd, int code, const char *struct_name, int count,
                      const void *data);
/* One raw data block of length bytes (rounded up to a multiple of 4 with zeros). Nothing for
 * null data or length 0; too large for a 32-bit length fails the write. */
void qvo_write_raw(WriteData *wd, int code, size_t length, const void *data);
/* A "DATA" raw block of the text and its terminator; nothing for null. */
void qvo_write_string(WriteData *wd, const char *text);
/* A "DATA" raw block of count pointers as stored (count x 8 bytes on this build). */
void qvo_write_pointer_array(WriteData *wd, int count, const void *pointers);
/* 1 when the write goes to an undo memory file (every data block is written then, and nothing
 * that lives outside memory is saved). */
inline int qvo_writer_is_undo(const WriteData *wd)
{
  return wd->current_memfile != nullptr;
}

/* Writes main as one document to file or into current; write_user adds the user preferences.
 * Returns the writer's error flag (errno as for qvo_writer_end); 1 also when the writer could
 * not begin. */
int qvo_write_document(Main *main, MemFile *previous, int file, MemFile *current, int write_user,
                       int save_flags);

/* Per-type dispatch. The type writer of a data-block type walks its list of the main database
 * and writes each selected block's record (with its code; screens with "SN") and "DATA" blocks
 * for everything it owns, then empties the buffer when its type does so. A null slot writes
 * nothing for that type. Slots are filled once at start-up, on the main thread. */
typedef void (*QVO_IDTypeWriteFn)(WriteData *wd, ListBase *list);

/* The slot of code (ID_WM, ID_SR, ID_SC ... ID_GD), or null for a code the document does not
 * write by type (LI, IP, WV, ID, SQ, unknown). */
QVO_IDTypeWriteFn *qvo_id_writer_slot(short code);

