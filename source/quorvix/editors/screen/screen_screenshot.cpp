/* Saving a screenshot of the window or of the context area. */

#include "ED_screen_screenshot.h"

#include "WM_file_commands_api.h"
#include "WM_handler_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "IMB_imbuf.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_image_format.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "scene_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <GL/gl.h>

#include <cstring>

namespace
{

char last_screenshot_path[256] = "";

void capture_rect(bContext *C, bool full, int r_rect[4])
{
  wmWindow *win = CTX_get_window(C);
  ScrArea *area = CTX_get_area(C);
  if (full || !area) {
    r_rect[0] = r_rect[1] = 0;
    r_rect[2] = win ? win->sizex : 0;
    r_rect[3] = win ? win->sizey : 0;
  } else {
    r_rect[0] = area->totrct.xmin;
    r_rect[1] = area->totrct.ymin;
    r_rect[2] = area->totrct.xmax - area->totrct.xmin + 1;
    r_rect[3] = area->totrct.ymax - area->totrct.ymin + 1;
  }
}

int screenshot_exec(bContext *C, wmOperator *op)
{
  auto *data = static_cast<ScreenshotData *>(op->customdata);
  if (!data) {
    return OPERATOR_FINISHED;
  }
  char path[256];
  RNA_string_get(op->ptr, "path", path);
  QVI_str_copy_bounded(last_screenshot_path, path, sizeof(last_screenshot_path));
  QVI_path_make_absolute(path, QKE_globals.document_path);
  Scene *scene = CTX_get_scene(C);
  const RenderData *r = scene ? &scene->r : nullptr;
  if (r && (r->scemode & R_EXTENSION) && std::strlen(path) < 235) {
    QKE_image_path_add_extension(path, r->imtype);
  }
  if (ImBuf *ibuf = IMB_imbuf_create(data->width, data->height, 24, 0)) {
    ibuf->byte_pixels = data->pixels;
    QKE_image_buffer_write(scene, ibuf, path, r ? r->imtype : 0, r ? r->subimtype : 0,
                           r ? r->quality : 90);
    ibuf->byte_pixels = nullptr;
    IMB_imbuf_release(ibuf);
  }
  MEM_free_block(data->pixels);
  MEM_free_block(data);
  op->customdata = nullptr;
  return OPERATOR_FINISHED;
}

int screenshot_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  int rect[4];
  capture_rect(C, RNA_boolean_get(op->ptr, "full"), rect);
  if (rect[2] <= 0 || rect[3] <= 0) {
    return OPERATOR_CANCELLED;
  }
  auto *data = MEM_calloc_struct<ScreenshotData>("screenshot");
  data->width = rect[2];
  data->height = rect[3];
  data->pixels = static_cast<unsigned int *>(
      MEM_alloc_block(size_t(rect[2]) * size_t(rect[3]) * 4, "dumprect"));
  glReadBuffer(GL_FRONT);
  glReadPixels(rect[0], rect[1], rect[2], rect[3], GL_RGBA, GL_UNSIGNED_BYTE, data->pixels);
  glReadBuffer(GL_BACK);
  op->customdata = data;
  if (RNA_property_was_set(op->ptr, "path")) {
    return screenshot_exec(C, op);
  }
  RNA_string_set(op->ptr, "path", last_screenshot_path);
  WM_event_add_fileselect(C, op);
  return OPERATOR_RUNNING_MODAL;
}

} // namespace

void SCREEN_OT_screenshot(wmOperatorType *ot)
{
  ot->ui_name = "Save Screenshot";
  ot->idname = "SCREEN_OT_screenshot";
  ot->on_invoke = screenshot_invoke;
  ot->on_exec = screenshot_exec;
  ot->on_poll = WM_poll_window_active;
  WM_op_props_define_filebrowser(ot, WM_FILTER_IMAGE | WM_FILTER_FOLDER, 9, true);
  RNA_def_boolean_prop(ot->props_struct, "full", 1, "Full Screen", "");
}
