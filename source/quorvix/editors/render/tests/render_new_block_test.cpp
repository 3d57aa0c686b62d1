/* The new material, texture and world commands hand their block to the ID template that asked. */
#include "interface_layout_fixture.h"

#include "UI_templates.h"
#include "render_intern.h"

#include "QKE_id.h"
#include "QKE_main.h"
#include "WM_types.h"
#include "WM_event_types.h"
#include "windowmanager_types.h"
#include "id_types.h"
#include "material_types.h"

namespace {

class NewBlockTemplate : public LayoutFixture {
 protected:
  wmEvent eventstate = {};

  void SetUp() override
  {
    LayoutFixture::SetUp();
    CTX_set_main(C, QKE_globals.main);
    win.eventstate = &eventstate;
    define_slot_property();
  }
  void TearDown() override
  {
    win.eventstate = nullptr;
    g_slot = nullptr;
    LayoutFixture::TearDown();
  }

  /* The template's "New" button, as the handler leaves it once it was pressed. */
  void press_new_of_template()
  {
    uiLayout *layout =
        uiLayoutColumn(uiLayoutRootBegin(block, 1, LAYOUT_PANEL, 0, 0, 300, 10, &style), 0);
    uiTemplateID(layout, C, &ptr, "slot", "MATERIAL_OT_new", nullptr, nullptr, UI_ID_BROWSE, 0,
                 0);
    uiBut *last = static_cast<uiBut *>(block->buttons.last);
    ASSERT_NE(last, nullptr);
    ASSERT_STREQ(last->drawtext, "New");
    last->flag |= BUT_HANDLED_LAST;
  }

  static int run_new_material(bContext *C)
  {
    wmOperatorType ot = {};
    MATERIAL_OT_new(&ot);
    wmOperator op = {};
    op.type = &ot;
    return ot.on_exec(C, &op);
  }
};

TEST_F(NewBlockTemplate, TheTemplateThatAskedTakesTheNewMaterialAndItsOnlyUser)
{
  press_new_of_template();
  ASSERT_EQ(run_new_material(C), OPERATOR_FINISHED);
  ASSERT_NE(g_slot, nullptr);
  EXPECT_EQ(g_slot->name[0], 'M');
  EXPECT_EQ(g_slot->name[1], 'A');
  EXPECT_STREQ(g_slot->name + 2, "Material");
  /* The test pointer adds no user itself: the creation's user was handed over, none added. */
  EXPECT_EQ(g_slot->us, 0);
}

TEST_F(NewBlockTemplate, WithoutATemplateTheNewMaterialKeepsItsUser)
{
  ASSERT_EQ(run_new_material(C), OPERATOR_FINISHED);
  EXPECT_EQ(g_slot, nullptr);
  Material *made = static_cast<Material *>(QKE_globals.main->materials.last);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->id.us, 1);
}

}  // namespace
