/*
 * Checks the text that menus show for lists of blocks. QKE_id_info_prefix writes the status
 * letters in front of a name, and QKE_id_list_menu_string joins title, extra text and blocks with
 * "|", where %t marks the title, %x carries an item's number and %i its icon. The number reported
 * back is the current block's position counted from 1, -1 for none, or -2 when the list is left to
 * the data browser. Both are driven by tables of inputs and expected strings.
 */
#include "QKE_id.h"
#include "QKE_global.h"
#include "QKE_icons.h"

#include "main_fixture.h"

#include "QVI_dynstr.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

int uses_nodes_yes(const ID * /*id*/)
{
  return 1;
}

struct PrefixCase {
  const char *name;
  short code;
  short us;
  short flag;
  bool library;
  // True fills the type's uses_nodes slot with a function that answers yes.
  bool nodes;
  const char *expected;
};

// Letters keep the order L, F, N, O. The N column exists just for materials and textures with
// nodes, so "LFO " has four characters and "L NO " five. A negative user count replaces the
// letters altogether: the second row is linked and has a fake user, yet gives "-1W ".
const PrefixCase prefix_cases[] = {
    {"plain", ID_OB, 1, 0, false, false, "     "},
    {"negative users", ID_OB, -1, ID_FLAG_FAKEUSER, true, false, "-1W "},
    {"library", ID_OB, 1, 0, true, false, "L   "},
    {"fake user", ID_OB, 1, ID_FLAG_FAKEUSER, false, false, " F  "},
    {"no users", ID_OB, 0, 0, false, false, "  O "},
    {"all three", ID_OB, 0, ID_FLAG_FAKEUSER, true, false, "LFO "},
    {"node material", ID_MA, 1, 0, false, true, "  N  "},
    {"linked node texture", ID_TE, 0, 0, true, true, "L NO "},
    {"nodes only count for materials and textures", ID_OB, 1, 0, false, true, "     "},
};

TEST_F(MainFixture, InfoPrefix)
{
  Library library = {};
  for (const PrefixCase &row : prefix_cases) {
    SCOPED_TRACE(row.name);
    // Set to null as well as filled, so that a slot from an earlier row of the same type does not
    // carry over.
    QKE_idtype_ops(row.code)->uses_nodes = row.nodes ? uses_nodes_yes : nullptr;
    ID id = {};
    id.name[0] = char(row.code & 0xFF);
    id.name[1] = char(row.code >> 8);
    id.us = row.us;
    id.flag = row.flag;
    id.lib = row.library ? &library : nullptr;
    char buffer[8];
    QKE_id_info_prefix(&id, buffer);
    EXPECT_STREQ(buffer, row.expected);
  }
}

struct MenuCase {
  const char *name;
  std::vector<std::string> blocks;
  const char *title;
  // Goes in unchanged between the title and the blocks.
  const char *extra;
  int current; /* index into blocks, -1 none */
  bool hide_dot;
  const char *expected;
  short number;
};

// Hidden names are skipped but still counted, so Cube after .hidden is %x2. Its trailing "|" is
// there because .z follows in the list, though it is not shown.
const MenuCase menu_cases[] = {
    {"title",
     {"Cube", "Suzanne"},
     "Object",
     nullptr,
     1,
     false,
     "Object%t|     Cube%x1|     Suzanne%x2",
     2},
    {"extra items",
     {"Cube"},
     nullptr,
     "ADD NEW %x32767",
     -1,
     false,
     "ADD NEW %x32767|     Cube%x1",
     -1},
    {"title and extra", {"Cube"}, "OB", "Extra", 0, false, "OB%t|Extra|     Cube%x1", 1},
    {"empty list", {}, "OB", nullptr, -1, false, "OB%t|", -1},
    {"hidden dot names keep their numbers",
     {".hidden", "Cube", ".z"},
     nullptr,
     nullptr,
     1,
     true,
     "     Cube%x2|",
     2},
    {"dot names shown without the preference",
     {".hidden"},
     nullptr,
     nullptr,
     0,
     false,
     "     .hidden%x1",
     1},
};

TEST_F(MainFixture, MenuString)
{
  for (const MenuCase &row : menu_cases) {
    SCOPED_TRACE(row.name);
    QKE_userdef.uiflag = row.hide_dot ? USER_HIDE_DOT : 0;
    // A list of its own outside the main database, so the loop below has to free its blocks.
    ListBase blocks = {};
    std::vector<ID *> ids;
    for (const std::string &name : row.blocks) {
      ids.push_back(add_bare_block(&blocks, ID_OB, name.c_str()));
    }
    char *text = nullptr;
    // No row expects 99, so a number that was never written shows up.
    short number = 99;
    QKE_id_list_menu_string(&text, row.title, row.extra, &blocks,
                            row.current >= 0 ? ids[row.current] : nullptr, &number);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, row.expected);
    EXPECT_EQ(number, row.number);
    MEM_free_block(text);
    while (blocks.first) {
      QKE_id_free_from_list(&blocks, static_cast<ID *>(blocks.first));
    }
  }
}

TEST_F(MainFixture, LongListGoesToTheDataBrowser)
{
  // With a number to report, 61 blocks are too many for a menu, and a single data browser item
  // takes their place.
  for (int i = 0; i < 61; i++) {
    add_bare_block(list(ID_OB), ID_OB, "Cube");
  }
  char *text = nullptr;
  short number = 0;
  QKE_id_list_menu_string(&text, nullptr, nullptr, list(ID_OB), nullptr, &number);
  EXPECT_STREQ(text, "DataBrowse %x-2");
  EXPECT_EQ(number, -2);
  MEM_free_block(text);

  /* Without a number to report, every block is listed. */
  QKE_id_list_menu_string(&text, nullptr, nullptr, list(ID_OB), nullptr, nullptr);
  EXPECT_NE(std::string(text).find("Cube%x61"), std::string::npos);
  MEM_free_block(text);
}

// Reads the first letter after the two code bytes: "Viewer" gives 5 and "wood.png" gives 1.
int image_source_of(const ID *id)
{
  return id->name[2] == 'V' ? 5 : 1;
}

TEST_F(MainFixture, PreviewIconsAndViewerImages)
{
  ID *viewer = add_bare_block(list(ID_IM), ID_IM, "Viewer");
  ID *wood = add_bare_block(list(ID_IM), ID_IM, "wood.png");
  // Viewer already has an icon and must keep 3, while wood.png has none and gets the table's first
  // id, 100.
  viewer->icon_id = 3;
  QKE_idtype_ops(ID_IM)->image_source = image_source_of;
  const short saved_background = QKE_globals.background;
  QKE_globals.background = 0;
  QKE_icons_init(100);

  /* A block without an icon is given one on the way. */
  DynStr *ds = QVI_dynstr_create();
  QKE_id_list_menu_append(list(ID_IM), nullptr, ds, nullptr, 0);
  // Separates the two results in one string. The last argument is 0 in the first call, which lists
  // both images, and 1 in the second, which leaves out Viewer while wood.png keeps its number 2.
  QVI_dynstr_append(ds, "#");
  QKE_id_list_menu_append(list(ID_IM), nullptr, ds, nullptr, 1);
  char *text = QVI_dynstr_make_cstring(ds);
  EXPECT_STREQ(text, "     Viewer%x1%i3|     wood.png%x2%i100#"
                     "     wood.png%x2%i100");
  EXPECT_EQ(wood->icon_id, 100);
  MEM_free_block(text);
  QVI_dynstr_destroy(ds);
  // The table and the background flag are global, so both are put back for the tests that follow.
  QKE_icons_free();
  QKE_globals.background = saved_background;
}

} // namespace
