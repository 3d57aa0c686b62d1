/* Templates laid into a panel column of the test block, and the buttons they made. */
#pragma once

#include "interface_layout_fixture.h"

#include <string>
#include <vector>

class TemplateFixture : public LayoutFixture {
 protected:
  uiLayout *panel_layout()
  {
    return uiLayoutColumn(uiLayoutRootBegin(block, 1, LAYOUT_PANEL, 0, 0, 300, 10, &style), 0);
  }

  /* Frees the region's blocks, so button pointers taken earlier are no longer valid. */
  void fresh_block()
  {
    uiBlocksFree(C, &region.uiblocks);
    block = region_block();
  }

  /* The pointers are in the order the buttons were made and belong to the block. */
  std::vector<uiBut *> buttons() const
  {
    std::vector<uiBut *> list;
    for (uiBut *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      list.push_back(but);
    }
    return list;
  }

  /* Tells whether some button is bound to the named property. Buttons without a property are
     passed over. */
  bool has_property(const char *name) const
  {
    for (uiBut *but : buttons()) {
      if (but->prop_ref && std::string(RNA_property_identifier_get(but->prop_ref)) == name) {
        return true;
      }
    }
    return false;
  }
};
