/* Each picture is a few shapes in a 16 x 16 cell (y up). Icons without a picture of their own get
 * a rounded tile in the colour of their group with the first letters of their identifier, so
 * every used cell is readable and the unused (BLANK) cells stay empty. */
#include "icon_pictograms.h"

#include "icon_canvas.h"
#include "icon_shapes.h"

#include "UI_icons.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// A name shorter than the prefix fails, because its terminator differs from the prefix character
// there. A name equal to the prefix passes, which tile_letters has to allow for.
bool starts_with(const char *s, const char *prefix)
{
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// The first matching prefix wins, and the search for "_DATA" anywhere in the name runs only after
// the whole table has failed. A name such as CURVE_DATA would therefore get BLUE from its prefix
// and not GREEN. "FILE" has no underscore, so it also takes in names like FILESEL.
IconColor group_color(const char *name)
{
  struct Group {
    const char *prefix;
    IconColor color;
  };
  static const Group groups[] = {
      {"OUTLINER_OB_", ORANGE}, {"OUTLINER_DATA_", GREEN}, {"MOD_", BLUE},
      {"FORCE_", PURPLE},       {"FILE", YELLOW},          {"SNAP_", TEAL},
      {"SEQ_", PURPLE},         {"IMAGE_", TEAL},          {"RESTRICT_", GREY},
      {"UV_", TEAL},            {"CURVE_", BLUE},          {"SURFACE_", BLUE},
      {"META_", BLUE},          {"NDOF_", GREY},           {"MAN_", RED},
  };
  for (const Group &g : groups) {
    if (starts_with(name, g.prefix)) {
      return g.color;
    }
  }
  if (std::strstr(name, "_DATA")) {
    return GREEN;
  }
  return GREY;
}

/* The letters of the part of the identifier that tells icons of a group apart. */
std::string tile_letters(const char *name)
{
  // This list is separate from the one in group_color and differs from it: MESH_ and LAMP_ are
  // stripped here without having a colour there, while RESTRICT_ and MAN_ have a colour but stay
  // in the letters. A new group may need an entry in both.
  static const char *const prefixes[] = {"OUTLINER_OB_", "OUTLINER_DATA_", "MOD_", "FORCE_",
                                         "SNAP_", "SEQ_", "IMAGE_", "CURVE_", "SURFACE_",
                                         "META_", "MESH_", "LAMP_", "NDOF_", "UV_", "FILE_"};
  for (const char *prefix : prefixes) {
    // A name that is nothing but the prefix is kept whole, since stripping it would leave no
    // letters for the tile.
    if (starts_with(name, prefix) && name[std::strlen(prefix)] != '\0') {
      name += std::strlen(prefix);
      // At most one prefix is removed. name has already moved on, so without the break a later
      // prefix could match the remainder and strip it as well.
      break;
    }
  }
  std::string letters;
  // Takes the first two characters that are not underscores, or fewer if the name runs out:
  // "MOD_OCEAN" gives "OC" and a remainder "A_B" gives "AB". The canvas font has only capitals
  // among letters, so a lower-case identifier would show as gaps.
  for (const char *p = name; *p && letters.size() < 2; p++) {
    if (*p != '_') {
      letters += *p;
    }
  }
  return letters;
}

void letter_tile(IconCanvas &c, const char *name)
{
  const IconColor color = group_color(name);
  // A 13 x 11 and an 11 x 13 rectangle overlap into a 13 x 13 tile whose corners lack a 1 x 1
  // square, which reads as rounding. With a translucent colour the overlap would come out denser
  // than the edges, so group colours should be opaque.
  c.rect(1.5f, 2.5f, 14.5f, 13.5f, color);
  c.rect(2.5f, 1.5f, 13.5f, 14.5f, color);
  const std::string letters = tile_letters(name);
  const float w = IconCanvas::text_width(letters.c_str(), 1.5f);
  // Two letters are 10.5 wide, so 8 - 5.25 = 2.75 is floored to 2; one letter is 4.5 wide and
  // starts at 5. The floor puts the left edge on a whole pixel. The height is 5 * 1.5 = 7.5, and
  // starting at 4.25 centres it on y 8.
  c.text(std::floor(8.0f - w * 0.5f), 4.25f, letters.c_str(), 1.5f, WHITE);
}

/* Pictures of their own; false for icons drawn as a letter tile. */
bool draw_specific(IconCanvas &c, int icon_id)
{
  // Several identifiers often share one picture. Where they differ in a detail, the case tests
  // icon_id again, so moving a label to another case also means looking at those tests.
  switch (icon_id) {
  case ICON_QUORVIX:
    // The ring has its hole at radius 3.5, so the disk of radius 2.2 leaves an empty band of 1.3
    // between them. The line ends at (7, 10), about 3.6 from the centre, which is just inside the
    // ring's band, so the two join.
    c.ring(9, 7, 5.5f, 2.0f, ORANGE);
    c.disk(9, 7, 2.2f, BLUE);
    c.line(2, 13, 7, 10, 2.0f, ORANGE);
    return true;
  case ICON_QUESTION:
    c.disk(8, 8, 7, BLUE);
    // At scale 1.4 the character box is 4.2 wide and 7 high, covering x 5 to 9.2 and y 3 to 10,
    // well within the disk. ICON_HELP uses the same layout and differs only in the disk colour.
    c.text(5, 3, "?", 1.4f, WHITE);
    return true;
  case ICON_ERROR:
    triangle(c, {8, 15}, {1, 2}, {15, 2}, YELLOW);
    c.text(5.5f, 3.5f, "!", 1.6f, BLACK);
    return true;
  case ICON_CANCEL:
  case ICON_PANEL_CLOSE:
    cross(c, DARK);
    return true;
  case ICON_X:
    cross(c, RED);
    return true;
  case ICON_TRIA_RIGHT:
  case ICON_DISCLOSURE_TRI_RIGHT:
  case ICON_RIGHTARROW:
    // The pair of numbers is the pointing direction with y up, as the four TRIA cases show: (1, 0)
    // right, (-1, 0) left, (0, 1) up and (0, -1) down.
    arrow_head(c, 1, 0, DARK);
    return true;
  case ICON_TRIA_DOWN:
  case ICON_DISCLOSURE_TRI_DOWN:
  case ICON_DOWNARROW_HLT:
    arrow_head(c, 0, -1, DARK);
    return true;
  case ICON_TRIA_LEFT:
    arrow_head(c, -1, 0, DARK);
    return true;
  case ICON_TRIA_UP:
    arrow_head(c, 0, 1, DARK);
    return true;
  case ICON_ARROW_LEFTRIGHT:
    // Both arrows start at the centre of the cell and run outwards, so together they form one
    // double-headed arrow from x 1 to x 15.
    arrow(c, 8, 8, 15, 8, DARK);
    arrow(c, 8, 8, 1, 8, DARK);
    return true;
  case ICON_RIGHTARROW_THIN:
    arrow(c, 2, 8, 14, 8, DARK);
    return true;
  case ICON_GO_LEFT:
  case ICON_BACK:
    // Same end points as the right-pointing arrow above in swapped order; the order of the points
    // sets the direction.
    arrow(c, 14, 8, 2, 8, DARK);
    return true;
  case ICON_FORWARD:
    arrow(c, 2, 8, 14, 8, DARK);
    return true;
  case ICON_PLUS:
  case ICON_ZOOMIN:
  case ICON_NEW:
    plus(c, DARK);
    return true;
  case ICON_ZOOMOUT:
    c.rect(3, 7, 13, 9, DARK);
    return true;
  case ICON_RADIOBUT_OFF:
    c.ring(8, 8, 5.5f, 1.3f, DARK);
    return true;
  case ICON_RADIOBUT_ON:
    // The ring matches ICON_RADIOBUT_OFF exactly, so switching between the two only adds or
    // removes the dot. The hole has radius 4.2 and the dot 2.8, which leaves a clear band of 1.4.
    c.ring(8, 8, 5.5f, 1.3f, DARK);
    c.disk(8, 8, 2.8f, DARK);
    return true;
  case ICON_CHECKBOX_DEHLT:
    c.rect_outline(2, 2, 14, 14, 1.3f, DARK);
    return true;
  case ICON_CHECKBOX_HLT:
    // Keep this frame equal to the one in ICON_CHECKBOX_DEHLT, otherwise the box would seem to
    // move when it is toggled.
    c.rect_outline(2, 2, 14, 14, 1.3f, DARK);
    check(c, DARK);
    return true;
  case ICON_FILE_TICK:
    check(c, GREEN);
    return true;
  case ICON_DOT:
  case ICON_LAYER_USED:
    c.disk(8, 8, 2.0f, DARK);
    return true;
  case ICON_LAYER_ACTIVE:
    c.disk(8, 8, 3.0f, ORANGE);
    return true;
  case ICON_MENU_PANEL:
    for (int i = 0; i < 3; i++) {
      // Three bars 1.3 high at a pitch of 4: y 3.5 to 4.8, 7.5 to 8.8 and 11.5 to 12.8.
      c.rect(3, 3.5f + float(i) * 4, 13, 4.8f + float(i) * 4, DARK);
    }
    return true;
  case ICON_DOTSUP:
    dots(c, 11);
    return true;
  case ICON_DOTSDOWN:
    dots(c, 5);
    return true;
  case ICON_FULLSCREEN:
  case ICON_FULLSCREEN_ENTER:
    arrow(c, 8, 8, 14, 14, DARK);
    arrow(c, 8, 8, 2, 2, DARK);
    return true;
  case ICON_FULLSCREEN_EXIT:
    // Entering runs the arrows from the centre to the corners; leaving runs them from the corners
    // inwards. They stop at 9 and 7 so that the two tips stay apart at the centre.
    arrow(c, 14, 14, 9, 9, DARK);
    arrow(c, 2, 2, 7, 7, DARK);
    return true;
  case ICON_SPLITSCREEN:
    screen_split(c, true);
    return true;
  case ICON_SCREEN_BACK:
    screen_split(c, false);
    return true;
  case ICON_VIEWZOOM:
  case ICON_ZOOM_ALL:
  case ICON_ZOOM_SELECTED:
  case ICON_ZOOM_PREVIOUS:
  case ICON_ZOOM_IN:
  case ICON_ZOOM_OUT:
    magnifier(c);
    // The other four identifiers get the plain magnifier and look alike. The sign is centred on
    // (7, 9): the bar spans x 5 to 9 and the upright y 7 to 11.
    if (icon_id == ICON_ZOOM_IN) {
      c.rect(5, 8.5f, 9, 9.5f, DARK);
      c.rect(6.5f, 7, 7.5f, 11, DARK);
    } else if (icon_id == ICON_ZOOM_OUT) {
      c.rect(5, 8.5f, 9, 9.5f, DARK);
    }
    return true;
  case ICON_LOCKED:
    padlock(c, true);
    return true;
  case ICON_UNLOCKED:
    padlock(c, false);
    return true;
  case ICON_PINNED:
    pin(c, true);
    return true;
  case ICON_UNPINNED:
    pin(c, false);
    return true;
  case ICON_LINK:
  case ICON_LINKED:
    // The rings span x 2 to 9 and 7 to 14, so they interlock over 2 units. ICON_UNLINKED below
    // uses smaller rings at 1.5 to 7.5 and 8.5 to 14.5, which leaves a gap of 1.
    c.ring(5.5f, 8, 3.5f, 1.3f, DARK);
    c.ring(10.5f, 8, 3.5f, 1.3f, DARK);
    return true;
  case ICON_UNLINKED:
    c.ring(4.5f, 8, 3.0f, 1.3f, DARK);
    c.ring(11.5f, 8, 3.0f, 1.3f, DARK);
    return true;
  case ICON_EYEDROPPER:
    c.line(3, 3, 11, 11, 2.0f, DARK);
    c.disk(12, 12, 2.5f, DARK);
    return true;
  case ICON_HELP:
    c.disk(8, 8, 7, TEAL);
    c.text(5, 3, "?", 1.4f, WHITE);
    return true;
  case ICON_COLOR:
    c.disk(6, 10, 3.5f, RED);
    // The second and third disks have alpha 0.8, so a fifth of the colour beneath shows where they
    // overlap an opaque disk. Drawing them first would hide that mix under RED.
    c.disk(10, 10, 3.5f, {0.2f, 0.8f, 0.2f, 0.8f});
    c.disk(8, 6.5f, 3.5f, {0.2f, 0.4f, 1.0f, 0.8f});
    return true;
  case ICON_HAND:
    c.rect(5, 2, 12, 8, LIGHT);
    // Four fingers 1.3 wide at a pitch of 1.8, so 0.5 stays free between them. The last one ends
    // at x 11.7, just inside the palm's edge at 12, and all of them start where the palm ends.
    for (int i = 0; i < 4; i++) {
      c.rect(5.0f + float(i) * 1.8f, 8, 6.3f + float(i) * 1.8f, 13, LIGHT);
    }
    return true;
  case ICON_BORDER_RECT:
  case ICON_RENDER_REGION:
    c.rect_outline(2, 3, 14, 13, 1.0f, DARK);
    return true;
  case ICON_BORDER_LASSO:
    c.ring(8, 8, 6, 1.0f, DARK);
    return true;
  case ICON_QUIT:
    c.ring(8, 7.5f, 5.5f, 1.6f, RED);
    // The bar is as wide as the ring is thick, 1.6, and rises to y 15, past the ring's top at 13,
    // so it sticks out of the circle.
    c.rect(7.2f, 7, 8.8f, 15, RED);
    return true;
  case ICON_LAMP:
  case ICON_LAMP_DATA:
  case ICON_OUTLINER_OB_LAMP:
  case ICON_OUTLINER_DATA_LAMP:
  case ICON_LAMP_POINT:
    lamp(c);
    return true;
  case ICON_LAMP_SUN:
  case ICON_WORLD:
  case ICON_WORLD_DATA:
    sun(c);
    return true;
  case ICON_LAMP_SPOT:
    triangle(c, {8, 14}, {2, 2}, {14, 2}, YELLOW);
    return true;
  case ICON_LAMP_HEMI:
    half_disk(c, 8, 4, 6, YELLOW);
    return true;
  case ICON_LAMP_AREA:
    c.rect(3, 3, 13, 13, YELLOW);
    return true;
  case ICON_MATERIAL:
  case ICON_MATERIAL_DATA:
  case ICON_MATSPHERE:
  case ICON_MESH_UVSPHERE:
    sphere(c, {0.8f, 0.35f, 0.3f, 1.0f});
    return true;
  case ICON_TEXTURE:
  case ICON_TEXTURE_DATA:
  case ICON_TEXTURE_SHADED:
    // A 4 x 4 checker of 3-unit squares filling 2 to 14, with the lower left square PURPLE.
    // Neighbours share edges on whole coordinates, so no seam or double cover appears between
    // them.
    for (int y = 0; y < 4; y++) {
      for (int x = 0; x < 4; x++) {
        c.rect(2.0f + float(x) * 3, 2.0f + float(y) * 3, 5.0f + float(x) * 3, 5.0f + float(y) * 3,
               (x + y) % 2 ? WHITE : PURPLE);
      }
    }
    return true;
  case ICON_SCENE:
  case ICON_SCENE_DATA:
    cube(c, LIGHT, GREY, DARK);
    c.disk(13, 13, 2, YELLOW);
    return true;
  case ICON_MESH_CUBE:
  case ICON_MATCUBE:
  case ICON_OUTLINER_OB_MESH:
  case ICON_OUTLINER_DATA_MESH:
  case ICON_MESH_DATA:
  case ICON_BBOX:
    cube(c, LIGHT, GREY, {0.4f, 0.4f, 0.4f, 1.0f});
    return true;
  case ICON_MESH_PLANE:
  case ICON_MATPLANE:
    c.polygon({{1, 6}, {10, 6}, {15, 11}, {6, 11}}, GREY);
    return true;
  case ICON_MESH_CIRCLE:
    c.ring(8, 8, 6, 1.2f, DARK);
    return true;
  case ICON_MESH_GRID:
  case ICON_GRID:
    grid(c, DARK);
    return true;
  case ICON_MESH_ICOSPHERE:
    c.disk(8, 8, 6, GREY);
    triangle(c, {8, 12}, {4.5f, 5.5f}, {11.5f, 5.5f}, LIGHT);
    return true;
  case ICON_MESH_TUBE:
    c.rect(3, 3, 13, 12, GREY);
    // The disk is as wide as the body, 10 units, and comes second, so it hides the body's upper
    // part down to y 7 in the middle and reads as the open end.
    c.disk(8, 12, 5, LIGHT);
    return true;
  case ICON_MESH_DONUT:
    c.ring(8, 8, 6.5f, 3.5f, ORANGE);
    return true;
  case ICON_MESH_CONE:
    triangle(c, {8, 14}, {2, 3}, {14, 3}, GREY);
    return true;
  case ICON_MESH_MONKEY:
  case ICON_MONKEY:
    c.disk(8, 8, 6, ORANGE);
    c.disk(5.5f, 9.5f, 1.5f, BLACK);
    c.disk(10.5f, 9.5f, 1.5f, BLACK);
    return true;
  case ICON_CAMERA:
  case ICON_CAMERA_DATA:
  case ICON_OUTLINER_OB_CAMERA:
  case ICON_OUTLINER_DATA_CAMERA:
    camera(c);
    return true;
  case ICON_PLAY:
    play(c, false);
    return true;
  case ICON_PLAY_REVERSE:
    play(c, true);
    return true;
  case ICON_PAUSE:
    c.rect(4, 3, 7, 13, DARK);
    c.rect(9, 3, 12, 13, DARK);
    return true;
  case ICON_REC:
    c.disk(8, 8, 5, RED);
    return true;
  case ICON_FF:
    triangle(c, {2, 13}, {2, 3}, {8, 8}, DARK);
    triangle(c, {8, 13}, {8, 3}, {14, 8}, DARK);
    return true;
  case ICON_REW:
    // ICON_REW is ICON_FF mirrored about x 8, each x becoming 16 - x. The keyframe pair below is
    // mirrored the same way, so a change to one picture needs the matching change in its partner.
    triangle(c, {14, 13}, {14, 3}, {8, 8}, DARK);
    triangle(c, {8, 13}, {8, 3}, {2, 8}, DARK);
    return true;
  case ICON_PREV_KEYFRAME:
    triangle(c, {12, 13}, {12, 3}, {5, 8}, DARK);
    c.rect(3, 3, 5, 13, DARK);
    return true;
  case ICON_NEXT_KEYFRAME:
    triangle(c, {4, 13}, {4, 3}, {11, 8}, DARK);
    c.rect(11, 3, 13, 13, DARK);
    return true;
  case ICON_KEY_HLT:
  case ICON_KEY_DEHLT:
    c.polygon({{8, 14}, {14, 8}, {8, 2}, {2, 8}}, icon_id == ICON_KEY_HLT ? YELLOW : LIGHT);
    return true;
  case ICON_MARKER:
  case ICON_MARKER_HLT:
  case ICON_PMARKER:
  case ICON_PMARKER_SEL:
  case ICON_PMARKER_ACT:
    triangle(c, {8, 3}, {3, 12}, {13, 12},
             icon_id == ICON_MARKER || icon_id == ICON_PMARKER ? DARK : WHITE);
    return true;
  case ICON_FILE_FOLDER:
  case ICON_NEWFOLDER:
  case ICON_FILESEL:
    // The folder is the base for this case and for ICON_FILE_PARENT; the plus or the arrow has to
    // come after it to stay visible.
    folder(c);
    if (icon_id == ICON_NEWFOLDER) {
      plus(c, DARK);
    }
    return true;
  case ICON_FILE_PARENT:
    folder(c);
    arrow(c, 8, 4, 8, 12, DARK);
    return true;
  case ICON_FILE_BLANK:
  case ICON_FILE:
    // From here on the file kinds share one page picture and are told apart by colour alone, so
    // two kinds given the same colour cannot be distinguished.
    page(c, WHITE);
    return true;
  case ICON_FILE_QUORV:
    page(c, ORANGE);
    return true;
  case ICON_FILE_IMAGE:
    page(c, TEAL);
    return true;
  case ICON_FILE_MOVIE:
    page(c, PURPLE);
    return true;
  case ICON_FILE_SCRIPT:
  case ICON_TEXT:
    page(c, BLUE);
    return true;
  case ICON_FILE_SOUND:
  case ICON_SOUND:
    page(c, GREEN);
    return true;
  case ICON_FILE_REFRESH:
  case ICON_RECOVER_LAST:
    c.ring(8, 8, 5.5f, 1.5f, DARK);
    triangle(c, {13.5f, 9}, {10, 9}, {12, 12}, DARK);
    return true;
  case ICON_VIEW3D:
    cube(c, LIGHT, GREY, DARK);
    return true;
  case ICON_ROTATE:
  case ICON_MAN_ROT:
    c.ring(8, 8, 6, 1.5f, icon_id == ICON_MAN_ROT ? RED : DARK);
    return true;
  case ICON_MAN_TRANS:
    arrow(c, 8, 8, 14, 8, RED);
    arrow(c, 8, 8, 8, 14, GREEN);
    return true;
  case ICON_MAN_SCALE:
    c.line(3, 3, 11, 11, 1.5f, BLUE);
    c.rect(10, 10, 14, 14, BLUE);
    return true;
  case ICON_CURSOR:
    c.ring(8, 8, 4.5f, 1.5f, RED);
    // The cross hairs come after the ring so that they stay unbroken across it. With their round
    // ends they reach from 0.5 to 15.5.
    c.line(8, 1, 8, 15, 1.0f, BLACK);
    c.line(1, 8, 15, 8, 1.0f, BLACK);
    return true;
  case ICON_VERTEXSEL:
  case ICON_UV_VERTEXSEL:
    c.rect_outline(3, 3, 13, 13, 1.0f, GREY);
    // The vertex, edge and face cases mark a part of the same 3 to 13 square in ORANGE: here a 4 x
    // 4 block centred on its corner (13, 13), then a strip along its top, then the whole area.
    c.rect(11, 11, 15, 15, ORANGE);
    return true;
  case ICON_EDGESEL:
  case ICON_UV_EDGESEL:
    c.rect_outline(3, 3, 13, 13, 1.0f, GREY);
    c.rect(3, 11.5f, 13, 13, ORANGE);
    return true;
  case ICON_FACESEL:
  case ICON_UV_FACESEL:
    c.rect(3, 3, 13, 13, ORANGE);
    return true;
  case ICON_WIRE:
    // Nine visible edges of a cube: four around the top face, three uprights of 6 units, and two
    // along the bottom. Edges that share a corner use the same end point, where the round line
    // ends close the joint.
    c.line(2, 11, 8, 14, 1, DARK);
    c.line(8, 14, 14, 11, 1, DARK);
    c.line(14, 11, 8, 8, 1, DARK);
    c.line(8, 8, 2, 11, 1, DARK);
    c.line(2, 11, 2, 5, 1, DARK);
    c.line(8, 8, 8, 2, 1, DARK);
    c.line(14, 11, 14, 5, 1, DARK);
    c.line(2, 5, 8, 2, 1, DARK);
    c.line(8, 2, 14, 5, 1, DARK);
    return true;
  case ICON_SOLID:
    cube(c, LIGHT, GREY, DARK);
    return true;
  case ICON_SMOOTH:
    sphere(c, GREY);
    return true;
  case ICON_SORTALPHA:
    c.text(2, 5, "AZ", 1.6f, DARK);
    return true;
  case ICON_SETTINGS:
  case ICON_PREFERENCES:
  case ICON_GEARS:
    c.ring(8, 8, 6.5f, 2.5f, GREY);
    for (int i = 0; i < 6; i++) {
      // Six teeth at steps of 60 degrees, centred on the ring's outer edge so that about half of
      // each sticks out. The first is at x 14.5 and reaches 16, the cell's edge, so neither the
      // radius nor the teeth can grow without being clipped.
      const float a = float(i) * PI / 3.0f;
      c.disk(8 + 6.5f * std::cos(a), 8 + 6.5f * std::sin(a), 1.5f, GREY);
    }
    return true;
  case ICON_CONSOLE:
    c.rect(1, 2, 15, 14, DARK);
    c.text(3, 6, "-", 1.0f, WHITE);
    // The two lines meet at (6, 8) and form a prompt sign opening to the left.
    c.line(3, 10, 6, 8, 1.0f, WHITE);
    c.line(6, 8, 3, 6, 1.0f, WHITE);
    return true;
  case ICON_TIME:
    c.ring(8, 8, 6.5f, 1.3f, DARK);
    // The hands are 4.5 and 3 long, pointing up and right. They start at the centre, where their
    // round ends merge.
    c.line(8, 8, 8, 12.5f, 1.3f, DARK);
    c.line(8, 8, 11, 8, 1.3f, DARK);
    return true;
  case ICON_INFO:
    c.disk(8, 8, 7, BLUE);
    c.rect(7, 3, 9, 9, WHITE);
    c.disk(8, 11.5f, 1.2f, WHITE);
    return true;
  // In the three RESTRICT pairs the ON picture is the subdued or struck-out one: a GREY pupil, a
  // GREY pointer, and a RED line across the camera.
  case ICON_RESTRICT_VIEW_OFF:
  case ICON_RESTRICT_VIEW_ON:
    c.disk(8, 8, 5.5f, WHITE);
    c.disk(8, 8, 2.5f, icon_id == ICON_RESTRICT_VIEW_OFF ? BLACK : GREY);
    return true;
  case ICON_RESTRICT_SELECT_OFF:
  case ICON_RESTRICT_SELECT_ON:
    triangle(c, {4, 14}, {4, 2}, {12, 6}, icon_id == ICON_RESTRICT_SELECT_OFF ? WHITE : GREY);
    return true;
  case ICON_RESTRICT_RENDER_OFF:
  case ICON_RESTRICT_RENDER_ON:
    camera(c);
    if (icon_id == ICON_RESTRICT_RENDER_ON) {
      c.line(2, 2, 14, 14, 1.5f, RED);
    }
    return true;
  case ICON_PROP_OFF:
    c.ring(8, 8, 5.5f, 1.3f, GREY);
    return true;
  case ICON_PROP_ON:
  case ICON_PROP_CON:
    c.ring(8, 8, 5.5f, 1.3f, ORANGE);
    c.disk(8, 8, 2.0f, ORANGE);
    return true;
  case ICON_SNAP_OFF:
  case ICON_SNAP_ON:
    half_disk(c, 8, 7, 5.5f, icon_id == ICON_SNAP_ON ? RED : GREY, true);
    // The WHITE half disk covers the middle of the larger one, leaving an arch 3 thick. It is
    // paint and not a hole, so the background does not show through there. The legs, x 2.5 to 5.5
    // and 10.5 to 13.5, line up with the arch because they are 8 minus and plus the two radii.
    half_disk(c, 8, 7, 2.5f, WHITE, true);
    c.rect(2.5f, 7, 5.5f, 13, icon_id == ICON_SNAP_ON ? RED : GREY);
    c.rect(10.5f, 7, 13.5f, 13, icon_id == ICON_SNAP_ON ? RED : GREY);
    return true;
  case ICON_OUTLINER_OB_EMPTY:
  case ICON_OUTLINER_DATA_EMPTY:
  case ICON_EMPTY_DATA:
    // The OUTLINER_OB_ variant is ORANGE and the data variants are not. The curve, lattice,
    // metaball, bone, font and surface cases below keep the same split.
    axes(c, icon_id == ICON_OUTLINER_OB_EMPTY ? ORANGE : DARK);
    return true;
  case ICON_OUTLINER_OB_CURVE:
  case ICON_OUTLINER_DATA_CURVE:
  case ICON_CURVE_DATA:
  case ICON_CURVE_BEZCURVE:
  case ICON_CURVE_NCURVE:
  case ICON_CURVE_PATH:
  case ICON_IPO:
    // ICON_IPO shares this group of labels but not its picture, hence the test before the colour
    // is chosen.
    if (icon_id == ICON_IPO) {
      graph(c);
    } else {
      curve(c, icon_id == ICON_OUTLINER_OB_CURVE ? ORANGE : DARK);
    }
    return true;
  case ICON_CURVE_BEZCIRCLE:
  case ICON_CURVE_NCIRCLE:
  case ICON_SURFACE_NCIRCLE:
    c.ring(8, 8, 6, 1.5f, DARK);
    // The two handles sit on the ring's outer edge, at 8 + 6 = 14 and 8 - 6 = 2.
    c.disk(14, 8, 1.5f, ORANGE);
    c.disk(2, 8, 1.5f, ORANGE);
    return true;
  case ICON_OUTLINER_OB_LATTICE:
  case ICON_OUTLINER_DATA_LATTICE:
  case ICON_LATTICE_DATA:
    lattice(c, icon_id == ICON_OUTLINER_OB_LATTICE ? ORANGE : DARK);
    return true;
  case ICON_OUTLINER_OB_META:
  case ICON_OUTLINER_DATA_META:
  case ICON_META_DATA:
  case ICON_META_BALL:
    metaballs(c, icon_id == ICON_OUTLINER_OB_META ? ORANGE : GREY);
    return true;
  case ICON_META_PLANE:
  case ICON_META_CUBE:
  case ICON_META_ELLIPSOID:
  case ICON_META_TUBE:
    // A capsule: the disks have radius 4, half the height of the rectangle, so the ends join
    // smoothly. They reach x -1 and 17 and rely on the cell box to cut them at its edges.
    c.rect(3, 4, 13, 12, GREY);
    c.disk(3, 8, 4, GREY);
    c.disk(13, 8, 4, GREY);
    return true;
  case ICON_OUTLINER_OB_ARMATURE:
  case ICON_OUTLINER_DATA_ARMATURE:
  case ICON_ARMATURE_DATA:
  case ICON_BONE_DATA:
  case ICON_POSE_HLT:
  case ICON_POSE_DATA:
  case ICON_OUTLINER_DATA_POSE:
  case ICON_GROUP_BONE:
  case ICON_CONSTRAINT_BONE:
    // Three colours for one shape: ORANGE for the object, BLUE for the three pose identifiers, and
    // LIGHT for the remaining labels. A label added above falls into the LIGHT group unless it is
    // named here.
    bone(c, icon_id == ICON_OUTLINER_OB_ARMATURE ? ORANGE
            : (icon_id == ICON_POSE_HLT || icon_id == ICON_POSE_DATA ||
               icon_id == ICON_OUTLINER_DATA_POSE)
                ? BLUE
                : LIGHT);
    return true;
  case ICON_OUTLINER_OB_FONT:
  case ICON_OUTLINER_DATA_FONT:
  case ICON_FONT_DATA:
  case ICON_FILE_FONT:
  case ICON_FONTPREVIEW:
    letter_f(c, icon_id == ICON_OUTLINER_OB_FONT ? ORANGE : DARK);
    return true;
  case ICON_OUTLINER_OB_SURFACE:
  case ICON_OUTLINER_DATA_SURFACE:
  case ICON_SURFACE_DATA:
  case ICON_SURFACE_NSURFACE:
  case ICON_SURFACE_NCURVE:
    surface(c, icon_id == ICON_OUTLINER_OB_SURFACE ? ORANGE : GREY);
    return true;
  case ICON_SURFACE_NSPHERE:
    sphere(c, GREY);
    return true;
  case ICON_SURFACE_NTUBE:
    c.rect(3, 3, 13, 12, GREY);
    c.disk(8, 12, 5, LIGHT);
    return true;
  case ICON_SURFACE_NDONUT:
    c.ring(8, 8, 6.5f, 3.5f, GREY);
    return true;
  case ICON_OBJECT_DATAMODE:
  case ICON_OBJECT_DATA:
    cube(c, {1.0f, 0.7f, 0.35f, 1}, ORANGE, {0.7f, 0.35f, 0.05f, 1});
    return true;
  case ICON_EDITMODE_HLT:
  case ICON_EDIT:
    triangle(c, {8, 14}, {2, 3}, {14, 3}, GREY);
    // The squares are 3 x 3 and centred on the triangle's corners (8, 14), (2, 3) and (14, 3).
    // Moving a corner means moving its square too.
    c.rect(6.5f, 12.5f, 9.5f, 15.5f, ORANGE);
    c.rect(0.5f, 1.5f, 3.5f, 4.5f, ORANGE);
    c.rect(12.5f, 1.5f, 15.5f, 4.5f, ORANGE);
    return true;
  case ICON_FACESEL_HLT:
    c.rect_outline(2, 2, 14, 14, 1.0f, DARK);
    c.rect(4, 4, 12, 12, ORANGE);
    return true;
  case ICON_VPAINT_HLT:
    // The brush cases differ only in the colour passed, which is what tells the paint modes apart.
    brush(c, RED);
    return true;
  case ICON_TPAINT_HLT:
    brush(c, PURPLE);
    return true;
  case ICON_WPAINT_HLT:
    brush(c, BLUE);
    return true;
  case ICON_BRUSH_DATA:
    brush(c, WHITE);
    return true;
  case ICON_SCULPTMODE_HLT:
    sphere(c, GREY);
    c.ring(10, 10, 3, 1.0f, DARK);
    return true;
  case ICON_PARTICLEMODE:
  case ICON_PARTICLES:
  case ICON_PARTICLE_DATA:
  case ICON_PARTICLE_POINT:
    for (int i = 0; i < 7; i++) {
      // The remainders scatter the dots without a random source, so the sheet comes out the same
      // on each run. i = 0 gives (3, 3), i = 1 gives (8, 10) and i = 2 gives (13, 6). The
      // remainders stay within 0 to 10, which keeps centres between 3 and 13.
      c.disk(3.0f + float((i * 5) % 11), 3.0f + float((i * 7) % 11), 1.4f, DARK);
    }
    return true;
  case ICON_SEQUENCE:
  case ICON_SEQ_SEQUENCER:
  case ICON_NLA:
    strips(c, icon_id == ICON_NLA ? ORANGE : PURPLE, icon_id == ICON_NLA ? BLUE : TEAL);
    return true;
  case ICON_ACTION:
  case ICON_ANIM:
  case ICON_ANIM_DATA:
    for (int i = 0; i < 3; i++) {
      const float x = 3.5f + float(i) * 4.5f;
      // Diamonds 5 wide at centres 3.5, 8 and 12.5. The pitch is 4.5, so neighbours overlap by 0.5
      // at their tips, and the later one lies on top.
      c.polygon({{x, 11}, {x + 2.5f, 8}, {x, 5}, {x - 2.5f, 8}}, i == 1 ? YELLOW : LIGHT);
    }
    return true;
  case ICON_IMAGE_COL:
  case ICON_IMAGE_DATA:
  case ICON_IMASEL:
  case ICON_IMAGEFILE:
  case ICON_IMAGE_RGB:
  case ICON_RENDER_RESULT:
  case ICON_RENDER_STILL:
    picture(c);
    return true;
  case ICON_NODETREE:
  case ICON_NODE:
  case ICON_NODE_SEL:
    nodes(c);
    return true;
  case ICON_OOPS:
    for (int i = 0; i < 4; i++) {
      // Rows run from the top down at y 11, 8, 5 and 2. Odd rows are indented by 3, and the first
      // is ORANGE, which gives the look of a tree.
      c.rect(2.0f + float(i % 2) * 3, 11.0f - float(i) * 3, 14, 13.0f - float(i) * 3,
             i == 0 ? ORANGE : LIGHT);
    }
    return true;
  case ICON_BUTS:
    c.rect(2, 2, 14, 14, LIGHT);
    c.rect(4, 10, 12, 12, GREY);
    c.rect(4, 6, 12, 8, GREY);
    c.rect(4, 2.5f, 8, 4.5f, ORANGE);
    return true;
  case ICON_LOGIC:
    c.rect(1, 9, 7, 13, BLUE);
    c.rect(9, 9, 15, 13, GREEN);
    c.rect(5, 3, 11, 7, RED);
    return true;
  case ICON_GROUP:
    c.rect(2, 2, 8, 8, LIGHT);
    c.rect(8, 8, 14, 14, LIGHT);
    c.rect_outline(1, 1, 15, 15, 1.0f, DARK);
    return true;
  case ICON_CONSTRAINT:
  case ICON_CONSTRAINT_DATA:
    c.ring(5.5f, 8, 3.5f, 1.3f, BLUE);
    c.ring(10.5f, 8, 3.5f, 1.3f, BLUE);
    return true;
  case ICON_MODIFIER:
    c.line(4, 4, 11, 11, 2.5f, GREY);
    c.ring(11.5f, 11.5f, 3.5f, 1.6f, GREY);
    return true;
  case ICON_MOD_MIRROR:
    // The halves mirror each other about x 8 with a gap of 2 between them; the different greys
    // separate the source side from its reflection.
    triangle(c, {7, 13}, {7, 3}, {2, 8}, GREY);
    triangle(c, {9, 13}, {9, 3}, {14, 8}, LIGHT);
    return true;
  case ICON_MOD_SUBSURF:
  case ICON_MOD_SMOOTH:
    c.rect_outline(2, 2, 14, 14, 1.0f, GREY);
    c.disk(8, 8, 5.5f, BLUE);
    return true;
  case ICON_MOD_ARRAY:
    for (int i = 0; i < 3; i++) {
      // Blocks 3 wide at a pitch of 5, leaving 2 between them: x 1.5 to 4.5, 6.5 to 9.5 and 11.5
      // to 14.5.
      c.rect(1.5f + float(i) * 5, 5, 4.5f + float(i) * 5, 11, BLUE);
    }
    return true;
  case ICON_MOD_WAVE:
    curve(c, BLUE);
    return true;
  case ICON_PHYSICS:
  case ICON_MOD_PHYSICS:
    c.disk(8, 10, 3.5f, BLUE);
    arrow(c, 8, 6, 8, 1, DARK);
    return true;
  case ICON_RENDER_ANIMATION:
    strips(c, TEAL, BLUE);
    return true;
  case ICON_RENDERLAYERS:
    c.rect(2, 2, 11, 11, GREY);
    // The lighter sheet is drawn second and shifted by 3 both ways, so it appears to lie in front.
    c.rect(5, 5, 14, 14, LIGHT);
    return true;
  case ICON_SCRIPT:
  case ICON_SCRIPTWIN:
  case ICON_PYTHON:
    page(c, BLUE);
    return true;
  case ICON_GAME:
    c.rect(1, 5, 15, 11, GREY);
    c.rect(3, 7.5f, 7, 8.5f, DARK);
    c.rect(4.5f, 6, 5.5f, 10, DARK);
    c.disk(11, 8, 1.3f, RED);
    return true;
  case ICON_FORCE_FORCE:
  case ICON_FORCE_CHARGE:
    c.disk(8, 8, 2.5f, PURPLE);
    for (int i = 0; i < 4; i++) {
      // The extra PI / 4 turns the four arrows onto the diagonals. They start 3.5 from the centre,
      // 1 clear of the disk, and end at 7, which on a diagonal is about 8 + 4.95 = 12.95.
      const float a = float(i) * PI / 2.0f + PI / 4.0f;
      arrow(c, 8 + 3.5f * std::cos(a), 8 + 3.5f * std::sin(a), 8 + 7 * std::cos(a),
            8 + 7 * std::sin(a), PURPLE);
    }
    return true;
  case ICON_FORCE_WIND:
  case ICON_FORCE_TURBULENCE:
    waves(c, PURPLE, 3);
    return true;
  case ICON_FORCE_VORTEX:
    spiral(c, PURPLE);
    return true;
  case ICON_FORCE_MAGNETIC:
    half_disk(c, 8, 7, 5.5f, PURPLE, true);
    half_disk(c, 8, 7, 2.5f, WHITE, true);
    c.rect(2.5f, 7, 5.5f, 13, PURPLE);
    c.rect(10.5f, 7, 13.5f, 13, PURPLE);
    return true;
  case ICON_FORCE_HARMONIC:
    for (int i = 0; i < 5; i++) {
      // Five separate strokes, each rising by 1.2 over its length and spaced 2.5 apart; the last
      // runs from y 12 to 13.2. They are not joined, and the shared slant suggests a coil.
      c.line(3, 2.0f + float(i) * 2.5f, 13, 3.2f + float(i) * 2.5f, 1.2f, PURPLE);
    }
    return true;
  case ICON_FORCE_LENNARDJONES:
    // With radius 3 and centres 6 apart, the disks just touch at x 8.
    c.disk(5, 8, 3, PURPLE);
    c.disk(11, 8, 3, PURPLE);
    return true;
  case ICON_FORCE_TEXTURE:
    for (int y = 0; y < 3; y++) {
      for (int x = 0; x < 3; x++) {
        // Nine squares of 4 units fill the same 2 to 14 area as the 16 squares of 3 in the texture
        // icons, so the two checkers match in size but differ in grain.
        c.rect(2.0f + float(x) * 4, 2.0f + float(y) * 4, 6.0f + float(x) * 4, 6.0f + float(y) * 4,
               (x + y) % 2 ? WHITE : PURPLE);
      }
    }
    return true;
  case ICON_FORCE_CURVE:
  case ICON_MOD_CURVE:
    curve(c, icon_id == ICON_FORCE_CURVE ? PURPLE : BLUE);
    return true;
  case ICON_FORCE_BOID:
  case ICON_BOIDS:
    // The two triangles share the edge from (14, 8) to (6, 8). Together they make a dart with its
    // nose at x 14 and a notch between its tails. Both need the same colour, so the test is
    // repeated.
    triangle(c, {14, 8}, {3, 13}, {6, 8}, icon_id == ICON_BOIDS ? DARK : PURPLE);
    triangle(c, {14, 8}, {6, 8}, {3, 3}, icon_id == ICON_BOIDS ? DARK : PURPLE);
    return true;
  case ICON_FORCE_DRAG:
    arrow(c, 14, 8, 3, 8, PURPLE);
    c.rect(12, 3, 14, 13, PURPLE);
    return true;
  case ICON_MOD_BUILD:
    for (int i = 0; i < 3; i++) {
      // The right edge steps back by 4 per course, to 14, 10 and 6, while y climbs from 2 to 6 to
      // 10. Courses are 3 high, which leaves a joint of 1 between them.
      c.rect(2, 2.0f + float(i) * 4, 2 + 12.0f - float(i) * 4, 5.0f + float(i) * 4, BLUE);
    }
    return true;
  case ICON_MOD_DECIM:
    triangle(c, {8, 14}, {2, 2}, {14, 2}, BLUE);
    c.line(8, 14, 8, 2, 1.0f, WHITE);
    return true;
  case ICON_MOD_SOFT:
  case ICON_MOD_CLOTH:
    waves(c, BLUE, 1);
    // The polygon closes itself from (2, 9) back to (2, 3). Its upper edge rises to 10.5 and dips
    // to 7.5, so the cloth looks wavy while the lower edge stays straight.
    c.polygon({{2, 3}, {14, 3}, {14, 9}, {11, 10.5f}, {8, 9}, {5, 7.5f}, {2, 9}}, BLUE);
    return true;
  case ICON_HOOK:
    c.line(8, 14, 8, 6, 1.6f, DARK);
    // The stem ends at (8, 6), inside the ring's band, which runs from 7.4 to 9 along that height,
    // so the hook has no break.
    c.ring(6, 6, 3, 1.6f, DARK);
    return true;
  case ICON_MOD_PARTICLES:
  case ICON_MOD_EXPLODE:
    for (int i = 0; i < 6; i++) {
      const float a = float(i) * PI / 3.0f;
      // Squares of 2 x 2 centred on a circle of radius 5 at steps of 60 degrees. Only the centres
      // turn; the squares stay upright.
      c.rect(7 + 5 * std::cos(a), 7 + 5 * std::sin(a), 9 + 5 * std::cos(a), 9 + 5 * std::sin(a),
             BLUE);
    }
    return true;
  case ICON_MOD_BOOLEAN:
    c.rect(2, 2, 10, 10, BLUE);
    c.disk(10, 10, 4.5f, LIGHT);
    return true;
  case ICON_MOD_EDGESPLIT:
    c.polygon({{2, 2}, {7, 2}, {7, 14}, {2, 14}}, BLUE);
    c.polygon({{9, 2}, {14, 2}, {14, 14}, {9, 14}}, BLUE);
    return true;
  case ICON_MOD_UVPROJECT:
  case ICON_UVS_FACE:
    c.rect_outline(2, 2, 14, 14, 1.0f, TEAL);
    triangle(c, {3, 3}, {13, 3}, {8, 12}, TEAL);
    return true;
  case ICON_MOD_DISPLACE:
    c.polygon({{1, 3}, {15, 3}, {15, 7}, {11, 12}, {8, 8}, {5, 11}, {1, 6}}, BLUE);
    return true;
  case ICON_MOD_LATTICE:
  case ICON_MOD_MESHDEFORM:
    lattice(c, BLUE);
    return true;
  case ICON_MOD_ARMATURE:
    bone(c, BLUE);
    return true;
  case ICON_MOD_SHRINKWRAP:
    c.ring(8, 8, 6.5f, 1.2f, BLUE);
    c.disk(8, 8, 3.5f, BLUE);
    return true;
  case ICON_MOD_CAST:
    c.rect_outline(2, 2, 14, 14, 1.0f, GREY);
    c.ring(8, 8, 5, 1.5f, BLUE);
    return true;
  case ICON_MOD_BEVEL:
    // The corner at (14, 14) is replaced by the points (14, 10) and (10, 14), which cuts 4 units
    // off both sides.
    c.polygon({{2, 2}, {14, 2}, {14, 10}, {10, 14}, {2, 14}}, BLUE);
    return true;
  case ICON_MOD_SIMPLEDEFORM:
  case ICON_MOD_SCREW:
    c.polygon({{3, 2}, {9, 2}, {13, 14}, {7, 14}}, BLUE);
    return true;
  case ICON_MOD_MASK:
    c.rect(2, 2, 14, 14, BLUE);
    c.disk(8, 8, 3.5f, DARK);
    return true;
  case ICON_MOD_FLUIDSIM:
    c.disk(8, 6, 5, BLUE);
    // The triangle's base at y 8 is 9 wide. The disk is about 9.2 wide at that height, so the
    // sides run into the circle almost without a step and the two shapes read as one drop.
    triangle(c, {8, 15}, {3.5f, 8}, {12.5f, 8}, BLUE);
    return true;
  case ICON_MOD_MULTIRES:
    grid(c, BLUE);
    return true;
  case ICON_MOD_SMOKE:
    c.disk(6, 7, 3.5f, LIGHT);
    c.disk(10, 9, 4, LIGHT);
    c.disk(7, 11, 3, LIGHT);
    return true;
  case ICON_MOD_SOLIDIFY:
    // Three faces sharing edges: the top, then a front strip 2 units thick, then the right side.
    // The three tones give the plate its depth, so they need to stay distinct.
    c.polygon({{2, 4}, {10, 4}, {14, 8}, {6, 8}}, LIGHT);
    c.polygon({{2, 4}, {10, 4}, {10, 2}, {2, 2}}, BLUE);
    c.polygon({{10, 4}, {14, 8}, {14, 6}, {10, 2}}, DARK);
    return true;
  case ICON_SPEAKER:
  case ICON_PLAY_AUDIO:
    c.rect(2, 6, 5, 10, DARK);
    triangle(c, {4, 8}, {9, 13}, {9, 3}, DARK);
    c.ring(9, 8, 5, 1.0f, icon_id == ICON_PLAY_AUDIO ? GREEN : DARK);
    return true;
  case ICON_PREVIEW_RANGE:
    // The range has alpha 0.5 and lets the background through; the bars at its two ends are drawn
    // over it and mark the limits.
    c.rect(2, 4, 14, 12, {1.0f, 0.55f, 0.1f, 0.5f});
    c.rect(2, 4, 3.5f, 12, ORANGE);
    c.rect(12.5f, 4, 14, 12, ORANGE);
    return true;
  case ICON_MUTE_IPO_OFF:
  case ICON_MUTE_IPO_ON:
    c.ring(8, 8, 5.5f, 1.3f, DARK);
    if (icon_id == ICON_MUTE_IPO_ON) {
      c.line(4, 4, 12, 12, 1.6f, DARK);
    }
    return true;
  case ICON_LINKEDSEL:
    c.ring(5.5f, 8, 3.5f, 1.3f, ORANGE);
    c.ring(10.5f, 8, 3.5f, 1.3f, ORANGE);
    return true;
  case ICON_ROTATECOLLECTION:
  case ICON_ROTATECENTER:
  case ICON_ROTACTIVE:
    for (int i = 0; i < 3; i++) {
      // Three dots at (4, 5), (8, 11) and (12, 5). ICON_ROTACTIVE colours the middle one, and both
      // it and ICON_ROTATECENTER get the ring, so the collection icon is the only one without a
      // pivot.
      c.disk(4.0f + float(i) * 4, 5.0f + float(i % 2) * 6, 1.8f,
             icon_id == ICON_ROTACTIVE && i == 1 ? ORANGE : DARK);
    }
    if (icon_id != ICON_ROTATECOLLECTION) {
      c.ring(8, 8, 2.5f, 1.0f, RED);
    }
    return true;
  case ICON_ALIGN:
    c.rect(2, 2, 3.5f, 14, DARK);
    c.rect(4, 10, 13, 12.5f, GREY);
    c.rect(4, 4, 10, 6.5f, GREY);
    return true;
  case ICON_SMOOTHCURVE:
    // The falloff cases share one drawing helper and pass only the curve as a function of t. Over
    // t from 0 to 1 they return values in 0..1, and all but the constant and the irregular one
    // fall from 1 to 0. At t = 0.5 this one gives 0.5, the sphere about 0.87, the root about 0.29
    // and the sharp one 0.25.
    falloff(c, [](float t) { return 0.5f + 0.5f * std::cos(t * PI); });
    return true;
  case ICON_SPHERECURVE:
    // The max keeps the square root away from a negative argument if t comes out slightly above 1.
    falloff(c, [](float t) { return std::sqrt(std::max(0.0f, 1 - t * t)); });
    return true;
  case ICON_ROOTCURVE:
    falloff(c, [](float t) { return 1 - std::sqrt(t); });
    return true;
  case ICON_SHARPCURVE:
    falloff(c, [](float t) { return (1 - t) * (1 - t); });
    return true;
  case ICON_LINCURVE:
    falloff(c, [](float t) { return 1 - t; });
    return true;
  case ICON_NOCURVE:
    falloff(c, [](float) { return 1.0f; });
    return true;
  case ICON_RNDCURVE:
    // A sine stands in for noise, so the picture is repeatable. Values stay within 0.1 to 0.9 for
    // t in 0..1, and the factor (1 - t) fades the swing out, ending at 0.5.
    falloff(c, [](float t) { return 0.5f + 0.4f * std::sin(t * 23.0f) * (1 - t); });
    return true;
  case ICON_PARTICLE_TIP:
  case ICON_PARTICLE_PATH:
  case ICON_STRANDS:
  case ICON_HAIR:
    for (int i = 0; i < 3; i++) {
      const float x = 4.0f + float(i) * 4;
      // The strands lean right by 2 units. The tip disks reuse the end point (x + 2, 13), so the
      // two calls have to change together.
      c.line(x, 2, x + 2, 13, 1.2f, DARK);
      if (icon_id == ICON_PARTICLE_TIP) {
        c.disk(x + 2, 13, 1.5f, ORANGE);
      }
    }
    return true;
  case ICON_MANIPUL:
    arrow(c, 5, 5, 14, 5, RED);
    arrow(c, 5, 5, 5, 14, GREEN);
    // Drawn last so that it covers the place where both arrows start.
    c.disk(5, 5, 2, BLUE);
    return true;
  case ICON_SNAP_NORMAL:
    c.rect(2, 2, 14, 5, TEAL);
    arrow(c, 8, 5, 8, 14, DARK);
    return true;
  case ICON_SNAP_INCREMENT:
    grid(c, TEAL);
    c.disk(9.9f, 9.9f, 2, DARK);
    return true;
  case ICON_SNAP_VERTEX:
    c.rect_outline(2, 2, 14, 14, 1.0f, GREY);
    c.disk(14, 14, 2.5f, TEAL);
    return true;
  case ICON_SNAP_EDGE:
    c.rect_outline(2, 2, 14, 14, 1.0f, GREY);
    c.rect(2, 12, 14, 14, TEAL);
    return true;
  case ICON_SNAP_FACE:
  case ICON_SNAP_SURFACE:
    c.rect(2, 2, 14, 14, TEAL);
    return true;
  case ICON_SNAP_VOLUME:
    cube(c, TEAL, DARK, GREY);
    return true;
  case ICON_SNAP_PEEL_OBJECT:
    cube(c, LIGHT, GREY, DARK);
    c.disk(8, 8, 2.5f, TEAL);
    return true;
  case ICON_STICKY_UVS_LOC:
  case ICON_STICKY_UVS_VERT:
  case ICON_STICKY_UVS_DISABLE:
    c.rect_outline(2, 2, 9, 9, 1.0f, TEAL);
    c.rect_outline(7, 7, 14, 14, 1.0f, TEAL);
    // The squares overlap between 7 and 9, and the dot sits in the middle of that overlap at (8,
    // 8). Leaving it out marks the disabled state; its colour separates the other two.
    if (icon_id != ICON_STICKY_UVS_DISABLE) {
      c.disk(8, 8, 2, icon_id == ICON_STICKY_UVS_LOC ? ORANGE : DARK);
    }
    return true;
  case ICON_CLIPUV_DEHLT:
  case ICON_CLIPUV_HLT:
    c.rect_outline(2, 2, 14, 14, 1.3f, icon_id == ICON_CLIPUV_HLT ? ORANGE : GREY);
    triangle(c, {4, 4}, {12, 4}, {8, 11}, TEAL);
    return true;
  case ICON_UV_ISLANDSEL:
    c.polygon({{2, 3}, {8, 2}, {13, 6}, {11, 13}, {4, 11}}, ORANGE);
    return true;
  case ICON_UV_SYNC_SELECT:
    arrow(c, 3, 10, 13, 10, TEAL);
    arrow(c, 13, 5, 3, 5, TEAL);
    return true;
  case ICON_PASTEDOWN:
  case ICON_COPYDOWN:
  case ICON_PASTEFLIPUP:
  case ICON_PASTEFLIPDOWN:
  case ICON_COPY_ID:
    c.rect(2, 5, 10, 14, LIGHT);
    c.rect(6, 2, 14, 11, WHITE);
    // Only the two flip icons get an arrow head, pointing up for 1 and down for -1. The plain
    // paste, copy and ID icons share the bare pair of sheets.
    if (icon_id == ICON_PASTEFLIPUP || icon_id == ICON_PASTEFLIPDOWN) {
      arrow_head(c, 0, icon_id == ICON_PASTEFLIPUP ? 1.0f : -1.0f, BLUE);
    }
    return true;
  case ICON_RETOPO:
    grid(c, GREY);
    // The colour has alpha 0.6, so the grid has to be drawn first to show through.
    sphere(c, {0.3f, 0.6f, 0.9f, 0.6f});
    return true;
  case ICON_POTATO:
    picture(c);
    c.rect(1, 2, 15, 5, GREY);
    return true;
  case ICON_LOCKVIEW_OFF:
  case ICON_LOCKVIEW_ON:
    camera(c);
    padlock(c, icon_id == ICON_LOCKVIEW_ON);
    return true;
  case ICON_AXIS_SIDE:
  case ICON_AXIS_FRONT:
  case ICON_AXIS_TOP:
    arrow(c, 4, 4, 14, 4, icon_id == ICON_AXIS_TOP ? RED : GREEN);
    arrow(c, 4, 4, 4, 14, icon_id == ICON_AXIS_SIDE ? GREEN : BLUE);
    return true;
  case ICON_NDOF_DOM:
  case ICON_NDOF_TURN:
  case ICON_NDOF_FLY:
  case ICON_NDOF_TRANS:
    c.disk(8, 6, 5, GREY);
    c.disk(8, 9, 3, DARK);
    // ICON_NDOF_DOM matches none of these tests and keeps the bare device; the other three add one
    // RED mark for their kind of motion.
    if (icon_id == ICON_NDOF_TURN) {
      c.ring(8, 9, 6, 1.0f, RED);
    } else if (icon_id == ICON_NDOF_FLY) {
      triangle(c, {8, 15}, {5, 11}, {11, 11}, RED);
    } else if (icon_id == ICON_NDOF_TRANS) {
      arrow(c, 8, 11, 14, 14, RED);
    }
    return true;
  case ICON_SORTBYEXT:
    c.text(2, 5, "EX", 1.6f, DARK);
    return true;
  case ICON_SORTTIME:
    c.ring(8, 8, 6, 1.2f, DARK);
    c.line(8, 8, 8, 12, 1.2f, DARK);
    c.line(8, 8, 11, 6, 1.2f, DARK);
    return true;
  // The braces are needed: without them the array's initializer would be in scope at the later
  // case labels, and C++ does not allow a jump past it. The count given to bars must match the
  // array's length.
  case ICON_SORTSIZE: {
    const float h[] = {0.3f, 0.55f, 0.8f, 1.0f};
    bars(c, h, 4, DARK);
    return true;
  }
  case ICON_LONGDISPLAY:
    text_lines(c, 4, false);
    return true;
  case ICON_SHORTDISPLAY:
    for (int i = 0; i < 4; i++) {
      // i % 2 picks the column and i / 2 the row, so i = 3 lands at x 9 to 14 and y 9 to 10.5. The
      // next case uses the same scheme with 5 x 5 squares.
      c.rect(2.0f + float(i % 2) * 7, 3.0f + float(i / 2) * 6, 7.0f + float(i % 2) * 7,
             4.5f + float(i / 2) * 6, DARK);
    }
    return true;
  case ICON_IMGDISPLAY:
    for (int i = 0; i < 4; i++) {
      c.rect(2.0f + float(i % 2) * 7, 2.0f + float(i / 2) * 7, 7.0f + float(i % 2) * 7,
             7.0f + float(i / 2) * 7, TEAL);
    }
    return true;
  case ICON_GHOST:
    // Both shapes have alpha 0.6. Where the rectangle covers the disk's lower half the alpha
    // builds up to 0.6 + 0.6 * 0.4 = 0.84, so the body is denser than the dome.
    c.disk(8, 9, 5, {1, 1, 1, 0.6f});
    c.rect(3, 3, 13, 9, {1, 1, 1, 0.6f});
    return true;
  case ICON_BOOKMARKS:
    // The point (8, 6) between the two lower corners cuts the notch of the ribbon. The even-odd
    // test copes with such a concave outline.
    c.polygon({{4, 14}, {12, 14}, {12, 2}, {8, 6}, {4, 2}}, RED);
    return true;
  case ICON_FILTER:
    c.polygon({{2, 14}, {14, 14}, {9, 8}, {9, 2}, {7, 3}, {7, 8}}, DARK);
    return true;
  case ICON_DISK_DRIVE:
    c.rect(1, 4, 15, 11, GREY);
    c.disk(12.5f, 7.5f, 1, GREEN);
    c.rect(3, 6.5f, 9, 8.5f, DARK);
    return true;
  case ICON_ALIASED:
    for (int i = 0; i < 5; i++) {
      c.rect(2.0f + float(i) * 2.4f, 2.0f + float(i) * 2.4f, 4.4f + float(i) * 2.4f,
             4.4f + float(i) * 2.4f, DARK);
    }
    return true;
  case ICON_ANTIALIASED:
    c.line(2, 2, 14, 14, 2.4f, DARK);
    return true;
  case ICON_MAT_SPHERE_SKY:
    c.rect(1, 1, 15, 15, {0.5f, 0.7f, 1.0f, 1.0f});
    sphere(c, {0.8f, 0.35f, 0.3f, 1.0f});
    return true;
  case ICON_WORDWRAP_OFF:
  case ICON_WORDWRAP_ON:
    text_lines(c, 4, icon_id == ICON_WORDWRAP_ON);
    if (icon_id == ICON_WORDWRAP_ON) {
      arrow(c, 13, 12, 13, 5, ORANGE);
    }
    return true;
  case ICON_SYNTAX_OFF:
  case ICON_SYNTAX_ON:
    for (int i = 0; i < 4; i++) {
      const IconColor colors[] = {RED, BLUE, GREEN, ORANGE};
      const float y = 12.0f - float(i) * 3.0f;
      // Rows go down from y 12 to 3, and odd rows stop at 11 for a ragged right edge. The colours
      // are indexed by row, so the array must have at least as many entries as the loop has steps.
      c.rect(2, y, i % 2 ? 11 : 14, y + 1.4f, icon_id == ICON_SYNTAX_ON ? colors[i] : GREY);
    }
    return true;
  case ICON_LINENUMBERS_OFF:
  case ICON_LINENUMBERS_ON:
    text_lines(c, 4, true);
    // Comes after the text lines so that the margin strip covers their left ends.
    c.rect(2, 2, 4.5f, 14, icon_id == ICON_LINENUMBERS_ON ? ORANGE : GREY);
    return true;
  case ICON_SCRIPTPLUGINS:
  case ICON_PLUGIN:
  case ICON_PLUG:
    c.rect(4, 2, 12, 9, GREY);
    c.rect(5, 9, 7, 14, GREY);
    c.rect(9, 9, 11, 14, GREY);
    return true;
  case ICON_SEQ_PREVIEW:
    picture(c);
    return true;
  case ICON_SEQ_LUMA_WAVEFORM: {
    const float h[] = {0.4f, 0.7f, 0.5f, 0.9f, 0.6f, 0.3f};
    bars(c, h, 6, LIGHT);
    return true;
  }
  case ICON_SEQ_CHROMA_SCOPE:
    c.ring(8, 8, 6.5f, 1.0f, GREY);
    c.disk(6, 10, 1.5f, RED);
    c.disk(10, 6, 1.5f, BLUE);
    c.disk(10, 10, 1.5f, GREEN);
    return true;
  case ICON_SEQ_HISTOGRAM: {
    const float h[] = {0.2f, 0.5f, 0.9f, 1.0f, 0.6f, 0.25f};
    bars(c, h, 6, DARK);
    return true;
  }
  case ICON_SEQ_SPLITVIEW:
    c.rect(1, 2, 7.5f, 14, TEAL);
    c.rect(8.5f, 2, 15, 14, PURPLE);
    return true;
  case ICON_IMAGE_RGB_ALPHA:
    picture(c);
    // A 2 x 2 checker in the lower right corner of the picture: a WHITE base, then GREY on two
    // opposite 3-unit squares. It hints at transparency the way the full checker of
    // ICON_IMAGE_ALPHA does.
    c.rect(9, 2, 15, 8, WHITE);
    c.rect(12, 2, 15, 5, GREY);
    c.rect(9, 5, 12, 8, GREY);
    return true;
  case ICON_IMAGE_ALPHA:
    for (int y = 0; y < 4; y++) {
      for (int x = 0; x < 4; x++) {
        c.rect(2.0f + float(x) * 3, 2.0f + float(y) * 3, 5.0f + float(x) * 3, 5.0f + float(y) * 3,
               (x + y) % 2 ? WHITE : GREY);
      }
    }
    return true;
  case ICON_IMAGE_ZDEPTH:
    for (int i = 0; i < 6; i++) {
      // Six bands of 2 units brighten upwards in steps of 0.15, from 0.1 at the bottom to 0.85 at
      // the top, and together fill y 2 to 14.
      const float v = 0.1f + 0.15f * float(i);
      c.rect(2, 2.0f + float(i) * 2, 14, 4.0f + float(i) * 2, {v, v, v, 1});
    }
    return true;
  case ICON_GREASEPENCIL:
    c.line(3, 3, 12, 12, 2.4f, YELLOW);
    triangle(c, {2, 2}, {4.5f, 2.6f}, {2.6f, 4.5f}, DARK);
    return true;
  case ICON_FCURVE:
    graph(c);
    return true;
  case ICON_SHAPEKEY_DATA:
    c.polygon({{8, 14}, {14, 8}, {8, 2}, {2, 8}}, GREEN);
    return true;
  case ICON_GROUP_VERTEX:
    for (int i = 0; i < 4; i++) {
      c.disk(4.0f + float(i % 2) * 8, 4.0f + float(i / 2) * 8, 2, DARK);
    }
    return true;
  case ICON_GROUP_VCOL:
    c.disk(5, 5, 3, RED);
    c.disk(11, 5, 3, GREEN);
    c.disk(8, 11, 3, BLUE);
    return true;
  case ICON_GROUP_UVS:
    c.rect_outline(2, 2, 14, 14, 1.0f, TEAL);
    // Two characters at scale 1.4 are 7 * 1.4 = 9.8 wide, from 2.5 to 12.3, which fits inside the
    // frame's inner edge at 13.
    c.text(2.5f, 4, "UV", 1.4f, TEAL);
    return true;
  case ICON_LIBRARY_DATA_DIRECT:
  case ICON_LIBRARY_DATA_INDIRECT:
  case ICON_LINK_AREA:
    c.ring(5.5f, 8, 3.5f, 1.3f, icon_id == ICON_LIBRARY_DATA_INDIRECT ? GREY : DARK);
    c.ring(10.5f, 8, 3.5f, 1.3f, icon_id == ICON_LIBRARY_DATA_INDIRECT ? GREY : DARK);
    c.rect(1, 1, 5, 5, icon_id == ICON_LINK_AREA ? ORANGE : BLUE);
    return true;
  case ICON_PACKAGE:
  case ICON_UGLYPACKAGE:
    cube(c, {0.85f, 0.7f, 0.45f, 1}, {0.65f, 0.5f, 0.3f, 1}, {0.75f, 0.6f, 0.35f, 1});
    if (icon_id == ICON_UGLYPACKAGE) {
      c.line(2, 2, 14, 14, 1.5f, RED);
    }
    return true;
  case ICON_FREEZE:
    for (int i = 0; i < 3; i++) {
      const float a = float(i) * PI / 3.0f;
      // Three lines through the centre at 0, 60 and 120 degrees make the six arms; going on to 180
      // would only repeat the first.
      c.line(8 - 6 * std::cos(a), 8 - 6 * std::sin(a), 8 + 6 * std::cos(a), 8 + 6 * std::sin(a),
             1.3f, BLUE);
    }
    return true;
  case ICON_STYLUS_PRESSURE:
    c.line(4, 4, 13, 13, 2.2f, DARK);
    c.disk(3.5f, 3.5f, 2.0f, RED);
    return true;
  case ICON_WSYS_ENABLED:
  case ICON_WSYS_DISABLED:
    c.rect(1, 3, 15, 13, icon_id == ICON_WSYS_ENABLED ? BLUE : GREY);
    c.rect(2, 4, 14, 11, LIGHT);
    return true;
  case ICON_URL:
    c.ring(8, 8, 6, 1.2f, BLUE);
    c.line(2, 8, 14, 8, 1.0f, BLUE);
    c.line(8, 2, 8, 14, 1.0f, BLUE);
    return true;
  case ICON_RADIO:
    c.disk(8, 4, 2, DARK);
    // The rings share the disk's centre at y 4. Their lower parts, and the sides of the outer one
    // with its radius of 10, fall outside the cell and are clipped, which leaves arcs rising from
    // the dot.
    c.ring(8, 4, 6, 1.2f, DARK);
    c.ring(8, 4, 10, 1.2f, DARK);
    return true;
  case ICON_BORDERMOVE:
    arrow(c, 8, 8, 14, 8, DARK);
    arrow(c, 8, 8, 2, 8, DARK);
    arrow(c, 8, 8, 8, 14, DARK);
    arrow(c, 8, 8, 8, 2, DARK);
    return true;
  case ICON_AUTO:
    c.text(6, 3.5f, "A", 2.0f, DARK);
    return true;
  case ICON_INLINK:
    arrow(c, 2, 8, 10, 8, DARK);
    c.ring(12, 8, 2.5f, 1.2f, DARK);
    return true;
  case ICON_RNA:
  case ICON_RNA_ADD:
    for (int i = 0; i < 4; i++) {
      c.line(3, 3.0f + float(i) * 3.3f, 13, 4.5f + float(i) * 3.3f, 1.2f, PURPLE);
    }
    if (icon_id == ICON_RNA_ADD) {
      c.rect(10, 1, 15, 6, GREEN);
    }
    return true;
  case ICON_SPACE2:
  case ICON_SPACE3:
    c.rect(1, 5, 15, 11, icon_id == ICON_SPACE2 ? LIGHT : GREY);
    return true;
  case ICON_ASSET_MANAGER:
    cube(c, LIGHT, GREY, DARK);
    folder(c);
    return true;
  case ICON_LIGHTPAINT:
    brush(c, YELLOW);
    return true;
  case ICON_UI:
    c.rect(1, 2, 15, 14, LIGHT);
    c.rect(3, 10, 13, 12, GREY);
    c.rect(3, 6, 8, 8, ORANGE);
    return true;
  case ICON_ORTHO:
    c.rect_outline(3, 3, 13, 13, 1.3f, DARK);
    return true;
  case ICON_ORTHO_OFF:
    // The outline narrows from 12 units at the bottom to 6 at the top, as a square seen in
    // perspective, in contrast to the even square of ICON_ORTHO.
    c.polygon({{2, 2}, {14, 2}, {11, 13}, {5, 13}}, GREY);
    return true;
  default:
    // An identifier without a case is not an error: false asks the caller for the letter tile, so
    // a new icon is readable before it has a picture.
    return false;
  }
}

} // namespace

// Draws one icon into the cell currently set on the canvas. The pictures use fixed coordinates for
// a 16 x 16 box and do not scale, so the caller has to select the cell first.
void icon_pictogram_draw(IconCanvas &canvas, int icon_id)
{
  const char *name = UI_icon_identifier(icon_id);
  // An identifier that has no name or starts with BLANK leaves its cell untouched. The test comes
  // before draw_specific, so a case added there for a BLANK identifier would not be reached, and
  // it guarantees letter_tile a name that is not null.
  if (!name || starts_with(name, "BLANK")) {
    return;
  }
  if (!draw_specific(canvas, icon_id)) {
    letter_tile(canvas, name);
  }
}
