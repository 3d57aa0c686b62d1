#include "QVI_dynstr.h"

#include "MEM_guardedalloc.h"
#include "QVI_error.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

/* One piece: record and text in a single system-heap block. */
struct DynStrElem {
  DynStrElem *next;
  size_t length;
  char text[1];
};

struct DynStr {
  DynStrElem *first, *last;
  size_t total_length; /* terminators not counted, so the join allocates once */
};

DynStr *QVI_dynstr_create(void)
{
  return MEM_calloc_struct<DynStr>("DynStr");
}

bool QVI_dynstr_append_n(DynStr *ds, const char *text, size_t n)
{
  if (ds == nullptr || text == nullptr) {
    return false;
  }
  const size_t len = QVI_str_length_bounded(text, n);
  DynStrElem *elem = static_cast<DynStrElem *>(std::malloc(offsetof(DynStrElem, text) + len + 1));
  if (elem == nullptr) {
    return false;
  }
  std::memcpy(elem->text, text, len);
  elem->text[len] = '\0';
  elem->length = len;
  elem->next = nullptr;

  if (ds->last != nullptr) {
    ds->last->next = elem;
  } else {
    ds->first = elem;
  }
  ds->last = elem;
  ds->total_length += len;
  return true;
}

bool QVI_dynstr_append(DynStr *ds, const char *text)
{
  if (text == nullptr) {
    return false;
  }
  return QVI_dynstr_append_n(ds, text, std::strlen(text));
}

/* Formatted append:
 * 1. format into 256 bytes on the stack;
 * 2. when that does not fit, retry in a zeroed guarded buffer of the exact length the formatter
 *    asked for (or, when it only reports failure, twice the last capacity plus one);
 * 3. give up with one message once the text would pass QVI_DYNSTR_FORMAT_MAX characters;
 * 4. append the text as one piece. */
bool QVI_dynstr_vappendf(DynStr *ds, const char *format, va_list args)
{
  if (ds == nullptr || format == nullptr) {
    return false;
  }
  char fixed[256];
  va_list args_copy;
  va_copy(args_copy, args);
  int needed = std::vsnprintf(fixed, sizeof(fixed), format, args_copy);
  va_end(args_copy);
  if (needed >= 0 && size_t(needed) < sizeof(fixed)) {
    return QVI_dynstr_append_n(ds, fixed, size_t(needed));
  }

  size_t chars = sizeof(fixed); /* characters the last try had room for */
  while (true) {
    chars = (needed >= 0) ? size_t(needed) : chars * 2;
    if (chars > QVI_DYNSTR_FORMAT_MAX) {
      break;
    }
    char *buffer = static_cast<char *>(MEM_alloc_block_zeroed(chars + 1, "QVI_dynstr_appendf"));
    if (buffer == nullptr) {
      break;
    }
    va_copy(args_copy, args);
    const int written = std::vsnprintf(buffer, chars + 1, format, args_copy);
    va_end(args_copy);
    if (written >= 0 && size_t(written) <= chars) {
      const bool ok = QVI_dynstr_append_n(ds, buffer, size_t(written));
      MEM_free_block(buffer);
      return ok;
    }
    MEM_free_block(buffer);
    /* The arguments did not change, so a second length answer means a broken formatter. */
    if (needed >= 0 && written >= 0) {
      break;
    }
    needed = written;
  }
  QVI_error_print(nullptr, 0, "QVI_dynstr_append text too long or format error.\n");
  return false;
}

bool QVI_dynstr_appendf(DynStr *ds, const char *format, ...)
{
  va_list args;
  va_start(args, format);
  const bool ok = QVI_dynstr_vappendf(ds, format, args);
  va_end(args);
  return ok;
}

char *QVI_dynstr_make_cstring(const DynStr *ds)
{
  if (ds == nullptr) {
    return nullptr;
  }
  char *result = static_cast<char *>(MEM_alloc_block(ds->total_length + 1, "dynstr_cstring"));
  if (result == nullptr) {
    return nullptr;
  }
  char *cursor = result;
  for (const DynStrElem *elem = ds->first; elem != nullptr; elem = elem->next) {
    std::memcpy(cursor, elem->text, elem->length);
    cursor += elem->length;
  }
  *cursor = '\0';
  return result;
}

void QVI_dynstr_destroy(DynStr *ds)
{
  if (ds == nullptr) {
    return;
  }
  DynStrElem *elem = ds->first;
  while (elem != nullptr) {
    DynStrElem *next = elem->next;
    std::free(elem);
    elem = next;
  }
  MEM_free_block(ds);
}

bool QVI_dynstr_printf(DynStr *ds, const char *format, ...)
{
  if (ds == nullptr || format == nullptr) {
    return false;
  }
  char buffer[2048];
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  if (written < 0 || size_t(written) >= sizeof(buffer)) {
    QVI_error_print(nullptr, 0, "QVI_dynstr_printf: limit exceeded\n");
    return false;
  }
  return QVI_dynstr_append_n(ds, buffer, size_t(written));
}
