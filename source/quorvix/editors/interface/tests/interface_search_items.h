/* A list of ten search items with room for names of a given length, for tests of search
 * functions. */
#pragma once

#include "UI_search.h"

#include <string>
#include <vector>

struct SearchItems {
  static constexpr int MAX = 10;
  char storage[MAX][257];
  char *names[MAX];
  void *pointers[MAX];
  int icons[MAX];
  uiSearchCollector items = {};

  explicit SearchItems(int name_capacity)
  {
    for (int i = 0; i < MAX; i++) {
      names[i] = storage[i];
    }
    items.max_items = MAX;
    items.name_capacity = name_capacity < 256 ? name_capacity : 256;
    items.names = names;
    items.pointers = pointers;
    items.icons = icons;
  }

  std::vector<std::string> found() const
  {
    return std::vector<std::string>(names, names + items.item_count);
  }
};
