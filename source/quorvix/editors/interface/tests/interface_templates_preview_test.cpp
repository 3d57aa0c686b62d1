/* The preview template for materials, textures, lamps and worlds of the main database, the
 * header template over the screen's header buttons and the dopesheet filter rows. */
#include "interface_template_fixture.h"

#include "UI_templates.h"

#include "QKE_id.h"
#include "WM_notifier_api.h"
#include "id_types.h"
#include "lamp_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "texture_types.h"
#include "world_types.h"

#include <string>
#include <vector>

// Adds the main database and two filters over the block's buttons to TemplateFixture. A test makes
// data-blocks in main, runs a template on panel_layout() and then reads the buttons by type or by
// the RNA property they show. Where a test expects other buttons from a repeated call, it calls
// fresh_block() first, so that earlier buttons don't enter the check.
class TemplateButtonsTest : public TemplateFixture {
 protected:
  Main *main = nullptr;

  void SetUp() override
  {
    TemplateFixture::SetUp();
    // Read after the base SetUp and then handed to the context, so that blocks made by
    // data_block() and lookups through C refer to the same Main.
    main = QKE_globals.main;
    CTX_set_main(C, main);
  }

  // Puts the block into main's own list for its type code, where code that asks what the database
  // holds can find it. Callers cast the result to Lamp or World, which relies on the ID being the
  // first member.
  ID *data_block(short code, const char *name)
  {
    return QKE_id_create_in_list(QKE_main_list_of_idcode(main, code), code, name);
  }

  // Keeps the order of buttons(), so callers can compare labels by position.
  std::vector<uiBut *> of_type(int type) const
  {
    std::vector<uiBut *> list;
    for (uiBut *but : buttons()) {
      if (but->type == type) {
        list.push_back(but);
      }
    }
    return list;
  }

  // Skips buttons without a property and keeps order and repeats, so comparing the whole list also
  // catches a misplaced or doubled button.
  std::vector<std::string> property_names() const
  {
    std::vector<std::string> names;
    for (uiBut *but : buttons()) {
      if (but->prop_ref) {
        names.push_back(RNA_property_identifier_get(but->prop_ref));
      }
    }
    return names;
  }
};

TEST_F(TemplateButtonsTest, PreviewOfOtherKindsIsReported)
{
  ID *mesh = data_block(ID_ME, "Mesh");
  // The cast gives both entries the type ID *, without which the braced list has no single element
  // type. Null must give the same message as a mesh.
  for (ID *id : {mesh, static_cast<ID *>(nullptr)}) {
    testing::internal::CaptureStdout();
    uiTemplatePreview(panel_layout(), id, nullptr, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "uiTemplatePreview: expected ID of type material, texture, lamp or world.\n");
  }
  EXPECT_TRUE(buttons().empty());
}

TEST_F(TemplateButtonsTest, MaterialPreviewOffersItsRenderTypes)
{
  ID *ma = data_block(ID_MA, "Material");
  uiTemplatePreview(panel_layout(), ma, nullptr, nullptr);
  const std::vector<uiBut *> extra = of_type(BTYPE_EXTRA);
  ASSERT_EQ(extra.size(), 1u);
  EXPECT_EQ(extra[0]->data, ma);
  EXPECT_EQ(int(extra[0]->x2 - extra[0]->x1), 120);
  EXPECT_EQ(int(extra[0]->y2 - extra[0]->y1), 120);
  EXPECT_EQ(block->extra_draw, ui_template_preview_draw);
  // No parent was passed, so there is no second block to render beside the material.
  EXPECT_EQ(block->extra_draw_arg1, nullptr);
  EXPECT_EQ(block->after_handle, ui_template_preview_event);
  EXPECT_TRUE(has_property("preview_render_type"));
  EXPECT_GT(of_type(BTYPE_RADIO).size(), 1u) << "expanded: one button per shape";
  EXPECT_FALSE(has_property("use_preview_alpha"));
}

/* A texture shown in a lamp or world: the owner's choice picks what is rendered. */
TEST_F(TemplateButtonsTest, TexturePreviewFollowsItsOwnersChoice)
{
  ID *tex = data_block(ID_TE, "Texture");
  auto *lamp_block = reinterpret_cast<Lamp *>(data_block(ID_LA, "Lamp"));
  auto *world = reinterpret_cast<World *>(data_block(ID_WO, "World"));
  // The choice pointer leads to the owner's pr_texture: the loop sets the value through it, and
  // the radio buttons must edit that same address.
  struct Case {
    ID *parent;
    short *choice;
    short value;
    ID *rendered, *second;
    const char *owner_label;
  };
  // 0 renders the texture, 1 renders the owner in its place, and 2 renders the texture with the
  // owner as second block.
  const Case cases[] = {
      {&lamp_block->id, &lamp_block->pr_texture, 0, tex, nullptr, "Lamp"},
      {&lamp_block->id, &lamp_block->pr_texture, 1, &lamp_block->id, nullptr, "Lamp"},
      {&world->id, &world->pr_texture, 2, tex, &world->id, "World"},
  };
  for (const Case &c : cases) {
    fresh_block();
    *c.choice = c.value;
    uiTemplatePreview(panel_layout(), tex, c.parent, nullptr);
    const std::vector<uiBut *> extra = of_type(BTYPE_EXTRA);
    ASSERT_EQ(extra.size(), 1u);
    EXPECT_EQ(extra[0]->data, c.rendered) << c.value;
    EXPECT_EQ(block->extra_draw_arg1, c.second) << c.value;
    std::vector<std::string> labels;
    for (uiBut *but : of_type(BTYPE_RADIO)) {
      labels.push_back(but->drawtext);
      EXPECT_EQ(int(but->x2 - but->x1), 200);
      EXPECT_EQ(but->data, c.choice);
      // The value 1 is the event for which ui_template_preview_event queues its notifier, as the
      // event test below checks.
      EXPECT_EQ(but->retvalue, 1);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Texture", c.owner_label, "Both"}));
    // The alpha option goes with a rendered texture: present for 0 and 2, absent for 1, where the
    // lamp alone is drawn.
    EXPECT_EQ(has_property("use_preview_alpha"), c.value != 1) << c.value;
  }
}

// A material parent offers no choice, unlike a lamp or world: the texture is rendered, and neither
// the radio row nor the material's render types appear.
TEST_F(TemplateButtonsTest, TextureOfAMaterialPreviewsAlone)
{
  ID *tex = data_block(ID_TE, "Texture");
  ID *ma = data_block(ID_MA, "Material");
  uiTemplatePreview(panel_layout(), tex, ma, nullptr);
  ASSERT_EQ(of_type(BTYPE_EXTRA).size(), 1u);
  EXPECT_EQ(of_type(BTYPE_EXTRA)[0]->data, tex);
  EXPECT_TRUE(of_type(BTYPE_RADIO).empty());
  EXPECT_FALSE(has_property("preview_render_type"));
}

TEST_F(TemplateButtonsTest, PreviewDrawAndEventReachTheRendererAndListeners)
{
  struct Call {
    const bContext *C;
    ID *id, *parent;
    MTex *slot;
    rcti rect;
  };
  // Static, so that the hook's lambda can reach it without a capture. It outlives the test body,
  // hence the clear() before use.
  static std::vector<Call> calls;
  calls.clear();
  // The hooks are global; they are restored below so that later draws don't end in this test's
  // lambda.
  const UI_TemplateHooks saved = UI_template_hooks;
  ID *ma = data_block(ID_MA, "Material");
  ID *world = data_block(ID_WO, "World");
  // Just an address to compare with what the hook receives. No MTex lies behind it, so nothing may
  // read through it.
  MTex *slot = reinterpret_cast<MTex *>(&calls);
  const rcti rect = {0, 120, 0, 120};
  // Runs before the hook is set and must do nothing. Of the three draws, the second alone is
  // recorded.
  ui_template_preview_draw(C, ma, world, slot, &rect);
  UI_template_hooks.preview_extra_draw = [](const bContext *Cc, ID *id, ID *parent, MTex *s,
                                            const rcti *r) {
    calls.push_back({Cc, id, parent, s, *r});
  };
  ui_template_preview_draw(C, ma, world, slot, &rect);
  ui_template_preview_draw(C, nullptr, nullptr, nullptr, &rect);
  UI_template_hooks = saved;
  ASSERT_EQ(calls.size(), 1u) << "unset hook and missing block draw nothing";
  EXPECT_EQ(calls[0].C, C);
  EXPECT_EQ(calls[0].id, ma);
  EXPECT_EQ(calls[0].parent, world);
  EXPECT_EQ(calls[0].slot, slot);
  EXPECT_EQ(calls[0].rect.xmax, 120);

  wmWindowManager wm = {};
  CTX_set_window_manager(C, &wm);
  // Event 2 must leave the queue empty and event 1 must fill it, so the order of these checks
  // matters.
  ui_template_preview_event(C, nullptr, 2);
  EXPECT_FALSE(wm_notifier_is_queued(&wm, 0x061E0000u, nullptr));
  ui_template_preview_event(C, nullptr, 1);
  EXPECT_TRUE(wm_notifier_is_queued(&wm, 0x061E0000u, nullptr));
  wm_notifier_queue_free(&wm);
  // The window manager lives on the stack, so the context must let go of it before the test
  // returns.
  CTX_set_window_manager(C, nullptr);
  calls.clear();
  calls.shrink_to_fit();
}

TEST_F(TemplateButtonsTest, HeaderTemplateAsksTheScreenForItsHeaderButtons)
{
  static std::vector<std::string> asked;
  asked.clear();
  const UI_HeaderHooks saved = UI_header_hooks;
  UI_header_hooks.editor_type_button = [](bContext *, uiBlock *block, int y) {
    // A wrong block or y is recorded as text, so the comparison of the list below checks the
    // arguments too.
    asked.push_back(block && y == 0 ? "editor type" : "bad arguments");
    return 42;
  };
  UI_header_hooks.pulldown_toggle_button = [](bContext *, uiBlock *block, int y) {
    asked.push_back(block && y == 0 ? "pulldown toggle" : "bad arguments");
    return 62;
  };
  // One call asks for one button: the pulldown toggle with menus, the editor type without.
  for (int menus : {1, 0}) {
    fresh_block();
    asked.clear();
    uiTemplateHeader(panel_layout(), C, menus);
    EXPECT_EQ(asked, (std::vector<std::string>{menus ? "pulldown toggle" : "editor type"}));
  }
  UI_header_hooks = {};
  asked.clear();
  uiTemplateHeader(panel_layout(), C, 1);
  EXPECT_TRUE(asked.empty()) << "empty slots add nothing";
  UI_header_hooks = saved;
  asked.shrink_to_fit();
}

namespace {

// The value that all the filter properties of the dopesheet test return. File scope lets their
// captureless getter read it.
bool g_only_group_objects = false;

}  // namespace

TEST_F(TemplateButtonsTest, DopesheetFilterOffersTheKindsTheDatabaseHolds)
{
  StructRNA *filter = RNA_def_struct(&QUORVIX_RNA, "UITestDopeSheet", nullptr);
  for (const char *name :
       {"only_selected", "display_transforms", "include_missing_nla", "display_scene",
        "display_world", "display_node", "display_mesh", "display_shapekeys", "display_material",
        "display_lamp", "display_texture", "display_camera", "display_curve", "display_metaball",
        "display_armature", "display_particle", "only_group_objects", "filtering_group"}) {
    PropertyRNA *prop = def_prop(filter, name, PROP_BOOLEAN);
    reinterpret_cast<BooleanPropertyRNA *>(prop)->get = [](PointerRNA *) {
      return int(g_only_group_objects);
    };
  }
  PointerRNA fptr;
  // The address gives the pointer non-null data; the getters ignore it and read the variable
  // directly.
  RNA_pointer_make(nullptr, filter, &g_only_group_objects, &fptr);
  ScrArea area = {};
  CTX_set_area(C, &area);

  // What is offered before the test adds blocks. The zeroed area is no NLA editor, so
  // include_missing_nla is absent.
  const std::vector<std::string> base = {"only_selected", "display_transforms", "display_scene",
                                         "display_world", "display_node"};
  uiTemplateDopesheetFilter(panel_layout(), C, &fptr);
  EXPECT_EQ(property_names(), base);

  fresh_block();
  area.spacetype = SPACE_NLA;
  // Material is made before mesh, yet display_mesh is expected first: the row has its own fixed
  // order. The group brings only_group_objects, while filtering_group waits until that toggle is
  // on.
  data_block(ID_MA, "Material");
  data_block(ID_ME, "Mesh");
  data_block(ID_GR, "Group");
  g_only_group_objects = false;
  uiTemplateDopesheetFilter(panel_layout(), C, &fptr);
  EXPECT_EQ(property_names(),
            (std::vector<std::string>{"only_selected", "display_transforms",
                                      "include_missing_nla", "display_scene", "display_world",
                                      "display_node", "display_mesh", "display_material",
                                      "only_group_objects"}));

  fresh_block();
  g_only_group_objects = true;
  uiTemplateDopesheetFilter(panel_layout(), C, &fptr);
  EXPECT_EQ(property_names().back(), "filtering_group");
  g_only_group_objects = false;
  CTX_set_area(C, nullptr);
}
