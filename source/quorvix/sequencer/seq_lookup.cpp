/* Look-ups over the strip lists: by name, owning list, active strip, display names, and the
 * scene references of scene strips. */

#include "SEQ_sequencer.h"

#include "QKE_main.h"

#include "scene_types.h"

#include <cstring>

// Walks strip lists depth first to answer questions about them, descending through each strip's
// own seqbase. A strip is tested before its children, and its children before the next sibling, so
// the first match in that order wins when names repeat. Stored names carry two leading characters
// that the comparison skips, so callers pass the name without them. Returned strips, lists and
// strings are borrowed, not copies.
Sequence *seq_find_by_name(ListBase *list, const char *name, int recursive)
{
  if (!list || !name) {
    return nullptr;
  }
  for (Sequence *seq = static_cast<Sequence *>(list->first); seq; seq = seq->next) {
    if (std::strcmp(seq->name + 2, name) == 0) {
      return seq;
    }
    if (recursive && seq->seqbase.first) {
      if (Sequence *found = seq_find_by_name(&seq->seqbase, name, 1)) {
        return found;
      }
    }
  }
  return nullptr;
}

// Compares addresses and never reads through seq. The result is the list that directly holds the
// strip, which for a strip inside another is that parent's seqbase rather than the list passed in.
ListBase *seq_find_owner_list(ListBase *list, Sequence *seq)
{
  if (!list) {
    return nullptr;
  }
  for (Sequence *other = static_cast<Sequence *>(list->first); other; other = other->next) {
    if (other == seq) {
      return list;
    }
    if (other->seqbase.first) {
      if (ListBase *found = seq_find_owner_list(&other->seqbase, seq)) {
        return found;
      }
    }
  }
  return nullptr;
}

Sequence *seq_active_strip(Scene *scene)
{
  Editing *ed = seq_editing_ensure(scene, 0);
  return ed ? ed->act_seq : nullptr;
}

void seq_set_active_strip(Scene *scene, Sequence *seq)
{
  if (Editing *ed = seq_editing_ensure(scene, 0)) {
    ed->act_seq = seq;
  }
}

const char *seq_type_name(int type)
{
  switch (type) {
  case SEQ_TYPE_IMAGE: return "Image";
  case SEQ_TYPE_META: return "Meta";
  case SEQ_TYPE_SCENE: return "Scene";
  case SEQ_TYPE_MOVIE: return "Movie";
  case SEQ_TYPE_SOUND: return "Audio";
  case SEQ_TYPE_CROSS: return "Cross";
  case SEQ_TYPE_ADD: return "Add";
  case SEQ_TYPE_SUB: return "Sub";
  case SEQ_TYPE_ALPHAOVER: return "Alpha Over";
  case SEQ_TYPE_ALPHAUNDER: return "Alpha Under";
  case SEQ_TYPE_GAMCROSS: return "Gamma Cross";
  case SEQ_TYPE_MUL: return "Mul";
  case SEQ_TYPE_OVERDROP: return "Over Drop";
  case SEQ_TYPE_PLUGIN: return "Plugin";
  case SEQ_TYPE_WIPE: return "Wipe";
  case SEQ_TYPE_GLOW: return "Glow";
  case SEQ_TYPE_TRANSFORM: return "Transform";
  case SEQ_TYPE_COLOR: return "Color";
  case SEQ_TYPE_SPEED: return "Speed";
  case SEQ_TYPE_MULTICAM: return "Multicam";
  default: return nullptr;
  }
}

const char *seq_display_name(const Sequence *seq)
{
  // Tested before the name table, which would answer "Plugin" for this type and hide the name the
  // loaded library gives.
  if (seq->type == SEQ_TYPE_PLUGIN) {
    /* Until the plug-in is loaded its name is not known. */
    if (!(seq->flag & SEQ_EFFECT_NOT_LOADED) && seq->plugin && seq->plugin->pname &&
        seq->plugin->pname[0]) {
      return seq->plugin->pname;
    }
    return "Plugin";
  }
  if (const char *name = seq_type_name(seq->type)) {
    return name;
  }
  // Reached for effect types without an entry in seq_type_name. Other unnamed types fall through
  // to the directory of their strip data, or to an empty string without any.
  if (seq->type & SEQ_TYPE_EFFECT) {
    return "Effect";
  }
  return seq->strip ? seq->strip->dir : "";
}

static int seq_clear_scene_cb(Sequence *seq, void *user_data)
{
  if (seq->scene == user_data) {
    seq->scene = nullptr;
  }
  return 1;
}

void seq_clear_scene_in_all(Main *main, Scene *scene)
{
  if (!main) {
    return;
  }
  for (Scene *other = static_cast<Scene *>(main->scenes.first); other;
       other = static_cast<Scene *>(other->id.next)) {
    // The scene's own strips are skipped; its references are cleared in the other scenes only.
    if (other != scene && other->ed) {
      seq_apply_recursive(&other->ed->seqbase, seq_clear_scene_cb, scene);
    }
  }
}
