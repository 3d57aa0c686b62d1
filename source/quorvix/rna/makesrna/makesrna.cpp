/* The generator proper: resolves the names the definitions left as text, writes the accessors
 * of schema-bound properties and prints every record as a static initializer. */
#include "makesrna.h"

#include "rna_internal.h"

#include "SDNA.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace makesrna
{

namespace
{

// Turns a C string into the text of a C++ literal; a null pointer becomes the bare word nullptr,
// so an absent text stays distinct from an empty one. The bytes are walked as unsigned char so
// that UTF-8 bytes compare as 0x80 and above instead of as negative numbers.
std::string quoted(const char *text)
{
  if (!text) {
    return "nullptr";
  }
  std::string out = "\"";
  for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; c++) {
    switch (*c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (*c < 0x20 || *c >= 0x7F) {
          // Three octal digits are the most an octal escape can take, so a digit that follows in
          // the text is not swallowed: byte 0xC3 before a "1" prints as \3031 and still reads back
          // as two characters. The buffer holds the backslash, three digits and the terminator.
          char octal[8];
          snprintf(octal, sizeof(octal), "\\%03o", *c);
          out += octal;
        }
        else {
          out += static_cast<char>(*c);
        }
    }
  }
  return out + "\"";
}

// The two extremes are printed by macro name, since -2147483648 would be parsed as a minus sign
// before 2147483648, which is no int. The generated sources include climits for these names.
std::string int_literal(long long value)
{
  if (value == INT_MIN) {
    return "INT_MIN";
  }
  if (value == INT_MAX) {
    return "INT_MAX";
  }
  return std::to_string(value);
}

// Used for flag words and bit masks. A negative value is widened to 64 bits before it is printed,
// so -1 comes out as 0xffffffffffffffff.
std::string hex_literal(long long value)
{
  char buf[32];
  snprintf(buf, sizeof(buf), "0x%llx", static_cast<unsigned long long>(value));
  return buf;
}

// Nine significant digits are enough for a float to read back to the same bits: 0.1f prints as
// 0.100000001f. The limits go out as FLT_MAX and -FLT_MAX, for which the generated sources include
// cfloat.
std::string float_literal(float value)
{
  if (value == FLT_MAX) {
    return "FLT_MAX";
  }
  if (value == -FLT_MAX) {
    return "-FLT_MAX";
  }
  char buf[64];
  snprintf(buf, sizeof(buf), "%.9g", static_cast<double>(value));
  std::string text = buf;
  // A whole number prints without a point, and "5f" is not a valid literal, so 5 becomes 5.0f. A
  // text such as 1e+10 already marks itself as floating and only gets the suffix.
  if (text.find_first_of(".en") == std::string::npos) {
    text += ".0";
  }
  return text + "f";
}

/* A callback field holds its name as text in preprocess mode. */
template <typename Fn> const char *callback_name(Fn fn)
{
  // A slot left unset gives a null name, which lets emit_property fall back to a generated
  // function or to nullptr.
  return fn ? rna_callback_text(fn) : nullptr;
}

// The schema spells the unsigned types in short form; the generated casts need the C++ spelling.
// Any other name, struct names included, passes through unchanged.
std::string c_type(const char *dnatype)
{
  if (strcmp(dnatype, "uchar") == 0) {
    return "unsigned char";
  }
  if (strcmp(dnatype, "ushort") == 0) {
    return "unsigned short";
  }
  return dnatype;
}

/* What a numeric schema field can hold; false for types without a bound (floats, doubles,
 * structs). A "char" field is read as unsigned, so it holds 0..255 like a "uchar". */
bool field_range(const char *dnatype, double *r_min, double *r_max)
{
  struct Range {
    const char *type;
    double min, max;
  };
  static const Range ranges[] = {
      {"char", 0, 255},          {"uchar", 0, 255},
      {"short", -32768, 32767},  {"ushort", 0, 65535},
      {"int", INT_MIN, INT_MAX},
  };
  for (const Range &r : ranges) {
    // A null type name matches no row. When nothing matches, the two outputs keep what the caller
    // put there; emit_accessors relies on this by loading them with the widest range first.
    if (dnatype && strcmp(dnatype, r.type) == 0) {
      *r_min = r.min;
      *r_max = r.max;
      return true;
    }
  }
  return false;
}

std::string base_name(const std::string &path)
{
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The directory and the last extension are dropped: "a/rna_thing.cpp" gives "rna_thing_gen.cc".
// Since the directory is lost, two define files with the same base name would share one output.
std::string gen_name(const std::string &filename)
{
  std::string base = base_name(filename);
  size_t dot = base.rfind('.');
  return (dot == std::string::npos ? base : base.substr(0, dot)) + "_gen.cc";
}

// The same name is used for the extern declaration in the prototypes header and for the definition
// in the generated source, so both sides agree as long as both take it from here.
const char *record_type(int type)
{
  switch (type) {
    case PROP_BOOLEAN:
      return "BooleanPropertyRNA";
    case PROP_INT:
      return "IntPropertyRNA";
    case PROP_FLOAT:
      return "FloatPropertyRNA";
    case PROP_STRING:
      return "StringPropertyRNA";
    case PROP_ENUM:
      return "EnumPropertyRNA";
    case PROP_POINTER:
      return "PointerPropertyRNA";
    case PROP_COLLECTION:
      return "CollectionPropertyRNA";
  }
  return "PropertyRNA";
}

// Holds the names and resolved types the printing methods look up. prepare() must run once, and
// succeed, before source(), prototypes(), root_source() or registration_source(): those read the
// maps and the reordered lists it fills, and without it references would print as nullptr or with
// empty names.
class Generator {
 public:
  explicit Generator(QuorvixRNA *root) : root_(root) {}

  bool prepare();
  std::string source(const std::string &filename, const Options &options);
  std::string prototypes();
  std::string root_source();
  std::string registration_source(const std::string &function);

 private:
  // Not owned: generate() releases it after the last output is written, and the maps below are
  // keyed by records that belong to it.
  QuorvixRNA *root_;
  // All defined types by identifier, including those whose records are printed elsewhere. The
  // prototypes cover this whole list, while chain_ holds just the types linked into the output.
  std::vector<StructRNA *> sorted_;
  /* The written records in identifier order, joined through their list links. */
  std::vector<StructRNA *> chain_;
  // When an identifier is defined twice the later definition replaces the earlier one here, but
  // prepare() has then already marked the run as failed.
  std::map<std::string, StructRNA *> by_name_;
  // C++ variable name by record address, for struct properties and method parameters alike. A
  // record not entered here prints as nullptr when something refers to it.
  std::map<PropertyRNA *, std::string> property_var_;
  // The type behind pointer and collection properties, kept beside the records because the records
  // themselves still hold the type name as text. Other kinds have no entry, and an unresolved type
  // is stored as null.
  std::map<PropertyRNA *, StructRNA *> resolved_type_;
  std::map<MethodRNA *, std::string> method_var_;
  /* Forward-named types not defined by any define file: stand-in records that only carry the
   * identifier, never emitted. */
  std::map<std::string, StructRNA *> forward_;
  std::vector<StructRNA> forward_records_;
  // Cleared by the first error, while the work goes on, so that one run reports as many mistakes
  // as it can find.
  bool ok_ = true;

  bool is_forward(StructRNA *srna) const
  {
    return srna && forward_.count(srna->identifier) && forward_.at(srna->identifier) == srna;
  }

  // Gives the text for the address of a method's record, or nullptr at the ends of a method list,
  // where the neighbour is null.
  std::string method_ref(MethodRNA *method)
  {
    auto it = method ? method_var_.find(method) : method_var_.end();
    return it == method_var_.end() ? "nullptr" : "&" + it->second;
  }
  void resolve_types(StructRNA *srna, PropertyRNA *prop);
  bool check_field_range(StructRNA *srna, PropertyDefRNA *dp);
  std::string schema_type(StructRNA *srna);
  void emit_method(std::ostringstream &out, StructRNA *srna, StructDefRNA *ds, MethodDefRNA *df);

  // Needs no lookup, because the prototypes header declares a variable of this name for each
  // defined or forward-named type. The reference is therefore good whichever generated file it is
  // printed into.
  std::string struct_ref(StructRNA *srna)
  {
    return srna ? "&RNA_" + std::string(srna->identifier) : "nullptr";
  }
  std::string prop_ref(PropertyRNA *prop)
  {
    if (!prop) {
      return "nullptr";
    }
    // The variable has the type of its kind's record, such as IntPropertyRNA, while links and
    // references want the common part, hence the ".property" member: &rna_Thing_size.property.
    auto it = property_var_.find(prop);
    return it == property_var_.end() ? "nullptr" : "&" + it->second + ".property";
  }
  StructRNA *resolve(const char *name, StructRNA *owner, PropertyRNA *prop);
  void emit_accessors(std::ostringstream &out, StructRNA *srna, PropertyRNA *prop,
                      PropertyDefRNA *dp, std::map<std::string, std::string> &made);
  void emit_property(std::ostringstream &out, StructRNA *srna, PropertyRNA *prop,
                     PropertyDefRNA *dp, std::map<std::string, std::string> &made);
  void emit_struct(std::ostringstream &out, StructRNA *srna);
};

StructRNA *Generator::resolve(const char *name, StructRNA *owner, PropertyRNA *prop)
{
  // A property without a type name is no error; its reference prints as nullptr. Only a name that
  // is neither defined nor forward-named is reported below.
  if (!name) {
    return nullptr;
  }
  auto it = by_name_.find(name);
  if (it == by_name_.end()) {
    auto fwd = forward_.find(name);
    if (fwd != forward_.end()) {
      return fwd->second;
    }
    fprintf(stderr, "qv_makerna: %s.%s, struct type %s not found.\n", owner->identifier,
            prop->identifier, name);
    // The null result lets prepare() go on to the remaining properties, while the cleared flag
    // keeps generate() from writing anything.
    ok_ = false;
    return nullptr;
  }
  return it->second;
}

/* A type's own properties stand in its list in the alphabetical order of their UI names, after
 * the built-in ones; equal names keep their definition order. */
static void sort_properties(StructRNA *srna)
{
  std::vector<PropertyRNA *> builtin, own;
  // The list is only read in this pass, so its links stay usable; they are rewritten after both
  // groups have been collected. The rna_type property counts as built in even without the flag.
  for (PropertyRNA *prop = static_cast<PropertyRNA *>(srna->cont.properties.first); prop;
       prop = prop->next) {
    bool is_builtin = (prop->flag & PF_BUILT_IN) || strcmp(prop->identifier, "rna_type") == 0;
    (is_builtin ? builtin : own).push_back(prop);
  }
  // strcmp orders by byte, so capitals come before small letters: "Zoom" stands before "alpha". A
  // property without a UI name is placed by its identifier.
  std::stable_sort(own.begin(), own.end(), [](PropertyRNA *a, PropertyRNA *b) {
    return strcmp(a->name ? a->name : a->identifier, b->name ? b->name : b->identifier) < 0;
  });
  builtin.insert(builtin.end(), own.begin(), own.end());
  // Both links of each record are set anew, since emit_property prints them as they stand. The
  // last record ends with a null next, and an empty list ends up with null first and last.
  PropertyRNA *prev = nullptr;
  for (PropertyRNA *prop : builtin) {
    prop->prev = prev;
    prop->next = nullptr;
    if (prev) {
      prev->next = prop;
    }
    prev = prop;
  }
  srna->cont.properties.first = builtin.empty() ? nullptr : builtin.front();
  srna->cont.properties.last = prev;
}

/* A declared range a field cannot hold would store values that wrap (100000 in a short reads
 * back as -31072): the definition must narrow it. */
bool Generator::check_field_range(StructRNA *srna, PropertyDefRNA *dp)
{
  PropertyRNA *prop = dp->prop;
  // Only int and float properties stored directly in an integer field are checked; pointers,
  // unbound properties and floating-point fields have no bound to compare with and pass. Both ends
  // may touch the limit: 0 to 1 fits a "char" field, -1 to 1 does not, because that field holds 0
  // to 255.
  double field_min, field_max;
  if (!prop || (prop->type != PROP_INT && prop->type != PROP_FLOAT) || !dp->dnatype ||
      dp->dnapointerlevel != 0 || !field_range(dp->dnatype, &field_min, &field_max)) {
    return true;
  }
  // Doubles represent each int and each float exactly, so one comparison serves both kinds without
  // rounding.
  double min, max;
  if (prop->type == PROP_INT) {
    auto *iprop = reinterpret_cast<IntPropertyRNA *>(prop);
    min = iprop->hardmin;
    max = iprop->hardmax;
  }
  else {
    auto *fprop = reinterpret_cast<FloatPropertyRNA *>(prop);
    min = fprop->hardmin;
    max = fprop->hardmax;
  }
  if (min >= field_min && max <= field_max) {
    return true;
  }
  fprintf(stderr,
          "qv_makerna: %s.%s: range %.17g .. %.17g does not fit its field %s.%s of type %s "
          "(%.17g .. %.17g)\n",
          srna ? srna->identifier : "?", prop->identifier, min, max,
          dp->dnastructname ? dp->dnastructname : "?", dp->dnaname ? dp->dnaname : "?",
          dp->dnatype, field_min, field_max);
  return false;
}

// Builds the lookup state in the order its parts depend on: all types are indexed and the forward
// names added before any type name is resolved, and each property list is sorted before its links
// are printed. Returns false when a type is defined twice, a range does not fit or a type name is
// unknown.
bool Generator::prepare()
{
  for (StructRNA *srna = static_cast<StructRNA *>(root_->structs.first); srna;
       srna = static_cast<StructRNA *>(srna->cont.next)) {
    if (by_name_.count(srna->identifier)) {
      fprintf(stderr, "qv_makerna: struct %s defined twice.\n", srna->identifier);
      ok_ = false;
    }
    by_name_[srna->identifier] = srna;
    sorted_.push_back(srna);
  }
  std::sort(sorted_.begin(), sorted_.end(), [](StructRNA *a, StructRNA *b) {
    return strcmp(a->identifier, b->identifier) < 0;
  });
  // Types from define files whose records are printed elsewhere still take part in name lookup and
  // in the prototypes, but they must stay out of chain_. Otherwise the emitted neighbours and the
  // list ends would link to records this run does not write.
  std::set<StructRNA *> elsewhere;
  for (StructDefRNA *ds = static_cast<StructDefRNA *>(DefRNA.structs.first); ds; ds = ds->next) {
    for (const DefineFile &file : define_files()) {
      if (file.records_elsewhere && ds->filename && strcmp(ds->filename, file.filename) == 0) {
        elsewhere.insert(ds->srna);
      }
    }
  }
  for (StructRNA *srna : sorted_) {
    if (!elsewhere.count(srna)) {
      chain_.push_back(srna);
    }
  }
  // The capacity is fixed before the loop because forward_ keeps addresses of the elements; a
  // growing vector would move them and leave those pointers dangling.
  forward_records_.reserve(forward_types().size());
  for (const char *name : forward_types()) {
    if (by_name_.count(name) || forward_.count(name)) {
      continue;
    }
    StructRNA record = {};
    record.identifier = name;
    forward_records_.push_back(record);
    forward_[name] = &forward_records_.back();
  }
  // Walks the properties of the structs only; method parameters are not bound to a field and are
  // not checked.
  for (StructDefRNA *ds = static_cast<StructDefRNA *>(DefRNA.structs.first); ds; ds = ds->next) {
    for (PropertyDefRNA *dp = static_cast<PropertyDefRNA *>(ds->cont_properties.first); dp;
         dp = dp->next) {
      if (!check_field_range(ds->srna, dp)) {
        ok_ = false;
      }
    }
  }
  for (StructRNA *srna : sorted_) {
    sort_properties(srna);
    for (PropertyRNA *prop = static_cast<PropertyRNA *>(srna->cont.properties.first); prop;
         prop = prop->next) {
      // The name also serves as the stem of the accessor functions: property size of Thing becomes
      // rna_Thing_size, with rna_Thing_size_get and rna_Thing_size_set beside it.
      property_var_[prop] = "rna_" + std::string(srna->identifier) + "_" + prop->identifier;
      resolve_types(srna, prop);
    }
    for (MethodRNA *method = static_cast<MethodRNA *>(srna->functions.first); method;
         method = static_cast<MethodRNA *>(method->cont.next)) {
      const std::string prefix = "rna_" + std::string(srna->identifier) + "_" +
                                 method->identifier;
      // The suffix keeps a method's record apart from a property of the same identifier. Method
      // update of Thing gives rna_Thing_update_func, and its parameter scene gives
      // rna_Thing_update_scene; emit_method cuts the suffix off again to get back the prefix.
      method_var_[method] = prefix + "_func";
      for (PropertyRNA *parm = static_cast<PropertyRNA *>(method->cont.properties.first); parm;
           parm = parm->next) {
        property_var_[parm] = prefix + "_" + parm->identifier;
        resolve_types(srna, parm);
      }
    }
  }
  return ok_;
}

void Generator::resolve_types(StructRNA *srna, PropertyRNA *prop)
{
  // While definitions are being processed the type fields hold the address of a name, not of a
  // record, so they are read as text here. They must not be followed as StructRNA pointers.
  if (prop->type == PROP_POINTER) {
    auto *pprop = reinterpret_cast<PointerPropertyRNA *>(prop);
    resolved_type_[prop] = resolve(reinterpret_cast<const char *>(pprop->type), srna, prop);
  }
  else if (prop->type == PROP_COLLECTION) {
    auto *cprop = reinterpret_cast<CollectionPropertyRNA *>(prop);
    resolved_type_[prop] = resolve(reinterpret_cast<const char *>(cprop->item_type), srna, prop);
  }
}

/* The C type of a struct type's data: its schema struct, or void when it has none. */
std::string Generator::schema_type(StructRNA *srna)
{
  // A forward type has no definition record to ask, so its identifier is used when the schema has
  // a struct of that name.
  if (is_forward(srna)) {
    return SDNA_struct_index(DefRNA.sdna, srna->identifier) >= 0 ? srna->identifier : "void";
  }
  // A null type, or one without a schema struct, yields void, and the generated wrappers then pass
  // plain void pointers.
  StructDefRNA *ds = srna ? rna_find_struct_def(srna) : nullptr;
  return ds && ds->dnaname ? ds->dnaname : "void";
}

/* Accessors by kind of binding. `made` maps a callback slot ("get", "set", ...) to the name of
 * the function written for it. */
void Generator::emit_accessors(std::ostringstream &out, StructRNA * /*srna*/, PropertyRNA *prop,
                               PropertyDefRNA *dp, std::map<std::string, std::string> &made)
{
  // Without a schema binding there is nothing to read or write, so the record keeps only the
  // callbacks its definition gave, and nullptr in the other slots.
  if (!dp || !dp->dnatype || !dp->dnastructname || !dp->dnaname) {
    return;
  }
  const std::string name = property_var_[prop];
  const std::string schema = dp->dnastructname;
  const std::string field = std::string("data->") + dp->dnaname;
  const std::string type = c_type(dp->dnatype);
  const bool editable = (prop->flag & PF_EDITABLE) != 0;
  const bool is_char = strcmp(dp->dnatype, "char") == 0;
  // Plain char may be signed, in which case a stored byte of 200 would read as -56. Getters go
  // through unsigned char, in line with the 0 to 255 that field_range gives for this type.
  const std::string widen = is_char ? "static_cast<unsigned char>(" + field + ")" : field;
  /* Through a pointer of the type's own record: a missing record reads zero, ignores writes. */
  const bool through = dp->dnastructfromname && dp->dnastructfromprop;
  // The expression for the record that holds the field. With a struct A whose member b points to
  // that record, it reads static_cast<A *>(ptr->data)->b; otherwise it is the pointer's own data.
  const std::string record = through ? "static_cast<" + std::string(dp->dnastructfromname) +
                                           " *>(ptr->data)->" + dp->dnastructfromprop
                                     : std::string("ptr->data");
  const std::string data_line = "  " + schema + " *data = static_cast<" + schema + " *>(" +
                                record + ");\n";
  // Yields the early return for a null record, with the neutral value the accessor kind needs. It
  // is empty for direct bindings, so those functions use ptr->data unchecked and must be given a
  // real record.
  auto guard = [&](const std::string &result) {
    return through ? "  if (!data) {\n    return" + result + ";\n  }\n" : std::string();
  };
  // An array getter returns nothing, so the caller's buffer must be filled with zeros; a bare
  // return would leave its old contents looking like values.
  auto guard_values = [&](int count) {
    return through ? "  if (!data) {\n    for (int i = 0; i < " + std::to_string(count) +
                         "; i++) {\n      values[i] = 0;\n    }\n    return;\n  }\n"
                   : std::string();
  };
  // The length of the property and that of the field are independent: a property of 20 booleans
  // may sit on a single integer, with one bit for each index.
  const int len = prop->totarraylength;
  const bool field_array = dp->dnaarraylength > 1;
  // Casting the address of the whole field flattens it, so one running index also reaches the
  // elements of a field with several dimensions.
  auto element = [&](const std::string &index) {
    return "reinterpret_cast<" + type + " *>(&" + field + ")[" + index + "]";
  };

  switch (prop->type) {
    case PROP_BOOLEAN: {
      auto *bprop = reinterpret_cast<BooleanPropertyRNA *>(prop);
      const std::string bit = hex_literal(dp->booleanbit);
      const bool negative = dp->booleannegative != 0;
      if (len == 0) {
        if (!bprop->get) {
          made["get"] = name + "_get";
          out << "static int " << name << "_get(PointerRNA *ptr)\n{\n" << data_line << guard(" 0");
          // With a bit the getter returns 0 or 1, and the negative form swaps them: for bit 0x4
          // the property is true while that bit is clear. Without a bit the field's value is
          // returned as it is.
          if (dp->booleanbit) {
            out << "  return ((" << field << ") & " << bit << ") " << (negative ? "==" : "!=")
                << " 0;\n";
          }
          else {
            out << "  return static_cast<int>(" << widen << ");\n";
          }
          out << "}\n\n";
        }
        // A setter is written only for an editable property that brings none of its own. For one
        // that is not editable the slot then prints as nullptr.
        if (!bprop->set && editable) {
          made["set"] = name + "_set";
          out << "static void " << name << "_set(PointerRNA *ptr, int value)\n{\n" << data_line
              << guard("");
          // Only the named bit is changed, because the other bits of the field may belong to other
          // properties. In the negative form a true value clears the bit and a false value sets
          // it, mirroring the getter.
          if (dp->booleanbit) {
            out << "  if (" << (negative ? "!" : "") << "value) {\n    " << field << " |= " << bit
                << ";\n  }\n  else {\n    " << field << " &= ~" << bit << ";\n  }\n";
          }
          else {
            out << "  " << field << " = static_cast<" << type << ">(value);\n";
          }
          out << "}\n\n";
        }
        break;
      }
      // Two layouts share the code below. An array field holds one element for each index, tested
      // with the same bit; a single field holds all the flags, so the mask moves instead. With bit
      // 0x1, index 3 tests (0x1 << 3), which is 8.
      auto bit_of = [&](const std::string &index) {
        return field_array ? element(index) : "(" + field + ")";
      };
      auto mask_of = [&](const std::string &index) {
        if (field_array) {
          // An empty text means that there is no mask and the whole element is the value; the
          // callers below test for it before printing.
          return dp->booleanbit ? bit : std::string();
        }
        return "(" + (dp->booleanbit ? bit : std::string("1")) + " << " + index + ")";
      };
      if (!bprop->getarray) {
        made["getarray"] = name + "_get";
        out << "static void " << name << "_get(PointerRNA *ptr, int *values)\n{\n" << data_line
            << guard_values(len) << "  for (int i = 0; i < " << len << "; i++) {\n";
        std::string mask = mask_of("i");
        if (mask.empty()) {
          out << "    values[i] = static_cast<int>(" << bit_of("i") << ");\n";
        }
        else {
          out << "    values[i] = (" << bit_of("i") << " & " << mask << ") "
              << (negative ? "==" : "!=") << " 0;\n";
        }
        out << "  }\n}\n\n";
      }
      if (!bprop->setarray && editable) {
        made["setarray"] = name + "_set";
        out << "static void " << name << "_set(PointerRNA *ptr, const int *values)\n{\n"
            << data_line << guard("") << "  for (int i = 0; i < " << len << "; i++) {\n";
        std::string mask = mask_of("i");
        if (mask.empty()) {
          out << "    " << bit_of("i") << " = static_cast<" << type << ">(values[i]);\n";
        }
        else {
          out << "    if (" << (negative ? "!" : "") << "values[i]) {\n      " << bit_of("i")
              << " |= " << mask << ";\n    }\n    else {\n      " << bit_of("i") << " &= ~"
              << mask << ";\n    }\n";
        }
        out << "  }\n}\n\n";
      }
      break;
    }
    case PROP_INT:
    case PROP_FLOAT: {
      const bool is_int = prop->type == PROP_INT;
      const char *value_type = is_int ? "int" : "float";
      std::string min, max;
      bool clamp;
      /* The declared range within what the field holds. */
      double field_min = -DBL_MAX, field_max = DBL_MAX;
      // For a field type without a bound the call leaves the wide defaults in place, so the
      // declared range alone decides.
      field_range(dp->dnatype, &field_min, &field_max);
      if (is_int) {
        auto *iprop = reinterpret_cast<IntPropertyRNA *>(prop);
        // The tighter of the two limits is picked in doubles, because the default of DBL_MAX fits
        // no int; after the comparison the result does. A declared 0 to 100 on a short stays 0 to
        // 100.
        const int lo = int(std::max(double(iprop->hardmin), field_min));
        const int hi = int(std::min(double(iprop->hardmax), field_max));
        // A range that covers the whole value type could not reject anything, so no clamp lines
        // are printed for it.
        clamp = !(lo == INT_MIN && hi == INT_MAX);
        min = int_literal(lo);
        max = int_literal(hi);
      }
      else {
        auto *fprop = reinterpret_cast<FloatPropertyRNA *>(prop);
        const float lo = float(std::max(double(fprop->hardmin), field_min));
        const float hi = float(std::min(double(fprop->hardmax), field_max));
        clamp = !(lo == -FLT_MAX && hi == FLT_MAX);
        min = float_literal(lo);
        max = float_literal(hi);
      }
      // Prints code that changes the named variable in place, so it has to be a writable local;
      // the array setter copies each element first because its input is const.
      auto clamp_lines = [&](const std::string &var, const std::string &indent) {
        if (!clamp) {
          return std::string();
        }
        return indent + "if (" + var + " < " + min + ") {\n" + indent + "  " + var + " = " + min +
               ";\n" + indent + "}\n" + indent + "else if (" + var + " > " + max + ") {\n" +
               indent + "  " + var + " = " + max + ";\n" + indent + "}\n";
      };
      // Which callback counts as given depends on the length: arrays use getarray and setarray,
      // single values get and set.
      bool has_get, has_set;
      if (is_int) {
        auto *iprop = reinterpret_cast<IntPropertyRNA *>(prop);
        has_get = len ? iprop->getarray != nullptr : iprop->get != nullptr;
        has_set = len ? iprop->setarray != nullptr : iprop->set != nullptr;
      }
      else {
        auto *fprop = reinterpret_cast<FloatPropertyRNA *>(prop);
        has_get = len ? fprop->getarray != nullptr : fprop->get != nullptr;
        has_set = len ? fprop->setarray != nullptr : fprop->set != nullptr;
      }
      if (len == 0) {
        if (!has_get) {
          made["get"] = name + "_get";
          // The value is converted, not scaled: a float property over a "char" field holding 200
          // reads 200.0.
          out << "static " << value_type << " " << name << "_get(PointerRNA *ptr)\n{\n"
              << data_line << guard(is_int ? " 0" : " 0.0f") << "  return static_cast<"
              << value_type << ">(" << widen << ");\n}\n\n";
        }
        if (!has_set && editable) {
          made["set"] = name + "_set";
          // Clamping comes before the cast to the field's type, since afterwards a value out of
          // range would already have changed. A float stored in an integer field loses its
          // fraction: 2.7 is stored as 2.
          out << "static void " << name << "_set(PointerRNA *ptr, " << value_type
              << " value)\n{\n" << data_line << guard("") << clamp_lines("value", "  ") << "  " << field
              << " = static_cast<" << type << ">(value);\n}\n\n";
        }
        break;
      }
      const std::string elem_read = is_char ? "static_cast<unsigned char>(" + element("i") + ")"
                                            : element("i");
      if (!has_get) {
        made["getarray"] = name + "_get";
        out << "static void " << name << "_get(PointerRNA *ptr, " << value_type
            << " *values)\n{\n" << data_line << guard_values(len) << "  for (int i = 0; i < " << len
            << "; i++) {\n    values[i] = static_cast<" << value_type << ">(" << elem_read
            << ");\n  }\n}\n\n";
      }
      if (!has_set && editable) {
        made["setarray"] = name + "_set";
        out << "static void " << name << "_set(PointerRNA *ptr, const " << value_type
            << " *values)\n{\n" << data_line << guard("") << "  for (int i = 0; i < " << len
            << "; i++) {\n    " << value_type << " value = values[i];\n"
            << clamp_lines("value", "    ") << "    " << element("i") << " = static_cast<"
            << type << ">(value);\n  }\n}\n\n";
      }
      break;
    }
    case PROP_ENUM: {
      auto *eprop = reinterpret_cast<EnumPropertyRNA *>(prop);
      // The union of the item values marks the bits this property owns when the enum is a set of
      // flags. Items 1, 2 and 4 give 0x7.
      long long mask = 0;
      for (int i = 0; i < eprop->totitem; i++) {
        mask |= eprop->item[i].value;
      }
      if (!eprop->get) {
        made["get"] = name + "_get";
        out << "static int " << name << "_get(PointerRNA *ptr)\n{\n" << data_line << guard(" 0");
        // Bits outside the mask belong to other data in the same field: with mask 0x7, a field
        // holding 0x19 reads as 1.
        if (dp->enumbitflags) {
          out << "  return static_cast<int>(" << widen << ") & " << hex_literal(mask) << ";\n";
        }
        else {
          out << "  return static_cast<int>(" << widen << ");\n";
        }
        out << "}\n\n";
      }
      if (!eprop->set && editable) {
        made["set"] = name + "_set";
        out << "static void " << name << "_set(PointerRNA *ptr, int value)\n{\n" << data_line
            << guard("");
        // The owned bits are cleared before the new value is added, which keeps the rest: 0x19
        // with mask 0x7 and new value 4 becomes 0x18, then 0x1c. Without the flag form the whole
        // field is replaced by the value given.
        if (dp->enumbitflags) {
          out << "  " << field << " &= ~" << hex_literal(mask) << ";\n  " << field
              << " |= value;\n";
        }
        else {
          out << "  " << field << " = static_cast<" << type << ">(value);\n";
        }
        out << "}\n\n";
      }
      break;
    }
    case PROP_STRING: {
      auto *sprop = reinterpret_cast<StringPropertyRNA *>(prop);
      // Only text stored inside the record is handled. A string behind a pointer has no size known
      // here, so such a property must bring its own callbacks.
      if (!field_array) {
        break;
      }
      // Left as an expression for the compiler of the generated source, so the bound follows the
      // real declaration of the field.
      const std::string size = "sizeof(" + field + ")";
      if (!sprop->get) {
        made["get"] = name + "_get";
        out << "static void " << name << "_get(PointerRNA *ptr, char *value)\n{\n" << data_line
            << (through ? "  if (!data) {\n    value[0] = '\\0';\n    return;\n  }\n" : "")
            << "  QVI_str_copy_bounded(value, " << field << ", " << size << ");\n}\n\n";
      }
      // The bound is one less than the field's size, which leaves the last byte for the
      // terminator.
      if (!sprop->length) {
        made["length"] = name + "_length";
        out << "static int " << name << "_length(PointerRNA *ptr)\n{\n" << data_line
            << guard(" 0") << "  return static_cast<int>(QVI_str_length_bounded(" << field << ", " << size
            << " - 1));\n}\n\n";
      }
      if (!sprop->set && editable) {
        made["set"] = name + "_set";
        // A declared maximum applies only when it is smaller than the field: 32 on a field of 64
        // bytes gives 32, while 0 or 100 gives the field's own size. The copy therefore cannot run
        // past the field.
        std::string limit = (sprop->maxlength > 0 && sprop->maxlength < dp->dnaarraylength)
                                ? std::to_string(sprop->maxlength)
                                : size;
        /* Cut between characters: a cut inside one leaves text no reader can decode. */
        out << "static void " << name << "_set(PointerRNA *ptr, const char *value)\n{\n"
            << data_line << guard("") << "  QVI_str_copy_bounded(" << field << ", value, " << limit
            << ");\n  QVI_str_utf8_cut(" << field << ", std::strlen(" << field << "));\n}\n\n";
      }
      break;
    }
    case PROP_POINTER: {
      auto *pprop = reinterpret_cast<PointerPropertyRNA *>(prop);
      StructRNA *target = resolved_type_[prop];
      // A struct held by value is handed out by its address, a pointer field by its content. The
      // embedded kind gets no setter, because there is no pointer to replace.
      const bool embedded = dp->dnapointerlevel == 0;
      if (!pprop->get) {
        made["get"] = name + "_get";
        out << "static PointerRNA " << name << "_get(PointerRNA *ptr)\n{\n" << data_line
            << guard(" PointerRNA{nullptr, nullptr, nullptr}")
            << "  return rna_pointer_derive_child(ptr, " << struct_ref(target) << ", "
            << (embedded ? "&" + field : field) << ");\n}\n\n";
      }
      if (!pprop->set && editable && !embedded) {
        made["set"] = name + "_set";
        out << "static void " << name << "_set(PointerRNA *ptr, PointerRNA value)\n{\n"
            << data_line << guard("");
        // A pointer to the record's own owner is ignored silently, and the old value stays.
        if (prop->flag & PF_NOT_SELF) {
          out << "  if (value.data && value.data == ptr->owner_id) {\n    return;\n  }\n";
        }
        // The user count moves from the old target to the new one. This must be printed before the
        // assignment, because the decrement still reads the old pointer from the field. Either
        // side may be null and is then skipped.
        if (prop->flag & PF_COUNTS_USERS) {
          out << "  if (" << field << ") {\n    QKE_id_user_decrement(reinterpret_cast<ID *>("
              << field << "));\n  }\n  if (value.data) {\n    QKE_id_user_increment(static_cast<ID *>(value.data));\n  }\n";
        }
        out << "  " << field << " = static_cast<" << type << " *>(value.data);\n}\n\n";
      }
      break;
    }
    case PROP_COLLECTION: {
      auto *cprop = reinterpret_cast<CollectionPropertyRNA *>(prop);
      StructRNA *item = resolved_type_[prop];
      const char *next = callback_name(cprop->next);
      const char *get = callback_name(cprop->get);
      // The kind of container is known only by the name of the step callback. A collection with a
      // step function of its own gets no generated functions and must supply all it needs.
      const bool list = next && strcmp(next, "rna_iterator_listbase_next") == 0;
      const bool array = next && strcmp(next, "rna_iterator_array_next") == 0;
      if (!list && !array) {
        break;
      }
      const bool deref = get && strcmp(get, "rna_iterator_array_dereference_get") == 0;
      // The wrapper turns the raw item address from the internal iterator into a typed pointer
      // whose parent is the collection's owner. A list has one fixed getter; an array uses the one
      // its definition named.
      const std::string inner = list ? "rna_iterator_listbase_get" : get ? get : "";
      made["get"] = name + "_get";
      out << "static PointerRNA " << name << "_get(CollectionIterator *iter)\n{\n"
          << "  return rna_pointer_derive_child(&iter->parent, " << struct_ref(item) << ", "
          << inner << "(iter));\n}\n\n";
      std::string count;
      const bool fixed = dp->dnalengthfixed > 0;
      // The length of an array is either a number known now or the name of a count field in the
      // same record, printed as an expression so that it is read anew at each call.
      if (array) {
        count = fixed ? std::to_string(dp->dnalengthfixed)
                      : std::string("data->") + (dp->dnalengthname ? dp->dnalengthname : "");
      }
      /* An array of addresses steps by an address, whichever get reads its items. */
      const bool addresses = deref || dp->dnapointerlevel >= 2 || (dp->dnapointerlevel == 1 && fixed);
      // The step between items: a field T *items is an array of structs and steps by sizeof(T),
      // while T **items and T *items[8] are arrays of addresses and step by the size of a pointer.
      // A wrong size would send the iterator into the middle of an item.
      const std::string itemsize = addresses ? "sizeof(void *)" : "sizeof(" + type + ")";
      const std::string skip = dp->skip ? dp->skip : "nullptr";
      if (!cprop->begin) {
        made["begin"] = name + "_begin";
        // The iterator is zeroed before the check for a missing record, so that early return
        // leaves valid at 0 and the collection reads as empty. Parent and property are set before
        // the first item is fetched, because the getter derives from the parent.
        out << "static void " << name << "_begin(CollectionIterator *iter, PointerRNA *ptr)\n{\n"
            << "  memset(iter, 0, sizeof(*iter));\n  iter->parent = *ptr;\n  iter->prop = "
            << prop_ref(prop) << ";\n" << data_line << guard("");
        if (list) {
          out << "  rna_iterator_listbase_start(iter, &" << field << ", " << skip << ");\n";
        }
        else {
          out << "  rna_iterator_array_start(iter, " << field << ", " << itemsize << ", "
              << count << ", 0, " << skip << ");\n";
        }
        // The current item is fetched only while the iterator is valid; past the end, iter->ptr
        // must not be used.
        out << "  if (iter->valid) {\n    iter->ptr = " << name << "_get(iter);\n  }\n}\n\n";
      }
      // Written even when the definition has its own begin, so that begin must start the same kind
      // of internal iterator as this step expects.
      made["next"] = name + "_next";
      out << "static void " << name << "_next(CollectionIterator *iter)\n{\n  "
          << (list ? "rna_iterator_listbase_next" : "rna_iterator_array_next")
          << "(iter);\n  if (iter->valid) {\n    iter->ptr = " << name
          << "_get(iter);\n  }\n}\n\n";
      /* With a skip callback the count field also counts skipped items: the length is counted
       * by iterating instead. */
      if (array && !cprop->length && !dp->skip) {
        made["length"] = name + "_length";
        out << "static int " << name << "_length(PointerRNA *ptr)\n{\n" << data_line << guard(" 0");
        // A fixed array is part of the record and has its full length. A count read from the
        // record is trusted only when the array pointer is set; a null array has length 0 whatever
        // the count says.
        if (fixed) {
          out << "  (void)data;\n  return " << count << ";\n}\n\n";
        }
        else {
          out << "  return " << field << " ? " << count << " : 0;\n}\n\n";
        }
      }
      if (!cprop->lookupint) {
        made["lookupint"] = name + "_lookup_int";
        out << "static PointerRNA " << name << "_lookup_int(PointerRNA *ptr, int index)\n{\n";
        // A list has no direct access, and with a skip callback the position in memory is not the
        // index, so the items are stepped through: index 2 takes two steps. The iterator is ended
        // on both outcomes, and an index past the end gives the empty pointer.
        if (list || dp->skip) {
          const char *begin = cprop->begin ? callback_name(cprop->begin) : nullptr;
          out << "  PointerRNA result = {nullptr, nullptr, nullptr};\n  if (index < 0) {\n"
              << "    return result;\n  }\n  CollectionIterator iter;\n  "
              << (begin ? std::string(begin) : name + "_begin")
              << "(&iter, ptr);\n  for (; iter.valid && index > 0; index--) {\n    "
              << name << "_next(&iter);\n  }\n  if (iter.valid) {\n    result = iter.ptr;\n"
              << "  }\n  " << (list ? "rna_iterator_listbase_end" : "rna_iterator_array_end")
              << "(&iter);\n  return result;\n}\n\n";
        }
        else {
          // Plain arrays are indexed directly after the bounds check. A fixed array cannot itself
          // be null, so ptr->data is tested in its place. In an array of addresses the element is
          // already the item's address; otherwise the address of the element is taken.
          out << data_line << guard(" PointerRNA{nullptr, nullptr, nullptr}") << "  if (!" << (fixed ? "ptr->data" : field) << " || index < 0 || index >= "
              << count << ") {\n    return PointerRNA{nullptr, nullptr, nullptr};\n  }\n"
              << "  return rna_pointer_derive_child(ptr, " << struct_ref(item) << ", "
              << (deref ? field + "[index]" : "&" + field + "[index]") << ");\n}\n\n";
        }
      }
      break;
    }
  }
}

// Prints the tables a record points at, then the record itself as a positional initializer. The
// order of the values must match the member order of the record types exactly; a member added or
// moved there needs the same change here. Also used for method parameters, which come with a null
// dp and an empty made.
void Generator::emit_property(std::ostringstream &out, StructRNA *srna, PropertyRNA *prop,
                              PropertyDefRNA *dp, std::map<std::string, std::string> &made)
{
  const std::string name = property_var_[prop];
  // The order of choice for a slot: the callback named in the definition, then the function
  // emit_accessors wrote, then nullptr.
  auto fn = [&](const char *slot, const char *given) -> std::string {
    if (given) {
      return given;
    }
    auto it = made.find(slot);
    return it == made.end() ? "nullptr" : it->second;
  };

  /* Defaults and items the record points at. */
  std::string defaultarray = "nullptr";
  if ((prop->type == PROP_BOOLEAN || prop->type == PROP_INT || prop->type == PROP_FLOAT) &&
      prop->totarraylength > 0) {
    std::ostringstream values;
    // Set again for each element but with the same result, since it depends only on the array
    // pointer. Without a default array the collected zeros are dropped and the record points to
    // nullptr.
    bool have = false;
    for (int i = 0; i < prop->totarraylength; i++) {
      if (i) {
        values << ", ";
      }
      if (prop->type == PROP_FLOAT) {
        auto *fprop = reinterpret_cast<FloatPropertyRNA *>(prop);
        have = fprop->defaultarray != nullptr;
        values << (have ? float_literal(fprop->defaultarray[i]) : "0.0f");
      }
      else {
        const int *array = prop->type == PROP_INT
                               ? reinterpret_cast<IntPropertyRNA *>(prop)->defaultarray
                               : reinterpret_cast<BooleanPropertyRNA *>(prop)->defaultarray;
        have = array != nullptr;
        values << (have ? int_literal(array[i]) : "0");
      }
    }
    if (have) {
      defaultarray = name + "_default";
      out << "static const " << (prop->type == PROP_FLOAT ? "float" : "int") << " " << defaultarray
          << "[" << prop->totarraylength << "] = {" << values.str() << "};\n\n";
    }
  }
  std::string items = "nullptr";
  if (prop->type == PROP_ENUM) {
    auto *eprop = reinterpret_cast<EnumPropertyRNA *>(prop);
    if (eprop->item) {
      items = name + "_items";
      // One entry more than the item count, for the closing item with a null identifier that ends
      // such lists.
      out << "static const EnumPropertyItem " << items << "[" << eprop->totitem + 1 << "] = {\n";
      for (int i = 0; i < eprop->totitem; i++) {
        const EnumPropertyItem &item = eprop->item[i];
        out << "    {" << item.value << ", " << quoted(item.identifier) << ", " << item.icon
            << ", " << quoted(item.name) << ", " << quoted(item.description) << "},\n";
      }
      out << "    {0, nullptr, 0, nullptr, nullptr},\n};\n\n";
    }
  }

  /* Raw access reads the item's own record: not for fields behind a pointer. */
  int rawoffset_known = (prop->flag & PF_RAW_ITEM) && dp && dp->dnatype && dp->dnastructname &&
                        !dp->dnastructfromprop;
  // Printed as an offsetof expression, so the compiler of the generated source computes it from
  // the real struct layout.
  std::string rawoffset = rawoffset_known ? "static_cast<int>(offsetof(" +
                                                std::string(dp->dnastructname) + ", " +
                                                dp->dnaname + "))"
                                          : "0";
  int rawtype = prop->rawtype;
  int flag = prop->flag;
  // Changes local copies only: the printed record loses the raw flag and the raw type together, so
  // that a reader does not take the offset 0 for a real position.
  if ((flag & PF_RAW_ITEM) && !rawoffset_known) {
    flag &= ~PF_RAW_ITEM;
    rawtype = PROP_RAW_UNSET;
  }

  // The cast by way of void (*)(void) printed below lets an update function with a different
  // parameter list sit in the one slot type. The caller has to know the true signature.
  const char *update = callback_name(prop->update);
  out << record_type(prop->type) << " " << name << " = {\n    {" << prop_ref(prop->next) << ", "
      << prop_ref(prop->prev) << ", -1, " << quoted(prop->identifier) << ", " << hex_literal(flag)
      << ", " << quoted(prop->name) << ", " << quoted(prop->description) << ", " << prop->icon
      << ", " << prop->type << ", " << prop->subtype << ", "
      << fn("getlength", callback_name(prop->getlength)) << ", " << prop->arraydimension << ", {"
      << prop->arraylength[0] << ", " << prop->arraylength[1] << ", " << prop->arraylength[2]
      << "}, " << prop->totarraylength << ", "
      << (update ? "reinterpret_cast<UpdateFunc>(reinterpret_cast<void (*)(void)>(" +
                        std::string(update) + "))"
                  : "nullptr")
      << ", " << hex_literal(prop->noteflag) << ", "
      << fn("editable", callback_name(prop->editable)) << ", "
      << fn("itemeditable", callback_name(prop->itemeditable)) << ", " << rawoffset << ", "
      << rawtype << ", " << struct_ref(prop->srna ? by_name_[reinterpret_cast<const char *>(prop->srna)] : nullptr)
      << "},\n    ";
  // The members that follow the common part, in the order of each kind's own record type.
  // Functions of the form fn(slot, given) fill the callback positions.
  switch (prop->type) {
    case PROP_BOOLEAN: {
      auto *bprop = reinterpret_cast<BooleanPropertyRNA *>(prop);
      out << fn("get", callback_name(bprop->get)) << ", " << fn("set", callback_name(bprop->set))
          << ", " << fn("getarray", callback_name(bprop->getarray)) << ", "
          << fn("setarray", callback_name(bprop->setarray)) << ", " << bprop->defaultvalue << ", "
          << defaultarray;
      break;
    }
    case PROP_INT: {
      auto *iprop = reinterpret_cast<IntPropertyRNA *>(prop);
      out << fn("get", callback_name(iprop->get)) << ", " << fn("set", callback_name(iprop->set))
          << ", " << fn("getarray", callback_name(iprop->getarray)) << ", "
          << fn("setarray", callback_name(iprop->setarray)) << ", "
          << fn("range", callback_name(iprop->range)) << ", " << int_literal(iprop->softmin)
          << ", " << int_literal(iprop->softmax) << ", " << int_literal(iprop->hardmin) << ", "
          << int_literal(iprop->hardmax) << ", " << iprop->step << ", "
          << int_literal(iprop->defaultvalue) << ", " << defaultarray;
      break;
    }
    case PROP_FLOAT: {
      auto *fprop = reinterpret_cast<FloatPropertyRNA *>(prop);
      out << fn("get", callback_name(fprop->get)) << ", " << fn("set", callback_name(fprop->set))
          << ", " << fn("getarray", callback_name(fprop->getarray)) << ", "
          << fn("setarray", callback_name(fprop->setarray)) << ", "
          << fn("range", callback_name(fprop->range)) << ", " << float_literal(fprop->softmin)
          << ", " << float_literal(fprop->softmax) << ", " << float_literal(fprop->hardmin)
          << ", " << float_literal(fprop->hardmax) << ", " << float_literal(fprop->step) << ", "
          << fprop->precision << ", " << float_literal(fprop->defaultvalue) << ", "
          << defaultarray;
      break;
    }
    case PROP_STRING: {
      auto *sprop = reinterpret_cast<StringPropertyRNA *>(prop);
      out << fn("get", callback_name(sprop->get)) << ", "
          << fn("length", callback_name(sprop->length)) << ", "
          << fn("set", callback_name(sprop->set)) << ", " << sprop->maxlength << ", "
          << quoted(sprop->defaultvalue ? sprop->defaultvalue : "");
      break;
    }
    case PROP_ENUM: {
      auto *eprop = reinterpret_cast<EnumPropertyRNA *>(prop);
      out << fn("get", callback_name(eprop->get)) << ", " << fn("set", callback_name(eprop->set))
          << ", " << fn("itemf", callback_name(eprop->itemf)) << ", " << items << ", "
          << eprop->totitem << ", " << eprop->defaultvalue;
      break;
    }
    case PROP_POINTER: {
      auto *pprop = reinterpret_cast<PointerPropertyRNA *>(prop);
      out << fn("get", callback_name(pprop->get)) << ", " << fn("set", callback_name(pprop->set))
          << ", " << fn("typef", callback_name(pprop->typef)) << ", "
          << struct_ref(resolved_type_[prop]);
      break;
    }
    case PROP_COLLECTION: {
      auto *cprop = reinterpret_cast<CollectionPropertyRNA *>(prop);
      const char *next = callback_name(cprop->next);
      const char *get = callback_name(cprop->get);
      /* The internal iterators' steps and getters are wrapped by the generated ones. */
      if (made.count("next")) {
        // The helper fn prefers a given callback, so the given one is cleared to let the generated
        // wrapper win. The bare iterator step would advance without refreshing iter->ptr.
        next = nullptr;
      }
      if (made.count("get")) {
        get = nullptr;
      }
      out << fn("begin", callback_name(cprop->begin)) << ", " << fn("next", next) << ", "
          << fn("end", callback_name(cprop->end)) << ", " << fn("get", get) << ", "
          << fn("length", callback_name(cprop->length)) << ", "
          << fn("lookupint", callback_name(cprop->lookupint)) << ", "
          << fn("lookupstring", callback_name(cprop->lookupstring)) << ", "
          << struct_ref(resolved_type_[prop]);
      break;
    }
  }
  out << "};\n\n";
  (void)srna;
}

/* Parameters of generated call wrappers: results other than the returned one are passed as
 * the address of their slot, arguments by value, except what only lives in the slot (fixed
 * arrays, texts held by value, whole pointer records and lists), which is passed by address. */
static bool parameter_value_array(const PropertyRNA *parm)
{
  // The kinds whose arrays have a C element type of their own; arrays of other kinds are passed as
  // void pointers.
  return parm->type == PROP_BOOLEAN || parm->type == PROP_INT || parm->type == PROP_FLOAT;
}

// Tells whether a result can come back as the C return value. Arrays, texts held by value and
// lists exist only in the parameter slot, so the called function must fill them there through an
// argument.
static bool parameter_returnable(const PropertyRNA *parm)
{
  if (parm->totarraylength > 0 || (parm->flag & PF_DYNAMIC_LENGTH)) {
    return false;
  }
  if (parm->type == PROP_STRING) {
    return !(parm->flag & PF_BY_VALUE);
  }
  return parm->type != PROP_COLLECTION;
}

// Avoids a blank after a star: "float" and "x" give "float x", "const char *" and "x" give "const
// char *x".
static std::string declared(const std::string &type, const std::string &name)
{
  return type + (type.back() == '*' ? "" : " ") + name;
}

// Prints the parameter records, then a wrapper that unpacks the packed parameter block and calls
// the C function, then the method's record. The argument order built here is the signature that
// function must have: owner ID, data, context, reports, then the parameters in list order.
void Generator::emit_method(std::ostringstream &out, StructRNA *srna, StructDefRNA * /*ds*/,
                            MethodDefRNA *df)
{
  MethodRNA *method = df->method;
  const std::string var = method_var_[method];
  const std::string prefix = var.substr(0, var.size() - std::string("_func").size());
  for (PropertyRNA *parm = static_cast<PropertyRNA *>(method->cont.properties.first); parm;
       parm = parm->next) {
    std::map<std::string, std::string> made;
    emit_property(out, srna, parm, nullptr, made);
  }

  std::string wrapper = "nullptr";
  // A method defined without a C function gets no wrapper, and its call slot prints as nullptr.
  if (df->call) {
    wrapper = prefix + "_call";
    PropertyRNA *ret = method->c_ret;
    // A result that cannot be returned by value is treated like any other parameter below, and so
    // is passed at its place in the list.
    const bool returned = ret && parameter_returnable(ret);
    std::ostringstream body;
    std::vector<std::string> args;
    bool use_ptr = false;
    // Booleans, ints and enums all travel as int. A pointer is passed as the schema struct it
    // stands for, unless the definition asks for the whole PointerRNA.
    auto scalar_type = [&](PropertyRNA *parm) -> std::string {
      switch (parm->type) {
        case PROP_FLOAT:
          return "float";
        case PROP_STRING:
          return "const char *";
        case PROP_POINTER:
          if (parm->flag & PF_PASS_POINTER_RECORD) {
            return "PointerRNA";
          }
          return schema_type(resolved_type_[parm]) + " *";
      }
      return "int";
    };
    if (method->flag & MF_USE_OWNER_ID) {
      args.push_back("ptr->owner_id");
      use_ptr = true;
    }
    // A static method has no record to work on, so neither the data line nor the argument is
    // printed.
    if (!(method->flag & MF_STATIC)) {
      const std::string type = schema_type(srna);
      body << "  " << type << " *data = static_cast<" << type << " *>(ptr->data);\n";
      args.push_back("data");
      use_ptr = true;
    }
    if (method->flag & MF_USE_CONTEXT) {
      args.push_back("C");
    }
    if (method->flag & MF_USE_REPORTS) {
      args.push_back("reports");
    }
    const bool use_parms = method->cont.properties.first != nullptr;
    if (use_parms) {
      // The slot pointer walks through the parameter block in step with the parameter list; the
      // block must have been laid out in that same order.
      body << "  char *slot = static_cast<char *>(parms->data);\n";
    }
    for (PropertyRNA *parm = static_cast<PropertyRNA *>(method->cont.properties.first); parm;
         parm = parm->next) {
      const std::string local = std::string("parm_") + parm->identifier;
      const std::string record = "&" + property_var_[parm] + ".property";
      const bool output = (parm->flag & PF_OUTPUT) != 0;
      const std::string elem = parameter_value_array(parm) ? scalar_type(parm) : "void";
      // The place of the result is remembered here, because slot will have moved on by the time
      // the call has been made.
      if (parm == ret && returned) {
        body << "  char *" << local << " = slot;\n";
      }
      else if (parm->flag & PF_DYNAMIC_LENGTH) {
        // A parameter of variable length takes two values in its slot, the array pointer and then
        // an int count. An output gets the addresses of both so that the function can set them; an
        // input gets copies.
        const std::string count = "slot + rna_parameter_value_size(" + record + ")";
        if (output) {
          body << "  " << elem << " **" << local << " = reinterpret_cast<" << elem
               << " **>(slot);\n  int *" << local << "_len = reinterpret_cast<int *>(" << count
               << ");\n";
        }
        else {
          body << "  " << elem << " *" << local << ";\n  memcpy(&" << local << ", slot, sizeof("
               << local << "));\n  int " << local << "_len;\n  memcpy(&" << local << "_len, "
               << count << ", sizeof(int));\n";
        }
        args.push_back(local);
        args.push_back(local + "_len");
      }
      else if (parm->totarraylength > 0) {
        // The elements lie in the slot itself, so the function works on the block directly, for
        // input and output alike.
        body << "  " << elem << " *" << local << " = reinterpret_cast<" << elem
             << " *>(slot);\n";
        args.push_back(local);
      }
      else if (parm->type == PROP_STRING && (parm->flag & PF_BY_VALUE)) {
        body << "  char *" << local << " = slot;\n";
        args.push_back(local);
      }
      else if (parm->type == PROP_COLLECTION ||
               (parm->type == PROP_POINTER && (parm->flag & PF_PASS_POINTER_RECORD))) {
        const std::string type = parm->type == PROP_COLLECTION ? "ListBase" : "PointerRNA";
        body << "  " << type << " *" << local << " = reinterpret_cast<" << type
             << " *>(slot);\n";
        args.push_back(local);
      }
      else if (output) {
        const std::string type = scalar_type(parm) + " *";
        body << "  " << declared(type, local) << " = reinterpret_cast<" << type << ">(slot);\n";
        args.push_back(local);
      }
      else {
        // Copied out with memcpy, which does not depend on the slot being aligned for the type.
        body << "  " << declared(scalar_type(parm), local) << ";\n  memcpy(&" << local
             << ", slot, sizeof(" << local << "));\n";
        args.push_back(local);
      }
      // The step is printed for results and arguments alike, since each one takes up room; leaving
      // one out would shift all later parameters. After the last there is nothing left to reach.
      if (parm->next) {
        body << "  slot += rna_parameter_slot_size(" << record << ");\n";
      }
    }
    body << "  ";
    if (returned) {
      body << declared(scalar_type(ret), "result") << " = ";
    }
    body << df->call << "(";
    for (size_t i = 0; i < args.size(); i++) {
      body << (i ? ", " : "") << args[i];
    }
    body << ");\n";
    if (returned) {
      body << "  memcpy(parm_" << ret->identifier << ", &result, sizeof(result));\n";
    }
    // Names are printed only for the parameters the body uses, which keeps the generated source
    // free of unused-parameter warnings while the signature stays the same for all wrappers.
    out << "static void " << wrapper << "(bContext *"
        << ((method->flag & MF_USE_CONTEXT) ? "C" : "") << ", ReportList *"
        << ((method->flag & MF_USE_REPORTS) ? "reports" : "") << ", PointerRNA *"
        << (use_ptr ? "ptr" : "") << ", MethodParameterList *" << (use_parms ? "parms" : "")
        << ")\n{\n" << body.str() << "}\n\n";
  }

  PropertyRNA *first = static_cast<PropertyRNA *>(method->cont.properties.first);
  PropertyRNA *last = static_cast<PropertyRNA *>(method->cont.properties.last);
  out << "MethodRNA " << var << " = {\n    {" << method_ref(static_cast<MethodRNA *>(method->cont.next))
      << ", " << method_ref(static_cast<MethodRNA *>(method->cont.prev)) << ", nullptr, {"
      << prop_ref(first) << ", " << prop_ref(last) << "}},\n    " << quoted(method->identifier)
      << ", " << hex_literal(method->flag) << ", " << quoted(method->description) << ", "
      << wrapper << ", " << prop_ref(method->c_ret) << "};\n\n";
}

void Generator::emit_struct(std::ostringstream &out, StructRNA *srna)
{
  // The neighbours come from chain_, not from the definition list, so the printed links follow
  // identifier order. The type must be in chain_; generate() ensures this by skipping files whose
  // records are elsewhere.
  auto position = std::find(chain_.begin(), chain_.end(), srna);
  StructRNA *next = position + 1 != chain_.end() ? *(position + 1) : nullptr;
  StructRNA *prev = position != chain_.begin() ? *(position - 1) : nullptr;
  PropertyRNA *first = static_cast<PropertyRNA *>(srna->cont.properties.first);
  PropertyRNA *last = static_cast<PropertyRNA *>(srna->cont.properties.last);
  out << "StructRNA RNA_" << srna->identifier << " = {\n    {" << struct_ref(next) << ", "
      << struct_ref(prev) << ", nullptr, {" << prop_ref(first) << ", " << prop_ref(last)
      << "}},\n    nullptr, nullptr, " << quoted(srna->identifier) << ", "
      << hex_literal(srna->flag) << ", " << quoted(srna->name) << ", "
      << quoted(srna->description) << ", " << srna->icon << ",\n    "
      << prop_ref(srna->nameproperty) << ", " << prop_ref(srna->iteratorproperty) << ", "
      << struct_ref(srna->base) << ", " << struct_ref(srna->nested) << ",\n    "
      << (srna->refine ? callback_name(srna->refine) : "nullptr") << ", "
      << (srna->path ? callback_name(srna->path) : "nullptr") << ", "
      << (srna->reg ? callback_name(srna->reg) : "nullptr") << ", "
      << (srna->unreg ? callback_name(srna->unreg) : "nullptr") << ", "
      << (srna->idproperties ? callback_name(srna->idproperties) : "nullptr")
      << ",\n    {" << method_ref(static_cast<MethodRNA *>(srna->functions.first)) << ", "
      << method_ref(static_cast<MethodRNA *>(srna->functions.last)) << "}};\n\n";
}

// Builds the whole text of one generated file. The define file itself is included with RNA_RUNTIME
// defined, so the callbacks it holds are compiled in the same unit as the records that name them.
// The name must equal the one stored with the definitions, directory included.
std::string Generator::source(const std::string &filename, const Options &options)
{
  std::ostringstream out;
  out << "/* Generated by qv_makerna from " << base_name(filename)
      << ": edit the define file instead. */\n"
      << "#include <cfloat>\n#include <climits>\n#include <cstddef>\n#include <cstring>\n\n"
      << "#include \"rna_internal.h\"\n#include \"rna_prototypes_gen.h\"\n\n"
      << "#include \"QKE_id.h\"\n#include \"QVI_string.h\"\n\n";
  for (const std::string &header : options.schema_headers) {
    out << "#include \"" << base_name(header) << "\"\n";
  }
  out << "\n#define RNA_RUNTIME\n#include \"" << base_name(filename) << "\"\n\n";
  for (StructDefRNA *ds = static_cast<StructDefRNA *>(DefRNA.structs.first); ds; ds = ds->next) {
    if (!ds->filename || filename != ds->filename) {
      continue;
    }
    StructRNA *srna = ds->srna;
    out << "/* " << srna->identifier << " */\n\n";
    for (PropertyRNA *prop = static_cast<PropertyRNA *>(srna->cont.properties.first); prop;
         prop = prop->next) {
      // The definition record is found by address, because the property list has been sorted since
      // and the two lists no longer run in parallel. When none is found, no accessors are written.
      PropertyDefRNA *dp = nullptr;
      for (PropertyDefRNA *d = static_cast<PropertyDefRNA *>(ds->cont_properties.first); d;
           d = d->next) {
        if (d->prop == prop) {
          dp = d;
          break;
        }
      }
      // Fresh for each property, so that an accessor written for one cannot fill a slot of the
      // next.
      std::map<std::string, std::string> made;
      emit_accessors(out, srna, prop, dp, made);
      emit_property(out, srna, prop, dp, made);
    }
    for (MethodDefRNA *df = static_cast<MethodDefRNA *>(ds->functions.first); df; df = df->next) {
      emit_method(out, srna, ds, df);
    }
    emit_struct(out, srna);
  }
  return out.str();
}

std::string Generator::prototypes()
{
  std::ostringstream out;
  out << "/* Generated by qv_makerna: every static data-access record. */\n#pragma once\n\n"
      << "#include \"rna_internal_types.h\"\n\n";
  // Covers types printed elsewhere too, because the records of this run may refer to them.
  for (StructRNA *srna : sorted_) {
    out << "extern StructRNA RNA_" << srna->identifier << ";\n";
  }
  // A weak symbol that nothing defines links as a null address, so a reference to a forward type
  // is null in a program without it and valid in one that has it.
  for (const auto &fwd : forward_) {
    out << "extern StructRNA RNA_" << fwd.first << " __attribute__((weak));\n";
  }
  out << "\n";
  for (StructRNA *srna : sorted_) {
    for (PropertyRNA *prop = static_cast<PropertyRNA *>(srna->cont.properties.first); prop;
         prop = prop->next) {
      out << "extern " << record_type(prop->type) << " " << property_var_[prop] << ";\n";
    }
    for (MethodRNA *method = static_cast<MethodRNA *>(srna->functions.first); method;
         method = static_cast<MethodRNA *>(method->cont.next)) {
      out << "extern MethodRNA " << method_var_[method] << ";\n";
      for (PropertyRNA *parm = static_cast<PropertyRNA *>(method->cont.properties.first); parm;
           parm = parm->next) {
        out << "extern " << record_type(parm->type) << " " << property_var_[parm] << ";\n";
      }
    }
  }
  return out.str();
}

// Only the two ends of the chain are named; the records between them are reached through the links
// emit_struct printed. With no records both ends are null.
std::string Generator::root_source()
{
  std::ostringstream out;
  out << "/* Generated by qv_makerna: the root list, in identifier order. */\n"
      << "#include \"rna_internal.h\"\n#include \"rna_prototypes_gen.h\"\n\n"
      << "QuorvixRNA QUORVIX_RNA = {{"
      << (chain_.empty() ? "nullptr" : struct_ref(chain_.front())) << ", "
      << (chain_.empty() ? "nullptr" : struct_ref(chain_.back())) << "}};\n";
  return out.str();
}

// The counterpart of root_source() for a module that adds its records to an existing root at run
// time. With an empty chain the function is still written, with an empty body, so that its caller
// links.
std::string Generator::registration_source(const std::string &function)
{
  std::ostringstream out;
  out << "/* Generated by qv_makerna: links this module's records into the data-access root. */\n"
      << "#include \"rna_internal.h\"\n#include \"rna_prototypes_gen.h\"\n\n"
      << "void " << function << "(void)\n{\n";
  if (!chain_.empty()) {
    out << "  RNA_struct_chain_register(" << struct_ref(chain_.front()) << ", "
        << struct_ref(chain_.back()) << ");\n";
  }
  out << "}\n";
  return out.str();
}

/* Writes text to path unless the file already holds it, so that dependents stay built. */
bool write_if_changed(const std::string &path, const std::string &text)
{
  // Both files are opened in binary mode so that the comparison sees the exact bytes. A file that
  // cannot be read counts as different and is written.
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::ostringstream current;
    current << in.rdbuf();
    if (current.str() == text) {
      return true;
    }
  }
  std::ofstream outfile(path, std::ios::binary | std::ios::trunc);
  outfile << text;
  // Closed before the test, because a failed write may show only when the buffer is flushed; the
  // one check then covers opening, writing and closing.
  outfile.close();
  if (!outfile) {
    fprintf(stderr, "qv_makerna: %s: %s\n", path.c_str(), strerror(errno));
    return false;
  }
  return true;
}

} // namespace

// Runs the definitions, checks them and writes the outputs; returns 0 on success and 1 on any
// failure. After an error in the definitions nothing is written, so earlier outputs stay. A failed
// write does not stop the others but still makes the result 1.
int generate(SDNA *schema, const Options &options)
{
  QuorvixRNA *root = RNA_preprocess_begin(schema);
  RNA_define_verify_sdna(1);
  // All define files run even when a single output is asked for, because types refer to each other
  // across files and the sorted chain needs them all.
  for (const DefineFile &file : define_files()) {
    DefRNA.current_file = file.filename;
    file.define(root);
  }
  DefRNA.current_file = nullptr;
  int status = RNA_define_error_get() ? 1 : 0;

  Generator generator(root);
  // Called even when a definition has already failed, so that its messages appear in the same run.
  if (!generator.prepare()) {
    status = 1;
  }
  if (status == 0) {
    const std::string dir = options.outdir + "/";
    for (const DefineFile &file : define_files()) {
      // The filter limits only the per-file sources; the prototypes header is written in either
      // case, from all the types.
      if (file.records_elsewhere ||
          (!options.only.empty() && base_name(options.only) != file.filename)) {
        continue;
      }
      if (!write_if_changed(dir + gen_name(file.filename),
                            generator.source(file.filename, options))) {
        status = 1;
      }
    }
    if (!write_if_changed(dir + "rna_prototypes_gen.h", generator.prototypes())) {
      status = 1;
    }
    // A module writes its registration function in place of the root. The root is left out as well
    // when only one file is requested.
    if (!options.registration.empty()) {
      if (!write_if_changed(dir + "rna_register_gen.cc",
                            generator.registration_source(options.registration))) {
        status = 1;
      }
    }
    else if (options.only.empty() &&
             !write_if_changed(dir + "rna_root_gen.cc", generator.root_source())) {
      status = 1;
    }
  }
  // Comes last because the generator's maps and lists point into the records released here.
  RNA_root_release(root);
  return status;
}

} // namespace makesrna
