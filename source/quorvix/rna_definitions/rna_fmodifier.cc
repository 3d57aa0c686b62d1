/* F-curve modifiers ("FModifier") refined by type into their kinds, whose settings live in the
 * type-specific record the header's data points at, and the envelope's control points. */
#include "notifier_codes.h"
#include "rna_define_fields.h"
#include "rna_fcurve_intern.h"
#include "rna_internal.h"

#include <cfloat>
#include <climits>
#include <cstdio>

#ifdef RNA_RUNTIME

#include "fcurve_types.h"

#include <cmath>

// The type selects the struct whose accessors will read the data record, so each case must name
// the struct written for the record that goes with that type. An unlisted type gives the unknown
// struct, and its data is left unread.
static StructRNA *rna_FModifier_refine(PointerRNA *ptr)
{
  const FModifier *fcm = static_cast<FModifier *>(ptr->data);
  switch (fcm->type) {
  case FMODIFIER_TYPE_GENERATOR:
    return &RNA_FModifierGenerator;
  case FMODIFIER_TYPE_FN_GENERATOR:
    return &RNA_FModifierFunctionGenerator;
  case FMODIFIER_TYPE_ENVELOPE:
    return &RNA_FModifierEnvelope;
  case FMODIFIER_TYPE_CYCLES:
    return &RNA_FModifierCycles;
  case FMODIFIER_TYPE_NOISE:
    return &RNA_FModifierNoise;
  case FMODIFIER_TYPE_PYTHON:
    return &RNA_FModifierPython;
  case FMODIFIER_TYPE_LIMITS:
    return &RNA_FModifierLimits;
  case FMODIFIER_TYPE_STEPPED:
    return &RNA_FModifierStepped;
  default:
    return &RNA_UnknownType;
  }
}

/* Any set makes the modifier active; the update takes the mark from the rest of its list. */
static void rna_FModifier_active_set(PointerRNA *ptr, int /*value*/)
{
  // The value is ignored, so setting false also marks the modifier. The mark can thus be moved by
  // activating another modifier, but not switched off through this property.
  static_cast<FModifier *>(ptr->data)->flag |= FMODIFIER_FLAG_ACTIVE;
}

static void rna_FModifier_active_update(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  // Walks outward from the modifier in both directions, so it needs no list header and never
  // touches the modifier's own flag. Just the active bit is cleared; disabled, expanded and muted
  // keep their state.
  FModifier *fcm = static_cast<FModifier *>(ptr->data);
  for (FModifier *m = fcm->prev; m; m = m->prev) {
    m->flag &= ~FMODIFIER_FLAG_ACTIVE;
  }
  for (FModifier *m = fcm->next; m; m = m->next) {
    m->flag &= ~FMODIFIER_FLAG_ACTIVE;
  }
}

// The cast to T is unchecked. It holds because each accessor belongs to a property of one kind,
// and a pointer is refined to that kind by its type; an accessor given a modifier of another type
// would read the wrong record.
template <typename T> static T *rna_fmod_data(PointerRNA *ptr)
{
  return static_cast<T *>(static_cast<FModifier *>(ptr->data)->data);
}

/* Accessors of one field of the data record; a missing record reads 0 and ignores sets. */
#define FMOD_FLOAT(name, T, field)                                                             \
  static float rna_FMod_##name##_get(PointerRNA *ptr)                                          \
  {                                                                                            \
    T *d = rna_fmod_data<T>(ptr);                                                              \
    return d ? d->field : 0.0f;                                                                \
  }                                                                                            \
  static void rna_FMod_##name##_set(PointerRNA *ptr, float value)                              \
  {                                                                                            \
    if (T *d = rna_fmod_data<T>(ptr)) {                                                        \
      d->field = value;                                                                        \
    }                                                                                          \
  }

// Sets are clamped to lo and hi before the cast, so a narrow field cannot wrap: for the noise
// depth, 0 to 32767 in a short, 40000 is stored as 32767 and -5 as 0. For int fields the bounds
// are those of int itself and change nothing.
#define FMOD_INT(name, T, field, type, lo, hi)                                                 \
  static int rna_FMod_##name##_get(PointerRNA *ptr)                                            \
  {                                                                                            \
    T *d = rna_fmod_data<T>(ptr);                                                              \
    return d ? int(d->field) : 0;                                                              \
  }                                                                                            \
  static void rna_FMod_##name##_set(PointerRNA *ptr, int value)                                \
  {                                                                                            \
    if (T *d = rna_fmod_data<T>(ptr)) {                                                        \
      d->field = static_cast<type>(value < (lo) ? (lo) : (value > (hi) ? (hi) : value));       \
    }                                                                                          \
  }

// The getter returns 1 or 0 and not the masked bit, so 0x8 reads as 1. The setter changes its own
// bit alone: with 0x5 stored, clearing 0x4 leaves 0x1, which matters because the four limits share
// one flag field.
#define FMOD_BIT(name, T, field, bit)                                                          \
  static int rna_FMod_##name##_get(PointerRNA *ptr)                                            \
  {                                                                                            \
    T *d = rna_fmod_data<T>(ptr);                                                              \
    return d && (d->field & (bit)) ? 1 : 0;                                                    \
  }                                                                                            \
  static void rna_FMod_##name##_set(PointerRNA *ptr, int value)                                \
  {                                                                                            \
    if (T *d = rna_fmod_data<T>(ptr)) {                                                        \
      d->field = value ? (d->field | (bit)) : (d->field & ~(bit));                             \
    }                                                                                          \
  }

/* Cycle counts are floats over shorts: truncated toward zero, the low 16 bits kept. */
#define FMOD_CYCLES(name, field)                                                               \
  static float rna_FMod_##name##_get(PointerRNA *ptr)                                          \
  {                                                                                            \
    FMod_Cycles *d = rna_fmod_data<FMod_Cycles>(ptr);                                          \
    return d ? float(d->field) : 0.0f;                                                         \
  }                                                                                            \
  static void rna_FMod_##name##_set(PointerRNA *ptr, float value)                              \
  {                                                                                            \
    FMod_Cycles *d = rna_fmod_data<FMod_Cycles>(ptr);                                          \
    if (d && std::isfinite(value) && std::fabs(value) < 2147483648.0f) {                        \
      d->field = static_cast<short>(static_cast<unsigned short>(                               \
          static_cast<unsigned int>(static_cast<int>(std::trunc(value))) & 0xffffu));          \
    }                                                                                          \
  }

// Each name is the kind and the property identifier joined by an underscore, the form
// fmod_callback builds, so Generator_additive gives rna_FMod_Generator_additive_get. For cycle
// counts, 2.9 is stored as 2 and -2.9 as -2, while 40000 keeps its low 16 bits and reads back as
// -25536. Infinite, NaN and too large values are ignored there, since converting them to int would
// be undefined.
FMOD_BIT(Generator_additive, FMod_Generator, flag, 0x1)
FMOD_INT(Generator_mode, FMod_Generator, mode, int, INT_MIN, INT_MAX)
FMOD_INT(Generator_poly_order, FMod_Generator, poly_order, int, INT_MIN, INT_MAX)

FMOD_BIT(FunctionGenerator_additive, FMod_FunctionGenerator, flag, 0x1)
FMOD_FLOAT(FunctionGenerator_amplitude, FMod_FunctionGenerator, amplitude)
FMOD_FLOAT(FunctionGenerator_phase_multiplier, FMod_FunctionGenerator, phase_multiplier)
FMOD_FLOAT(FunctionGenerator_phase_offset, FMod_FunctionGenerator, phase_offset)
FMOD_FLOAT(FunctionGenerator_value_offset, FMod_FunctionGenerator, value_offset)
FMOD_INT(FunctionGenerator_function_type, FMod_FunctionGenerator, type, int, INT_MIN, INT_MAX)

FMOD_FLOAT(Envelope_reference_value, FMod_Envelope, midval)
FMOD_FLOAT(Envelope_default_minimum, FMod_Envelope, min)
FMOD_FLOAT(Envelope_default_maximum, FMod_Envelope, max)

FMOD_INT(Cycles_before_mode, FMod_Cycles, before_mode, short, SHRT_MIN, SHRT_MAX)
FMOD_INT(Cycles_after_mode, FMod_Cycles, after_mode, short, SHRT_MIN, SHRT_MAX)
FMOD_CYCLES(Cycles_before_cycles, before_cycles)
FMOD_CYCLES(Cycles_after_cycles, after_cycles)

FMOD_BIT(Limits_use_minimum_x, FMod_Limits, flag, 0x1)
FMOD_BIT(Limits_use_maximum_x, FMod_Limits, flag, 0x2)
FMOD_BIT(Limits_use_minimum_y, FMod_Limits, flag, 0x4)
FMOD_BIT(Limits_use_maximum_y, FMod_Limits, flag, 0x8)
FMOD_FLOAT(Limits_minimum_x, FMod_Limits, rect.xmin)
FMOD_FLOAT(Limits_maximum_x, FMod_Limits, rect.xmax)
FMOD_FLOAT(Limits_minimum_y, FMod_Limits, rect.ymin)
FMOD_FLOAT(Limits_maximum_y, FMod_Limits, rect.ymax)

FMOD_FLOAT(Noise_size, FMod_Noise, size)
FMOD_FLOAT(Noise_strength, FMod_Noise, strength)
FMOD_FLOAT(Noise_phase, FMod_Noise, phase)
FMOD_INT(Noise_depth, FMod_Noise, depth, short, 0, 32767)
FMOD_INT(Noise_modification, FMod_Noise, modification, short, SHRT_MIN, SHRT_MAX)

FMOD_FLOAT(Stepped_step_size, FMod_Stepped, step_size)
FMOD_FLOAT(Stepped_offset, FMod_Stepped, offset)
FMOD_FLOAT(Stepped_frame_start, FMod_Stepped, start_frame)
FMOD_FLOAT(Stepped_frame_end, FMod_Stepped, end_frame)
FMOD_BIT(Stepped_use_frame_start, FMod_Stepped, flag, 0x1)
FMOD_BIT(Stepped_use_frame_end, FMod_Stepped, flag, 0x2)

/* Ranges offered to the interface: one bound follows its partner while that one is in use. */
#define FMOD_RANGE(name, T, lo_expr, hi_expr)                                                  \
  static void rna_FMod_##name##_range(PointerRNA *ptr, float *min, float *max)                 \
  {                                                                                            \
    T *d = rna_fmod_data<T>(ptr);                                                              \
    if (!d) {                                                                                  \
      *min = -FLT_MAX;                                                                         \
      *max = FLT_MAX;                                                                          \
      return;                                                                                  \
    }                                                                                          \
    *min = (lo_expr);                                                                          \
    *max = (hi_expr);                                                                          \
  }

FMOD_RANGE(Limits_minimum_x, FMod_Limits, -300000.0f,
           (d->flag & 0x2) ? d->rect.xmax : 300000.0f)
FMOD_RANGE(Limits_maximum_x, FMod_Limits, (d->flag & 0x1) ? d->rect.xmin : -300000.0f,
           300000.0f)
FMOD_RANGE(Limits_minimum_y, FMod_Limits, -FLT_MAX, (d->flag & 0x8) ? d->rect.ymax : FLT_MAX)
FMOD_RANGE(Limits_maximum_y, FMod_Limits, (d->flag & 0x4) ? d->rect.ymin : -FLT_MAX, FLT_MAX)
FMOD_RANGE(Stepped_frame_start, FMod_Stepped, -300000.0f,
           (d->flag & 0x2) ? d->end_frame : 300000.0f)
FMOD_RANGE(Stepped_frame_end, FMod_Stepped, (d->flag & 0x1) ? d->start_frame : -300000.0f,
           300000.0f)

/* Generator coefficients: arraysize values, read and written as one block. */
static int rna_FMod_Generator_coefficients_length(PointerRNA *ptr, int length[3])
{
  // Tells how many coefficients there are right now, in length[0] and as the result. Only the
  // first dimension is filled, as the array has one.
  FMod_Generator *d = rna_fmod_data<FMod_Generator>(ptr);
  // A missing record, a missing array and a count of zero or less all report 0. The count is
  // arraysize and does not follow poly_order, whose setter stores just the number.
  length[0] = (d && d->coefficients && d->arraysize > 0) ? d->arraysize : 0;
  return length[0];
}

// Fills arraysize floats, so values must be at least as long as the length callback reports.
static void rna_FMod_Generator_coefficients_get(PointerRNA *ptr, float *values)
{
  FMod_Generator *d = rna_fmod_data<FMod_Generator>(ptr);
  // The pointers are tested in the loop condition ahead of arraysize, so a missing record or array
  // runs no pass and leaves values as it was. A negative count also ends the loop at once.
  for (int i = 0; d && d->coefficients && i < d->arraysize; i++) {
    values[i] = d->coefficients[i];
  }
}

// Overwrites the existing coefficients in place. It neither allocates nor changes arraysize, so
// the number of values cannot be changed this way.
static void rna_FMod_Generator_coefficients_set(PointerRNA *ptr, const float *values)
{
  FMod_Generator *d = rna_fmod_data<FMod_Generator>(ptr);
  for (int i = 0; d && d->coefficients && i < d->arraysize; i++) {
    d->coefficients[i] = values[i];
  }
}

// Starts a walk over the envelope's points, which lie side by side in one array, so the step is
// the size of a point. The iterator refers to that array directly, so it must stay in place until
// the walk ends.
static void rna_FMod_Envelope_points_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  FMod_Envelope *d = rna_fmod_data<FMod_Envelope>(ptr);
  // A missing record, a missing array or a negative total counts as no points, which makes the
  // iterator start out invalid.
  const int count = (d && d->data && d->totvert > 0) ? d->totvert : 0;
  rna_iterator_array_start(iter, d ? d->data : nullptr, sizeof(FCM_EnvelopeData), count, 0,
                           nullptr);
  // The modifier's pointer is kept because next and get receive the iterator alone and need a
  // parent to derive each point's pointer from.
  iter->parent = *ptr;
  // With no points there is no element to fetch, so the current pointer is set just for a valid
  // iterator.
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(ptr, &RNA_FModifierEnvelopeControlPoint,
                                         rna_iterator_array_get(iter));
  }
}

// Steps first and then tests: after the last point the iterator turns invalid and its pointer is
// left alone, so callers have to check valid before they use it.
static void rna_FMod_Envelope_points_next(CollectionIterator *iter)
{
  rna_iterator_array_next(iter);
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(&iter->parent, &RNA_FModifierEnvelopeControlPoint,
                                         rna_iterator_array_get(iter));
  }
}

// Derives the pointer afresh from the array position instead of returning the stored one. The
// iterator has to be valid.
static PointerRNA rna_FMod_Envelope_points_get(CollectionIterator *iter)
{
  return rna_pointer_derive_child(&iter->parent, &RNA_FModifierEnvelopeControlPoint,
                                  rna_iterator_array_get(iter));
}

// Uses the same test as the begin function, so the length always agrees with the number of points
// a walk visits.
static int rna_FMod_Envelope_points_length(PointerRNA *ptr)
{
  FMod_Envelope *d = rna_fmod_data<FMod_Envelope>(ptr);
  return (d && d->data && d->totvert > 0) ? d->totvert : 0;
}

#else

// Sent for edits to the settings of a kind. The properties common to all modifiers use
// NDATA_KEYFRAME_PROPERTIES instead, see rna_def_fmodifier_base.
static const unsigned int rna_fmod_note = NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT;

/* Callback names are kept for the generated records; one text per name. */
static const char *fmod_callback(const char *type, const char *property, const char *what)
{
  // One definition pass makes 76 names: two for each of the 35 rows and one more for each of the
  // six ranged ones. That leaves 20 free slots of the 96.
  static char pool[96][80];
  static int used = 0;
  // The index wraps after 96 names and would then overwrite the first ones while properties still
  // refer to them, so enlarge the pool before adding rows beyond the free slots. The counter is a
  // plain static, so definitions must run on one thread.
  char *name = pool[used++ % 96];
  // The parts must match the names the accessor macros produce, letter for letter: "Limits",
  // "minimum_x" and "range" give rna_FMod_Limits_minimum_x_range. A text longer than 79 characters
  // would be cut and match nothing.
  snprintf(name, sizeof(pool[0]), "rna_FMod_%s_%s_%s", type, property, what);
  return name;
}

/* One setting of a data record: 'f' float, 'i' int, 'u' short count 0..32767, 'b' boolean,
 * 'e' enum, 'c' cycle count (a float). */
struct FModRow {
  // Kind 'c' has no case of its own in def_fmod_rows: it is defined like 'f' and differs in its
  // accessors, which convert to and from a short.
  char kind;
  const char *identifier, *ui_name;
  // Required for kind 'e' and unused by the others; a ranged row passes null here to reach the
  // last member.
  const EnumPropertyItem *items = nullptr;
  // Asks for a range callback as well. It is honoured for float rows, and an FMOD_RANGE with the
  // same name has to exist.
  bool ranged = false;
};

// Binds each row to its accessors by name alone, because the settings lie in the record behind the
// modifier's data pointer and not in FModifier itself. A row therefore needs a matching FMOD_
// macro in the other branch.
static void def_fmod_rows(StructRNA *srna, const char *type, const FModRow *rows, int count)
{
  for (int i = 0; i < count; i++) {
    const FModRow &r = rows[i];
    const char *get = fmod_callback(type, r.identifier, "get");
    const char *set = fmod_callback(type, r.identifier, "set");
    PropertyRNA *prop = nullptr;
    switch (r.kind) {
    case 'b':
      prop = RNA_def_property(srna, r.identifier, PROP_BOOLEAN, PROP_NONE);
      RNA_def_property_boolean_funcs(prop, get, set);
      break;
    case 'i':
    case 'u':
      prop = RNA_def_property(srna, r.identifier, PROP_INT, r.kind == 'u' ? PROP_UNSIGNED : PROP_NONE);
      RNA_def_property_int_funcs(prop, get, set, nullptr);
      if (r.kind == 'u') {
        // The limits are the ones the setter of the noise depth clamps to, so the declared range
        // and the stored value agree.
        RNA_def_property_range(prop, 0, 32767);
      }
      break;
    case 'e':
      prop = RNA_def_property(srna, r.identifier, PROP_ENUM, PROP_NONE);
      RNA_def_property_enum_items(prop, r.items);
      RNA_def_property_enum_funcs(prop, get, set, nullptr);
      break;
    // Takes both 'f' and 'c', as a cycle count is offered as a float.
    default:
      prop = RNA_def_property(srna, r.identifier, PROP_FLOAT, PROP_NONE);
      // The range callback is given just for ranged rows; the others pass null and keep the fixed
      // range set below.
      RNA_def_property_float_funcs(prop, get, set,
                                   r.ranged ? fmod_callback(type, r.identifier, "range")
                                            : nullptr);
      // The hard range is as wide as a float allows, and the interface gets a narrower one of
      // -10000 to 10000. Larger numbers can therefore still be set.
      RNA_def_property_range(prop, -FLT_MAX, FLT_MAX);
      RNA_def_property_ui_range(prop, -10000, 10000, 10, 3);
      break;
    }
    RNA_def_property_ui_text_set(prop, r.ui_name, "");
    // There is no update function, just the notifier, so a change reaches the interface without
    // further work on the record.
    RNA_def_property_update(prop, int(rna_fmod_note), nullptr);
  }
}

// All kinds share the FModifier record with their parent and add properties that reach into its
// data. A new kind also needs a case in rna_FModifier_refine.
static StructRNA *def_fmod_subtype(QuorvixRNA *root, const char *identifier, const char *name,
                                   const char *description)
{
  StructRNA *srna = RNA_def_struct(root, identifier, "FModifier");
  RNA_def_struct_sdna(srna, "FModifier");
  RNA_def_struct_ui_text_set(srna, name, description);
  return srna;
}

static void rna_def_fmodifier_base(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "FModifier", nullptr);
  RNA_def_struct_sdna(srna, "FModifier");
  RNA_def_struct_ui_text_set(srna, "F-Modifier", "Modifier for values of F-Curve");
  RNA_def_struct_refine_func(srna, "rna_FModifier_refine");
  // Common to the properties below that change how a modifier acts or which one is active.
  // Expanded gets no update at all.
  const int note = int(NOTIFY_ANIMATION | NDATA_KEYFRAME_PROPERTIES);

  PropertyRNA *prop = rna_def_field_flag(srna, "active", "flag", 0x4, "Active", nullptr);
  // Reading uses the flag bit directly, so no get function is given; only the set is replaced, by
  // one that can switch the mark on but not off.
  RNA_def_property_boolean_funcs(prop, nullptr, "rna_FModifier_active_set");
  RNA_def_property_ui_icon(prop, 12);
  // The update completes the set: the setter marks this modifier, and this callback clears the
  // others. Running the setter alone would leave two modifiers marked.
  RNA_def_property_update(prop, note, "rna_FModifier_active_update");

  // Shown but not editable, unlike muted, which is the switch a user can turn.
  prop = rna_def_field_flag(srna, "disabled", "flag", 0x1, "Disabled", nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_update(prop, note, nullptr);

  prop = rna_def_field_flag(srna, "expanded", "flag", 0x2, "Expanded", nullptr);
  RNA_def_property_ui_icon(prop, 4);

  prop = rna_def_field_flag(srna, "muted", "flag", 0x8, "Muted", nullptr);
  RNA_def_property_ui_icon(prop, 515);
  RNA_def_property_update(prop, note, nullptr);

  // Not editable, because the type says which record data points at. Writing a new type without
  // replacing that record would make the accessors read it as another struct.
  prop = rna_def_field_enum(srna, "type", "type", rna_fmodifier_type_items, "Type", nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
}

static void rna_def_fmodifier_kinds(QuorvixRNA *root)
{
  // Each part below creates one kind and adds its rows. The variable srna is reused, so rows must
  // follow the struct they belong to, before the next one is created.
  StructRNA *srna = def_fmod_subtype(root, "FModifierGenerator", "Generator F-Curve Modifier",
                                     "Deterministically generates values for the modified F-Curve");
  static const EnumPropertyItem generator_modes[] = {
      {0, "POLYNOMIAL", 0, "Expanded Polynomial", ""},
      {1, "POLYNOMIAL_FACTORISED", 0, "Factorised Polynomial", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  const FModRow generator[] = {
      {'b', "additive", "Additive"},
      {'e', "mode", "Mode", generator_modes},
      {'i', "poly_order", "Polynomial Order"},
  };
  // ROWS supplies both the array and its length, which fill the last two parameters. The text
  // "Generator" has to equal the first part of the accessor names.
  def_fmod_rows(srna, "Generator", ROWS(generator));
  PropertyRNA *prop = RNA_def_property(srna, "coefficients", PROP_FLOAT, PROP_NONE);
  // 32 is the declared size; with the dynamic length flag the current size comes from the length
  // callback at run time.
  RNA_def_property_array(prop, 32);
  RNA_def_property_add_flag(prop, PF_DYNAMIC_LENGTH);
  RNA_def_property_dynamic_array_funcs(prop, "rna_FMod_Generator_coefficients_length");
  // The whole array is read and written in one call, so these functions take a block of floats and
  // not an index.
  RNA_def_property_float_funcs(prop, "rna_FMod_Generator_coefficients_get",
                               "rna_FMod_Generator_coefficients_set", nullptr);
  RNA_def_property_ui_text_set(prop, "Coefficients",
                               "Coefficients for 'x' (starting from lowest power of x^0)");

  srna = def_fmod_subtype(root, "FModifierFunctionGenerator", "Built-In Function F-Modifier",
                          "Generates values using a Built-In Function");
  static const EnumPropertyItem function_items[] = {
      {0, "SIN", 0, "Sine", ""},
      {1, "COS", 0, "Cosine", ""},
      {2, "TAN", 0, "Tangent", ""},
      {3, "SQRT", 0, "Square Root", ""},
      {4, "LN", 0, "Natural Logarithm", ""},
      {5, "SINC", 0, "Normalised Sine", "sin(x) / x"},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // The function type is kept in a field called type of the function record, which is separate
  // from the type of the modifier that the refine callback looks at.
  const FModRow function[] = {
      {'b', "additive", "Additive"},
      {'f', "amplitude", "Amplitude"},
      {'f', "phase_multiplier", "Phase Multiplier"},
      {'f', "phase_offset", "Phase Offset"},
      {'f', "value_offset", "Value Offset"},
      {'e', "function_type", "Type", function_items},
  };
  def_fmod_rows(srna, "FunctionGenerator", ROWS(function));

  srna = def_fmod_subtype(root, "FModifierEnvelope", "Envelope F-Modifier",
                          "Scales the values of the modified F-Curve");
  // The collection has no field to bind to, as the points hang off the data record, so it is
  // walked through callbacks. The two null entries leave out the optional lookups.
  prop = RNA_def_property(srna, "control_points", PROP_COLLECTION, PROP_NONE);
  // The point struct is named as text and created further down, so the order of the two does not
  // matter here.
  RNA_def_property_struct_type(prop, "FModifierEnvelopeControlPoint");
  RNA_def_property_collection_funcs(prop, "rna_FMod_Envelope_points_begin",
                                    "rna_FMod_Envelope_points_next", "rna_iterator_array_end",
                                    "rna_FMod_Envelope_points_get",
                                    "rna_FMod_Envelope_points_length", nullptr, nullptr);
  RNA_def_property_ui_text_set(prop, "Control Points", "Control points defining the shape of the envelope");
  // These are the fallback levels and the reference of the envelope itself; each control point has
  // its own minimum and maximum.
  const FModRow envelope[] = {
      {'f', "reference_value", "Reference Value"},
      {'f', "default_minimum", "Default Minimum"},
      {'f', "default_maximum", "Default Maximum"},
  };
  def_fmod_rows(srna, "Envelope", ROWS(envelope));

  // A point is not a modifier and so has no parent struct. Its pointer leads straight to an
  // FCM_EnvelopeData, which lets the rows below bind to fields directly, without accessor
  // functions.
  srna = RNA_def_struct(root, "FModifierEnvelopeControlPoint", nullptr);
  RNA_def_struct_sdna(srna, "FCM_EnvelopeData");
  RNA_def_struct_ui_text_set(srna, "Envelope Control Point",
                             "Control point for envelope F-Modifier");
  // The hard ranges put no tie between minimum and maximum or between the frames of neighbouring
  // points, so setting one point leaves the others as they are.
  const SettingRow point[] = {
      {'f', "frame", "time", PROP_TIME, -FLT_MAX, FLT_MAX, 0, "Frame", -10000, 10000, 10},
      {'f', "minimum", "min", PROP_NONE, -FLT_MAX, FLT_MAX, 0, "Minimum Value", -10000, 10000, 10},
      {'f', "maximum", "max", PROP_NONE, -FLT_MAX, FLT_MAX, 0, "Maximum Value", -10000, 10000, 10},
  };
  rna_def_field_rows(srna, ROWS(point), nullptr, int(rna_fmod_note));

  srna = def_fmod_subtype(root, "FModifierCycles", "Cycles F-Modifier",
                          "Repeats the values of the modified F-Curve");
  static const EnumPropertyItem cycle_modes[] = {
      {0, "NONE", 0, "No Cycles", "Don't do anything"},
      {1, "REPEAT", 0, "Repeat Motion", "Repeat keyframe range as-is"},
      {2, "REPEAT_OFFSET", 0, "Repeat with Offset",
       "Repeat keyframe range, but with offset based on gradient between values"},
      {3, "MIRROR", 0, "Repeat Mirrored",
       "Alternate between forward and reverse playback of keyframe range"},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // The modes and counts before and after the keyframes are separate fields, so the two sides can
  // repeat in different ways. The counts are whole numbers in storage: 2.9 entered reads back as
  // 2.
  const FModRow cycles[] = {
      {'e', "before_mode", "Before Mode", cycle_modes},
      {'e', "after_mode", "After Mode", cycle_modes},
      {'c', "before_cycles", "Before Cycles"},
      {'c', "after_cycles", "After Cycles"},
  };
  def_fmod_rows(srna, "Cycles", ROWS(cycles));

  // This kind adds no properties of its own, so the returned struct is not kept.
  def_fmod_subtype(root, "FModifierPython", "Python F-Modifier",
                   "Performs user-defined operation on the modified F-Curve");

  srna = def_fmod_subtype(root, "FModifierLimits", "Limits F-Modifier",
                          "Limits the time/value ranges of the modified F-Curve");
  // The ranged rows follow their partner while its switch is on. With use_maximum_x set and a
  // maximum of 50, minimum_x is offered from -300000 to 50; with it off, up to 300000. The y
  // limits are open to the full float range instead. The setters do not apply these ranges, so a
  // minimum above the maximum can still be stored.
  const FModRow limits[] = {
      {'b', "use_minimum_x", "Minimum X"},
      {'b', "use_maximum_x", "Maximum X"},
      {'b', "use_minimum_y", "Minimum Y"},
      {'b', "use_maximum_y", "Maximum Y"},
      {'f', "minimum_x", "Minimum X", nullptr, true},
      {'f', "maximum_x", "Maximum X", nullptr, true},
      {'f', "minimum_y", "Minimum Y", nullptr, true},
      {'f', "maximum_y", "Maximum Y", nullptr, true},
  };
  def_fmod_rows(srna, "Limits", ROWS(limits));

  srna = def_fmod_subtype(root, "FModifierNoise", "Noise F-Modifier",
                          "Gives randomness to the modified F-Curve");
  // The numbers are stored in a short of the noise record, where zero, the value of a cleared
  // record, means replace.
  static const EnumPropertyItem modification_items[] = {
      {0, "REPLACE", 0, "Replace", ""},
      {1, "ADD", 0, "Add", ""},
      {2, "SUBTRACT", 0, "Subtract", ""},
      {3, "MULTIPLY", 0, "Multiply", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // Depth is the one row of kind 'u': a negative value is raised to 0, and a large one is held at
  // 32767 by its setter.
  const FModRow noise[] = {
      {'f', "size", "Size"},
      {'f', "strength", "Strength"},
      {'f', "phase", "Phase"},
      {'u', "depth", "Depth"},
      {'e', "modification", "Modification", modification_items},
  };
  def_fmod_rows(srna, "Noise", ROWS(noise));

  srna = def_fmod_subtype(
      root, "FModifierStepped", "Stepped Interpolation F-Modifier",
      "Holds each interpolated value from the F-Curve for several frames without changing the "
      "timing");
  // Start and end frame bound each other in the same way as the limits do: with use_frame_end on
  // and an end of 100, the start is offered up to 100. The two switches are bits 0x1 and 0x2 of
  // the record's own flag, not of the modifier's.
  const FModRow stepped[] = {
      {'f', "step_size", "Step Size"},
      {'f', "offset", "Offset"},
      {'f', "frame_start", "Start Frame", nullptr, true},
      {'f', "frame_end", "End Frame", nullptr, true},
      {'b', "use_frame_start", "Use Start Frame"},
      {'b', "use_frame_end", "Use End Frame"},
  };
  def_fmod_rows(srna, "Stepped", ROWS(stepped));
}

void RNA_def_fmodifier(QuorvixRNA *root)
{
  // The base has to exist before the kinds, which name FModifier as their parent.
  rna_def_fmodifier_base(root);
  rna_def_fmodifier_kinds(root);
}

#endif
