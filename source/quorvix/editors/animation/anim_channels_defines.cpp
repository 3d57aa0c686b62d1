/* The descriptor of each channel kind: row colour, backdrop, indent, offset, name, icon and the
 * location of every setting's bit. */
#include "ED_anim_api.h"
#include "ED_anim_channels.h"
#include "anim_filter_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_id.h"
#include "RNA_access.h"
#include "UI_draw.h"
#include "UI_icons.h"
#include "UI_resources.h"

#include "action_types.h"
#include "anim_types.h"
#include "armature_types.h"
#include "camera_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "id_types.h"
#include "key_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "metaball_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "texture_types.h"
#include "world_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace
{
/* ---- context tests ---- */

bool in_graph_editor(const AnimFilterContext *ac)
{
  return ac && ac->spacetype == SPACE_IPO;
}

bool in_nla_editor(const AnimFilterContext *ac)
{
  return ac && ac->spacetype == SPACE_NLA;
}

// Gives null for a missing context, another editor or a context without an area. The space type
// has to be tested before the cast, because the first entry of spacedata is read as a SpaceAction
// on that evidence alone.
SpaceAction *action_editor_of(const AnimFilterContext *ac)
{
  if (!ac || ac->spacetype != SPACE_ACTION || !ac->area) {
    return nullptr;
  }
  return static_cast<SpaceAction *>(ac->area->spacedata.first);
}

// A null ID gives 0, so callers can switch on the code or compare it without a null test of their
// own and end up in their default case.
short id_code_of(const ID *id)
{
  return id ? QKE_id_code(id) : 0;
}

/* A field's address and width. */
template <typename T> void *field(T &value, short *r_size)
{
  // The setting reader and writer choose char, short or int from the width reported here, so a
  // field of another size has to fail the build rather than be accessed through the wrong type.
  static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4, "flag fields are 1, 2 or 4 bytes");
  *r_size = short(sizeof(T));
  return &value;
}

// With no AnimData this returns null and leaves *r_size alone. setting_field() then reports the
// setting as unavailable, so a mute offered on a scene without AnimData still reads back as -1.
void *adt_flag_field(AnimData *adt, short *r_size)
{
  return adt ? field(adt->flag, r_size) : nullptr;
}

/* ---- colours and backdrops ---- */

void theme_colour(int colorid, int shade, float r_color[3])
{
  unsigned char c[3];
  UI_theme_color_get_bytes3(colorid, c);
  for (int i = 0; i < 3; i++) {
    // The shade is added in byte units and clamped as an int before scaling, so a bright theme
    // colour saturates instead of wrapping: 245 with shade 20 gives 265, clamped to 255, which
    // becomes 1.0.
    r_color[i] = float(std::clamp(int(c[i]) + shade, 0, 255)) / 255.0f;
  }
}

void summary_color(AnimFilterContext *, bAnimListElem *, float r_color[3])
{
  r_color[0] = 0.8f;
  r_color[1] = 0.2f;
  r_color[2] = 0.0f;
}

void channel_color(AnimFilterContext *, bAnimListElem *, float r_color[3])
{
  theme_colour(THC_DS_CHANNEL, 0, r_color);
}

void subchannel_color(AnimFilterContext *, bAnimListElem *, float r_color[3])
{
  theme_colour(THC_DS_SUBCHANNEL, 0, r_color);
}

void group_color(AnimFilterContext *, bAnimListElem *ale, float r_color[3])
{
  if (ale->flag & AGRP_ACTIVE) {
    theme_colour(THC_GROUP_ACTIVE, 10, r_color);
  } else {
    theme_colour(THC_GROUP, 20, r_color);
  }
}

short fcurve_indent(AnimFilterContext *, bAnimListElem *ale);

// The group's own colours apply to F-curve rows in an Action editor whose 0x80 flag is clear, when
// the group has customCol set. Everything else, including the material, texture and shape key rows
// that share this function, falls through to the shaded header colour.
void fcurve_color(AnimFilterContext *ac, bAnimListElem *ale, float r_color[3])
{
  const short indent = fcurve_indent(ac, ale);
  SpaceAction *saction = action_editor_of(ac);
  if (saction && !(saction->flag & 0x80) && ale->type == ANIMCHAN_FCURVE) {
    bActionGroup *agrp = static_cast<FCurve *>(ale->data)->grp;
    if (agrp && agrp->customCol) {
      // The indent picks the shade of the custom set: a grouped curve of a material, particle or
      // texture block has indent 2 and takes solid, while a grouped curve of another block has
      // indent 1 and takes select.
      const unsigned char *cp = indent == 2   ? agrp->cs.solid
                                : indent == 1 ? agrp->cs.select
                                              : agrp->cs.active;
      for (int i = 0; i < 3; i++) {
        r_color[i] = float(cp[i]) / 255.0f;
      }
      return;
    }
  }
  // Deeper rows get darker: indent 0 gives shade +20, indent 1 gives 0 and indent 2 gives -20.
  theme_colour(THC_HEADER, 20 - 20 * indent, r_color);
}

// Without a region the edge is 0, so the backdrops, which add 100 to it, then end at x = 100.
float view_right_edge(const AnimFilterContext *ac)
{
  View2D *v2d = ac && ac->region ? &ac->region->v2d : nullptr;
  return v2d ? v2d->cur.xmax : 0.0f;
}

// Kinds whose descriptor has no offset function, such as the summary, scene and object rows, start
// at 0.
short row_offset(AnimFilterContext *ac, bAnimListElem *ale)
{
  const AnimChannelTypeInfo *acf = ANIM_channel_typeinfo_get(ale);
  return acf && acf->get_offset ? acf->get_offset(ac, ale) : 0;
}

// Sets the current GL colour that the drawing after it uses, so it has to run before the shape is
// drawn. A kind without a colour function is drawn in black.
void backdrop_colour_apply(AnimFilterContext *ac, bAnimListElem *ale)
{
  float color[3] = {0, 0, 0};
  if (const AnimChannelTypeInfo *acf = ANIM_channel_typeinfo_get(ale); acf && acf->backdrop_color) {
    acf->backdrop_color(ac, ale, color);
  }
  glColor3fv(color);
}

void summary_backdrop(AnimFilterContext *ac, bAnimListElem *ale, float ymin, float ymax)
{
  backdrop_colour_apply(ac, ale);
  UI_roundbox_corners_set(9);
  UI_roundbox_draw(GL_POLYGON, 0.0f, ymin - 2.0f, view_right_edge(ac) + 100.0f, ymax, 8.0f);
}

void rounded_backdrop(AnimFilterContext *ac, bAnimListElem *ale, float ymin, float ymax)
{
  backdrop_colour_apply(ac, ale);
  // The comparison with 1 matters: an element that doesn't offer expanding returns -1, which would
  // count as true in a plain test and give it the corners of an expanded row.
  const bool expanded = ANIM_channel_setting_get(ac, ale, ACHANNEL_SETTING_EXPAND) == 1;
  UI_roundbox_corners_set(expanded ? 1 : 9);
  UI_roundbox_draw(GL_POLYGON, float(row_offset(ac, ale)), ymin, view_right_edge(ac) + 100.0f,
                   ymax, 8.0f);
}

void rect_backdrop(AnimFilterContext *ac, bAnimListElem *ale, float ymin, float ymax)
{
  backdrop_colour_apply(ac, ale);
  glRectf(float(row_offset(ac, ale)), ymin, view_right_edge(ac) + 100.0f, ymax);
}

/* ---- indents and offsets ---- */

short indent_one(AnimFilterContext *, bAnimListElem *)
{
  return 1;
}

short offset_seven(AnimFilterContext *, bAnimListElem *)
{
  return 7;
}

// Materials, particle settings and textures sit one level deeper than other owners. A null owner
// has code 0 and gives 0.
short owner_indent(const bAnimListElem *ale)
{
  const short code = id_code_of(ale->id);
  return (code == ID_MA || code == ID_PA || code == ID_TE) ? 1 : 0;
}

// Adds one step for the owner block and one for the group, so the result runs from 0 to 2.
// fcurve_color() relies on that range for its shades. The type test guards the cast, because
// texture filler rows also come through here with other data.
short fcurve_indent(AnimFilterContext *, bAnimListElem *ale)
{
  short indent = owner_indent(ale);
  if (ale->type == ANIMCHAN_FCURVE && static_cast<FCurve *>(ale->data)->grp) {
    indent++;
  }
  return indent;
}

// The row's x offset is 7 per indent step plus a base that depends on the owner block. Group rows
// have no indent function, so they get the base alone, and their curves land further right. A
// grouped material curve gets 7 * 2 + 21 = 35, while its group gets 21.
short group_fcurve_offset(AnimFilterContext *ac, bAnimListElem *ale)
{
  const AnimChannelTypeInfo *acf = ANIM_channel_typeinfo_get(ale);
  short offset = short(7 * (acf && acf->get_indent ? acf->get_indent(ac, ale) : 0));
  if (!ale->id) {
    return offset;
  }
  switch (id_code_of(ale->id)) {
  case ID_TE:
    if (ale->ownertype == ANIMCHAN_MATERIAL) {
      return short(offset + 42);
    }
    // A texture's base follows the block that owns the texture: 42 under a material, 35 under a
    // lamp or world and 21 under anything else. An ungrouped curve of a material's texture
    // therefore lands at 7 + 42 = 49.
    return short(offset + ((ale->ownertype == ANIMCHAN_LAMP || ale->ownertype == ANIMCHAN_WORLD) ? 35 : 21));
  case ID_MA:
  case ID_PA: return short(offset + 21);
  // In the action context the base of 14 is dropped, so a grouped object curve sits at 7 there and
  // at 21 elsewhere.
  default: return short(offset + ((ac && ac->datatype == ANIMCONTEXT_ACTION) ? 0 : 14));
  }
}

// The filler row isn't an F-curve, so fcurve_indent() contributes the owner's step alone. Under a
// material that makes 7 + 21 = 28, and under a lamp or world 0 + 14 = 14.
short textures_offset(AnimFilterContext *ac, bAnimListElem *ale)
{
  short offset = short(7 * fcurve_indent(ac, ale));
  const short code = id_code_of(ale->id);
  if (code == ID_LA || code == ID_WO) {
    offset += 14;
  } else if (code == ID_MA) {
    offset += 21;
  }
  return offset;
}

short material_data_offset(AnimFilterContext *, bAnimListElem *)
{
  return 21;
}

// These values stay left of the curves that group_fcurve_offset() places for the same texture.
// Under a lamp the expander is at 28 and an ungrouped curve at 7 + 35 = 42.
short texture_data_offset(AnimFilterContext *, bAnimListElem *ale)
{
  if (ale->ownertype == ANIMCHAN_MATERIAL) {
    return 42;
  }
  return (ale->ownertype == ANIMCHAN_LAMP || ale->ownertype == ANIMCHAN_WORLD) ? 28 : 21;
}

/* ---- names and icons ---- */

void name_copy(char *name, const char *text)
{
  std::snprintf(name, ANIM_CHAN_NAME_SIZE, "%s", text ? text : "");
}

// An object row carries a Base, so its block has to be reached through base->object. The other
// rows that use this carry the data block itself, whose ID must come first in the struct for the
// cast to hold.
ID *element_block(bAnimListElem *ale)
{
  switch (ale->type) {
  case ANIMCHAN_SCENE: return static_cast<ID *>(ale->data);
  case ANIMCHAN_OBJECT: {
    Base *base = static_cast<Base *>(ale->data);
    return base && base->object ? &base->object->id : nullptr;
  }
  default: return static_cast<ID *>(ale->data);
  }
}

void block_name(bAnimListElem *ale, char *name)
{
  ID *id = element_block(ale);
  // The first two characters of an ID name are its type code and are skipped. The precision keeps
  // the read inside the array even if no terminator is found, and a null block gives an empty
  // name.
  std::snprintf(name, ANIM_CHAN_NAME_SIZE, "%.*s", id ? int(sizeof(id->name)) - 2 : 0,
                id ? id->name + 2 : "");
}

void summary_name(bAnimListElem *, char *name)
{
  name_copy(name, "DopeSheet Summary");
}

void group_name(bAnimListElem *ale, char *name)
{
  const bActionGroup *agrp = static_cast<bActionGroup *>(ale->data);
  std::snprintf(name, ANIM_CHAN_NAME_SIZE, "%.*s", int(sizeof(agrp->name)), agrp->name);
}

void fcurve_name(bAnimListElem *ale, char *name)
{
  // The label function also returns an icon, which is dropped here because the F-curve descriptor
  // has no icon function.
  graph_fcurve_label(name, ale->id, static_cast<FCurve *>(ale->data));
}

void action_name(bAnimListElem *ale, char *name)
{
  const ID &id = static_cast<bAction *>(ale->data)->id;
  std::snprintf(name, ANIM_CHAN_NAME_SIZE, "%.*s", int(sizeof(id.name)) - 2, id.name + 2);
}

void drivers_name(bAnimListElem *, char *name)
{
  name_copy(name, "Drivers");
}
void materials_name(bAnimListElem *, char *name)
{
  name_copy(name, "Materials");
}
void particles_name(bAnimListElem *, char *name)
{
  name_copy(name, "Particles");
}
void textures_name(bAnimListElem *, char *name)
{
  name_copy(name, "Textures");
}

// An unnamed shape key is shown by its position in the list, so an empty name with index 3 reads
// "Key 3".
void keyblock_name(bAnimListElem *ale, char *name)
{
  KeyBlock *kb = static_cast<KeyBlock *>(ale->data);
  if (kb->name[0]) {
    std::snprintf(name, ANIM_CHAN_NAME_SIZE, "%.*s", int(sizeof(kb->name)), kb->name);
  } else {
    std::snprintf(name, ANIM_CHAN_NAME_SIZE, "Key %d", ale->index);
  }
}

int object_icon(bAnimListElem *ale)
{
  Base *base = static_cast<Base *>(ale->data);
  return base && base->object && base->object->type == OB_ARMATURE ? ICON_ARMATURE_DATA
                                                                    : ICON_OBJECT_DATA;
}

// A single spline with more than one point in V makes the whole block a surface, so the splines
// are searched before the text test. A curve with no splines falls through to the text or plain
// curve icon.
int curve_icon(bAnimListElem *ale)
{
  Curve *cu = static_cast<Curve *>(ale->data);
  for (Nurb *nu = static_cast<Nurb *>(cu->nurb.first); nu; nu = nu->next) {
    if (nu->pntsv > 1) {
      return ICON_SURFACE_DATA;
    }
  }
  return cu->str ? ICON_FONT_DATA : ICON_CURVE_DATA;
}

/* ---- settings ---- */

#define ICON_FN(icon)                                                                             \
  [](bAnimListElem *) -> int { return icon; }

short summary_has(AnimFilterContext *ac, bAnimListElem *, int setting)
{
  return setting == ACHANNEL_SETTING_EXPAND && action_editor_of(ac);
}
// The summary's bit has a reversed sense: 0x1 set in ads.flag means collapsed, so a clear flag
// reads as expanded.
int summary_flag(AnimFilterContext *, int setting, short *neg)
{
  *neg = 1;
  return setting == ACHANNEL_SETTING_EXPAND ? 0x1 : 0;
}
void *summary_ptr(bAnimListElem *ale, int setting, short *size)
{
  // The summary row has no data block. Its data is the filter context itself, from which the
  // Action editor is looked up again, since setting_ptr isn't given a context.
  SpaceAction *saction = action_editor_of(static_cast<AnimFilterContext *>(ale->data));
  return saction && setting == ACHANNEL_SETTING_EXPAND ? field(saction->ads.flag, size) : nullptr;
}

short scene_has(AnimFilterContext *ac, bAnimListElem *, int setting)
{
  switch (setting) {
  case ACHANNEL_SETTING_SELECT:
  case ACHANNEL_SETTING_EXPAND: return 1;
  case ACHANNEL_SETTING_MUTE: return in_nla_editor(ac);
  case ACHANNEL_SETTING_VISIBLE: return in_graph_editor(ac);
  default: return 0;
  }
}
int scene_flag(AnimFilterContext *, int setting, short *neg)
{
  *neg = 0;
  switch (setting) {
  case ACHANNEL_SETTING_SELECT: return 0x1;
  case ACHANNEL_SETTING_MUTE: return 0x2;
  // Expand and mute share the value 0x2 without clashing, because scene_ptr() looks up expand in
  // the scene's own flag and mute in the AnimData flag.
  case ACHANNEL_SETTING_EXPAND: *neg = 1; return 0x2;
  case ACHANNEL_SETTING_VISIBLE: *neg = 1; return 0x10000;
  default: return 0;
  }
}
void *scene_ptr(bAnimListElem *ale, int setting, short *size)
{
  Scene *sce = static_cast<Scene *>(ale->data);
  switch (setting) {
  case ACHANNEL_SETTING_SELECT:
  case ACHANNEL_SETTING_EXPAND: return field(sce->flag, size);
  case ACHANNEL_SETTING_MUTE:
  case ACHANNEL_SETTING_VISIBLE: return adt_flag_field(sce->adt, size);
  default: return nullptr;
  }
}

short object_has(AnimFilterContext *ac, bAnimListElem *ale, int setting)
{
  Base *base = static_cast<Base *>(ale->data);
  switch (setting) {
  case ACHANNEL_SETTING_SELECT:
  case ACHANNEL_SETTING_EXPAND: return 1;
  case ACHANNEL_SETTING_MUTE: return in_nla_editor(ac);
  // Visibility is kept in AnimData, so an object without it doesn't offer the setting at all.
  case ACHANNEL_SETTING_VISIBLE: return in_graph_editor(ac) && base->object && base->object->adt;
  default: return 0;
  }
}
int object_flag(AnimFilterContext *, int setting, short *neg)
{
  *neg = 0;
  switch (setting) {
  case ACHANNEL_SETTING_SELECT: return 0x1;
  case ACHANNEL_SETTING_MUTE: return 0x2;
  case ACHANNEL_SETTING_EXPAND: *neg = 1; return OB_ADS_COLLAPSED;
  // This bit lies above the low 16, so AnimData's flag has to be a 32-bit field. The writer casts
  // its result back to the field's width, which would drop the bit from a short.
  case ACHANNEL_SETTING_VISIBLE: *neg = 1; return 0x10000;
  default: return 0;
  }
}
void *object_ptr(bAnimListElem *ale, int setting, short *size)
{
  Object *ob = static_cast<Base *>(ale->data)->object;
  if (!ob) {
    return nullptr;
  }
  // The settings of one object row are spread over three fields: selection in ob->flag, expansion
  // in ob->nlaflag, mute and visibility in the AnimData. Each bit from object_flag() has meaning
  // only in the field chosen here for the same setting.
  switch (setting) {
  case ACHANNEL_SETTING_SELECT: return field(ob->flag, size);
  case ACHANNEL_SETTING_EXPAND: return field(ob->nlaflag, size);
  case ACHANNEL_SETTING_MUTE:
  case ACHANNEL_SETTING_VISIBLE: return adt_flag_field(ob->adt, size);
  default: return nullptr;
  }
}

// Settings that the default case lets through but group_flag() doesn't know get a zero bit there,
// and setting_field() then rejects them.
short group_has(AnimFilterContext *ac, bAnimListElem *, int setting)
{
  switch (setting) {
  case ACHANNEL_SETTING_VISIBLE: return in_graph_editor(ac);
  case ACHANNEL_SETTING_SOLO: return 0;
  default: return 1;
  }
}
int group_flag(AnimFilterContext *ac, int setting, short *neg)
{
  *neg = 0;
  switch (setting) {
  case ACHANNEL_SETTING_SELECT: return AGRP_SELECTED;
  case ACHANNEL_SETTING_PROTECT: return AGRP_PROTECTED;
  case ACHANNEL_SETTING_MUTE: return AGRP_MUTED;
  // The graph editor keeps its own expanded bit, so opening a group there leaves its state in the
  // other editors unchanged.
  case ACHANNEL_SETTING_EXPAND: return in_graph_editor(ac) ? AGRP_EXPANDED_G : AGRP_EXPANDED;
  case ACHANNEL_SETTING_VISIBLE: *neg = 1; return AGRP_NOTVISIBLE;
  default: return 0;
  }
}
void *group_ptr(bAnimListElem *ale, int, short *size)
{
  return field(static_cast<bActionGroup *>(ale->data)->flag, size);
}

short fcurve_has(AnimFilterContext *ac, bAnimListElem *ale, int setting)
{
  switch (setting) {
  case ACHANNEL_SETTING_SELECT:
  case ACHANNEL_SETTING_MUTE: return 1;
  /* sampled curves have no keys to protect */
  case ACHANNEL_SETTING_PROTECT: return static_cast<FCurve *>(ale->data)->bezt != nullptr;
  case ACHANNEL_SETTING_VISIBLE: return in_graph_editor(ac);
  default: return 0;
  }
}
int fcurve_flag(AnimFilterContext *, int setting, short *neg)
{
  *neg = 0;
  switch (setting) {
  case ACHANNEL_SETTING_SELECT: return FCURVE_SELECTED;
  case ACHANNEL_SETTING_PROTECT: return FCURVE_PROTECTED;
  case ACHANNEL_SETTING_MUTE: return FCURVE_MUTED;
  // Unlike groups, scenes and objects, F-curves store visibility directly: the bit set means
  // visible, so the sense isn't reversed.
  case ACHANNEL_SETTING_VISIBLE: return FCURVE_VISIBLE;
  default: return 0;
  }
}
void *fcurve_ptr(bAnimListElem *ale, int, short *size)
{
  return field(static_cast<FCurve *>(ale->data)->flag, size);
}

// An action row combines two owners: selection is a bit of the AnimData that the element points
// to, while expansion is a collapsed bit in the action itself. Only expansion is stored reversed,
// hence the sign set from the setting in action_filler_flag().
short action_filler_has(AnimFilterContext *, bAnimListElem *, int setting)
{
  return setting == ACHANNEL_SETTING_SELECT || setting == ACHANNEL_SETTING_EXPAND;
}
int action_filler_flag(AnimFilterContext *, int setting, short *neg)
{
  *neg = setting == ACHANNEL_SETTING_EXPAND;
  return setting == ACHANNEL_SETTING_SELECT ? ADT_UI_SELECTED
                                           : (setting == ACHANNEL_SETTING_EXPAND ? ACTION_COLLAPSED : 0);
}
void *action_filler_ptr(bAnimListElem *ale, int setting, short *size)
{
  if (setting == ACHANNEL_SETTING_SELECT) {
    return adt_flag_field(ale->adt, size);
  }
  return setting == ACHANNEL_SETTING_EXPAND ? field(static_cast<bAction *>(ale->data)->flag, size)
                                            : nullptr;
}

short expand_only_has(AnimFilterContext *, bAnimListElem *, int setting)
{
  return setting == ACHANNEL_SETTING_EXPAND;
}
int drivers_filler_flag(AnimFilterContext *, int setting, short *neg)
{
  *neg = 1;
  return setting == ACHANNEL_SETTING_EXPAND ? ADT_DRIVERS_COLLAPSED : 0;
}
void *drivers_filler_ptr(bAnimListElem *ale, int setting, short *size)
{
  // The drivers row carries the AnimData itself as its data, not an ID, so the cast must match
  // what the filter put there.
  return setting == ACHANNEL_SETTING_EXPAND ? adt_flag_field(static_cast<AnimData *>(ale->data), size)
                                            : nullptr;
}
// The bit says that the materials are shown, so expanded means set, the opposite of the action and
// drivers rows, which store a collapsed bit.
int materials_filler_flag(AnimFilterContext *, int setting, short *neg)
{
  *neg = 0;
  return setting == ACHANNEL_SETTING_EXPAND ? OB_ADS_SHOWMATS : 0;
}
int particles_filler_flag(AnimFilterContext *, int setting, short *neg)
{
  *neg = 0;
  return setting == ACHANNEL_SETTING_EXPAND ? OB_ADS_SHOWPARTS : 0;
}
// Serves both the materials and the particles row, whose data is the Object. Their states live in
// the same nlaflag under separate bits, and the object's own collapsed bit is there too.
void *object_nlaflag_ptr(bAnimListElem *ale, int setting, short *size)
{
  return setting == ACHANNEL_SETTING_EXPAND ? field(static_cast<Object *>(ale->data)->nlaflag, size)
                                            : nullptr;
}
int textures_filler_flag(AnimFilterContext *, int setting, short *neg)
{
  *neg = 0;
  // The bit shares the owner's flag field with that block's own expander, which uses 0x2 for a
  // material and 0x1 for a lamp or world. Opening the textures therefore leaves the block's row as
  // it was.
  return setting == ACHANNEL_SETTING_EXPAND ? 0x4 : 0;
}
void *textures_filler_ptr(bAnimListElem *ale, int setting, short *size)
{
  if (setting != ACHANNEL_SETTING_EXPAND) {
    return nullptr;
  }
  // The row's data is the block that owns the textures. Its ID code selects the struct type before
  // the cast, and any other kind of block has no field for this state.
  ID *owner = static_cast<ID *>(ale->data);
  switch (id_code_of(owner)) {
  case ID_MA: return field(reinterpret_cast<Material *>(owner)->flag, size);
  case ID_LA: return field(reinterpret_cast<Lamp *>(owner)->flag, size);
  case ID_WO: return field(reinterpret_cast<World *>(owner)->flag, size);
  default: return nullptr;
  }
}

/* Expanders: the data block's own expanded bit, and muting in the NLA editor. */
short expander_has(AnimFilterContext *ac, bAnimListElem *, int setting)
{
  return setting == ACHANNEL_SETTING_EXPAND || (setting == ACHANNEL_SETTING_MUTE && in_nla_editor(ac));
}

// The kind is a template argument because the setting_flag callback receives no element. Every
// expander row in the table gets its own instance, so the bit is fixed when the table is filled.
template <int Kind> int expander_flag(AnimFilterContext *, int setting, short *neg)
{
  *neg = 0;
  switch (setting) {
  case ACHANNEL_SETTING_SELECT: return ADT_UI_SELECTED; /* answered, never offered */
  case ACHANNEL_SETTING_MUTE: return 0x2;
  case ACHANNEL_SETTING_VISIBLE: *neg = 1; return ADT_CURVES_NOT_VISIBLE;
  case ACHANNEL_SETTING_EXPAND: break;
  default: return 0;
  }
  // The bits belong to the struct that expander_data_flag() selects for the same kind, so the two
  // have to be changed together. A camera, for example, uses 0x40 of Camera::flag.
  switch (Kind) {
  case ANIMCHAN_MATERIAL: return 0x2;
  case ANIMCHAN_CAMERA: return 0x40;
  case ANIMCHAN_CURVE: return 0x800;
  case ANIMCHAN_PARTICLES: return 0x8;
  case ANIMCHAN_ARMATURE: return 0x2000;
  case ANIMCHAN_MESH:
  case ANIMCHAN_TEXTURE: return 0x200;
  default: return 0x1; /* lamp, shape key, world, node tree, metaball */
  }
}

// The ID code tells which struct the block really is, and the casts depend on the ID being its
// first member. The Kind of the row's flag function has to agree with this code, or a bit of one
// struct would be looked up in another.
void *expander_data_flag(ID *id, short *size)
{
  switch (id_code_of(id)) {
  case ID_MA: return field(reinterpret_cast<Material *>(id)->flag, size);
  case ID_LA: return field(reinterpret_cast<Lamp *>(id)->flag, size);
  case ID_WO: return field(reinterpret_cast<World *>(id)->flag, size);
  case ID_CA: return field(reinterpret_cast<Camera *>(id)->flag, size);
  case ID_CU: return field(reinterpret_cast<Curve *>(id)->flag, size);
  case ID_KE: return field(reinterpret_cast<Key *>(id)->flag, size);
  case ID_PA: return field(reinterpret_cast<ParticleSettings *>(id)->flag, size);
  case ID_AR: return field(reinterpret_cast<bArmature *>(id)->flag, size);
  case ID_ME: return field(reinterpret_cast<Mesh *>(id)->flag, size);
  case ID_TE: return field(reinterpret_cast<Tex *>(id)->flag, size);
  /* the filter keeps the metaball's expander state in flag2 */
  case ID_MB: return field(reinterpret_cast<MetaBall *>(id)->flag2, size);
  default: return nullptr; /* node trees have no flag: always expanded */
  }
}

// Expansion is stored in the data block and the other settings in its AnimData. That keeps a
// material's expanded bit 0x2 apart from its mute bit 0x2.
void *expander_ptr(bAnimListElem *ale, int setting, short *size)
{
  ID *id = static_cast<ID *>(ale->data);
  switch (setting) {
  case ACHANNEL_SETTING_EXPAND: return expander_data_flag(id, size);
  case ACHANNEL_SETTING_SELECT:
  case ACHANNEL_SETTING_MUTE:
  case ACHANNEL_SETTING_VISIBLE: return adt_flag_field(anim_filter_id_animdata(id), size);
  default: return nullptr;
  }
}

short keyblock_has(AnimFilterContext *, bAnimListElem *, int setting)
{
  return setting == ACHANNEL_SETTING_SELECT || setting == ACHANNEL_SETTING_PROTECT ||
         setting == ACHANNEL_SETTING_MUTE;
}
int keyblock_flag(AnimFilterContext *, int setting, short *neg)
{
  *neg = 0;
  switch (setting) {
  case ACHANNEL_SETTING_SELECT: return KEYBLOCK_SEL_FLAG;
  case ACHANNEL_SETTING_PROTECT: return KEYBLOCK_LOCKED_FLAG;
  case ACHANNEL_SETTING_MUTE: return 0x1;
  default: return 0;
  }
}
void *keyblock_ptr(bAnimListElem *ale, int, short *size)
{
  return field(static_cast<KeyBlock *>(ale->data)->flag, size);
}

/* ---- the table ---- */

constexpr int KIND_COUNT = 30;

// Builds the descriptor of an ordinary data block row. The values are positional, so they have to
// follow the member order of AnimChannelTypeInfo.
AnimChannelTypeInfo expander(const char *name, int (*icon)(bAnimListElem *),
                             int (*flag)(AnimFilterContext *, int, short *))
{
  return {name,        subchannel_color, rect_backdrop, indent_one,  offset_seven, block_name,
          icon,        expander_has,     flag,          expander_ptr};
}

// Builds the variant for materials and textures, which are coloured like F-curve rows and take a
// fixed or owner-dependent offset. It has no indent function, but fcurve_color() works out the
// indent itself and doesn't need one.
AnimChannelTypeInfo fcurve_ruled_expander(const char *name, short (*offset)(AnimFilterContext *, bAnimListElem *),
                                          int (*icon)(bAnimListElem *),
                                          int (*flag)(AnimFilterContext *, int, short *))
{
  return {name, fcurve_color, rect_backdrop, nullptr, offset, block_name, icon,
          expander_has, flag, expander_ptr};
}

// Pointers are published here by kind while the descriptors stay in channel_type_store, so a null
// slot means that the kind has no descriptor. Both arrays are indexed by the ANIMCHAN value, which
// must stay below KIND_COUNT.
const AnimChannelTypeInfo *channel_types[KIND_COUNT] = {};
AnimChannelTypeInfo channel_type_store[KIND_COUNT];
bool channel_types_ready = false;

void channel_types_init()
{
  AnimChannelTypeInfo *s = channel_type_store;
  // ICON_FN yields a lambda without captures, which converts to the plain function pointer that
  // the descriptor holds. Null entries mean that the kind lacks that feature, and callers here
  // test for them before calling.
  s[ANIMCHAN_SUMMARY] = {"Summary", summary_color, summary_backdrop, nullptr, nullptr,
                         summary_name, ICON_FN(ICON_BORDERMOVE), summary_has, summary_flag,
                         summary_ptr};
  s[ANIMCHAN_SCENE] = {"Scene", channel_color, rounded_backdrop, nullptr, nullptr, block_name,
                       ICON_FN(ICON_SCENE_DATA), scene_has, scene_flag, scene_ptr};
  s[ANIMCHAN_OBJECT] = {"Object", channel_color, rounded_backdrop, nullptr, nullptr, block_name,
                        object_icon, object_has, object_flag, object_ptr};
  s[ANIMCHAN_GROUP] = {"Group", group_color, rounded_backdrop, nullptr, group_fcurve_offset,
                       group_name, nullptr, group_has, group_flag, group_ptr};
  s[ANIMCHAN_FCURVE] = {"F-Curve", fcurve_color, rect_backdrop, fcurve_indent,
                        group_fcurve_offset, fcurve_name, nullptr, fcurve_has, fcurve_flag,
                        fcurve_ptr};
  s[ANIMCHAN_FILLACTION] = {"Ob-Action Filler", subchannel_color, rect_backdrop, indent_one,
                            offset_seven, action_name, ICON_FN(ICON_ACTION), action_filler_has,
                            action_filler_flag, action_filler_ptr};
  s[ANIMCHAN_FILLDRIVERS] = {"Drivers Filler", subchannel_color, rect_backdrop, indent_one,
                             offset_seven, drivers_name, ICON_FN(ICON_ANIM_DATA), expand_only_has,
                             drivers_filler_flag, drivers_filler_ptr};
  s[ANIMCHAN_FILLMATERIALS] = {"Materials Filler", subchannel_color, rect_backdrop, indent_one,
                               offset_seven, materials_name, ICON_FN(ICON_MATERIAL_DATA),
                               expand_only_has, materials_filler_flag, object_nlaflag_ptr};
  s[ANIMCHAN_FILLPARTICLES] = {"Particles Filler", subchannel_color, rect_backdrop, indent_one,
                               offset_seven, particles_name, ICON_FN(ICON_PARTICLE_DATA),
                               expand_only_has, particles_filler_flag, object_nlaflag_ptr};
  s[ANIMCHAN_FILLTEXTURES] = {"Textures Filler", subchannel_color, rect_backdrop, fcurve_indent,
                              textures_offset, textures_name, ICON_FN(ICON_TEXTURE_DATA),
                              expand_only_has, textures_filler_flag, textures_filler_ptr};
  s[ANIMCHAN_MATERIAL] = fcurve_ruled_expander("Material Data Expander", material_data_offset,
                                               ICON_FN(ICON_MATERIAL_DATA),
                                               expander_flag<ANIMCHAN_MATERIAL>);
  s[ANIMCHAN_LAMP] = expander("Lamp Expander", ICON_FN(ICON_LAMP_DATA), expander_flag<ANIMCHAN_LAMP>);
  s[ANIMCHAN_CAMERA] = expander("Camera Expander", ICON_FN(ICON_CAMERA_DATA),
                                expander_flag<ANIMCHAN_CAMERA>);
  s[ANIMCHAN_CURVE] = expander("Curve Expander", curve_icon, expander_flag<ANIMCHAN_CURVE>);
  s[ANIMCHAN_SHAPEKEYS] = expander("Shape Key Expander", ICON_FN(ICON_SHAPEKEY_DATA),
                                   expander_flag<ANIMCHAN_SHAPEKEYS>);
  s[ANIMCHAN_WORLD] = expander("World Expander", ICON_FN(ICON_WORLD_DATA), expander_flag<ANIMCHAN_WORLD>);
  s[ANIMCHAN_NODETREE] = expander("Node Tree Expander", ICON_FN(ICON_NODETREE),
                                  expander_flag<ANIMCHAN_NODETREE>);
  s[ANIMCHAN_PARTICLES] = expander("Particle Data Expander", ICON_FN(ICON_PARTICLE_DATA),
                                   expander_flag<ANIMCHAN_PARTICLES>);
  s[ANIMCHAN_METABALL] = expander("Metaball Expander", ICON_FN(ICON_META_DATA),
                                  expander_flag<ANIMCHAN_METABALL>);
  s[ANIMCHAN_ARMATURE] = expander("Armature Expander", ICON_FN(ICON_ARMATURE_DATA),
                                  expander_flag<ANIMCHAN_ARMATURE>);
  s[ANIMCHAN_MESH] = expander("Mesh Expander", ICON_FN(ICON_MESH_DATA), expander_flag<ANIMCHAN_MESH>);
  s[ANIMCHAN_TEXTURE] = fcurve_ruled_expander("Texture Data Expander", texture_data_offset,
                                              ICON_FN(ICON_TEXTURE_DATA),
                                              expander_flag<ANIMCHAN_TEXTURE>);
  s[ANIMCHAN_SHAPEKEY] = {"Shape Key", fcurve_color, rect_backdrop, nullptr, nullptr,
                          keyblock_name, nullptr, keyblock_has, keyblock_flag, keyblock_ptr};
  // Publishes the kinds from the summary to the shape key. A kind added outside this range would
  // have its descriptor stored but stay null in the lookup.
  for (int kind = ANIMCHAN_SUMMARY; kind <= ANIMCHAN_SHAPEKEY; kind++) {
    channel_types[kind] = &channel_type_store[kind];
  }
  // Set last, after the slots are filled, so that the next lookup skips the setup.
  channel_types_ready = true;
}

/* The setting's bit, sign and field when the element offers it here. */
bool setting_field(AnimFilterContext *ac, bAnimListElem *ale, int setting, int *r_flag,
                   short *r_negative, void **r_ptr, short *r_size)
{
  // A setting has to pass three gates: the kind offers it in this editor, it has a bit, and its
  // field exists on this element. The getter and the setter both go through here, so they agree on
  // what is available.
  const AnimChannelTypeInfo *acf = ANIM_channel_typeinfo_get(ale);
  if (!acf || !acf->has_setting || !acf->has_setting(ac, ale, setting) || !acf->setting_flag ||
      !acf->setting_ptr) {
    return false;
  }
  *r_negative = 0;
  *r_flag = acf->setting_flag(ac, setting, r_negative);
  // A zero bit is how the flag functions say that they don't know the setting. Going on would make
  // every read come out as clear.
  if (*r_flag == 0) {
    return false;
  }
  *r_size = 0;
  *r_ptr = acf->setting_ptr(ale, setting, r_size);
  // The size was zeroed before the call, so a pointer function that gives up without setting it is
  // caught here as well.
  return *r_ptr && (*r_size == 1 || *r_size == 2 || *r_size == 4);
}
} // namespace

const AnimChannelTypeInfo *ANIM_channel_typeinfo_of_kind(int kind)
{
  // The table is filled at the first lookup and again after ANIM_channel_typeinfo_free(). No lock
  // is taken, so two threads must not make that first lookup at once.
  if (!channel_types_ready) {
    channel_types_init();
  }
  return kind >= 0 && kind < KIND_COUNT ? channel_types[kind] : nullptr;
}

const AnimChannelTypeInfo *ANIM_channel_typeinfo_get(bAnimListElem *ale)
{
  return ale ? ANIM_channel_typeinfo_of_kind(ale->type) : nullptr;
}

// Nothing is deallocated, because the descriptors are static. Clearing the slots and the ready
// mark makes the next lookup fill the table again with the same values.
void ANIM_channel_typeinfo_free(void)
{
  std::fill(std::begin(channel_types), std::end(channel_types), nullptr);
  channel_types_ready = false;
}

// Returns 1 for on, 0 for off and -1 when the element doesn't offer the setting here. Callers have
// to compare with 1 rather than test for non-zero.
short ANIM_channel_setting_get(AnimFilterContext *ac, bAnimListElem *ale, int setting)
{
  int flag;
  short negative, size;
  void *ptr;
  if (!setting_field(ac, ale, setting, &flag, &negative, &ptr, &size)) {
    return -1;
  }
  int value = 0;
  switch (size) {
  case 1: value = *static_cast<char *>(ptr); break;
  case 2: value = *static_cast<short *>(ptr); break;
  default: value = *static_cast<int *>(ptr); break;
  }
  const bool on = (value & flag) != 0;
  // Reversed bits are turned round so that 1 means on for every setting: an object whose
  // OB_ADS_COLLAPSED bit is clear gives on = false and returns 1 for expand.
  return short(negative ? !on : on);
}

namespace
{
// The arithmetic is done as int and cast back to T, so the field's other bits keep their values.
// An unknown mode leaves the field unchanged.
template <typename T> void flag_apply(void *ptr, int flag, short mode)
{
  T &value = *static_cast<T *>(ptr);
  switch (mode) {
  case ACHANNEL_SETFLAG_INVERT: value = T(value ^ flag); break;
  case ACHANNEL_SETFLAG_ADD: value = T(value | flag); break;
  case ACHANNEL_SETFLAG_CLEAR: value = T(value & ~flag); break;
  default: break;
  }
}
} // namespace

// The mode speaks of the setting and not of the stored bit. Adding expand on an object row clears
// OB_ADS_COLLAPSED in its nlaflag. A setting that isn't offered is ignored without notice.
void ANIM_channel_setting_set(AnimFilterContext *ac, bAnimListElem *ale, int setting, short mode)
{
  int flag;
  short negative, size;
  void *ptr;
  if (!setting_field(ac, ale, setting, &flag, &negative, &ptr, &size)) {
    return;
  }
  // Inverting works the same for either sense, so only the other modes are swapped for a reversed
  // bit.
  if (negative && mode != ACHANNEL_SETFLAG_INVERT) {
    mode = mode == ACHANNEL_SETFLAG_ADD ? ACHANNEL_SETFLAG_CLEAR : ACHANNEL_SETFLAG_ADD;
  }
  switch (size) {
  case 1: flag_apply<char>(ptr, flag, mode); break;
  case 2: flag_apply<short>(ptr, flag, mode); break;
  default: flag_apply<int>(ptr, flag, mode); break;
  }
}

// Writes the row label and returns an icon, or 0 when no struct is known to take one from. The
// name buffer has to hold ANIM_CHAN_NAME_SIZE characters, since every branch limits its output by
// that and not by the caller's real size.
int graph_fcurve_label(char *name, ID *owner_id, FCurve *fcu)
{
  if (!name) {
    return 0;
  }
  if (!fcu) {
    name_copy(name, "<invalid>");
    return 0;
  }
  // Without an owner the path can't be resolved, so the raw path and index serve as the label, for
  // example location[2].
  if (!owner_id) {
    if (fcu->rna_path) {
      std::snprintf(name, ANIM_CHAN_NAME_SIZE, "%s[%d]", fcu->rna_path, fcu->array_index);
    } else {
      name_copy(name, "<no path>");
    }
    return 0;
  }
  PointerRNA id_ptr, ptr;
  RNA_pointer_make_for_id(owner_id, &id_ptr);
  PropertyRNA *prop = nullptr;
  // The null test on the path comes first and ends the check early. Everything after this block
  // can therefore use rna_path and prop without testing them again.
  if (!fcu->rna_path || !RNA_path_resolve_to_property(&id_ptr, fcu->rna_path, &ptr, &prop) ||
      !prop) {
    // The quotes set a path that didn't resolve apart from the unquoted one shown when there is no
    // owner. The icon is still that of the owner's struct, which is known.
    std::snprintf(name, ANIM_CHAN_NAME_SIZE, "\"%s[%d]\"", fcu->rna_path ? fcu->rna_path : "",
                  fcu->array_index);
    return RNA_struct_icon(id_ptr.type);
  }

  char owner[ANIM_CHAN_NAME_SIZE] = "";
  char bone[120], constraint[120];
  // A bone constraint is labelled with both names, as in "Arm : IK", since the constraint's name
  // alone wouldn't tell which bone it is on. If either quoted name can't be read, the label falls
  // back to the name of the struct that holds the property.
  if (std::strstr(fcu->rna_path, "bones") && std::strstr(fcu->rna_path, "constraints") &&
      anim_path_quoted_name(fcu->rna_path, "bones[", bone, sizeof(bone)) &&
      anim_path_quoted_name(fcu->rna_path, "constraints[", constraint, sizeof(constraint))) {
    std::snprintf(owner, sizeof(owner), "%s : %s", bone, constraint);
  } else if (PropertyRNA *nameprop = RNA_struct_name_property(ptr.type)) {
    char *text = RNA_property_string_read_alloc(&ptr, nameprop, owner, int(sizeof(owner)));
    // The reader may return the buffer it was given or a block it allocated. Only the second is
    // copied, cut to fit, and then freed; freeing the first would hand a stack array to the
    // allocator.
    if (text && text != owner) {
      std::snprintf(owner, sizeof(owner), "%s", text);
      MEM_free_block(text);
    }
  } else {
    name_copy(owner, RNA_struct_ui_name_get(ptr.type));
  }

  char prefix[32] = "";
  if (RNA_property_is_array(prop)) {
    const char letter = RNA_property_array_item_letter(prop, fcu->array_index);
    // An item with a letter gets it with a space, and one without gets its index in brackets with
    // no space. Index 0 of a location on "Cube" gives "X Location (Cube)", while a letterless item
    // 3 starts with "[3]".
    if (letter) {
      std::snprintf(prefix, sizeof(prefix), "%c ", letter);
    } else {
      std::snprintf(prefix, sizeof(prefix), "[%d]", fcu->array_index);
    }
  }
  std::snprintf(name, ANIM_CHAN_NAME_SIZE, "%s%s (%s)", prefix, RNA_property_ui_label(prop), owner);
  return RNA_struct_icon(ptr.type);
}
