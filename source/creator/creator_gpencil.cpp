/* Grease pencil in the node and image editors, which cannot call it themselves. */
#include "creator_intern.h"

#include "ED_gpencil.h"
#include "ED_image.h"
#include "ED_node.h"
#include "HOOK_registry.h"
#include "QKE_context.h"

static void node_gpencil_draw(const bContext *C, ARegion * /*region*/, int screen_space)
{
  ED_gpencil_draw_view2d(C, screen_space == 0);
}

/* In view space the strokes kept over the shown buffer, else the screen strokes. */
static void image_gpencil_draw(const bContext *C, bool view_space)
{
  if (!view_space) {
    ED_gpencil_draw_view2d(C, false);
    return;
  }
  auto *sima = static_cast<SpaceImage *>(CTX_get_space_data(C));
  void *lock = nullptr;
  ImBuf *ibuf = ED_space_image_acquire_buffer(sima, &lock);
  ED_gpencil_draw_2dimage(C, ibuf);
  ED_space_image_release_buffer(sima, lock);
}

void creator_gpencil_install(void)
{
  HOOK_SET(ED_node_editor_hooks, gpencil_draw, node_gpencil_draw);
  HOOK_SET(ED_node_editor_hooks, gpencil_panel_draw, ED_gpencil_panel_draw);
  HOOK_SET(ED_image_editor_draw_hooks, draw_gpencil, image_gpencil_draw);
  HOOK_SET(ED_image_editor_draw_hooks, gpencil_panel_draw, ED_gpencil_panel_draw);
}
