/* qpy.props: the functions scripts define their own properties with. Called with a struct type
 * at hand (a class-bound call, or a registration pass over a class body) they define the
 * property at once; in a class body they return the deferred definition that registration
 * turns into a property. Values of such properties live in ID properties. */
#include "qpy_intern.h"

#include "RNA_access.h"
#include "RNA_define.h"
#include "rna_internal_types.h"

#include "idprop_types.h"

#include "MEM_guardedalloc.h"

#include <cfloat>
#include <climits>
#include <cstring>
#include <string>

// Turns keyword arguments from scripts into RNA properties and publishes the functions that do so,
// in a module and on classes. Each defining function starts in definition_head, which either
// yields the struct type to extend or ends the call with a deferred (capsule, keywords) pair or an
// error. With a type at hand, the function parses its keywords, frees the identifier through
// replace_check, creates the property and finishes in definition_tail. props_methods is the common
// table: qpy_props_module_add copies part of it for the module, and qpy_props_bind_class binds it
// to a class, which then arrives as self.
const char *const qpy_props_capsule_name = "qpy property function";

namespace
{

// The values are property flags, so a Python set of these names becomes one integer with a bit for
// each name. definition_tail applies these two flags only; a flag added here needs handling there
// as well, or scripts could name it without effect.
const EnumPropertyItem option_items[] = {
    {PF_HIDDEN, "HIDDEN", 0, "Hidden", ""},
    {PF_ANIMATABLE, "ANIMATABLE", 0, "Animateable", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Names accepted as subtype by BoolProperty, IntProperty and FloatProperty. The entry with a null
// identifier ends the table for item_value, so it has to stay last.
const EnumPropertyItem number_subtype_items[] = {
    {PROP_UNSIGNED, "UNSIGNED", 0, "Unsigned", ""},
    {PROP_PERCENTAGE, "PERCENTAGE", 0, "Percentage", ""},
    {PROP_FACTOR, "FACTOR", 0, "Factor", ""},
    {PROP_ANGLE, "ANGLE", 0, "Angle", ""},
    {PROP_TIME, "TIME", 0, "Time", ""},
    {PROP_DISTANCE, "DISTANCE", 0, "Distance", ""},
    {PROP_NONE, "NONE", 0, "None", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Names accepted by the three vector functions. They differ from the scalar names: 'COLOR' is
// accepted here but refused by FloatProperty, while 'ANGLE' is accepted there but refused here.
const EnumPropertyItem vector_subtype_items[] = {
    {PROP_COLOR, "COLOR", 0, "Color", ""},
    {PROP_TRANSLATION, "TRANSLATION", 0, "Translation", ""},
    {PROP_DIRECTION, "DIRECTION", 0, "Direction", ""},
    {PROP_VELOCITY, "VELOCITY", 0, "Velocity", ""},
    {PROP_ACCELERATION, "ACCELERATION", 0, "Acceleration", ""},
    {PROP_MATRIX, "MATRIX", 0, "Matrix", ""},
    {PROP_EULER, "EULER", 0, "Euler", ""},
    {PROP_QUATERNION, "QUATERNION", 0, "Quaternion", ""},
    {PROP_AXISANGLE, "AXISANGLE", 0, "Axis Angle", ""},
    {PROP_XYZ, "XYZ", 0, "XYZ", ""},
    {PROP_COLOR_GAMMA, "COLOR_GAMMA", 0, "Color Gamma", ""},
    {PROP_LAYER, "LAYER", 0, "Layer", ""},
    {PROP_NONE, "NONE", 0, "None", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Used by StringProperty alone. The script name and the constant are spelled differently, as in
// 'FILE_PATH' for PROP_FILEPATH, and the match is made on the script name.
const EnumPropertyItem string_subtype_items[] = {
    {PROP_FILEPATH, "FILE_PATH", 0, "File Path", ""},
    {PROP_DIRPATH, "DIR_PATH", 0, "Directory Path", ""},
    {PROP_FILENAME, "FILENAME", 0, "Filename", ""},
    {PROP_NONE, "NONE", 0, "None", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Used by FloatProperty alone, which merges the value found here into the subtype with a bitwise
// or.
const EnumPropertyItem unit_items[] = {
    {PROP_UNIT_NONE, "NONE", 0, "None", ""},
    {PROP_UNIT_LENGTH, "LENGTH", 0, "Length", ""},
    {PROP_UNIT_AREA, "AREA", 0, "Area", ""},
    {PROP_UNIT_VOLUME, "VOLUME", 0, "Volume", ""},
    {PROP_UNIT_ROTATION, "ROTATION", 0, "Rotation", ""},
    {PROP_UNIT_TIME, "TIME", 0, "Time", ""},
    {PROP_UNIT_VELOCITY, "VELOCITY", 0, "Velocity", ""},
    {PROP_UNIT_ACCELERATION, "ACCELERATION", 0, "Acceleration", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Sets both the length of the default buffers in the vector functions and the limit that
// size_check enforces. Keeping one constant for both ensures that an accepted size fits its
// buffer.
constexpr int vector_size_max = 32;

// Looks a name up by exact, case-sensitive comparison. When nothing matches, *r_value is left as
// it was, so a caller's preset default survives a failed lookup.
bool item_value(const EnumPropertyItem *items, const char *identifier, int *r_value)
{
  for (; items->identifier; items++) {
    if (std::strcmp(items->identifier, identifier) == 0) {
      *r_value = items->value;
      return true;
    }
  }
  return false;
}

/* The common head of the ten functions. Returns null with *r_result set (the deferred
 * definition, or null with an error) when there is nothing to define here. */
StructRNA *definition_head(const char *name, PyCFunctionWithKeywords fn, PyObject *self,
                           PyObject *args, PyObject *kw, PyObject **r_result)
{
  *r_result = nullptr;
  // The deferred definition carries a keyword dict and has no room for positional values, so they
  // are refused up front. The same rule then holds for a direct call on a class.
  if (PyTuple_GET_SIZE(args) > 0) {
    PyErr_SetString(PyExc_ValueError, "all args must be keywords");
    return nullptr;
  }
  const std::string prefix = std::string(name) + "(...):";
  StructRNA *type = pyrna_srna_from_self(self, prefix.c_str());
  // A null type has two meanings here. With an error pending it is a failure, and null goes back
  // with *r_result still null; with no error there is simply no struct type yet, and the call goes
  // on to build the deferred definition.
  if (type || PyErr_Occurred()) {
    return type;
  }
  // The capsule holds the address of the C function, so that whoever opens it can call the same
  // function again with a type as self. PyCapsule_New keeps the name pointer without copying it,
  // and PyCapsule_GetPointer compares names, which is why the name is a constant with static
  // lifetime.
  PyObject *capsule = PyCapsule_New(reinterpret_cast<void *>(fn), qpy_props_capsule_name, nullptr);
  if (!capsule) {
    return nullptr;
  }
  // The keywords are stored unparsed. A misspelled keyword or a bad default in a class body
  // therefore raises no error at this point, but only once the function runs with a type at hand.
  PyObject *dict = kw ? kw : PyDict_New();
  // The caller owns kw while PyDict_New returns a new reference. Taking an extra reference to kw
  // makes both cases equal, so that the single release below is right for either.
  if (kw) {
    Py_INCREF(kw);
  }
  *r_result = dict ? PyTuple_Pack(2, capsule, dict) : nullptr;
  // PyTuple_Pack takes its own references to its items, so the local ones are dropped whether or
  // not the tuple was made. The dict may be null here if PyDict_New failed, hence the X form.
  Py_DECREF(capsule);
  Py_XDECREF(dict);
  return nullptr;
}

/* Removes an earlier run-time definition of the identifier; a built-in one cannot be replaced. */
bool replace_check(const char *name, StructRNA *type, const char *identifier)
{
  /* The value is kept as an ID property under this name: a longer one would be stored cut, and
   * reading it back under the full name would find nothing. */
  if (!identifier[0] || std::strlen(identifier) > IDP_MAX_NAME) {
    PyErr_Format(PyExc_TypeError, "%s(): the name '%s' must have 1 to %d characters", name,
                 identifier, IDP_MAX_NAME);
    return false;
  }
  // Only -1 stops the definition; any other result passes, so a name need not have been defined
  // before. RemoveProperty is stricter with the same call and wants exactly 1.
  if (RNA_def_property_remove_by_name(type, identifier) == -1) {
    PyErr_Format(PyExc_TypeError, "%s(): '%s' is defined as a non-dynamic type.", name,
                 identifier);
    return false;
  }
  return true;
}

// Returns false with the error set when the set holds an unknown name. Without options it succeeds
// and leaves *r_options alone; definition_tail tells that case from an empty set by looking at the
// options object itself.
bool options_parse(const char *name, PyObject *options, int *r_options)
{
  if (!options) {
    return true;
  }
  const std::string prefix = std::string(name) + "(options={...}):";
  return pyrna_set_to_enum_bits(option_items, options, r_options, prefix.c_str()) == 0;
}

// A missing subtype is valid and leaves the caller's PROP_NONE in place. The table is a parameter
// because scalars, vectors and strings accept different names.
bool subtype_parse(const char *name, const EnumPropertyItem *items, const char *text, int *r_value)
{
  if (text && !item_value(items, text, r_value)) {
    PyErr_Format(PyExc_TypeError, "%s(subtype='%s'): invalid subtype.", name, text);
    return false;
  }
  return true;
}

// Accepts 1 to 32. It has to run before default_array_parse, which is given the same size for
// writing into a fixed buffer: with size=40 the call ends here and the 32-element array is never
// touched.
bool size_check(const char *name, int size)
{
  if (size < 1 || size > vector_size_max) {
    PyErr_Format(PyExc_TypeError, "%s(size=%d): size must be between 0 and %d.", name, size,
                 vector_size_max);
    return false;
  }
  return true;
}

// Reads exactly the given size of values from the sequence into the caller's buffer. The element
// type of that buffer must agree with kind: int for PROP_BOOLEAN and PROP_INT, float for
// PROP_FLOAT. Without a sequence it succeeds and the buffer keeps its zeros.
bool default_array_parse(const char *name, PyObject *seq, void *values, int size, int kind)
{
  if (!seq) {
    return true;
  }
  const std::string prefix = std::string(name) + "(default=sequence)";
  return qpy_sequence_to_values(values, seq, size, kind, prefix.c_str()) == 0;
}

/* The last steps every defined property takes. */
PyObject *definition_tail(PropertyRNA *prop, PyObject *options, int opts)
{
  // Flags are touched only if the script passed options, and then the set is taken as the full
  // list. So options={'HIDDEN'} gives a hidden property that is not animatable, an empty set just
  // removes PF_ANIMATABLE, and leaving options out keeps the flags the property was created with.
  if (options) {
    if (opts & PF_HIDDEN) {
      RNA_def_property_add_flag(prop, PF_HIDDEN);
    }
    if (!(opts & PF_ANIMATABLE)) {
      RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
    }
  }
  // The identifier, the texts and the default arrays used so far belong to Python strings or to
  // the calling function's stack. This has to happen before that function returns, so that the
  // property does not depend on memory that goes away with the call.
  RNA_def_property_own_copies(prop);
  Py_RETURN_NONE;
}

// The simplest of the defining functions, and the pattern for the others: get the type, parse and
// check in a single condition, create the property, set its default and texts, then finish in
// definition_tail. Returns None when a property was defined.
PyObject *BoolProperty(PyObject *self, PyObject *args, PyObject *kw)
{
  PyObject *result;
  StructRNA *type = definition_head("BoolProperty", BoolProperty, self, args, kw, &result);
  if (!type) {
    return result;
  }
  // The order here must match both the format string and the list of addresses passed to the
  // parser. A new keyword needs an entry in all three, and "O!" takes two arguments, the required
  // type and then the address.
  static const char *kwlist[] = {"attr", "name", "description", "default", "options", "subtype",
                                 nullptr};
  const char *id = nullptr, *name = "", *description = "", *subtype_text = nullptr;
  int def = 0, opts = 0, subtype = PROP_NONE;
  PyObject *options = nullptr;
  // The tests run left to right and stop at the first failure. Parsing comes first because the
  // checks read its results: id is null until "s" has filled it. Each step sets its own Python
  // error, so returning null is enough. "O!" with PySet_Type takes a set but refuses a list or a
  // frozenset.
  if (!PyArg_ParseTupleAndKeywords(args, kw, "s|ssiO!s:BoolProperty", const_cast<char **>(kwlist),
                                   &id, &name, &description, &def, &PySet_Type, &options,
                                   &subtype_text) ||
      !replace_check("BoolProperty", type, id) || !options_parse("BoolProperty", options, &opts) ||
      !subtype_parse("BoolProperty", number_subtype_items, subtype_text, &subtype)) {
    return nullptr;
  }
  PropertyRNA *prop = RNA_def_property(type, id, PROP_BOOLEAN, subtype);
  RNA_def_property_boolean_default(prop, def);
  RNA_def_property_ui_text_set(prop, name, description);
  return definition_tail(prop, options, opts);
}

PyObject *BoolVectorProperty(PyObject *self, PyObject *args, PyObject *kw)
{
  PyObject *result;
  StructRNA *type = definition_head("BoolVectorProperty", BoolVectorProperty, self, args, kw,
                                    &result);
  if (!type) {
    return result;
  }
  static const char *kwlist[] = {"attr",    "name",    "description", "default",
                                 "options", "subtype", "size",        nullptr};
  const char *id = nullptr, *name = "", *description = "", *subtype_text = nullptr;
  int opts = 0, subtype = PROP_NONE, size = 3;
  PyObject *options = nullptr, *pydef = nullptr;
  // Sized for the largest vector allowed, since the real size is known only after parsing. The
  // zeros are not used as a default: without a default argument the array is not handed to the
  // property at all.
  int def[vector_size_max] = {};
  // Here the default is parsed as a plain object, because its length depends on size, which may
  // come later among the keywords. Once both are known, size_check runs and then
  // default_array_parse reads the sequence.
  if (!PyArg_ParseTupleAndKeywords(args, kw, "s|ssOO!si:BoolVectorProperty",
                                   const_cast<char **>(kwlist), &id, &name, &description, &pydef,
                                   &PySet_Type, &options, &subtype_text, &size) ||
      !replace_check("BoolVectorProperty", type, id) ||
      !options_parse("BoolVectorProperty", options, &opts) ||
      !subtype_parse("BoolVectorProperty", vector_subtype_items, subtype_text, &subtype) ||
      !size_check("BoolVectorProperty", size) ||
      !default_array_parse("BoolVectorProperty", pydef, def, size, PROP_BOOLEAN)) {
    return nullptr;
  }
  PropertyRNA *prop = RNA_def_property(type, id, PROP_BOOLEAN, subtype);
  // The property becomes an array before its default array is set, and the length is the one used
  // to read the default, so the values and the declared length agree.
  RNA_def_property_array(prop, size);
  if (pydef) {
    RNA_def_property_boolean_default_array(prop, def);
  }
  RNA_def_property_ui_text_set(prop, name, description);
  return definition_tail(prop, options, opts);
}

PyObject *IntProperty(PyObject *self, PyObject *args, PyObject *kw)
{
  PyObject *result;
  StructRNA *type = definition_head("IntProperty", IntProperty, self, args, kw, &result);
  if (!type) {
    return result;
  }
  static const char *kwlist[] = {"attr",     "name",     "description", "default",
                                 "min",      "max",      "soft_min",    "soft_max",
                                 "step",     "options",  "subtype",     nullptr};
  const char *id = nullptr, *name = "", *description = "", *subtype_text = nullptr;
  // The extremes of int stand for "no limit given". They make the hard range cover all ints and
  // let the soft range follow the hard one further down.
  int def = 0, min = INT_MIN, max = INT_MAX, soft_min = INT_MIN, soft_max = INT_MAX, step = 1;
  int opts = 0, subtype = PROP_NONE;
  PyObject *options = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kw, "s|ssiiiiiiO!s:IntProperty",
                                   const_cast<char **>(kwlist), &id, &name, &description, &def,
                                   &min, &max, &soft_min, &soft_max, &step, &PySet_Type, &options,
                                   &subtype_text) ||
      !replace_check("IntProperty", type, id) || !options_parse("IntProperty", options, &opts) ||
      !subtype_parse("IntProperty", number_subtype_items, subtype_text, &subtype)) {
    return nullptr;
  }
  PropertyRNA *prop = RNA_def_property(type, id, PROP_INT, subtype);
  RNA_def_property_int_default(prop, def);
  RNA_def_property_range(prop, min, max);
  RNA_def_property_ui_text_set(prop, name, description);
  // A soft limit may not reach past its hard limit. With min=0, max=10 and no soft limits, the
  // INT_MIN and INT_MAX defaults are pulled in to 0 and 10; with soft_min=2 the value 2 lies
  // inside and is kept.
  RNA_def_property_ui_range(prop, soft_min < min ? min : soft_min, soft_max > max ? max : soft_max,
                            step, 3);
  return definition_tail(prop, options, opts);
}

// Like IntProperty, but for an array whose length defaults to 3. The same limits apply to the
// whole property, not to single elements, and there is no step keyword: the step is fixed at 1.
PyObject *IntVectorProperty(PyObject *self, PyObject *args, PyObject *kw)
{
  PyObject *result;
  StructRNA *type = definition_head("IntVectorProperty", IntVectorProperty, self, args, kw,
                                    &result);
  if (!type) {
    return result;
  }
  static const char *kwlist[] = {"attr",     "name",     "description", "default", "min",
                                 "max",      "soft_min", "soft_max",    "options", "subtype",
                                 "size",     nullptr};
  const char *id = nullptr, *name = "", *description = "", *subtype_text = nullptr;
  int min = INT_MIN, max = INT_MAX, soft_min = INT_MIN, soft_max = INT_MAX;
  int opts = 0, subtype = PROP_NONE, size = 3;
  PyObject *options = nullptr, *pydef = nullptr;
  int def[vector_size_max] = {};
  if (!PyArg_ParseTupleAndKeywords(args, kw, "s|ssOiiiiO!si:IntVectorProperty",
                                   const_cast<char **>(kwlist), &id, &name, &description, &pydef,
                                   &min, &max, &soft_min, &soft_max, &PySet_Type, &options,
                                   &subtype_text, &size) ||
      !replace_check("IntVectorProperty", type, id) ||
      !options_parse("IntVectorProperty", options, &opts) ||
      !subtype_parse("IntVectorProperty", vector_subtype_items, subtype_text, &subtype) ||
      !size_check("IntVectorProperty", size) ||
      !default_array_parse("IntVectorProperty", pydef, def, size, PROP_INT)) {
    return nullptr;
  }
  PropertyRNA *prop = RNA_def_property(type, id, PROP_INT, subtype);
  RNA_def_property_array(prop, size);
  if (pydef) {
    RNA_def_property_int_default_array(prop, def);
  }
  RNA_def_property_range(prop, min, max);
  RNA_def_property_ui_text_set(prop, name, description);
  RNA_def_property_ui_range(prop, soft_min < min ? min : soft_min, soft_max > max ? max : soft_max,
                            1, 3);
  return definition_tail(prop, options, opts);
}

// Besides the limits, this function takes a display step and precision, and it is the only one
// with a unit keyword.
PyObject *FloatProperty(PyObject *self, PyObject *args, PyObject *kw)
{
  PyObject *result;
  StructRNA *type = definition_head("FloatProperty", FloatProperty, self, args, kw, &result);
  if (!type) {
    return result;
  }
  static const char *kwlist[] = {"attr",     "name",     "description", "default", "min",
                                 "max",      "soft_min", "soft_max",    "step",    "precision",
                                 "options",  "subtype",  "unit",        nullptr};
  const char *id = nullptr, *name = "", *description = "", *subtype_text = nullptr,
             *unit_text = nullptr;
  // The lower limits start at -FLT_MAX rather than FLT_MIN, which is the smallest positive normal
  // float and would shut out zero and all negative numbers.
  float def = 0.0f, min = -FLT_MAX, max = FLT_MAX, soft_min = -FLT_MAX, soft_max = FLT_MAX,
        step = 3.0f;
  int precision = 2, opts = 0, subtype = PROP_NONE, unit = PROP_UNIT_NONE;
  PyObject *options = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kw, "s|ssffffffiO!ss:FloatProperty",
                                   const_cast<char **>(kwlist), &id, &name, &description, &def,
                                   &min, &max, &soft_min, &soft_max, &step, &precision,
                                   &PySet_Type, &options, &subtype_text, &unit_text) ||
      !replace_check("FloatProperty", type, id) ||
      !options_parse("FloatProperty", options, &opts) ||
      !subtype_parse("FloatProperty", number_subtype_items, subtype_text, &subtype)) {
    return nullptr;
  }
  // The unit is checked apart from the subtype, as it has its own table and its own error text. If
  // the keyword is absent, unit remains PROP_UNIT_NONE.
  if (unit_text && !item_value(unit_items, unit_text, &unit)) {
    PyErr_Format(PyExc_TypeError, "FloatProperty(unit='%s'): invalid unit.", unit_text);
    return nullptr;
  }
  // Subtype and unit travel in one integer argument, so the two are merged into it here.
  PropertyRNA *prop = RNA_def_property(type, id, PROP_FLOAT, subtype | unit);
  RNA_def_property_float_default(prop, def);
  RNA_def_property_range(prop, min, max);
  RNA_def_property_ui_text_set(prop, name, description);
  RNA_def_property_ui_range(prop, soft_min < min ? min : soft_min, soft_max > max ? max : soft_max,
                            step, precision);
  return definition_tail(prop, options, opts);
}

// Combines the array handling of the other vector functions with the float limits, step and
// precision of FloatProperty. It has no unit keyword, so only the subtype is passed when the
// property is created.
PyObject *FloatVectorProperty(PyObject *self, PyObject *args, PyObject *kw)
{
  PyObject *result;
  StructRNA *type = definition_head("FloatVectorProperty", FloatVectorProperty, self, args, kw,
                                    &result);
  if (!type) {
    return result;
  }
  static const char *kwlist[] = {"attr",     "name",      "description", "default", "min",
                                 "max",      "soft_min",  "soft_max",    "step",    "precision",
                                 "options",  "subtype",   "size",        nullptr};
  const char *id = nullptr, *name = "", *description = "", *subtype_text = nullptr;
  float min = -FLT_MAX, max = FLT_MAX, soft_min = -FLT_MAX, soft_max = FLT_MAX, step = 3.0f;
  int precision = 2, opts = 0, subtype = PROP_NONE, size = 3;
  PyObject *options = nullptr, *pydef = nullptr;
  // A float buffer this time, paired with PROP_FLOAT in the default_array_parse call below. The
  // two have to change together, since the buffer is passed as a void pointer and the compiler
  // cannot check the match.
  float def[vector_size_max] = {};
  if (!PyArg_ParseTupleAndKeywords(args, kw, "s|ssOfffffiO!si:FloatVectorProperty",
                                   const_cast<char **>(kwlist), &id, &name, &description, &pydef,
                                   &min, &max, &soft_min, &soft_max, &step, &precision,
                                   &PySet_Type, &options, &subtype_text, &size) ||
      !replace_check("FloatVectorProperty", type, id) ||
      !options_parse("FloatVectorProperty", options, &opts) ||
      !subtype_parse("FloatVectorProperty", vector_subtype_items, subtype_text, &subtype) ||
      !size_check("FloatVectorProperty", size) ||
      !default_array_parse("FloatVectorProperty", pydef, def, size, PROP_FLOAT)) {
    return nullptr;
  }
  PropertyRNA *prop = RNA_def_property(type, id, PROP_FLOAT, subtype);
  RNA_def_property_array(prop, size);
  if (pydef) {
    RNA_def_property_float_default_array(prop, def);
  }
  RNA_def_property_range(prop, min, max);
  RNA_def_property_ui_text_set(prop, name, description);
  RNA_def_property_ui_range(prop, soft_min < min ? min : soft_min, soft_max > max ? max : soft_max,
                            step, precision);
  return definition_tail(prop, options, opts);
}

PyObject *StringProperty(PyObject *self, PyObject *args, PyObject *kw)
{
  PyObject *result;
  StructRNA *type = definition_head("StringProperty", StringProperty, self, args, kw, &result);
  if (!type) {
    return result;
  }
  static const char *kwlist[] = {"attr",   "name",    "description", "default",
                                 "maxlen", "options", "subtype",     nullptr};
  const char *id = nullptr, *name = "", *description = "", *def = "", *subtype_text = nullptr;
  int maxlen = 0, opts = 0, subtype = PROP_NONE;
  PyObject *options = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kw, "s|sssiO!s:StringProperty",
                                   const_cast<char **>(kwlist), &id, &name, &description, &def,
                                   &maxlen, &PySet_Type, &options, &subtype_text) ||
      !replace_check("StringProperty", type, id) ||
      !options_parse("StringProperty", options, &opts) ||
      !subtype_parse("StringProperty", string_subtype_items, subtype_text, &subtype)) {
    return nullptr;
  }
  PropertyRNA *prop = RNA_def_property(type, id, PROP_STRING, subtype);
  // Zero, the default, means that no maximum length is set by this function.
  if (maxlen != 0) {
    RNA_def_property_string_maxlength(prop, maxlen);
  }
  RNA_def_property_string_default(prop, def);
  RNA_def_property_ui_text_set(prop, name, description);
  return definition_tail(prop, options, opts);
}

/* The items of a sequence of (identifier, name, description), valued 0, 1, 2 ...; null with the
 * error set. The caller frees the list. */
EnumPropertyItem *enum_items_from_sequence(PyObject *seq, const char *def, int *r_default)
{
  // A Python string is a sequence too and would be walked character by character, so it is turned
  // away explicitly.
  if (!PySequence_Check(seq) || PyUnicode_Check(seq)) {
    PyErr_SetString(PyExc_TypeError, "expected a sequence of tuples for the enum items");
    return nullptr;
  }
  const Py_ssize_t count = PySequence_Size(seq);
  EnumPropertyItem *items = nullptr;
  int total = 0;
  *r_default = 0;
  for (Py_ssize_t i = 0; i < count; i++) {
    PyObject *tuple = PySequence_GetItem(seq, i);
    const char *identifier, *name, *description;
    bool ok = tuple && PyTuple_Check(tuple);
    // PyArg_ParseTuple works on real tuples only, so a list of three strings is refused here.
    // PySequence_GetItem may also have failed and returned null with its own error, which is
    // cleared in favour of the common message.
    if (!ok) {
      PyErr_Clear();
      PyErr_SetString(PyExc_TypeError, "expected a sequence of tuples for the enum items");
    } else if (!PyArg_ParseTuple(tuple, "sss", &identifier, &name, &description)) {
      PyErr_Clear();
      PyErr_SetString(PyExc_TypeError, "expected an identifier, name and description in the tuple");
      ok = false;
    }
    if (!ok) {
      Py_XDECREF(tuple);
      // The items appended in earlier rounds are owned by this function until it returns them, so
      // a bad entry halfway has to free them. On the first round there is no list yet.
      if (items) {
        MEM_free_block(items);
      }
      return nullptr;
    }
    // The position in the sequence is the stored value. Reordering the items in a script therefore
    // changes which item a saved number refers to.
    const EnumPropertyItem item = {int(i), identifier, 0, name, description};
    RNA_enum_item_append(&items, &total, &item);
    // For the items A, B, C the default 'B' gives 1. A default that matches no identifier leaves
    // 0, the first item, and so does an empty one, which is never compared. If an identifier
    // occurs twice, the later position is taken.
    if (def[0] && std::strcmp(def, identifier) == 0) {
      *r_default = int(i);
    }
    /* The texts stay alive with the sequence; the property copies them before it is freed. */
    Py_DECREF(tuple);
  }
  // The list needs its closing entry before it can be used, because readers of such tables, like
  // item_value above, stop at a null identifier rather than at a count.
  RNA_enum_item_terminate(&items, &total);
  return items;
}

PyObject *EnumProperty(PyObject *self, PyObject *args, PyObject *kw)
{
  PyObject *result;
  StructRNA *type = definition_head("EnumProperty", EnumProperty, self, args, kw, &result);
  if (!type) {
    return result;
  }
  static const char *kwlist[] = {"attr", "items", "name", "description", "default", "options",
                                 nullptr};
  const char *id = nullptr, *name = "", *description = "", *def = "";
  int opts = 0, def_value = 0;
  PyObject *options = nullptr, *seq = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kw, "sO|sssO!:EnumProperty", const_cast<char **>(kwlist),
                                   &id, &seq, &name, &description, &def, &PySet_Type, &options) ||
      !replace_check("EnumProperty", type, id) || !options_parse("EnumProperty", options, &opts)) {
    return nullptr;
  }
  // The default can only be resolved while the items are being read, as the script names it by
  // identifier and the property needs its number. From here on the list belongs to this function.
  EnumPropertyItem *items = enum_items_from_sequence(seq, def, &def_value);
  if (!items) {
    return nullptr;
  }
  PropertyRNA *prop = RNA_def_enum(type, id, items, def_value, name, description);
  PyObject *done = definition_tail(prop, options, opts);
  // Freed only after definition_tail, because the property is created from this list and gets its
  // own copies there.
  MEM_free_block(items);
  return done;
}

// Resolves the type argument of PointerProperty and CollectionProperty to a struct type. A value
// that gives no struct type raises TypeError, and one whose type does not derive from
// IDPropertyGroup raises SystemError. Null always comes with an error set.
StructRNA *group_type_of(PyObject *value, const char *prefix)
{
  StructRNA *type = pyrna_srna_from_self(value, prefix);
  if (!type) {
    PyObject *error_type, *error_value, *traceback;
    // The pending error is taken out first so that its text can be built into the new message;
    // PyObject_Str should not run while an exception is set. PyErr_Fetch hands over references, so
    // all three are released, and any of them may be null.
    PyErr_Fetch(&error_type, &error_value, &traceback);
    PyObject *error = error_value ? PyObject_Str(error_value) : nullptr;
    Py_XDECREF(error_type);
    Py_XDECREF(error_value);
    Py_XDECREF(traceback);
    PyErr_Clear();
    PyErr_Format(PyExc_TypeError,
                 "%.200s expected an RNA type derived from IDPropertyGroup, failed with: %s",
                 prefix, error && PyUnicode_Check(error) ? PyUnicode_AsUTF8(error) : "");
    Py_XDECREF(error);
    return nullptr;
  }
  StructRNA *group = RNA_struct_find("IDPropertyGroup");
  if (!group || !RNA_struct_derives_from(type, group)) {
    PyErr_Format(PyExc_SystemError, "%.200s expected an RNA type derived from IDPropertyGroup",
                 prefix);
    return nullptr;
  }
  return type;
}

// The shared body of PointerProperty and CollectionProperty. The public function passes itself as
// fn so that a deferred definition points to it: this helper takes extra arguments and could not
// be called through the capsule.
PyObject *group_property(const char *fn_name, PyCFunctionWithKeywords fn, int kind,
                         PyObject *self, PyObject *args, PyObject *kw)
{
  PyObject *result;
  StructRNA *type = definition_head(fn_name, fn, self, args, kw, &result);
  if (!type) {
    return result;
  }
  static const char *kwlist[] = {"attr", "type", "name", "description", "options", nullptr};
  const char *id = nullptr, *name = "", *description = "";
  int opts = 0;
  PyObject *options = nullptr, *item_class = nullptr;
  // The text after the colon is the function name that Python puts into its argument errors. Since
  // it varies, the format is built at run time, and the string must stay alive during the parse
  // call.
  const std::string format = std::string("sO|ssO!:") + fn_name;
  const std::string prefix = std::string(fn_name) + "(...):";
  if (!PyArg_ParseTupleAndKeywords(args, kw, format.c_str(), const_cast<char **>(kwlist), &id,
                                   &item_class, &name, &description, &PySet_Type, &options) ||
      !replace_check(fn_name, type, id) || !options_parse(fn_name, options, &opts)) {
    return nullptr;
  }
  StructRNA *item_type = group_type_of(item_class, prefix.c_str());
  if (!item_type) {
    return nullptr;
  }
  // PROP_POINTER makes a single group; any other kind makes a collection, so callers should pass
  // only these two.
  PropertyRNA *prop =
      kind == PROP_POINTER
          ? RNA_def_pointer_runtime_prop(type, id, item_type, name, description)
          : RNA_def_collection_runtime_prop(type, id, item_type, name, description);
  return definition_tail(prop, options, opts);
}

PyObject *PointerProperty(PyObject *self, PyObject *args, PyObject *kw)
{
  return group_property("PointerProperty", PointerProperty, PROP_POINTER, self, args, kw);
}

PyObject *CollectionProperty(PyObject *self, PyObject *args, PyObject *kw)
{
  return group_property("CollectionProperty", CollectionProperty, PROP_COLLECTION, self, args,
                        kw);
}

// Removes at once and has no deferred form, since it does not go through definition_head. For the
// same reason attr may be positional: both RemoveProperty('speed') and
// RemoveProperty(attr='speed') work on a bound class.
PyObject *RemoveProperty(PyObject *self, PyObject *args, PyObject *kw)
{
  StructRNA *type = pyrna_srna_from_self(self, "RemoveProperty(...):");
  if (!type) {
    // pyrna_srna_from_self can return null without an error, which definition_head reads as
    // "defer". Here it is a failure, and returning null to Python requires an exception, so one is
    // set.
    if (!PyErr_Occurred()) {
      PyErr_SetString(PyExc_TypeError, "RemoveProperty(): struct rna not available for this type.");
    }
    return nullptr;
  }
  static const char *kwlist[] = {"attr", nullptr};
  const char *id = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kw, "s:RemoveProperty", const_cast<char **>(kwlist),
                                   &id)) {
    return nullptr;
  }
  /* Wrappers of the property read through its definition, which goes now. */
  PropertyRNA *prop = RNA_def_property_find(type, id);
  // Only run-time properties are marked. A built-in one is not removed by the call below, so its
  // wrappers must stay usable. A name that is not found skips the marking and fails below.
  if (prop && (prop->flag & PF_RUNTIME)) {
    qpy_owner_links_mark_property_freed(prop);
  }
  // Everything but 1 is reported in the same way, so a script gets the same message for an unknown
  // name as for a built-in property.
  if (RNA_def_property_remove_by_name(type, id) != 1) {
    PyErr_Format(PyExc_TypeError, "RemoveProperty(): '%s' not a defined dynamic property.", id);
    return nullptr;
  }
  Py_RETURN_NONE;
}

// The C++ function name becomes the Python name, so renaming a function changes the script
// interface. METH_KEYWORDS makes Python call it with three arguments although the table stores a
// two-argument type; the cast through void (*)(void) keeps compilers from warning about the
// mismatch.
#define QPY_PROP_DEF(fn, doc)                                                                    \
  {                                                                                              \
    #fn, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(fn)),                    \
        METH_VARARGS | METH_KEYWORDS, doc                                                        \
  }

// RemoveProperty has to stay the last function: the module table is cut off at its place. The
// array is also handed to PyCFunction_New, which keeps pointers to its entries, so it must live as
// long as the program.
PyMethodDef props_methods[] = {
    QPY_PROP_DEF(BoolProperty,
                 ".. function:: BoolProperty(name=\"\", description=\"\", default=False, "
                 "options={'ANIMATABLE'}, subtype='NONE')\n\n   A boolean property."),
    QPY_PROP_DEF(BoolVectorProperty,
                 ".. function:: BoolVectorProperty(name=\"\", description=\"\", default=(False, "
                 "False, False), options={'ANIMATABLE'}, subtype='NONE', size=3)\n\n   An array "
                 "of booleans."),
    QPY_PROP_DEF(IntProperty,
                 ".. function:: IntProperty(name=\"\", description=\"\", default=0, min=-sys.maxint, "
                 "max=sys.maxint, soft_min=-sys.maxint, soft_max=sys.maxint, step=1, "
                 "options={'ANIMATABLE'}, subtype='NONE')\n\n   An integer property."),
    QPY_PROP_DEF(IntVectorProperty,
                 ".. function:: IntVectorProperty(name=\"\", description=\"\", default=(0, 0, 0), "
                 "min=-sys.maxint, max=sys.maxint, soft_min=-sys.maxint, soft_max=sys.maxint, "
                 "options={'ANIMATABLE'}, subtype='NONE', size=3)\n\n   An array of integers."),
    QPY_PROP_DEF(FloatProperty,
                 ".. function:: FloatProperty(name=\"\", description=\"\", default=0.0, "
                 "min=sys.float_info.min, max=sys.float_info.max, soft_min=sys.float_info.min, "
                 "soft_max=sys.float_info.max, step=3, precision=2, options={'ANIMATABLE'}, "
                 "subtype='NONE', unit='NONE')\n\n   A floating point property."),
    QPY_PROP_DEF(FloatVectorProperty,
                 ".. function:: FloatVectorProperty(name=\"\", description=\"\", default=(0.0, "
                 "0.0, 0.0), min=sys.float_info.min, max=sys.float_info.max, "
                 "soft_min=sys.float_info.min, soft_max=sys.float_info.max, step=3, "
                 "precision=2, options={'ANIMATABLE'}, subtype='NONE', size=3)\n\n   An array "
                 "of floats."),
    QPY_PROP_DEF(StringProperty,
                 ".. function:: StringProperty(name=\"\", description=\"\", default=\"\", "
                 "maxlen=0, options={'ANIMATABLE'}, subtype='NONE')\n\n   A text property."),
    QPY_PROP_DEF(EnumProperty,
                 ".. function:: EnumProperty(items, name=\"\", description=\"\", default=\"\", "
                 "options={'ANIMATABLE'})\n\n   One of the given items, each an (identifier, "
                 "name, description) tuple."),
    QPY_PROP_DEF(PointerProperty,
                 ".. function:: PointerProperty(type=\"\", name=\"\", description=\"\", "
                 "options={'ANIMATABLE'})\n\n   A group of properties of a registered "
                 "IDPropertyGroup class."),
    QPY_PROP_DEF(CollectionProperty,
                 ".. function:: CollectionProperty(type=\"\", name=\"\", description=\"\", "
                 "options={'ANIMATABLE'})\n\n   A list of groups of a registered IDPropertyGroup "
                 "class."),
    QPY_PROP_DEF(RemoveProperty,
                 ".. function:: RemoveProperty(attr)\n\n   Removes a property defined at run "
                 "time."),
    {nullptr, nullptr, 0, nullptr},
};

/* The module holds the first ten; classes get all eleven. */
PyMethodDef module_methods[std::size(props_methods) - 1];

// The -1 says that the module keeps its state in globals and has no memory of its own for each
// instance. module_methods is only filled in qpy_props_module_add, so that has to happen before
// the module is created from this definition.
PyModuleDef props_module_def = {
    PyModuleDef_HEAD_INIT,
    "qpy.props",
    "Functions that define properties; assign their results to classes that are registered "
    "with the program (qpy.types.register), or call them on a class to define at once.",
    -1,
    module_methods,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

} // namespace

void qpy_props_module_add(PyObject *qpy_module)
{
  // props_methods has 12 entries with its terminator, so i runs from 0 to 10. Entries 0 to 9 are
  // copied, and at 10 RemoveProperty is swapped for a null entry, which ends the module's table. A
  // function placed after RemoveProperty would be hidden behind that null entry.
  for (size_t i = 0; i + 1 < std::size(props_methods); i++) {
    const bool remove = std::strcmp(props_methods[i].ml_name, "RemoveProperty") == 0;
    module_methods[i] = remove ? PyMethodDef{nullptr, nullptr, 0, nullptr} : props_methods[i];
  }
  PyObject *module = PyModule_Create(&props_module_def);
  if (!module) {
    qpy_error_print();
    PyErr_Clear();
    return;
  }
  // Entering the module in sys.modules lets scripts import qpy.props by its full name. It comes
  // before PyModule_AddObject because the dict takes its own reference, while that call takes over
  // the local one.
  PyDict_SetItemString(PyImport_GetModuleDict(), "qpy.props", module);
  PyModule_AddObject(qpy_module, "props", module); /* steals */
}

// Gives the class its own set of functions with cls fixed as self, so that calling one defines or
// removes a property on that class directly. Built-in functions do not rebind on lookup, so self
// remains cls even when one is reached through an instance.
void qpy_props_bind_class(PyObject *cls)
{
  for (PyMethodDef *def = props_methods; def->ml_name; def++) {
    PyObject *fn = PyCFunction_New(def, cls);
    // A failure for one function is dropped and the loop goes on, so the others are still attached
    // and no exception is left pending for the caller.
    if (!fn || PyObject_SetAttrString(cls, def->ml_name, fn) != 0) {
      PyErr_Clear();
    }
    // The class holds its own reference once the attribute is set. The X form covers the case in
    // which PyCFunction_New returned null.
    Py_XDECREF(fn);
  }
}
