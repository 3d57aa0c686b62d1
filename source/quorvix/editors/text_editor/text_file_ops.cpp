/* The file and clipboard operators: new, open, reload, save, save as, make internal, unlink,
 * run script, script-constraint refresh, conflicts with the file on disk, 3D text objects, and
 * cut, copy and paste through the window manager's clipboard. */
#include "ED_curve.h"
#include "ED_text.h"
#include "text_file.h"
#include "text_intern.h"
#include "text_view.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_report.h"
#include "QKE_text.h"
#include "QPY_api.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_layout.h"
#include "UI_popup.h"
#include "UI_templates.h"
#include "WM_file_commands_api.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"
#include "WM_window_api.h"

#include "constraint_types.h"
#include "id_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "pose_types.h"
#include "space_editors_types.h"
#include "text_types.h"

#include <cstring>

namespace
{

// New and open bring their own text, so they need none in the context; open_invoke copes with a
// null one.
bool always_poll(bContext *)
{
  return true;
}

/* A text with a file of its own that may be written. */
bool text_save_poll(bContext *C)
{
  Text *text = CTX_get_edit_text(C);
  // Both save and resolve conflict poll here, so their exec functions use the text and its name
  // without a null check. A text linked from a library is refused, as is one without a file name
  // or flagged TXT_ISMEM.
  return text && !text->id.lib && text->name && !(text->flags & TXT_ISMEM);
}

// Asks only that a text exists. There is no test for a library or a file name, so linked and
// internal texts can be run too.
bool text_run_poll(bContext *C)
{
  return CTX_get_edit_text(C) != nullptr;
}

/* The ID template a new or opened text is assigned through. */
struct OpenPropertyPointerRNA {
  PointerRNA ptr;
  PropertyRNA *prop;
};

// The caller owns the record and releases it through open_record_free. Null is possible when
// memory runs out, and assign_new_text accepts that by falling back to the text space.
OpenPropertyPointerRNA *open_record(const bContext *C)
{
  auto *pprop = MEM_calloc_struct<OpenPropertyPointerRNA>("OpenPropertyPointerRNA");
  if (pprop) {
    uiIDTemplateContextLookup(C, &pprop->ptr, &pprop->prop);
  }
  return pprop;
}

// Clearing customdata makes a second call harmless. Success, failure and cancelling of the open
// operator all pass through here.
void open_record_free(wmOperator *op)
{
  if (op->customdata) {
    MEM_free_block(op->customdata);
    op->customdata = nullptr;
  }
}

/* The template takes the text (its pointer holds the user), or else the text space shows it. */
void assign_new_text(bContext *C, Text *text, const OpenPropertyPointerRNA *pprop)
{
  // The records start zeroed, so a null prop means the lookup found no template.
  if (pprop && pprop->prop) {
    // This user is given up before the write because the template's pointer is to hold it; kept,
    // the text would count one user too many.
    text->id.us--;
    PointerRNA value{};
    value.owner_id = &text->id;
    value.data = text;
    // The record is const here while the RNA calls take a pointer they may write to, so they get a
    // local copy.
    PointerRNA ptr = pprop->ptr;
    RNA_property_pointer_write(&ptr, pprop->prop, value);
    RNA_property_update_in_context(C, &ptr, pprop->prop);
  } else if (SpaceText *st = text_context_space(C)) {
    st->text = text;
    // The scroll position belonged to the text shown before and could lie past the end of this
    // one.
    st->top = 0;
  }
  WM_notifier_add(C, NOTIFY_TEXT | NOTIFY_ACTION_ADDED, text);
}

int new_exec(bContext *C, wmOperator *)
{
  Text *text = QKE_text_add_empty("Text");
  if (!text) {
    return OPERATOR_CANCELLED;
  }
  // Lookup and use happen in the same call, so the record can live on the stack. Open needs a heap
  // record because the file selector comes between the two.
  OpenPropertyPointerRNA pprop = {};
  uiIDTemplateContextLookup(C, &pprop.ptr, &pprop.prop);
  assign_new_text(C, text, &pprop);
  return OPERATOR_FINISHED;
}

int open_exec(bContext *C, wmOperator *op)
{
  char buf[QVI_PATH_MAX];
  // The result is buf when the path fits and a separate block when it doesn't, hence the
  // comparison with buf before freeing.
  char *path = RNA_string_get_alloc(op->ptr, "path", buf, sizeof(buf));
  /* Only the file the user chose is read; relative paths against the document's. */
  Text *text = path ? QKE_text_load_reported(path, QKE_globals.document_path, op->reports)
                    : nullptr;
  if (path && path != buf) {
    MEM_free_block(path);
  }
  if (!text) {
    // open_invoke may have left a record, which has to go on this path as well.
    open_record_free(op);
    return OPERATOR_CANCELLED;
  }
  // Without a file selector, as when the path was preset, open_invoke stored no record and the
  // lookup is made now.
  if (!op->customdata) {
    op->customdata = open_record(C);
  }
  assign_new_text(C, text, static_cast<OpenPropertyPointerRNA *>(op->customdata));
  // The name goes only after loading has used it. With name null, text_save_poll refuses the text,
  // so a plain save can't write back to the file it was read from.
  if (RNA_boolean_get(op->ptr, "internal")) {
    MEM_free_block(text->name);
    text->name = nullptr;
  }
  open_record_free(op);
  return OPERATOR_FINISHED;
}

int open_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  // A caller that supplied the path gets the file opened at once, without a file selector.
  if (RNA_property_was_set(op->ptr, "path")) {
    return open_exec(C, op);
  }
  Text *text = CTX_get_edit_text(C);
  // The selector starts at the current text's file, or at the document's path if there is no text
  // or it has no file.
  RNA_string_set(op->ptr, "path", text && text->name ? text->name : QKE_globals.document_path);
  // Taken before the file selector opens, while the context is still the one the operator was
  // called from; open_exec later reads the record back from customdata.
  op->customdata = open_record(C);
  // If the selector can't be opened, neither open_exec nor open_cancel will follow to free the
  // record, so it is freed here.
  if (!WM_event_add_fileselect(C, op)) {
    open_record_free(op);
    return OPERATOR_CANCELLED;
  }
  return OPERATOR_RUNNING_MODAL;
}

int open_cancel(bContext *, wmOperator *op)
{
  open_record_free(op);
  return OPERATOR_CANCELLED;
}

// Also serves the reload choice of resolve_conflict_exec, so it takes nothing from the operator
// but its report list.
int reload_exec(bContext *C, wmOperator *op)
{
  Text *text = CTX_get_edit_text(C);
  if (!QKE_text_reload(text)) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Could not reopen file");
    return OPERATOR_CANCELLED;
  }
  // The compiled script was built from the old lines; left in place, it would no longer match the
  // reloaded text.
  if (text->compiled) {
    qpy_text_compiled_free(text);
    text->compiled = nullptr;
  }
  text_free_formats(text);
  text_after_edit(C, text);
  return OPERATOR_FINISHED;
}

int unlink_exec(bContext *C, wmOperator *)
{
  Main *bmain = CTX_get_main(C);
  Text *text = CTX_get_edit_text(C);
  // The space must let go of the text before it is freed below, or it would keep a dangling
  // pointer. The previous text is preferred: of A, B and C, unlinking B shows A, unlinking A shows
  // B, and unlinking a sole text leaves the space empty.
  if (SpaceText *st = text_context_space(C); st && st->text == text) {
    Text *other = static_cast<Text *>(text->id.prev ? text->id.prev : text->id.next);
    st->text = other;
    st->top = 0;
    if (other) {
      text_after_cursor_move(C, other);
    }
  }
  // References to the text are removed first, while it still exists; the next call frees it.
  QKE_text_unlink(bmain, text);
  QKE_id_free_from_list(&bmain->texts, &text->id);
  // The text is gone by now, so the notifier carries null instead of its address.
  WM_notifier_add(C, NOTIFY_TEXT | NOTIFY_ACTION_REMOVED, nullptr);
  return OPERATOR_FINISHED;
}

int make_internal_exec(bContext *C, wmOperator *)
{
  Text *text = CTX_get_edit_text(C);
  // Without a file the content exists only in the document, so it counts as modified. TXT_ISMEM
  // makes text_save_poll refuse it and save_as_invoke suggest the data block's name.
  text->flags |= TXT_ISDIRTY | TXT_ISMEM;
  if (text->name) {
    MEM_free_block(text->name);
    text->name = nullptr;
  }
  text_free_formats(text);
  text_after_edit(C, text);
  return OPERATOR_FINISHED;
}

int save_exec(bContext *C, wmOperator *op)
{
  Text *text = CTX_get_edit_text(C);
  // The result isn't passed on: a failed write has already added its report and kept TXT_ISDIRTY,
  // and the operator finishes either way.
  text_write_file(op->reports, text);
  text_after_edit(C, text);
  return OPERATOR_FINISHED;
}

int save_as_exec(bContext *C, wmOperator *op)
{
  Text *text = CTX_get_edit_text(C);
  if (!text) {
    return OPERATOR_CANCELLED;
  }
  char buf[QVI_PATH_MAX];
  char *path = RNA_string_get_alloc(op->ptr, "path", buf, sizeof(buf));
  // The text needs a block of its own, since path may be the stack buffer and text->name is later
  // released with MEM_free_block. The extra byte is for the terminator: "//a.py" has 6 characters
  // and takes 7 bytes.
  char *name =
      path ? static_cast<char *>(MEM_alloc_block(std::strlen(path) + 1, "text_name")) : nullptr;
  if (name) {
    std::strcpy(name, path);
  }
  if (path && path != buf) {
    MEM_free_block(path);
  }
  // Up to here the text is untouched, so a missing path or failed allocation leaves its old name
  // in place.
  if (!name) {
    return OPERATOR_CANCELLED;
  }
  if (text->name) {
    MEM_free_block(text->name);
  }
  // The name must be set before writing, because text_write_file takes its target from text->name.
  text->name = name;
  // The text has a file from now on, and clearing the flag lets text_save_poll accept later plain
  // saves.
  text->flags &= ~TXT_ISMEM;
  text_write_file(op->reports, text);
  text_after_edit(C, text);
  return OPERATOR_FINISHED;
}

int save_as_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  Text *text = CTX_get_edit_text(C);
  if (RNA_property_was_set(op->ptr, "path")) {
    return save_as_exec(C, op);
  }
  const char *path = QKE_globals.document_path;
  if (text && text->name) {
    path = text->name;
  } else if (text && (text->flags & TXT_ISMEM)) {
    // Skips the two-character type code at the front of an ID name, so the selector proposes just
    // the name the user sees.
    path = text->id.name + 2;
  }
  RNA_string_set(op->ptr, "path", path);
  return WM_event_add_fileselect(C, op) ? OPERATOR_RUNNING_MODAL : OPERATOR_CANCELLED;
}

int run_script_exec(bContext *C, wmOperator *op)
{
  return text_run_script(C, op);
}

// Looks at the constraint type alone, so a script constraint counts whatever its other settings
// are.
bool has_script_constraint(const ListBase *constraints)
{
  for (auto *con = static_cast<const bConstraint *>(constraints->first); con; con = con->next) {
    if (con->type == CONSTRAINT_TYPE_PYTHON) {
      return true;
    }
  }
  return false;
}

// Goes through all objects of the document, not just those of one scene, and tags the ones that
// use a script constraint themselves or on a bone.
int refresh_pyconstraints_exec(bContext *C, wmOperator *)
{
  Main *bmain = CTX_get_main(C);
  for (auto *ob = static_cast<Object *>(bmain->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    bool update = has_script_constraint(&ob->constraints);
    // Bones are searched only if the object's own constraints gave no match, and the loop stops at
    // the first bone that has one. An armature may have no pose yet, hence the null test.
    if (!update && ob->type == OB_ARMATURE && ob->pose) {
      for (auto *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan && !update;
           pchan = pchan->next) {
        update = has_script_constraint(&pchan->constraints);
      }
    }
    if (update) {
      DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
    }
  }
  return OPERATOR_FINISHED;
}

/* ---- conflicts with the file on disk ---- */

enum { RESOLVE_IGNORE, RESOLVE_RELOAD, RESOLVE_SAVE, RESOLVE_MAKE_INTERNAL };

// The entry calls the same operator again, but with WM_OP_EXEC_DEFAULT, so choosing it runs
// resolve_conflict_exec instead of opening this menu once more.
void resolution_item(uiLayout *layout, const char *label, int resolution)
{
  PointerRNA props = uiItemOpFull(layout, "TEXT_OT_resolve_conflict", label, 0, nullptr,
                                  WM_OP_EXEC_DEFAULT, OP_ITEM_RETURN_PROPS);
  // Without property data there is nothing to store the choice in.
  if (props.data) {
    RNA_enum_set(&props, "resolution", resolution);
  }
}

int resolve_conflict_invoke(bContext *C, wmOperator *, const wmEvent *)
{
  Text *text = CTX_get_edit_text(C);
  // 1 stands for a file changed on disk and 2 for one that is gone; for other results no menu
  // appears.
  switch (QKE_text_file_modified(text)) {
  case 1: {
    // Unsaved edits decide the choices. With them, either side can overwrite the other, so saving
    // is offered and ignoring is not; without them there is nothing to save, and ignoring is
    // offered instead.
    const bool changed = text->flags & TXT_ISDIRTY;
    uiPupMenuRecord *menu = uiPupMenuBegin(
        C, changed ? "File Modified Outside and Inside Quorvix" : "File Modified Outside Quorvix",
        0);
    uiLayout *layout = uiPupMenuLayout(menu);
    if (changed) {
      resolution_item(layout, "Reload from disk (ignore local changes)", RESOLVE_RELOAD);
      resolution_item(layout, "Save to disk (ignore outside changes)", RESOLVE_SAVE);
      resolution_item(layout, "Make text internal (separate copy)", RESOLVE_MAKE_INTERNAL);
    } else {
      resolution_item(layout, "Reload from disk", RESOLVE_RELOAD);
      resolution_item(layout, "Make text internal (separate copy)", RESOLVE_MAKE_INTERNAL);
      resolution_item(layout, "Ignore", RESOLVE_IGNORE);
    }
    uiPupMenuFinish(C, menu);
    break;
  }
  case 2: {
    uiPupMenuRecord *menu = uiPupMenuBegin(C, "File Deleted Outside Quorvix", 0);
    uiLayout *layout = uiPupMenuLayout(menu);
    resolution_item(layout, "Make text internal", RESOLVE_MAKE_INTERNAL);
    // Saving is enough to recreate the file, since text_write_file also works when the target
    // doesn't exist.
    resolution_item(layout, "Recreate file", RESOLVE_SAVE);
    uiPupMenuFinish(C, menu);
    break;
  }
  default:
    break;
  }
  // Showing the menu changes nothing by itself; the chosen entry runs as a separate call.
  return OPERATOR_CANCELLED;
}

int resolve_conflict_exec(bContext *C, wmOperator *op)
{
  switch (RNA_enum_get(op->ptr, "resolution")) {
  case RESOLVE_IGNORE:
    // Content stays as it is on both sides; only the remembered modification time moves up to that
    // of the file.
    text_file_modified_ignore(CTX_get_edit_text(C));
    return OPERATOR_FINISHED;
  case RESOLVE_RELOAD:
    // This and the next two cases borrow the exec functions of other operators. That works because
    // those find the text through the context and use at most op->reports; one that read its own
    // properties, such as "path", would not find them on this operator.
    return reload_exec(C, op);
  case RESOLVE_SAVE:
    return save_exec(C, op);
  case RESOLVE_MAKE_INTERNAL:
    return make_internal_exec(C, op);
  default:
    return OPERATOR_CANCELLED;
  }
}

int to_3d_object_exec(bContext *C, wmOperator *op)
{
  ED_text_to_object(C, CTX_get_edit_text(C), RNA_boolean_get(op->ptr, "split_lines"));
  return OPERATOR_FINISHED;
}

/* ---- clipboard ---- */

void copy_selection(Text *text)
{
  if (char *buffer = QKE_text_selection_to_buffer(text)) {
    // An empty selection leaves the clipboard with what it held before.
    if (buffer[0]) {
      WM_clipboard_text_set(buffer, 0);
    }
    MEM_free_block(buffer);
  }
}

int copy_exec(bContext *C, wmOperator *)
{
  copy_selection(CTX_get_edit_text(C));
  return OPERATOR_FINISHED;
}

int cut_exec(bContext *C, wmOperator *)
{
  Text *text = CTX_get_edit_text(C);
  // Copying has to come first, as the next call removes the selected characters.
  copy_selection(text);
  QKE_text_delete_selected(text);
  text_after_edit(C, text);
  text_live_edit(C);
  return OPERATOR_FINISHED;
}

int paste_exec(bContext *C, wmOperator *op)
{
  Text *text = CTX_get_edit_text(C);
  char *buffer = WM_clipboard_text_get(RNA_boolean_get(op->ptr, "selection"));
  if (!buffer) {
    return OPERATOR_CANCELLED;
  }
  // Stops before the text is touched, so an empty clipboard causes neither an edit nor a live run.
  if (!buffer[0]) {
    MEM_free_block(buffer);
    return OPERATOR_CANCELLED;
  }
  QKE_text_insert_buffer(text, buffer);
  MEM_free_block(buffer);
  // Pasted text can span many lines, so the formats of the whole text are dropped rather than
  // those of one line.
  text_free_formats(text);
  text_after_edit(C, text);
  text_live_edit(C);
  return OPERATOR_FINISHED;
}

} // namespace

int text_run_script(bContext *C, wmOperator *op)
{
  Text *text = CTX_get_edit_text(C);
  if (QPY_script_run(C, nullptr, text, op->reports)) {
    return OPERATOR_FINISHED;
  }
  // With live editing on, scripts also run half-typed and often fail, so this general error is
  // added only when the space has it off or there is no text space.
  SpaceText *st = text_context_space(C);
  if (!st || !st->live_edit) {
    QKE_report_list_add(op->reports, RPT_ERROR,
                        "Python script fail, look in the console for now...");
  }
  return OPERATOR_CANCELLED;
}

void TEXT_OT_new(wmOperatorType *ot)
{
  text_operator_define(ot, "New", "TEXT_OT_new", "Create a new text data block", new_exec,
                       always_poll, OPTYPE_UNDO);
}

void TEXT_OT_open(wmOperatorType *ot)
{
  text_operator_define(ot, "Open", "TEXT_OT_open", "Open a new text data block", open_exec,
                       always_poll, OPTYPE_UNDO);
  // Interactive use goes through open_invoke and the file selector, which ends in either open_exec
  // or open_cancel.
  ot->on_invoke = open_invoke;
  ot->on_cancel = open_cancel;
  WM_op_props_define_filebrowser(ot, WM_FILTER_FOLDER | WM_FILTER_TEXT | WM_FILTER_PYTHON, 9,
                                 false);
  RNA_def_boolean_prop(ot->props_struct, "internal", 0, "Make internal",
                       "Make text file internal after loading");
}

void TEXT_OT_reload(wmOperatorType *ot)
{
  text_operator_define(ot, "Reload", "TEXT_OT_reload",
                       "Reload active text data block from its file", reload_exec, text_edit_poll,
                       0);
  // Reloading replaces the lines in memory, unsaved edits included, and the operator has no undo
  // flag, so the user is asked first.
  ot->on_invoke = WM_operator_invoke_confirm;
}

void TEXT_OT_unlink(wmOperatorType *ot)
{
  text_operator_define(ot, "Unlink", "TEXT_OT_unlink", "Unlink active text data block", unlink_exec,
                       text_edit_poll, OPTYPE_UNDO);
  ot->on_invoke = WM_operator_invoke_confirm;
}

void TEXT_OT_make_internal(wmOperatorType *ot)
{
  text_operator_define(ot, "Make Internal", "TEXT_OT_make_internal",
                       "Make active text file internal", make_internal_exec, text_edit_poll,
                       OPTYPE_UNDO);
}

void TEXT_OT_save(wmOperatorType *ot)
{
  text_operator_define(ot, "Save", "TEXT_OT_save", "Save active text data block", save_exec,
                       text_save_poll, 0);
}

void TEXT_OT_save_as(wmOperatorType *ot)
{
  // Polls less strictly than save, without asking for a file name, since this is how an internal
  // text gets its file.
  text_operator_define(ot, "Save As", "TEXT_OT_save_as", "Save active text file with options",
                       save_as_exec, text_edit_poll, 0);
  ot->on_invoke = save_as_invoke;
  WM_op_props_define_filebrowser(ot, WM_FILTER_FOLDER | WM_FILTER_TEXT | WM_FILTER_PYTHON, 9, true);
}

void TEXT_OT_run_script(wmOperatorType *ot)
{
  text_operator_define(ot, "Run Script", "TEXT_OT_run_script", "Run active script", run_script_exec,
                       text_run_poll, 0);
}

void TEXT_OT_refresh_pyconstraints(wmOperatorType *ot)
{
  text_operator_define(ot, "Refresh PyConstraints", "TEXT_OT_refresh_pyconstraints",
                       "Refresh all pyconstraints", refresh_pyconstraints_exec, text_edit_poll, 0);
}

void TEXT_OT_resolve_conflict(wmOperatorType *ot)
{
  // Static because the property goes on referring to the table after this function returns. The
  // entry with null names ends the list.
  static const EnumPropertyItem items[] = {
      {RESOLVE_IGNORE, "IGNORE", 0, "Ignore", ""},
      {RESOLVE_RELOAD, "RELOAD", 0, "Reload", ""},
      {RESOLVE_SAVE, "SAVE", 0, "Save", ""},
      {RESOLVE_MAKE_INTERNAL, "MAKE_INTERNAL", 0, "Make Internal", ""},
      {0, nullptr, 0, nullptr, nullptr}};
  text_operator_define(ot, "Resolve Conflict", "TEXT_OT_resolve_conflict",
                       "When external text is out of sync, resolve the conflict",
                       resolve_conflict_exec, text_save_poll, 0);
  ot->on_invoke = resolve_conflict_invoke;
  // Ignore is the default, so running the operator without a choice overwrites neither the text
  // nor the file.
  RNA_def_enum(ot->props_struct, "resolution", items, RESOLVE_IGNORE, "Resolution",
               "How to solve conflict due to different in internal and external text.");
}

void TEXT_OT_to_3d_object(wmOperatorType *ot)
{
  // OPTYPE_REGISTER lets the user change split_lines afterwards and have the operator redone.
  text_operator_define(ot, "To 3D Object", "TEXT_OT_to_3d_object",
                       "Create 3d text object from active text data block", to_3d_object_exec,
                       text_edit_poll, OPTYPE_REGISTER | OPTYPE_UNDO);
  RNA_def_boolean_prop(ot->props_struct, "split_lines", 0, "Split Lines",
                       "Create one object per line in the text.");
}

void TEXT_OT_cut(wmOperatorType *ot)
{
  text_operator_define(ot, "Cut", "TEXT_OT_cut", "Cut selected text to clipboard", cut_exec,
                       text_edit_poll, 0);
}

void TEXT_OT_copy(wmOperatorType *ot)
{
  text_operator_define(ot, "Copy", "TEXT_OT_copy", "Copy selected text to clipboard", copy_exec,
                       text_edit_poll, 0);
}

void TEXT_OT_paste(wmOperatorType *ot)
{
  text_operator_define(ot, "Paste", "TEXT_OT_paste", "Paste text from clipboard", paste_exec,
                       text_edit_poll, 0);
  RNA_def_boolean_prop(ot->props_struct, "selection", 0, "Selection",
                       "Paste text selected elsewhere rather than copied, X11 only.");
}
