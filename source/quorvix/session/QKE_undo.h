/* Global undo: after each undoable action the whole document is kept as an undo memory file
 * whose unchanged chunks share their bytes with the step before. Undo and redo read a stored
 * step back as the current document while the running windows stay. The stack is bounded by
 * the preferences' step count and memory budget; the newest state can be kept on disk as the
 * recovery document when the program quits.
 *
 * One process-wide stack, main thread only. Background jobs are stopped before a step is read
 * back, since reading replaces the main database they work on. */
#pragma once

#include "QVO_memfile.h"

#include "listbase_types.h"

#include <cstddef>

struct bContext;

/* One stored state ("undo file"). */
struct UndoElem {
  UndoElem *next, *prev; /* oldest first */
  char name[64];         /* the action's name, at most 63 characters */
  MemFile memfile;       /* the document */
  /* Growth of the guarded allocator's bytes in use while the step was written. */
  size_t undo_size;
};

/* The recovery document's name inside the per-user temporary folder. */
#define QKE_UNDO_QUIT_FILE "quit.quorv"

/* Stores the current document of the context's main database as a new step named name (null:
 * empty), dropping the redo steps first and then the oldest steps beyond the preferences' step
 * count and memory budget. Nothing with global undo off or a step count of 0. When the document
 * cannot be written the new step is dropped (the previous one stays current) and the failure is
 * printed. */
void QKE_undo_push(bContext *C, const char *name);
/* step 1 undoes, step 0 reads the current step again, anything else redoes. 1 when a step was
 * read back; 0 when there is no step to go to or the read failed (the current step and the
 * document then stay as they were). */
int QKE_undo_step(bContext *C, int step);
/* Goes to the step before the newest step called name and reads it back; 1 when read, 0 when
 * there is no such step, it is the oldest, or the read failed. */
int QKE_undo_step_to_name(bContext *C, const char *name);
/* Reads step back as the current document, keeping the document path and the file flags; 1 on
 * success, 0 on failure (the document stays as it was). Null step: 0. */
int QKE_undo_read_step(bContext *C, UndoElem *step);
/* Frees every step; no step is current afterwards. */
void QKE_undo_clear(void);
/* Writes the current step as the recovery document "quit.quorv" in the per-user temporary
 * folder (created with mode 0700 when missing; refused when it is a link or a folder of another
 * user). The file is written under a temporary name (mode 0600) and renamed only once complete,
 * so a failed write leaves the previous recovery document. Nothing with global undo off or a
 * single step; failures are printed. 1 when written, else 0. */
int QKE_undo_save_quit(void);

/* The stack (UndoElem, oldest first) and the current step (null before the first push), for
 * the interface's undo history; not to be changed by the caller. */
const ListBase *QKE_undo_stack(void);
UndoElem *QKE_undo_current(void);

/* The per-user temporary folder ("<temporary folder>/quorvix-<uid>/", with the separator) into
 * out (QVI_PATH_MAX bytes), created when missing; false, printed, when it cannot be made or used
 * safely (out then empty). */
bool QKE_undo_recovery_folder(char *out);
