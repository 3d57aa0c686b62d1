/* Vertex groups of objects, the weight records of vertices, and left/right name flipping. */

#include "QKE_deform.h"

#include "listbase_types.h"
#include "object_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "QVI_string_utf8.h"

#include <cctype>
#include <cstring>

// Vertex groups form a linked list on the object, and a group's position in it, counted from 0, is
// the number that weight records store as def_nr. List order therefore ties names to weights. The
// first functions find, name and copy groups; QKE_defgroup_flip_name then turns a name into its
// left/right mirror. get_defgroup_flip_map uses that to build a table from group number to
// mirrored number, and QKE_defvert_flip applies such a table to one vertex. The QKE_defvert
// functions know nothing of names and work on numbers alone.
constexpr int DEFGROUP_NAME_SIZE = 32;

/* ---- Groups ---- */

bDeformGroup *QKE_defgroup_lookup_name(Object *ob, const char *name)
{
  if (!ob || !name) {
    return nullptr;
  }
  // The cast relies on the list links standing at the start of bDeformGroup. If two groups share a
  // name, the earlier one in the list is returned.
  for (Link *link = static_cast<Link *>(ob->defbase.first); link; link = link->next) {
    bDeformGroup *group = reinterpret_cast<bDeformGroup *>(link);
    if (std::strcmp(group->name, name) == 0) {
      return group;
    }
  }
  return nullptr;
}

// Counts along the list until the name matches. An empty name gives -1 before the walk starts,
// whereas QKE_defgroup_lookup_name would compare it like any other.
int QKE_defgroup_index_of_name(Object *ob, const char *name)
{
  if (!ob || !name || name[0] == '\0') {
    return -1;
  }
  int index = 0;
  for (Link *link = static_cast<Link *>(ob->defbase.first); link; link = link->next, index++) {
    if (std::strcmp(reinterpret_cast<bDeformGroup *>(link)->name, name) == 0) {
      return index;
    }
  }
  return -1;
}

int QKE_defgroup_position(Object *ob, const bDeformGroup *group)
{
  return ob ? QVI_list_index_of(&ob->defbase, group) : -1;
}

// The group itself is left out by address, so a group that is already in the list does not clash
// with its own name.
static bool defgroup_name_taken(const Object *ob, const bDeformGroup *group, const char *name)
{
  for (const Link *link = static_cast<const Link *>(ob->defbase.first); link; link = link->next) {
    const bDeformGroup *other = reinterpret_cast<const bDeformGroup *>(link);
    if (other != group && std::strcmp(other->name, name) == 0) {
      return true;
    }
  }
  return false;
}

/* The stem is kept short enough for ".001" to fit in 31 characters: a candidate cut afterwards
 * could be the very name it replaces. */
void QKE_defgroup_name_unique(bDeformGroup *group, Object *ob)
{
  if (!group || !ob) {
    return;
  }
  // This comes before the test for duplicates, so that several unnamed groups become "Group",
  // "Group.001" and so on.
  if (group->name[0] == '\0') {
    QVI_str_copy_bounded(group->name, "Group", sizeof(group->name));
  }
  if (!defgroup_name_taken(ob, group, group->name)) {
    return;
  }
  // Cutting at the first dot lets a new number replace an old ending: a taken "Arm.002" gives the
  // stem "Arm" and the first candidate "Arm.001", not "Arm.002.001".
  char *dot = std::strchr(group->name, '.');
  if (dot) {
    *dot = '\0';
  }
  char stem[DEFGROUP_NAME_SIZE];
  // The bound is 28 bytes with the terminator, so 27 remain for text; with the four of ".001" that
  // makes 31.
  QVI_str_copy_bounded_utf8(stem, group->name, sizeof(stem) - 4);
  for (int number = 1; number <= 999; number++) {
    char candidate[64];
    QVI_str_format_bounded(candidate, sizeof(candidate), "%s.%03d", stem, number);
    candidate[DEFGROUP_NAME_SIZE - 1] = '\0';
    if (!defgroup_name_taken(ob, group, candidate)) {
      QVI_str_copy_bounded(group->name, candidate, sizeof(group->name));
      return;
    }
  }
}

// Copies the name alone. The links stay zero, so the copy belongs to no list until the caller adds
// it.
bDeformGroup *QKE_defgroup_duplicate(const bDeformGroup *group)
{
  if (!group) {
    return nullptr;
  }
  bDeformGroup *copy = MEM_calloc_struct<bDeformGroup>("copy deformGroup");
  if (copy) {
    std::memcpy(copy->name, group->name, sizeof(copy->name));
    copy->name[sizeof(copy->name) - 1] = '\0';
  }
  return copy;
}

void QKE_defgroup_list_duplicate(ListBase *dest, const ListBase *source)
{
  // Whatever dest held is forgotten without being freed, so it should be new or already emptied.
  // Copies are added in source order, which keeps the group numbers stored in vertices meaningful
  // for the new list.
  dest->first = dest->last = nullptr;
  for (const Link *link = static_cast<const Link *>(source->first); link; link = link->next) {
    QVI_list_push_back(dest, QKE_defgroup_duplicate(reinterpret_cast<const bDeformGroup *>(link)));
  }
}

/* ---- Name flipping ---- */

static bool is_separator(char c)
{
  return c == '.' || c == ' ' || c == '-' || c == '_';
}

/* The mirrored side letter, or 0 for any other character. */
static char flipped_side_letter(char c)
{
  switch (c) {
  case 'L':
    return 'R';
  case 'R':
    return 'L';
  case 'l':
    return 'r';
  case 'r':
    return 'l';
  default:
    return 0;
  }
}

/* 1. a name under 3 characters stays;
 * 2. a ".digits" ending is split off as the number part;
 * 3. a side letter after a final separator ("Arm.L"), else before a second-character separator
 *    ("L.Arm"), is swapped; either position ends the search;
 * 4. else in names over 5 characters a "right" or "left" at the very start or the very end is
 *    swapped, in the case style it was written in;
 * 5. prefix + replacement + suffix + number, cut to 31 characters. */
void QKE_defgroup_flip_name(char *out, const char *name, int strip_number)
{
  // All pieces start empty, so a name without a side is joined back together as it was, apart from
  // a stripped number. The caller's out buffer needs room for 32 bytes.
  char prefix[DEFGROUP_NAME_SIZE] = "";
  char replace[DEFGROUP_NAME_SIZE] = "";
  char suffix[DEFGROUP_NAME_SIZE] = "";
  char number[DEFGROUP_NAME_SIZE] = "";

  QVI_str_copy_bounded(prefix, name, sizeof(prefix));
  int len = int(std::strlen(prefix));
  if (len < 3) {
    std::memcpy(out, prefix, size_t(len) + 1);
    return;
  }

  // "Arm.L.003" is split into "Arm.L" and ".003", which exposes the side letter to the tests below
  // and gives "Arm.R.003", or "Arm.R" with strip_number.
  if (std::isdigit(static_cast<unsigned char>(prefix[len - 1]))) {
    char *dot = std::strrchr(prefix, '.');
    if (dot && std::isdigit(static_cast<unsigned char>(dot[1]))) {
      if (!strip_number) {
        QVI_str_copy_bounded(number, dot, sizeof(number));
      }
      *dot = '\0';
      len = int(std::strlen(prefix));
    }
  }

  // Splitting off the number can leave fewer than two characters, as ".001" leaves none; the
  // length tests keep the indexes inside the string.
  if (len >= 2 && is_separator(prefix[len - 2])) {
    const char side = flipped_side_letter(prefix[len - 1]);
    if (side) {
      prefix[len - 1] = '\0';
      replace[0] = side;
      replace[1] = '\0';
    }
  } else if (len >= 2 && is_separator(prefix[1])) {
    const char side = flipped_side_letter(prefix[0]);
    if (side) {
      replace[0] = side;
      replace[1] = '\0';
      QVI_str_copy_bounded(suffix, prefix + 1, sizeof(suffix));
      prefix[0] = '\0';
    }
  } else if (len > 5) {
    char *found = QVI_str_find_nocase(prefix, "right");
    if (found && (found == prefix || found + 5 == prefix + len)) {
      // A small first letter means all small; otherwise the second letter decides. "RightArm"
      // becomes "LeftArm" and "RIGHT_ARM" becomes "LEFT_ARM".
      if (found[0] == 'r') {
        QVI_str_copy_bounded(replace, "left", sizeof(replace));
      } else if (found[1] == 'I') {
        QVI_str_copy_bounded(replace, "LEFT", sizeof(replace));
      } else {
        QVI_str_copy_bounded(replace, "Left", sizeof(replace));
      }
      QVI_str_copy_bounded(suffix, found + 5, sizeof(suffix));
      *found = '\0';
    } else {
      found = QVI_str_find_nocase(prefix, "left");
      if (found && (found == prefix || found + 4 == prefix + len)) {
        if (found[0] == 'l') {
          QVI_str_copy_bounded(replace, "right", sizeof(replace));
        } else if (found[1] == 'E') {
          QVI_str_copy_bounded(replace, "RIGHT", sizeof(replace));
        } else {
          QVI_str_copy_bounded(replace, "Right", sizeof(replace));
        }
        QVI_str_copy_bounded(suffix, found + 4, sizeof(suffix));
        *found = '\0';
      }
    }
  }

  /* Joined whole, then cut between characters: a longer side word may push the name past its
   * field. */
  char joined[4 * DEFGROUP_NAME_SIZE];
  // Four pieces of at most 31 bytes and a terminator need 125 of the 128 bytes, so nothing is lost
  // in this step.
  QVI_str_format_bounded(joined, sizeof(joined), "%s%s%s%s", prefix, replace, suffix, number);
  QVI_str_copy_bounded_utf8(out, joined, DEFGROUP_NAME_SIZE);
}

// For the groups "Arm.L", "Arm.R" and "Spine" the table is {1, 0, -1}, or {1, 0, 2} with
// use_default. The result is null when there are no groups or memory runs out; otherwise the
// caller frees the block.
int *get_defgroup_flip_map(Object *ob, int use_default)
{
  const int count = ob ? QVI_list_count(&ob->defbase) : 0;
  if (count == 0) {
    return nullptr;
  }
  int *map =
      static_cast<int *>(MEM_alloc_block(sizeof(int) * size_t(count), "get_defgroup_flip_map"));
  if (!map) {
    return nullptr;
  }
  for (int i = 0; i < count; i++) {
    map[i] = -1;
  }
  int i = 0;
  for (Link *link = static_cast<Link *>(ob->defbase.first); link; link = link->next, i++) {
    // Pairs are written from both ends, so an earlier partner may have filled in this entry
    // already.
    if (map[i] != -1) {
      continue;
    }
    if (use_default) {
      map[i] = i;
    }
    const bDeformGroup *group = reinterpret_cast<bDeformGroup *>(link);
    char flipped[DEFGROUP_NAME_SIZE];
    // The number is kept, so "Arm.L.001" pairs with "Arm.R.001" and not with "Arm.R".
    QKE_defgroup_flip_name(flipped, group->name, 0);
    if (std::strcmp(flipped, group->name) == 0) {
      continue;
    }
    const int partner = QKE_defgroup_index_of_name(ob, flipped);
    if (partner >= 0) {
      map[i] = partner;
      map[partner] = i;
    }
  }
  return map;
}

// Gives the answer for a single group without building the table. With use_default the index comes
// back whenever no partner is found, even if it belongs to no group.
int QKE_defgroup_flip_index(Object *ob, int index, int use_default)
{
  const bDeformGroup *group =
      ob ? static_cast<const bDeformGroup *>(QVI_list_link_at(&ob->defbase, index)) : nullptr;
  int partner = -1;
  if (group) {
    char flipped[DEFGROUP_NAME_SIZE];
    QKE_defgroup_flip_name(flipped, group->name, 0);
    if (std::strcmp(flipped, group->name) != 0) {
      partner = QKE_defgroup_index_of_name(ob, flipped);
    }
  }
  if (partner < 0 && use_default) {
    return index;
  }
  return partner;
}

/* ---- Weights of one vertex ---- */

MDeformWeight *QKE_defvert_weight_lookup(const MDeformVert *dvert, int def_nr)
{
  if (!dvert || def_nr < 0 || !dvert->dw) {
    return nullptr;
  }
  for (int i = 0; i < dvert->totweight; i++) {
    if (dvert->dw[i].def_nr == def_nr) {
      return &dvert->dw[i];
    }
  }
  return nullptr;
}

// Returns the record for the group, adding one of weight 0 if there is none. Adding replaces the
// whole array, so pointers into dvert->dw obtained earlier must not be used afterwards.
MDeformWeight *QKE_defvert_weight_ensure(MDeformVert *dvert, int def_nr)
{
  if (!dvert || def_nr < 0) {
    return nullptr;
  }
  MDeformWeight *found = QKE_defvert_weight_lookup(dvert, def_nr);
  if (found) {
    return found;
  }
  // Without an array the stored count means nothing and is taken as 0, as is a negative one.
  const int old_count = dvert->dw ? (dvert->totweight < 0 ? 0 : dvert->totweight) : 0;
  MDeformWeight *dw = MEM_calloc_array<MDeformWeight>(size_t(old_count) + 1, "deformWeight");
  if (!dw) {
    return nullptr;
  }
  // The old block is freed once its records are copied; a failed allocation has returned before
  // this and leaves the vertex as it was.
  if (dvert->dw) {
    std::memcpy(dw, dvert->dw, sizeof(MDeformWeight) * size_t(old_count));
    MEM_free_block(dvert->dw);
  }
  dvert->dw = dw;
  dw[old_count].def_nr = def_nr;
  dw[old_count].weight = 0.0f;
  dvert->totweight = old_count + 1;
  return &dw[old_count];
}

float QKE_defvert_weight_of_group(const MDeformVert *dvert, int def_nr)
{
  const MDeformWeight *dw = QKE_defvert_weight_lookup(dvert, def_nr);
  return dw ? dw->weight : 0.0f;
}

float QKE_defvert_array_weight(const MDeformVert *dverts, int index, int def_nr)
{
  // With no group chosen, or no weights at all, a vertex counts in full. A vertex that merely
  // lacks the group gets 0 from the lookup below.
  if (def_nr == -1 || !dverts) {
    return 1.0f;
  }
  return QKE_defvert_weight_of_group(&dverts[index], def_nr);
}

void QKE_defvert_copy(MDeformVert *dest, const MDeformVert *source)
{
  if (dest == source) {
    return;
  }
  const int count = source->dw ? source->totweight : 0;
  // With equal counts the existing block is overwritten in place, which spares an allocation.
  if (dest->totweight == count && dest->dw) {
    if (count > 0) {
      std::memcpy(dest->dw, source->dw, sizeof(MDeformWeight) * size_t(count));
    }
    return;
  }
  if (dest->dw) {
    MEM_free_block(dest->dw);
  }
  dest->dw = count > 0 ? static_cast<MDeformWeight *>(MEM_duplicate_block(source->dw)) : nullptr;
  // The count follows the pointer, so a failed duplication leaves an empty vertex, not a count
  // without records.
  dest->totweight = dest->dw ? count : 0;
}

// Every def_nr must be a valid index into map, since it is used unchecked. The mapped number is
// stored even when negative.
void QKE_defvert_remap(MDeformVert *dvert, const int *map)
{
  for (int i = 0; i < dvert->totweight; i++) {
    dvert->dw[i].def_nr = map[dvert->dw[i].def_nr];
  }
}

void QKE_defvert_normalize(MDeformVert *dvert)
{
  if (dvert->totweight <= 0 || !dvert->dw) {
    return;
  }
  // A lone weight becomes 1 even if it was 0, while several weights that sum to 0 stay as they
  // are. Weights 0.2 and 0.6 become 0.25 and 0.75.
  if (dvert->totweight == 1) {
    dvert->dw[0].weight = 1.0f;
    return;
  }
  float sum = 0.0f;
  for (int i = 0; i < dvert->totweight; i++) {
    sum += dvert->dw[i].weight;
  }
  if (sum > 0.0f) {
    for (int i = 0; i < dvert->totweight; i++) {
      dvert->dw[i].weight /= sum;
    }
  }
}

// Each record is read and rewritten once, so a vertex in both "Arm.L" and "Arm.R" simply exchanges
// the two numbers. A negative entry, meaning no partner, keeps the old group.
void QKE_defvert_flip(MDeformVert *dvert, const int *flip_map)
{
  for (int i = 0; i < dvert->totweight; i++) {
    const int flipped = flip_map[dvert->dw[i].def_nr];
    if (flipped >= 0) {
      dvert->dw[i].def_nr = flipped;
    }
  }
}

// Carries weights from source to dest under mapped group numbers, skipping negative targets. A
// dest without records is left alone, even when existing_only is off. If two source groups map to
// one target, the later record wins.
void QKE_defvert_sync_mapped(MDeformVert *dest, const MDeformVert *source, const int *map,
                             int existing_only)
{
  if (source->totweight <= 0 || dest->totweight <= 0 || !source->dw || !dest->dw ||
      dest == source) {
    return;
  }
  for (int i = 0; i < source->totweight; i++) {
    const int target = map[source->dw[i].def_nr];
    if (target < 0) {
      continue;
    }
    MDeformWeight *dw = existing_only ? QKE_defvert_weight_lookup(dest, target)
                                      : QKE_defvert_weight_ensure(dest, target);
    if (dw) {
      dw->weight = source->dw[i].weight;
    }
  }
}
