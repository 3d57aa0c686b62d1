/*
 * Checks how selecting and deselecting a base treats restricted objects, unknown modes and null.
 */
#include "QKE_base_select.h"

#include "object_types.h"
#include "scene_types.h"

#include <gtest/gtest.h>

TEST(BaseSelection, RestrictedObjectsCanBeDeselectedButNotSelected)
{
  struct Case {
    const char *what;
    short restrict_flag;
    int start_flag, mode;
    int expected;
  };
  for (const Case &c : {Case{"select", 0, 0, 1, BA_SELECT},
                        Case{"deselect", 0, BA_SELECT, 0, 0},
                        Case{"restricted: select refused", 0x2, 0, 1, 0},
                        Case{"restricted: deselect works", 0x2, BA_SELECT, 0, 0},
                        Case{"another mode changes nothing", 0, BA_SELECT, 2, BA_SELECT}}) {
    Object ob{};
    ob.restrictflag = c.restrict_flag;
    // The object and the base start with different extra bits, so the mirror check below can only
    // pass if the call copies the flags, even in the mode that changes no selection.
    ob.flag = 0x40;
    Base base{};
    base.object = &ob;
    base.flag = c.start_flag | 0x1000;
    // The mask drops the extra 0x1000 bit from the comparison.
    EXPECT_EQ(ED_object_base_select_set(&base, c.mode) & BA_SELECT, c.expected) << c.what;
    EXPECT_EQ(ob.flag, short(base.flag)) << "the object mirrors the base: " << c.what;
  }
  EXPECT_EQ(ED_object_base_select_set(nullptr, 1), 0);
}
