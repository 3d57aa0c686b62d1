/* Data paths: tokens, resolution, building paths from a data block, text descriptions of
 * values, and the named accessors that reach a property of a pointer by identifier.
 *
 * Paths come from documents and scripts, so parsing never reads past the terminator, numbers
 * are read with bounds and element indices are checked against the array: a bad path fails to
 * resolve and nothing else happens. */
#include "RNA_access.h"

#include "rna_internal.h"

#include "MEM_guardedalloc.h"
#include "QKE_idprop.h"
#include "QVI_dynstr.h"
#include "QVI_string.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns textual paths into property handles and back, and wraps typed property access behind
// lookups by name. Resolution takes one token at a time from the path, looks it up on the current
// pointer, and steps into pointers and collection items until the text ends; an array element may
// close the path. Building works the other way, from a pointer to the path that leads there from
// its data block. The describe functions recurse between pointer and property through collections,
// appending to one DynStr. The named getters and setters print a message when the property is
// absent, then fall back to an empty result or do nothing.
static constexpr int RNA_PATH_BUFFER = 256;

/* Walks a bracket token's text from start: calls emit for every kept character and returns the
 * closing bracket, or null when there is none. A backslash right before a ']' is dropped. */
template <typename Emit> static const char *rna_path_bracket_scan(const char *start, Emit emit)
{
  for (const char *p = start; *p; p++) {
    // Testing p > start first keeps p[-1] inside the token. For a\]b] the scan emits a, ] and b,
    // then returns the last bracket.
    if (*p == ']' && !(p > start && p[-1] == '\\')) {
      return p;
    }
    if (*p == '\\' && p[1] == ']') {
      continue;
    }
    emit(*p);
  }
  return nullptr;
}

// Takes the next token off the path and returns it terminated. The path moves only on success; a
// null result leaves it in place. The token is in fixedbuf or in a heap block, so it goes back
// through rna_path_token_free. For [0].name with bracket set, the token is 0 and the path is left
// at name.
char *rna_path_token(const char **path, char *fixedbuf, int fixedlen, int bracket)
{
  const char *p = *path;
  int len = 0;
  const char *end;
  if (bracket) {
    if (*p != '[') {
      return nullptr;
    }
    p++;
    end = rna_path_bracket_scan(p, [&](char) { len++; });
    if (!end) {
      return nullptr;
    }
  }
  else {
    len = static_cast<int>(strcspn(p, ".["));
    end = p + len;
  }
  // [] and a leading dot both end here, since an empty token names nothing.
  if (len == 0) {
    return nullptr;
  }

  char *buf = fixedbuf;
  // A token with len + 1 equal to fixedlen already goes to the heap: with 256 bytes, up to 254
  // characters stay in the fixed buffer.
  if (len + 1 >= fixedlen) {
    buf = static_cast<char *>(MEM_alloc_block(len + 1, "rna_path_token"));
  }
  if (bracket) {
    int j = 0;
    rna_path_bracket_scan(p, [&](char c) { buf[j++] = c; });
    buf[j] = '\0';
    end++; /* the closing bracket */
  }
  else {
    memcpy(buf, p, len);
    buf[len] = '\0';
  }
  // A dot after the token is a separator and is used up here; a [ stays, because it opens the next
  // token.
  if (*end == '.') {
    end++;
  }
  *path = end;
  return buf;
}

static void rna_path_token_free(char *token, char *fixedbuf)
{
  if (token && token != fixedbuf) {
    MEM_free_block(token);
  }
}

/* A quoted key's text without its quotes, in place; null for an unquoted key. */
static char *rna_path_key_unquote(char *token)
{
  size_t len = strlen(token);
  // The length test keeps a lone quote from counting as both the opening and the closing one. The
  // result points into token, so token must be freed after the key's last use.
  if (len > 1 && token[0] == '"' && token[len - 1] == '"') {
    token[len - 1] = '\0';
    return token + 1;
  }
  return nullptr;
}

/* Decimal number of an unquoted key; text that is not a number reads as 0. */
static int rna_path_key_number(const char *token)
{
  // strtol sets errno on overflow but does not clear it on success, so an old value must go first.
  // 99999999999 becomes INT_MAX, which then fails an array's bounds check.
  errno = 0;
  long value = strtol(token, nullptr, 10);
  if (errno == ERANGE || value > INT_MAX || value < INT_MIN) {
    return value < 0 ? INT_MIN : INT_MAX;
  }
  return static_cast<int>(value);
}

/* The property the next token names on ptr, with the path moved past the token; null when the
 * token is bad or names nothing. A plain token is looked up where it stands when the type's
 * lookup is the built-in one, which needs no terminated copy. */
static PropertyRNA *rna_path_next_property(PointerRNA *ptr, const char **path, char *fixed,
                                           int fixedlen)
{
  if (**path != '[') {
    size_t len = strcspn(*path, ".[");
    if (len == 0) {
      return nullptr;
    }
    bool builtin = false;
    PropertyRNA *prop = rna_struct_lookup_property_n(ptr, *path, len, &builtin);
    // The built-in lookup has given a final answer, null included, so the path moves on without a
    // copied token. location[0] leaves [0], and data.name leaves name.
    if (builtin) {
      *path += len;
      if (**path == '.') {
        (*path)++;
      }
      return prop;
    }
    char *token = rna_path_token(path, fixed, fixedlen, 0);
    if (!token) {
      return nullptr;
    }
    prop = RNA_struct_lookup_property(ptr, token);
    rna_path_token_free(token, fixed);
    return prop;
  }
  char *token = rna_path_token(path, fixed, fixedlen, 1);
  if (!token) {
    return nullptr;
  }
  /* An ID property by quoted name. */
  char *key = rna_path_key_unquote(token);
  // A bracket at this place is read only as a quoted key: an unquoted one such as [0] gives a null
  // key and so no property.
  IDProperty *group = (key && ptr->data) ? RNA_struct_id_properties_get(ptr, 0) : nullptr;
  PropertyRNA *prop = group ? reinterpret_cast<PropertyRNA *>(rna_idprop_group_find(group, key))
                            : nullptr;
  rna_path_token_free(token, fixed);
  return prop;
}

// Returns 1 when the whole path resolves, and writes r_ptr and r_prop only then. r_index is
// written only when a property that is neither pointer nor collection is reached, so a caller must
// set it beforehand if the path may end elsewhere.
int RNA_path_resolve_with_index(PointerRNA *ptr, const char *path, PointerRNA *r_ptr,
                                PropertyRNA **r_prop, int *r_index)
{
  if (!path || !*path) {
    return 0;
  }
  PointerRNA curptr = *ptr;
  PropertyRNA *prop = nullptr;
  char fixed[RNA_PATH_BUFFER];

  while (*path) {
    prop = rna_path_next_property(&curptr, &path, fixed, sizeof(fixed));
    if (!prop) {
      return 0;
    }
    switch (RNA_property_value_type(prop)) {
      case PROP_POINTER: {
        PointerRNA next = RNA_property_pointer_read(&curptr, prop);
        // A null target ends the resolution even at the path's last token. Otherwise r_ptr becomes
        // the target itself, while r_prop is the property that led to it.
        if (!next.data) {
          return 0;
        }
        curptr = next;
        break;
      }
      case PROP_COLLECTION: {
        // A path that ends on the collection names it as a whole, and the pointer stays at its
        // owner.
        if (!*path) {
          break;
        }
        if (*path != '[') {
          return 0;
        }
        char *token = rna_path_token(&path, fixed, sizeof(fixed), 1);
        if (!token) {
          return 0;
        }
        PointerRNA item;
        int found;
        if (char *key = rna_path_key_unquote(token)) {
          found = RNA_property_collection_find_by_name(&curptr, prop, key, &item);
        }
        else {
          found = RNA_property_collection_find_by_index(&curptr, prop,
                                                        rna_path_key_number(token), &item);
        }
        rna_path_token_free(token, fixed);
        if (!found) {
          return 0;
        }
        curptr = item;
        break;
      }
      default: {
        // Without r_index an element suffix is left for the next round, which reads it as a
        // property of the same struct; location[0] then fails because an unquoted bracket names
        // none.
        if (!r_index) {
          break;
        }
        *r_index = -1;
        if (!*path) {
          break;
        }
        // The element may be written as [0], as ["x"] or as .x; the dot before x was used up with
        // the property's token.
        int element_bracket = *path == '[';
        char *token = rna_path_token(&path, fixed, sizeof(fixed), element_bracket);
        if (!token) {
          return 0;
        }
        int index;
        if (element_bracket) {
          char *key = rna_path_key_unquote(token);
          index = key ? RNA_property_array_item_from_letter(prop, key[0])
                      : rna_path_key_number(token);
        }
        else {
          index = RNA_property_array_item_from_letter(prop, token[0]);
        }
        rna_path_token_free(token, fixed);
        // Catches a letter the subtype lacks (-1) and a letter or number beyond the array, such as
        // w or [3] on three elements.
        if (index < 0 || index >= RNA_property_array_count(&curptr, prop)) {
          return 0;
        }
        *r_index = index;
        break;
      }
    }
  }
  *r_ptr = curptr;
  *r_prop = prop;
  return 1;
}

int RNA_path_resolve_to_property(PointerRNA *ptr, const char *path, PointerRNA *r_ptr,
                                 PropertyRNA **r_prop)
{
  return RNA_path_resolve_with_index(ptr, path, r_ptr, r_prop, nullptr);
}

// Appends one step to a path. index and key count only for a collection, and key wins over index
// when given. Prefix a, collection items and key x]y give a.items["x\]y"].
char *rna_path_join_item(const char *prefix, PropertyRNA *prop, int index, const char *key)
{
  DynStr *ds = QVI_dynstr_create();
  if (prefix) {
    QVI_dynstr_append(ds, prefix);
    if (*prefix) {
      QVI_dynstr_append(ds, ".");
    }
  }
  QVI_dynstr_append(ds, RNA_property_identifier_get(prop));
  if (RNA_property_value_type(prop) == PROP_COLLECTION) {
    QVI_dynstr_append(ds, "[");
    if (key) {
      QVI_dynstr_append(ds, "\"");
      for (const char *c = key; *c; c++) {
        // The escape matches rna_path_bracket_scan, which drops the backslash again and does not
        // end the token at that bracket.
        if (*c == ']') {
          QVI_dynstr_append(ds, "\\]");
        }
        else {
          QVI_dynstr_append_n(ds, c, 1);
        }
      }
      QVI_dynstr_append(ds, "\"");
    }
    else {
      QVI_dynstr_appendf(ds, "%d", index);
    }
    QVI_dynstr_append(ds, "]");
  }
  char *result = QVI_dynstr_make_cstring(ds);
  QVI_dynstr_destroy(ds);
  return result;
}

// Goes through the struct's property list by way of iteratorproperty and returns the first pointer
// or collection whose target is exactly type; a related struct does not match.
PropertyRNA *RNA_struct_find_child_property_of_type(PointerRNA *ptr, StructRNA *type)
{
  PropertyRNA *iterprop = ptr->type ? ptr->type->iteratorproperty : nullptr;
  if (!iterprop) {
    return nullptr;
  }
  PropertyRNA *found = nullptr;
  CollectionIterator iter;
  RNA_property_collection_start(ptr, iterprop, &iter);
  for (; iter.valid; RNA_property_collection_advance(&iter)) {
    PropertyRNA *prop = static_cast<PropertyRNA *>(iter.ptr.data);
    PropertyType kind = RNA_property_value_type(prop);
    if ((kind == PROP_POINTER || kind == PROP_COLLECTION) &&
        RNA_property_target_struct(ptr, prop) == type) {
      found = prop;
      break;
    }
  }
  RNA_property_collection_finish(&iter);
  return found;
}

// Null means no path: for the data block itself, for a pointer without owner, data or type, and
// for a struct with neither a path callback nor a matching property on its data block. The text is
// freed with MEM_free_block, so a path callback must allocate from the same allocator.
char *RNA_path_from_id_to_struct_build(PointerRNA *ptr)
{
  if (!ptr->owner_id || !ptr->data || !ptr->type || (ptr->type->flag & SF_ID)) {
    return nullptr;
  }
  if (ptr->type->path) {
    return ptr->type->path(ptr);
  }
  // Without a callback, a struct nested directly in a data-block type is searched among the data
  // block's own properties, and the name found is the whole path.
  if (ptr->type->nested && (ptr->type->nested->flag & SF_ID)) {
    PointerRNA idptr;
    RNA_pointer_make_for_id(ptr->owner_id, &idptr);
    PropertyRNA *prop = RNA_struct_find_child_property_of_type(&idptr, ptr->type);
    if (prop) {
      return QVI_str_dup(RNA_property_identifier_get(prop));
    }
  }
  return nullptr;
}

// Joins the struct's path and the property: a.b for a defined property, a["b"] for an ID property,
// which is the form rna_path_next_property looks up among ID properties. On the data block itself
// there is no struct path, so the property stands alone.
char *RNA_path_from_id_to_property_build(PointerRNA *ptr, PropertyRNA *prop)
{
  if (!ptr->owner_id || !ptr->data) {
    return nullptr;
  }
  const char *identifier = RNA_property_identifier_get(prop);
  bool is_idprop = RNA_property_is_id_property(prop);
  char *struct_path = RNA_path_from_id_to_struct_build(ptr);
  if (struct_path) {
    char *path = is_idprop ? QVI_str_format_alloc("%s[\"%s\"]", struct_path, identifier)
                           : QVI_str_format_alloc("%s.%s", struct_path, identifier);
    MEM_free_block(struct_path);
    return path;
  }
  return is_idprop ? QVI_str_format_alloc("[\"%s\"]", identifier) : QVI_str_dup(identifier);
}

/* Descriptions. */

static void rna_describe_pointer(DynStr *ds, PointerRNA *ptr);

// Appends one value to ds. C serves only the enum item lookup and may be null. The collection case
// calls rna_describe_pointer for each item, which comes back here for the item's properties.
static void rna_describe_property(DynStr *ds, bContext *C, PointerRNA *ptr, PropertyRNA *prop)
{
  PropertyType kind = RNA_property_value_type(prop);
  int len = RNA_property_array_count(ptr, prop);
  switch (kind) {
    case PROP_BOOLEAN:
    case PROP_INT:
    case PROP_FLOAT: {
      // len is 0 for a plain value. The indexed getters return 0 for a defined property that is
      // not an array, so the scalar read is chosen there.
      auto element = [&](int i) {
        if (kind == PROP_BOOLEAN) {
          int value = len ? RNA_property_boolean_get_index(ptr, prop, i)
                          : RNA_property_boolean_read(ptr, prop);
          QVI_dynstr_append(ds, value ? "True" : "False");
        }
        else if (kind == PROP_INT) {
          QVI_dynstr_appendf(ds, "%d",
                             len ? RNA_property_int_get_index(ptr, prop, i)
                                 : RNA_property_int_read(ptr, prop));
        }
        else {
          QVI_dynstr_appendf(ds, "%g",
                             len ? RNA_property_float_get_index(ptr, prop, i)
                                 : RNA_property_float_read(ptr, prop));
        }
      };
      if (len == 0) {
        element(0);
        break;
      }
      QVI_dynstr_append(ds, "(");
      for (int i = 0; i < len; i++) {
        if (i > 0) {
          QVI_dynstr_append(ds, ", ");
        }
        element(i);
      }
      // One element needs the extra comma: (5,) reads as a tuple in Python, (5) as a number.
      QVI_dynstr_append(ds, len == 1 ? ",)" : ")");
      break;
    }
    case PROP_STRING: {
      char *text = RNA_property_string_read_alloc(ptr, prop, nullptr, 0);
      QVI_dynstr_appendf(ds, "\"%s\"", text);
      MEM_free_block(text);
      break;
    }
    case PROP_ENUM: {
      const char *identifier = nullptr;
      if (RNA_property_enum_identifier_of(C, ptr, prop, RNA_property_enum_read(ptr, prop),
                                          &identifier)) {
        QVI_dynstr_appendf(ds, "'%s'", identifier);
      }
      else {
        QVI_dynstr_append(ds, "'<UNKNOWN ENUM>'");
      }
      break;
    }
    case PROP_POINTER:
      // The target is not followed, which keeps structs that point at each other from recursing
      // without end.
      QVI_dynstr_append(ds, "'<POINTER>'");
      break;
    case PROP_COLLECTION: {
      QVI_dynstr_append(ds, "[");
      CollectionIterator iter;
      bool first = true;
      RNA_property_collection_start(ptr, prop, &iter);
      for (; iter.valid; RNA_property_collection_advance(&iter)) {
        if (!first) {
          QVI_dynstr_append(ds, ", ");
        }
        first = false;
        rna_describe_pointer(ds, &iter.ptr);
      }
      RNA_property_collection_finish(&iter);
      QVI_dynstr_append(ds, "]");
      break;
    }
    default:
      QVI_dynstr_append(ds, "'<UNKNOWN TYPE>'");
      break;
  }
}

static void rna_describe_pointer(DynStr *ds, PointerRNA *ptr)
{
  QVI_dynstr_append(ds, "{");
  PropertyRNA *iterprop = ptr->type ? ptr->type->iteratorproperty : nullptr;
  if (iterprop) {
    CollectionIterator iter;
    bool first = true;
    RNA_property_collection_start(ptr, iterprop, &iter);
    for (; iter.valid; RNA_property_collection_advance(&iter)) {
      PropertyRNA *prop = static_cast<PropertyRNA *>(iter.ptr.data);
      const char *identifier = RNA_property_identifier_get(prop);
      if (strcmp(identifier, "rna_type") == 0) {
        continue;
      }
      if (!first) {
        QVI_dynstr_append(ds, ", ");
      }
      first = false;
      QVI_dynstr_appendf(ds, "\"%s\":", identifier);
      // No context is passed down, so enum items that need one are looked up in the static list.
      rna_describe_property(ds, nullptr, ptr, prop);
    }
    RNA_property_collection_finish(&iter);
  }
  QVI_dynstr_append(ds, "}");
}

char *RNA_pointer_describe(PointerRNA *ptr)
{
  DynStr *ds = QVI_dynstr_create();
  rna_describe_pointer(ds, ptr);
  char *text = QVI_dynstr_make_cstring(ds);
  QVI_dynstr_destroy(ds);
  return text;
}

char *RNA_property_describe(bContext *C, PointerRNA *ptr, PropertyRNA *prop)
{
  DynStr *ds = QVI_dynstr_create();
  rna_describe_property(ds, C, ptr, prop);
  char *text = QVI_dynstr_make_cstring(ds);
  QVI_dynstr_destroy(ds);
  return text;
}

/* Named access. */

static PropertyRNA *rna_named_lookup(PointerRNA *ptr, const char *name, const char *accessor)
{
  // accessor is the calling function's name, printed so that the message tells which call failed.
  // A null result is the caller's cue to fall back.
  PropertyRNA *prop = RNA_struct_lookup_property(ptr, name);
  if (!prop) {
    printf("%s: %s.%s not found.\n", accessor, ptr->type ? ptr->type->identifier : "", name);
  }
  return prop;
}

int RNA_boolean_get(PointerRNA *ptr, const char *name)
{
  PropertyRNA *prop = rna_named_lookup(ptr, name, "RNA_boolean_get");
  return prop ? RNA_property_boolean_read(ptr, prop) : 0;
}

void RNA_boolean_set(PointerRNA *ptr, const char *name, int value)
{
  if (PropertyRNA *prop = rna_named_lookup(ptr, name, "RNA_boolean_set")) {
    RNA_property_boolean_write(ptr, prop, value);
  }
}

// values must have room for the property's whole array, and is left untouched when the name is
// unknown.
void RNA_boolean_get_array(PointerRNA *ptr, const char *name, int *values)
{
  if (PropertyRNA *prop = rna_named_lookup(ptr, name, "RNA_boolean_get_array")) {
    RNA_property_boolean_read_array(ptr, prop, values);
  }
}

void RNA_boolean_set_array(PointerRNA *ptr, const char *name, const int *values)
{
  if (PropertyRNA *prop = rna_named_lookup(ptr, name, "RNA_boolean_set_array")) {
    RNA_property_boolean_write_array(ptr, prop, values);
  }
}

int RNA_int_get(PointerRNA *ptr, const char *name)
{
  PropertyRNA *prop = rna_named_lookup(ptr, name, "RNA_int_get");
  return prop ? RNA_property_int_read(ptr, prop) : 0;
}

void RNA_int_set(PointerRNA *ptr, const char *name, int value)
{
  if (PropertyRNA *prop = rna_named_lookup(ptr, name, "RNA_int_set")) {
    RNA_property_int_write(ptr, prop, value);
  }
}

void RNA_int_get_array(PointerRNA *ptr, const char *name, int *values)
{
  if (PropertyRNA *prop = rna_named_lookup(ptr, name, "RNA_int_get_array")) {
    RNA_property_int_read_array(ptr, prop, values);
  }
}

void RNA_int_set_array(PointerRNA *ptr, const char *name, const int *values)
{
  if (PropertyRNA *prop = rna_named_lookup(ptr, name, "RNA_int_set_array")) {
    RNA_property_int_write_array(ptr, prop, values);
  }
}

float RNA_float_get(PointerRNA *ptr, const char *name)
{
  PropertyRNA *prop = rna_named_lookup(ptr, name, "RNA_float_get");
  return prop ? RNA_property_float_read(ptr, prop) : 0.0f;
}

void RNA_float_set(PointerRNA *ptr, const char *name, float value)
{
  if (PropertyRNA *prop = rna_named_lookup(ptr, name, "RNA_float_set")) {
    RNA_property_float_write(ptr, prop, value);
  }
}

void RNA_float_get_array(PointerRNA *ptr, const char *name, float *values)
{
  if (PropertyRNA *prop = rna_named_lookup(ptr, name, "RNA_float_get_array")) {
    RNA_property_float_read_array(ptr, prop, values);
  }
}

void RNA_float_set_array(PointerRNA *ptr, const char *name, const float *values)
{
  if (PropertyRNA *prop = rna_named_lookup(ptr, name, "RNA_float_set_array")) {
    RNA_property_float_write_array(ptr, prop, values);
  }
}

int RNA_enum_get(PointerRNA *ptr, const char *name)
{
  PropertyRNA *prop = rna_named_lookup(ptr, name, "RNA_enum_get");
  return prop ? RNA_property_enum_read(ptr, prop) : 0;
}

// Goes through the int write, which picks the enum's own set callback.
void RNA_enum_set(PointerRNA *ptr, const char *name, int value)
{
  if (PropertyRNA *prop = rna_named_lookup(ptr, name, "RNA_enum_set")) {
    RNA_property_int_write(ptr, prop, value);
  }
}

void RNA_enum_set_identifier(PointerRNA *ptr, const char *name, const char *identifier)
{
  PropertyRNA *prop = rna_named_lookup(ptr, name, "RNA_enum_set_identifier");
  if (!prop) {
    return;
  }
  int value;
  // No context is given, so for a list that depends on one the static items are searched. An
  // unknown identifier is printed and the value stays as it was.
  if (RNA_property_enum_value_by_identifier(nullptr, ptr, prop, identifier, &value)) {
    RNA_property_int_write(ptr, prop, value);
    return;
  }
  printf("RNA_enum_set_identifier: %s.%s has no enum id '%s'.\n",
         ptr->type ? ptr->type->identifier : "", name, identifier);
}

// The caller's buffer must hold the property's maximum length; on an unknown name nothing is
// written, not even a terminator.
void RNA_string_get(PointerRNA *ptr, const char *name, char *value)
{
  if (PropertyRNA *prop = rna_named_lookup(ptr, name, "RNA_string_get")) {
    RNA_property_string_read(ptr, prop, value);
  }
}

char *RNA_string_get_alloc(PointerRNA *ptr, const char *name, char *fixedbuf, int fixedlen)
{
  PropertyRNA *prop = rna_named_lookup(ptr, name, "RNA_string_get_alloc");
  return prop ? RNA_property_string_read_alloc(ptr, prop, fixedbuf, fixedlen) : nullptr;
}

void RNA_string_set(PointerRNA *ptr, const char *name, const char *value)
{
  if (PropertyRNA *prop = rna_named_lookup(ptr, name, "RNA_string_set")) {
    RNA_property_string_write(ptr, prop, value);
  }
}

PointerRNA RNA_pointer_get(PointerRNA *ptr, const char *name)
{
  PropertyRNA *prop = rna_named_lookup(ptr, name, "RNA_pointer_get");
  return prop ? RNA_property_pointer_read(ptr, prop) : PointerRNA_NULL;
}

void RNA_collection_begin(PointerRNA *ptr, const char *name, CollectionIterator *iter)
{
  PropertyRNA *prop = rna_named_lookup(ptr, name, "RNA_collection_begin");
  if (prop) {
    RNA_property_collection_start(ptr, prop, iter);
    return;
  }
  // Zeroing clears valid, so a caller's loop over iter ends at once.
  memset(iter, 0, sizeof(*iter));
}

void RNA_collection_add(PointerRNA *ptr, const char *name, PointerRNA *r_item)
{
  PropertyRNA *prop = rna_named_lookup(ptr, name, "RNA_collection_add");
  if (prop) {
    RNA_property_collection_append(ptr, prop, r_item);
    return;
  }
  if (r_item) {
    *r_item = PointerRNA_NULL;
  }
}

int RNA_property_was_set(PointerRNA *ptr, const char *name)
{
  PropertyRNA *prop = RNA_struct_lookup_property(ptr, name);
  if (!prop) {
    return 0;
  }
  // Only a property backed by ID properties can be unset: it counts as set once its entry exists.
  // An ID property exists by having been found, and other properties are reported as set.
  if (RNA_property_is_id_property(prop) || !(prop->flag & PF_ID_PROPERTY_BACKED)) {
    return 1;
  }
  return rna_idproperty_find(ptr, name) != nullptr;
}
