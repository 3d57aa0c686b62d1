/* Definition interface: struct types, properties and their settings, enum item lists built at
 * run time, ownership of copied texts, removal and release. Shared by the program (run-time
 * mode) and the qv_makerna build tool (preprocess mode, with the schema binding of
 * rna_define_sdna.cpp). */
#include "RNA_define.h"

#include "rna_internal.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "SDNA.h"

#include <cctype>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unordered_map>

// The one definition state behind every function below: the current mode, the error mark, the
// struct defined last and the lists of definition records. Being global, it allows one definition
// run at a time.
DefinitionContext DefRNA = {};

// Falls back to an empty text, so the messages that print it with %s also work before the first
// struct exists.
static const char *rna_laststruct_identifier(void)
{
  return DefRNA.laststruct && DefRNA.laststruct->identifier ? DefRNA.laststruct->identifier : "";
}

// The format must hold exactly two %s, first for the current struct and then for the given
// identifier. The failure is printed and remembered in DefRNA.error, but control returns to the
// caller, which has to leave on its own.
static void rna_def_fail(const char *format, const char *identifier)
{
  fprintf(stderr, format, rna_laststruct_identifier(), identifier);
  DefRNA.error = 1;
}

// Puts the shared state into preprocess mode and makes an empty root. The schema is handed over:
// rna_def_free_definitions frees it, so the caller must not. RNA_root_release later frees the root
// and switches the mode off again.
QuorvixRNA *RNA_preprocess_begin(SDNA *schema)
{
  DefRNA.preprocess = 1;
  DefRNA.sdna = schema;
  DefRNA.error = 0;
  DefRNA.root = static_cast<QuorvixRNA *>(MEM_alloc_block_zeroed(sizeof(QuorvixRNA),
                                                                 "QuorvixRNA"));
  return DefRNA.root;
}

void RNA_define_verify_sdna(int verify)
{
  DefRNA.verify = verify;
}

// The mark is sticky: a failed definition sets it and later successful ones leave it alone, so one
// check after a whole series of definitions is enough.
int RNA_define_error_get(void)
{
  return DefRNA.error;
}

int RNA_define_is_preprocess(void)
{
  return DefRNA.preprocess;
}

// Returns 1 for a usable name, else 0 with the reason in error, which the caller must provide with
// room for the longest message (the callers here pass 256 bytes). For example "use_x" passes, "3d"
// fails on its first character, and "class" passes the character checks but fails as a reserved
// word.
int rna_validate_identifier(char *error, int property, const char *identifier)
{
  static const char *const reserved[] = {
      "and",   "as",     "assert", "break",  "class",  "continue", "def",    "del",
      "elif",  "else",   "except", "exec",   "finally", "for",     "from",   "global",
      "if",    "import", "in",     "is",     "lambda", "not",      "or",     "pass",
      "print", "raise",  "return", "try",    "while",  "with",     "yield",  nullptr};
  error[0] = '\0';
  // An empty identifier fails here too, since the terminating zero is not a letter. The cast
  // matters because isalpha is undefined for negative char values.
  if (!isalpha(static_cast<unsigned char>(identifier[0]))) {
    strcpy(error, "first character failed isalpha() check");
    return 0;
  }
  for (const char *c = identifier; *c; c++) {
    unsigned char ch = static_cast<unsigned char>(*c);
    // Capitals are refused for properties in preprocess mode only; a property defined at run time,
    // a struct or a method may carry them.
    if (DefRNA.preprocess && property && isupper(ch)) {
      strcpy(error, "property names must contain lower case characters only");
      return 0;
    }
    if (ch == '_') {
      continue;
    }
    if (ch == ' ') {
      strcpy(error, "spaces are not ok in identifier names");
      return 0;
    }
    if (!isalnum(ch)) {
      strcpy(error, "one of the characters failed an isalnum() check and is not an underscore");
      return 0;
    }
  }
  // The comparison is case-sensitive and covers the whole name, so "in" is refused while "input"
  // and "In" are not.
  for (int i = 0; reserved[i]; i++) {
    if (strcmp(identifier, reserved[i]) == 0) {
      strcpy(error, "this keyword is reserved by python");
      return 0;
    }
  }
  return 1;
}

/* Definition records (preprocess mode). */

StructDefRNA *rna_find_struct_def(StructRNA *srna)
{
  if (!DefRNA.preprocess) {
    fprintf(stderr, "rna_find_struct_def: only at preprocess time.\n");
    return nullptr;
  }
  // Definitions mostly follow straight after their struct, so trying the newest record first
  // usually saves the walk through the list.
  StructDefRNA *last = static_cast<StructDefRNA *>(DefRNA.structs.last);
  if (last && last->srna == srna) {
    return last;
  }
  for (StructDefRNA *ds = static_cast<StructDefRNA *>(DefRNA.structs.first); ds; ds = ds->next) {
    if (ds->srna == srna) {
      return ds;
    }
  }
  return nullptr;
}

PropertyDefRNA *rna_find_struct_property_def(StructRNA *srna, PropertyRNA *prop)
{
  // Looks under the given struct first and then under all others, so a property is still found
  // when the caller names the wrong struct or one without a record. Method parameters are not
  // searched; their records hang on the method's own list.
  if (!DefRNA.preprocess) {
    fprintf(stderr, "rna_find_struct_property_def: only at preprocess time.\n");
    return nullptr;
  }
  StructDefRNA *ds = rna_find_struct_def(srna);
  if (ds) {
    for (PropertyDefRNA *dp = static_cast<PropertyDefRNA *>(ds->cont_properties.first); dp;
         dp = dp->next) {
      if (dp->prop == prop) {
        return dp;
      }
    }
  }
  for (ds = static_cast<StructDefRNA *>(DefRNA.structs.first); ds; ds = ds->next) {
    for (PropertyDefRNA *dp = static_cast<PropertyDefRNA *>(ds->cont_properties.first); dp;
         dp = dp->next) {
      if (dp->prop == prop) {
        return dp;
      }
    }
  }
  return nullptr;
}

MethodDefRNA *rna_find_function_def(MethodRNA *method)
{
  // A method record does not know its struct here, so the search goes through the methods of every
  // struct. Null means that the method was defined without a record, as happens when its struct
  // was unknown.
  if (!DefRNA.preprocess) {
    fprintf(stderr, "rna_find_function_def: only at preprocess time.\n");
    return nullptr;
  }
  for (StructDefRNA *ds = static_cast<StructDefRNA *>(DefRNA.structs.first); ds; ds = ds->next) {
    for (MethodDefRNA *df = static_cast<MethodDefRNA *>(ds->functions.first); df; df = df->next) {
      if (df->method == method) {
        return df;
      }
    }
  }
  return nullptr;
}

// Takes a struct or a method and returns the list its property records belong in. The container is
// compared by address alone, so it must be the very pointer the record was made with; null means
// no record exists for it.
ListBase *rna_find_container_def(void *container)
{
  if (!DefRNA.preprocess) {
    fprintf(stderr, "rna_find_container_def: only at preprocess time.\n");
    return nullptr;
  }
  for (StructDefRNA *ds = static_cast<StructDefRNA *>(DefRNA.structs.first); ds; ds = ds->next) {
    if (ds->srna == container) {
      return &ds->cont_properties;
    }
    for (MethodDefRNA *df = static_cast<MethodDefRNA *>(ds->functions.first); df; df = df->next) {
      if (df->method == container) {
        return &df->cont_properties;
      }
    }
  }
  return nullptr;
}

void rna_freelink_list(ListBase *list)
{
  QVI_list_free_links(list);
}

// Frees the records that describe the definitions, not the structs, methods and properties
// themselves, which RNA_root_release frees afterwards. Inner lists go before the lists that hold
// them, because the walk needs the outer records to reach them.
void rna_def_free_definitions(void)
{
  for (StructDefRNA *ds = static_cast<StructDefRNA *>(DefRNA.structs.first); ds; ds = ds->next) {
    for (MethodDefRNA *df = static_cast<MethodDefRNA *>(ds->functions.first); df; df = df->next) {
      rna_freelink_list(&df->cont_properties);
    }
    rna_freelink_list(&ds->functions);
    rna_freelink_list(&ds->cont_properties);
  }
  rna_freelink_list(&DefRNA.structs);
  // The registered memory blocks go first and their list entries after, since the entries hold the
  // only pointers used here to reach the blocks.
  for (AllocDefRNA *alloc = static_cast<AllocDefRNA *>(DefRNA.allocs.first); alloc;
       alloc = alloc->next) {
    MEM_free_block(alloc->mem);
  }
  rna_freelink_list(&DefRNA.allocs);
  if (DefRNA.sdna) {
    SDNA_free(DefRNA.sdna);
    // Cleared so that a second call does not free the schema twice.
    DefRNA.sdna = nullptr;
  }
  DefRNA.error = 0;
}

/* Struct types. */

static StructRNA *rna_root_find(QuorvixRNA *root, const char *identifier)
{
  // Linear search in definition order with an exact, case-sensitive match; the first match wins,
  // and null means that no such struct is listed yet. A base struct therefore has to be defined
  // before those derived from it.
  for (StructRNA *srna = static_cast<StructRNA *>(root->structs.first); srna;
       srna = static_cast<StructRNA *>(srna->cont.next)) {
    if (strcmp(srna->identifier, identifier) == 0) {
      return srna;
    }
  }
  return nullptr;
}

// Builds a struct, optionally from a base already in root. The base is copied as a whole and the
// parts that must be the new type's own are then reset; without a base the struct gets the two
// built-in properties instead. An invalid name or a missing base sets the error mark, but a struct
// is still made and returned, so callers need not test for null.
StructRNA *RNA_def_struct(QuorvixRNA *root, const char *identifier, const char *from)
{
  char error[256];
  if (DefRNA.preprocess && !rna_validate_identifier(error, 0, identifier)) {
    fprintf(stderr, "RNA_def_struct: struct identifier \"%s\" error - %s\n", identifier, error);
    DefRNA.error = 1;
  }
  StructRNA *srnafrom = nullptr;
  if (from) {
    srnafrom = rna_root_find(root, from);
    if (!srnafrom) {
      fprintf(stderr, "RNA_def_struct: struct %s not found to define %s.\n", from, identifier);
      DefRNA.error = 1;
    }
  }

  StructRNA *srna = static_cast<StructRNA *>(MEM_alloc_block_zeroed(sizeof(StructRNA),
                                                                    "StructRNA"));
  // Set before any property is defined, because the failure messages take the struct name from
  // here.
  DefRNA.laststruct = srna;
  if (srnafrom) {
    *srna = *srnafrom;
    // The copy brought along the base's list links, property and method lists, lookup hash and
    // Python type. Keeping them would tie the new struct into the base's place in the root list
    // and let both types change, and later free, the same records.
    srna->cont.next = srna->cont.prev = nullptr;
    srna->cont.prophash = nullptr;
    srna->cont.properties = ListBase{nullptr, nullptr};
    srna->functions = ListBase{nullptr, nullptr};
    srna->py_type = nullptr;
    srna->base = srnafrom;
    /* The texts below are not this type's own, whatever the base owned. */
    srna->flag &= ~(SF_OWNS_TEXTS | SF_RUNTIME);
  }
  // The texts are stored as pointers without copying, so they must outlive the struct unless the
  // caller hands over allocated copies and sets SF_OWNS_TEXTS.
  srna->identifier = identifier;
  srna->name = identifier;
  srna->description = "";
  if (!srnafrom) {
    srna->icon = 17;
  }
  // Listed before the built-in properties are made, so when the struct being defined is itself
  // "Property" or "Struct", the lookups further down find it.
  QVI_list_push_back(&root->structs, srna);
  if (!DefRNA.preprocess) {
    srna->flag |= SF_RUNTIME;
  }

  if (DefRNA.preprocess) {
    StructDefRNA *ds = static_cast<StructDefRNA *>(MEM_alloc_block_zeroed(sizeof(StructDefRNA),
                                                                          "StructDefRNA"));
    ds->srna = srna;
    ds->filename = DefRNA.current_file;
    // A derived struct starts with its base's schema struct name, and dnafromname notes the same
    // name as the one it came from.
    if (srnafrom) {
      StructDefRNA *dsfrom = rna_find_struct_def(srnafrom);
      if (dsfrom) {
        ds->dnaname = dsfrom->dnaname;
        ds->dnafromname = dsfrom->dnaname;
      }
    }
    // The record must be in the list before the first RNA_def_property on this struct, which
    // searches the list to find where its own record goes.
    QVI_list_push_back(&DefRNA.structs, ds);
    // This tries to bind the struct to a schema struct of the same name. It is only a guess, so
    // messages are held back, and the previous setting is restored rather than cleared in case the
    // caller was already silent.
    int silent = DefRNA.silent;
    DefRNA.silent = 1;
    RNA_def_struct_sdna(srna, identifier);
    DefRNA.silent = silent;
  }

  // The derived struct shares the base's name and iterator properties by pointer; they still
  // belong to the base, so the base has to outlive it.
  if (srnafrom) {
    srna->nameproperty = srnafrom->nameproperty;
    srna->iteratorproperty = srnafrom->iteratorproperty;
  }
  else {
    PropertyRNA *prop = RNA_def_property(srna, "rna_properties", PROP_COLLECTION, PROP_NONE);
    RNA_def_property_add_flag(prop, PF_BUILT_IN);
    RNA_def_property_ui_text_set(prop, "Properties", "RNA property collection");
    CollectionPropertyRNA *cprop = reinterpret_cast<CollectionPropertyRNA *>(prop);
    // In preprocess mode the callbacks are given by name for the generated code; at run time there
    // is no generator, so the real functions are taken from DefRNA.builtin.
    if (DefRNA.preprocess) {
      RNA_def_property_struct_type(prop, "Property");
      RNA_def_property_collection_funcs(prop, "rna_builtin_properties_begin",
                                        "rna_builtin_properties_next",
                                        "rna_iterator_listbase_end", "rna_builtin_properties_get",
                                        nullptr, nullptr, "rna_builtin_properties_lookup_string");
    }
    else {
      cprop->item_type = rna_root_find(root, "Property");
      cprop->begin = DefRNA.builtin.properties_begin;
      cprop->next = DefRNA.builtin.properties_next;
      cprop->get = DefRNA.builtin.properties_get;
      cprop->end = DefRNA.builtin.listbase_end;
      /* Served by its callbacks, not by ID properties like other run-time properties. */
      prop->flag &= ~PF_ID_PROPERTY_BACKED;
    }
    srna->iteratorproperty = prop;

    prop = RNA_def_property(srna, "rna_type", PROP_POINTER, PROP_NONE);
    RNA_def_property_add_flag(prop, PF_HIDDEN);
    RNA_def_property_ui_text_set(prop, "RNA", "RNA type definition");
    PointerPropertyRNA *pprop = reinterpret_cast<PointerPropertyRNA *>(prop);
    if (DefRNA.preprocess) {
      RNA_def_property_struct_type(prop, "Struct");
      RNA_def_property_pointer_funcs(prop, "rna_builtin_type_get", nullptr, nullptr);
    }
    else {
      pprop->type = rna_root_find(root, "Struct");
      pprop->get = DefRNA.builtin.type_get;
      prop->flag &= ~PF_ID_PROPERTY_BACKED;
    }
  }
  // Announced last, when the type is listed and has its built-in properties, so the receiver sees
  // a finished struct. RNA_struct_release makes the matching struct_removed call.
  if (!DefRNA.preprocess && DefRNA.builtin.struct_added) {
    DefRNA.builtin.struct_added(srna);
  }
  return srna;
}

void RNA_def_struct_ui_text_set(StructRNA *type, const char *name, const char *description)
{
  type->name = name;
  type->description = description;
}

void RNA_def_struct_ui_icon(StructRNA *type, int icon)
{
  type->icon = icon;
}

void RNA_def_struct_flag(StructRNA *type, int flag)
{
  type->flag |= flag;
}

// Only a string property can name an instance; a property of another type is refused, the error is
// marked and the earlier name property stays in place.
void RNA_def_struct_name_property(StructRNA *type, PropertyRNA *prop)
{
  if (prop->type != PROP_STRING) {
    fprintf(stderr, "RNA_def_struct_name_property: %s.%s, must be a string property.\n",
            type->identifier, prop->identifier);
    DefRNA.error = 1;
    return;
  }
  type->nameproperty = prop;
}

// The enclosing struct must already be in root; otherwise the error is marked and the nesting
// stays as it was.
void RNA_def_struct_nested(QuorvixRNA *root, StructRNA *type, const char *structname)
{
  StructRNA *nested = rna_root_find(root, structname);
  if (!nested) {
    fprintf(stderr, "RNA_def_struct_nested: struct %s not found for %s.\n", structname,
            type->identifier);
    DefRNA.error = 1;
    return;
  }
  type->nested = nested;
}

// Swaps the pointer only: the old text is not freed and the new one is not copied. If
// SF_OWNS_TEXTS is set, RNA_struct_release will free the new text, so it must then be an allocated
// block.
void RNA_def_struct_name_runtime(StructRNA *type, const char *identifier)
{
  if (DefRNA.preprocess) {
    fprintf(stderr, "RNA_def_struct_name_runtime: only at runtime.\n");
    return;
  }
  type->identifier = identifier;
}

// Guards the setters that store callback names. At run time those fields hold real function
// pointers that get called, so writing a name into one would be fatal; the caller must stop when
// this returns false.
static bool rna_preprocess_only(const char *function)
{
  if (!DefRNA.preprocess) {
    fprintf(stderr, "%s: only during preprocessing.\n", function);
    return false;
  }
  return true;
}

// Null and the empty text both mean that no name is given, which the setters take as a request to
// keep the field as it is.
static bool rna_name_given(const char *name)
{
  return name && name[0];
}

// The field receives the name of the function in place of its address, for the generator to write
// out. The path, idproperties and register setters below work the same way.
void RNA_def_struct_refine_func(StructRNA *type, const char *refine)
{
  if (rna_preprocess_only("RNA_def_struct_refine_func") && rna_name_given(refine)) {
    type->refine = rna_callback_name<StructRefineFunc>(refine);
  }
}

void RNA_def_struct_path_func(StructRNA *type, const char *path)
{
  if (rna_preprocess_only("RNA_def_struct_path_func") && rna_name_given(path)) {
    type->path = rna_callback_name<StructPathFunc>(path);
  }
}

void RNA_def_struct_idproperties_func(StructRNA *type, const char *idproperties)
{
  if (rna_preprocess_only("RNA_def_struct_idproperties_func") && rna_name_given(idproperties)) {
    type->idproperties = rna_callback_name<IDPropertiesFunc>(idproperties);
  }
}

// Both names are optional and independent: a missing one leaves its field untouched and does not
// stop the other from being set.
void RNA_def_struct_register_funcs(StructRNA *type, const char *reg, const char *unreg)
{
  if (!rna_preprocess_only("RNA_def_struct_register_funcs")) {
    return;
  }
  if (rna_name_given(reg)) {
    type->reg = rna_callback_name<StructRegisterFunc>(reg);
  }
  if (rna_name_given(unreg)) {
    type->unreg = rna_callback_name<StructUnregisterFunc>(unreg);
  }
}

/* Methods. */

MethodRNA *RNA_def_function(StructRNA *type, const char *identifier, const char *call, int flag)
{
  char error[256];
  /* Method names may carry capitals ("getStripElem"); only property names may not. */
  if (DefRNA.preprocess && !rna_validate_identifier(error, 0, identifier)) {
    fprintf(stderr, "RNA_def_function: function identifier \"%s\" - %s\n", identifier, error);
    DefRNA.error = 1;
  }
  // As with structs, a bad name or an unknown struct marks the error, yet the method is still
  // created, appended to the type and returned.
  MethodRNA *method = static_cast<MethodRNA *>(MEM_alloc_block_zeroed(sizeof(MethodRNA),
                                                                      "MethodRNA"));
  method->identifier = identifier;
  method->description = "";
  method->flag = flag;
  if (DefRNA.preprocess) {
    // The name of the C function to call is kept only in the preprocess record. Without a struct
    // record there is nowhere to put it, and rna_find_function_def will not find this method
    // later.
    StructDefRNA *ds = rna_find_struct_def(type);
    if (!ds) {
      fprintf(stderr, "RNA_def_function: %s.%s, struct not defined.\n", type->identifier,
              identifier);
      DefRNA.error = 1;
    }
    else {
      MethodDefRNA *df = static_cast<MethodDefRNA *>(MEM_alloc_block_zeroed(sizeof(MethodDefRNA),
                                                                            "MethodDefRNA"));
      df->method = method;
      df->call = call;
      QVI_list_push_back(&ds->functions, df);
    }
  }
  else {
    // Marks the method as individually allocated, which is what lets RNA_struct_release unlink and
    // free it.
    method->flag |= MF_RUNTIME;
  }
  QVI_list_push_back(&type->functions, method);
  return method;
}

// Null is accepted and leaves the method without a return value. A given property is also flagged
// as output, so that it is not taken for an input parameter.
void RNA_def_function_return(MethodRNA *method, PropertyRNA *ret)
{
  method->c_ret = ret;
  if (ret) {
    ret->flag |= PF_OUTPUT;
  }
}

/* Properties. */

static size_t rna_property_record_size(int type)
{
  // Each property type has a larger record that begins with the common PropertyRNA part, so the
  // allocation must use the size of the full record; the casts elsewhere rely on it. Zero marks an
  // unknown type, which RNA_def_property turns into an error.
  switch (type) {
    case PROP_BOOLEAN:
      return sizeof(BooleanPropertyRNA);
    case PROP_INT:
      return sizeof(IntPropertyRNA);
    case PROP_FLOAT:
      return sizeof(FloatPropertyRNA);
    case PROP_STRING:
      return sizeof(StringPropertyRNA);
    case PROP_ENUM:
      return sizeof(EnumPropertyRNA);
    case PROP_POINTER:
      return sizeof(PointerPropertyRNA);
    case PROP_COLLECTION:
      return sizeof(CollectionPropertyRNA);
  }
  return 0;
}

// Tells structs from methods by looking the address up among the struct records, as a void pointer
// carries no type. It is meaningful in preprocess mode only, where those records exist.
static bool rna_container_is_struct(void *container)
{
  for (StructDefRNA *ds = static_cast<StructDefRNA *>(DefRNA.structs.first); ds; ds = ds->next) {
    if (ds->srna == container) {
      return true;
    }
  }
  return false;
}

// Creates a property in a struct or a method. Both begin with their ContainerRNA part, which the
// cast from void depends on. In preprocess mode a definition record is made as well and a schema
// member of the same name is tried; at run time the property is marked as backed by ID properties.
// Null is returned only for an invalid type, whereas a bad or duplicate name marks the error and
// still yields a property.
PropertyRNA *RNA_def_property(void *container, const char *identifier, int type, int subtype)
{
  ContainerRNA *cont = static_cast<ContainerRNA *>(container);
  PropertyDefRNA *dprop = nullptr;
  if (DefRNA.preprocess) {
    char error[256];
    if (!rna_validate_identifier(error, 1, identifier)) {
      fprintf(stderr, "RNA_def_property: property identifier \"%s\" - %s\n", identifier, error);
      DefRNA.error = 1;
    }
    ListBase *defs = rna_find_container_def(container);
    if (defs) {
      for (PropertyDefRNA *dp = static_cast<PropertyDefRNA *>(defs->first); dp; dp = dp->next) {
        // The test on dp->prop skips records that have no property attached yet.
        if (dp->prop && strcmp(dp->prop->identifier, identifier) == 0) {
          fprintf(stderr, "RNA_def_property: duplicate identifier \"%s\"\n", identifier);
          DefRNA.error = 1;
          break;
        }
      }
      dprop = static_cast<PropertyDefRNA *>(MEM_alloc_block_zeroed(sizeof(PropertyDefRNA),
                                                                   "PropertyDefRNA"));
      dprop->container = container;
      QVI_list_push_back(defs, dprop);
    }
  }

  size_t size = rna_property_record_size(type);
  if (type < 0 || size == 0) {
    fprintf(stderr, "RNA_def_property: %s.%s, invalid property type.\n",
            rna_laststruct_identifier(), identifier);
    DefRNA.error = 1;
    // The record was already appended with no property in it, so it is taken out again before
    // returning; otherwise later walks would meet an empty record.
    if (dprop) {
      ListBase *defs = rna_find_container_def(container);
      QVI_list_unlink(defs, dprop);
      MEM_free_block(dprop);
    }
    return nullptr;
  }
  PropertyRNA *prop = static_cast<PropertyRNA *>(MEM_alloc_block_zeroed(size, "PropertyRNA"));
  switch (type) {
    case PROP_INT: {
      IntPropertyRNA *iprop = reinterpret_cast<IntPropertyRNA *>(prop);
      // PROP_UNSIGNED moves both lower limits to zero: the hard range becomes 0 to INT_MAX and the
      // soft one 0 to 10000, instead of INT_MIN to INT_MAX and -10000 to 10000.
      bool unsigned_ = subtype == PROP_UNSIGNED;
      iprop->hardmin = unsigned_ ? 0 : INT_MIN;
      iprop->hardmax = INT_MAX;
      iprop->softmin = unsigned_ ? 0 : -10000;
      iprop->softmax = 10000;
      iprop->step = 1;
      break;
    }
    case PROP_FLOAT: {
      FloatPropertyRNA *fprop = reinterpret_cast<FloatPropertyRNA *>(prop);
      bool unsigned_ = subtype == PROP_UNSIGNED;
      fprop->hardmin = unsigned_ ? 0.0f : -FLT_MAX;
      fprop->hardmax = FLT_MAX;
      // The soft range follows the subtype. A factor is limited to 0 to 1 in both ranges, whereas
      // a color only has its soft range at 0 to 1 and may hold larger or negative values, as its
      // hard limits stay at the full float range.
      if (subtype == PROP_UNSIGNED) {
        fprop->softmin = 0.0f;
        fprop->softmax = 10000.0f;
      }
      else if (subtype == PROP_FACTOR) {
        fprop->hardmin = fprop->softmin = 0.0f;
        fprop->hardmax = fprop->softmax = 1.0f;
      }
      else if (subtype == PROP_COLOR || subtype == PROP_COLOR_GAMMA) {
        fprop->softmin = 0.0f;
        fprop->softmax = 1.0f;
      }
      else {
        fprop->softmin = -10000.0f;
        fprop->softmax = 10000.0f;
      }
      fprop->step = 10.0f;
      fprop->precision = 3;
      break;
    }
    case PROP_STRING:
      // The record was zeroed, so without this the default would be a null pointer for every
      // reader of it.
      reinterpret_cast<StringPropertyRNA *>(prop)->defaultvalue = "";
      break;
  }
  // From here on the record can be found by its property, which the searches by property pointer
  // need.
  if (dprop) {
    dprop->prop = prop;
  }
  prop->magic = -1;
  prop->identifier = identifier;
  prop->type = type;
  prop->subtype = subtype;
  prop->name = identifier;
  prop->description = "";
  prop->rawtype = PROP_RAW_UNSET;
  // Pointers and collections start without either flag and must be made editable explicitly.
  // Strings are editable but not animatable; booleans, numbers and enums are both.
  if (type != PROP_COLLECTION && type != PROP_POINTER) {
    prop->flag = PF_EDITABLE;
    if (type != PROP_STRING) {
      prop->flag |= PF_ANIMATABLE;
    }
  }

  if (DefRNA.preprocess) {
    // Only struct properties are matched with a schema member; method parameters have none. The
    // member is assumed to carry the property's own name, and the messages are silenced since many
    // properties differ and are bound explicitly afterwards.
    if (dprop && rna_container_is_struct(container)) {
      int silent = DefRNA.silent;
      DefRNA.silent = 1;
      switch (type) {
        case PROP_BOOLEAN:
          RNA_def_property_boolean_sdna(prop, nullptr, identifier, 0);
          break;
        case PROP_INT:
          RNA_def_property_int_sdna(prop, nullptr, identifier);
          break;
        case PROP_FLOAT:
          RNA_def_property_float_sdna(prop, nullptr, identifier);
          break;
        case PROP_STRING:
          RNA_def_property_string_sdna(prop, nullptr, identifier);
          break;
        case PROP_ENUM:
          RNA_def_property_enum_sdna(prop, nullptr, identifier);
          break;
        case PROP_POINTER:
          RNA_def_property_pointer_sdna(prop, nullptr, identifier);
          break;
        case PROP_COLLECTION:
          RNA_def_property_collection_sdna(prop, nullptr, identifier, nullptr);
          break;
      }
      DefRNA.silent = silent;
    }
  }
  else {
    // PF_RUNTIME records that this property may be unlinked and freed one by one;
    // RNA_def_property_remove and the type user counts go by it.
    prop->flag |= PF_ID_PROPERTY_BACKED | PF_RUNTIME;
    // The hash is optional. If the container has one it must be kept in step with the list, or
    // lookups by name would miss the new property.
    if (cont->prophash) {
      rna_prophash_insert(cont->prophash, prop);
    }
  }
  QVI_list_push_back(&cont->properties, prop);
  return prop;
}

void RNA_def_property_add_flag(PropertyRNA *prop, int flag)
{
  prop->flag |= flag;
}

void RNA_def_property_remove_flag(PropertyRNA *prop, int flag)
{
  prop->flag &= ~flag;
}

// Keeps the pointers without copying. Texts that do not live as long as the property must be
// followed by RNA_def_property_own_copies; once PF_OWNS_TEXTS is set, replacing them here would
// drop the owned copies.
void RNA_def_property_ui_text_set(PropertyRNA *prop, const char *name, const char *description)
{
  prop->name = name;
  prop->description = description;
}

void RNA_def_property_ui_icon(PropertyRNA *prop, int icon)
{
  prop->icon = icon;
}

// Makes a one-dimensional array. Length zero is allowed and still sets arraydimension to 1, so the
// property counts as an array, as needed when the real length is only known through a callback. On
// a bad length or type the property is left unchanged.
void RNA_def_property_array(PropertyRNA *prop, int length)
{
  if (length < 0) {
    rna_def_fail("RNA_def_property_array: %s.%s, array length must be zero of greater.\n",
                 prop->identifier);
    return;
  }
  if (length > RNA_MAX_ARRAY_LENGTH) {
    fprintf(stderr, "RNA_def_property_array: %s.%s, array length must be smaller than %d.\n",
            rna_laststruct_identifier(), prop->identifier, RNA_MAX_ARRAY_LENGTH);
    DefRNA.error = 1;
    return;
  }
  switch (prop->type) {
    case PROP_BOOLEAN:
    case PROP_INT:
    case PROP_FLOAT:
      prop->arraylength[0] = length;
      prop->totarraylength = length;
      prop->arraydimension = 1;
      break;
    default:
      rna_def_fail("RNA_def_property_array: %s.%s, only boolean/int/float can be array.\n",
                   prop->identifier);
      break;
  }
}

/* An array of up to RNA_MAX_ARRAY_DIMENSION dimensions, row after row; a dynamic one gives its
 * lengths through its length callback. */
void RNA_def_property_multi_array(PropertyRNA *prop, int dimension, const int length[])
{
  // The lengths are multiplied into one flat total that RNA_def_property_array checks and stores.
  // For example lengths 4 and 4 give a total of 16 with arraylength 4, 4, and 2, 3, 4 give 24. A
  // zero in any dimension makes the total zero.
  if (dimension < 1 || dimension > RNA_MAX_ARRAY_DIMENSION) {
    rna_def_fail("RNA_def_property_multi_array: %s.%s, array dimension must be between 1 and 3.\n",
                 prop->identifier);
    return;
  }
  int total = 1;
  for (int i = 0; i < dimension; i++) {
    total *= length[i];
  }
  RNA_def_property_array(prop, total);
  // RNA_def_property_array returns nothing, so success is read from the dimension: on a new
  // property it is still 0 if the length or the type was refused, and the lengths must then not be
  // written.
  if (prop->arraydimension != 1) {
    return;
  }
  prop->arraydimension = dimension;
  for (int i = 0; i < dimension; i++) {
    prop->arraylength[i] = length[i];
  }
}

// Sets the soft range only and does not compare it with the hard one. For integers the values are
// cut toward zero, so a step of 0.5 becomes 0, and precision is ignored.
void RNA_def_property_ui_range(PropertyRNA *prop, double min, double max, double step,
                               int precision)
{
  switch (prop->type) {
    case PROP_INT: {
      IntPropertyRNA *iprop = reinterpret_cast<IntPropertyRNA *>(prop);
      iprop->softmin = static_cast<int>(min);
      iprop->softmax = static_cast<int>(max);
      iprop->step = static_cast<int>(step);
      break;
    }
    case PROP_FLOAT: {
      FloatPropertyRNA *fprop = reinterpret_cast<FloatPropertyRNA *>(prop);
      fprop->softmin = static_cast<float>(min);
      fprop->softmax = static_cast<float>(max);
      fprop->step = static_cast<float>(step);
      fprop->precision = precision;
      break;
    }
    default:
      rna_def_fail("RNA_def_property_ui_range: %s.%s, invalid type for ui range.\n",
                   prop->identifier);
      break;
  }
}

// Sets the hard range and also resets the soft range to it. A narrower soft range must therefore
// be set with RNA_def_property_ui_range after this call, not before it.
void RNA_def_property_range(PropertyRNA *prop, double min, double max)
{
  switch (prop->type) {
    case PROP_INT: {
      IntPropertyRNA *iprop = reinterpret_cast<IntPropertyRNA *>(prop);
      iprop->hardmin = iprop->softmin = static_cast<int>(min);
      iprop->hardmax = iprop->softmax = static_cast<int>(max);
      break;
    }
    case PROP_FLOAT: {
      FloatPropertyRNA *fprop = reinterpret_cast<FloatPropertyRNA *>(prop);
      fprop->hardmin = fprop->softmin = static_cast<float>(min);
      fprop->hardmax = fprop->softmax = static_cast<float>(max);
      break;
    }
    default:
      rna_def_fail("RNA_def_property_range: %s.%s, invalid type for range.\n", prop->identifier);
      break;
  }
}

// Until the name is resolved, the type field points at text, so nothing may follow it as a
// StructRNA. The name itself must stay valid until then.
void RNA_def_property_struct_type(PropertyRNA *prop, const char *type)
{
  if (!DefRNA.preprocess) {
    fprintf(stderr, "RNA_def_property_struct_type %s.%s: only during preprocessing.\n",
            rna_laststruct_identifier(), prop->identifier);
    return;
  }
  /* The name stands in for the record until the generator resolves it. */
  StructRNA *named = reinterpret_cast<StructRNA *>(const_cast<char *>(type));
  switch (prop->type) {
    case PROP_POINTER:
      reinterpret_cast<PointerPropertyRNA *>(prop)->type = named;
      break;
    case PROP_COLLECTION:
      reinterpret_cast<CollectionPropertyRNA *>(prop)->item_type = named;
      break;
    default:
      rna_def_fail("RNA_def_property_struct_type: %s.%s, invalid type for struct type.\n",
                   prop->identifier);
      break;
  }
}

// Gives the collection itself a type with its own API, apart from the type of its items; like the
// item type it is stored as a name for now.
void RNA_def_property_srna(PropertyRNA *prop, const char *type)
{
  if (!DefRNA.preprocess) {
    fprintf(stderr, "RNA_def_property_srna %s.%s: only during preprocessing.\n",
            rna_laststruct_identifier(), prop->identifier);
    return;
  }
  if (prop->type != PROP_COLLECTION) {
    rna_def_fail("RNA_def_property_srna: %s.%s, only collections have an API type.\n",
                 prop->identifier);
    return;
  }
  prop->srna = reinterpret_cast<StructRNA *>(const_cast<char *>(type));
}

/* The run-time definitions that point at each type: a type still pointed at must not be freed
 * under them, nor its instances lose the type they read through. */
static std::unordered_map<const StructRNA *, int> rna_runtime_type_users;

// Adds delta to the count of a type, treating a missing entry as zero. An entry that falls to zero
// is erased, so the map never keeps the address of a type without users. Null types and properties
// that are not run-time ones are ignored, which lets callers pass whatever the definition holds.
static void rna_runtime_type_user_change(PropertyRNA *prop, const StructRNA *type, int delta)
{
  if (!type || !(prop->flag & PF_RUNTIME)) {
    return;
  }
  auto found = rna_runtime_type_users.emplace(type, 0).first;
  found->second += delta;
  if (found->second <= 0) {
    rna_runtime_type_users.erase(found);
  }
}

/* The type a pointer or collection definition points at, else null. */
static const StructRNA *rna_property_pointed_type(const PropertyRNA *prop)
{
  // The common access to the two type fields, which sit in different records; any other property
  // type points at no struct.
  switch (prop->type) {
    case PROP_POINTER:
      return reinterpret_cast<const PointerPropertyRNA *>(prop)->type;
    case PROP_COLLECTION:
      return reinterpret_cast<const CollectionPropertyRNA *>(prop)->item_type;
    default:
      return nullptr;
  }
}

// Counts the run-time properties elsewhere that still point at the type; zero means that none
// stand in the way of freeing it. With a count of 3 of which one is the type's own pointer to
// itself, the result is 2.
int RNA_struct_runtime_users(const StructRNA *type)
{
  auto found = rna_runtime_type_users.find(type);
  int users = found == rna_runtime_type_users.end() ? 0 : found->second;
  /* Its own definitions of itself (a tree of groups) go with it. */
  for (const PropertyRNA *prop = static_cast<const PropertyRNA *>(type->cont.properties.first);
       prop && users > 0; prop = prop->next) {
    users -= int((prop->flag & PF_RUNTIME) && rna_property_pointed_type(prop) == type);
  }
  return users;
}

void RNA_def_property_struct_runtime(PropertyRNA *prop, StructRNA *type)
{
  if (DefRNA.preprocess) {
    fprintf(stderr, "RNA_def_property_struct_runtime: only at runtime.\n");
    return;
  }
  // The old type must be released before the field is overwritten below, because it is read from
  // that field. Setting the same type again takes one away and adds one, leaving the count as it
  // was.
  if (prop->type == PROP_POINTER || prop->type == PROP_COLLECTION) {
    rna_runtime_type_user_change(prop, rna_property_pointed_type(prop), -1);
    rna_runtime_type_user_change(prop, type, 1);
  }
  switch (prop->type) {
    case PROP_POINTER:
      reinterpret_cast<PointerPropertyRNA *>(prop)->type = type;
      // Carries the user counting of the target type over to the pointer property, so that this
      // can be seen without following the type.
      if (type && (type->flag & SF_COUNTS_USERS)) {
        prop->flag |= PF_COUNTS_USERS;
      }
      break;
    case PROP_COLLECTION:
      reinterpret_cast<CollectionPropertyRNA *>(prop)->item_type = type;
      break;
    default:
      rna_def_fail("RNA_def_property_struct_runtime: %s.%s, invalid type for struct type.\n",
                   prop->identifier);
      break;
  }
}

// An item with a null identifier ends the list, while one with an empty identifier is an entry
// without a choice of its own and never counts as a match, even if its value is equal.
static bool rna_enum_items_have_value(const EnumPropertyItem *items, int value)
{
  for (const EnumPropertyItem *item = items; item && item->identifier; item++) {
    if (item->identifier[0] && item->value == value) {
      return true;
    }
  }
  return false;
}

static const EnumPropertyItem *rna_enum_first_named(const EnumPropertyItem *items)
{
  for (const EnumPropertyItem *item = items; item && item->identifier; item++) {
    if (item->identifier[0]) {
      return item;
    }
  }
  return nullptr;
}

// The list is not copied, so it must end with a null identifier and outlive the property, unless
// RNA_def_property_own_copies is called.
void RNA_def_property_enum_items(PropertyRNA *prop, const EnumPropertyItem *items)
{
  if (prop->type != PROP_ENUM) {
    rna_def_fail("RNA_def_property_enum_items: %s.%s, invalid type for struct type.\n",
                 prop->identifier);
    return;
  }
  EnumPropertyRNA *eprop = reinterpret_cast<EnumPropertyRNA *>(prop);
  eprop->item = items;
  eprop->totitem = 0;
  for (const EnumPropertyItem *item = items; item && item->identifier; item++) {
    // Counts entries with an empty identifier as well, since the copying and freeing code uses
    // totitem as the true length of the array without its terminator.
    eprop->totitem++;
  }
  // A new property has default 0, which may not be among the items. With values 3 and 5, say, the
  // default becomes 3; a default that does occur in the new list is kept.
  if (!rna_enum_items_have_value(items, eprop->defaultvalue)) {
    if (const EnumPropertyItem *first = rna_enum_first_named(items)) {
      eprop->defaultvalue = first->value;
    }
  }
}

// Takes a real function rather than a name, so unlike RNA_def_property_enum_funcs it works at run
// time. Properties that are not enums are ignored without a message.
void RNA_def_enum_item_callback(PropertyRNA *prop, EnumPropertyItem *(*itemf)(bContext *C,
                                                                               PointerRNA *ptr,
                                                                               int *free))
{
  if (prop->type == PROP_ENUM) {
    reinterpret_cast<EnumPropertyRNA *>(prop)->itemf = itemf;
  }
}

// Can be called before or after the items are set. Without items the value is stored unchecked,
// and RNA_def_property_enum_items replaces it later if it does not occur there.
void RNA_def_property_enum_default(PropertyRNA *prop, int value)
{
  if (prop->type != PROP_ENUM) {
    rna_def_fail("RNA_def_property_enum_default: %s.%s, type is not enum.\n", prop->identifier);
    return;
  }
  EnumPropertyRNA *eprop = reinterpret_cast<EnumPropertyRNA *>(prop);
  eprop->defaultvalue = value;
  if (!eprop->item || rna_enum_items_have_value(eprop->item, value)) {
    return;
  }
  // Zero is taken as "no particular default" and falls back to the first named item. Any other
  // value must equal the value of one item; with items 1 and 2, a default of 3 marks the error.
  if (value == 0) {
    if (const EnumPropertyItem *first = rna_enum_first_named(eprop->item)) {
      eprop->defaultvalue = first->value;
    }
    return;
  }
  rna_def_fail("RNA_def_property_enum_default: %s.%s, default is not in items.\n",
               prop->identifier);
}

void RNA_def_property_string_maxlength(PropertyRNA *prop, int maxlength)
{
  if (prop->type != PROP_STRING) {
    rna_def_fail("RNA_def_property_string_maxlength: %s.%s, type is not string.\n",
                 prop->identifier);
    return;
  }
  reinterpret_cast<StringPropertyRNA *>(prop)->maxlength = maxlength;
}

void RNA_def_property_boolean_default(PropertyRNA *prop, int value)
{
  if (prop->type != PROP_BOOLEAN) {
    rna_def_fail("RNA_def_property_boolean_default: %s.%s, type is not boolean.\n",
                 prop->identifier);
    return;
  }
  reinterpret_cast<BooleanPropertyRNA *>(prop)->defaultvalue = value;
}

// Stores the pointer only, so the array must stay alive until RNA_def_property_own_copies
// duplicates it. That copy reads totarraylength entries, so the array must be at least that long.
// The int and float versions follow the same rule.
void RNA_def_property_boolean_default_array(PropertyRNA *prop, const int *array)
{
  if (prop->type != PROP_BOOLEAN) {
    rna_def_fail("RNA_def_property_boolean_default: %s.%s, type is not boolean.\n",
                 prop->identifier);
    return;
  }
  reinterpret_cast<BooleanPropertyRNA *>(prop)->defaultarray = array;
}

void RNA_def_property_int_default(PropertyRNA *prop, int value)
{
  if (prop->type != PROP_INT) {
    rna_def_fail("RNA_def_property_int_default: %s.%s, type is not int.\n", prop->identifier);
    return;
  }
  reinterpret_cast<IntPropertyRNA *>(prop)->defaultvalue = value;
}

void RNA_def_property_int_default_array(PropertyRNA *prop, const int *array)
{
  if (prop->type != PROP_INT) {
    rna_def_fail("RNA_def_property_int_default: %s.%s, type is not int.\n", prop->identifier);
    return;
  }
  reinterpret_cast<IntPropertyRNA *>(prop)->defaultarray = array;
}

void RNA_def_property_float_default(PropertyRNA *prop, float value)
{
  if (prop->type != PROP_FLOAT) {
    rna_def_fail("RNA_def_property_float_default: %s.%s, type is not float.\n",
                 prop->identifier);
    return;
  }
  reinterpret_cast<FloatPropertyRNA *>(prop)->defaultvalue = value;
}

void RNA_def_property_float_default_array(PropertyRNA *prop, const float *array)
{
  if (prop->type != PROP_FLOAT) {
    rna_def_fail("RNA_def_property_float_default: %s.%s, type is not float.\n",
                 prop->identifier);
    return;
  }
  reinterpret_cast<FloatPropertyRNA *>(prop)->defaultarray = array;
}

// The text is not copied. Once the property owns its texts, the default is freed along with them,
// so a literal may be given only before the copies are made.
void RNA_def_property_string_default(PropertyRNA *prop, const char *value)
{
  if (prop->type != PROP_STRING) {
    rna_def_fail("RNA_def_property_string_default: %s.%s, type is not string.\n",
                 prop->identifier);
    return;
  }
  reinterpret_cast<StringPropertyRNA *>(prop)->defaultvalue = value;
}

/* Callbacks named for the generator. */

template <typename Fn> static void rna_set_name(Fn &field, const char *name)
{
  // The field's own function type selects the matching rna_callback_name, so one helper serves all
  // signatures. Without a name the field keeps its earlier content and is not reset.
  if (rna_name_given(name)) {
    field = rna_callback_name<Fn>(name);
  }
}

// The notifier flag is stored in both modes; only the callback name needs preprocess mode. The
// name is tested first so that a run-time call without a callback prints no message.
void RNA_def_property_update(PropertyRNA *prop, int noteflag, const char *update)
{
  prop->noteflag = noteflag;
  if (rna_name_given(update) && rna_preprocess_only("RNA_def_property_update")) {
    rna_set_name(prop->update, update);
  }
}

void RNA_def_property_editable_func(PropertyRNA *prop, const char *editable)
{
  if (rna_preprocess_only("RNA_def_property_editable_func")) {
    rna_set_name(prop->editable, editable);
  }
}

void RNA_def_property_dynamic_array_funcs(PropertyRNA *prop, const char *getlength)
{
  if (rna_preprocess_only("RNA_def_property_dynamic_array_funcs")) {
    rna_set_name(prop->getlength, getlength);
    // Tells readers to ask the length callback instead of relying on the fixed lengths stored in
    // the property.
    prop->flag |= PF_DYNAMIC_LENGTH;
  }
}

// The shared entry check of the typed setters below. It must pass before they cast the property to
// its typed record, since a record of another type has different fields at the same place. A call
// in the wrong mode is only reported, while a wrong type also marks the error.
static bool rna_funcs_kind(PropertyRNA *prop, int type, const char *function)
{
  if (!rna_preprocess_only(function)) {
    return false;
  }
  if (prop->type != type) {
    fprintf(stderr, "%s: %s.%s, type is not %s.\n", function, rna_laststruct_identifier(),
            prop->identifier,
            type == PROP_BOOLEAN ? "boolean"
            : type == PROP_INT   ? "int"
            : type == PROP_FLOAT ? "float"
            : type == PROP_STRING ? "string"
            : type == PROP_ENUM   ? "enum"
            : type == PROP_POINTER ? "pointer"
                                   : "collection");
    DefRNA.error = 1;
    return false;
  }
  return true;
}

void RNA_def_property_boolean_funcs(PropertyRNA *prop, const char *get, const char *set)
{
  if (!rna_funcs_kind(prop, PROP_BOOLEAN, "RNA_def_property_boolean_funcs")) {
    return;
  }
  BooleanPropertyRNA *bprop = reinterpret_cast<BooleanPropertyRNA *>(prop);
  // Array and single-value callbacks live in separate fields with different signatures, so
  // RNA_def_property_array must come before this call; otherwise the names of an array property
  // end up in the single-value fields. The int and float versions depend on the same order.
  if (prop->arraydimension) {
    rna_set_name(bprop->getarray, get);
    rna_set_name(bprop->setarray, set);
  }
  else {
    rna_set_name(bprop->get, get);
    rna_set_name(bprop->set, set);
  }
}

void RNA_def_property_int_funcs(PropertyRNA *prop, const char *get, const char *set,
                                const char *range)
{
  if (!rna_funcs_kind(prop, PROP_INT, "RNA_def_property_int_funcs")) {
    return;
  }
  IntPropertyRNA *iprop = reinterpret_cast<IntPropertyRNA *>(prop);
  if (prop->arraydimension) {
    rna_set_name(iprop->getarray, get);
    rna_set_name(iprop->setarray, set);
  }
  else {
    rna_set_name(iprop->get, get);
    rna_set_name(iprop->set, set);
  }
  // The range callback is the same for arrays and single values, so it is set outside the choice
  // above.
  rna_set_name(iprop->range, range);
}

void RNA_def_property_float_funcs(PropertyRNA *prop, const char *get, const char *set,
                                  const char *range)
{
  if (!rna_funcs_kind(prop, PROP_FLOAT, "RNA_def_property_float_funcs")) {
    return;
  }
  FloatPropertyRNA *fprop = reinterpret_cast<FloatPropertyRNA *>(prop);
  if (prop->arraydimension) {
    rna_set_name(fprop->getarray, get);
    rna_set_name(fprop->setarray, set);
  }
  else {
    rna_set_name(fprop->get, get);
    rna_set_name(fprop->set, set);
  }
  rna_set_name(fprop->range, range);
}

// The length callback goes with get, as a reader needs the length of the text to provide a large
// enough buffer before fetching it.
void RNA_def_property_string_funcs(PropertyRNA *prop, const char *get, const char *length,
                                   const char *set)
{
  if (!rna_funcs_kind(prop, PROP_STRING, "RNA_def_property_string_funcs")) {
    return;
  }
  StringPropertyRNA *sprop = reinterpret_cast<StringPropertyRNA *>(prop);
  rna_set_name(sprop->get, get);
  rna_set_name(sprop->length, length);
  rna_set_name(sprop->set, set);
}

void RNA_def_property_enum_funcs(PropertyRNA *prop, const char *get, const char *set,
                                 const char *item)
{
  if (!rna_funcs_kind(prop, PROP_ENUM, "RNA_def_property_enum_funcs")) {
    return;
  }
  EnumPropertyRNA *eprop = reinterpret_cast<EnumPropertyRNA *>(prop);
  rna_set_name(eprop->get, get);
  rna_set_name(eprop->set, set);
  // The item callback supplies the items on request; the static list set with
  // RNA_def_property_enum_items stays in its own field beside it.
  rna_set_name(eprop->itemf, item);
}

void RNA_def_property_pointer_funcs(PropertyRNA *prop, const char *get, const char *set,
                                    const char *typef)
{
  if (!rna_funcs_kind(prop, PROP_POINTER, "RNA_def_property_pointer_funcs")) {
    return;
  }
  PointerPropertyRNA *pprop = reinterpret_cast<PointerPropertyRNA *>(prop);
  rna_set_name(pprop->get, get);
  rna_set_name(pprop->set, set);
  rna_set_name(pprop->typef, typef);
}

void RNA_def_property_collection_funcs(PropertyRNA *prop, const char *begin, const char *next,
                                       const char *end, const char *get, const char *length,
                                       const char *lookupint, const char *lookupstring)
{
  if (!rna_funcs_kind(prop, PROP_COLLECTION, "RNA_def_property_collection_funcs")) {
    return;
  }
  CollectionPropertyRNA *cprop = reinterpret_cast<CollectionPropertyRNA *>(prop);
  // Each name is optional, so a call can replace a few callbacks and pass null for the others to
  // keep them as they are.
  rna_set_name(cprop->begin, begin);
  rna_set_name(cprop->next, next);
  rna_set_name(cprop->end, end);
  rna_set_name(cprop->get, get);
  rna_set_name(cprop->length, length);
  rna_set_name(cprop->lookupint, lookupint);
  rna_set_name(cprop->lookupstring, lookupstring);
}

void RNA_def_property_collection_skip(PropertyRNA *prop, const char *skip)
{
  if (!rna_funcs_kind(prop, PROP_COLLECTION, "RNA_def_property_collection_skip")) {
    return;
  }
  // The skip function is kept in the definition record and not in the property, so it exists in
  // preprocess mode only. The search begins at the struct defined last, where the collection
  // normally is, and goes on to the others if needed.
  PropertyDefRNA *dp = rna_find_struct_property_def(DefRNA.laststruct, prop);
  if (dp && rna_name_given(skip)) {
    dp->skip = skip;
  }
}

/* Ownership and removal. */

static const char *rna_dup_text(const char *text)
{
  // Null stays null, so a text that was never set is not turned into an empty one; rna_free_text
  // accepts null in return.
  return text ? QVI_str_dup(text) : nullptr;
}

static void rna_free_text(const char *text)
{
  if (text) {
    MEM_free_block(const_cast<char *>(text));
  }
}

// Returns null when there is no array or the length is zero, so the release code needs to test the
// pointer only. The bytes are copied with memcpy, which suits the plain int and float arrays it is
// used for.
template <typename T> static const T *rna_dup_array(const T *array, int length)
{
  if (!array || length <= 0) {
    return nullptr;
  }
  T *copy = static_cast<T *>(MEM_alloc_block(sizeof(T) * length, "RNA_def_property_store"));
  memcpy(copy, array, sizeof(T) * length);
  return copy;
}

// Replaces every borrowed text, default array and item list with an allocated copy, so the caller
// may drop its own. Call it once the array length, defaults and items are final, as values set
// afterwards would be borrowed again yet freed as owned. The flag makes a second call do nothing.
void RNA_def_property_own_copies(PropertyRNA *prop)
{
  if (prop->flag & PF_OWNS_TEXTS) {
    return;
  }
  prop->identifier = rna_dup_text(prop->identifier);
  prop->name = rna_dup_text(prop->name);
  prop->description = rna_dup_text(prop->description);
  switch (prop->type) {
    case PROP_BOOLEAN: {
      BooleanPropertyRNA *bprop = reinterpret_cast<BooleanPropertyRNA *>(prop);
      bprop->defaultarray = rna_dup_array(bprop->defaultarray, prop->totarraylength);
      break;
    }
    case PROP_INT: {
      IntPropertyRNA *iprop = reinterpret_cast<IntPropertyRNA *>(prop);
      iprop->defaultarray = rna_dup_array(iprop->defaultarray, prop->totarraylength);
      break;
    }
    case PROP_FLOAT: {
      FloatPropertyRNA *fprop = reinterpret_cast<FloatPropertyRNA *>(prop);
      fprop->defaultarray = rna_dup_array(fprop->defaultarray, prop->totarraylength);
      break;
    }
    case PROP_STRING: {
      StringPropertyRNA *sprop = reinterpret_cast<StringPropertyRNA *>(prop);
      sprop->defaultvalue = rna_dup_text(sprop->defaultvalue);
      break;
    }
    case PROP_ENUM: {
      EnumPropertyRNA *eprop = reinterpret_cast<EnumPropertyRNA *>(prop);
      if (eprop->item) {
        // One entry more than totitem is allocated, and the zeroed block leaves its identifier
        // null, which ends the copied list. Three items thus take four entries.
        EnumPropertyItem *copy = static_cast<EnumPropertyItem *>(MEM_alloc_block_zeroed(
            sizeof(EnumPropertyItem) * (eprop->totitem + 1), "RNA_def_property_store"));
        for (int i = 0; i < eprop->totitem; i++) {
          copy[i] = eprop->item[i];
          // The struct assignment copied the pointers only, so each text still needs its own copy
          // before the source list can go away.
          copy[i].identifier = rna_dup_text(eprop->item[i].identifier);
          copy[i].name = rna_dup_text(eprop->item[i].name);
          copy[i].description = rna_dup_text(eprop->item[i].description);
        }
        eprop->item = copy;
      }
      break;
    }
  }
  prop->flag |= PF_OWNS_TEXTS;
}

// Undoes RNA_def_property_own_copies and must free the same set of fields; a text added to one
// needs adding to the other. Properties that only borrow their texts are left alone.
void RNA_def_property_release_duplicates(PropertyRNA *prop)
{
  if (!(prop->flag & PF_OWNS_TEXTS)) {
    return;
  }
  rna_free_text(prop->identifier);
  rna_free_text(prop->name);
  rna_free_text(prop->description);
  prop->identifier = prop->name = prop->description = nullptr;
  switch (prop->type) {
    case PROP_BOOLEAN: {
      BooleanPropertyRNA *bprop = reinterpret_cast<BooleanPropertyRNA *>(prop);
      if (bprop->defaultarray) {
        MEM_free_block(const_cast<int *>(bprop->defaultarray));
      }
      bprop->defaultarray = nullptr;
      break;
    }
    case PROP_INT: {
      IntPropertyRNA *iprop = reinterpret_cast<IntPropertyRNA *>(prop);
      if (iprop->defaultarray) {
        MEM_free_block(const_cast<int *>(iprop->defaultarray));
      }
      iprop->defaultarray = nullptr;
      break;
    }
    case PROP_FLOAT: {
      FloatPropertyRNA *fprop = reinterpret_cast<FloatPropertyRNA *>(prop);
      if (fprop->defaultarray) {
        MEM_free_block(const_cast<float *>(fprop->defaultarray));
      }
      fprop->defaultarray = nullptr;
      break;
    }
    case PROP_STRING: {
      StringPropertyRNA *sprop = reinterpret_cast<StringPropertyRNA *>(prop);
      rna_free_text(sprop->defaultvalue);
      // Points back at a literal instead of null, matching the state of a new string property;
      // this is harmless because the ownership flag is cleared below.
      sprop->defaultvalue = "";
      break;
    }
    case PROP_ENUM: {
      EnumPropertyRNA *eprop = reinterpret_cast<EnumPropertyRNA *>(prop);
      if (eprop->item) {
        // The texts are reached through the item array, so they are freed before the array itself.
        for (int i = 0; i < eprop->totitem; i++) {
          rna_free_text(eprop->item[i].identifier);
          rna_free_text(eprop->item[i].name);
          rna_free_text(eprop->item[i].description);
        }
        MEM_free_block(const_cast<EnumPropertyItem *>(eprop->item));
      }
      eprop->item = nullptr;
      eprop->totitem = 0;
      break;
    }
  }
  // With the flag cleared, a second release returns at once instead of freeing again.
  prop->flag &= ~PF_OWNS_TEXTS;
}

// Removes a property from a struct or a method. Run-time properties are unlinked and freed, so the
// pointer is dead afterwards; others stay in the list and only lose the copies they owned.
void RNA_def_property_remove(void *container, PropertyRNA *prop)
{
  ContainerRNA *cont = static_cast<ContainerRNA *>(container);
  if ((prop->flag & PF_RUNTIME) && cont->prophash) {
    // This and the search for a shadowed namesake must come before the texts are released, since
    // both still need the identifier.
    rna_prophash_remove(cont->prophash, prop);
    /* An older property of the same identifier that this one shadowed is found again. */
    for (PropertyRNA *other = static_cast<PropertyRNA *>(cont->properties.first); other;
         other = other->next) {
      if (other != prop && !(other->flag & PF_BUILT_IN) && other->identifier &&
          strcmp(other->identifier, prop->identifier) == 0) {
        rna_prophash_insert(cont->prophash, other);
      }
    }
  }
  RNA_def_property_release_duplicates(prop);
  if (prop->flag & PF_RUNTIME) {
    // The user count is lowered while the property still holds its type and its PF_RUNTIME flag,
    // both gone once the block is freed.
    rna_runtime_type_user_change(prop, rna_property_pointed_type(prop), -1);
    QVI_list_unlink(&cont->properties, prop);
    MEM_free_block(prop);
  }
}

// Walks the list, not the hash, so it works whether or not a hash exists. The first entry of that
// name is returned, and properties whose identifier has been released are passed over.
PropertyRNA *RNA_def_property_find(void *container, const char *identifier)
{
  ContainerRNA *cont = static_cast<ContainerRNA *>(container);
  for (PropertyRNA *prop = static_cast<PropertyRNA *>(cont->properties.first); prop;
       prop = prop->next) {
    if (prop->identifier && strcmp(prop->identifier, identifier) == 0) {
      return prop;
    }
  }
  return nullptr;
}

// Returns 1 when the property was removed, 0 when there is none of that name, and -1 when it
// exists but is not a run-time definition and so may not be removed.
int RNA_def_property_remove_by_name(void *container, const char *identifier)
{
  PropertyRNA *prop = RNA_def_property_find(container, identifier);
  if (!prop) {
    return 0;
  }
  if (!(prop->flag & PF_RUNTIME)) {
    return -1;
  }
  RNA_def_property_remove(container, prop);
  return 1;
}

// Takes a struct apart from the inside out: properties, then methods with their parameters, then
// texts and finally the struct itself. Only parts flagged as run-time are unlinked and freed; the
// rest remain in place without the texts they owned. The caller should check
// RNA_struct_runtime_users first, as this function does not.
void RNA_struct_release(QuorvixRNA *root, StructRNA *type)
{
  if ((type->flag & SF_RUNTIME) && type->py_type) {
    fprintf(stderr, "StructRNA \"%s\" freed while holding a python reference\n",
            type->identifier);
  }
  for (PropertyRNA *prop = static_cast<PropertyRNA *>(type->cont.properties.first), *next;
       prop; prop = next) {
    // The successor is read first because the removal may free prop; the method and parameter
    // loops do the same.
    next = prop->next;
    RNA_def_property_remove(type, prop);
  }
  for (MethodRNA *method = static_cast<MethodRNA *>(type->functions.first), *next; method;
       method = next) {
    next = static_cast<MethodRNA *>(method->cont.next);
    for (PropertyRNA *parm = static_cast<PropertyRNA *>(method->cont.properties.first), *pnext;
         parm; parm = pnext) {
      pnext = parm->next;
      RNA_def_property_remove(method, parm);
    }
    if (method->flag & MF_OWNS_TEXTS) {
      rna_free_text(method->identifier);
      rna_free_text(method->description);
      method->identifier = method->description = nullptr;
    }
    if (method->flag & MF_RUNTIME) {
      // The method's hash can go only after its parameters, because their removal still updates
      // it.
      rna_prophash_free(method->cont.prophash);
      QVI_list_unlink(&type->functions, method);
      MEM_free_block(method);
    }
  }
  if (type->flag & SF_RUNTIME) {
    // Called before the texts are freed, so the receiver can still read the identifier; by this
    // time the run-time properties and methods are gone.
    if (!DefRNA.preprocess && DefRNA.builtin.struct_removed) {
      DefRNA.builtin.struct_removed(type);
    }
  }
  if (type->flag & SF_OWNS_TEXTS) {
    rna_free_text(type->identifier);
    rna_free_text(type->name);
    rna_free_text(type->description);
    type->identifier = type->name = type->description = nullptr;
    type->flag &= ~SF_OWNS_TEXTS;
  }
  if (type->flag & SF_RUNTIME) {
    /* A later type at this address starts with no users. */
    rna_runtime_type_users.erase(type);
    // The hash is freed after all properties have been removed, since RNA_def_property_remove uses
    // it for as long as it is set.
    rna_prophash_free(type->cont.prophash);
    QVI_list_unlink(&root->structs, type);
    MEM_free_block(type);
  }
}

// Lets the extension free its own data through its callback, then cuts the type's links to it. The
// type itself stays valid, and clearing py_type keeps RNA_struct_release from reporting a held
// Python reference.
void RNA_struct_release_extension(StructRNA *type, ExtensionRNA *extension)
{
  if (extension && extension->free) {
    extension->free(extension->data);
  }
  type->extension = nullptr;
  type->py_type = nullptr;
}

// Ends either mode. After preprocessing, everything including the root is freed and the mode is
// left; at run time each struct goes through RNA_struct_release and the root record itself is
// kept. Null is accepted.
void RNA_root_release(QuorvixRNA *root)
{
  if (!root) {
    return;
  }
  if (DefRNA.preprocess) {
    rna_def_free_definitions();
    for (StructRNA *srna = static_cast<StructRNA *>(root->structs.first); srna;
         srna = static_cast<StructRNA *>(srna->cont.next)) {
      for (MethodRNA *method = static_cast<MethodRNA *>(srna->functions.first); method;
           method = static_cast<MethodRNA *>(method->cont.next)) {
        // Parameters are freed before the methods and the methods before the structs, as each list
        // can only be reached through its owner.
        rna_freelink_list(&method->cont.properties);
      }
      rna_freelink_list(&srna->functions);
      rna_freelink_list(&srna->cont.properties);
    }
    rna_freelink_list(&root->structs);
    MEM_free_block(root);
    // The shared state must not keep pointers into the freed definitions, and leaving preprocess
    // mode makes later definitions count as run-time ones.
    DefRNA.root = nullptr;
    DefRNA.preprocess = 0;
    DefRNA.laststruct = nullptr;
    return;
  }
  for (StructRNA *srna = static_cast<StructRNA *>(root->structs.first), *next; srna;
       srna = next) {
    // RNA_struct_release may free the struct, so the next one is fetched beforehand.
    next = static_cast<StructRNA *>(srna->cont.next);
    RNA_struct_release(root, srna);
  }
}
