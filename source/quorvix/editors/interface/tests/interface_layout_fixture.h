/* A block of the test region laid out with a style of known spacings. */
#pragma once

#include "interface_test_fixture.h"

#include "UI_layout.h"
#include "style_types.h"

class LayoutFixture : public InterfaceTest {
 protected:
  uiStyle style = {};
  uiBlock *block = nullptr;

  void SetUp() override
  {
    InterfaceTest::SetUp();
    UI_layout_hooks_install();
    style.columnspace = 8;
    style.templatespace = 5;
    style.boxspace = 5;
    style.buttonspacex = 8;
    style.buttonspacey = 2;
    block = region_block();
  }
};
