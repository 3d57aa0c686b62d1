/* The "BUTTONS_PT_context" panel: the pin toggle and the chain of the shown tab, each pointer a
 * draggable label with its icon and name. */
#include "ED_properties.h"
#include "buttons_intern.h"

#include "ED_screen.h"
#include "UI_icons.h"
#include "UI_interface.h"
#include "UI_layout.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "RNA_access.h"

#include "screen_types.h"
#include "space_editors_types.h"

// Draws the row that shows what the current tab edits, and lets the user pin it. The draw function
// reads the chain in the space's path and binds the pin button straight to the space's flag.
// Toggling that button runs a callback which stores a target in pinid or clears it. The target is
// found by walking the chain from its end to the first pointer with an owner ID, so for Scene,
// Object, Material it is the material if that entry has an owner, else the object.
ID *buttons_pin_target(const SpaceButs *sbuts)
{
  const auto *path = sbuts ? static_cast<const ButsContextPath *>(sbuts->path) : nullptr;
  for (int i = path ? path->len - 1 : -1; i >= 0; i--) {
    if (path->ptr[i].owner_id) {
      return path->ptr[i].owner_id;
    }
  }
  return nullptr;
}

void buttons_pin_toggled(bContext *C, void *arg1, void *)
{
  auto *sbuts = static_cast<SpaceButs *>(arg1);
  // Reads the bit the toggle button edits: pinning stores the target, unpinning clears it.
  sbuts->pinid = (sbuts->flag & SB_PIN_CONTEXT) ? buttons_pin_target(sbuts) : nullptr;
  ED_area_mark_redraw(CTX_get_area(C));
}

void buttons_context_panel_draw(const bContext *C, Panel *panel)
{
  SpaceButs *sbuts = CTX_get_properties_space(C);
  auto *path = sbuts ? static_cast<ButsContextPath *>(sbuts->path) : nullptr;
  auto *layout = static_cast<uiLayout *>(panel->layout);
  // A new or duplicated space has a null path, so there may be no chain to draw yet.
  if (!path || !layout) {
    return;
  }
  uiLayout *row = uiLayoutRow(layout, false);
  uiLayoutAlignmentSet(row, LAYOUT_ALIGN_LEFT);
  uiBlock *block = uiLayoutBlock(row);
  uiBlockEmbossSet(block, EMBOSS_NONE);
  uiBut *pin = uiButDefineIconBitChar(block, BTYPE_ICONTOGGLE, SB_PIN_CONTEXT, 0, ICON_UNPINNED, 0,
                                      0, 20, 20, &sbuts->flag, 0.0f, 0.0f, 0.0f, 0.0f,
                                      "Follow context or keep fixed datablock displayed");
  if (pin) {
    uiButCallbackSet(pin, buttons_pin_toggled, sbuts, nullptr);
  }

  StructRNA *scene_type = RNA_struct_find("Scene");
  for (int i = 0; i < path->len; i++) {
    PointerRNA *ptr = &path->ptr[i];
    // The arrow comes before the data check, so an entry without data still shows its place:
    // Scene, Object and an empty third entry give two arrows, the last with nothing after it.
    if (i > 0) {
      uiItemLabel(row, "", ICON_SMALL_TRI_RIGHT_VEC);
    }
    if (!ptr->data) {
      continue;
    }
    const int icon = RNA_struct_icon(ptr->type);
    /* Outside the render and scene tabs the scene is only a step on the way. */
    if (ptr->type == scene_type && sbuts->mainb != BCONTEXT_RENDER &&
        sbuts->mainb != BCONTEXT_SCENE) {
      uiItemLabelDrag(row, ptr, "", icon);
      continue;
    }
    char buf[128];
    char *name = RNA_struct_name_read_alloc(ptr, buf, sizeof(buf));
    uiItemLabelDrag(row, ptr, name ? name : "", icon);
    // A name that did not fit in buf comes in its own block, which has to be freed.
    if (name && name != buf) {
      MEM_free_block(name);
    }
  }
}
