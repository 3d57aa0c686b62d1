/* The transform system's view of the animation editors: its context record and channel list,
 * filled from the channel filter. */
#include "ED_anim_api.h"
#include "ED_anim_install.h"
#include "ED_keyframes_edit.h"
#include "anim_filter_intern.h"

#include "HOOK_registry.h"
#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "transform_services.h"

#include "scene_types.h"
#include "screen_types.h"

namespace
{

// Builds a fresh filter context for each hook call. What a filter function writes into it is lost
// unless it is copied back, as context_from_editor does.
AnimFilterContext to_filter_context(const TransAnimContext *tac)
{
  AnimFilterContext ac;
  ANIM_filter_context_from_transform(tac, &ac);
  return ac;
}

// Finds the editor's data from the area and region that the caller has filled in. On failure tac
// keeps its old values and 0 is returned.
int context_from_editor(TransAnimContext *tac)
{
  AnimFilterContext ac = to_filter_context(tac);
  if (!anim_filter_context_data_get(&ac)) {
    return 0;
  }
  tac->data = ac.data;
  tac->datatype = ac.datatype;
  tac->space = ac.area ? ac.area->spacedata.first : nullptr;
  return 1;
}

// Appends one new record per filtered channel to list and returns how many were added. The caller
// owns the records and frees them through channels_free; the data, key data and ID they point to
// are borrowed.
int filter_channels(TransAnimContext *tac, ListBase *list, int filter, void *data, int datatype)
{
  AnimFilterContext ac = to_filter_context(tac);
  ListBase channels = {};
  ANIM_animdata_filter(&ac, &channels, filter, data, datatype);
  int count = 0;
  for (bAnimListElem *ale = static_cast<bAnimListElem *>(channels.first); ale; ale = ale->next) {
    TransAnimChannel *ch = MEM_calloc_struct<TransAnimChannel>("TransAnimChannel");
    // The key type is tested first, so TRANS_ANIMTYPE_FCURVE promises that data may be cast to an
    // FCurve. The channel update hook below relies on this.
    ch->type = ale->datatype == ANIMKEY_FCURVE ? TRANS_ANIMTYPE_FCURVE
               : ale->type == ANIMCHAN_NLATRACK ? TRANS_ANIMTYPE_NLATRACK
                                                : TRANS_ANIMTYPE_OTHER;
    ch->data = ale->data;
    ch->key_data = ale->key_data;
    ch->id = ale->id;
    QVI_list_push_back(list, ch);
    count++;
  }
  // The filter's own list is temporary; the fields needed from it have been copied by now.
  QVI_list_free_links(&channels);
  return count;
}

void channels_free(ListBase *list)
{
  QVI_list_free_links(list);
}

} // namespace

void ANIM_filter_context_from_transform(const TransAnimContext *tac, AnimFilterContext *r_ac)
{
  *r_ac = {};
  r_ac->data = tac->data;
  r_ac->datatype = short(tac->datatype);
  r_ac->spacetype = tac->spacetype;
  r_ac->regiontype = tac->regiontype;
  r_ac->area = tac->area;
  r_ac->region = tac->region;
  r_ac->scene = tac->scene;
  r_ac->obact = tac->active_object;
  // Points into the scene itself, so edits made through it change the scene's markers.
  r_ac->markers = tac->scene ? &tac->scene->markers : nullptr;
}

// Fills the transform system's hook table, through which it reaches the channel filter. The hooks
// speak only in TransAnimContext and TransAnimChannel and convert to the editor types inside.
void ED_anim_transform_channels_install(void)
{
  TransServiceHooks &t = TRANS_service_hooks;
  HOOK_SET(t, anim_context_from_editor, context_from_editor);
  HOOK_SET(t, anim_filter_channels, filter_channels);
  HOOK_SET(t, anim_channels_free, channels_free);
  HOOK_SET(t, anim_editkeyframes_refresh, [](TransAnimContext *tac) {
    AnimFilterContext ac = to_filter_context(tac);
    ANIM_keyframes_refresh(&ac);
  });
  HOOK_SET(t, anim_nla_mapping_of_channel,
           [](TransAnimContext *, TransAnimChannel *channel) -> AnimData * {
             // The mapping comes from the channel's ID, as TransAnimChannel does not carry the
             // filter element's own AnimData.
             ID *id = channel ? channel->id : nullptr;
             return anim_filter_id_animdata(id);
           });
  HOOK_SET(t, anim_id_update, ANIM_id_tag_anim_update);
  HOOK_SET(t, anim_channel_update, [](Scene *scene, TransAnimChannel *channel) {
    if (channel) {
      // Only F-curve records may be cast; for the others the update gets the ID and a null curve.
      ANIM_channel_tag_update(scene, channel->id,
                              channel->type == TRANS_ANIMTYPE_FCURVE
                                  ? static_cast<FCurve *>(channel->data)
                                  : nullptr);
    }
  });
}
