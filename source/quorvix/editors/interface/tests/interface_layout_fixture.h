/* A block of the test region laid out with a style of known spacings. */
#pragma once

#include "interface_test_fixture.h"

#include "UI_layout.h"
#include "style_types.h"

/* The data block that the test type's "slot" (a material pointer) points to; set by the tests. */
inline ID *g_slot = nullptr;

class LayoutFixture : public InterfaceTest {
 protected:
  uiStyle style = {};
  uiBlock *block = nullptr;

  void SetUp() override
  {
    InterfaceTest::SetUp();
    style.columnspace = 8;
    style.templatespace = 5;
    style.boxspace = 5;
    style.buttonspacex = 8;
    style.buttonspacey = 2;
    block = region_block();
  }

  /* Gives the test type the material pointer "slot" over g_slot (cleared). */
  void define_slot_property()
  {
    g_slot = nullptr;
    PropertyRNA *slot = def_prop(lamp_type, "slot", PROP_POINTER);
    auto *pslot = reinterpret_cast<PointerPropertyRNA *>(slot);
    pslot->type = RNA_struct_find("Material");
    pslot->get = [](PointerRNA *) {
      PointerRNA r = PointerRNA_NULL;
      if (g_slot) {
        RNA_pointer_make_for_id(g_slot, &r);
      }
      return r;
    };
    pslot->set = [](PointerRNA *, PointerRNA value) { g_slot = static_cast<ID *>(value.data); };
  }
};
