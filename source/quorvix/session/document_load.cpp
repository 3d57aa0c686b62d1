/* Reading documents and making them current.
 *
 * The set-up of a read document:
 *   1. choose the mode: keep the running interface when the document has no screens or the
 *      file flags ask for no layout, else take the document's;
 *   2. clean the new main's paths;
 *   3. keeping the interface: the running window managers, screens and scripts move into the
 *      new main (the document's go with the old one) and their references into the old main are
 *      re-pointed to the new one's blocks of the same names, while the old main still exists;
 *   4. the old main is freed and the new one becomes current, with the document's preferences
 *      when it carried any (their temporary folder goes to the system folders);
 *   5. context scene and screen, the global flags (debug, automatic scripts and 0x2 stay the
 *      program's), legacy animation, the recorded path;
 *   6. the scene is prepared and what is visible tagged for evaluation. */

#include "QKE_document.h"
#include "QKE_displist.h"
#include "HOOK_registry.h"

#include "QKE_session.h"

#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_report.h"
#include "QKE_scene.h"

#include "QVO_readfile.h"
#include "QVO_writefile.h"

#include "MEM_guardedalloc.h"
#include "QVI_path.h"
#include "QVI_string.h"

#include "image_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "sequence_types.h"
#include "sound_types.h"
#include "userdef_types.h"

#include <cstdio>
#include <cstring>
#include <utility>

/* Paths recorded for documents read from memory: a document held in memory, an undo step. */
#define QKE_PATH_MEMORY_DOCUMENT "<memory2>"
#define QKE_PATH_MEMORY_UNDO "<memory1>"

/* Documents before this version keep their animation in legacy curves. */
constexpr int QKE_VERSION_ANIMATION_SYSTEM = 250;

/* The bytes of a document path that are used. */
constexpr int QKE_DOCUMENT_PATH_LEN = 240;

QKE_SessionHooks QKE_session_hooks = {};
HOOK_TABLE_BEGIN(QKE_SessionHooks, QKE_session_hooks)
  HOOK_SLOT(jobs_kill_all)
  HOOK_SLOT(convert_legacy_animation)
  HOOK_SLOT(node_types_free)
HOOK_TABLE_END(QKE_session_hooks)

/* ---------------------------------------------------------------------- */
/* Paths                                                                   */

/* The native separators from the third character on ("//" and drive prefixes stay); within
 * capacity bytes, so an unterminated field is not read past its end. */
static void qke_clean_path(char *path, size_t capacity)
{
  for (size_t i = 2; i < capacity && path[i]; i++) {
    if (path[i] == '\\') {
      path[i] = QVI_PATH_SEP;
    }
  }
}

template <size_t N> static void qke_clean_path(char (&path)[N])
{
  qke_clean_path(path, N);
}

void QKE_clean_paths(Main *main)
{
  if (!main) {
    return;
  }
  for (Image *ima = static_cast<Image *>(main->images.first); ima;
       ima = static_cast<Image *>(ima->id.next)) {
    qke_clean_path(ima->name);
  }
  for (bSound *sound = static_cast<bSound *>(main->sounds.first); sound;
       sound = static_cast<bSound *>(sound->id.next)) {
    qke_clean_path(sound->name);
  }
  for (Scene *scene = static_cast<Scene *>(main->scenes.first); scene;
       scene = static_cast<Scene *>(scene->id.next)) {
    const Editing *ed = scene->ed;
    if (ed && ed->seqbasep) {
      for (Sequence *seq = static_cast<Sequence *>(ed->seqbasep->first); seq; seq = seq->next) {
        if (seq->plugin) {
          qke_clean_path(seq->plugin->name);
        }
        for (Strip *strip = seq->strip; strip; strip = strip->next) {
          qke_clean_path(strip->dir);
        }
      }
    }
    qke_clean_path(scene->r.backbuf);
    qke_clean_path(scene->r.pic);
  }
}

/* ---------------------------------------------------------------------- */
/* Set-up                                                                  */

enum qke_LoadMode {
  QKE_LOAD_INTERFACE, /* the document's windows and screens */
  QKE_KEEP_INTERFACE, /* the document has none: the running ones */
  QKE_NO_INTERFACE,   /* asked not to load them: the running ones */
};

void QKE_setup_app_data(bContext *C, QuorvFileData *bfd, const char *path)
{
  if (!bfd) {
    return;
  }
  Main *newmain = bfd->main;
  if (!newmain) {
    QVO_free_document_data(bfd);
    return;
  }
  Main *oldmain = QKE_globals.main;

  qke_LoadMode mode = QKE_LOAD_INTERFACE;
  if (!newmain->screens.first) {
    mode = QKE_KEEP_INTERFACE;
  } else if (QKE_globals.file_flags & QKE_FILE_NO_UI) {
    mode = QKE_NO_INTERFACE;
  }
  const bool keep_interface = mode != QKE_LOAD_INTERFACE;
  const bool recover = (QKE_globals.file_flags & QKE_FILE_RECOVER) != 0;

  QKE_clean_paths(newmain);

  bScreen *curscreen = nullptr;
  Scene *curscene = nullptr;
  if (keep_interface) {
    if (oldmain) {
      std::swap(oldmain->window_managers, newmain->window_managers);
      std::swap(oldmain->screens, newmain->screens);
      std::swap(oldmain->scripts, newmain->scripts);
    }
    curscreen = CTX_get_screen(C);
    curscene = bfd->curscene ? bfd->curscene : static_cast<Scene *>(newmain->scenes.first);
    if (curscreen) {
      curscreen->scene = curscene;
    }
    /* The old main still exists: its blocks' names are what the kept interface is matched by. */
    qvo_screen_restore_by_name(newmain, curscreen, curscene);
  }

  QKE_shaded_view_free();
  QKE_main_destroy(oldmain);
  QKE_globals.main = newmain;
  CTX_set_main(C, newmain);

  if (bfd->user) {
    QKE_userdef_free();
    QKE_userdef = *bfd->user;
    MEM_free_block(bfd->user);
    bfd->user = nullptr;
    QKE_userdef_tempdir_apply();
  }

  if (keep_interface) {
    CTX_set_scene(C, curscene);
  } else {
    QKE_globals.winpos = short(bfd->winpos);
    QKE_globals.displaymode = short(bfd->displaymode);
    QKE_globals.file_flags = bfd->fileflags;
    /* The context's window manager and window went with the old main. */
    CTX_set_window_manager(C, static_cast<wmWindowManager *>(newmain->window_managers.first));
    CTX_set_screen(C, bfd->curscreen);
    CTX_set_scene(C, bfd->curscreen ? bfd->curscreen->scene : nullptr);
    CTX_set_area(C, nullptr);
    CTX_set_region(C, nullptr);
    CTX_set_menu_region(C, nullptr);
  }

  /* The current scene may have come from a library that is gone. */
  if (!CTX_get_scene(C)) {
    Scene *first = static_cast<Scene *>(newmain->scenes.first);
    CTX_set_scene(C, first);
    if (bScreen *screen = CTX_get_screen(C)) {
      screen->scene = first;
    }
  }

  /* A document never sets the debug, automatic-script or 0x2 bits of the running program. */
  bfd->globalf = QKE_globals_flags_on_load(bfd->globalf);
  QKE_globals.flags = bfd->globalf;

  if (newmain->versionfile < QKE_VERSION_ANIMATION_SYSTEM &&
      QKE_session_hooks.convert_legacy_animation) {
    QKE_session_hooks.convert_legacy_animation(newmain);
  }

  /* A recovery document was saved from another path: record that one. */
  const char *record = path ? path : "";
  if (recover && bfd->filename[0] && QKE_globals.relbase_valid) {
    record = bfd->filename;
  }
  if (record != QKE_globals.document_path) {
    QVI_str_copy_bounded(QKE_globals.document_path, record, QKE_DOCUMENT_PATH_LEN);
  }
  QVI_str_copy_bounded(newmain->name, record, sizeof(newmain->name));

  QKE_scene_prepare_as_current(CTX_get_scene(C));
  DAG_tag_visible_data_on_load();

  bfd->main = nullptr; /* the program's now */
  QVO_free_document_data(bfd);
}

/* ---------------------------------------------------------------------- */
/* Reading                                                                 */

int QKE_read_file(bContext *C, const char *path, ReportList *reports)
{
  if (!path) {
    return QKE_READ_FILE_FAIL;
  }
  if (!std::strstr(path, QVO_STARTUP_FILE)) {
    std::printf("read quorv: %s\n", path);
  }
  QuorvFileData *bfd = QVO_read_document_file(path, reports);
  if (!bfd) {
    QKE_report_list_prepend_formatted(reports, "Loading %s failed: ", path);
    return QKE_READ_FILE_FAIL;
  }
  const bool had_user = bfd->user != nullptr;
  QKE_setup_app_data(C, bfd, path);
  return had_user ? QKE_READ_FILE_OK_USERPREFS : QKE_READ_FILE_OK;
}

int QKE_read_file_from_memory(bContext *C, const void *buffer, int length, ReportList *reports)
{
  QuorvFileData *bfd = QVO_read_document_memory(buffer, length, reports);
  if (!bfd) {
    QKE_report_list_prepend(reports, "Loading failed: ");
    return 0;
  }
  QKE_setup_app_data(C, bfd, QKE_PATH_MEMORY_DOCUMENT);
  return 1;
}

int QKE_read_file_from_memfile(bContext *C, MemFile *memfile, ReportList *reports)
{
  Main *current = CTX_get_main(C);
  if (!current) {
    current = QKE_globals.main;
  }
  QuorvFileData *bfd = QVO_read_document_undo(current, QKE_globals.document_path, memfile, reports);
  if (!bfd) {
    QKE_report_list_prepend(reports, "Loading failed: ");
    return 0;
  }
  QKE_setup_app_data(C, bfd, QKE_PATH_MEMORY_UNDO);
  return 1;
}
