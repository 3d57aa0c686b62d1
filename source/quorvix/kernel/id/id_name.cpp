/* Unique names of data blocks and the order of their lists.
 *
 * A name is unique among the local blocks of its list; library blocks are never compared with
 * local ones, so linking never renames local data. A clash is resolved by numbering the stem
 * ("Cube" -> "Cube.001"), reusing the lowest free number below 32 before counting past the
 * largest in use, or, when the bare stem is free, by shortening the requested name. */

#include "QKE_id.h"

#include "QKE_global.h"
#include "QKE_main.h"
#include "id_intern.h"
#include "id_name_index.h"

#include "QVI_listbase.h"
#include "QVI_string.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

/* Name text after the two code bytes, terminator included. */
#define NAME_BUFFER (MAX_ID_NAME_LEN + 1)
/* Numbers below this are marked in use; the lowest free one is reused. */
constexpr int REUSED_NUMBERS = 32;
/* Keeps number + 1 inside an int and the formatted name inside the name field. */
constexpr int NUMBER_MAX = 999999999;

static ID *qke_next(ID *id)
{
  return static_cast<ID *>(id->next);
}

static bool qke_is_digit(char c)
{
  return c >= '0' && c <= '9';
}

void QKE_id_name_split(const char *name, char *stem, int *number)
{
  *number = 0;
  QVI_str_copy_bounded(stem, name, NAME_BUFFER);
  const int len = int(std::strlen(stem));
  if (len > 1 && stem[len - 1] == '.') {
    return;
  }

  int a = len - 1;
  while (a >= 0 && qke_is_digit(stem[a])) {
    a--;
  }
  /* All digits, or ended by something other than '.': the whole name is the stem. */
  if (a < 0 || stem[a] != '.') {
    return;
  }
  int value = 0;
  for (const char *digit = stem + a + 1; *digit; digit++) {
    /* Held at the largest once past it; in 64 bits value * 10 cannot overflow. */
    const int64_t next = int64_t(value) * 10 + (*digit - '0');
    value = next > NUMBER_MAX ? NUMBER_MAX : int(next);
  }
  stem[a] = '\0';
  *number = value;
}

ID *QKE_id_find_duplicate_name(ListBase *list, ID *id, const char *name)
{
  if (!list || !name) {
    return nullptr;
  }
  for (ID *idtest = static_cast<ID *>(list->first); idtest; idtest = qke_next(idtest)) {
    if (idtest != id && idtest->lib == nullptr && std::strcmp(name, idtest->name + 2) == 0) {
      return idtest;
    }
  }
  return nullptr;
}

static int qke_decimal_digits(int number)
{
  int digits = 1;
  while (number >= 10) {
    number /= 10;
    digits++;
  }
  return digits;
}

/* name = stem ".%.3d" number, cut to the name buffer as printf would cut it. Written out: the
 * formatter's own work was a fifth of making a block, and more with every digit. */
static void qke_name_format_numbered(char *name, const char *stem, int number)
{
  /* At least three digits, last first, then the sign. */
  char digits[12];
  size_t count = 0;
  unsigned value = number < 0 ? 0u - unsigned(number) : unsigned(number);
  while (value != 0 || count < 3) {
    digits[count++] = char('0' + value % 10);
    value /= 10;
  }
  if (number < 0) {
    digits[count++] = '-';
  }
  size_t length = std::min(std::strlen(stem), size_t(NAME_BUFFER - 1));
  std::memcpy(name, stem, length);
  if (length < NAME_BUFFER - 1) {
    name[length++] = '.';
  }
  while (count > 0 && length < NAME_BUFFER - 1) {
    name[length++] = digits[--count];
  }
  name[length] = '\0';
}

/* Steps, repeated while a shortened stem has to be tried as a whole new name:
 * 1. no clash: done;
 * 2. split into stem and number N, cut the stem so that a number fits (16 characters for
 *    numbers past 999, else 17);
 * 3. mark the numbers below 32 that other local blocks of the stem use, and raise N past every
 *    number in use;
 * 4. take the lowest unmarked number below N and 32;
 * 5. number 0 (the bare stem is free): shorten the requested name until it is free, down to
 *    two characters, else "stem.000";
 * 6. otherwise "stem.NNN", cutting the stem and starting over when the number would not fit
 *    the 21 characters of the name field. */
/* What naming asks of a list: answered by the list's name index, or by scanning it. */
struct NameLookup {
  ListBase *list;
  ID *id;
  qke_NameIndex *index;

  bool used(const char *name) const
  {
    if (index) {
      return qke_name_index_name_used(index, id, name);
    }
    return QKE_id_find_duplicate_name(list, id, name) != nullptr;
  }

  /* Marks the numbers below REUSED_NUMBERS of stem in use; the largest one, or -1. */
  int stem_numbers(const char *stem, bool *in_use) const
  {
    if (index) {
      return qke_name_index_stem_numbers(index, id, stem, in_use, REUSED_NUMBERS);
    }
    int largest = -1;
    for (ID *idtest = static_cast<ID *>(list->first); idtest; idtest = qke_next(idtest)) {
      if (idtest == id || idtest->lib) {
        continue;
      }
      char stem_test[NAME_BUFFER];
      int number_test;
      QKE_id_name_split(idtest->name + 2, stem_test, &number_test);
      if (stem_test[0] != stem[0] || std::strcmp(stem_test, stem) != 0) {
        continue;
      }
      if (number_test < REUSED_NUMBERS) {
        in_use[number_test] = true;
      }
      if (largest < number_test) {
        largest = number_test;
      }
    }
    return largest;
  }
};

static int qke_name_make_unique(const NameLookup &lookup, char *name)
{
  for (;;) {
    if (!lookup.list || !lookup.used(name)) {
      return 0;
    }

    bool in_use[REUSED_NUMBERS] = {};
    char stem[NAME_BUFFER];
    int number;
    QKE_id_name_split(name, stem, &number);
    /* Cuts keep whole UTF-8 characters: half a character makes the name unreadable. */
    if (number > 999 && std::strlen(stem) > 16) {
      QVI_str_utf8_cut(stem, 16);
    } else if (std::strlen(stem) > 17) {
      QVI_str_utf8_cut(stem, 17);
    }

    const int largest = lookup.stem_numbers(stem, in_use);
    if (largest >= 0 && number <= largest) {
      number = largest + 1;
    }

    for (int a = 0; a < number && a < REUSED_NUMBERS; a++) {
      if (!in_use[a]) {
        number = a;
        break;
      }
    }

    if (number == 0) {
      size_t len = std::strlen(name);
      while (len > 2) {
        len = QVI_str_utf8_cut_length(name, len - 1);
        name[len] = '\0';
        if (!lookup.used(name)) {
          return 1;
        }
      }
      qke_name_format_numbered(name, stem, 0);
      return 1;
    }

    if (number > 999 && std::strlen(stem) > 16) {
      QVI_str_utf8_cut(stem, 16);
      std::strcpy(name, stem);
      continue;
    }

    const int digits = std::max(qke_decimal_digits(number), 3);
    const size_t room = size_t(MAX_ID_NAME_LEN - 1 - digits);
    if (std::strlen(stem) > room) {
      QVI_str_utf8_cut(stem, room);
      std::strcpy(name, stem);
      continue;
    }
    qke_name_format_numbered(name, stem, number);
    return 1;
  }
}

int QKE_id_name_make_unique(ID *id, char *name, ListBase *list)
{
  return qke_name_make_unique({list, id, qke_name_index_get(list, nullptr)}, name);
}

static void qke_sort_by_scanning(ListBase *list, ID *id)
{
  QVI_list_unlink(list, id);
  for (ID *idtest = static_cast<ID *>(list->first); idtest; idtest = qke_next(idtest)) {
    if (idtest->lib || QVI_str_compare_nocase_n(idtest->name, id->name, sizeof(id->name)) > 0) {
      QVI_list_insert_before(list, idtest, id);
      return;
    }
  }
  QVI_list_push_back(list, id);
}

static void qke_sort_by_name(ListBase *list, ID *id, qke_NameIndex *index)
{
  if (!list || !id || list->first == list->last) {
    if (index && list && list->first == id) {
      qke_name_index_resync(index, list, id);
    }
    return;
  }
  if (index && qke_name_index_sort(index, list, id)) {
    return;
  }
  qke_sort_by_scanning(list, id);
  if (index) {
    qke_name_index_resync(index, list, id);
  }
}

void QKE_id_sort_by_name(ListBase *list, ID *id)
{
  if (!list || !id) {
    return;
  }
  qke_sort_by_name(list, id, qke_name_index_get(list, nullptr));
}

static int qke_assign_unique_name(ListBase *list, ID *id, const char *name, bool fresh)
{
  if (!id || id->lib) {
    return 0;
  }
  if (!list) {
    list = QKE_main_list_of_idcode(QKE_globals.main, QKE_id_code(id));
  }

  /* Copied first: name may point into the block's own name. Zeroed: the whole buffer goes into
   * the name field, which documents store byte for byte. */
  char buffer[NAME_BUFFER] = {};
  QVI_str_copy_bounded(buffer, name ? name : id->name + 2, sizeof(buffer));
  QVI_str_utf8_cut(buffer, std::strlen(buffer));
  if (buffer[0] == '\0') {
    std::strcpy(buffer, "Untitled");
  }

  /* A block just pushed on the tail (a new one) joins the index without a rebuild. */
  qke_NameIndex *index = list ? qke_name_index_get(list, id, fresh) : nullptr;
  const int result = qke_name_make_unique({list, id, index}, buffer);
  std::memcpy(id->name + 2, buffer, sizeof(buffer));
  qke_sort_by_name(list, id, index);
  return result;
}

int QKE_id_assign_unique_name(ListBase *list, ID *id, const char *name)
{
  return qke_assign_unique_name(list, id, name, false);
}

int qke_id_name_new_block(ListBase *list, ID *id, const char *name)
{
  return qke_assign_unique_name(list, id, name, true);
}

void QKE_id_rename(ID *id, const char *name)
{
  if (!id || !name) {
    return;
  }
  QVI_str_copy_bounded(id->name + 2, name, NAME_BUFFER);
  QKE_id_assign_unique_name(QKE_main_list_of_idcode(QKE_globals.main, QKE_id_code(id)), id, name);
}

void QKE_id_name_test_and_sort(char *text)
{
  if (!text) {
    return;
  }
  ListBase *list = QKE_main_list_of_idcode(QKE_globals.main, ID_CODE(text[-2], text[-1]));
  if (!list) {
    return;
  }
  ID *id = static_cast<ID *>(QVI_list_find_name_at(list, text, offsetof(ID, name) + 2));
  if (!id) {
    return;
  }
  if (QKE_id_assign_unique_name(list, id, text) == 0) {
    QKE_id_sort_by_name(list, id);
  }
}

ID *QKE_main_find_id(const char *type, const char *name)
{
  if (!type || !name || type[0] == '\0') {
    return nullptr;
  }
  ListBase *list = QKE_main_list_of_idcode(QKE_globals.main, ID_CODE(type[0], type[1]));
  if (!list) {
    return nullptr;
  }
  return static_cast<ID *>(QVI_list_find_name_at(list, name, offsetof(ID, name) + 2));
}
