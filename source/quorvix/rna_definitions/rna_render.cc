/* Render engines that scripts define ("RenderEngine"), registered into the renderer's list of
 * engine kinds, and the results they render into ("RenderResult", "RenderLayer", "RenderPass").
 * The renderer is reached through the render hooks; the records are the renderer's own. */
#include "rna_internal.h"

#include <cfloat>
#include <climits>

#ifdef RNA_RUNTIME

#include "RE_engine.h"
#include "RE_pipeline.h"

#include "QKE_render_engine.h"
#include "QKE_render_result.h"
#include "QKE_report.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include <algorithm>
#include <cstring>

/* ---- the engine and its registration ---- */

static RenderEngineInfo *rna_engine_type(PointerRNA *ptr)
{
  // The text and flag accessors work on the kind, not on the single engine, so a label set through
  // one engine changes for the others of that kind as well. Both the engine and its type must be
  // set.
  return static_cast<RenderEngine *>(ptr->data)->type;
}

static StructRNA *render_engine_struct_refine(PointerRNA *ptr)
{
  // Script engines resolve to the struct made for their class; a kind without one, such as a
  // built-in, is seen as the general RenderEngine. The tests run from left to right, so a null
  // engine or an engine without a kind is accepted here, unlike in rna_engine_type.
  RenderEngine *engine = static_cast<RenderEngine *>(ptr->data);
  return engine && engine->type && engine->type->ext.srna ? engine->type->ext.srna
                                                          : &RNA_RenderEngine;
}

// Defines get, length and set for one text array of the engine's kind. The length leaves out the
// terminator, so the getter's caller provides length plus one bytes. The setter cuts the text to
// sizeof the field, which works as long as the field is an array and not a pointer.
#define RNA_ENGINE_TEXT(name, field)                                                             \
  static void name##_get(PointerRNA *ptr, char *value)                                           \
  {                                                                                              \
    std::strcpy(value, rna_engine_type(ptr)->field);                                             \
  }                                                                                              \
  static int name##_length(PointerRNA *ptr)                                                      \
  {                                                                                              \
    return int(std::strlen(rna_engine_type(ptr)->field));                                        \
  }                                                                                              \
  static void name##_set(PointerRNA *ptr, const char *value)                                     \
  {                                                                                              \
    QVI_str_copy_bounded(rna_engine_type(ptr)->field, value, sizeof(rna_engine_type(ptr)->field)); \
  }
// During registration these setters write into the dummy kind behind the dummy engine, which is
// how the qv_idname and qv_label of a class reach its new record.
RNA_ENGINE_TEXT(rna_RenderEngine_idname, qv_idname)
RNA_ENGINE_TEXT(rna_RenderEngine_label, qv_label)

/* The post-processing setting is stored negated: a class that leaves it out renders the 3D
 * stage only and the usual compositing follows. */
static int rna_RenderEngine_postprocess_get(PointerRNA *ptr)
{
  // A zero flag reads as 1. Setting 0 raises the bit, and this then returns 0. Reader and writer
  // invert the bit in the same way and have to be changed together.
  return (rna_engine_type(ptr)->flag & RE_DO_POSTPROCESS) == 0;
}
static void rna_RenderEngine_postprocess_set(PointerRNA *ptr, int value)
{
  int &flag = rna_engine_type(ptr)->flag;
  // The preview setting lives in the same flag field, so just this one bit is cleared or raised
  // and the rest is kept.
  flag = value ? flag & ~RE_DO_POSTPROCESS : flag | RE_DO_POSTPROCESS;
}
static int rna_RenderEngine_preview_get(PointerRNA *ptr)
{
  // Stored without inversion, so a zero flag reads as 0 here although it reads as 1 for
  // post-processing.
  return (rna_engine_type(ptr)->flag & RE_DO_PREVIEW) != 0;
}
static void rna_RenderEngine_preview_set(PointerRNA *ptr, int value)
{
  int &flag = rna_engine_type(ptr)->flag;
  flag = value ? flag | RE_DO_PREVIEW : flag & ~RE_DO_PREVIEW;
}

/* The render callback of script engines: the class's "render" with the scene. */
static void render_engine_render_script(RenderEngine *engine, Scene *scene)
{
  // Installed as the render callback of a kind whose class defines render. The pointer is made
  // with ext.srna, so the method lookup starts at the script's own class and not at the general
  // RenderEngine.
  const QKE_TypeExtension &ext = engine->type->ext;
  PointerRNA ptr;
  RNA_pointer_make(nullptr, ext.srna, engine, &ptr);
  MethodRNA *method = RNA_struct_find_method(&ptr, "render");
  // No parameter list exists yet, so this return has nothing to release.
  if (!method || !ext.call) {
    return;
  }
  MethodParameterList parms;
  RNA_parameter_list_create(&parms, &ptr, method);
  // The argument is handed over by address, and the name must match the "scene" parameter declared
  // in rna_def_render_engine.
  RNA_parameter_store_by_name(&parms, "scene", &scene);
  ext.call(&ptr, method, &parms);
  // Pairs with the create call and has to come after ext.call, which still reads the parameters.
  RNA_parameter_list_release(&parms);
}

static ListBase *rna_engine_types(void)
{
  // May be null when there is no renderer; registering and unregistering both test for that.
  return RE_engine_infos();
}

static void render_engine_type_unregister(Main * /*main*/, StructRNA *type)
{
  // The extension has to be the info that registration handed to rna_script_type_make. Without it,
  // or without a renderer, nothing is changed.
  RenderEngineInfo *info = static_cast<RenderEngineInfo *>(type->extension);
  ListBase *types = rna_engine_types();
  if (!info || !types) {
    return;
  }
  // The order matters. ext lies inside info, so it is released while info is still allocated, and
  // info leaves the list before its memory goes; otherwise the list would keep a link to freed
  // memory.
  rna_script_type_free(&info->ext);
  QVI_list_unlink(types, info);
  MEM_free_block(info);
}

static StructRNA *render_engine_type_register(Main *main, ReportList *reports, void *data,
                                              const char *identifier,
                                              StructValidateFunc validate,
                                              StructCallbackFunc call, StructFreeFunc free_fn)
{
  // The class is first read into records on the stack. The dummy engine's type leads the property
  // setters to dummy_type, so a class that is refused leaves the renderer's list as it was.
  RenderEngineInfo dummy_type = {};
  RenderEngine dummy_engine = {};
  dummy_engine.type = &dummy_type;
  PointerRNA dummy;
  RNA_pointer_make(nullptr, &RNA_RenderEngine, &dummy_engine, &dummy);
  // One slot for each registered method of RenderEngine, and render is the one declared. validate
  // reports here whether the class defines it.
  int have_function[1] = {};
  if (validate(&dummy, data, have_function) != 0) {
    return nullptr;
  }
  const int maxlen = int(sizeof(dummy_type.qv_idname));
  // The size includes the terminator: with an array of 64 bytes, an identifier of 63 characters
  // passes and one of 64 is refused.
  if (std::strlen(identifier) >= size_t(maxlen)) {
    QKE_report_list_add_formatted(reports, RPT_ERROR,
                                  "registering render engine class: '%s' is too long, maximum "
                                  "length is %d.",
                                  identifier, maxlen);
    return nullptr;
  }
  ListBase *types = rna_engine_types();
  // Tested before anything is replaced or allocated, so this return has nothing to undo.
  if (!types) {
    QKE_report_list_add(reports, RPT_ERROR, "registering render engine class: no renderer");
    return nullptr;
  }
  /* Only the first kind of that identifier is replaced; a built-in one stays and the script
   * engine goes behind it. */
  for (RenderEngineInfo *t = static_cast<RenderEngineInfo *>(types->first); t; t = t->next) {
    if (std::strcmp(t->qv_idname, dummy_type.qv_idname) == 0) {
      // ext.srna tells a kind that came from a script from a built-in one.
      if (t->ext.srna) {
        render_engine_type_unregister(main, t->ext.srna);
      }
      // The loop must end here: the call above may have freed t, and the loop step would read
      // t->next.
      break;
    }
  }
  // The record goes on the heap because it stays in the renderer's list after this call;
  // render_engine_type_unregister frees it.
  RenderEngineInfo *info = static_cast<RenderEngineInfo *>(
      MEM_alloc_block_zeroed(sizeof(RenderEngineInfo), "python buttons engine"));
  *info = dummy_type;
  info->next = info->prev = nullptr;
  // Runs after the copy for two reasons: ext and qv_idname must be those of the lasting record and
  // not of dummy_type, and a later copy would overwrite what is set up in ext.
  StructRNA *type = rna_script_type_make(&info->ext, info, info->qv_idname, "RenderEngine", data,
                                         call, free_fn);
  // A class without a render method gets null here, so code that calls the callback has to allow
  // for that.
  info->render = have_function[0] ? render_engine_render_script : nullptr;
  // The record joins the list last, with its struct and its callback already in place.
  QVI_list_push_back(types, info);
  return type;
}

/* ---- the engine's methods ---- */

static RenderEngine *rna_engine(void *data)
{
  // Methods receive their object as an untyped pointer. The arguments after it arrive in the order
  // in which rna_def_render_engine declares the parameters.
  return static_cast<RenderEngine *>(data);
}

static void *rna_RenderEngine_begin_result(void *engine, int x, int y, int w, int h)
{
  // Returned untyped here but declared as a RenderResult, which is what update_result and
  // end_result cast their argument back to.
  return RE_engine_begin_result(rna_engine(engine), x, y, w, h);
}
static void rna_RenderEngine_update_result(void *engine, void *result)
{
  RE_engine_update_result(rna_engine(engine), static_cast<RenderResult *>(result));
}
static void rna_RenderEngine_end_result(void *engine, void *result)
{
  RE_engine_end_result(rna_engine(engine), static_cast<RenderResult *>(result));
}
static int rna_RenderEngine_test_break(void *engine)
{
  return RE_engine_test_break(rna_engine(engine));
}
static void rna_RenderEngine_update_stats(void *engine, const char *stats, const char *info)
{
  RE_engine_update_stats(rna_engine(engine), stats, info);
}

static void rna_RenderResult_load_from_file(void *result, ReportList *reports,
                                            const char *filename)
{
  // reports follows the object because the method is declared with MF_USE_REPORTS. Flag and
  // signature have to be changed together.
  RE_result_read_exr_layers(static_cast<RenderResult *>(result), reports, filename);
}
static void rna_RenderLayer_load_from_file(void *layer, ReportList *reports,
                                           const char *filename)
{
  RE_result_rect_from_file(static_cast<RenderLayer *>(layer), reports, filename);
}

/* ---- results, layers and passes ---- */

static RenderResult *rna_result(PointerRNA *ptr)
{
  // This cast and the two after it rely on the pointer having been made for the matching struct; a
  // pointer to a pass given to rna_layer would be read with the wrong layout.
  return static_cast<RenderResult *>(ptr->data);
}
static RenderLayer *rna_layer(PointerRNA *ptr)
{
  return static_cast<RenderLayer *>(ptr->data);
}
static RenderPass *rna_pass(PointerRNA *ptr)
{
  return static_cast<RenderPass *>(ptr->data);
}

static int rna_RenderResult_resolution_x_get(PointerRNA *ptr)
{
  return rna_result(ptr)->resolution_x;
}
static int rna_RenderResult_resolution_y_get(PointerRNA *ptr)
{
  return rna_result(ptr)->resolution_y;
}

/* The items of a list, seen as type. */
static void rna_list_item(CollectionIterator *iter, StructRNA *type)
{
  // Past the last item valid is false and iter->ptr keeps its old value, so it must not be used
  // then. Otherwise the item's pointer is derived from iter->parent, which rna_list_begin has to
  // set beforehand.
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(&iter->parent, type, rna_iterator_listbase_get(iter));
  }
}
static void rna_list_begin(CollectionIterator *iter, PointerRNA *ptr, ListBase *list,
                           StructRNA *type)
{
  // The parent is stored first because rna_list_item needs it. Starting the iterator then finds
  // the first item, and an empty list leaves it invalid, so no item pointer is made.
  iter->parent = *ptr;
  rna_iterator_listbase_start(iter, list, nullptr);
  rna_list_item(iter, type);
}

static void rna_RenderResult_layers_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  rna_list_begin(iter, ptr, &rna_result(ptr)->layers, &RNA_RenderLayer);
}
static void rna_RenderResult_layers_next(CollectionIterator *iter)
{
  // Advancing alone would leave iter->ptr at the previous layer; the second step moves it to the
  // new one.
  rna_iterator_listbase_next(iter);
  rna_list_item(iter, &RNA_RenderLayer);
}
static PointerRNA rna_RenderResult_layers_get(CollectionIterator *iter)
{
  // The pointer was already made by begin or next, so getting the item does not touch the list and
  // can be repeated.
  return iter->ptr;
}
static void rna_RenderLayer_passes_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  // Same scheme as for the layers of a result. begin and next have to name the same struct, or the
  // first pass would be typed differently from those after it.
  rna_list_begin(iter, ptr, &rna_layer(ptr)->passes, &RNA_RenderPass);
}
static void rna_RenderLayer_passes_next(CollectionIterator *iter)
{
  rna_iterator_listbase_next(iter);
  rna_list_item(iter, &RNA_RenderPass);
}
static PointerRNA rna_RenderLayer_passes_get(CollectionIterator *iter)
{
  return iter->ptr;
}

// Defines get and length for a text array inside a layer or pass; there is no setter, as these
// texts are read-only. strnlen stops at the size of the array, so the count stays inside the field
// even when no terminator is found. record_of appears more than once in each function, so it must
// be free of side effects.
#define RNA_RECORD_TEXT(name, record_of, field)                                                  \
  static void name##_get(PointerRNA *ptr, char *value)                                           \
  {                                                                                              \
    QVI_str_copy_bounded(value, record_of(ptr)->field, sizeof(record_of(ptr)->field));           \
  }                                                                                              \
  static int name##_length(PointerRNA *ptr)                                                      \
  {                                                                                              \
    return int(strnlen(record_of(ptr)->field, sizeof(record_of(ptr)->field)));                   \
  }
RNA_RECORD_TEXT(rna_RenderLayer_name, rna_layer, name)
RNA_RECORD_TEXT(rna_RenderPass_name, rna_pass, name)
RNA_RECORD_TEXT(rna_RenderPass_channel_id, rna_pass, channel_id)

static int rna_RenderPass_channels_get(PointerRNA *ptr)
{
  return rna_pass(ptr)->channels;
}
static int rna_RenderPass_type_get(PointerRNA *ptr)
{
  // The stored number goes out unconverted and so has to equal one of the values in
  // rna_pass_type_items, for instance 16 for SPECULAR.
  return rna_pass(ptr)->type;
}

static PointerRNA rna_RenderLayer_material_override_get(PointerRNA *ptr)
{
  PointerRNA result;
  // The cast relies on the material record beginning with its ID. The pointer is made from that ID
  // alone, so the result belongs to the material and not to the render layer.
  RNA_pointer_make_for_id(reinterpret_cast<ID *>(rna_layer(ptr)->material_override), &result);
  return result;
}
static PointerRNA rna_RenderLayer_light_override_get(PointerRNA *ptr)
{
  PointerRNA result;
  // Works like the material override, but the property is declared with the struct "Group", so
  // that is what light_override has to refer to.
  RNA_pointer_make_for_id(reinterpret_cast<ID *>(rna_layer(ptr)->light_override), &result);
  return result;
}

/* One bit of a layer's flag fields; negated ones read true while the bit is clear. */
#define RNA_LAYER_BIT(name, field, bit, negated)                                                 \
  static int rna_RenderLayer_##name##_get(PointerRNA *ptr)                                       \
  {                                                                                              \
    return ((rna_layer(ptr)->field & (bit)) != 0) != (negated);                                  \
  }
// Comparing the bit with negated flips it where wanted. For enabled, a clear RE_LAYER_DISABLE
// gives false != true, which is 1, and a set one gives true != true, which is 0. The exclusion
// readers at the end test the same RE_PASS bits as the pass readers, but in pass_exclude, so a
// pass can read as switched on and excluded at once.
RNA_LAYER_BIT(solid, layer_flags, RE_LAYER_SOLID, false)
RNA_LAYER_BIT(ztransp, layer_flags, RE_LAYER_ZTRANSP, false)
RNA_LAYER_BIT(halo, layer_flags, RE_LAYER_HALO, false)
RNA_LAYER_BIT(edge, layer_flags, RE_LAYER_EDGE, false)
RNA_LAYER_BIT(sky, layer_flags, RE_LAYER_SKY, false)
RNA_LAYER_BIT(strand, layer_flags, RE_LAYER_STRAND, false)
RNA_LAYER_BIT(all_z, layer_flags, RE_LAYER_ALL_Z, false)
RNA_LAYER_BIT(enabled, layer_flags, RE_LAYER_DISABLE, true)
RNA_LAYER_BIT(zmask, layer_flags, RE_LAYER_ZMASK, false)
RNA_LAYER_BIT(zmask_negate, layer_flags, RE_LAYER_NEG_ZMASK, false)
RNA_LAYER_BIT(pass_combined, pass_flags, RE_PASS_COMBINED, false)
RNA_LAYER_BIT(pass_z, pass_flags, RE_PASS_Z, false)
RNA_LAYER_BIT(pass_color, pass_flags, RE_PASS_RGBA, false)
RNA_LAYER_BIT(pass_diffuse, pass_flags, RE_PASS_DIFFUSE, false)
RNA_LAYER_BIT(pass_specular, pass_flags, RE_PASS_SPEC, false)
RNA_LAYER_BIT(pass_shadow, pass_flags, RE_PASS_SHADOW, false)
RNA_LAYER_BIT(pass_ao, pass_flags, RE_PASS_AO, false)
RNA_LAYER_BIT(pass_reflection, pass_flags, RE_PASS_REFLECT, false)
RNA_LAYER_BIT(pass_normal, pass_flags, RE_PASS_NORMAL, false)
RNA_LAYER_BIT(pass_vector, pass_flags, RE_PASS_VECTOR, false)
RNA_LAYER_BIT(pass_refraction, pass_flags, RE_PASS_REFRACT, false)
RNA_LAYER_BIT(pass_object_index, pass_flags, RE_PASS_INDEXOB, false)
RNA_LAYER_BIT(pass_uv, pass_flags, RE_PASS_UV, false)
RNA_LAYER_BIT(pass_indirect, pass_flags, RE_PASS_INDIRECT, false)
RNA_LAYER_BIT(pass_mist, pass_flags, RE_PASS_MIST, false)
RNA_LAYER_BIT(pass_emit, pass_flags, RE_PASS_EMIT, false)
RNA_LAYER_BIT(pass_environment, pass_flags, RE_PASS_ENVIRONMENT, false)
RNA_LAYER_BIT(pass_specular_exclude, pass_exclude, RE_PASS_SPEC, false)
RNA_LAYER_BIT(pass_shadow_exclude, pass_exclude, RE_PASS_SHADOW, false)
RNA_LAYER_BIT(pass_ao_exclude, pass_exclude, RE_PASS_AO, false)
RNA_LAYER_BIT(pass_reflection_exclude, pass_exclude, RE_PASS_REFLECT, false)
RNA_LAYER_BIT(pass_refraction_exclude, pass_exclude, RE_PASS_REFRACT, false)
RNA_LAYER_BIT(pass_indirect_exclude, pass_exclude, RE_PASS_INDIRECT, false)
RNA_LAYER_BIT(pass_emit_exclude, pass_exclude, RE_PASS_EMIT, false)
RNA_LAYER_BIT(pass_environment_exclude, pass_exclude, RE_PASS_ENVIRONMENT, false)

static void rna_layer_bits(int bits, int *values)
{
  // Spreads the low 20 bits over 20 numbers, lowest bit first: 5, which is binary 101, gives 1, 0,
  // 1 and then zeros. Higher bits are dropped. values needs room for 20 entries, the array length
  // declared for both layer properties.
  for (int i = 0; i < 20; i++) {
    values[i] = (bits >> i) & 1;
  }
}
static void rna_RenderLayer_visible_layers_get(PointerRNA *ptr, int *values)
{
  rna_layer_bits(rna_layer(ptr)->visible_layers, values);
}
static void rna_RenderLayer_zmask_layers_get(PointerRNA *ptr, int *values)
{
  rna_layer_bits(rna_layer(ptr)->zmask_layers, values);
}

/* The pixel arrays: one row of channels per pixel. A buffer not made yet reads as zeros and
 * ignores writes. */
static int rna_pixels_length(int width, int height, int channels, int length[3])
{
  // Both sides must be positive, or the count is 0; without the test, -2 by -3 would count as 6
  // pixels. For 320 by 200 with 4 channels, length becomes 64000 and 4, and the result is 256000
  // floats. length[2] is left unset, as the array has two dimensions.
  const int pixels = width > 0 && height > 0 ? width * height : 0;
  length[0] = pixels;
  length[1] = channels;
  return pixels * channels;
}
static void rna_pixels_read(const float *rect, int count, float *values)
{
  // A rect that is set must hold at least count floats. Filling with zeros gives the caller
  // defined values in either case.
  if (rect) {
    std::memcpy(values, rect, sizeof(float) * size_t(count));
  } else {
    std::fill(values, values + count, 0.0f);
  }
}
static void rna_pixels_write(float *rect, int count, const float *values)
{
  // Replaces the whole array, never a part of it. The count comes from the record, so values must
  // hold as many floats as the length function reports.
  if (rect) {
    std::memcpy(rect, values, sizeof(float) * size_t(count));
  }
}

static int rna_RenderLayer_rect_get_length(PointerRNA *ptr, int length[3])
{
  RenderLayer *rl = rna_layer(ptr);
  // A layer's pixels are taken to have 4 channels, whereas a pass brings its own number.
  return rna_pixels_length(rl->width, rl->height, 4, length);
}
static void rna_RenderLayer_rect_get(PointerRNA *ptr, float *values)
{
  int length[3];
  // The size is worked out anew from the record on each access. The array length is needed for
  // that call, but its contents are not used here.
  rna_pixels_read(rna_layer(ptr)->rect, rna_RenderLayer_rect_get_length(ptr, length), values);
}
static void rna_RenderLayer_rect_set(PointerRNA *ptr, const float *values)
{
  int length[3];
  rna_pixels_write(rna_layer(ptr)->rect, rna_RenderLayer_rect_get_length(ptr, length), values);
}
static int rna_RenderPass_rect_get_length(PointerRNA *ptr, int length[3])
{
  RenderPass *rp = rna_pass(ptr);
  // A pass of 10 by 10 pixels with 3 channels gives 100 rows of 3, so 300 floats.
  return rna_pixels_length(rp->width, rp->height, rp->channels, length);
}
static void rna_RenderPass_rect_get(PointerRNA *ptr, float *values)
{
  int length[3];
  rna_pixels_read(rna_pass(ptr)->rect, rna_RenderPass_rect_get_length(ptr, length), values);
}
static void rna_RenderPass_rect_set(PointerRNA *ptr, const float *values)
{
  int length[3];
  // Reading, writing and the reported length share one function, so the three agree as long as the
  // record's size and channels do not change in between.
  rna_pixels_write(rna_pass(ptr)->rect, rna_RenderPass_rect_get_length(ptr, length), values);
}

#else

// The renderer's headers are not included in this branch, so the types are written as numbers,
// which must agree with what the renderer stores in a pass. Each value is a single bit, but as an
// enum the property shows one of them at a time. The entry with a null identifier ends the list.
static const EnumPropertyItem rna_pass_type_items[] = {
    {1, "COMBINED", 0, "Combined", ""},
    {2, "Z", 0, "Z", ""},
    {4, "COLOR", 0, "Color", ""},
    {8, "DIFFUSE", 0, "Diffuse", ""},
    {16, "SPECULAR", 0, "Specular", ""},
    {32, "SHADOW", 0, "Shadow", ""},
    {64, "AO", 0, "AO", ""},
    {128, "REFLECTION", 0, "Reflection", ""},
    {256, "NORMAL", 0, "Normal", ""},
    {512, "VECTOR", 0, "Vector", ""},
    {1024, "REFRACTION", 0, "Refraction", ""},
    {2048, "OBJECT_INDEX", 0, "Object Index", ""},
    {4096, "UV", 0, "UV", ""},
    {16384, "MIST", 0, "Mist", ""},
    {65536, "EMIT", 0, "Emit", ""},
    {131072, "ENVIRONMENT", 0, "Environment", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

/* The icon of the pass-exclusion toggles ("RESTRICT_RENDER_OFF"). */
static const int rna_icon_restrict_render_off = 257;

static PropertyRNA *rna_def_read_only(PropertyRNA *prop)
{
  // Used for the properties that have a getter but no setter. Without this they would still be
  // marked as editable, with no function to take the new value.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  return prop;
}

static PropertyRNA *rna_def_required(PropertyRNA *parm)
{
  // Returns the parameter so that the call can be wrapped around a definition, as is done for the
  // int and string arguments below.
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  return parm;
}

static PropertyRNA *rna_def_result_parm(MethodRNA *func, bool required)
{
  PropertyRNA *parm = RNA_def_property(func, "result", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "RenderResult");
  RNA_def_property_ui_text_set(parm, "Result", "");
  // begin_result uses this parameter as its return value, which the caller does not supply, so it
  // is not required there. For update_result and end_result it is an argument that must be given.
  return required ? rna_def_required(parm) : parm;
}

static void rna_def_render_engine(QuorvixRNA *root)
{
  // No sdna name is set for this struct, so its properties are not tied to record fields by name;
  // each one names its accessor functions instead.
  StructRNA *srna = RNA_def_struct(root, "RenderEngine", nullptr);
  RNA_def_struct_ui_text_set(srna, "Render Engine", "Render engine");
  RNA_def_struct_refine_func(srna, "render_engine_struct_refine");
  // The register function also calls the unregister function itself, when a script's kind is
  // replaced by a new one with the same qv_idname.
  RNA_def_struct_register_funcs(srna, "render_engine_type_register",
                                "render_engine_type_unregister");

  // No C function is named because MF_REGISTERED marks a method that the script's class fills in.
  // have_function in render_engine_type_register has a single slot for it, so a second registered
  // method needs a larger array there.
  MethodRNA *func = RNA_def_function(srna, "render", nullptr, MF_REGISTERED);
  func->description = "Render scene into an image.";
  // render_engine_render_script stores its argument under this name, so the two strings have to
  // stay equal.
  PropertyRNA *parm = RNA_def_property(func, "scene", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "Scene");
  rna_def_required(parm);

  func = RNA_def_function(srna, "begin_result", "rna_RenderEngine_begin_result", 0);
  func->description = "begin_result";
  // The order of the rows is the order of the arguments of rna_RenderEngine_begin_result. Swapping
  // two rows would swap values without any compile error, as all four are ints.
  static const char *const rect[][2] = {{"x", "X"}, {"y", "Y"}, {"w", "Width"}, {"h", "Height"}};
  for (const auto &side : rect) {
    rna_def_required(RNA_def_int_prop(func, side[0], 0, 0, INT_MAX, side[1], "", 0, INT_MAX));
  }
  // Besides being defined on the method, the parameter has to be named as its return value;
  // otherwise it would count as one more argument.
  RNA_def_function_return(func, rna_def_result_parm(func, false));
  func = RNA_def_function(srna, "update_result", "rna_RenderEngine_update_result", 0);
  func->description = "update_result";
  rna_def_result_parm(func, true);
  func = RNA_def_function(srna, "end_result", "rna_RenderEngine_end_result", 0);
  func->description = "end_result";
  rna_def_result_parm(func, true);
  func = RNA_def_function(srna, "test_break", "rna_RenderEngine_test_break", 0);
  func->description = "test_break";
  RNA_def_function_return(func, RNA_def_boolean_prop(func, "do_break", 0, "Break", ""));
  func = RNA_def_function(srna, "update_stats", "rna_RenderEngine_update_stats", 0);
  func->description = "update_stats";
  // stats comes before info, as in rna_RenderEngine_update_stats; both are strings, so a swap
  // would go unnoticed by the compiler.
  rna_def_required(RNA_def_string_prop(func, "stats", "", 0, "Stats", ""));
  rna_def_required(RNA_def_string_prop(func, "info", "", 0, "Info", ""));

  PropertyRNA *prop = RNA_def_property(srna, "qv_idname", PROP_STRING, PROP_NONE);
  RNA_def_property_string_funcs(prop, "rna_RenderEngine_idname_get",
                                "rna_RenderEngine_idname_length", "rna_RenderEngine_idname_set");
  RNA_def_property_string_maxlength(prop, 64);
  // Registered but not optional: a class has to provide qv_idname, and likewise qv_label, to pass
  // validation.
  RNA_def_property_add_flag(prop, PF_REGISTERED);
  prop = RNA_def_property(srna, "qv_label", PROP_STRING, PROP_NONE);
  RNA_def_property_string_funcs(prop, "rna_RenderEngine_label_get", "rna_RenderEngine_label_length",
                                "rna_RenderEngine_label_set");
  RNA_def_property_string_maxlength(prop, 64);
  RNA_def_property_add_flag(prop, PF_REGISTERED);
  prop = RNA_def_property(srna, "qv_postprocess", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_funcs(prop, "rna_RenderEngine_postprocess_get",
                                 "rna_RenderEngine_postprocess_set");
  // May be left out by a class. The flag in the dummy kind then stays zero, so post-processing
  // reads as on and preview as off.
  RNA_def_property_add_flag(prop, PF_REGISTERED | PF_REGISTERED_OPTIONAL);
  prop = RNA_def_property(srna, "qv_preview", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_funcs(prop, "rna_RenderEngine_preview_get",
                                 "rna_RenderEngine_preview_set");
  RNA_def_property_add_flag(prop, PF_REGISTERED | PF_REGISTERED_OPTIONAL);
}

static void rna_def_load_from_file(StructRNA *srna, const char *call, const char *description,
                                   const char *what)
{
  // Gives results and layers a method of the same name; call selects the C function behind it.
  // MF_USE_REPORTS is what brings the reports argument into both functions.
  MethodRNA *func = RNA_def_function(srna, "load_from_file", call, MF_USE_REPORTS);
  func->description = description;
  rna_def_required(RNA_def_string_prop(func, "filename", "", 0, "Filename", what));
}

static void rna_def_render_result(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "RenderResult", nullptr);
  RNA_def_struct_ui_text_set(srna, "Render Result",
                             "Result of rendering, including all layers and passes");
  rna_def_load_from_file(srna, "rna_RenderResult_load_from_file",
                         "Copies the pixels of this render result from an image file.",
                         "Filename to load into this render tile, must be no smaller then the "
                         "render result");
  PropertyRNA *prop = RNA_def_property(srna, "resolution_x", PROP_INT, PROP_NONE);
  // A getter alone, so the size of a result can be read by scripts but is set by the renderer.
  RNA_def_property_int_funcs(prop, "rna_RenderResult_resolution_x_get", nullptr, nullptr);
  rna_def_read_only(prop);
  prop = RNA_def_property(srna, "resolution_y", PROP_INT, PROP_NONE);
  RNA_def_property_int_funcs(prop, "rna_RenderResult_resolution_y_get", nullptr, nullptr);
  rna_def_read_only(prop);
  prop = RNA_def_property(srna, "layers", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "RenderLayer");
  // begin allocates nothing of its own, so the general end function of list iterators is enough.
  // The null entries are callbacks that this collection does not provide.
  RNA_def_property_collection_funcs(prop, "rna_RenderResult_layers_begin",
                                    "rna_RenderResult_layers_next", "rna_iterator_listbase_end",
                                    "rna_RenderResult_layers_get", nullptr, nullptr, nullptr);
}

/* A float pixel array of rows of channels, its length given by the record. */
static void rna_def_pixels(StructRNA *srna, const char *length, const char *get, const char *set)
{
  PropertyRNA *prop = RNA_def_property(srna, "rect", PROP_FLOAT, PROP_NONE);
  // Placeholder sizes. They fix the number of dimensions at two, while the real sizes come from
  // the length function, as PF_DYNAMIC_LENGTH announces.
  const int nominal[2] = {1, 1};
  RNA_def_property_multi_array(prop, 2, nominal);
  RNA_def_property_add_flag(prop, PF_DYNAMIC_LENGTH);
  RNA_def_property_remove_flag(prop, PF_RAW_ITEM);
  RNA_def_property_dynamic_array_funcs(prop, length);
  RNA_def_property_float_funcs(prop, get, set, nullptr);
  // The hard range is that of finite floats, so bright pixel values are not cut to a small
  // interval. The narrower range after it guides the user interface and does not limit what is
  // stored.
  RNA_def_property_range(prop, -FLT_MAX, FLT_MAX);
  RNA_def_property_ui_range(prop, -10000.0, 10000.0, 1, 3);
  RNA_def_property_ui_text_set(prop, "", "");
}

static void rna_def_render_layer(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "RenderLayer", nullptr);
  RNA_def_struct_ui_text_set(srna, "Render Layer", "");
  rna_def_load_from_file(srna, "rna_RenderLayer_load_from_file",
                         "Copies the pixels of this renderlayer from an image file.",
                         "Filename to load into this render tile, must be no smaller then the "
                         "renderlayer");
  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_funcs(prop, "rna_RenderLayer_name_get", "rna_RenderLayer_name_length",
                                nullptr);
  RNA_def_property_string_maxlength(prop, 32);
  rna_def_read_only(prop);
  // Makes name the property that identifies a layer, for instance when one is looked up in the
  // layers of a result.
  RNA_def_struct_name_property(srna, prop);

  static const char *const overrides[][3] = {
      {"material_override", "Material", "rna_RenderLayer_material_override_get"},
      {"light_override", "Group", "rna_RenderLayer_light_override_get"},
  };
  // The getter is the one callback given and the editable flag is removed, so scripts can look at
  // the overrides but not replace them.
  for (const auto &o : overrides) {
    prop = RNA_def_property(srna, o[0], PROP_POINTER, PROP_NONE);
    RNA_def_property_struct_type(prop, o[1]);
    RNA_def_property_pointer_funcs(prop, o[2], nullptr, nullptr);
    rna_def_read_only(prop);
  }

  // Each reader named here has to exist as an RNA_LAYER_BIT line in the runtime half, so a new bit
  // needs an entry in both places. Keep the identifier and the reader in step: a wrong pairing
  // still compiles and shows another bit.
  static const char *const bits[][2] = {
      {"solid", "rna_RenderLayer_solid_get"},
      {"ztransp", "rna_RenderLayer_ztransp_get"},
      {"halo", "rna_RenderLayer_halo_get"},
      {"edge", "rna_RenderLayer_edge_get"},
      {"sky", "rna_RenderLayer_sky_get"},
      {"strand", "rna_RenderLayer_strand_get"},
      {"all_z", "rna_RenderLayer_all_z_get"},
      {"enabled", "rna_RenderLayer_enabled_get"},
      {"zmask", "rna_RenderLayer_zmask_get"},
      {"zmask_negate", "rna_RenderLayer_zmask_negate_get"},
      {"pass_combined", "rna_RenderLayer_pass_combined_get"},
      {"pass_z", "rna_RenderLayer_pass_z_get"},
      {"pass_color", "rna_RenderLayer_pass_color_get"},
      {"pass_diffuse", "rna_RenderLayer_pass_diffuse_get"},
      {"pass_specular", "rna_RenderLayer_pass_specular_get"},
      {"pass_shadow", "rna_RenderLayer_pass_shadow_get"},
      {"pass_ao", "rna_RenderLayer_pass_ao_get"},
      {"pass_reflection", "rna_RenderLayer_pass_reflection_get"},
      {"pass_normal", "rna_RenderLayer_pass_normal_get"},
      {"pass_vector", "rna_RenderLayer_pass_vector_get"},
      {"pass_refraction", "rna_RenderLayer_pass_refraction_get"},
      {"pass_object_index", "rna_RenderLayer_pass_object_index_get"},
      {"pass_uv", "rna_RenderLayer_pass_uv_get"},
      {"pass_indirect", "rna_RenderLayer_pass_indirect_get"},
      {"pass_mist", "rna_RenderLayer_pass_mist_get"},
      {"pass_emit", "rna_RenderLayer_pass_emit_get"},
      {"pass_environment", "rna_RenderLayer_pass_environment_get"},
  };
  for (const auto &b : bits) {
    prop = RNA_def_property(srna, b[0], PROP_BOOLEAN, PROP_NONE);
    RNA_def_property_boolean_funcs(prop, b[1], nullptr);
    rna_def_read_only(prop);
  }
  // Kept apart from the table above because these toggles also get an icon. They are read from
  // pass_exclude, not from pass_flags.
  static const char *const excludes[][2] = {
      {"pass_specular_exclude", "rna_RenderLayer_pass_specular_exclude_get"},
      {"pass_shadow_exclude", "rna_RenderLayer_pass_shadow_exclude_get"},
      {"pass_ao_exclude", "rna_RenderLayer_pass_ao_exclude_get"},
      {"pass_reflection_exclude", "rna_RenderLayer_pass_reflection_exclude_get"},
      {"pass_refraction_exclude", "rna_RenderLayer_pass_refraction_exclude_get"},
      {"pass_indirect_exclude", "rna_RenderLayer_pass_indirect_exclude_get"},
      {"pass_emit_exclude", "rna_RenderLayer_pass_emit_exclude_get"},
      {"pass_environment_exclude", "rna_RenderLayer_pass_environment_exclude_get"},
  };
  for (const auto &e : excludes) {
    prop = RNA_def_property(srna, e[0], PROP_BOOLEAN, PROP_NONE);
    RNA_def_property_boolean_funcs(prop, e[1], nullptr);
    RNA_def_property_ui_icon(prop, rna_icon_restrict_render_off);
    rna_def_read_only(prop);
  }

  struct LayerBits {
    const char *identifier, *get, *name;
    PropertySubType subtype;
  };
  static const LayerBits layers[] = {
      {"visible_layers", "rna_RenderLayer_visible_layers_get", "Visible Layers",
       PROP_LAYER_MEMBERSHIP},
      {"zmask_layers", "rna_RenderLayer_zmask_layers_get", "Zmask Layers", PROP_LAYER},
  };
  for (const LayerBits &l : layers) {
    prop = RNA_def_property(srna, l.identifier, PROP_BOOLEAN, l.subtype);
    // Must equal the number of entries rna_layer_bits writes; a smaller length here would let it
    // write past the caller's array.
    RNA_def_property_array(prop, 20);
    RNA_def_property_boolean_funcs(prop, l.get, nullptr);
    RNA_def_property_ui_text_set(prop, l.name, "");
    rna_def_read_only(prop);
  }

  prop = RNA_def_property(srna, "passes", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "RenderPass");
  RNA_def_property_collection_funcs(prop, "rna_RenderLayer_passes_begin",
                                    "rna_RenderLayer_passes_next", "rna_iterator_listbase_end",
                                    "rna_RenderLayer_passes_get", nullptr, nullptr, nullptr);
  // Unlike the other properties of a layer, the pixels stay writable: this is how a script can put
  // its image into a layer of the result.
  rna_def_pixels(srna, "rna_RenderLayer_rect_get_length", "rna_RenderLayer_rect_get",
                 "rna_RenderLayer_rect_set");
}

static void rna_def_render_pass(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "RenderPass", nullptr);
  RNA_def_struct_ui_text_set(srna, "Render Pass", "");
  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_funcs(prop, "rna_RenderPass_name_get", "rna_RenderPass_name_length",
                                nullptr);
  RNA_def_property_string_maxlength(prop, 16);
  rna_def_read_only(prop);
  // Makes name the property that identifies a pass, as it does for a layer.
  RNA_def_struct_name_property(srna, prop);
  prop = RNA_def_property(srna, "channel_id", PROP_STRING, PROP_NONE);
  RNA_def_property_string_funcs(prop, "rna_RenderPass_channel_id_get",
                                "rna_RenderPass_channel_id_length", nullptr);
  RNA_def_property_string_maxlength(prop, 8);
  rna_def_read_only(prop);
  prop = RNA_def_property(srna, "channels", PROP_INT, PROP_NONE);
  RNA_def_property_int_funcs(prop, "rna_RenderPass_channels_get", nullptr, nullptr);
  rna_def_read_only(prop);
  prop = RNA_def_property(srna, "type", PROP_ENUM, PROP_NONE);
  // The items give the raw type of the pass its identifier, so a stored 2 reads as "Z".
  RNA_def_property_enum_items(prop, rna_pass_type_items);
  RNA_def_property_enum_funcs(prop, "rna_RenderPass_type_get", nullptr, nullptr);
  rna_def_read_only(prop);
  rna_def_pixels(srna, "rna_RenderPass_rect_get_length", "rna_RenderPass_rect_get",
                 "rna_RenderPass_rect_set");
}

void RNA_def_render(QuorvixRNA *root)
{
  // Structs refer to each other by name, so the order is free of dependencies: RenderEngine
  // already mentions RenderResult, and RenderLayer mentions RenderPass, before those are defined.
  // The names must still match a struct that is defined in the end.
  rna_def_render_engine(root);
  rna_def_render_result(root);
  rna_def_render_layer(root);
  rna_def_render_pass(root);
}

#endif
