/* The kernel's and the document reader's slots that the game logic fills at start-up. */
#include "QGE_logic_hooks.h"
#include "QKE_sca.h"
#include "QKE_text.h"

#include "MEM_guardedalloc.h"
#include "logic_types.h"
#include "object_types.h"

#include <gtest/gtest.h>

namespace
{

TEST(LogicHooks, UnlinkedTextsLeaveOnlyTheirScriptControllers)
{
  // The hooks are global to the process, so the old ones are saved here and put back at the end
  // for the tests that run later.
  QKE_TextHooks saved_text = QKE_text_hooks;
  QGE_logic_hooks_install();
  ASSERT_NE(QKE_text_hooks.controllers_clear_text, nullptr);

  Object ob = {};
  // These are made-up addresses that serve as two distinct identities; nothing may read through
  // them.
  Text *used = reinterpret_cast<Text *>(0x1000), *other = reinterpret_cast<Text *>(0x2000);
  bController *script_a = QKE_controller_new(CONT_PYTHON);
  bController *script_b = QKE_controller_new(CONT_PYTHON);
  bController *gate = QKE_controller_new(CONT_LOGIC_AND);
  ASSERT_TRUE(script_a && script_b && gate && script_a->data && script_b->data);
  static_cast<bPythonCont *>(script_a->data)->text = used;
  static_cast<bPythonCont *>(script_b->data)->text = other;
  // The list is script, gate, script, joined by hand. The gate in the middle checks that the walk
  // passes a controller of another type and goes on to the last one.
  ob.controllers.first = script_a;
  script_a->next = gate;
  gate->next = script_b;
  ob.controllers.last = script_b;

  QKE_text_hooks.controllers_clear_text(&ob, used);
  EXPECT_EQ(static_cast<bPythonCont *>(script_a->data)->text, nullptr);
  EXPECT_EQ(static_cast<bPythonCont *>(script_b->data)->text, other);

  // The object lives on the stack and doesn't free its list, so each controller is freed
  // separately.
  QKE_controller_free(script_a);
  QKE_controller_free(script_b);
  QKE_controller_free(gate);
  QKE_text_hooks = saved_text;
}

}  // namespace
