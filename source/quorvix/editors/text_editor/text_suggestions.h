#pragma once
/* The suggestion and documentation state the text drawing shows over the text it belongs to.
 * Nothing in the program fills it yet; a completion component sets it through these calls. */

struct Text;

struct SuggItem {
  SuggItem *next, *prev;
  char *name;
  char type; /* 'f' function, 'm' method, 'v' variable, 'k' keyword, '?' other */
};

bool texttool_text_is_active(const Text *text);
/* The state now belongs to text (null: to none); suggestions and documentation are cleared. */
void texttool_text_set_active(Text *text);
void texttool_text_clear(void);
void texttool_suggest_add(const char *name, char type);
void texttool_suggest_select(SuggItem *item);
SuggItem *texttool_suggest_first(void);
SuggItem *texttool_suggest_last(void);
SuggItem *texttool_suggest_selected(void);
/* The index of the first shown suggestion; the drawing may move it. */
int *texttool_suggest_top(void);
void texttool_docs_show(const char *docs);
const char *texttool_docs_get(void);
