/* Reading pixels of the shown buffer: the sampler with its information line, setting the
 * display curves' black or white point from a pixel, and the line sample that fills the
 * space's line histogram. */
#include "ED_image.h"
#include "image_intern.h"

#include "ED_screen.h"
#include "ED_space_api.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_colortools.h"
#include "QKE_context.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_view2d.h"
#include "WM_gesture_api.h"
#include "WM_handler_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "colortools_types.h"
#include "event_codes.h"
#include "screen_types.h"
#include "space_editors_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace
{

constexpr int SAMPLE_DRAW_PHASE_PIXEL = 1;

// image_sample_apply compares the chosen value with 1 for the white point and treats anything else
// as black, so these numbers must stay in step with it.
const EnumPropertyItem curves_point_items[] = {
    {0, "BLACK_POINT", 0, "Black Point", ""},
    {1, "WHITE_POINT", 0, "White Point", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

void area_redraw(bContext *C)
{
  if (ScrArea *area = CTX_get_area(C)) {
    ED_area_mark_redraw(area);
  }
}

/* The pointer's position over region in image units (0..1 over the shown buffer). */
void region_to_image(const ARegion *region, int x, int y, float *r_fx, float *r_fy)
{
  UI_view2d_from_region_coords(&region->v2d, x, y, r_fx, r_fy);
}

// Draw callback of the region type, with the sampler's own info as its argument. It draws nothing
// while the last sample lay outside the buffer. The colour and depth pointers lead into that info,
// so no buffer has to be held while drawing.
void image_sample_draw(const bContext *, ARegion *region, void *arg)
{
  auto *info = static_cast<ImageSampleInfo *>(arg);
  if (info->draw) {
    ED_image_draw_info(region, info->channels, info->x, info->y, info->colp, info->colfp,
                       info->zp, info->zfp);
  }
}

void sample_end(bContext *C, wmOperator *op)
{
  auto *info = static_cast<ImageSampleInfo *>(op->customdata);
  if (!info) {
    return;
  }
  // The callback has the info as its argument, so it must be removed before the block is freed; a
  // later redraw would otherwise read freed memory. The redraw takes the information line off the
  // screen.
  ED_region_draw_callback_remove(info->art, info->draw_handle);
  area_redraw(C);
  MEM_free_block(info);
  op->customdata = nullptr;
}

// Sets up the info and draw callback, samples once under the pointer and then stays modal to
// follow it.
int sample_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  SpaceImage *sima = CTX_get_image_space(C);
  ARegion *region = CTX_get_region(C);
  if (!sima || !region || !ED_space_image_has_buffer(sima)) {
    return OPERATOR_CANCELLED;
  }
  // Zeroed, so draw starts at 0 and the pointers at null until a sample fills them.
  auto *info = MEM_calloc_struct<ImageSampleInfo>("ImageSampleInfo");
  info->art = region->type;
  if (info->art) {
    info->draw_handle = ED_region_draw_callback_add(info->art, image_sample_draw, info,
                                                    SAMPLE_DRAW_PHASE_PIXEL);
  }
  // Has to be set before the sampling call, which finds the info through customdata and returns
  // early without it.
  op->customdata = info;
  image_sample_apply(C, op, event->region_x, event->region_y);
  if (!WM_event_add_modal_op_handler(C, op)) {
    // No modal events will arrive, so the callback and the info are taken down here.
    sample_end(C, op);
    return OPERATOR_CANCELLED;
  }
  return OPERATOR_RUNNING_MODAL;
}

// Pointer moves take a new sample, and any event of the left or right button ends the operator.
// Other events are ignored while it keeps running.
int sample_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  switch (event->kind) {
    case LEFTMOUSE:
    case RIGHTMOUSE:
      sample_end(C, op);
      return OPERATOR_CANCELLED;
    case MOUSEMOVE:
      image_sample_apply(C, op, event->region_x, event->region_y);
      break;
    default:
      break;
  }
  return OPERATOR_RUNNING_MODAL;
}

int sample_cancel(bContext *C, wmOperator *op)
{
  sample_end(C, op);
  return OPERATOR_CANCELLED;
}

bool image_poll_space_op(bContext *C)
{
  return image_poll_space(C);
}

/* The sampler's callbacks, shared by the plain sampler and the curve-point setter. */
void sampler_operator_base(wmOperatorType *ot, const char *name, const char *idname, int flag)
{
  ot->ui_name = name;
  ot->idname = idname;
  ot->flag = flag;
  ot->on_invoke = sample_invoke;
  ot->on_modal = sample_modal;
  ot->on_cancel = sample_cancel;
  ot->on_poll = image_poll_space_op;
}

void IMAGE_OT_sample(wmOperatorType *ot)
{
  sampler_operator_base(ot, "Sample", "IMAGE_OT_sample", OPTYPE_BLOCKING);
}

void IMAGE_OT_curves_point_set(wmOperatorType *ot)
{
  sampler_operator_base(ot, "Set Curves Point", "IMAGE_OT_curves_point_set",
                        OPTYPE_REGISTER | OPTYPE_UNDO);
  // The presence of "point" is what tells the two operators apart: image_sample_apply looks it up
  // and touches the curves only when it exists.
  RNA_def_enum(ot->props_struct, "point", curves_point_items, 0, "Point",
               "Set black point or white point for curves.");
}

// Turns the gesture's end points from region pixels into image units using the region's current
// view, then fills the space's line histogram. The same numbers give another line once the view
// has been panned or zoomed.
int sample_line_exec(bContext *C, wmOperator *op)
{
  SpaceImage *sima = CTX_get_image_space(C);
  ARegion *region = CTX_get_region(C);
  if (!sima || !region) {
    return OPERATOR_CANCELLED;
  }
  void *lock;
  ImBuf *ibuf = ED_space_image_acquire_buffer(sima, &lock);
  // image_sample_line reads three components per float pixel, so buffers with fewer channels are
  // refused. The release is needed even when the buffer is null.
  if (!ibuf || ibuf->channel_count < 3) {
    ED_space_image_release_buffer(sima, lock);
    return OPERATOR_CANCELLED;
  }
  float fx1, fy1, fx2, fy2;
  region_to_image(region, RNA_int_get(op->ptr, "xstart"), RNA_int_get(op->ptr, "ystart"), &fx1,
                  &fy1);
  region_to_image(region, RNA_int_get(op->ptr, "xend"), RNA_int_get(op->ptr, "yend"), &fx2,
                  &fy2);
  image_sample_line(&sima->sample_line_hist, ibuf, fx1, fy1, fx2, fy2);
  ED_space_image_release_buffer(sima, lock);
  area_redraw(C);
  return OPERATOR_FINISHED;
}

// Starts the line gesture only when there is a buffer to sample; WM_gesture_line_step then handles
// its events.
int sample_line_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  SpaceImage *sima = CTX_get_image_space(C);
  if (!sima || !ED_space_image_has_buffer(sima)) {
    return OPERATOR_CANCELLED;
  }
  return WM_gesture_line_start(C, op, event);
}

void IMAGE_OT_sample_line(wmOperatorType *ot)
{
  ot->ui_name = "Sample Line";
  ot->idname = "IMAGE_OT_sample_line";
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  ot->on_exec = sample_line_exec;
  ot->on_invoke = sample_line_invoke;
  ot->on_modal = WM_gesture_line_step;
  ot->on_poll = image_poll_space_op;
  WM_op_props_define_straight_line(ot, 1002);
}

} // namespace

bool image_poll_space(bContext *C)
{
  return CTX_get_image_space(C) != nullptr;
}

// Used by the first click and by every pointer move after it. The values are copied into the info,
// so the buffer can be released before the next redraw shows them.
void image_sample_apply(bContext *C, wmOperator *op, int region_x, int region_y)
{
  auto *info = static_cast<ImageSampleInfo *>(op->customdata);
  SpaceImage *sima = CTX_get_image_space(C);
  ARegion *region = CTX_get_region(C);
  if (!info || !sima || !region) {
    return;
  }
  void *lock;
  ImBuf *ibuf = ED_space_image_acquire_buffer(sima, &lock);
  if (!ibuf) {
    ED_space_image_release_buffer(sima, lock);
    return;
  }
  float fx, fy;
  region_to_image(region, region_x, region_y, &fx, &fy);
  // Tested before the conversion to int, which cuts towards zero: a position just left of the
  // image would otherwise land in column 0. In an image 64 pixels wide, fx of 0.5 gives column 32.
  if (fx >= 0.0f && fy >= 0.0f && fx < 1.0f && fy < 1.0f) {
    const int w = ibuf->width, h = ibuf->height;
    const int x = std::clamp(int(fx * float(w)), 0, std::max(w - 1, 0));
    const int y = std::clamp(int(fy * float(h)), 0, std::max(h - 1, 0));
    // Computed in size_t, as the product for a large image may exceed an int.
    const size_t pixel = size_t(y) * size_t(w) + size_t(x);
    info->x = x;
    info->y = y;
    info->channels = ibuf->channel_count;
    info->draw = 1;
    // The info is reused from sample to sample, so pointers left from a buffer that had bytes or
    // depth must be cleared first.
    info->colp = nullptr;
    info->colfp = nullptr;
    info->zp = nullptr;
    info->zfp = nullptr;
    if (ibuf->byte_pixels) {
      // The offset is added before the cast, so it advances by whole pixels and cp then reads the
      // four bytes of one. A byte of 51 gives 0.2 in colf.
      const auto *cp = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels + pixel);
      for (int i = 0; i < 4; i++) {
        info->col[i] = cp[i];
        info->colf[i] = float(cp[i]) / 255.0f;
      }
      info->colp = info->col;
      info->colfp = info->colf;
    }
    if (ibuf->float_pixels) {
      // Float pixels are packed by channel count: pixel 10 of a three-channel buffer starts at
      // element 30. When both kinds exist, these values replace the ones derived from bytes in
      // colf, while col keeps the bytes.
      const float *fp = ibuf->float_pixels + pixel * size_t(std::max(ibuf->channel_count, 0));
      /* A buffer of fewer channels fills only what it has. */
      const int n = std::min(ibuf->channel_count, 4);
      for (int i = 0; i < n; i++) {
        info->colf[i] = fp[i];
      }
      info->colfp = info->colf;
    }
    if (ibuf->z_int) {
      info->z = ibuf->z_int[pixel];
      info->zp = &info->z;
    }
    if (ibuf->z_float) {
      info->zf = ibuf->z_float[pixel];
      info->zfp = &info->zf;
    }
    // Runs on each sample, so dragging keeps moving the black or white level. The null argument
    // stands for the level that was not picked, and the curves are applied to the buffer once the
    // new level is set.
    if (sima->cumap && ibuf->channel_count == 4 && op->ptr &&
        RNA_struct_lookup_property(op->ptr, "point")) {
      if (RNA_enum_get(op->ptr, "point") == 1) {
        QKE_curvemapping_set_levels(sima->cumap, nullptr, info->colf);
      }
      else {
        QKE_curvemapping_set_levels(sima->cumap, info->colf, nullptr);
      }
      QKE_curvemapping_apply_to_buffer(sima->cumap, ibuf);
    }
  }
  else {
    // Outside the image only the flag is cleared; the old values stay but are not drawn.
    info->draw = 0;
  }
  ED_space_image_release_buffer(sima, lock);
  area_redraw(C);
}

// Rounds both ends to whole pixels and takes 256 evenly spaced samples between them, the first and
// last falling on the ends. The caller must pass a buffer with at least three channels.
void image_sample_line(Histogram *hist, const ImBuf *ibuf, float fx1, float fy1, float fx2,
                       float fy2)
{
  const int w = ibuf->width, h = ibuf->height;
  /* The ends may lie far outside the image, past what an int holds: the positions stay floats
   * until they are known to be on it. */
  const float x1 = std::trunc(fx1 * float(w) + 0.5f), y1 = std::trunc(fy1 * float(h) + 0.5f);
  const float x2 = std::trunc(fx2 * float(w) + 0.5f), y2 = std::trunc(fy2 * float(h) + 0.5f);
  hist->channels = 3;
  hist->x_resolution = 256;
  hist->xmax = 1.0f;
  hist->ymax = 1.0f;
  for (int i = 0; i < 256; i++) {
    // Dividing by 255 makes sample 255 reach the far end. From x1 = 0 to x2 = 32, sample 0 is at
    // 0.5, sample 128 at about 16.56 and sample 255 at 32.5, giving columns 0, 16 and 32.
    const float fx = x1 + 0.5f + float(i) * (x2 - x1) / 255.0f;
    const float fy = y1 + 0.5f + float(i) * (y2 - y1) / 255.0f;
    // Written as a negated test so that a NaN position also counts as outside. Values between -1
    // and 0 are let through because the conversion below cuts them to 0.
    if (!(fx > -1.0f && fy > -1.0f && fx < float(w) && fy < float(h))) {
      hist->data_r[i] = hist->data_g[i] = hist->data_b[i] = 0.0f;
      continue;
    }
    const size_t pixel = size_t(fy) * size_t(w) + size_t(fx);
    // Float pixels are preferred when the buffer has both kinds. Their values are stored
    // unclamped, so they may exceed the ymax of 1.
    if (ibuf->float_pixels) {
      const float *fp = ibuf->float_pixels + pixel * size_t(ibuf->channel_count);
      hist->data_r[i] = fp[0];
      hist->data_g[i] = fp[1];
      hist->data_b[i] = fp[2];
      hist->data_luma[i] = 0.299f * fp[0] + 0.587f * fp[1] + 0.114f * fp[2];
    }
    else if (ibuf->byte_pixels) {
      const auto *cp = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels + pixel);
      hist->data_r[i] = float(cp[0]) / 255.0f;
      hist->data_g[i] = float(cp[1]) / 255.0f;
      hist->data_b[i] = float(cp[2]) / 255.0f;
      // The weights add up to 1, so dividing by 255 puts white at 1.0, on the same scale as the
      // colours.
      hist->data_luma[i] =
          (0.299f * float(cp[0]) + 0.587f * float(cp[1]) + 0.114f * float(cp[2])) / 255.0f;
    }
  }
}

void image_sample_operatortypes(void)
{
  for (auto *define : {IMAGE_OT_sample, IMAGE_OT_sample_line, IMAGE_OT_curves_point_set}) {
    WM_operatortype_register(define);
  }
}
