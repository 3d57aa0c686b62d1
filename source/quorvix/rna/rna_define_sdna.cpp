/* Preprocess-mode schema binding: which schema struct a type describes and which field each
 * property reads and writes, with its type, array length, pointer level, bit mask and count
 * field. The generator writes accessors from these records; the program never binds. */
#include "RNA_define.h"

#include "rna_internal.h"

#include "SDNA.h"

#include <climits>
#include <cstdio>
#include <cstring>

/* Type identifiers whose schema struct is named otherwise. */
struct RNASchemaAlias {
  // The name a define function passes in, compared whole and with case.
  const char *identifier;
  // The struct's name in the schema. Bindings keep this pointer itself, which can outlive the call
  // because it is a string literal.
  const char *schema;
};

// An identifier absent from this table is taken to be the schema name itself, so a type needs a
// row only when the two differ.
static const RNASchemaAlias rna_schema_aliases[] = {
    {"Action", "bAction"},
    {"ActionGroup", "bActionGroup"},
    {"Armature", "bArmature"},
    {"Constraint", "bConstraint"},
    {"GreasePencil", "bGPdata"},
    {"NodeTree", "bNodeTree"},
    {"Pose", "bPose"},
    {"PoseBone", "bPoseChannel"},
    {"Screen", "bScreen"},
    {"Sound", "bSound"},
    {"Texture", "Tex"},
    {"VectorFont", "VFont"},
    {"Window", "wmWindow"},
    {"WindowManager", "wmWindowManager"},
};

// Returns either a table literal or the pointer it was given, never a copy. The callers store the
// result, so a name passed in must live as long as the definition records.
static const char *rna_schema_name(const char *identifier)
{
  for (const RNASchemaAlias &alias : rna_schema_aliases) {
    if (strcmp(alias.identifier, identifier) == 0) {
      return alias.schema;
    }
  }
  return identifier;
}

// Sets the struct that later bindings of this type search when they name none, so it has to run
// before them. On failure the earlier dnaname stays. The message prints the name as given, so for
// "Action" it shows "Action" although "bAction" was searched.
void RNA_def_struct_sdna(StructRNA *type, const char *structname)
{
  if (!DefRNA.preprocess) {
    fprintf(stderr, "RNA_def_struct_sdna: only during preprocessing.\n");
    return;
  }
  StructDefRNA *ds = rna_find_struct_def(type);
  const char *schema = rna_schema_name(structname);
  // The order of the tests matters: the schema must be known to exist before it is searched. In
  // silent mode a missing struct is passed over without a message or an error.
  if (!ds || !DefRNA.sdna || SDNA_struct_index(DefRNA.sdna, schema) < 0) {
    if (!DefRNA.silent) {
      fprintf(stderr, "RNA_def_struct_sdna: %s not found.\n", structname);
      DefRNA.error = 1;
    }
    return;
  }
  ds->dnaname = schema;
}

// Rebinds a type to a struct that its present struct points to. The type must already have a
// dnaname, because propname is looked up in that struct. Bound to A with a field "*b", a call with
// B and "b" leaves dnafromname A, dnafromprop "b" and dnaname B.
void RNA_def_struct_sdna_from(StructRNA *type, const char *structname, const char *propname)
{
  if (!DefRNA.preprocess) {
    fprintf(stderr, "RNA_def_struct_sdna_from: only during preprocessing.\n");
    return;
  }
  StructDefRNA *ds = rna_find_struct_def(type);
  const char *schema = rna_schema_name(structname);
  PropertyDefRNA binding = {};
  // The field must be exactly one pointer away: an embedded struct has level 0 and a "**" field
  // level 2, and both are refused.
  if (!ds || !ds->dnaname || !DefRNA.sdna || SDNA_struct_index(DefRNA.sdna, schema) < 0 ||
      !rna_schema_find_field(DefRNA.sdna, ds->dnaname, propname, &binding) ||
      binding.dnapointerlevel != 1) {
    fprintf(stderr, "RNA_def_struct_sdna_from: %s through %s.%s not found.\n", structname,
            ds && ds->dnaname ? ds->dnaname : "(none)", propname);
    DefRNA.error = 1;
    return;
  }
  // The old struct name has to be saved before dnaname is overwritten below, or the starting point
  // of the pointer step would be lost.
  ds->dnafromname = ds->dnaname;
  ds->dnafromprop = propname;
  ds->dnaname = schema;
}

// Compares one schema field name, with its stars and brackets, to the start of a member path.
// Gives 0 for no match, 1 when the path ends at this field or indexes it, 2 when it goes on with
// "." into an embedded struct, and 3 when it goes on with "->" through a pointer. So "*mat[4]"
// against "mat" gives 1, and "*data" against "data->size" gives 3.
int rna_schema_field_name_match(const char *dnaname, const char *name)
{
  while (*dnaname == '*') {
    dnaname++;
  }
  while (*name == '*') {
    name++;
  }
  /* Function pointers ("(*fn)()") never bind. */
  if (*dnaname == '(') {
    return 0;
  }
  size_t a = 0;
  // Stops at the first difference or at either end, so neither string is read past its terminator.
  // "size" against "sizex" stops at 4 with the field used up and an "x" left over, which falls
  // through to 0.
  while (dnaname[a] && dnaname[a] != '[' && dnaname[a] == name[a]) {
    a++;
  }
  // An array field matches as a whole or by an element, but a path cannot step through it with "."
  // or "->".
  if (dnaname[a] == '[') {
    if (name[a] == '\0' || name[a] == '[') {
      return 1;
    }
    return 0;
  }
  if (dnaname[a] != '\0') {
    return 0;
  }
  if (name[a] == '\0' || name[a] == '[') {
    return 1;
  }
  if (name[a] == '.') {
    return 2;
  }
  if (name[a] == '-' && name[a + 1] == '>') {
    return 3;
  }
  return 0;
}

// Resolves a path one field at a time, calling itself on the field's type for the remainder:
// "r.size" finds "r" here, then looks for "size" in the struct that is r's type. Returns 1 when
// found. The binding is written only on success, and only its type, array length and pointer
// level.
int rna_schema_find_field(SDNA *sdna, const char *structname, const char *membername,
                          PropertyDefRNA *binding)
{
  if (!sdna) {
    return 0;
  }
  int index = SDNA_struct_index(sdna, structname);
  if (index < 0) {
    return 0;
  }
  // A struct entry is a header of two shorts, the second being the field count, followed by one
  // pair per field: type index, then name index.
  const short *sp = sdna->struct_table[index];
  int count = sp[1];
  sp += 2;
  for (int i = 0; i < count; i++, sp += 2) {
    const char *dnaname = sdna->name_table[sp[1]];
    const char *type = sdna->type_names[sp[0]];
    int match = rna_schema_field_name_match(dnaname, membername);
    if (match == 1) {
      binding->dnatype = type;
      // Naming an element binds a single value: for the field "loc[3]", the path "loc[2]" gives
      // length 1 and "loc" gives 3.
      binding->dnaarraylength = strchr(membername, '[') ? 1 : SDNA_name_array_length(dnaname);
      int level = 0;
      // Each leading star is one pointer level, so "**mat" gives 2. The stars are part of the
      // schema name, not of the type name.
      while (dnaname[level] == '*') {
        level++;
      }
      binding->dnapointerlevel = level;
      return 1;
    }
    if (match == 2 || match == 3) {
      // The matched name ends right at the separator, so the first "." or "->" in the path is the
      // one to cut at: "a->b.c" leaves "b.c".
      const char *rest = match == 2 ? strchr(membername, '.') + 1
                                    : strstr(membername, "->") + 2;
      return rna_schema_find_field(sdna, type, rest, binding);
    }
  }
  return 0;
}

/* The definition records of prop and of the struct type holding it. */
static PropertyDefRNA *rna_property_def(PropertyRNA *prop, StructDefRNA **r_ds)
{
  *r_ds = nullptr;
  // Records are matched by address, not by identifier, so properties of the same name on different
  // types stay apart. Only properties of struct types are searched; a method's parameters hang on
  // the method's own record and give null.
  for (StructDefRNA *ds = static_cast<StructDefRNA *>(DefRNA.structs.last); ds; ds = ds->prev) {
    for (PropertyDefRNA *dp = static_cast<PropertyDefRNA *>(ds->cont_properties.last); dp;
         dp = dp->prev) {
      if (dp->prop == prop) {
        *r_ds = ds;
        return dp;
      }
    }
  }
  return nullptr;
}

// Undoes the array shape that binding may have copied from the schema, for kinds of property whose
// single value covers the whole field or that cannot be arrays.
static void rna_property_make_scalar(PropertyRNA *prop)
{
  prop->arraydimension = 0;
  prop->arraylength[0] = 0;
  prop->totarraylength = 0;
}

/* Binds prop to a schema field; the bound record, or null when nothing was bound. */
static PropertyDefRNA *rna_def_property_sdna(PropertyRNA *prop, const char *structname,
                                             const char *propname)
{
  StructDefRNA *ds = nullptr;
  PropertyDefRNA *dp = rna_property_def(prop, &ds);
  if (!dp || !ds) {
    return nullptr;
  }
  // Without a struct name the field is sought in the type's own struct, and without a field name
  // it is sought under the property's identifier.
  if (!structname) {
    structname = ds->dnaname;
  }
  if (!propname) {
    propname = prop->identifier;
  }
  PropertyDefRNA binding = {};
  if (!structname || !rna_schema_find_field(DefRNA.sdna, structname, propname, &binding)) {
    // In silent mode a missing field is no error: the record stays as it was and the caller gets
    // null.
    if (DefRNA.silent) {
      return nullptr;
    }
    // Without verification the names are recorded as given and dnatype is not filled in, so
    // callers must test dnatype before using it. The length and level set below stand in for what
    // the schema would have told.
    if (!DefRNA.verify) {
      dp->dnastructname = structname;
      dp->dnaname = propname;
      if (prop->type == PROP_BOOLEAN) {
        dp->dnaarraylength = 1;
      }
      if (prop->type == PROP_POINTER) {
        dp->dnapointerlevel = 1;
      }
      return dp;
    }
    fprintf(stderr, "rna_def_property_sdna: %s.%s not found.\n",
            structname ? structname : "(none)", propname);
    DefRNA.error = 1;
    return nullptr;
  }
  // The schema decides the array shape, replacing one set earlier: "loc[3]" gives one dimension of
  // 3, and a length of 0 or 1 gives a plain value.
  if (binding.dnaarraylength < 2) {
    rna_property_make_scalar(prop);
  }
  else if (binding.dnaarraylength <= RNA_MAX_ARRAY_LENGTH ||
           (prop->type != PROP_BOOLEAN && prop->type != PROP_INT && prop->type != PROP_FLOAT)) {
    // Booleans, ints and floats longer than RNA_MAX_ARRAY_LENGTH (32) do not get here and keep the
    // shape they had. Other types take any length, so the string "name[64]" passes through with 64
    // until its own function makes it scalar.
    prop->arraydimension = 1;
    prop->arraylength[0] = binding.dnaarraylength;
    prop->totarraylength = binding.dnaarraylength;
  }
  dp->dnastructname = structname;
  /* Only fields of the record the type reaches through its pointer go through it. */
  if (ds->dnafromprop && ds->dnaname && strcmp(structname, ds->dnaname) == 0) {
    dp->dnastructfromname = ds->dnafromname;
    dp->dnastructfromprop = ds->dnafromprop;
  }
  dp->dnaname = propname;
  dp->dnatype = binding.dnatype;
  dp->dnaarraylength = binding.dnaarraylength;
  dp->dnapointerlevel = binding.dnapointerlevel;
  return dp;
}

// Binds without checking the property's type or adjusting ranges, flags or callbacks; the
// functions for each type below do that on top of the same binding.
void rna_def_property_sdna_bind(PropertyRNA *prop, const char *structname, const char *propname)
{
  rna_def_property_sdna(prop, structname, propname);
}

// The gate of the typed functions below. It must pass before a property is cast to its typed
// record, since the cast is only valid for a matching prop->type. A wrong type counts as a
// definition error, while a call outside preprocessing is only reported.
static bool rna_sdna_check(PropertyRNA *prop, int type, const char *function,
                           const char *kindname)
{
  if (!DefRNA.preprocess) {
    fprintf(stderr, "%s: only during preprocessing.\n", function);
    return false;
  }
  if (prop->type != type) {
    fprintf(stderr, "%s: %s.%s, type is not %s.\n", function,
            DefRNA.laststruct ? DefRNA.laststruct->identifier : "", prop->identifier, kindname);
    DefRNA.error = 1;
    return false;
  }
  return true;
}

// True for a value stored directly in the struct, with no pointer and no path through another
// member. The null test on dnatype comes first because an unverified binding may have none.
static bool rna_plain_field(const PropertyDefRNA *dp)
{
  return dp->dnatype && dp->dnapointerlevel == 0 && !strchr(dp->dnaname, '.') &&
         !strstr(dp->dnaname, "->");
}

// Signed and unsigned variants share one raw type, as it tells the storage size and not the sign.
// A struct or other type name gives PROP_RAW_UNSET.
static int rna_raw_type_of(const char *dnatype)
{
  if (strcmp(dnatype, "int") == 0) {
    return PROP_RAW_INT;
  }
  if (strcmp(dnatype, "short") == 0 || strcmp(dnatype, "ushort") == 0) {
    return PROP_RAW_SHORT;
  }
  if (strcmp(dnatype, "char") == 0 || strcmp(dnatype, "uchar") == 0) {
    return PROP_RAW_CHAR;
  }
  if (strcmp(dnatype, "double") == 0) {
    return PROP_RAW_DOUBLE;
  }
  if (strcmp(dnatype, "float") == 0) {
    return PROP_RAW_FLOAT;
  }
  return PROP_RAW_UNSET;
}

// Sets the flag and the raw type together or leaves both alone, so a property marked here has a
// known raw type.
static void rna_mark_raw(PropertyRNA *prop, const PropertyDefRNA *dp)
{
  if (!rna_plain_field(dp)) {
    return;
  }
  int rawtype = rna_raw_type_of(dp->dnatype);
  if (rawtype != PROP_RAW_UNSET) {
    prop->flag |= PF_RAW_ITEM;
    prop->rawtype = rawtype;
  }
}

void RNA_def_property_boolean_sdna(PropertyRNA *prop, const char *structname,
                                   const char *propname, int bit)
{
  if (!rna_sdna_check(prop, PROP_BOOLEAN, "RNA_def_property_boolean_sdna", "boolean")) {
    return;
  }
  if (PropertyDefRNA *dp = rna_def_property_sdna(prop, structname, propname)) {
    // Stored as a mask, not as a bit position.
    dp->booleanbit = bit;
  }
}

void RNA_def_property_boolean_negative_sdna(PropertyRNA *prop, const char *structname,
                                            const char *propname, int bit)
{
  if (!rna_sdna_check(prop, PROP_BOOLEAN, "RNA_def_property_boolean_sdna", "boolean")) {
    return;
  }
  if (PropertyDefRNA *dp = rna_def_property_sdna(prop, structname, propname)) {
    dp->booleanbit = bit;
    // Records that the property reads as the opposite of the stored bit.
    dp->booleannegative = 1;
  }
}

// Binds the field and takes the value range from its storage type. This overwrites the range the
// property had, so a narrower range has to be set after this call.
void RNA_def_property_int_sdna(PropertyRNA *prop, const char *structname, const char *propname)
{
  if (!rna_sdna_check(prop, PROP_INT, "RNA_def_property_int_sdna", "int")) {
    return;
  }
  PropertyDefRNA *dp = rna_def_property_sdna(prop, structname, propname);
  if (!dp || !dp->dnatype) {
    return;
  }
  IntPropertyRNA *iprop = reinterpret_cast<IntPropertyRNA *>(prop);
  const char *type = dp->dnatype;
  if (strcmp(type, "char") == 0 || strcmp(type, "uchar") == 0) {
    iprop->hardmin = iprop->softmin = 0;
    iprop->hardmax = iprop->softmax = 255;
  }
  else if (strcmp(type, "short") == 0) {
    iprop->hardmin = iprop->softmin = -32768;
    iprop->hardmax = iprop->softmax = 32767;
  }
  else if (strcmp(type, "ushort") == 0) {
    iprop->hardmin = iprop->softmin = 0;
    iprop->hardmax = iprop->softmax = 65535;
  }
  else if (strcmp(type, "int") == 0) {
    // The hard limits are all an int can hold, while the soft range is kept to 10000 either way.
    iprop->hardmin = INT_MIN;
    iprop->hardmax = INT_MAX;
    iprop->softmin = -10000;
    iprop->softmax = 10000;
  }
  // Has to follow the ranges above, which would otherwise bring back a negative minimum: a
  // percentage in a "short" ends up as 0 to 32767.
  if (prop->subtype == PROP_UNSIGNED || prop->subtype == PROP_PERCENTAGE ||
      prop->subtype == PROP_FACTOR) {
    iprop->hardmin = iprop->softmin = 0;
  }
  rna_mark_raw(prop, dp);
}

void RNA_def_property_float_sdna(PropertyRNA *prop, const char *structname,
                                 const char *propname)
{
  if (!rna_sdna_check(prop, PROP_FLOAT, "RNA_def_property_float_sdna", "float")) {
    return;
  }
  PropertyDefRNA *dp = rna_def_property_sdna(prop, structname, propname);
  if (dp && dp->dnatype) {
    /* A float stored in an integer field takes the field's range, as an int property does. */
    struct Range {
      const char *type;
      float min, max;
    };
    // The upper limit for "int" is 2147483520, the largest float below 2 to the power 31. INT_MAX
    // itself would round up to 2147483648, which no int can hold. INT_MIN is a power of two and
    // converts exactly. Types without a row, such as "float", keep the property's range.
    static const Range ranges[] = {{"char", 0, 255},          {"uchar", 0, 255},
                                   {"short", -32768, 32767},  {"ushort", 0, 65535},
                                   {"int", float(INT_MIN), 2147483520.0f}};
    FloatPropertyRNA *fprop = reinterpret_cast<FloatPropertyRNA *>(prop);
    for (const Range &r : ranges) {
      if (strcmp(dp->dnatype, r.type) == 0) {
        fprop->hardmin = fprop->softmin = r.min;
        fprop->hardmax = fprop->softmax = r.max;
      }
    }
    rna_mark_raw(prop, dp);
  }
}

// An enum holds one value, so an array field is reported and the property made scalar again. One
// element can still be bound by name, since "mode[1]" has length 1.
void RNA_def_property_enum_sdna(PropertyRNA *prop, const char *structname, const char *propname)
{
  if (!rna_sdna_check(prop, PROP_ENUM, "RNA_def_property_enum_sdna", "enum")) {
    return;
  }
  PropertyDefRNA *dp = rna_def_property_sdna(prop, structname, propname);
  if (dp && dp->dnaarraylength > 1) {
    if (!DefRNA.silent) {
      fprintf(stderr, "RNA_def_property_enum_sdna: %s.%s, array not supported for enum type.\n",
              DefRNA.laststruct ? DefRNA.laststruct->identifier : "", prop->identifier);
      DefRNA.error = 1;
    }
    rna_property_make_scalar(prop);
  }
}

void RNA_def_property_enum_bitflag_sdna(PropertyRNA *prop, const char *structname,
                                        const char *propname)
{
  RNA_def_property_enum_sdna(prop, structname, propname);
  StructDefRNA *ds = nullptr;
  // The call above returns nothing, so the record is looked up again to mark it.
  if (PropertyDefRNA *dp = rna_property_def(prop, &ds)) {
    dp->enumbitflags = 1;
  }
}

void RNA_def_property_string_sdna(PropertyRNA *prop, const char *structname,
                                  const char *propname)
{
  if (!rna_sdna_check(prop, PROP_STRING, "RNA_def_property_string_sdna", "string")) {
    return;
  }
  PropertyDefRNA *dp = rna_def_property_sdna(prop, structname, propname);
  if (dp && dp->dnaarraylength > 1) {
    // The array length is the buffer size, so "name[64]" gives a maxlength of 64. The characters
    // form one value, hence the property itself becomes scalar. A "char" pointer has length 1 and
    // leaves maxlength alone.
    reinterpret_cast<StringPropertyRNA *>(prop)->maxlength = dp->dnaarraylength;
    rna_property_make_scalar(prop);
  }
}

void RNA_def_property_pointer_sdna(PropertyRNA *prop, const char *structname,
                                   const char *propname)
{
  if (!rna_sdna_check(prop, PROP_POINTER, "RNA_def_property_pointer_sdna", "pointer")) {
    return;
  }
  PropertyDefRNA *dp = rna_def_property_sdna(prop, structname, propname);
  // Stars are counted apart from brackets: "*parent" has length 1 and passes, while "*mtex[18]"
  // has 18 and is reported.
  if (dp && dp->dnaarraylength > 1) {
    if (!DefRNA.silent) {
      fprintf(stderr,
              "RNA_def_property_pointer_sdna: %s.%s, array not supported for pointer type.\n",
              DefRNA.laststruct ? DefRNA.laststruct->identifier : "", prop->identifier);
      DefRNA.error = 1;
    }
    rna_property_make_scalar(prop);
  }
}

// The last argument chooses the storage: null for a list or other field without a count, a field
// name for an array counted by that field, and an empty name for an array whose length is fixed in
// the schema.
void RNA_def_property_collection_sdna(PropertyRNA *prop, const char *structname,
                                      const char *propname, const char *lengthpropname)
{
  if (!rna_sdna_check(prop, PROP_COLLECTION, "RNA_def_property_collection_sdna",
                      "collection")) {
    return;
  }
  PropertyDefRNA *dp = rna_def_property_sdna(prop, structname, propname);
  if (!dp) {
    return;
  }
  CollectionPropertyRNA *cprop = reinterpret_cast<CollectionPropertyRNA *>(prop);
  if (dp->dnaarraylength > 1 && !lengthpropname) {
    if (!DefRNA.silent) {
      fprintf(stderr,
              "RNA_def_property_collection_sdna: %s.%s, array of collections not supported.\n",
              DefRNA.laststruct ? DefRNA.laststruct->identifier : "", prop->identifier);
      DefRNA.error = 1;
    }
  }
  const int arraylength = dp->dnaarraylength;
  // The length belongs to the items, not to the collection, so the array shape taken from the
  // schema is removed. It remains in the record for the fixed-length case.
  rna_property_make_scalar(prop);
  if (dp->dnatype && strcmp(dp->dnatype, "ListBase") == 0) {
    cprop->next = rna_callback_name<PropCollectionNextFunc>("rna_iterator_listbase_next");
    cprop->get = rna_callback_name<PropCollectionGetFunc>("rna_iterator_listbase_get");
    cprop->end = rna_callback_name<PropCollectionEndFunc>("rna_iterator_listbase_end");
  }
  if (!lengthpropname) {
    return;
  }
  if (lengthpropname[0]) {
    PropertyDefRNA binding = {};
    // The count field is sought from the struct where the binding began, not from the end of the
    // path. For items at "r.layers", a count inside r must therefore be given as "r.totlayer".
    const char *lengthstruct = dp->dnastructname;
    if (!lengthstruct ||
        !rna_schema_find_field(DefRNA.sdna, lengthstruct, lengthpropname, &binding)) {
      fprintf(stderr, "RNA_def_property_collection_sdna: %s.%s not found.\n",
              DefRNA.laststruct ? DefRNA.laststruct->identifier : "", lengthpropname);
      DefRNA.error = 1;
      // Leaves before the array callbacks are set, so no array iterator is named without a known
      // count.
      return;
    }
    dp->dnalengthstructname = lengthstruct;
    dp->dnalengthname = lengthpropname;
  }
  else {
    dp->dnalengthfixed = arraylength;
  }
  // From here on the items are an array, and these names replace any list callbacks set above.
  cprop->next = rna_callback_name<PropCollectionNextFunc>("rna_iterator_array_next");
  cprop->end = rna_callback_name<PropCollectionEndFunc>("rna_iterator_array_end");
  /* Arrays of addresses: a "**" field with a count, or a fixed array of pointers. */
  if (dp->dnapointerlevel >= 2 || (dp->dnapointerlevel == 1 && !lengthpropname[0])) {
    cprop->get = rna_callback_name<PropCollectionGetFunc>("rna_iterator_array_dereference_get");
  }
  else {
    cprop->get = rna_callback_name<PropCollectionGetFunc>("rna_iterator_array_get");
    // Only arrays whose items lie one after another in memory get this flag; an array of addresses
    // does not.
    prop->flag |= PF_RAW_ARRAY;
  }
}
