#include "QKE_undo.h"

#include "QKE_document.h"
#include "QKE_session.h"

#include "QKE_context.h"
#include "QKE_global.h"

#include "QVO_memfile.h"
#include "QVO_writefile.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include <cstdio>
#include <cstring>

/* Megabytes to bytes. */
constexpr int QKE_UNDO_MEGABYTE_SHIFT = 20;

static ListBase qke_undo_stack = {nullptr, nullptr};
static UndoElem *qke_undo_current = nullptr;

const ListBase *QKE_undo_stack(void)
{
  return &qke_undo_stack;
}

UndoElem *QKE_undo_current(void)
{
  return qke_undo_current;
}

static void qke_undo_free_step(UndoElem *step)
{
  QVO_memfile_free(&step->memfile);
  MEM_free_block(step);
}

/* Removes every step older than keep, oldest first; each one's memory file is merged into the
 * next step's, so the buffers the next step shares with it become the next step's own. */
static void qke_undo_remove_older_than(UndoElem *keep)
{
  while (qke_undo_stack.first != keep) {
    UndoElem *first = static_cast<UndoElem *>(qke_undo_stack.first);
    QVI_list_unlink(&qke_undo_stack, first);
    QVO_memfile_merge(&first->memfile, &first->next->memfile);
    MEM_free_block(first);
  }
}

/* Keeps at most steps steps. */
static void qke_undo_limit_steps(int steps)
{
  int count = 0;
  UndoElem *step = static_cast<UndoElem *>(qke_undo_stack.last);
  while (step) {
    count++;
    if (count == steps) {
      break;
    }
    step = step->prev;
  }
  if (step) {
    qke_undo_remove_older_than(step);
  }
}

/* Keeps the newest steps whose undo sizes fit into budget bytes, but at least two when there
 * are three or more (the state before and after the last action). The oldest step's size is
 * never counted: its memory file holds the whole document, not only what changed. */
static void qke_undo_limit_memory(size_t budget)
{
  size_t total = 0;
  UndoElem *step = static_cast<UndoElem *>(qke_undo_stack.last);
  while (step && step->prev) {
    total += step->undo_size;
    if (total > budget) {
      break;
    }
    step = step->prev;
  }
  if (!step) {
    return;
  }
  if (step->prev && step->prev->prev) {
    step = step->prev;
  }
  qke_undo_remove_older_than(step);
}

void QKE_undo_push(bContext *C, const char *name)
{
  const UserDef &U = QKE_userdef;
  if (!(U.uiflag & USER_GLOBALUNDO) || U.undosteps == 0) {
    return;
  }
  Main *main = CTX_get_main(C);
  if (!main) {
    return;
  }

  /* A push after undoing drops the redo steps. */
  while (qke_undo_stack.last != qke_undo_current) {
    UndoElem *last = static_cast<UndoElem *>(qke_undo_stack.last);
    QVI_list_unlink(&qke_undo_stack, last);
    qke_undo_free_step(last);
  }

  UndoElem *step = MEM_calloc_struct<UndoElem>("undo file");
  if (!step) {
    std::printf("Undo step \"%s\" not stored: out of memory\n", name ? name : "");
    return;
  }
  QVI_str_copy_bounded(step->name, name ? name : "", sizeof(step->name));
  UndoElem *previous = qke_undo_current;
  QVI_list_push_back(&qke_undo_stack, step);
  qke_undo_current = step;

  qke_undo_limit_steps(U.undosteps);
  previous = step->prev;

  const size_t before = MEM_bytes_in_use();
  const int written = QVO_write_undo(main, previous ? &previous->memfile : nullptr, &step->memfile,
                                     QKE_globals.file_flags);
  const size_t after = MEM_bytes_in_use();
  if (!written) {
    /* A partial document would read back as a damaged one: keep the last good step instead. */
    std::printf("Undo step \"%s\" not stored: writing the document failed\n", step->name);
    QVI_list_unlink(&qke_undo_stack, step);
    qke_undo_free_step(step);
    qke_undo_current = static_cast<UndoElem *>(qke_undo_stack.last);
    return;
  }
  step->undo_size = after > before ? after - before : 0;

  if (U.undomemory != 0) {
    qke_undo_limit_memory(size_t(U.undomemory) << QKE_UNDO_MEGABYTE_SHIFT);
  }
}

int QKE_undo_read_step(bContext *C, UndoElem *step)
{
  if (!step) {
    return 0;
  }
  if (QKE_session_hooks.jobs_kill_all) {
    QKE_session_hooks.jobs_kill_all(CTX_get_window_manager(C));
  }

  char document_path[sizeof(QKE_globals.document_path)];
  std::memcpy(document_path, QKE_globals.document_path, sizeof(document_path));
  const int file_flags = QKE_globals.file_flags;
  QKE_globals.file_flags |= QKE_FILE_NO_UI;

  const int success = QKE_read_file_from_memfile(C, &step->memfile, nullptr);

  std::memcpy(QKE_globals.document_path, document_path, sizeof(document_path));
  QKE_globals.file_flags = file_flags;
  return success;
}

int QKE_undo_step(bContext *C, int step)
{
  UndoElem *current = qke_undo_current;
  if (!current) {
    return 0;
  }
  if (step == 0) {
    return QKE_undo_read_step(C, current);
  }
  if (step == 1) {
    if (!current->prev) {
      return 0;
    }
    if (QKE_globals.flags & QKE_GFLAG_DEBUG) {
      std::printf("undo %s\n", current->name);
    }
    qke_undo_current = current->prev;
    if (!QKE_undo_read_step(C, qke_undo_current)) {
      qke_undo_current = current;
      return 0;
    }
    return 1;
  }
  if (!current->next) {
    return 0;
  }
  if (!QKE_undo_read_step(C, current->next)) {
    return 0;
  }
  qke_undo_current = current->next;
  if (QKE_globals.flags & QKE_GFLAG_DEBUG) {
    std::printf("redo %s\n", qke_undo_current->name);
  }
  return 1;
}

int QKE_undo_step_to_name(bContext *C, const char *name)
{
  if (!name) {
    return 0;
  }
  UndoElem *step = static_cast<UndoElem *>(qke_undo_stack.last);
  while (step && std::strcmp(step->name, name) != 0) {
    step = step->prev;
  }
  if (!step || !step->prev) {
    return 0;
  }
  UndoElem *current = qke_undo_current;
  qke_undo_current = step->prev;
  if (!QKE_undo_read_step(C, qke_undo_current)) {
    qke_undo_current = current;
    return 0;
  }
  return 1;
}

void QKE_undo_clear(void)
{
  while (UndoElem *step = static_cast<UndoElem *>(qke_undo_stack.first)) {
    QVI_list_unlink(&qke_undo_stack, step);
    qke_undo_free_step(step);
  }
  qke_undo_current = nullptr;
}
