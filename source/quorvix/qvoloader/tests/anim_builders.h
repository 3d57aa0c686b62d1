/* Animation records for document tests and fuzz seeds: F-curves with keys and samples,
 * modifiers of the types with settings arrays, drivers with several targets, and an action with
 * groups and markers. Everything is allocated as the animation kernel allocates it, so the
 * reader's releases free what a test builds. */
#pragma once

#include "record_builders.h"

#include "QKE_idprop.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "action_types.h"
#include "anim_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "id_types.h"
#include "idprop_types.h"
#include "pose_types.h"
#include "scene_types.h"

#include <cstdio>
#include <cstring>

namespace qvo_anim_test
{

// Builds animation records with fixed, uneven values, so that a test can compare what it reads
// back with known numbers. make_action runs most of the other builders; add_fcurve and
// add_modifier append their record to the caller's list and return it, while add_samples and
// add_driver hang theirs on a curve that already exists. A curve therefore has to be made first,
// and its totvert sizes the sample array as well. fmodifier_struct names the settings record of
// each modifier type that add_modifier can fill, so the two switches have to stay in step.
inline char *copy_string(const char *text)
{
  char *copy = static_cast<char *>(MEM_alloc_block_zeroed(std::strlen(text) + 1, "test path"));
  std::strcpy(copy, text);
  return copy;
}

/* The settings records of the modifier types the tests store. */
inline const char *fmodifier_struct(int type)
{
  switch (type) {
  case FMODIFIER_TYPE_GENERATOR:
    return "FMod_Generator";
  case FMODIFIER_TYPE_ENVELOPE:
    return "FMod_Envelope";
  case FMODIFIER_TYPE_CYCLES:
    return "FMod_Cycles";
  case FMODIFIER_TYPE_PYTHON:
    return "FMod_Python";
  default:
    return nullptr;
  }
}

inline FCurve *add_fcurve(ListBase *list, const char *path, int index, int keys)
{
  FCurve *fcu = MEM_calloc_struct<FCurve>("test FCurve");
  fcu->rna_path = copy_string(path);
  fcu->array_index = index;
  fcu->flag = FCURVE_VISIBLE | FCURVE_SELECTED;
  fcu->extend = FCURVE_EXTRAPOLATE_LINEAR;
  fcu->color[1] = 0.5f;
  fcu->totvert = keys;
  // With no keys bezt stays null, which gives a curve that carries only a driver.
  if (keys > 0) {
    fcu->bezt = MEM_calloc_array<BezTriple>(size_t(keys), "test keys");
    for (int k = 0; k < keys; k++) {
      for (int h = 0; h < 3; h++) {
        // Keys stand four frames apart with a handle one frame to either side: key 1 has x values
        // 3, 4, 5 and y values 0.5, 0.6, 0.7, so a swapped handle or key shows up.
        fcu->bezt[k].vec[h][0] = 4.0f * float(k) + float(h) - 1.0f;
        fcu->bezt[k].vec[h][1] = 0.5f * float(k * k) + 0.1f * float(h);
      }
      fcu->bezt[k].ipo = short(k % 3);
      fcu->bezt[k].h1 = fcu->bezt[k].h2 = 1;
      fcu->bezt[k].f2 = 1;
    }
  }
  QVI_list_push_back(list, fcu);
  return fcu;
}

inline void add_samples(FCurve *fcu)
{
  // Takes its length from totvert, so keys and samples of one curve share a single count. Sample 3
  // is (3, 6.25).
  fcu->fpt = MEM_calloc_array<FPoint>(size_t(fcu->totvert), "test samples");
  for (int s = 0; s < fcu->totvert; s++) {
    fcu->fpt[s].vec[0] = float(s);
    fcu->fpt[s].vec[1] = 2.0f * float(s) + 0.25f;
  }
}

inline FModifier *add_modifier(ListBase *list, int type)
{
  FModifier *fcm = MEM_calloc_struct<FModifier>("test FModifier");
  fcm->type = short(type);
  fcm->flag = FMODIFIER_FLAG_EXPANDED;
  fcm->influence = 0.5f;
  std::snprintf(fcm->name, sizeof(fcm->name), "Modifier %d", type);
  switch (type) {
  case FMODIFIER_TYPE_GENERATOR: {
    FMod_Generator *gen = MEM_calloc_struct<FMod_Generator>("test generator");
    gen->poly_order = 2;
    // Has to equal the number of coefficients allocated below; the middle one keeps the zero of
    // the allocation.
    gen->arraysize = 3;
    gen->coefficients = MEM_calloc_array<float>(3, "test coefficients");
    gen->coefficients[0] = 1.0f;
    gen->coefficients[2] = 2.0f;
    fcm->data = gen;
    break;
  }
  case FMODIFIER_TYPE_ENVELOPE: {
    FMod_Envelope *env = MEM_calloc_struct<FMod_Envelope>("test envelope");
    env->totvert = 2;
    env->data = MEM_calloc_array<FCM_EnvelopeData>(2, "test envelope points");
    // Ordered as min, max, time and the two flags; the points lie at times 0 and 10.
    env->data[0] = {-1.0f, 1.0f, 0.0f, 0, 0};
    env->data[1] = {-2.0f, 3.0f, 10.0f, 1, 0};
    env->midval = 0.5f;
    fcm->data = env;
    break;
  }
  case FMODIFIER_TYPE_CYCLES: {
    FMod_Cycles *cyc = MEM_calloc_struct<FMod_Cycles>("test cycles");
    cyc->before_mode = 2;
    cyc->after_mode = 3;
    cyc->after_cycles = 4;
    fcm->data = cyc;
    break;
  }
  case FMODIFIER_TYPE_PYTHON: {
    FMod_Python *py = MEM_calloc_struct<FMod_Python>("test script modifier");
    IDPropertyTemplate val = {};
    py->prop = IDP_create(IDP_GROUP, val, "settings");
    // The template is used twice: zeroed for the group, then carrying 7 for the integer that the
    // tests look up as "seven".
    val.i = 7;
    IDP_group_add(py->prop, IDP_create(IDP_INT, val, "seven"));
    fcm->data = py;
    break;
  }
  // Another type is still appended to the list, but with null data.
  default:
    break;
  }
  QVI_list_push_back(list, fcm);
  return fcm;
}

/* A driver of two variables: one of two targets (data blocks given), one of one. */
inline void add_driver(FCurve *fcu, ID *first, ID *second)
{
  ChannelDriver *driver = MEM_calloc_struct<ChannelDriver>("test driver");
  driver->type = DRIVER_TYPE_SUM;
  driver->influence = 1.0f;
  std::snprintf(driver->expression, sizeof(driver->expression), "var + 1");
  driver->expr_comp = driver; /* a run-time address that must not survive */
  for (int v = 0; v < 2; v++) {
    DriverVar *dvar = MEM_calloc_struct<DriverVar>("test driver variable");
    std::snprintf(dvar->name, sizeof(dvar->name), v ? "var_001" : "var");
    dvar->type = short(v ? 0 : 2);
    // Variable 0 gets two targets and variable 1 gets one, so slot 1 is filled in one variable and
    // empty in the other.
    dvar->num_targets = short(v ? 1 : 2);
    for (int t = 0; t < dvar->num_targets; t++) {
      DriverTarget &dtar = dvar->targets[t];
      dtar.id = t ? second : first;
      dtar.idtype = ID_CA;
      // Each target gets a path block of its own, because a release frees the path of every target
      // separately.
      dtar.rna_path = copy_string(t ? "lens" : "location");
      std::snprintf(dtar.pchan_name, sizeof(dtar.pchan_name), "Bone.%d", t);
      dtar.transChan = short(3 + t);
    }
    QVI_list_push_back(&driver->variables, dvar);
  }
  fcu->driver = driver;
}

/* An action of two groups over three curves (the middle one ungrouped), with two markers;
 * the first curve has a generator and an envelope, the last baked samples. */
inline bAction *make_action(Main *main_db)
{
  bAction *act = qvo_records::add_id_block<bAction>(main_db, ID_AC, "Action");
  act->flag = 0x2;
  act->active_marker = 2;
  FCurve *a = add_fcurve(&act->curves, "location", 0, 3);
  FCurve *b = add_fcurve(&act->curves, "location", 1, 2);
  FCurve *c = add_fcurve(&act->curves, "energy", 0, 4);
  // This curve now holds four keys and four samples, which lets a test shorten one array and keep
  // the other.
  add_samples(c);
  // Tests find these by position: cycles first, generator at index 1, envelope last.
  add_modifier(&a->modifiers, FMODIFIER_TYPE_CYCLES);
  add_modifier(&a->modifiers, FMODIFIER_TYPE_GENERATOR);
  add_modifier(&a->modifiers, FMODIFIER_TYPE_ENVELOPE);
  add_modifier(&b->modifiers, FMODIFIER_TYPE_PYTHON);
  for (int g = 0; g < 2; g++) {
    bActionGroup *grp = MEM_calloc_struct<bActionGroup>("test group");
    std::snprintf(grp->name, sizeof(grp->name), "Group %d", g);
    grp->customCol = g;
    FCurve *member = g ? c : a;
    member->grp = grp;
    // The group's list only marks a range within act->curves. Pushing the curve here would
    // overwrite the next and prev links that hold it in the action.
    grp->channels.first = grp->channels.last = member;
    QVI_list_push_back(&act->groups, grp);
  }
  for (int m = 0; m < 2; m++) {
    TimeMarker *marker = MEM_calloc_struct<TimeMarker>("test marker");
    marker->frame = 10 * (m + 1);
    std::snprintf(marker->name, sizeof(marker->name), "Pose %d", m);
    QVI_list_push_back(&act->markers, marker);
  }
  return act;
}

} // namespace qvo_anim_test
