/* Shared by the animation tests: the data-access layer and a fresh main database per test, the
 * animation kernel's hooks installed (and the tables put back afterwards), and a test type
 * "Lamp" whose properties keep their values in a side table, so that lamps can be animated
 * before the data-block types are defined. */
#pragma once

#include "QKE_action.h"
#include "QKE_anim.h"
#include "QKE_animsys.h"
#include "QKE_fcurve.h"

#include "MEM_guardedalloc.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_idprop.h"
#include "QKE_idtype.h"
#include "QKE_kernel.h"
#include "QKE_key.h"
#include "QKE_main.h"
#include "QKE_nla.h"
#include "QKE_curve.h"
#include "QKE_object_eval_hooks.h"
#include "pose_io.h"
#include "QKE_object_hooks.h"
#include "QKE_scene.h"
#include "QKE_session.h"
#include "QKE_sound.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "rna_internal_types.h"

#include "action_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "lamp_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

/* The values a test lamp's properties hold. */
struct TestLampValues {
  /* The zeros matter: an entry first made by a lookup reads as a property that was never written. */
  float location[3] = {0, 0, 0};
  float energy = 0.0f;
  float frozen = 0.0f;
  int count = 0;
  int show = 0;
  int mode = 0;
};

inline std::map<const void *, TestLampValues> &test_lamp_values()
{
  /* One map serves every test file, as the function is inline. References into a std::map stay
     valid when other entries are added, so a test may hold one across further writes. */
  static std::map<const void *, TestLampValues> values;
  return values;
}

inline TestLampValues &test_values_of(PointerRNA *ptr)
{
  /* Looking up an unknown address adds an entry, so reading also creates it. The key is the bare
     data address, whatever its type, which lets Object pointers use the same callbacks. */
  return test_lamp_values()[ptr->data];
}

inline void test_location_get(PointerRNA *ptr, float *v)
{
  for (int i = 0; i < 3; i++) {
    v[i] = test_values_of(ptr).location[i];
  }
}
inline void test_location_set(PointerRNA *ptr, const float *v)
{
  for (int i = 0; i < 3; i++) {
    test_values_of(ptr).location[i] = v[i];
  }
}
inline float test_energy_get(PointerRNA *ptr) { return test_values_of(ptr).energy; }
inline void test_energy_set(PointerRNA *ptr, float v) { test_values_of(ptr).energy = v; }
inline float test_frozen_get(PointerRNA *ptr) { return test_values_of(ptr).frozen; }
/* The setter works, so when an animation write to frozen changes nothing, the missing animatable
   flag is the reason and not a missing callback. */
inline void test_frozen_set(PointerRNA *ptr, float v) { test_values_of(ptr).frozen = v; }
inline int test_count_get(PointerRNA *ptr) { return test_values_of(ptr).count; }
inline void test_count_set(PointerRNA *ptr, int v) { test_values_of(ptr).count = v; }
inline int test_show_get(PointerRNA *ptr) { return test_values_of(ptr).show; }
/* The int is stored as it arrives, without being reduced to 0 or 1, so any conversion a test sees
   was made before this call. */
inline void test_show_set(PointerRNA *ptr, int v) { test_values_of(ptr).show = v; }
inline int test_mode_get(PointerRNA *ptr) { return test_values_of(ptr).mode; }
inline void test_mode_set(PointerRNA *ptr, int v) { test_values_of(ptr).mode = v; }

inline const EnumPropertyItem test_mode_items[] = {
    {0, "POINT", 0, "Point", ""},
    {1, "SUN", 0, "Sun", ""},
    {2, "SPOT", 0, "Spot", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

struct AnimFixture : testing::Test {
  QKE_SceneHooks saved_scene = {};
  QKE_NlaAnimHooks saved_nla = {};
  QKE_KeyHooks saved_key = {};
  QKE_ObjectHooks saved_object = {};
  QKE_SessionHooks saved_session = {};
  QKE_IDHooks saved_id = {};
  QKE_DagHooks saved_dag = {};
  QKE_SoundHooks saved_sound = {};
  QKE_CurveDataHooks saved_curve_data = {};
  QKE_ObjectEvalHooks saved_object_eval = {};
  QVO_RiggingHooks saved_rigging = {};
  QKE_IDTypeOps saved_action_ops = {};
  QKE_IDTypeOps saved_ipo_ops = {};
  StructRNA *lamp_type = nullptr;

  /* The order matters: the globals and type tables are set up before they are saved, and saving
     comes before QKE_anim_hooks_install changes them. A derived fixture has to call this first, as
     its own set-up uses the main database. */
  void SetUp() override
  {
    QKE_globals_init();
    QKE_kernel_init();
    RNA_init();
    saved_scene = QKE_scene_hooks;
    saved_nla = QKE_nla_anim_hooks;
    saved_key = QKE_key_hooks;
    saved_object = QKE_object_hooks;
    saved_session = QKE_session_hooks;
    saved_id = QKE_id_hooks;
    saved_dag = QKE_dag_hooks;
    saved_sound = QKE_sound_hooks;
    saved_curve_data = QKE_curve_data_hooks;
    saved_object_eval = QKE_object_eval_hooks;
    saved_rigging = QVO_rigging_hooks;
    saved_action_ops = *QKE_idtype_ops(ID_AC);
    saved_ipo_ops = *QKE_idtype_ops(ID_IP);
    QKE_anim_hooks_install();
    define_lamp_type();
  }

  void TearDown() override
  {
    /* The database goes first, while the animation hooks are still installed and the RNA types
       still exist, as releasing its data-blocks may need both. */
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    RNA_shutdown();
    /* The keys are addresses of freed lamps. A later lamp could get the same address and would
       then start with old values. */
    test_lamp_values().clear();
    QKE_scene_hooks = saved_scene;
    QKE_nla_anim_hooks = saved_nla;
    QKE_key_hooks = saved_key;
    QKE_object_hooks = saved_object;
    QKE_session_hooks = saved_session;
    QKE_id_hooks = saved_id;
    QKE_dag_hooks = saved_dag;
    QKE_sound_hooks = saved_sound;
    QKE_curve_data_hooks = saved_curve_data;
    QKE_object_eval_hooks = saved_object_eval;
    QVO_rigging_hooks = saved_rigging;
    *QKE_idtype_ops(ID_AC) = saved_action_ops;
    *QKE_idtype_ops(ID_IP) = saved_ipo_ops;
    /* Tests switch the debug flag on and leave it on, so it is cleared here for the next one. */
    QKE_globals.flags = 0;
  }

  /* Callers cast the result to the struct of its kind, so the type passed here must match that
     cast. A length of 0 leaves a single value. */
  static PropertyRNA *def_prop(StructRNA *srna, const char *name, int type, int length = 0)
  {
    PropertyRNA *prop = RNA_def_property(srna, name, type, PROP_NONE);
    if (length) {
      RNA_def_property_array(prop, length);
    }
    /* The values come from callbacks that the caller sets, so the property must not be treated as
       one stored in ID properties. */
    RNA_def_property_remove_flag(prop, PF_ID_PROPERTY_BACKED);
    RNA_def_property_add_flag(prop, PF_EDITABLE | PF_ANIMATABLE);
    return prop;
  }

  static IDProperty *test_id_properties(PointerRNA *ptr, int create)
  {
    /* The cast holds only for types that begin with an ID, as Lamp does. Paths such as ["Old"]
       find their properties through this callback. */
    return IDP_id_properties_get(static_cast<ID *>(ptr->data), create);
  }

  void define_lamp_type()
  {
    /* Lamp names ID as its base, so ID has to exist first; it is made only when not yet defined. */
    if (!RNA_struct_find("ID")) {
      StructRNA *id_type = RNA_def_struct(&QUORVIX_RNA, "ID", nullptr);
      id_type->flag |= SF_ID;
      id_type->idproperties = test_id_properties;
    }
    lamp_type = RNA_def_struct(&QUORVIX_RNA, "Lamp", "ID");
    auto *location = reinterpret_cast<FloatPropertyRNA *>(def_prop(lamp_type, "location",
                                                                   PROP_FLOAT, 3));
    location->getarray = test_location_get;
    location->setarray = test_location_set;
    auto *energy = reinterpret_cast<FloatPropertyRNA *>(def_prop(lamp_type, "energy", PROP_FLOAT));
    energy->get = test_energy_get;
    energy->set = test_energy_set;
    PropertyRNA *frozen_prop = def_prop(lamp_type, "frozen", PROP_FLOAT);
    RNA_def_property_remove_flag(frozen_prop, PF_ANIMATABLE);
    auto *frozen = reinterpret_cast<FloatPropertyRNA *>(frozen_prop);
    frozen->get = test_frozen_get;
    frozen->set = test_frozen_set;
    auto *count = reinterpret_cast<IntPropertyRNA *>(def_prop(lamp_type, "count", PROP_INT));
    count->get = test_count_get;
    count->set = test_count_set;
    auto *show = reinterpret_cast<BooleanPropertyRNA *>(def_prop(lamp_type, "show", PROP_BOOLEAN));
    show->get = test_show_get;
    show->set = test_show_set;
    PropertyRNA *mode_prop = def_prop(lamp_type, "mode", PROP_ENUM);
    RNA_def_property_enum_items(mode_prop, test_mode_items);
    auto *mode = reinterpret_cast<EnumPropertyRNA *>(mode_prop);
    mode->get = test_mode_get;
    mode->set = test_mode_set;
  }

  Main *bmain() { return QKE_globals.main; }

  Lamp *add_lamp(const char *name)
  {
    return reinterpret_cast<Lamp *>(QKE_id_create_in_list(&bmain()->lamps, ID_LA, name));
  }

  static PointerRNA id_pointer(ID *id)
  {
    PointerRNA ptr;
    RNA_pointer_make_for_id(id, &ptr);
    return ptr;
  }

  /* The lamp's address equals the data address in its pointer because the ID is the first member,
     so both reach the same entry. */
  static TestLampValues &values(Lamp *la) { return test_lamp_values()[la]; }
};

/* A curve with keys at (time, value) pairs, all of interpolation ipo. */
inline FCurve *make_fcurve(const char *path, int index, const std::vector<std::pair<float, float>> &keys,
                           short ipo = 1)
{
  FCurve *fcu = MEM_calloc_struct<FCurve>("FCurve");
  fcu->rna_path = path ? QVI_str_dup(path) : nullptr;
  fcu->array_index = index;
  /* Without keys the array stays null and the count 0, which is how the tests make curves that get
     their value from a driver. */
  if (!keys.empty()) {
    fcu->bezt = MEM_calloc_array<BezTriple>(keys.size(), "BezTriples");
    fcu->totvert = int(keys.size());
    for (size_t i = 0; i < keys.size(); i++) {
      BezTriple &b = fcu->bezt[i];
      for (int k = 0; k < 3; k++) {
        /* The three points are left handle, key and right handle, one frame apart at the same
           height: a key at (5, 1) gives times 4, 5 and 6, all at 1. */
        b.vec[k][0] = keys[i].first + float(k - 1);
        b.vec[k][1] = keys[i].second;
      }
      b.ipo = ipo;
    }
  }
  return fcu;
}

/* A curve of samples one frame apart starting at first. */
inline FCurve *make_sampled_fcurve(float first, const std::vector<float> &values)
{
  FCurve *fcu = MEM_calloc_struct<FCurve>("FCurve");
  fcu->fpt = MEM_calloc_array<FPoint>(values.size(), "FPoint Samples");
  fcu->totvert = int(values.size());
  for (size_t i = 0; i < values.size(); i++) {
    /* With first at 10 the samples lie at 10, 11, 12 and so on. The key array stays null, so
       totvert counts samples here. */
    fcu->fpt[i].vec[0] = first + float(i);
    fcu->fpt[i].vec[1] = values[i];
  }
  return fcu;
}
