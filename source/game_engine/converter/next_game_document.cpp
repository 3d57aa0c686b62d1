/*
 * Replaces the loaded game document with the one named by the exit text, or by the stored load
 * path when that text is empty. The new file is read before the old data is freed, so a failed
 * load returns 1 and leaves the loaded document in place. On success the scene name and document
 * paths are refreshed, and 0 is returned.
 */
#include "QV_NextGameDocument.h"

#include "DV_DocumentPaths.h"
#include "TextString.h"

#include "QKE_global.h"
#include "QKE_report.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "QVO_readfile.h"
#include "QKE_main.h"
#include "report_types.h"
#include "scene_types.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

/* The failure of a path that does not fit the buffer, which is not cut to another file's name. */
void print_too_long(const char *path)
{
  std::printf("Loading %s failed: path longer than %d bytes\n", path, QV_GAME_PATH_SIZE - 1);
}

/* Reads path (resolved against base); prints the failure and its errors. */
QuorvFileData *read_document(const char *path, const char *base)
{
  char resolved[QV_GAME_PATH_SIZE];
  if (std::strlen(path) >= sizeof(resolved)) {
    print_too_long(path);
    return nullptr;
  }
  QVI_str_copy_bounded(resolved, path, sizeof(resolved));
  // The joined path can outgrow the buffer even when path itself fits.
  if (QVI_path_make_absolute(resolved, base) < 0) {
    print_too_long(path);
    return nullptr;
  }
  ReportList reports;
  QKE_report_list_init(&reports, RPT_STORE);
  QuorvFileData *data = QVO_read_document_file(resolved, &reports);
  if (data == nullptr) {
    std::printf("Loading %s failed: ", resolved);
    QKE_report_list_print(&reports, RPT_ERROR);
  }
  QKE_report_list_clear(&reports);
  return data;
}

}  // namespace

int QV_LoadNextGameDocument(const TextString &exit_text, QV_NextGameDocument *next)
{
  if (exit_text.Length() > 0) {
    if (exit_text.Length() >= QV_GAME_PATH_SIZE) {
      print_too_long(exit_text.Text());
      return 1;
    }
    QVI_str_copy_bounded(next->load_path, exit_text.Text(), sizeof(next->load_path));
  }
  QuorvFileData *data = read_document(next->load_path, next->document_path);
  if (data == nullptr) {
    // The second try marks the path as relative to the current document: level2 becomes //level2.
    const std::string prefixed = std::string("//") + next->load_path;
    data = read_document(prefixed.c_str(), next->document_path);
  }
  if (data == nullptr) {
    return 1;
  }
  QV_FreeNextGameDocument(next);
  next->loaded = data;
  next->main = data->main;
  // The first two characters of an ID name are its type code, so SCMenu gives Menu; without a
  // current scene the name is empty.
  QVI_str_copy_bounded(next->start_scene_name, data->curscene ? data->curscene->id.name + 2 : "",
                       sizeof(next->start_scene_name));
  QVI_str_copy_bounded(QKE_globals.document_path, next->main->name,
                       sizeof(QKE_globals.document_path));
  // This becomes the base for relative paths in the next load.
  QVI_str_copy_bounded(next->document_path, next->main->name, sizeof(next->document_path));
  DV_SetDocumentPath(next->main->name);
  return 0;
}

void QV_FreeNextGameDocument(QV_NextGameDocument *next)
{
  if (next->loaded != nullptr) {
    QVO_free_document_data(next->loaded);
    next->loaded = nullptr;
  }
}
