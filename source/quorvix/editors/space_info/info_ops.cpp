/* The info space's operators over the document's external data: packing and unpacking every
 * external file, making paths relative or absolute, and reporting or finding missing files. */
#include "ED_info.h"
#include "info_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_bpath.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_packedfile.h"
#include "QKE_report.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_layout.h"
#include "UI_popup.h"
#include "WM_file_commands_api.h"
#include "WM_handler_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "IMB_imbuf_types.h"
#include "QKE_image.h"
#include "image_types.h"

#include <cstdio>
#include <initializer_list>

// Defines and registers six operators that pack, unpack, re-path or look for the document's
// external files. For packing and unpacking, invoke inspects the document first and may only put
// up a question or a menu; the work is done in exec, which reads its choice from the operator's
// properties. Both also maintain the AutoPack bit in QKE_globals.file_flags: packing sets it,
// unpacking clears it. The path operators work from QKE_globals.document_path. This table supplies
// the values of the unpack "method" property and ends with a row whose identifier is null.
const EnumPropertyItem info_unpack_method_items[] = {
    {PF_USE_LOCAL, "USE_LOCAL", 0, "Use files in current directory (create when necessary)", ""},
    {PF_WRITE_LOCAL, "WRITE_LOCAL", 0, "Write files to current directory (overwrite existing files)",
     ""},
    {PF_USE_ORIGINAL, "USE_ORIGINAL", 0, "Use files in original location (create when necessary)",
     ""},
    {PF_WRITE_ORIGINAL, "WRITE_ORIGINAL", 0,
     "Write files to original location (overwrite existing files)", ""},
    {PF_KEEP, "KEEP", 0, "Disable AutoPack, keep all packed files", ""},
    {PF_ASK, "ASK", 0, "Ask for each file", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Walks every image and its cached buffers and stops at the first one marked changed. A null main,
// or one without images, gives false.
bool info_images_painted(Main *main)
{
  for (auto *ima = static_cast<Image *>(main ? main->images.first : nullptr); ima;
       ima = static_cast<Image *>(ima->id.next))
  {
    for (auto *ibuf = static_cast<ImBuf *>(ima->ibufs.first); ibuf; ibuf = ibuf->next) {
      if (ibuf->owner_flags & QKE_IMAGE_BUFFER_CHANGED) {
        return true;
      }
    }
  }
  return false;
}

void info_unpack_menu_title(char *out, size_t size, int count)
{
  // One is the only singular: 1 gives "Unpack 1 file", 2 gives "Unpack 2 files". snprintf cuts the
  // text to size.
  if (count == 1) {
    snprintf(out, size, "Unpack 1 file");
  }
  else {
    snprintf(out, size, "Unpack %d files", count);
  }
}

namespace
{

// Sets what the six types share. No poll is set, so the operators do not depend on what is active
// in the context.
void operator_base(wmOperatorType *ot, const char *name, const char *idname)
{
  ot->ui_name = name;
  ot->idname = idname;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

int pack_all_exec(bContext *C, wmOperator *op)
{
  QKE_pack_all(CTX_get_main(C), op->reports);
  // Set whatever QKE_pack_all reported, so a file that could not be packed does not keep AutoPack
  // off.
  QKE_globals.file_flags |= QKE_FILE_AUTOPACK;
  return OPERATOR_FINISHED;
}

// With painted images it returns the result of the confirmation and leaves both the packing and
// the AutoPack bit to a later exec. Otherwise it packs at once.
int pack_all_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  if (info_images_painted(CTX_get_main(C))) {
    return WM_operator_confirm_message(
        C, op, "Some images are painted on. These changes will be lost. Continue?");
  }
  return pack_all_exec(C, op);
}

void FILE_OT_pack_all(wmOperatorType *ot)
{
  operator_base(ot, "Pack All", "FILE_OT_pack_all");
  ot->on_exec = pack_all_exec;
  ot->on_invoke = pack_all_invoke;
}

int unpack_all_exec(bContext *C, wmOperator *op)
{
  const int method = RNA_enum_get(op->ptr, "method");
  // PF_KEEP means leaving the packed data alone, so only the AutoPack bit below changes.
  if (method != PF_KEEP) {
    QKE_unpack_all(CTX_get_main(C), op->reports, method);
  }
  QKE_globals.file_flags &= ~QKE_FILE_AUTOPACK;
  return OPERATOR_FINISHED;
}

// With nothing packed there is nothing to choose, so AutoPack is turned off here and no menu
// opens. Otherwise the bit stays as it is until an entry of the menu runs exec.
int unpack_all_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  const int count = QKE_packedfile_count(CTX_get_main(C));
  if (count == 0) {
    QKE_report_list_add(op->reports, RPT_WARNING, "No packed files. Autopack disabled.");
    QKE_globals.file_flags &= ~QKE_FILE_AUTOPACK;
    return OPERATOR_CANCELLED;
  }
  // Ample for any count: the largest 32-bit int gives "Unpack 2147483647 files", 23 characters.
  char title[64];
  info_unpack_menu_title(title, sizeof(title), count);
  uiPupMenuRecord *menu = uiPupMenuBegin(C, title, 0);
  if (uiLayout *layout = menu ? uiPupMenuLayout(menu) : nullptr) {
    // One entry per item of the method table. Each runs exec directly; through invoke, choosing an
    // entry would open this menu again.
    uiItemsOpEnumFull(layout, "FILE_OT_unpack_all", "method", nullptr, WM_OP_EXEC_DEFAULT, 0);
  }
  if (menu) {
    uiPupMenuFinish(C, menu);
  }
  // Nothing has been unpacked yet; the chosen entry runs as an operator of its own and returns its
  // own result.
  return OPERATOR_CANCELLED;
}

void FILE_OT_unpack_all(wmOperatorType *ot)
{
  operator_base(ot, "Unpack All", "FILE_OT_unpack_all");
  ot->on_exec = unpack_all_exec;
  ot->on_invoke = unpack_all_invoke;
  // Exec called without a method set uses PF_USE_LOCAL.
  RNA_def_enum(ot->props_struct, "method", info_unpack_method_items, PF_USE_LOCAL, "Method",
               "How to unpack.");
}

int paths_exec(wmOperator *op, bool relative)
{
  // Relative paths are measured from the saved document's place, so without one both directions
  // stop with a warning before any path is touched.
  if (!QKE_globals.relbase_valid) {
    QKE_report_list_add(op->reports, RPT_WARNING,
                        relative ? "Can't set relative paths with an unsaved quorv file."
                                 : "Can't set absolute paths with an unsaved quorv file.");
    return OPERATOR_CANCELLED;
  }
  if (relative) {
    QKE_paths_make_relative(QKE_globals.document_path, op->reports);
  }
  else {
    QKE_paths_make_absolute(QKE_globals.document_path, op->reports);
  }
  return OPERATOR_FINISHED;
}

void FILE_OT_make_paths_relative(wmOperatorType *ot)
{
  operator_base(ot, "Make All Paths Relative", "FILE_OT_make_paths_relative");
  // The lambda captures nothing, so it converts to the plain function pointer on_exec holds; the
  // two path operators differ only in this flag.
  ot->on_exec = [](bContext *, wmOperator *op) { return paths_exec(op, true); };
}

void FILE_OT_make_paths_absolute(wmOperatorType *ot)
{
  operator_base(ot, "Make All Paths Absolute", "FILE_OT_make_paths_absolute");
  ot->on_exec = [](bContext *, wmOperator *op) { return paths_exec(op, false); };
}

void FILE_OT_report_missing_files(wmOperatorType *ot)
{
  operator_base(ot, "Report Missing Files", "FILE_OT_report_missing_files");
  ot->on_exec = [](bContext *, wmOperator *op) {
    QKE_paths_check_missing(QKE_globals.document_path, op->reports);
    // The cast fixes the lambda's return type as int, which the on_exec pointer needs.
    return int(OPERATOR_FINISHED);
  };
}

int find_missing_exec(bContext *, wmOperator *op)
{
  // With no buffer passed in, the string comes back as an allocated block that this function owns
  // and frees once the search is done.
  char *path = RNA_string_get_alloc(op->ptr, "path", nullptr, 0);
  QKE_paths_find_missing(QKE_globals.document_path, path);
  MEM_free_block(path);
  return OPERATOR_FINISHED;
}

// Opens the file selector and stays modal; the search itself waits for exec, which needs the
// chosen path.
int find_missing_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  WM_event_add_fileselect(C, op);
  return OPERATOR_RUNNING_MODAL;
}

void FILE_OT_find_missing_files(wmOperatorType *ot)
{
  operator_base(ot, "Find Missing Files", "FILE_OT_find_missing_files");
  ot->on_exec = find_missing_exec;
  ot->on_invoke = find_missing_invoke;
  // Gives the type its file-browser properties, among them the "path" that find_missing_exec
  // reads.
  WM_op_props_define_filebrowser(ot, 0, 9, false);
}

} // namespace

// The define functions are local to this file, so the types become known only through this call.
// They are registered in the order listed.
void info_space_operatortypes(void)
{
  for (auto *define : {FILE_OT_pack_all, FILE_OT_unpack_all, FILE_OT_make_paths_relative,
                       FILE_OT_make_paths_absolute, FILE_OT_report_missing_files,
                       FILE_OT_find_missing_files})
  {
    WM_operatortype_register(define);
  }
}
