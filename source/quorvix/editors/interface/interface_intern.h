/* Shared between the toolkit's own files. */
#pragma once

#include "UI_interface.h"

#include <cstddef>

/* Copies src into a buffer of capacity bytes, always terminated. */
void ui_text_copy(char *dst, const char *src, size_t capacity);
/* Stores text as the button's label: in labelbuf below 127 characters, else an own copy. */
void ui_but_label_store(uiBut *but, const char *text);
void ui_but_label_free(uiBut *but);
/* Stores text in labelbuf, cut to its size; an own long copy of the old label is freed. */
void ui_but_label_set_bounded(uiBut *but, const char *text);
