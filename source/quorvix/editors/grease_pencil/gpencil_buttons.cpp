/* The "Grease Pencil" panel of the 3D view, image editor and node editor: the data block, one
 * box per layer and the drawing settings. */
#include "ED_gpencil.h"
#include "gpencil_intern.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_gpencil.h"
#include "RNA_access.h"
#include "UI_icons.h"
#include "UI_interface.h"
#include "UI_layout.h"
#include "UI_templates.h"
#include "WM_notifier_api.h"

#include "gpencil_types.h"
#include "screen_types.h"
#include "space_types.h"

#include <cstdio>

namespace
{

// Sent by both callbacks below after they change a layer, so that the views and panels showing the
// data are told.
constexpr unsigned NOTE_GPENCIL_EDITED = NOTIFY_SCREEN | NDATA_GREASE_PENCIL | NOTIFY_ACTION_EDITED;

// The arguments are the two pointers given to uiBlockCallbackSet in gp_draw_layer_panel, in the
// same order.
void gp_ui_layer_activate_cb(bContext *C, void *gpd, void *gpl)
{
  QKE_gpencil_layer_active_set(static_cast<bGPdata *>(gpd), static_cast<bGPDlayer *>(gpl));
  WM_notifier_add(C, NOTE_GPENCIL_EDITED, nullptr);
}

void gp_ui_layer_delete_cb(bContext *C, void *gpd, void *gpl)
{
  // The delete call takes no layer and removes the active one, so the clicked layer has to become
  // active first. Without this step the button would remove whichever layer happened to be active.
  QKE_gpencil_layer_active_set(static_cast<bGPdata *>(gpd), static_cast<bGPDlayer *>(gpl));
  QKE_gpencil_layer_active_delete(static_cast<bGPdata *>(gpd));
  WM_notifier_add(C, NOTE_GPENCIL_EDITED, nullptr);
}

// The button is defined at block level, so the block is first pointed at a right-aligned sub-row.
// That places the button at the end of the header row.
void delete_button(uiLayout *row, uiBlock *block, bGPdata *gpd, bGPDlayer *gpl)
{
  uiLayout *sub = uiLayoutRow(row, 1);
  uiLayoutAlignmentSet(sub, LAYOUT_ALIGN_RIGHT);
  uiBlockLayoutSet(block, sub);
  uiBut *but = uiButDefineIcon(block, BTYPE_PUSH, 0, ICON_X, 0, 0, 20, 20, nullptr, 0, 0, 0, 0,
                               "Delete layer");
  // Gives this button its own callback, with the same pointers as the block's activation callback.
  uiButCallbackSet(but, gp_ui_layer_delete_cb, gpd, gpl);
}

// Draws one layer's box. The header row comes first, and a hidden or locked layer stops there, so
// its colour, thickness and onion settings cannot be reached until it is shown and unlocked.
void gp_draw_layer_panel(uiLayout *layout, bGPdata *gpd, bGPDlayer *gpl)
{
  PointerRNA ptr;
  RNA_pointer_make(&gpd->id, RNA_struct_find("GPencilLayer"), gpl, &ptr);

  uiLayout *box = uiLayoutBoxItem(layout);
  uiBlock *block = uiLayoutBlock(box);
  uiBlockCallbackSet(block, gp_ui_layer_activate_cb, gpd, gpl);

  uiLayout *row = uiLayoutRow(box, 0);
  uiLayoutAlignmentSet(row, LAYOUT_ALIGN_EXPAND);
  // Emboss is a state of the block and not of a single item. It is turned off for the bare icons
  // and has to be back to normal on both ways out of this function.
  uiBlockEmbossSet(block, EMBOSS_NONE);
  uiItemR(row, &ptr, "active", PROP_ITEM_ICON_ONLY, "",
          (gpl->flag & GP_LAYER_ACTIVE) ? ICON_RADIOBUT_ON : ICON_RADIOBUT_OFF);
  uiItemR(row, &ptr, "locked", PROP_ITEM_ICON_ONLY, "",
          (gpl->flag & GP_LAYER_LOCKED) ? ICON_LOCKED : ICON_UNLOCKED);

  const bool hidden = (gpl->flag & GP_LAYER_HIDE) != 0;
  const bool locked = (gpl->flag & GP_LAYER_LOCKED) != 0;
  // Hidden alone offers the show icon, the name with "(Hidden)" and the delete button. Locked
  // alone offers the name with "(Locked)" and no delete button. With both set the text says
  // "(Hidden)", but the show and delete buttons stay away because the lock wins.
  if (hidden || locked) {
    if (hidden && !locked) {
      uiItemR(row, &ptr, "hide", PROP_ITEM_ICON_ONLY, "", ICON_RESTRICT_VIEW_ON);
    }
    /* The name fills at most its 127 bytes; the label has room for them and the suffix. */
    char name[sizeof(gpl->info) + 16];
    std::snprintf(name, sizeof(name), hidden ? "%.127s (Hidden)" : "%.127s (Locked)", gpl->info);
    uiItemLabel(row, name, 0);
    if (hidden && !locked) {
      delete_button(row, block, gpd, gpl);
    }
    uiBlockEmbossSet(block, EMBOSS_NORMAL);
    return;
  }

  uiItemR(row, &ptr, "hide", PROP_ITEM_ICON_ONLY, "", ICON_RESTRICT_VIEW_OFF);
  uiItemR(row, &ptr, "frame_lock", PROP_ITEM_ICON_ONLY, "",
          (gpl->flag & GP_LAYER_FRAMELOCK) ? ICON_RENDER_STILL : ICON_RENDER_ANIMATION);
  // The name is an editable text field, so it gets a normal frame between the frameless icons and
  // the delete button.
  uiBlockEmbossSet(block, EMBOSS_NORMAL);
  uiItemR(row, &ptr, "info", 0, "", 0);
  uiBlockEmbossSet(block, EMBOSS_NONE);
  delete_button(row, block, gpd, gpl);
  uiBlockEmbossSet(block, EMBOSS_NORMAL);

  uiLayout *split = uiLayoutSplitItem(box, 0.5f, 0);
  uiLayout *left = uiLayoutColumn(split, 0);
  uiLayout *col = uiLayoutColumn(left, 1);
  uiItemR(col, &ptr, "color", 0, "", 0);
  uiItemR(col, &ptr, "opacity", PROP_ITEM_SLIDER, nullptr, 0);
  col = uiLayoutColumn(left, 1);
  uiItemR(col, &ptr, "line_thickness", PROP_ITEM_SLIDER, nullptr, 0);
  // The point display switch is offered in debug runs only, though the drawing obeys the layer's
  // flag in any run.
  if (QKE_globals.flags & QKE_GFLAG_DEBUG) {
    uiItemR(col, &ptr, "show_points", 0, nullptr, 0);
  }
  uiLayout *right = uiLayoutColumn(split, 0);
  col = uiLayoutColumn(right, 1);
  uiItemR(col, &ptr, "use_onion_skinning", 0, "Onion Skinning", 0);
  uiItemR(col, &ptr, "max_ghost_range", 0, "Frames", 0);
  col = uiLayoutColumn(right, 1);
  uiItemOp(col, "Delete Frame", 0, "GPENCIL_OT_active_frame_delete");
  uiItemOp(col, "Convert...", 0, "GPENCIL_OT_convert");
}

void gp_draw_panel(const bContext *C, uiLayout *layout, bGPdata *gpd, PointerRNA *owner)
{
  uiLayout *col = uiLayoutColumn(layout, 0);
  uiTemplateIDStandard(col, const_cast<bContext *>(C), owner, "grease_pencil",
                       "GPENCIL_OT_data_add", nullptr, "GPENCIL_OT_data_unlink");
  uiItemOp(col, nullptr, 0, "GPENCIL_OT_layer_add");
  // A slot without data still gets the data selector and the add-layer button above, which is how
  // a user starts from nothing.
  if (!gpd) {
    return;
  }
  for (auto *gpl = static_cast<bGPDlayer *>(gpd->layers.first); gpl; gpl = gpl->next) {
    gp_draw_layer_panel(uiLayoutColumn(layout, 1), gpd, gpl);
  }

  PointerRNA gpd_ptr;
  RNA_pointer_make_for_id(&gpd->id, &gpd_ptr);
  col = uiLayoutColumn(layout, 1);
  uiItemLabel(col, "Drawing Settings:", 0);
  ScrArea *area = CTX_get_area(C);
  // 0 outside a 3D view, 1 in a 3D view, 2 in a 3D view whose data is placed by depth. An image
  // editor thus greys out both the Surface and Stroke row and the endpoints option. A 3D view in
  // Cursor mode greys out just the endpoints.
  int state = 0;
  if (area && area->spacetype == SPACE_VIEW3D) {
    state = (gpd->flag & (GP_DATA_DEPTH_VIEW | GP_DATA_DEPTH_STROKE)) ? 2 : 1;
  }
  uiLayout *row = uiLayoutRow(col, 1);
  uiItemEnumRByIdentifier(row, &gpd_ptr, "draw_mode", "VIEW");
  uiItemEnumRByIdentifier(row, &gpd_ptr, "draw_mode", "CURSOR");
  row = uiLayoutRow(col, 1);
  uiLayoutActiveSet(row, state != 0);
  uiItemEnumRByIdentifier(row, &gpd_ptr, "draw_mode", "SURFACE");
  uiItemEnumRByIdentifier(row, &gpd_ptr, "draw_mode", "STROKE");
  row = uiLayoutRow(col, 0);
  uiLayoutActiveSet(row, state == 2);
  uiItemR(row, &gpd_ptr, "use_stroke_endpoints", 0, nullptr, 0);
}

} // namespace

// Makes the pointer the data selector edits: the struct that holds the "grease_pencil" property.
// It returns false, with r_owner untouched, when the context has no slot.
bool gpencil_data_owner_pointer(const bContext *C, PointerRNA *r_owner)
{
  ID *owner = nullptr;
  if (!gpencil_data_get_pointers(C, &owner)) {
    return false;
  }
  // A slot without an owner ID comes from the image editor alone, so the fall-through below may
  // assume that space.
  if (owner) {
    RNA_pointer_make_for_id(owner, r_owner);
    return true;
  }
  /* The image editor keeps its data in the space itself. */
  RNA_pointer_make(reinterpret_cast<ID *>(CTX_get_screen(C)), RNA_struct_find("SpaceImageEditor"),
                   CTX_get_space_data(C), r_owner);
  return true;
}

void ED_gpencil_panel_draw(const bContext *C, Panel *panel)
{
  PointerRNA owner;
  // The owner lookup stands last, so once the test is passed owner has been filled in.
  if (!panel || !panel->layout || !gpencil_data_owner_pointer(C, &owner)) {
    return;
  }
  // The data may be null here even though the slot exists, and gp_draw_panel copes with that.
  gp_draw_panel(C, static_cast<uiLayout *>(panel->layout), gpencil_data_get_active(C), &owner);
}
