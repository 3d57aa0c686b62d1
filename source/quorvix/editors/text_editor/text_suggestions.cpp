/* Process-wide suggestion state; empty at start-up. */
#include "text_suggestions.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "listbase_types.h"

#include <cstring>

namespace
{

// Keeps one process-wide list of suggestions, a selection, a scroll index and a documentation
// string, all tied to one text. Setting the active text empties everything first, even when the
// same text is set again, so it has to come before adding items or documentation. Names and
// documentation are owned copies, while the text pointer is only stored and compared, never
// followed.
struct SuggestionState {
  Text *text;
  ListBase items;
  SuggItem *selected;
  int top;
  char *docs;
};
SuggestionState state = {};

char *copy_of(const char *s)
{
  const size_t n = std::strlen(s);
  auto *out = static_cast<char *>(MEM_alloc_block(n + 1, "text suggestion"));
  if (out) {
    std::memcpy(out, s, n + 1);
  }
  return out;
}

void clear_items(void)
{
  // The next pointer is read before the item is freed, as its memory is gone afterwards.
  for (auto *item = static_cast<SuggItem *>(state.items.first); item;) {
    SuggItem *next = item->next;
    MEM_free_block(item->name);
    MEM_free_block(item);
    item = next;
  }
  state.items = {};
  state.selected = nullptr;
  state.top = 0;
  if (state.docs) {
    MEM_free_block(state.docs);
    state.docs = nullptr;
  }
}

} // namespace

bool texttool_text_is_active(const Text *text)
{
  return text && state.text == text;
}

void texttool_text_set_active(Text *text)
{
  clear_items();
  state.text = text;
}

void texttool_text_clear(void)
{
  texttool_text_set_active(nullptr);
}

void texttool_suggest_add(const char *name, char type)
{
  auto *item = MEM_calloc_struct<SuggItem>("SuggItem");
  if (!item) {
    return;
  }
  item->name = copy_of(name);
  // An item whose name could not be copied never enters the list, so listed items have a name.
  if (!item->name) {
    MEM_free_block(item);
    return;
  }
  item->type = type;
  QVI_list_push_back(&state.items, item);
}

void texttool_suggest_select(SuggItem *item)
{
  state.selected = item;
}

SuggItem *texttool_suggest_first(void)
{
  return static_cast<SuggItem *>(state.items.first);
}

SuggItem *texttool_suggest_last(void)
{
  return static_cast<SuggItem *>(state.items.last);
}

SuggItem *texttool_suggest_selected(void)
{
  return state.selected;
}

int *texttool_suggest_top(void)
{
  return &state.top;
}

void texttool_docs_show(const char *docs)
{
  if (state.docs) {
    MEM_free_block(state.docs);
  }
  state.docs = docs ? copy_of(docs) : nullptr;
}

const char *texttool_docs_get(void)
{
  return state.docs;
}
