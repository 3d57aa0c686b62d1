/* The properties editor's header: the editor-type menu, then one row button per available tab;
 * pressing one keeps the world-texture bit in step and records the user's choice. */
#include "ED_properties.h"

#include "ED_screen.h"
#include "UI_icons.h"
#include "UI_interface.h"
#include "UI_resources.h"
#include "UI_view2d.h"

#include "QKE_context.h"

#include "screen_types.h"
#include "space_editors_types.h"

#include <GL/gl.h>

namespace
{

/* Theme colours of a header drawn in the active area and in the others. */
constexpr int TH_HEADER = 6, TH_HEADERDESEL = 7;

// The data tab's icon is 0 here because it depends on the object; buttons_header_tabs_define uses
// the space's dataicon for it.
struct TabButton {
  int tab, icon;
  const char *tip;
};

/* The header's order. */
const TabButton tab_buttons[] = {
    {BCONTEXT_RENDER, ICON_SCENE, "Render"},
    {BCONTEXT_SCENE, ICON_SCENE_DATA, "Scene"},
    {BCONTEXT_WORLD, ICON_WORLD, "World"},
    {BCONTEXT_OBJECT, ICON_OBJECT_DATA, "Object"},
    {BCONTEXT_CONSTRAINT, ICON_CONSTRAINT, "Object Constraints"},
    {BCONTEXT_MODIFIER, ICON_MODIFIER, "Modifiers"},
    {BCONTEXT_DATA, 0, "Object Data"},
    {BCONTEXT_BONE, ICON_BONE_DATA, "Bone"},
    {BCONTEXT_BONE_CONSTRAINT, ICON_CONSTRAINT_BONE, "Bone Constraints"},
    {BCONTEXT_MATERIAL, ICON_MATERIAL, "Material"},
    {BCONTEXT_TEXTURE, ICON_TEXTURE, "Texture"},
    {BCONTEXT_PARTICLE, ICON_PARTICLES, "Particles"},
    {BCONTEXT_PHYSICS, ICON_PHYSICS, "Physics"},
};

constexpr int TAB_SIZE = 24, TAB_Y = 3;

} // namespace

int buttons_header_tabs_define(const bContext *C, uiBlock *block)
{
  SpaceButs *sbuts = CTX_get_properties_space(C);
  if (!sbuts) {
    return 0;
  }
  // Must come before the buttons are defined: it sets the pathflag that selects them, the data
  // tab's icon and the mainb they point at.
  buttons_tabs_update(C, sbuts);
  /* The editor-type menu ends at 42; the tabs start a little beyond it. */
  int x = ED_area_header_editor_type_button(const_cast<bContext *>(C), block, TAB_Y) - 20 + 24;
  // One button width before the first tab, so the width is right even with no tabs. If x starts at
  // 46, three tabs stand at 46, 70 and 94 and the result is 94 + 24 + 10 = 128; with none it is 22
  // + 24 + 10 = 56.
  int last_x = x - TAB_SIZE;
  uiBlockEmbossSet(block, EMBOSS_NORMAL);
  uiBlockAlignStart(block);
  for (const TabButton &tb : tab_buttons) {
    if (!(sbuts->pathflag & (1 << tb.tab))) {
      continue;
    }
    const int icon = tb.tab == BCONTEXT_DATA ? sbuts->dataicon : tb.icon;
    const int retvalue = tb.tab == BCONTEXT_TEXTURE ? B_BUTSPREVIEW : B_CONTEXT_SWITCH;
    // All the buttons share mainb and differ in the tab number they stand for, which makes them
    // one radio group.
    uiButDefineIconShort(block, BTYPE_RADIO, retvalue, icon, x, TAB_Y, TAB_SIZE, TAB_SIZE,
                         &sbuts->mainb, 0.0f, float(tb.tab), 0.0f, 0.0f, tb.tip);
    last_x = x;
    x += TAB_SIZE;
  }
  uiBlockAlignStop(block);
  return last_x + TAB_SIZE + 10;
}

// Expects mainb to hold the pressed tab already. World sets the world-texture bit, Texture leaves
// it alone and the other tabs clear it. Going from World to Texture therefore shows the world's
// texture, while going from Material to Texture does not.
void buttons_header_handle(bContext *C, void *, int event)
{
  SpaceButs *sbuts = CTX_get_properties_space(C);
  if (!sbuts) {
    return;
  }
  if (event == B_CONTEXT_SWITCH || event == B_BUTSPREVIEW) {
    ED_area_mark_redraw(CTX_get_area(C));
    if (sbuts->mainb == BCONTEXT_WORLD) {
      sbuts->flag |= SB_WORLD_TEX;
    } else if (sbuts->mainb != BCONTEXT_TEXTURE) {
      sbuts->flag &= ~SB_WORLD_TEX;
    }
    sbuts->preview = 1;
  }
  // Without this, the next buttons_tabs_update would start from the old choice and undo the
  // switch.
  sbuts->mainbuser = sbuts->mainb;
}

void buttons_header_buttons_draw(const bContext *C, ARegion *region)
{
  uiBlock *block = uiBlockCreate(C, region, "header buttons", EMBOSS_NORMAL);
  uiBlockHandleFuncSet(block, buttons_header_handle, nullptr);
  const int width = buttons_header_tabs_define(C, block);
  // The width comes from the tabs just defined; the height of the view's total area is passed back
  // unchanged.
  UI_view2d_total_rect_set(&region->v2d, width, int(region->v2d.tot.ymax - region->v2d.tot.ymin));
  uiBlockFinish(C, block);
  uiBlockDrawButtons(C, block);
}

void buttons_header_region_draw(const bContext *C, ARegion *region)
{
  // The clear below fills with the colour set here, so this has to come first.
  UI_theme_clear_color(ED_screen_area_has_focus(C) ? TH_HEADER : TH_HEADERDESEL);
  glClear(GL_COLOR_BUFFER_BIT);
  UI_view2d_ortho_apply(C, &region->v2d);
  buttons_header_buttons_draw(C, region);
  // Undoes the view projection applied before the buttons were drawn.
  UI_view2d_ortho_restore(C);
}
