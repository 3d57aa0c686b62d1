/* Linking and appending data blocks from a library document chosen in the file browser. */

#include "WM_file_commands_api.h"

#include "WM_handler_api.h"
#include "WM_operator_api.h"
#include "WM_notifier_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"
#include "wm_intern.h"

#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "QVO_readfile.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "rna_internal_types.h"

#include "id_types.h"
#include "scene_types.h"
#include "userdef_types.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace
{

/* Both made absolute against the current document, as the reader compares libraries. */
bool is_current_document(const char *library)
{
  // Without a main database, or with one whose name is empty, there is no path to compare with, so
  // no library counts as the current document.
  const char *document = QKE_globals.main ? QKE_globals.main->name : "";
  if (!document[0]) {
    return false;
  }
  char a[QVI_PATH_MAX], b[QVI_PATH_MAX];
  QVI_str_copy_bounded(a, document, sizeof(a));
  QVI_str_copy_bounded(b, library, sizeof(b));
  QVI_path_cleanup_file(document, a);
  QVI_path_cleanup_file(document, b);
  return std::strcmp(a, b) == 0;
}

// Finds the library block for path by exact text, so lib->filename has to be stored in the same
// form that the cleanup against main->name gives here. Null when none matches.
Library *library_of(Main *main, const char *path)
{
  char wanted[QVI_PATH_MAX];
  QVI_str_copy_bounded(wanted, path, sizeof(wanted));
  QVI_path_cleanup_file(main->name, wanted);
  // The list is walked as plain IDs and cast back to Library, which holds as long as the ID is the
  // first member of Library.
  for (ID *id = static_cast<ID *>(main->libraries.first); id; id = static_cast<ID *>(id->next)) {
    Library *lib = reinterpret_cast<Library *>(id);
    if (std::strcmp(lib->filename, wanted) == 0) {
      return lib;
    }
  }
  return nullptr;
}

// Declared ahead because the invoke below runs the exec directly when a path is already given.
int link_append_exec(bContext *C, wmOperator *op);

int link_append_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  // The user preference fills in relative_path only where the caller left it unset; a value passed
  // by a script stands.
  if (!RNA_property_was_set(op->ptr, "relative_path")) {
    RNA_boolean_set(op->ptr, "relative_path", (QKE_userdef.flag & WM_USER_RELATIVE_PATHS) != 0);
  }
  if (RNA_property_was_set(op->ptr, "path")) {
    return link_append_exec(C, op);
  }
  // No path was given, so the file browser opens at the library directory remembered by the last
  // run, and the exec follows from there.
  RNA_string_set(op->ptr, "path", QKE_globals.library_path);
  return WM_event_add_fileselect(C, op) ? OPERATOR_RUNNING_MODAL : OPERATOR_CANCELLED;
}

// Links the named blocks from the library, and for an append makes them local afterwards. The
// checks of the input come first, so a wrong path or an empty choice returns before the scene or
// the database is touched.
int link_append_exec(bContext *C, wmOperator *op)
{
  char directory[256], filename[256], library[QVI_PATH_MAX], group[32];
  RNA_string_get(op->ptr, "directory", directory);
  RNA_string_get(op->ptr, "filename", filename);
  // The directory property carries two things at once: the path of the library and, inside it, the
  // group of blocks to take from.
  if (!QVO_split_library_path(directory, library, group)) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Not a library");
    return OPERATOR_CANCELLED;
  }
  PropertyRNA *files = RNA_struct_lookup_property(op->ptr, "files");
  const int file_count = files ? RNA_property_collection_count(op->ptr, files) : 0;
  const short idcode = QVO_idcode_from_name(group);
  // Names may come from filename or from the files collection, so one of them is enough: an empty
  // filename with two entries in files passes, an empty filename with none cancels.
  if (!group[0] || idcode == 0 || (!filename[0] && file_count == 0)) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Nothing indicated");
    return OPERATOR_CANCELLED;
  }
  if (is_current_document(library)) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Cannot use current file as library");
    return OPERATOR_CANCELLED;
  }
  /* The reader says nothing of why a library did not open. */
  if (::access(library, R_OK) != 0) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "Cannot read library %s: %s", library,
                                  std::strerror(errno));
    return OPERATOR_CANCELLED;
  }

  Scene *scene = CTX_get_scene(C);
  // The old selection is cleared before linking, so that it does not mix with the objects the link
  // selects.
  if (RNA_boolean_get(op->ptr, "autoselect")) {
    QKE_scene_deselect_all_bases(scene);
  }
  QVO_DocumentHandle *handle = QVO_open_document_handle(library);
  if (!handle) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR,
                                  "Cannot read library %s: not a Quorvix document", library);
    return OPERATOR_CANCELLED;
  }

  short flag = 0;
  const bool link = RNA_boolean_get(op->ptr, "link");
  if (RNA_boolean_get(op->ptr, "autoselect")) {
    flag |= QVO_LINK_AUTOSELECT;
  }
  if (RNA_boolean_get(op->ptr, "active_layer")) {
    flag |= QVO_LINK_ACTIVE_LAYER;
  }
  if (RNA_boolean_get(op->ptr, "relative_path")) {
    flag |= QVO_LINK_RELATIVE_PATH;
  }
  if (link) {
    flag |= QVO_LINK_LINK;
  }
  if (RNA_boolean_get(op->ptr, "instance_groups")) {
    flag |= QVO_LINK_INSTANCE_GROUPS;
  }
  // A scene that itself comes from a library loses just the instancing, with a warning, and the
  // linking goes on. The name is printed from its third character to leave out the two-letter type
  // code, so "SCMain" shows as "Main".
  if (scene && scene->id.lib && (flag & QVO_LINK_INSTANCE_GROUPS)) {
    QKE_report_list_add_formatted(op->reports, RPT_WARNING,
                                  "Scene '%s' is linked, group instance disabled",
                                  scene->id.name + 2);
    flag &= ~QVO_LINK_INSTANCE_GROUPS;
  }

  // Blocks already present are marked before the reader brings in new ones, so that the two can be
  // told apart. An exit after this point has to clear the marks again, as the failure below and
  // the normal path both do.
  QKE_main_set_id_flags(ID_FLAG_PRE_EXISTING, 1);
  Main *library_main = QVO_link_begin(C, handle, library, op->reports);
  if (!library_main) {
    QKE_main_set_id_flags(ID_FLAG_PRE_EXISTING, 0);
    QVO_close_document_handle(handle);
    return OPERATOR_CANCELLED;
  }
  /* A name the library lacks is told, not passed over: nothing found at all cancels. */
  int found = 0;
  auto link_one = [&](const char *name) {
    // A missing name does not stop the others: with three names and one of them absent, found ends
    // at 2, one warning is reported and the operator finishes.
    if (QVO_link_named(C, library_main, handle, name, idcode, flag)) {
      found++;
    }
    else {
      QKE_report_list_add_formatted(op->reports, RPT_WARNING, "No \"%s\" in %s", name,
                                    library);
    }
  };
  // A filled files collection takes precedence, and filename is then not looked at; it counts only
  // when the collection is empty or not there.
  if (file_count > 0) {
    CollectionIterator iter;
    RNA_property_collection_start(op->ptr, files, &iter);
    for (; iter.valid; RNA_property_collection_advance(&iter)) {
      char name[256];
      RNA_string_get(&iter.ptr, "name", name);
      link_one(name);
    }
    RNA_property_collection_finish(&iter);
  } else {
    link_one(filename);
  }
  // The handle goes in by address, so the pointer closed further down is whatever this call leaves
  // in it.
  QVO_link_end(C, library_main, &handle, idcode, flag);
  Main *bmain = CTX_get_main(C);
  // Appending is linking plus this step, which turns what came from the library into local data.
  // It has to run while the marks on the older blocks still stand.
  if (!link) {
    QKE_main_make_library_local(library_of(bmain, library), 1);
  }
  QKE_main_set_id_flags(ID_FLAG_PRE_EXISTING, 0);
  if (scene) {
    // New objects can bring new dependencies, so the bases are sorted before the tags are flushed
    // through the scene's layers.
    DAG_sort_scene_bases(scene);
    DAG_scene_flush_tags(scene, scene->lay, 0);
  }
  QVO_close_document_handle(handle);
  // Remembered for the next invoke, which starts its file browser here, even when none of the
  // names was found.
  QVI_str_copy_bounded(QKE_globals.library_path, directory, QVI_PATH_MAX);
  WM_notifier_add(C, NOTIFY_WINDOW, nullptr);
  // Tested after the cleanup, so that a run that found nothing still has its marks cleared and its
  // handle closed.
  if (found == 0) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "Nothing linked from %s", library);
    return OPERATOR_CANCELLED;
  }
  return OPERATOR_FINISHED;
}

} // namespace

// Defines the element type on the first call and hands out the same one later, so callers need not
// care who asks first.
StructRNA *WM_file_list_element_struct(void)
{
  if (StructRNA *found = RNA_struct_find("OperatorFileListElement")) {
    return found;
  }
  StructRNA *element =
      RNA_def_struct(&QUORVIX_RNA, "OperatorFileListElement", "OperatorProperties");
  // Taken over from the operator properties base, so that elements keep their values in the same
  // way as operator properties do.
  element->idproperties = WM_operator_properties_struct_base()->idproperties;
  RNA_def_struct_ui_text_set(element, "Operator File List Element", "");
  RNA_def_string_filename_prop(element, "name", "", QVI_PATH_MAX, "Name", "");
  return element;
}

void WM_OT_link_append(wmOperatorType *ot)
{
  ot->ui_name = "Link/Append from Library";
  ot->idname = "WM_OT_link_append";
  ot->tip = "Link or Append from a Library .quorv file";
  ot->on_invoke = link_append_invoke;
  ot->on_exec = link_append_exec;
  /* Background scripts gather data from libraries too; the exec needs no window. */
  ot->on_poll = [](bContext *C) { return QKE_globals.background || WM_poll_window_active(C); };
  ot->flag = OPTYPE_UNDO;
  StructRNA *props = ot->props_struct;
  // The path, directory and filename properties that the handlers read are not among those defined
  // below; they rest on this call.
  WM_op_props_define_filebrowser(ot, WM_FILTER_QUORVIX | WM_FILTER_FOLDER, 1, false);
  RNA_def_boolean_prop(props, "link", 1, "Link",
                       "Link the objects or datablocks rather than appending");
  RNA_def_boolean_prop(props, "autoselect", 1, "Select", "Select the linked objects");
  RNA_def_boolean_prop(props, "active_layer", 1, "Active Layer",
                       "Put the linked objects on the active layer");
  RNA_def_boolean_prop(props, "instance_groups", 1, "Instance Groups",
                       "Create instances for each group as a DupliGroup");
  RNA_def_boolean_prop(props, "relative_path", 1, "Relative Paths",
                       "Store the library path as a relative path to current .quorv file");
  // Holds the names when several blocks are chosen at once; the exec reads the "name" of each
  // element.
  RNA_def_collection_runtime_prop(props, "files", WM_file_list_element_struct(), "Files", "");
}
