/* Name completion: the common prefix of every offered name that starts with the typed text, and
 * its use on data-block name fields. */
#include "UI_interface.h"
#include "interface_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_main.h"
#include "QVI_string_utf8.h"

#include "id_types.h"

#include <cstring>

struct AutoComplete {
  int maxlen;
  const char *start;
  char *truncate;
};

AutoComplete *uiAutocompleteBegin(const char *start, int maxlen)
{
  if (maxlen < 1) {
    maxlen = 1;
  }
  auto *state = MEM_calloc_struct<AutoComplete>("AutoComplete");
  state->maxlen = maxlen;
  state->start = start ? start : "";
  state->truncate = MEM_calloc_array<char>(size_t(maxlen), "AutoCompleteTruncate");
  return state;
}

void uiAutocompleteName(AutoComplete *state, const char *name)
{
  if (!state || !name) {
    return;
  }
  const int limit = state->maxlen - 1;
  int a = 0;
  while (a < limit && state->start[a] && state->start[a] == name[a]) {
    a++;
  }
  if (state->start[a] != '\0') {
    return;
  }
  char *buffer = state->truncate;
  if (buffer[0] == '\0') {
    ui_text_copy(buffer, name, size_t(state->maxlen));
    return;
  }
  /* Cut the buffer back to what it shares with name, between characters. */
  for (a = 0; a < limit && name[a] && buffer[a] == name[a]; a++) {
  }
  buffer[QVI_str_utf8_char_start(buffer, a)] = '\0';
}

void uiAutocompleteEnd(AutoComplete *state, char *out)
{
  if (!state) {
    return;
  }
  if (state->truncate[0]) {
    ui_text_copy(out, state->truncate, size_t(state->maxlen));
  }
  else if (out != state->start) {
    ui_text_copy(out, state->start, size_t(state->maxlen));
  }
  MEM_free_block(state->truncate);
  MEM_free_block(state);
}

/* Data-block names are shown without their two-character type code. */
constexpr int UI_ID_NAME_MAXLEN = 22;

void ui_idname_autocomplete(bContext *C, char *text, int idcode)
{
  Main *main = C ? CTX_get_main(C) : nullptr;
  ListBase *list = main ? QKE_main_list_of_idcode(main, short(idcode)) : nullptr;
  if (!list || !text || !text[0]) {
    return;
  }
  AutoComplete *state = uiAutocompleteBegin(text, UI_ID_NAME_MAXLEN);
  for (ID *id = static_cast<ID *>(list->first); id; id = static_cast<ID *>(id->next)) {
    uiAutocompleteName(state, id->name + 2);
  }
  uiAutocompleteEnd(state, text);
}
