/* Bases of a scene, the walks over a scene with its sets, and timeline markers. */

#include "QKE_scene.h"

#include "QKE_duplilist.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "scene_intern.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"

#include "object_types.h"
#include "scene_types.h"

#include <cstdio>

/* An object's flag carries its base's bits (copied both ways), so the bits both name must agree. */
static_assert(OB_FROMGROUP == BA_FROMGROUP, "Object.flag mirrors Base.flag");

/* Bases. */

Base *QKE_scene_add_base(Scene *scene, Object *ob)
{
  // The base goes to the front of the list, so the newest comes first in every walk. Nothing
  // checks for an existing base: adding an object twice gives two bases, and QKE_scene_find_base
  // returns the newer.
  if (!scene || !ob) {
    return nullptr;
  }
  Base *base = MEM_calloc_struct<Base>("scene_add_base");
  if (!base) {
    return nullptr;
  }
  QVI_list_push_front(&scene->base, base);
  base->object = ob;
  // Flag and layers are copied as they are now; later changes to the object do not follow by
  // themselves.
  base->flag = ob->flag;
  base->lay = ob->lay;
  return base;
}

Base *QKE_scene_find_base(Object *ob, Scene *scene)
{
  if (!scene) {
    return nullptr;
  }
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    if (base->object == ob) {
      return base;
    }
  }
  return nullptr;
}

// Takes the first camera in list order, whether or not it is scene->camera.
Object *QKE_scene_find_any_camera(Scene *scene)
{
  if (!scene) {
    return nullptr;
  }
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    if (base->object && base->object->type == OB_CAMERA) {
      return base->object;
    }
  }
  return nullptr;
}

void QKE_scene_deselect_all_bases(Scene *scene)
{
  if (!scene) {
    return;
  }
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    base->flag &= ~BA_SELECT;
    if (base->object) {
      // The whole flag is copied, not just the selection bit, so bits set only on the object are
      // replaced by those of its base. The object's field is a short and takes the low 16 bits.
      base->object->flag = short(base->flag);
    }
  }
}

void QKE_scene_select_base(Scene *scene, Base *base)
{
  if (!scene || !base) {
    return;
  }
  // Must come before the bit is set, or the deselection would clear it again.
  QKE_scene_deselect_all_bases(scene);
  base->flag |= BA_SELECT;
  if (base->object) {
    base->object->flag = short(base->flag);
  }
  scene->basact = base;
}

/* Walks. */

Scene *qke_scene_next_set(Scene *scene, int *hops)
{
  if (!scene || !scene->set) {
    return nullptr;
  }
  // The number of scenes bounds the hops, so a circular chain ends. With three scenes, hops 1 to 3
  // are allowed and the fourth returns null. Without a Main the limit is 0 and no set is followed.
  const int limit = QKE_globals.main ? QVI_list_count(&QKE_globals.main->scenes) : 0;
  (*hops)++;
  if (*hops > limit) {
    return nullptr;
  }
  return scene->set;
}

// Start with a null previous base and pass back the returned one each time. The scene pointer is
// moved on to the set that owns the result, so callers should hand in a local variable.
Base *QKE_scene_next_base_with_sets(Scene **scene, Base *previous)
{
  if (!scene || !*scene) {
    return nullptr;
  }
  if (previous && previous->next) {
    return previous->next;
  }
  if (!previous && (*scene)->base.first) {
    return static_cast<Base *>((*scene)->base.first);
  }
  /* The current scene is done: the first base of the next set scene that has any. */
  int hops = 0;
  // Sets without bases are passed over, and the caller's scene pointer moves even across those.
  while (Scene *set = qke_scene_next_set(*scene, &hops)) {
    *scene = set;
    if (set->base.first) {
      return static_cast<Base *>(set->base.first);
    }
  }
  return nullptr;
}

/* The object walk's process-wide state. */
static int qke_walk_phase = 0;      /* 0 not started, 1 scene, 2 set, 3 dupli */
static int qke_walk_base_phase = 0; /* the phase in which the dupli's base was reached */
static ListBase *qke_walk_duplilist = nullptr;
static DupliObject *qke_walk_dupob = nullptr;
// Set while a step is executing, including its hook calls, and cleared before the step returns. A
// restart between two steps is therefore accepted, while one from inside a step is refused.
static int qke_walk_running = 0;

/* Puts the instanced objects' own matrices back and releases the list. */
static void qke_walk_end_duplis(Base *base)
{
  // Null when an abandoned walk is cleaned up, as no current base is known then.
  if (base) {
    base->flag &= ~BA_FROMDUPLI;
  }
  // The saved matrices are stored in the list, so they are put back before it is released.
  for (DupliObject *dob = static_cast<DupliObject *>(qke_walk_duplilist->first); dob;
       dob = dob->next) {
    QVI_m4_copy(dob->ob->obmat, dob->omat);
  }
  if (QKE_scene_hooks.object_release_duplilist) {
    QKE_scene_hooks.object_release_duplilist(qke_walk_duplilist);
  }
  qke_walk_duplilist = nullptr;
  qke_walk_dupob = nullptr;
}

static void qke_walk_release_duplilist(ListBase *list)
{
  if (QKE_scene_hooks.object_release_duplilist) {
    QKE_scene_hooks.object_release_duplilist(list);
  }
}

/* Steps: take the first or next base (the scene's, then its direct set's); expand a base with
 * duplis (not group duplis) into its dupli objects, one per call; when they are exhausted put
 * the objects back and go on with the next base in the phase the base was reached in. */
int QKE_scene_next_object(Scene *scene, int mode, Base **base, Object **ob)
{
  // Mode 0 only resets the state and returns 0, or -1 when called from inside a running step. With
  // other modes each call returns the phase of the object it delivers, and 0 at the end.
  if (mode == 0) {
    if (qke_walk_running) {
      std::printf("ERROR: MetaBall generation called recursively, not supported\n");
      return -1;
    }
    /* An abandoned walk must not leave objects at their dupli matrices. */
    if (qke_walk_duplilist) {
      qke_walk_end_duplis(nullptr);
    }
    qke_walk_phase = 0;
    qke_walk_dupob = nullptr;
    return 0;
  }
  if (!scene || !base || !ob) {
    return 0;
  }

  qke_walk_running = 1;
  bool run_again = true;
  while (run_again) {
    run_again = false;

    if (qke_walk_phase == 0) {
      *base = static_cast<Base *>(scene->base.first);
      if (*base) {
        qke_walk_phase = 1;
      } else if (scene->set && scene->set->base.first) {
        *base = static_cast<Base *>(scene->set->base.first);
        qke_walk_phase = 2;
      }
    } else if (*base && qke_walk_phase != 3) {
      *base = (*base)->next;
      // Only the direct set is visited, unlike QKE_scene_next_base_with_sets, which follows the
      // chain.
      if (!*base && qke_walk_phase == 1 && scene->set && scene->set->base.first) {
        *base = static_cast<Base *>(scene->set->base.first);
        qke_walk_phase = 2;
      }
    }

    // The phase goes back to 0, so another call would start the walk from the beginning.
    if (!*base) {
      qke_walk_phase = 0;
      qke_walk_running = 0;
      return 0;
    }
    *ob = (*base)->object;

    Object *base_ob = (*base)->object;
    // In phase 3 the base has already been expanded, and expanding it again would never end.
    if (qke_walk_phase != 3 && base_ob && (base_ob->transflag & OB_DUPLI) && !base_ob->dup_group &&
        QKE_scene_hooks.object_make_duplilist) {
      ListBase *list = QKE_scene_hooks.object_make_duplilist(scene, base_ob);
      if (list && list->first) {
        qke_walk_duplilist = list;
        qke_walk_dupob = static_cast<DupliObject *>(list->first);
        qke_walk_base_phase = qke_walk_phase;
      } else if (list) {
        qke_walk_release_duplilist(list);
      }
    }

    if (qke_walk_dupob) {
      // The instance is delivered by overwriting the matrix of the real object, so the caller must
      // use it before the next step. A base with two duplis gives 3 twice; the following call
      // restores the matrices and moves on to the next base.
      QVI_m4_copy(qke_walk_dupob->ob->obmat, qke_walk_dupob->mat);
      (*base)->flag |= BA_FROMDUPLI;
      *ob = qke_walk_dupob->ob;
      qke_walk_dupob = qke_walk_dupob->next;
      qke_walk_phase = 3;
      qke_walk_running = 0;
      return 3;
    }
    if (qke_walk_phase == 3) {
      qke_walk_end_duplis(*base);
      // Leaving phase 3 lets the next round advance the base, and remembers whether it came from
      // the scene or from its set.
      qke_walk_phase = qke_walk_base_phase;
      run_again = true;
    }
  }
  qke_walk_running = 0;
  return qke_walk_phase;
}

/* Markers and camera. */

Object *QKE_scene_camera_from_markers(Scene *scene)
{
  if (!scene) {
    return nullptr;
  }
  const int frame = scene->r.cfra;
  int best_frame = -300001;
  Object *camera = nullptr;
  for (TimeMarker *m = static_cast<TimeMarker *>(scene->markers.first); m; m = m->next) {
    if (!m->camera || (m->camera->restrictflag & OB_RESTRICT_RENDER)) {
      continue;
    }
    // The latest usable marker at or before the current frame wins: with markers at 10 and 40 and
    // the current frame at 30, the one at 10 is taken. On equal frames the first in the list
    // stays.
    if (m->frame <= frame && m->frame > best_frame) {
      camera = m->camera;
      best_frame = m->frame;
      if (m->frame == frame) {
        break;
      }
    }
  }
  return camera;
}

// The scene's camera is left alone when no marker supplies one. The result says that a marker
// camera was found, not that it differs from the old one.
int QKE_scene_switch_camera_by_markers(Scene *scene)
{
  Object *camera = QKE_scene_camera_from_markers(scene);
  if (!camera) {
    return 0;
  }
  scene->camera = camera;
  return 1;
}

const char *QKE_scene_marker_name_at_frame(Scene *scene, int frame)
{
  if (!scene) {
    return nullptr;
  }
  TimeMarker *head = static_cast<TimeMarker *>(scene->markers.first);
  TimeMarker *tail = static_cast<TimeMarker *>(scene->markers.last);
  // Searches from both ends at once and stops where they meet: on the same marker for an odd
  // count, on neighbours for an even one. With several markers on the frame, the one nearest an
  // end is found, the head side winning a tie.
  for (; head && tail; head = head->next, tail = tail->prev) {
    if (head->frame == frame) {
      return head->name;
    }
    if (head == tail) {
      break;
    }
    if (tail->frame == frame) {
      return tail->name;
    }
    if (head->next == tail) {
      break;
    }
  }
  return nullptr;
}

const char *QKE_scene_marker_name_at_or_before_frame(Scene *scene, int frame)
{
  if (!scene) {
    return nullptr;
  }
  const TimeMarker *best = nullptr;
  int best_frame = -600000;
  // The list need not be sorted, so all markers are looked at unless one matches exactly.
  for (TimeMarker *m = static_cast<TimeMarker *>(scene->markers.first); m; m = m->next) {
    if (m->frame == frame) {
      return m->name;
    }
    if (m->frame > best_frame && m->frame < frame) {
      best = m;
      best_frame = m->frame;
    }
  }
  return best ? best->name : nullptr;
}

int QKE_scene_markers_shift(Scene *scene, int delta, int mask)
{
  if (!scene) {
    return 0;
  }
  int count = 0;
  for (TimeMarker *m = static_cast<TimeMarker *>(scene->markers.first); m; m = m->next) {
    // All bits of the mask must be set; a mask of 0 therefore shifts every marker.
    if ((m->flag & mask) == mask) {
      m->frame += delta;
      count++;
    }
  }
  return count;
}

int QKE_scene_markers_shift_side(Scene *scene, int delta, int mask, int frame, char side)
{
  if (!scene || (side != 'L' && side != 'R')) {
    return 0;
  }
  int count = 0;
  for (TimeMarker *m = static_cast<TimeMarker *>(scene->markers.first); m; m = m->next) {
    if ((m->flag & mask) != mask) {
      continue;
    }
    // A marker exactly on the frame belongs to the right side. For frame 20 and delta 5, side R
    // moves 20 to 25, and side L moves 19 to 24 but leaves 20.
    const bool on_side = side == 'L' ? m->frame < frame : m->frame >= frame;
    if (on_side) {
      m->frame += delta;
      count++;
    }
  }
  return count;
}
