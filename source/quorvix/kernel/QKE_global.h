/* The process-wide state: the globals record, the user preferences, the byte-order indicator and
 * the polling of the user's break request. Everything here belongs to the main thread, except
 * the break flag, which an interrupt handler may also write, and the rendering flag, which a
 * render job's thread writes. */
#pragma once

#include "listbase_types.h"
#include "userdef_types.h"

#include <atomic>

struct EditMesh;
struct Main;

/* One entry of the globals' recent-files list (allocation tag "RecentFile"), filled by the
 * window manager. */
struct RecentFile {
  RecentFile *next, *prev;
  char *filepath; /* absolute path, allocation tag of QVI_str_dup */
};

struct Globals {
  struct Main *main;       /* the current main database */
  char image_path[256];    /* last image path */
  char document_path[256]; /* path of the current document; at most 240 characters are used */
  char library_path[256];  /* last library or browse path */
  int relbase_valid; /* non-zero when document_path is a saved file "//" paths resolve against */
  ListBase recent_files;      /* filled by the window manager */
  short break_flag;           /* 1 when the user asked to stop: QKE_globals_break_flag() */
  short moving;               /* non-zero while the transform system moves data */
  short file_loaded;          /* 1 once a document named on the command line is loaded */
  short background;           /* non-zero without windows */
  short winpos;               /* window placement taken from a document's layout */
  short displaymode;          /* display mode taken from a document's layout */
  short rendering;            /* non-zero while a render runs: QKE_globals_rendering() */
  short debug_value;          /* a number set from the interface for debugging */
  int flags;                  /* QKE_GFLAG_* and editor bits */
  struct EditMesh *edit_mesh; /* the legacy mesh-editing state */
  int save_over;              /* non-zero when the document may be saved over without asking */
  int have_image_lib;         /* 1 once the run-time TIFF library is loaded */
  int file_flags;             /* QKE_FILE_* */
};

/* Globals.flags. Editors keep further bits of their own (0x1, 0x10, 0x20, 0x20000). */
#define QKE_GFLAG_KEEP 0x2     /* carried across document loads */
#define QKE_GFLAG_DEBUG 0x1000 /* "-d": debug prints */
/* Scripts stored in documents may run, and the plug-ins a document names may be loaded. Off at
 * start: "-Y" or the user preference turns it on, "-y" off. */
#define QKE_GFLAG_SCRIPT_AUTOEXEC 0x2000
/* The bits a document load keeps; every other bit comes from the document. */
#define QKE_GFLAGS_KEPT_ON_LOAD (QKE_GFLAG_KEEP | QKE_GFLAG_DEBUG | QKE_GFLAG_SCRIPT_AUTOEXEC)

/* Globals.file_flags */
#define QKE_FILE_AUTOPACK 0x1     /* pack external files automatically */
#define QKE_FILE_COMPRESS 0x2     /* write compressed documents */
#define QKE_FILE_AUTOPLAY 0x4     /* start the document's game once loaded */
#define QKE_FILE_NO_UI 0x400      /* load documents without their window layout */
#define QKE_FILE_RECOVER 0x800000 /* the document being loaded is a recovery file */

/* The one globals record. */
extern Globals QKE_globals;

/* The break flag is asked for on the interface thread (or in a signal handler) and answered on a
 * job's thread; the rendering flag is set on a job's thread and read on the interface thread.
 * Both go through these. */
inline short QKE_globals_break_flag()
{
  return std::atomic_ref<short>(QKE_globals.break_flag).load(std::memory_order_relaxed);
}
inline void QKE_globals_break_flag_set(short value)
{
  std::atomic_ref<short>(QKE_globals.break_flag).store(value, std::memory_order_relaxed);
}
inline bool QKE_globals_rendering()
{
  return std::atomic_ref<short>(QKE_globals.rendering).load(std::memory_order_relaxed) != 0;
}
inline void QKE_globals_rendering_set(bool rendering)
{
  std::atomic_ref<short>(QKE_globals.rendering)
      .store(rendering ? 1 : 0, std::memory_order_relaxed);
}
/* The one user-preferences record. */
extern UserDef QKE_userdef;
/* 1 on little-endian hosts; read by the document writer and the foreign-mesh readers. */
extern short QKE_byte_order;

typedef void (*QKE_BreakTestFn)(void);

/* Zero-fills the globals, then: savetime 1, a new empty Main (the caller frees it with
 * QKE_main_destroy at exit), image path "//", byte order set, automatic scripts off. Call once
 * at start-up before anything reads the globals; calling again leaks the previous Main. */
void QKE_globals_init(void);
/* Hands the preferences' tempdir to the system folders, so QVI_dir_temp with the preference
 * allowed picks it while it names a folder; an empty tempdir clears it. Call whenever the
 * preferences change. Main thread. */
void QKE_userdef_tempdir_apply(void);
/* Installs the callback QKE_poll_user_break runs (null removes it). */
void QKE_set_break_test_callback(QKE_BreakTestFn callback);
/* Unless in background mode runs the break-test callback; then 1 when the break flag is exactly
 * 1, else 0. Main thread. */
int QKE_poll_user_break(void);
/* The global flags after loading a document whose stored flags are document_flags: the bits of
 * QKE_GFLAGS_KEPT_ON_LOAD keep their current values (so a document never grants itself
 * automatic scripts), every other bit comes from the document. Does not store the result. */
int QKE_globals_flags_on_load(int document_flags);
