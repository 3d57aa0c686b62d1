/* Making and loading images: "New", "Open" and "Replace". The new image goes into the ID
 * template the operator was started from, else into the image space. */
#include "ED_image.h"
#include "image_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_image.h"
#include "QKE_report.h"
#include "QVI_math_color.h"
#include "QVI_path.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_templates.h"
#include "WM_file_commands_api.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "image_types.h"
#include "scene_types.h"
#include "space_editors_types.h"
#include "userdef_types.h"

#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace
{

/* What an image keeps of its path. */
constexpr size_t IMAGE_PATH_KEPT = 239;

/* The ID template the operator was started from. */
struct OpenPropertyPointerRNA {
  PointerRNA ptr;
  // Null means no ID template: image_assign then turns to the image space instead.
  PropertyRNA *prop;
};

// Looks the template up once and returns a zeroed heap block that the caller owns. Both callers
// keep it in op->customdata, so an answer found in open_invoke is still there when open_exec runs,
// and template_context_free releases it.
OpenPropertyPointerRNA *template_context(bContext *C)
{
  auto *pprop = MEM_calloc_struct<OpenPropertyPointerRNA>("OpenPropertyPointerRNA");
  uiIDTemplateContextLookup(C, &pprop->ptr, &pprop->prop);
  return pprop;
}

// Clears customdata after freeing, so a second call, or a call when no lookup was made, does
// nothing. The failure paths of the open operator can therefore call it without checking.
void template_context_free(wmOperator *op)
{
  if (op->customdata) {
    MEM_free_block(op->customdata);
    op->customdata = nullptr;
  }
}

/* The template's property or the space gets ima; the load's user is the property's. */
void image_assign(bContext *C, wmOperator *op, Image *ima)
{
  // The block is present when open_invoke made it. It is missing when open_exec runs directly and
  // in new_exec, whose invoke stores nothing, so the lookup happens here.
  if (!op->customdata) {
    op->customdata = template_context(C);
  }
  auto *pprop = static_cast<OpenPropertyPointerRNA *>(op->customdata);
  SpaceImage *sima = CTX_get_image_space(C);
  // The template's property takes precedence over the space: an image opened from a template
  // button does not also change what the image space shows. With neither, nothing is assigned.
  if (pprop->prop) {
    QKE_id_user_decrement(&ima->id);
    PointerRNA idptr;
    RNA_pointer_make_for_id(&ima->id, &idptr);
    RNA_property_pointer_write(&pprop->ptr, pprop->prop, idptr);
    RNA_property_update_in_context(C, &pprop->ptr, pprop->prop);
  }
  else if (sima) {
    ED_space_image_set(C, sima, CTX_get_scene(C), CTX_get_edit_object(C), ima);
  }
}

// Runs with a path already set, either directly, from open_invoke or after the file selector. A
// failed load cancels before anything is assigned, and both ways out free the template block.
int open_exec(bContext *C, wmOperator *op)
{
  // With no buffer passed in, the string comes back as a heap block. It is needed just for the
  // load and is freed before the result is tested, so neither return leaks it.
  char *path = RNA_string_get_alloc(op->ptr, "path", nullptr, 0);
  Image *ima = path ? QKE_image_load_or_reuse(path) : nullptr;
  MEM_free_block(path);
  if (!ima) {
    template_context_free(op);
    return OPERATOR_CANCELLED;
  }
  image_assign(C, op, ima);
  // The load may hand back an image that was already there, so the reload signal goes out for that
  // case as well. The user is null when the operator runs outside an image space.
  QKE_image_handle_signal(ima, image_space_user(C), QKE_IMAGE_SIGNAL_RELOAD);
  WM_notifier_add(C, IMAGE_NOTE_EDITED, ima);
  template_context_free(op);
  return OPERATOR_FINISHED;
}

int open_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  // Filled in before the branch below, so the direct route and the file selector both start with
  // the preference applied.
  image_relative_path_default(op);
  if (RNA_property_was_set(op->ptr, "path")) {
    return open_exec(C, op);
  }
  // Looked up now, while the context is still the one the operator was started from. image_assign
  // finds customdata set and does not look again.
  op->customdata = template_context(C);
  SpaceImage *sima = CTX_get_image_space(C);
  // The selector starts at the shown image's path, or in the texture folder from the user
  // preferences when the space has no image.
  RNA_string_set(op->ptr, "path",
                 sima && sima->image ? sima->image->name : QKE_userdef.textudir);
  // Without a selector neither open_exec nor open_cancel will follow, so the block has to be freed
  // here.
  if (!WM_event_add_fileselect(C, op)) {
    template_context_free(op);
    return OPERATOR_CANCELLED;
  }
  return OPERATOR_RUNNING_MODAL;
}

// Called when the selector is dismissed: open_exec never ran, so the block made by open_invoke is
// still held.
int open_cancel(bContext *, wmOperator *op)
{
  template_context_free(op);
  return OPERATOR_CANCELLED;
}

// The part Open and Replace share: both can be undone, and both get the file selector's
// properties, among them the "path" that their exec and invoke callbacks read.
void file_operator_base(wmOperatorType *ot, const char *name, const char *idname)
{
  ot->ui_name = name;
  ot->idname = idname;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  WM_op_props_define_filebrowser(ot, WM_FILTER_FOLDER | WM_FILTER_IMAGE | WM_FILTER_MOVIE, 9,
                                 false);
}

void IMAGE_OT_open(wmOperatorType *ot)
{
  file_operator_base(ot, "Open", "IMAGE_OT_open");
  ot->on_exec = open_exec;
  ot->on_invoke = open_invoke;
  ot->on_cancel = open_cancel;
  // Replace has no such property, which is why just open_invoke calls image_relative_path_default.
  RNA_def_boolean_prop(ot->props_struct, "relative_path", 0, "Relative Path",
                       "Load image with relative path to current .quorv file");
}

bool image_poll_has_image(bContext *C)
{
  SpaceImage *sima = CTX_get_image_space(C);
  return sima && sima->image;
}

// Swaps the file behind the shown image and keeps the Image itself, so whatever else uses that
// image follows to the new file. It tests space and image again because it dereferences both.
int replace_exec(bContext *C, wmOperator *op)
{
  SpaceImage *sima = CTX_get_image_space(C);
  if (!sima || !sima->image) {
    return OPERATOR_CANCELLED;
  }
  char *path = RNA_string_get_alloc(op->ptr, "path", nullptr, 0);
  /* A path the image cannot keep whole would point it at another file. */
  const bool fits = path && std::strlen(path) <= IMAGE_PATH_KEPT - 1;
  // With IMAGE_PATH_KEPT at 239, a path of 238 characters passes, its terminator being the 239th
  // byte, and one of 239 characters is refused. A null path also counts as not fitting, and the
  // old name then stays.
  if (fits) {
    std::snprintf(sima->image->name, sizeof(sima->image->name), "%s", path);
  }
  else {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "Path too long to keep: %s",
                                  path ? path : "");
  }
  // Freed after the report, which still prints the path, and before the early return, so both
  // outcomes release it.
  MEM_free_block(path);
  if (!fits) {
    return OPERATOR_CANCELLED;
  }
  // Has to follow the write to name, as the reload is meant to pick up the new path.
  QKE_image_handle_signal(sima->image, &sima->iuser, QKE_IMAGE_SIGNAL_RELOAD);
  WM_notifier_add(C, IMAGE_NOTE_EDITED, sima->image);
  return OPERATOR_FINISHED;
}

int replace_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  SpaceImage *sima = CTX_get_image_space(C);
  if (!sima || !sima->image) {
    return OPERATOR_CANCELLED;
  }
  if (RNA_property_was_set(op->ptr, "path")) {
    return replace_exec(C, op);
  }
  // Puts the present file in the selector as the starting point. Nothing is kept in customdata, so
  // this operator needs no cancel callback.
  RNA_string_set(op->ptr, "path", sima->image->name);
  return WM_event_add_fileselect(C, op) ? OPERATOR_RUNNING_MODAL : OPERATOR_CANCELLED;
}

void IMAGE_OT_replace(wmOperatorType *ot)
{
  file_operator_base(ot, "Replace", "IMAGE_OT_replace");
  ot->on_exec = replace_exec;
  ot->on_invoke = replace_invoke;
  ot->on_poll = image_poll_has_image;
}

// Reads the properties, checks the size, builds the image and then assigns it. Both cancelling
// returns come before image_assign, so at those points there is no template block to free.
int new_exec(bContext *C, wmOperator *op)
{
  // Room for the 21 characters IMAGE_OT_new allows plus a terminator. RNA_string_get is not told
  // the array's size, so raising that limit means enlarging this array too.
  char name[22];
  RNA_string_get(op->ptr, "name", name);
  const int width = RNA_int_get(op->ptr, "width");
  const int height = RNA_int_get(op->ptr, "height");
  const bool use_float = RNA_boolean_get(op->ptr, "float");
  const bool grid = RNA_boolean_get(op->ptr, "uv_test_grid");
  float colour[4];
  RNA_float_get_array(op->ptr, "color", colour);
  // The "color" property has three components, so the fourth slot is filled from the separate
  // "alpha" property.
  colour[3] = RNA_float_get(op->ptr, "alpha");
  // The width and height properties accept values up to INT_MAX, 16384 being just the range the
  // interface offers, so the real size limit is applied here, with the reason going to the
  // reports.
  if (!QKE_image_generated_size_allowed(width, height, op->reports)) {
    return OPERATOR_CANCELLED;
  }
  Scene *scene = CTX_get_scene(C);
  // The picked colour is linear. A float image stores it unchanged, while a byte image under
  // colour management needs it as sRGB: a linear 0.5 becomes about 0.735. Alpha is not converted.
  if (!use_float && scene && (scene->r.color_mgt_flag & R_COLOR_MANAGEMENT)) {
    QVI_color_linear_to_srgb_v3(colour, colour);
  }
  Image *ima = QKE_image_add_generated(name, width, height, use_float,
                                       grid ? IMA_GENTYPE_GRID : IMA_GENTYPE_BLANK, colour);
  if (!ima) {
    return OPERATOR_CANCELLED;
  }
  image_assign(C, op, ima);
  // image_assign made the block in this same call, so it is released at once instead of being left
  // in customdata.
  template_context_free(op);
  QKE_image_handle_signal(ima, image_space_user(C), QKE_IMAGE_SIGNAL_USER_NEW_IMAGE);
  return OPERATOR_FINISHED;
}

int new_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  return WM_operator_exec_with_redo_popup(C, op);
}

void IMAGE_OT_new(wmOperatorType *ot)
{
  ot->ui_name = "New";
  ot->idname = "IMAGE_OT_new";
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  ot->on_exec = new_exec;
  ot->on_invoke = new_invoke;
  void *props = ot->props_struct;
  RNA_def_string_prop(props, "name", "Untitled", 21, "Name", "Image datablock name.");
  RNA_def_int_prop(props, "width", 1024, 1, INT_MAX, "Width", "Image width.", 1, 16384);
  RNA_def_int_prop(props, "height", 1024, 1, INT_MAX, "Height", "Image height.", 1, 16384);
  /* The property keeps a pointer to its default. */
  static const float black[3] = {0.0f, 0.0f, 0.0f};
  // The interface offers 0 to 1, but larger values are accepted, so a float image can be filled
  // with a colour brighter than 1.
  RNA_def_float_color_prop(props, "color", 3, black, 0.0f, FLT_MAX, "Color",
                           "Default fill color.", 0.0f, 1.0f);
  RNA_def_float_prop(props, "alpha", 1.0f, 0.0f, 1.0f, "Alpha", "Default fill alpha.", 0.0f,
                     1.0f);
  RNA_def_boolean_prop(props, "uv_test_grid", 0, "UV Test Grid",
                       "Fill the image with a grid for UV map testing.");
  RNA_def_boolean_prop(props, "float", 0, "32 bit Float",
                       "Create image with 32 bit floating point bit depth.");
}

} // namespace

// The definitions above have internal linkage, so a new operator in this file must be added to
// this list to be registered.
void image_new_open_operatortypes(void)
{
  for (auto *define : {IMAGE_OT_new, IMAGE_OT_open, IMAGE_OT_replace}) {
    WM_operatortype_register(define);
  }
}
