/* Game properties of objects ("GameProperty"), refined by value type. Names stay unique among
 * the object's properties, the one just named winning; a type change resets the value. */
#include "rna_internal.h"
#include "rna_logic_define.h"

#include "property_types.h"

#include <initializer_list>

#ifdef RNA_RUNTIME

#include "QKE_property.h"
#include "QVI_string.h"
#include "QVI_string_utf8.h"

#include <cstring>

// Refine callback for the base struct and the five value types alike. The property's current type
// decides, whatever struct the pointer was seen as before, so the same record resolves to another
// struct once game_property_type_set has run. A type outside the five cases falls back to the
// base, which declares no value.
static StructRNA *game_property_struct_for_type(PointerRNA *ptr)
{
  switch (static_cast<bProperty *>(ptr->data)->type) {
  case GPROP_BOOL:
    return &RNA_GameBooleanProperty;
  case GPROP_INT:
    return &RNA_GameIntProperty;
  case GPROP_FLOAT:
    return &RNA_GameFloatProperty;
  case GPROP_STRING:
    return &RNA_GameStringProperty;
  case GPROP_TIMER:
    return &RNA_GameTimerProperty;
  default:
    return &RNA_GameProperty;
  }
}

static void game_property_name_set(PointerRNA *ptr, const char *value)
{
  bProperty *prop = static_cast<bProperty *>(ptr->data);
  // The bound follows the size of the name array in the record. The copy comes first because
  // uniqueness is settled on the name as it is stored, after any cut.
  QVI_str_copy_bounded_utf8(prop->name, value, sizeof(prop->name));
  QKE_property_make_unique(nullptr, prop, 1);
}

static void game_property_type_set(PointerRNA *ptr, int value)
{
  bProperty *prop = static_cast<bProperty *>(ptr->data);
  // Setting the type already held keeps the value. On a real change the type is stored first,
  // since QKE_property_init gets nothing but the record and must find the new type there.
  if (value != prop->type) {
    prop->type = short(value);
    QKE_property_init(prop);
  }
}

/* Floats and timers keep the bits of a single-precision float in data. */
static float rna_GameFloatProperty_value_get(PointerRNA *ptr)
{
  float value;
  // The bits are copied without conversion, so a stored 1.5f comes back as 1.5f. Converting data
  // as a number would instead turn the bit pattern into some large integer value.
  std::memcpy(&value, &static_cast<bProperty *>(ptr->data)->data, sizeof(value));
  return value;
}

static void rna_GameFloatProperty_value_set(PointerRNA *ptr, float value)
{
  // Same limits as the range declared for value in RNA_def_game_property: 25000 is stored as 10000
  // and -10000.5 as -10000.
  value = value < -10000.0f ? -10000.0f : (value > 10000.0f ? 10000.0f : value);
  std::memcpy(&static_cast<bProperty *>(ptr->data)->data, &value, sizeof(value));
}

/* The text buffer of a string property; null while the property has none. */
static char *rna_game_property_text(PointerRNA *ptr)
{
  bProperty *prop = static_cast<bProperty *>(ptr->data);
  // A poin that leads back to the record's own data field refers to a number, not to text, so it
  // counts as no buffer, just like null.
  return prop->poin && prop->poin != &prop->data ? static_cast<char *>(prop->poin) : nullptr;
}

static void rna_GameStringProperty_value_get(PointerRNA *ptr, char *value)
{
  const char *text = rna_game_property_text(ptr);
  // Without a buffer the caller reads an empty string. The value array needs room for
  // GPROP_STRING_LEN bytes.
  QVI_str_copy_bounded(value, text ? text : "", GPROP_STRING_LEN);
}

static int rna_GameStringProperty_value_length(PointerRNA *ptr)
{
  const char *text = rna_game_property_text(ptr);
  // One byte is kept for the terminator, so the length never exceeds GPROP_STRING_LEN - 1.
  return text ? int(QVI_str_length_bounded(text, GPROP_STRING_LEN - 1)) : 0;
}

static void rna_GameStringProperty_value_set(PointerRNA *ptr, const char *value)
{
  // No buffer is made here: while the property has none, the new text is dropped.
  if (char *text = rna_game_property_text(ptr)) {
    QVI_str_copy_bounded(text, value, GPROP_STRING_LEN);
  }
}

#else

// Compiled when RNA_RUNTIME is not defined, the callbacks above when it is. The two halves meet
// through function names written as strings, so renaming a callback means changing its string here
// too.
void RNA_def_game_property(QuorvixRNA *root)
{
  static const EnumPropertyItem type_items[] = {
      {GPROP_BOOL, "BOOL", 0, "Boolean", ""},
      {GPROP_INT, "INT", 0, "Integer", ""},
      {GPROP_FLOAT, "FLOAT", 0, "Float", ""},
      {GPROP_STRING, "STRING", 0, "String", ""},
      {GPROP_TIMER, "TIMER", 0, "Timer", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };

  StructRNA *srna = RNA_def_struct(root, "GameProperty", nullptr);
  RNA_def_struct_sdna(srna, "bProperty");
  RNA_def_struct_ui_text_set(srna, "Game Property", "Game engine user defined object property");
  RNA_def_struct_refine_func(srna, "game_property_struct_for_type");

  PropertyRNA *prop = rna_def_logic_row(
      srna, {'s', "name", "name", "Name", 0, 0, 0, 0, 0,
             "Available as GameObject attributes in the game engine's python API"});
  RNA_def_property_string_funcs(prop, nullptr, nullptr, "game_property_name_set");
  RNA_def_struct_name_property(srna, prop);
  rna_def_logic_row(srna, {'b', "debug", "flag", "Debug", 0, 0, 0x1, 0, 0,
                           "Print debug information for this property"});
  prop = rna_def_logic_enum(srna, "type", "type", type_items, "Type");
  // Reading needs no function of its own; writing does, because the value has to be reset along
  // with the type.
  RNA_def_property_enum_funcs(prop, nullptr, "game_property_type_set", nullptr);

  const struct {
    const char *identifier, *ui_name, *description;
  } kinds[] = {
      {"GameBooleanProperty", "Game Boolean Property", "Game engine user defined Boolean property"},
      {"GameIntProperty", "Game Integer Property",
       "Game engine user defined integer number property"},
      {"GameFloatProperty", "Game Float Property",
       "Game engine user defined floating pointer number property"},
      {"GameStringProperty", "Game String Property",
       "Game engine user defined text string property"},
      {"GameTimerProperty", "Game Timer Property", "Game engine user defined timer property"},
  };
  // Filled in the order of kinds: 0 Boolean, 1 integer, 2 float, 3 string, 4 timer. The
  // definitions below pick their struct by these numbers, so reordering kinds means renumbering
  // them.
  StructRNA *value_types[5];
  for (int i = 0; i < 5; i++) {
    value_types[i] = RNA_def_struct(root, kinds[i].identifier, "GameProperty");
    RNA_def_struct_ui_text_set(value_types[i], kinds[i].ui_name, kinds[i].description);
    RNA_def_struct_refine_func(value_types[i], "game_property_struct_for_type");
  }
  rna_def_logic_row(value_types[0], {'b', "value", "data", "Value", 0, 0, 0x1});
  rna_def_logic_row(value_types[1], {'i', "value", "data", "Value", -10000, 10000});
  /* Floats and timers read the bits of data as a float. */
  for (StructRNA *type : {value_types[2], value_types[4]}) {
    prop = RNA_def_property(type, "value", PROP_FLOAT, PROP_NONE);
    RNA_def_property_float_funcs(prop, "rna_GameFloatProperty_value_get",
                                 "rna_GameFloatProperty_value_set", nullptr);
    RNA_def_property_range(prop, -10000, 10000);
    RNA_def_property_ui_range(prop, -10000, 10000, 10, 3);
    RNA_def_property_ui_text_set(prop, "Value", "");
    RNA_def_property_update(prop, int(NOTIFY_LOGIC), nullptr);
  }
  prop = RNA_def_property(value_types[3], "value", PROP_STRING, PROP_NONE);
  RNA_def_property_string_funcs(prop, "rna_GameStringProperty_value_get",
                                "rna_GameStringProperty_value_length",
                                "rna_GameStringProperty_value_set");
  // The string getter and setter use this same length as the bound of their copies.
  RNA_def_property_string_maxlength(prop, GPROP_STRING_LEN);
  RNA_def_property_ui_text_set(prop, "Value", "");
  RNA_def_property_update(prop, int(NOTIFY_LOGIC), nullptr);
}

#endif
