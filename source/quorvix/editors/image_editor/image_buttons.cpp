/* The image editor's properties region: its curves and grease-pencil panels, the operators
 * that show or hide it and the scopes region, the toolbox popup, and the one-line description
 * of a shown buffer. */
#include "ED_image.h"
#include "image_intern.h"

#include "ED_screen.h"
#include "HOOK_registry.h"
#include "IMB_anim.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_colortools.h"
#include "QKE_context.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "UI_layout.h"
#include "UI_popup.h"
#include "UI_templates.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "image_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>

namespace
{

// Takes and returns the buffer in one go, so a positive answer holds only for that moment; the
// draw callback has to take the buffer again and test it.
int image_panel_curves_poll(const bContext *C, PanelType *)
{
  SpaceImage *sima = CTX_get_image_space(C);
  return sima && ED_space_image_has_buffer(sima);
}

void image_panel_curves_draw(const bContext *C, Panel *panel)
{
  SpaceImage *sima = CTX_get_image_space(C);
  if (!sima || !panel->layout) {
    return;
  }
  void *lock;
  ImBuf *ibuf = ED_space_image_acquire_buffer(sima, &lock);
  if (ibuf) {
    // The mapping is made the first time the panel draws with a buffer and then stays in the
    // space, so later draws keep the user's curves. It must exist before the template below looks
    // up "curves" on the space.
    if (!sima->cumap) {
      sima->cumap = QKE_curvemapping_new(4, 0.0f, 0.0f, 1.0f, 1.0f);
    }
    PointerRNA ptr;
    RNA_pointer_make(reinterpret_cast<ID *>(CTX_get_screen(C)),
                     RNA_struct_find("Space"), sima, &ptr);
    uiTemplateCurveMap(static_cast<uiLayout *>(panel->layout), &ptr, "curves", 'c',
                       ibuf->channel_count == 4, 0);
  }
  // Stands outside the buffer test so that each acquire has its release, even when no buffer came
  // back.
  ED_space_image_release_buffer(sima, lock);
}

void image_panel_gpencil_draw(const bContext *C, Panel *panel)
{
  if (ED_image_editor_draw_hooks.gpencil_panel_draw) {
    ED_image_editor_draw_hooks.gpencil_panel_draw(C, panel);
  }
}

// Builds one panel type for the image space's properties region and appends it, so panels are
// listed in the order they are registered. The struct starts zeroed, which leaves the fields not
// set here at zero. The tag only names the allocation, and both strings are copied with a bound,
// so longer ones are cut.
void panel_type_add(ARegionType *art, const char *idname, const char *label, const char *tag,
                    int (*poll)(const bContext *, PanelType *),
                    void (*draw)(const bContext *, Panel *), int flag)
{
  auto *pt = MEM_calloc_struct<PanelType>(tag);
  QVI_str_copy_bounded(pt->idname, idname, sizeof(pt->idname));
  QVI_str_copy_bounded(pt->label, label, sizeof(pt->label));
  pt->space_type = SPACE_IMAGE;
  pt->region_type = RGN_TYPE_UI;
  pt->poll = poll;
  pt->draw = draw;
  pt->flag = flag;
  QVI_list_push_back(&art->paneltypes, pt);
}

// Adapts the editor's integer poll to the boolean that the operator type expects.
bool image_poll_image_editor_op(bContext *C)
{
  return ED_poll_image_editor_active(C) != 0;
}

/* Shows or hides the region that ensure finds or makes in the context's area. */
template<ARegion *(*ensure)(ScrArea *)> int region_toggle_exec(bContext *C, wmOperator *)
{
  // When no region can be found or made nothing is toggled, yet the operator still reports that it
  // finished.
  if (ARegion *region = ensure(CTX_get_area(C))) {
    ED_region_hide_toggle(C, region);
  }
  return OPERATOR_FINISHED;
}

// An exec callback is given only the context and the operator, so the region to toggle is bound at
// compile time: callers pass an instance of the template above, one for each ensure function.
void region_toggle_operator(wmOperatorType *ot, const char *name, const char *idname,
                            int (*exec)(bContext *, wmOperator *))
{
  ot->ui_name = name;
  ot->idname = idname;
  ot->on_exec = exec;
  ot->on_poll = image_poll_image_editor_op;
}

void IMAGE_OT_properties(wmOperatorType *ot)
{
  region_toggle_operator(ot, "Properties", "IMAGE_OT_properties",
                         region_toggle_exec<image_buttons_region_ensure>);
}

void IMAGE_OT_scopes(wmOperatorType *ot)
{
  region_toggle_operator(ot, "Scopes", "IMAGE_OT_scopes",
                         region_toggle_exec<image_scopes_region_ensure>);
}

int toolbox_invoke(bContext *C, wmOperator *, const wmEvent *)
{
  SpaceImage *sima = CTX_get_image_space(C);
  // The space is tested here because the UV editing query accepts a null space and would then
  // answer from the edit object alone.
  const bool uvedit = sima && ED_space_image_show_uvedit(sima, CTX_get_edit_object(C));
  uiPupMenuRecord *pup = uiPupMenuBegin(C, "Toolbox", 0);
  if (!pup) {
    return OPERATOR_CANCELLED;
  }
  uiLayout *layout = uiPupMenuLayout(pup);
  // With UV editing the order is View, Select, Image, UVs; without it only View and Image appear.
  uiItemM(layout, C, "IMAGE_MT_view", nullptr, 0);
  if (uvedit) {
    uiItemM(layout, C, "IMAGE_MT_select", nullptr, 0);
  }
  uiItemM(layout, C, "IMAGE_MT_image", nullptr, 0);
  if (uvedit) {
    uiItemM(layout, C, "IMAGE_MT_uvs", nullptr, 0);
  }
  uiPupMenuFinish(C, pup);
  // Cancelled is also the result when the menu opened: this operator does no work of its own
  // beyond showing it.
  return OPERATOR_CANCELLED;
}

void IMAGE_OT_toolbox(wmOperatorType *ot)
{
  ot->ui_name = "Toolbox";
  ot->idname = "IMAGE_OT_toolbox";
  ot->on_invoke = toolbox_invoke;
  ot->on_poll = image_poll_space;
}

/* Appends to the text while it has room; the text stays terminated. */
struct TextOut {
  char *text;
  size_t size;
  // Length without the terminator. It never passes size - 1, so text + len is a valid place to
  // continue writing.
  size_t len = 0;

  // The format attribute counts the implicit object as argument 1, hence 2 for the format and 3
  // for the first value.
  void add(const char *format, ...) __attribute__((format(printf, 2, 3)))
  {
    if (len + 1 >= size) {
      return;
    }
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text + len, size - len, format, args);
    va_end(args);
    if (n > 0) {
      // vsnprintf returns the length the whole text would have had, not what fitted, so it is
      // clamped. With size 8 and an empty text, "Can not get an image" returns 20 and len becomes
      // 7, after which further adds do nothing.
      len = std::min(size - 1, len + size_t(n));
    }
  }
};

} // namespace

void image_info_string(char *r_text, size_t text_size, Image *ima, ImBuf *ibuf)
{
  // A zero size leaves no room even for the terminator, so nothing is written.
  if (text_size == 0) {
    return;
  }
  r_text[0] = '\0';
  // Without an image the text is empty, while an image without a buffer gets a message, so callers
  // can tell the two apart.
  if (!ima) {
    return;
  }
  TextOut out{r_text, text_size};
  if (!ibuf) {
    out.add("Can not get an image");
    return;
  }
  if (ima->source == IMA_SRC_MOVIE) {
    out.add("Movie");
    if (ima->anim) {
      out.add("%d frs", IMB_anim_duration(ima->anim));
    }
  }
  else {
    out.add("Image");
  }
  out.add(": size %d x %d,", ibuf->width, ibuf->height);
  if (ibuf->float_pixels) {
    if (ibuf->channel_count != 4) {
      out.add("%d float channel(s)", ibuf->channel_count);
    }
    else {
      out.add(ibuf->planes == 32 ? " RGBA float" : " RGB float");
    }
  }
  else {
    // The alpha wording follows the plane count, not the channel count: a 640 x 480 byte buffer
    // with 24 planes and a depth buffer reads "Image: size 640 x 480, RGB byte + Z".
    out.add(ibuf->planes == 32 ? " RGBA byte" : " RGB byte");
  }
  if (ibuf->z_int || ibuf->z_float) {
    out.add(" + Z");
  }
}

void image_panels_register(ARegionType *art)
{
  panel_type_add(art, "IMAGE_PT_curves", "Curves", "spacetype image panel curves",
                 image_panel_curves_poll, image_panel_curves_draw, PANEL_TYPE_CLOSED);
  panel_type_add(art, "IMAGE_PT_gpencil", "Grease Pencil", "spacetype image panel gpencil",
                 nullptr, image_panel_gpencil_draw, 0);
}

void image_buttons_operatortypes(void)
{
  for (auto *define : {IMAGE_OT_toolbox, IMAGE_OT_properties, IMAGE_OT_scopes}) {
    WM_operatortype_register(define);
  }
}
