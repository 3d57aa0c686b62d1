/* The properties editor's space: the space type and a new space, the panel arrangement by the
 * area's shape, the header's tab buttons and their handling, pinning, the listener and the two
 * operators. */
#include "buttons_fixture.h"

#include "ED_screen.h"
#include "UI_icons.h"
#include "UI_interface.h"

#include "QKE_material.h"
#include "QKE_texture.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"

#include "event_codes.h"
#include "material_types.h"
#include "scene_types.h"
#include "texture_types.h"
#include "windowmanager_types.h"

#include <tuple>

namespace
{

// The helpers drive the header without a window. header_buttons builds the tab row into a
// throwaway block and reads it back, press repeats what a click on a tab leaves behind, and
// redrawn reads the region's redraw flag and clears it, so a check sees only what happened since
// the last reading. The tests work on the fixture's sbuts, area and region; within one test the
// state left by a step is the start of the next, so the order of the steps matters.
class SpaceButtons : public ButtonsFixture
{
protected:
  /* The x, return value and tab of each button the header defines, and the width it reports. */
  std::vector<std::tuple<int, int, int>> header_buttons(int *r_width = nullptr)
  {
    uiBlock *block = uiBlockCreate(C, nullptr, "header buttons", EMBOSS_NORMAL);
    const int width = buttons_header_tabs_define(C, block);
    if (r_width) {
      *r_width = width;
    }
    std::vector<std::tuple<int, int, int>> out;
    for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      if (but->data == &area.butspacetype) {
        continue; /* the screen's editor-type menu, before the tabs */
      }
      // The tab's number is read from hard_max, so the third value compares directly with the
      // BCONTEXT_ constants.
      out.emplace_back(int(but->x1), but->retvalue, int(but->hard_max));
    }
    // The tuples hold copies of the numbers, so the block can go before they are returned. It was
    // made without a region, so it has to be freed here.
    uiBlockFree(C, block);
    return out;
  }
  /* Presses the header button of tab. */
  void press(int tab)
  {
    // The handler takes the tab from mainb and records it in mainbuser, so mainb has to be set
    // before the call. The event must match the one the tab's button carries: the preview event
    // for texture, the plain switch for the others.
    sbuts.mainb = short(tab);
    buttons_header_handle(C, nullptr, tab == BCONTEXT_TEXTURE ? B_BUTSPREVIEW : B_CONTEXT_SWITCH);
  }
  bool redrawn()
  {
    const bool was = region.do_draw != 0;
    region.do_draw = 0;
    return was;
  }
};

TEST_F(SpaceButtons, SpaceTypeAndANewSpace)
{
  ED_spacetype_buttons();
  SpaceType *st = QKE_spacetype_find_by_id(SPACE_BUTS);
  ASSERT_NE(st, nullptr);
  EXPECT_STREQ(st->name, "Buttons");
  EXPECT_EQ(st->context, buttons_context_member);
  // The type lists its window region first and the header second; the new space made below has
  // them the other way round, header first.
  auto *main_type = static_cast<ARegionType *>(st->regiontypes.first);
  ASSERT_NE(main_type, nullptr);
  EXPECT_EQ(main_type->regionid, RGN_TYPE_WINDOW);
  auto *pt = static_cast<PanelType *>(main_type->paneltypes.first);
  ASSERT_NE(pt, nullptr);
  EXPECT_STREQ(pt->idname, "BUTTONS_PT_context");
  EXPECT_STREQ(pt->label, "Context");
  EXPECT_EQ(pt->flag, PANEL_TYPE_NO_HEADER);
  EXPECT_EQ(pt->poll, nullptr);
  ARegionType *header_type = main_type->next;
  ASSERT_NE(header_type, nullptr);
  EXPECT_EQ(header_type->regionid, RGN_TYPE_HEADER);
  EXPECT_EQ(header_type->prefsizey, 31);

  // The new space is not linked into the area, so the test owns it and has to free it by hand.
  auto *made = reinterpret_cast<SpaceButs *>(st->create(C));
  EXPECT_EQ(made->spacetype, SPACE_BUTS);
  EXPECT_EQ(made->align, BUT_AUTO);
  auto *header = static_cast<ARegion *>(made->regionbase.first);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->regiontype, RGN_TYPE_HEADER);
  EXPECT_EQ(header->alignment, RGN_ALIGN_BOTTOM);
  ASSERT_NE(header->next, nullptr);
  EXPECT_EQ(header->next->regiontype, RGN_TYPE_WINDOW);

  /* A duplicate has neither path nor preview. */
  buttons_tabs_update(C, made);
  ASSERT_NE(made->path, nullptr);
  // A preview with pixels is attached by hand, giving buttons_space_free a nested allocation to
  // release: the struct and its rect.
  made->ri = MEM_calloc_struct<ButsPreviewRender>("preview render");
  static_cast<ButsPreviewRender *>(made->ri)->rect =
      MEM_calloc_array<unsigned int>(4, "preview pixels");
  // The copy must not share path or ri, or two spaces would free the same blocks. As both are
  // null, freeing the struct alone is enough for the copy.
  auto *copy =
      reinterpret_cast<SpaceButs *>(buttons_space_duplicate(reinterpret_cast<SpaceLink *>(made)));
  EXPECT_EQ(copy->path, nullptr);
  EXPECT_EQ(copy->ri, nullptr);
  MEM_free_block(copy);
  QVI_list_free_links(&made->regionbase);
  // This frees what the space owns but not the SpaceButs itself, so path and ri can still be read
  // below and the struct is freed afterwards.
  buttons_space_free(reinterpret_cast<SpaceLink *>(made));
  EXPECT_EQ(made->path, nullptr);
  EXPECT_EQ(made->ri, nullptr);
  MEM_free_block(made);
  // Undoes the registration at the top, so the next test starts without space types.
  QKE_spacetypes_free();
}

TEST_F(SpaceButtons, TheAreaShapeArrangesThePanels)
{
  struct Case {
    short winx, winy, align, expected;
  };
  const Case cases[] = {
      {800, 300, BUT_AUTO, BUT_HORIZONTAL},
      {300, 800, BUT_AUTO, BUT_VERTICAL},
      {300, 800, 0, BUT_VERTICAL},
      {300, 300, BUT_AUTO, BUT_VERTICAL},
      /* A chosen arrangement stays. */
      {800, 300, BUT_VERTICAL, BUT_VERTICAL},
  };
  for (const Case &c : cases) {
    area.winx = c.winx;
    area.winy = c.winy;
    // Set anew for each case because the init overwrites it: the 800 x 300 case leaves
    // BUT_HORIZONTAL, which would then count as a chosen arrangement in the next one.
    sbuts.align = c.align;
    // BUT_AUTO and 0 are both resolved from the area's size. Only an area wider than high becomes
    // horizontal, so the square 300 x 300 gives vertical.
    buttons_space_init(&wm, &area);
    EXPECT_EQ(sbuts.align, c.expected) << c.winx << " x " << c.winy;
  }
}

TEST_F(SpaceButtons, HeaderShowsOneButtonPerAvailableTab)
{
  /* No objects, no brush: render, scene and world after the editor-type menu. */
  int width = 0;
  const auto buttons = header_buttons(&width);
  using B = std::tuple<int, int, int>;
  // The first tab stands at 46, after the editor-type menu, and each further one 24 to the right:
  // 46, 70, 94.
  EXPECT_EQ(buttons, (std::vector<B>{{46, B_CONTEXT_SWITCH, BCONTEXT_RENDER},
                                     {70, B_CONTEXT_SWITCH, BCONTEXT_SCENE},
                                     {94, B_CONTEXT_SWITCH, BCONTEXT_WORLD}}));
  // The last button's x, its width of 24 and a margin of 10: 128.
  EXPECT_EQ(width, 94 + 24 + 10);

  /* A mesh with a material: the header's own order, the texture tab with its preview event and
   * the data tab with the mesh's icon. */
  Object *ob = active(OB_MESH);
  // Material slots count from 1 here and in actcol, unlike the texture slots of a material, which
  // start at 0.
  QKE_object_material_assign(ob, QKE_material_add("Material"), 1);
  ob->actcol = 1;
  std::vector<int> tabs, events;
  int data_icon = 0;
  for (auto [x, event, tab] : header_buttons()) {
    tabs.push_back(tab);
    events.push_back(event);
  }
  EXPECT_EQ(tabs, (std::vector<int>{BCONTEXT_RENDER, BCONTEXT_SCENE, BCONTEXT_WORLD,
                                    BCONTEXT_OBJECT, BCONTEXT_CONSTRAINT, BCONTEXT_MODIFIER,
                                    BCONTEXT_DATA, BCONTEXT_MATERIAL, BCONTEXT_TEXTURE,
                                    BCONTEXT_PARTICLE, BCONTEXT_PHYSICS}));
  // Index 8 is the texture tab in the list above; its event has to differ because choosing it also
  // concerns the preview.
  EXPECT_EQ(events[8], B_BUTSPREVIEW);
  // Read after header_buttons, since building the header for the active mesh is what brings the
  // icon up to date.
  data_icon = sbuts.dataicon;
  EXPECT_EQ(data_icon, RNA_struct_icon(RNA_struct_find("Mesh")));
}

TEST_F(SpaceButtons, TabButtonsKeepTheWorldTextureBitInStep)
{
  // World comes first so that the texture press proves the bit is kept, not set; the material
  // press then has a set bit to clear.
  press(BCONTEXT_WORLD);
  EXPECT_TRUE(sbuts.flag & SB_WORLD_TEX);
  EXPECT_EQ(sbuts.preview, 1);
  EXPECT_EQ(sbuts.mainbuser, BCONTEXT_WORLD);
  EXPECT_TRUE(redrawn());
  press(BCONTEXT_TEXTURE);
  EXPECT_TRUE(sbuts.flag & SB_WORLD_TEX);
  EXPECT_EQ(sbuts.mainbuser, BCONTEXT_TEXTURE);
  press(BCONTEXT_MATERIAL);
  EXPECT_FALSE(sbuts.flag & SB_WORLD_TEX);
  /* Any other event only records the tab. */
  sbuts.preview = 0;
  // The presses above left preview at 1, so it is cleared first; otherwise the last check could
  // not tell whether event 0 had asked for a preview.
  sbuts.mainb = BCONTEXT_SCENE;
  buttons_header_handle(C, nullptr, 0);
  EXPECT_EQ(sbuts.mainbuser, BCONTEXT_SCENE);
  EXPECT_EQ(sbuts.preview, 0);
}

TEST_F(SpaceButtons, PinningTakesTheDeepestPointerWithAnOwner)
{
  Object *ob = active(OB_MESH);
  Material *ma = QKE_material_add("Material");
  QKE_object_material_assign(ob, ma, 1);
  ob->actcol = 1;
  ma->mtex[0] = add_mtex();
  Tex *tex = QKE_texture_add("Tex");
  ma->mtex[0]->tex = tex;

  sbuts.mainbuser = BCONTEXT_TEXTURE;
  buttons_tabs_update(C, &sbuts);
  // The path runs from the scene down to the texture, so the deepest pointer is the last one.
  ASSERT_EQ(chain(), (std::vector<std::string>{"Scene", "Object", "Material", "Texture"}));
  sbuts.flag |= SB_PIN_CONTEXT;
  // The flag is changed before the call, as the pin button would do it; the function reads it to
  // decide between taking a block and dropping the pinned one.
  buttons_pin_toggled(C, &sbuts, nullptr);
  EXPECT_EQ(sbuts.pinid, &tex->id);
  EXPECT_TRUE(redrawn());

  /* An empty texture pointer has no owner: the material is pinned. */
  ma->mtex[0]->tex = nullptr;
  sbuts.pinid = nullptr;
  // The path is built again so that its last entry is the now empty texture pointer; pinning then
  // steps back to the material before it.
  buttons_tabs_update(C, &sbuts);
  buttons_pin_toggled(C, &sbuts, nullptr);
  EXPECT_EQ(sbuts.pinid, &ma->id);
  ma->mtex[0]->tex = tex;

  sbuts.flag &= ~SB_PIN_CONTEXT;
  buttons_pin_toggled(C, &sbuts, nullptr);
  EXPECT_EQ(sbuts.pinid, nullptr);
}

TEST_F(SpaceButtons, ListenerRedrawsForTheShownTab)
{
  struct Case {
    unsigned code;
    int mainb;
    bool redraw, preview;
  };
  // Redraw and preview are separate answers: 0x04030000 gives both on the material tab, but on the
  // object tab only the preview.
  const Case cases[] = {
      /* Modifier rename: whatever tab. */
      {0x05160005u, BCONTEXT_RENDER, true, false},
      {0x05160000u, BCONTEXT_RENDER, false, false},
      {0x05160000u, BCONTEXT_MODIFIER, true, false},
      {0x05160000u, BCONTEXT_PHYSICS, true, false},
      {0x04030000u, BCONTEXT_MATERIAL, true, true},
      {0x04030000u, BCONTEXT_OBJECT, false, true},
      {0x040a0000u, BCONTEXT_SCENE, false, false},
      {0x04990000u, BCONTEXT_SCENE, true, false},
      {0x05150000u, BCONTEXT_DATA, true, true},
      {0x06000000u, BCONTEXT_SCENE, true, false},
      {0x061e0000u, BCONTEXT_SCENE, true, true},
      {0x08000000u, BCONTEXT_DATA, true, true},
      {0x0d000000u, BCONTEXT_SCENE, false, true},
      {0x0e470000u, BCONTEXT_SCENE, true, false},
      {0x0e480000u, BCONTEXT_SCENE, false, false},
      {0x12000005u, BCONTEXT_SCENE, true, false},
      /* Data 0x17 redraws under any category. */
      {0x11170000u, BCONTEXT_SCENE, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code << " tab " << std::dec << c.mainb);
    // All three are set for every case, so no result of the previous case carries over.
    sbuts.mainb = short(c.mainb);
    sbuts.preview = 0;
    region.do_draw = 0;
    wmNoticeEntry note = {};
    // The code is split by bytes: 0x05160005 becomes category 0x05000000, data 0x00160000 and
    // action 0x05. Bits 8 to 15 are dropped; the cases leave them zero.
    note.category_part = c.code & 0xff000000u;
    note.data_part = c.code & 0x00ff0000u;
    note.action_part = c.code & 0xffu;
    // Only the area is passed, so the tab and the region to redraw are reached through the lists
    // that the fixture's SetUp filled.
    buttons_area_listener(&area, &note);
    EXPECT_EQ(redrawn(), c.redraw);
    EXPECT_EQ(sbuts.preview, c.preview ? 1 : 0);
  }
}

TEST_F(SpaceButtons, OperatorsAndKeyMap)
{
  buttons_operatortypes_register();
  wmOperatorType *toolbox = WM_operatortype_lookup_silent("BUTTONS_OT_toolbox");
  wmOperatorType *browse = WM_operatortype_lookup_silent("BUTTONS_OT_file_browse");
  ASSERT_NE(toolbox, nullptr);
  ASSERT_NE(browse, nullptr);
  EXPECT_STREQ(toolbox->ui_name, "Toolbox");
  EXPECT_STREQ(browse->ui_name, "Accept");
  EXPECT_TRUE(toolbox->on_poll(C));
  area.spacetype = SPACE_VIEW3D;
  EXPECT_FALSE(toolbox->on_poll(C));
  // Put back, as the file browse below runs in the same area.
  area.spacetype = SPACE_BUTS;

  /* No string button under the pointer: nothing to fill and no browser. */
  wmOperator *o = op("BUTTONS_OT_file_browse");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(RNA_int_get(o->ptr, "filemode"), 9);
  EXPECT_EQ(o->type->on_invoke(C, o, nullptr), OPERATOR_CANCELLED);
  // With no customdata left by the cancelled invoke, the exec below has no field to write to.
  EXPECT_EQ(o->customdata, nullptr);
  /* Exec without a browse in progress does nothing. */
  RNA_string_set(o->ptr, "path", "/tmp/x.png");
  EXPECT_EQ(o->type->on_exec(C, o), OPERATOR_CANCELLED);

  wmKeyConfig *keyconf = WM_keyconfig_create(&wm, "test");
  buttons_keymap_define(keyconf);
  // Name and space type must equal those used by buttons_keymap_define; with others this would
  // give a different, empty map and the count would be 0.
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Property Editor", SPACE_BUTS, 0);
  ASSERT_EQ(QVI_list_count(&km->items), 1);
  auto *kmi = static_cast<wmKeyMapItem *>(km->items.first);
  EXPECT_STREQ(kmi->idname, "BUTTONS_OT_toolbox");
  EXPECT_EQ(kmi->type, RIGHTMOUSE);
  EXPECT_EQ(kmi->val, WM_EVENT_PRESS);
  WM_keyconfig_delete(&wm, keyconf);
}

TEST_F(SpaceButtons, FileBrowseFillsTheActiveStringButton)
{
  buttons_operatortypes_register();
  // The hooks are global to the program, so they are kept here and put back at the end of the
  // test.
  const auto saved_hooks = WM_handler_hooks;
  WM_handler_hooks.file_browser_call = [](wmHandlerEntry *, bContext *, ListBase *, wmEvent *) {
    return 0;
  };
  QVI_str_copy_bounded(scene->r.pic, "//render/", sizeof(scene->r.pic));
  PointerRNA render;
  RNA_pointer_make(&scene->id, RNA_struct_find("RenderSettings"), &scene->r, &render);
  // The block belongs to the fixture's region, which is where the operator looks for the active
  // button.
  uiBlock *block = uiBlockCreate(C, &region, "fields", EMBOSS_NORMAL);
  uiBut *field = uiButDefineR(block, BTYPE_TEXT, 0, "", 0, 0, 100, 20, &render, "output_path", 0,
                              0.0f, 0.0f, 0.0f, 0.0f, "");
  ASSERT_NE(field, nullptr);
  // This flag makes the field the active button without a pointer event, which is why the invokes
  // can pass a null event.
  field->flag |= BUT_HANDLED_LAST;

  wmOperator *o = op("BUTTONS_OT_file_browse");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->type->on_invoke(C, o, nullptr), OPERATOR_RUNNING_MODAL);
  EXPECT_NE(o->customdata, nullptr);
  EXPECT_EQ(QVI_list_count(&win.modalhandlers), 1) << "the browser is asked for";
  char path[256];
  RNA_string_get(o->ptr, "path", path);
  EXPECT_STREQ(path, "//render/") << "the browser starts at the field's text";

  RNA_string_set(o->ptr, "path", "/tmp/frames/");
  // Exec writes the chosen path through the button's property into scene->r.pic, then releases
  // what invoke kept.
  EXPECT_EQ(o->type->on_exec(C, o), OPERATOR_FINISHED);
  EXPECT_STREQ(scene->r.pic, "/tmp/frames/");
  EXPECT_EQ(o->customdata, nullptr);

  /* Cancelling a browse frees what it kept. */
  EXPECT_EQ(o->type->on_invoke(C, o, nullptr), OPERATOR_RUNNING_MODAL);
  EXPECT_EQ(o->type->on_cancel(C, o), OPERATOR_CANCELLED);
  EXPECT_EQ(o->customdata, nullptr);

  /* A browse button just after the field stands for the field. */
  field->flag &= ~BUT_HANDLED_LAST;
  uiBut *browse =
      uiButDefineIcon(block, BTYPE_PUSH, 0, 0, 100, 0, 20, 20, nullptr, 0.0f, 0.0f, 0.0f, 0.0f, "");
  ASSERT_NE(browse, nullptr);
  browse->flag |= BUT_HANDLED_LAST;
  EXPECT_EQ(o->type->on_invoke(C, o, nullptr), OPERATOR_RUNNING_MODAL);
  RNA_string_get(o->ptr, "path", path);
  // The field's present text comes back although the flag is on the push button, which has no text
  // of its own.
  EXPECT_STREQ(path, "/tmp/frames/");
  EXPECT_EQ(o->type->on_cancel(C, o), OPERATOR_CANCELLED);

  QVI_list_free_links(&win.modalhandlers);
  // The region is a member of the fixture, so its blocks and their buttons are freed here, while
  // the context is still valid.
  uiBlocksFree(C, &region.uiblocks);
  WM_handler_hooks = saved_hooks;
}

} // namespace
