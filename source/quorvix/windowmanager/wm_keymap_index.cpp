/* The items of a keymap that can match an event code, in keymap order, so that the event pass
 * does not test every item of a large keymap. Rebuilt when any keymap changed, when the keymap
 * no longer looks as it did, or when the preferences that remap event codes changed. */

#include "WM_event_api.h"
#include "WM_keymap_api.h"

#include "QKE_global.h"
#include "userdef_types.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace
{

struct KeymapIndex {
  uint64_t generation = 0;
  int count = 0;
  const void *first = nullptr, *last = nullptr;
  short kmi_id = 0;
  int remap_prefs = 0;
  std::unordered_map<int, std::vector<wmKeyMapItem *>> by_type;
  std::vector<wmKeyMapItem *> any_type; /* items for any code and text input */
};

std::unordered_map<const wmKeyMap *, KeymapIndex> keymap_indexes;
uint64_t keymaps_generation = 1;

int remap_prefs_get()
{
  /* The preferences wm_event_type_resolve reads. */
  return static_cast<int>(QKE_userdef.flag & 0x4000) | static_cast<int>(QKE_userdef.uiflag & 0x4);
}

bool index_current(const KeymapIndex &index, const wmKeyMap *keymap)
{
  return index.generation == keymaps_generation && index.first == keymap->items.first &&
         index.last == keymap->items.last && index.kmi_id == keymap->kmi_id &&
         index.remap_prefs == remap_prefs_get();
}

void index_build(KeymapIndex &index, const wmKeyMap *keymap)
{
  index.by_type.clear();
  index.any_type.clear();
  index.count = 0;
  for (auto *kmi = static_cast<wmKeyMapItem *>(keymap->items.first); kmi; kmi = kmi->next) {
    index.count++;
    const int type = wm_event_type_resolve(kmi->type);
    if (type < 0) {
      index.any_type.push_back(kmi);
      for (auto &entry : index.by_type) {
        entry.second.push_back(kmi);
      }
      continue;
    }
    auto found = index.by_type.find(type);
    if (found == index.by_type.end()) {
      found = index.by_type.emplace(type, index.any_type).first;
    }
    found->second.push_back(kmi);
  }
  index.generation = keymaps_generation;
  index.first = keymap->items.first;
  index.last = keymap->items.last;
  index.kmi_id = keymap->kmi_id;
  index.remap_prefs = remap_prefs_get();
}

} // namespace

void WM_keymap_items_changed(const wmKeyMap *keymap)
{
  keymaps_generation++;
  if (keymap) {
    keymap_indexes.erase(keymap);
  }
}

int wm_keymap_candidates(const wmKeyMap *keymap, int event_type, wmKeyMapItem *const **r_items)
{
  KeymapIndex &index = keymap_indexes[keymap];
  if (!index_current(index, keymap)) {
    index_build(index, keymap);
  }
  auto found = index.by_type.find(event_type);
  const std::vector<wmKeyMapItem *> &items =
      found != index.by_type.end() ? found->second : index.any_type;
  *r_items = items.data();
  return static_cast<int>(items.size());
}

unsigned long long wm_keymaps_generation_get(void)
{
  return keymaps_generation;
}
