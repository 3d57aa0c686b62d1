/* Shared by the data-block tests: a fresh current main database per test, with the type slots
 * and hooks put back afterwards, and bare blocks for types whose records the kernel has not
 * laid out yet. */
#pragma once

#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_idtype.h"
#include "QKE_main.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

/* Every code with a list in Main, in Main's field order. */
inline const std::vector<short> &all_list_codes()
{
  static const std::vector<short> codes = {ID_SC, ID_LI, ID_OB, ID_ME, ID_CU, ID_MB, ID_MA, ID_TE,
                                           ID_IM, ID_WV, ID_LT, ID_LA, ID_CA, ID_IP, ID_KE, ID_WO,
                                           ID_SR, ID_PY, ID_VF, ID_TX, ID_SO, ID_GR, ID_AR, ID_AC,
                                           ID_NT, ID_BR, ID_PA, ID_WM, ID_GD};
  return codes;
}

inline std::string code_text(short code)
{
  return std::string{char(code & 0xFF), char((code >> 8) & 0xFF)};
}

struct MainFixture : testing::Test {
  std::vector<QKE_IDTypeOps> saved_ops;
  QKE_IDHooks saved_hooks = {};

  void SetUp() override
  {
    QKE_globals_init();
    QKE_userdef.uiflag = 0;
    saved_hooks = QKE_id_hooks;
    for (short code : all_list_codes()) {
      saved_ops.push_back(*QKE_idtype_ops(code));
    }
  }

  void TearDown() override
  {
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    QKE_id_hooks = saved_hooks;
    for (size_t i = 0; i < all_list_codes().size(); i++) {
      *QKE_idtype_ops(all_list_codes()[i]) = saved_ops[i];
    }
    QKE_set_windowmanager_free_callback(nullptr);
  }

  Main *bmain() { return QKE_globals.main; }
  ListBase *list(short code) { return QKE_main_list_of_idcode(QKE_globals.main, code); }
};

/* A zeroed block of code with one user appended to list as it is, without naming or sorting:
 * the type's record where the kernel lays it out, else a header with some bytes behind it. */
inline ID *add_bare_block(ListBase *list, short code, const char *name)
{
  ID *id = static_cast<ID *>(QKE_id_alloc_record(code));
  if (!id) {
    id = static_cast<ID *>(MEM_alloc_block_zeroed(sizeof(ID) + 32, "test block"));
  }
  id->name[0] = char(code & 0xFF);
  id->name[1] = char((code >> 8) & 0xFF);
  /* The block is zero-filled, so the copied name stays terminated. */
  std::memcpy(id->name + 2, name, strnlen(name, sizeof(id->name) - 3));
  id->us = 1;
  QVI_list_push_back(list, id);
  return id;
}

/* Names after the code bytes, in list order; checks the back links on the way. */
inline std::vector<std::string> list_names(const ListBase *list)
{
  std::vector<std::string> names;
  const ID *prev = nullptr;
  for (const ID *id = static_cast<const ID *>(list->first); id;
       id = static_cast<const ID *>(id->next)) {
    EXPECT_EQ(id->prev, prev) << "broken back link at " << id->name + 2;
    names.push_back(id->name + 2);
    prev = id;
  }
  EXPECT_EQ(list->last, prev);
  return names;
}
