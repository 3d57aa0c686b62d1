/* A context without windows whose area is a properties editor, over one scene of the kernel;
 * the space's path is freed with the space so that leaks show. */
#pragma once

#include "ED_properties.h"
#include "buttons_intern.h"
#include "edit_context_fixture.h"

#include "QKE_screen.h"
#include "QVI_listbase.h"

#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <string>
#include <vector>

class ButtonsFixture : public EditContextFixture
{
protected:
  void SetUp() override
  {
    EditContextFixture::SetUp();
    sbuts.spacetype = SPACE_BUTS;
    area.spacetype = SPACE_BUTS;
    QVI_list_push_back(&area.spacedata, &sbuts);
    QVI_list_push_back(&area.regionbase, &region);
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
  }
  void TearDown() override
  {
    buttons_space_free(reinterpret_cast<SpaceLink *>(&sbuts));
    CTX_set_region(C, nullptr);
    CTX_set_area(C, nullptr);
    EditContextFixture::TearDown();
  }
  ButsContextPath *path() { return static_cast<ButsContextPath *>(sbuts.path); }
  /* The struct identifiers of the path ("Texture" and "Lamp" for their kinds), "-" for a
   * pointer without type. */
  std::vector<std::string> chain()
  {
    std::vector<std::string> out;
    for (int i = 0; path() && i < path()->len; i++) {
      StructRNA *type = path()->ptr[i].type;
      std::string name = type ? RNA_struct_identifier_get(type) : "-";
      for (const char *base : {"Texture", "Lamp"}) {
        if (type && RNA_struct_derives_from(type, RNA_struct_find(base))) {
          name = base;
        }
      }
      out.push_back(name);
    }
    return out;
  }
  /* Shows tab as the user's choice and updates. */
  void show(int tab)
  {
    sbuts.mainbuser = short(tab);
    buttons_tabs_update(C, &sbuts);
  }
  bool available(int tab) const { return (sbuts.pathflag & (1 << tab)) != 0; }

  SpaceButs sbuts = {};
  ScrArea area = {};
  ARegion region = {};
};
