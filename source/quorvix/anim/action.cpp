/* Actions: creation, copy and free, key ranges, transform curves; action groups, which keep
 * their curves contiguous in the action's list. */

#include "QKE_action.h"
#include "QKE_animsys.h"
#include "QKE_fcurve.h"

#include "anim_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "QVI_string_utf8.h"
#include "RNA_access.h"

#include "action_types.h"
#include "anim_types.h"
#include "pose_types.h"
#include "ipo_types.h"
#include "object_legacy_types.h"
#include "scene_types.h"

#include <cstddef>
#include <cstring>

// Creates, copies and frees actions, reports their key range and transform curves, and keeps each
// group's curves side by side. An action holds one flat curve list; a group owns no curves but
// points at the first and last of its run in that list, and each grouped curve points back through
// grp. Inserting, removing and duplicating curves must therefore keep the list, the run ends and
// the back pointer in step. A null action is accepted throughout and yields null, zero, a default
// range or no effect.
bAction *QKE_action_create(const char *name)
{
  Main *main = QKE_globals.main;
  if (!main) {
    return nullptr;
  }
  bAction *act = reinterpret_cast<bAction *>(QKE_id_create_in_list(&main->actions, ID_AC, name));
  if (!act) {
    return nullptr;
  }
  act->id.flag |= ID_FLAG_FAKEUSER;
  act->id.us++;
  return act;
}

bAction *QKE_action_duplicate(bAction *src)
{
  if (!src) {
    return nullptr;
  }
  bAction *dst = reinterpret_cast<bAction *>(QKE_id_copy_generic(&src->id));
  if (!dst) {
    return nullptr;
  }
  QVI_list_duplicate(&dst->groups, &src->groups);
  QVI_list_duplicate(&dst->markers, &src->markers);
  // The heads are cleared before any curve is appended, so dst cannot end up sharing curve links
  // with src. Legacy channels are left out of the copy.
  dst->chanbase.first = dst->chanbase.last = nullptr;
  dst->curves.first = dst->curves.last = nullptr;
  for (FCurve *fcu = static_cast<FCurve *>(src->curves.first); fcu; fcu = fcu->next) {
    FCurve *copy = QKE_fcurve_duplicate(fcu);
    QVI_list_push_back(&dst->curves, copy);
    if (!fcu->grp) {
      continue;
    }
    // Groups are matched by position, which works because dst->groups was duplicated in the same
    // order: a curve of src's third group joins dst's third group. The groups must therefore be
    // copied before the curves.
    const int index = QVI_list_index_of(&src->groups, fcu->grp);
    bActionGroup *grp = static_cast<bActionGroup *>(QVI_list_link_at(&dst->groups, index));
    copy->grp = grp;
    if (grp) {
      // The run ends of the copied group must name copied curves, not those of src. In a group
      // with a single curve both tests hold, and first and last become the same copy.
      if (fcu->grp->channels.first == fcu) {
        grp->channels.first = copy;
      }
      if (fcu->grp->channels.last == fcu) {
        grp->channels.last = copy;
      }
    }
  }
  dst->id.flag |= ID_FLAG_FAKEUSER;
  dst->id.us++;
  return dst;
}

// Empties the action but frees neither the bAction itself nor changes its user count; that is left
// to the caller.
void QKE_action_release(bAction *act)
{
  if (!act) {
    return;
  }
  QKE_fcurve_list_destroy(&act->curves);
  /* Channels of an old document that was never converted. */
  for (bActionChannel *chan = static_cast<bActionChannel *>(act->chanbase.first); chan;
       chan = chan->next) {
    QVI_list_free_links(&chan->constraintChannels);
  }
  QVI_list_free_links(&act->chanbase);
  QVI_list_free_links(&act->groups);
  QVI_list_free_links(&act->markers);
}

int QKE_action_has_keys(const bAction *act)
{
  if (!act) {
    return 0;
  }
  for (const FCurve *fcu = static_cast<const FCurve *>(act->curves.first); fcu; fcu = fcu->next) {
    if (fcu->totvert > 0) {
      return 1;
    }
  }
  return 0;
}

void QKE_action_key_range(const bAction *act, float *r_start, float *r_end, int with_modifiers)
{
  // The range starts inverted, so the first keys found replace both ends.
  float min = 1e9f, max = -1e9f;
  bool found_keys = false, found_mods = false;
  if (act) {
    for (const FCurve *fcu = static_cast<const FCurve *>(act->curves.first); fcu;
         fcu = fcu->next) {
      if (fcu->totvert > 0 && (fcu->bezt || fcu->fpt)) {
        float nmin, nmax;
        QKE_fcurve_key_range(fcu, &nmin, &nmax);
        min = std::fmin(min, nmin);
        max = std::fmax(max, nmax);
        found_keys = true;
      }
      // Just the last modifier of a curve is looked at; earlier ones in its stack have no effect
      // on the range.
      if (!with_modifiers || !fcu->modifiers.last) {
        continue;
      }
      const FModifier *fcm = static_cast<const FModifier *>(fcu->modifiers.last);
      switch (fcm->type) {
        case FMODIFIER_TYPE_LIMITS: {
          const FMod_Limits *fmd = static_cast<const FMod_Limits *>(fcm->data);
          // A flagged limit can widen the range but not narrow it: keys from 10 to 50 with limits
          // 1 and 40 give 1 to 50.
          if ((fmd->flag & 0x1) && fmd->rect.xmin < min) {
            min = fmd->rect.xmin;
          }
          if ((fmd->flag & 0x2) && fmd->rect.xmax > max) {
            max = fmd->rect.xmax;
          }
          break;
        }
        case FMODIFIER_TYPE_CYCLES: {
          const FMod_Cycles *fmd = static_cast<const FMod_Cycles *>(fcm->data);
          // Each side is extended on its own: keys from 10 to 50 with just after_mode set give 10
          // to 300000.
          if (fmd->before_mode) {
            min = -300000.0f;
          }
          if (fmd->after_mode) {
            max = 300000.0f;
          }
          break;
        }
        default:
          min = -300000.0f;
          max = 300000.0f;
          break;
      }
      found_mods = true;
    }
  }
  if (found_keys || found_mods) {
    // Keeps the length above zero for callers that divide by it or step through it: a lone key at
    // frame 10 gives 10 to 11.
    if (min == max) {
      max += 1.0f;
    }
    *r_start = min;
    *r_end = max;
  }
  else {
    *r_start = 0.0f;
    *r_end = 1.0f;
  }
}

// Returns a bit mask: 0x1 location, 0x2 rotation, 0x4 scale. With r_curves, each matching curve is
// also appended in a new list node; the caller is left with the nodes, while the curves stay in
// act.
short QKE_action_transform_curves(bAction *act, Object *owner, bPoseChannel *pchan,
                                  ListBase *r_curves)
{
  if (!act || !owner) {
    return 0;
  }
  PointerRNA ptr;
  char *prefix = nullptr;
  if (pchan) {
    RNA_pointer_make(reinterpret_cast<ID *>(owner), RNA_struct_find("PoseBone"), pchan, &ptr);
    prefix = RNA_path_from_id_to_struct_build(&ptr);
  }
  if (!prefix) {
    prefix = QVI_str_dup("");
  }
  short flags = 0;
  for (FCurve *fcu = static_cast<FCurve *>(act->curves.first); fcu; fcu = fcu->next) {
    if (!fcu->rna_path) {
      continue;
    }
    const char *start = std::strstr(fcu->rna_path, prefix);
    if (!start) {
      continue;
    }
    short curve_flag = 0;
    // These are substring tests on the path from the prefix onward, so rotation_euler and
    // rotation_quaternion both count as rotation.
    if (std::strstr(start, "location")) {
      curve_flag |= 0x1;
    }
    if (std::strstr(start, "scale")) {
      curve_flag |= 0x4;
    }
    if (std::strstr(start, "rotation")) {
      curve_flag |= 0x2;
    }
    flags |= curve_flag;
    if (r_curves && curve_flag) {
      QVI_list_push_back(r_curves, QVI_genericNodeN(fcu));
    }
    // Once all three bits are set the mask cannot change, but a caller that wants the list still
    // needs the remaining curves.
    if (!r_curves && flags == 0x7) {
      break;
    }
  }
  MEM_free_block(prefix);
  return flags;
}

/* ---------------------------------------------------------------------- */
/* Groups                                                                  */

bActionGroup *QKE_action_group_create(bAction *act, const char *name)
{
  if (!act || !name) {
    return nullptr;
  }
  bActionGroup *agrp = MEM_calloc_struct<bActionGroup>("bActionGroup");
  agrp->flag = 0x1;
  QVI_str_copy_bounded_utf8(agrp->name, name[0] ? name : "Group", sizeof(agrp->name));
  QVI_list_push_back(&act->groups, agrp);
  QVI_list_make_unique_name(&act->groups, agrp, "Group", '.', offsetof(bActionGroup, name),
                            sizeof(agrp->name));
  return agrp;
}

// Keeps every group's run unbroken and the runs in the order of the groups. The curve must not be
// in a list yet, since its links are overwritten.
void QKE_action_group_insert_fcurve(bAction *act, bActionGroup *agrp, FCurve *fcurve)
{
  if (!act || !agrp || !fcurve) {
    return;
  }
  if (!act->curves.first) {
    fcurve->next = fcurve->prev = nullptr;
    agrp->channels.first = agrp->channels.last = fcurve;
    act->curves.first = act->curves.last = fcurve;
  }
  else if (agrp->channels.last) {
    // With the list A1 A2 B1, a curve added to group A lands behind A2, giving A1 A2 A3 B1.
    QVI_list_insert_link(&act->curves, agrp->channels.last, fcurve);
    agrp->channels.last = fcurve;
  }
  else {
    agrp->channels.first = agrp->channels.last = fcurve;
    // An empty group starts its run behind the nearest earlier group that has curves. With groups
    // A, B and C, where only A has curves, the first curve of C follows A's last.
    bActionGroup *grp = agrp->prev;
    for (; grp; grp = grp->prev) {
      if (grp->channels.last) {
        QVI_list_insert_link(&act->curves, grp->channels.last, fcurve);
        break;
      }
    }
    if (!grp) {
      QVI_list_insert_link(&act->curves, nullptr, fcurve);
    }
  }
  fcurve->grp = agrp;
}

void QKE_action_group_remove_fcurve(bAction *act, FCurve *fcu)
{
  if (!act || !fcu) {
    return;
  }
  bActionGroup *agrp = fcu->grp;
  if (agrp) {
    // The run ends are moved while fcu's own links are still intact, so the unlinking comes last.
    // Taking A1 from A1 A2 A3 moves first to A2; taking A2 changes neither end. The curve itself
    // is not freed.
    if (agrp->channels.first == agrp->channels.last && agrp->channels.first == fcu) {
      agrp->channels.first = agrp->channels.last = nullptr;
    }
    else if (agrp->channels.first == fcu) {
      agrp->channels.first = (fcu->next && fcu->next->grp == agrp) ? fcu->next : nullptr;
    }
    else if (agrp->channels.last == fcu) {
      agrp->channels.last = (fcu->prev && fcu->prev->grp == agrp) ? fcu->prev : nullptr;
    }
    fcu->grp = nullptr;
  }
  QVI_list_unlink(&act->curves, fcu);
}

bActionGroup *QKE_action_group_lookup(bAction *act, const char *name)
{
  if (!act || !act->groups.first || !name || !name[0]) {
    return nullptr;
  }
  return static_cast<bActionGroup *>(
      QVI_list_find_name_at(&act->groups, name, offsetof(bActionGroup, name)));
}

/* ---------------------------------------------------------------------- */
/* Localising                                                              */

void QKE_id_localize_single_user(ID *id)
{
  // Acts only on a linked block with exactly one user; one with several users stays linked.
  // Clearing flag drops all of its bits, including the fake-user one.
  if (!id || !id->lib || id->us != 1) {
    return;
  }
  id->lib = nullptr;
  id->flag = 0;
  QKE_id_assign_unique_name(nullptr, id, nullptr);
}
