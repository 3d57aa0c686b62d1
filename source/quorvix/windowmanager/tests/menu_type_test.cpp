/* The menu-type registry: lookups, what they print, and the release of script-defined menus. */

#include "WM_api.h"

#include "MEM_guardedalloc.h"
#include "QVI_string.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Zeroing leaves the release callback null, as for a menu that no script owns. Once added, the
// record belongs to the registry, so tests never free it themselves.
MenuType *make_menu(const char *idname)
{
  MenuType *mt = MEM_calloc_struct<MenuType>("menutype");
  QVI_str_copy_bounded(mt->idname, idname, sizeof(mt->idname));
  return mt;
}

struct MenuTypes : testing::Test {
  // The registry is global, so it is emptied after each test.
  void TearDown() override { WM_menu_type_release_all(); }
};

TEST_F(MenuTypes, LookupFindsTheFirstOfThatName)
{
  MenuType *first = make_menu("INFO_MT_add");
  EXPECT_EQ(WM_menu_type_add(first), 1);
  // A second record under a taken name is accepted; the one added first keeps answering lookups.
  WM_menu_type_add(make_menu("INFO_MT_add"));
  WM_menu_type_add(make_menu("INFO_MT_file"));
  EXPECT_EQ(WM_menu_type_lookup("INFO_MT_add", 0), first);
}

TEST_F(MenuTypes, WhatLookupsPrint)
{
  WM_menu_type_add(make_menu("INFO_MT_file"));
  const struct {
    // The name labels the row in a failure message; printed is the exact stdout text expected.
    const char *name;
    const char *idname;
    int quiet;
    std::string printed;
  } rows[] = {
      {"empty name is silent", "", 0, ""},
      {"null name is silent", nullptr, 0, ""},
      {"unknown, quiet", "INFO_MT_nothing", 1, ""},
      {"unknown, not quiet", "INFO_MT_nothing", 0, "search for unknown menutype INFO_MT_nothing\n"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    testing::internal::CaptureStdout();
    // Each row looks in a registry that does hold a menu, so null means the name was not found.
    EXPECT_EQ(WM_menu_type_lookup(row.idname, row.quiet), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), row.printed);
  }
}

int g_released = 0;
void count_release(void *data)
{
  g_released += *static_cast<int *>(data);
}

TEST_F(MenuTypes, ReleaseAllCallsEachScriptMenusReleaseOnce)
{
  // With a weight of 1 the total equals the number of calls, so 2 would reveal a second release.
  int weight = 1;
  MenuType *scripted = make_menu("SCRIPT_MT_a");
  scripted->ext.free = count_release;
  scripted->ext.data = &weight;
  WM_menu_type_add(scripted);
  // Has no release callback and must be freed without one being called.
  WM_menu_type_add(make_menu("INFO_MT_file"));
  g_released = 0;
  // TearDown calls this again on the empty registry, so a repeated call must do nothing.
  WM_menu_type_release_all();
  EXPECT_EQ(g_released, 1);
  EXPECT_EQ(WM_menu_type_lookup("INFO_MT_file", 1), nullptr);
}

TEST_F(MenuTypes, RemoveUnlinksOnlyThatRecord)
{
  MenuType *a = make_menu("A_MT_x");
  MenuType *b = make_menu("B_MT_x");
  WM_menu_type_add(a);
  WM_menu_type_add(b);
  // Gives up the record, so a is not touched again.
  WM_menu_type_remove(a);
  EXPECT_EQ(WM_menu_type_lookup("A_MT_x", 1), nullptr);
  EXPECT_EQ(WM_menu_type_lookup("B_MT_x", 1), b);
}

} // namespace
