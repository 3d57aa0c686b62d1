/* Parameters of the file browser from the operator's properties. */
#include "file_params.h"
#include "file_layout.h"
#include "filelist.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "WM_types.h"
#include "space_editors_types.h"
#include "userdef_types.h"

#include <cstdio>
#include <cstring>

namespace {

/* Interface flag bit 3: apply the type filter. */
constexpr int USER_FILTER_FILE_EXTENSIONS = 0x8;

// Also false for an operator without a property pointer, so callers need no check of their own.
bool has_property(wmOperator *op, const char *name)
{
  return op->ptr && RNA_struct_lookup_property(op->ptr, name) != nullptr;
}

// A property the operator does not have counts as off.
bool boolean_on(wmOperator *op, const char *name)
{
  return has_property(op, name) && RNA_boolean_get(op->ptr, name);
}

/* dir = path's folder made absolute, file = its name; false when either does not fit. */
bool split_into(FileSelectParams *params, const char *path)
{
  char dir[QVI_PATH_MAX], file[QVI_PATH_MAX];
  // All checks come before the first write, so a path that does not fit leaves both dir and file
  // as they were. "/a/b.png" gives dir "/a/" and file "b.png".
  if (!QVI_path_split_dir_file(path, dir, file) || std::strlen(file) >= sizeof(params->file) ||
      QVI_path_make_absolute(dir, QKE_globals.document_path) < 0) {
    return false;
  }
  QVI_str_copy_bounded(params->dir, dir, sizeof(params->dir));
  QVI_str_copy_bounded(params->file, file, sizeof(params->file));
  return true;
}

}  // namespace

// Fills the parameters in place, so what is not set here survives from the last use, such as the
// folder when the operator brings no path. Returns 1 in every case.
int ED_file_params_from_operator(SpaceFile *space)
{
  // Only new parameters start in the document's folder. The block is zeroed, so dir and file stay
  // empty if that path does not fit.
  if (space->params == nullptr) {
    space->params = static_cast<FileSelectParams *>(
        MEM_alloc_block_zeroed(sizeof(FileSelectParams), "fileselparams"));
    split_into(space->params, QKE_globals.document_path);
  }
  FileSelectParams *params = space->params;
  wmOperator *op = space->op;
  // Plain browsing without an operator: the view settings go back to defaults, while dir and file
  // are left alone and the user stays in the same folder.
  if (op == nullptr) {
    params->flag |= FILE_PARAMS_HIDE_DOT;
    params->type = FILE_BROWSE_FOLDER_DEFAULT;
    params->filter = 0;
    params->display = FILE_SHORTDISPLAY;
    params->sort = FILE_SORT_ALPHA;
    return 1;
  }
  QVI_str_copy_bounded(params->title, op->type->ui_name ? op->type->ui_name : "",
                       sizeof(params->title));
  params->type = has_property(op, "filemode") ? short(RNA_int_get(op->ptr, "filemode"))
                                              : short(FILE_BROWSE_FOLDER_OPERATOR);

  char path[QVI_PATH_MAX] = "";
  // Only a path that was explicitly set counts; a property's default value does not move the
  // browser.
  if (has_property(op, "path") && RNA_property_was_set(op->ptr, "path")) {
    RNA_string_get(op->ptr, "path", path);
  }
  /* An empty path (a first screenshot) keeps the document's folder instead of the root. */
  if (path[0]) {
    bool fits = QVI_path_make_absolute(path, QKE_globals.document_path) >= 0;
    // A library path is a folder as a whole, since browsing goes on inside the document.
    // "/a/lib/Object" becomes dir "/a/lib/Object/" and file is not changed, where the other branch
    // would split off "Object" as a file name.
    if (fits && params->type == FILE_BROWSE_LIBRARY) {
      fits = QVI_path_add_separator(path) >= 0;
      if (fits) {
        QVI_str_copy_bounded(params->dir, path, sizeof(params->dir));
      }
    } else if (fits) {
      fits = split_into(params, path);
    }
    // dir and file still hold their former values here, so the browser opens where it was.
    if (!fits) {
      std::fprintf(stderr, "%s: path too long (at most %d bytes), not used\n", path,
                   QVI_PATH_MAX - 1);
    }
  }

  // Pairs each filter property with its type bit. An operator offers only some of them, and those
  // it lacks add nothing.
  const struct {
    const char *name;
    int bit;
  } filters[] = {
      {"filter_quorvix", FILE_TYPE_DOCUMENT}, {"filter_image", FILE_TYPE_IMAGE},
      {"filter_movie", FILE_TYPE_MOVIE},      {"filter_text", FILE_TYPE_TEXT},
      {"filter_python", FILE_TYPE_SCRIPT},    {"filter_font", FILE_TYPE_FONT},
      {"filter_sound", FILE_TYPE_SOUND},      {"filter_folder", FILE_TYPE_FOLDER},
      {"filter_btx", FILE_TYPE_BTX},          {"filter_collada", FILE_TYPE_COLLADA},
  };
  int filter = 0;
  for (const auto &f : filters) {
    if (boolean_on(op, f.name)) {
      filter |= f.bit;
    }
  }
  params->filter = short(filter);
  // With no type asked for, the filter switch keeps its earlier state. Otherwise the user
  // preference decides whether the filter starts switched on; the bits themselves are stored
  // either way.
  if (filter) {
    if (QKE_userdef.uiflag & USER_FILTER_FILE_EXTENSIONS) {
      params->flag |= FILE_PARAMS_FILTER;
    } else {
      params->flag &= ~FILE_PARAMS_FILTER;
    }
  }
  if (QKE_userdef.uiflag & USER_HIDE_DOT) {
    params->flag |= FILE_PARAMS_HIDE_DOT;
  } else {
    params->flag &= ~FILE_PARAMS_HIDE_DOT;
  }
  // These options are read for library browsing only.
  if (params->type == FILE_BROWSE_LIBRARY) {
    const struct {
      const char *name;
      short bit;
    } link_flags[] = {{"link", FILE_PARAMS_LINK},
                      {"autoselect", FILE_PARAMS_AUTOSELECT},
                      {"active_layer", FILE_PARAMS_ACTIVE_LAYER}};
    for (const auto &l : link_flags) {
      if (boolean_on(op, l.name)) {
        params->flag |= l.bit;
      }
    }
  }
  // One image or movie bit is enough for thumbnails, even when other types are asked for as well.
  params->display = (filter & (FILE_TYPE_IMAGE | FILE_TYPE_MOVIE)) ? FILE_IMGDISPLAY
                                                                    : FILE_SHORTDISPLAY;
  return 1;
}

// Creates the parameters on first use. Existing ones are returned as they are, so after a change
// of operator ED_file_params_from_operator has to be called itself.
FileSelectParams *ED_file_params_get(SpaceFile *space)
{
  if (space->params == nullptr) {
    ED_file_params_from_operator(space);
  }
  return space->params;
}
