/* Drawing of the file browser: the tiles of the main region and the buttons region with the
 * folder and file-name fields and the execute and cancel buttons. */
#include "file_intern.h"
#include "file_ops.h"
#include "file_layout.h"
#include "file_operators.h"
#include "file_thumbnails.h"
#include "file_params.h"
#include "filelist.h"

#include "ED_screen.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_report.h"
#include "QVI_fileops.h"
#include "QVI_path.h"
#include "QVI_sysdirs.h"
#include "QVI_string.h"
#include "WM_notifier_api.h"
#include "notifier_codes.h"
#include "UI_interface.h"
#include "UI_popup.h"
#include "UI_resources.h"
#include "UI_style.h"
#include "UI_view2d.h"
#include "UI_draw.h"
#include "UI_glutil.h"
#include "UI_icons.h"
#include "RNA_access.h"
#include "QKE_idprop.h"
#include "idprop_types.h"
#include "IMB_imbuf_types.h"
#include "WM_operator_api.h"

#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "style_types.h"

#include <GL/gl.h>
#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace
{

// Sizes the text buffers below: 3 * (79 + 1) + 1 = 241 bytes, which holds 80 three-byte
// replacement marks and the terminator. file_text_fit writes its result with this same size.
constexpr int NAME_MAX_CHARS = 79;

int text_height()
{
  // Falls back to 11 when there is no style yet or its size is zero or negative, so the row height
  // worked out from it is not zero.
  const uiStyle *style = UI_style_get();
  return style && style->widget.points > 0 ? style->widget.points : 11;
}

int text_width(const char *text)
{
  // A plain function of one argument, so that draw_text can hand it to file_text_fit as the
  // measure.
  return UI_style_text_width(text);
}

/* Length of the valid UTF-8 sequence at s, 0 when the byte does not start one. */
int utf8_sequence(const unsigned char *s)
{
  int n;
  unsigned min;
  unsigned code;
  if (s[0] < 0x80) {
    // Control bytes and DEL count as invalid, so a newline in a file name is shown as a
    // replacement mark.
    return s[0] >= 0x20 && s[0] != 0x7f ? 1 : 0;
  }
  if ((s[0] & 0xe0) == 0xc0) {
    // min is the smallest code that really needs this many bytes. It exposes overlong forms: C0 80
    // decodes to 0, which is below 0x80, and is refused further down.
    n = 2, min = 0x80, code = s[0] & 0x1f;
  }
  else if ((s[0] & 0xf0) == 0xe0) {
    n = 3, min = 0x800, code = s[0] & 0x0f;
  }
  else if ((s[0] & 0xf8) == 0xf0) {
    n = 4, min = 0x10000, code = s[0] & 0x07;
  }
  else {
    return 0;
  }
  for (int i = 1; i < n; i++) {
    // The string's terminator is not a continuation byte either, so a sequence cut off at the end
    // of the text stops here without reading past it.
    if ((s[i] & 0xc0) != 0x80) {
      return 0;
    }
    code = (code << 6) | (s[i] & 0x3f);
  }
  // Besides overlong forms this refuses codes above the Unicode range, surrogate halves and the
  // control codes 0x80 to 0x9f. C2 85, for example, is well formed but decodes to 0x85; the caller
  // then shows one mark for each of its two bytes.
  if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) ||
      (code >= 0x80 && code < 0xa0)) {
    return 0;
  }
  return n;
}

void rect_fill(float x1, float y1, float x2, float y2)
{
  glRectf(x1, y1, x2, y2);
}

void draw_list_stripes(const SpaceFile *space, const View2D *v2d)
{
  const FileLayout *l = space->layout;
  const int step_y = l->tile_h + 2 * l->tile_border_y;
  // Steps by two, so every other row gets the darker band. Bands are measured down from the top of
  // the view, not of the total rect, and each spans the view's full width: row 2 starts two steps
  // and one border below cur.ymax.
  for (int i = 0; i <= l->rows; i += 2) {
    const float top = v2d->cur.ymax - float(i * step_y) - float(l->tile_border_y);
    UI_theme_color_apply_shade(THC_BACK, -7);
    rect_fill(v2d->cur.xmin, top - float(step_y), v2d->cur.xmax, top);
  }
  const int step_x = l->tile_w + 2 * l->tile_border_x;
  glBegin(GL_LINES);
  // The step_x test keeps the loop from running forever when the tiles have no width. Each divider
  // is a pair of lines, the light one a unit to the right of the dark one.
  for (float x = v2d->tot.xmin; step_x > 0 && x < v2d->cur.xmax; x += float(step_x)) {
    UI_theme_color_apply_shade(THC_BACK, 30);
    glVertex2f(x + 1, v2d->cur.ymax - float(l->tile_border_y));
    glVertex2f(x + 1, v2d->cur.ymin);
    UI_theme_color_apply_shade(THC_BACK, -30);
    glVertex2f(x, v2d->cur.ymax - float(l->tile_border_y));
    glVertex2f(x, v2d->cur.ymin);
  }
  glEnd();
}

void draw_text(float x, float y, const char *text, int max_width, int height)
{
  // The text is made displayable before it is fitted, because fitting steps back over UTF-8
  // continuation bytes and measures what will really be drawn. y is the top of the text; the draw
  // position lies one text height below.
  char shown[3 * (NAME_MAX_CHARS + 1) + 1];
  file_text_displayable(shown, sizeof(shown), text);
  char fitted[sizeof(shown)];
  file_text_fit(fitted, shown, max_width, text_width);
  UI_style_text_draw(x, y - float(height), fitted);
}

/* The picture fitted into the preview box: scaled down when larger, never up. */
void draw_preview(uiBlock *block, const BrowseEntry *entry, ImBuf *imb, bool shadow, float sx,
                  float sy, const FileLayout *l)
{
  float scale = 1.0f;
  // The picture's longer side decides the scale. In a 96 by 96 box a 192 by 96 picture gets 0.5
  // and is drawn 96 by 48.
  if (imb->width > l->preview_w || imb->height > l->preview_h) {
    scale = imb->width > imb->height ? float(l->preview_w) / float(imb->width)
                                     : float(l->preview_h) / float(imb->height);
  }
  const float ex = float(imb->width) * scale, ey = float(imb->height) * scale;
  // Centres the picture in the box and cuts the offset to whole units. With a 96 wide box, a 48
  // wide picture and a border of 10 the offset is int(24 + 0.5 + 10) = 34. Vertically sy is the
  // top of the tile and y the bottom edge of the picture, hence the preview height taken off
  // first.
  const float x = sx + float(int((float(l->preview_w) - ex) * 0.5f + 0.5f +
                                 float(l->preview_border_x)));
  const float y = sy - float(l->preview_h) +
                  float(int((float(l->preview_h) - ey) * 0.5f + 0.5f -
                            float(l->preview_border_y)));
  if (shadow) {
    UI_shadow_box_draw(220, x, y, x + ex, y + ey);
  }
  UI_gl_draw_imbuf_blended(x, y, imb, scale, 1.0f);
  // Blending is switched on just for the translucent outline and off again, so later drawing of
  // the list is not blended by it.
  if (shadow) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
    UI_gl_rect_outline_2f(x, y, x + ex, y + ey);
    glDisable(GL_BLEND);
  }
  /* Carries the picture for dragging; draws nothing itself. */
  uiBut *but = uiButDefine(block, BTYPE_LABEL, 0, "", int(x), int(y), short(ex), short(ey),
                           nullptr, 0.0f, 0.0f, 0.0f, 0.0f, "");
  if (but) {
    uiButDragImageSet(but, entry->path, file_type_icon(entry), imb, scale);
  }
}

/* The name field of an entry being renamed; false when it could not be opened. */
bool draw_rename_field(const bContext *C, uiBlock *block, BrowseEntry *entry, int x, int y,
                       int w, int h)
{
  /* The field edits a buffer of its own: the entry's name is only as long as the old name, and
   * the entry may be freed while the field is open. The buffer changes only when the field
   * applies, so it differs from the name only before editing starts. */
  char *text = file_rename_buffer();
  QVI_str_copy_bounded(text, entry->name, FILE_RENAME_MAX);
  // The limit is one less than the buffer size, which leaves room for the terminator.
  uiBut *but = uiButDefine(block, BTYPE_TEXT, 1, "", x, y, short(w), short(h), text, 1.0f,
                           float(FILE_RENAME_MAX - 1), 0.0f, 0.0f, "");
  if (!but) {
    return false;
  }
  // Set before the field is activated, so that the function is in place by the time editing can
  // end.
  uiButRenameFuncSet(but, file_rename_done, nullptr);
  return uiButActivateOnDefine(const_cast<bContext *>(C), block, but) != 0;
}

} // namespace

// Gives the operator properties of a button, creating an empty property group when there is none
// yet, so that the caller can set values such as "increment" on the result. A null button gives
// null, so the result of a button definition can be passed in unchecked.
PointerRNA *file_button_operator_props(uiBut *but)
{
  PointerRNA *props = but ? uiButOperatorPtrGet(but) : nullptr;
  if (props && !props->data) {
    IDPropertyTemplate tmpl = {};
    props->data = IDP_create(IDP_GROUP, tmpl, "wmOperatorProperties");
  }
  return props;
}

int file_type_icon(const BrowseEntry *entry)
{
  if (S_ISDIR(entry->type)) {
    // The parent entry is told apart by its name, before the flags are looked at, so it keeps its
    // own icon whatever flags it carries.
    if (std::strcmp(entry->name, "..") == 0) {
      return FILE_ICON_PARENT;
    }
    // A folder can carry the document flag too, and then shows as a document.
    return (entry->flags & FILE_TYPE_DOCUMENT) ? FILE_ICON_DOCUMENT : FILE_ICON_FOLDER;
  }
  static const struct {
    int bit, icon;
  } kinds[] = {{FILE_TYPE_DOCUMENT, FILE_ICON_DOCUMENT}, {FILE_TYPE_IMAGE, FILE_ICON_IMAGE},
               {FILE_TYPE_MOVIE, FILE_ICON_MOVIE},       {FILE_TYPE_SCRIPT, FILE_ICON_SCRIPT},
               {FILE_TYPE_SOUND, FILE_ICON_SOUND},       {FILE_TYPE_FONT, FILE_ICON_FONT}};
  // The table's order is the priority: an entry flagged as both document and image gets the
  // document icon.
  for (const auto &kind : kinds) {
    if (entry->flags & kind.bit) {
      return kind.icon;
    }
  }
  return FILE_ICON_BLANK;
}

// Copies text to out with each byte that does not belong to a valid, printable UTF-8 sequence
// replaced by U+FFFD. The three bytes 'a', FF, 'b' become 'a', EF BF BD, 'b', so the result can be
// longer than the input. Null text gives an empty string; out_size must be at least 1 for the
// terminator.
void file_text_displayable(char *out, int out_size, const char *text)
{
  static const char replacement[] = "\xef\xbf\xbd";
  int o = 0;
  const auto *s = reinterpret_cast<const unsigned char *>(text ? text : "");
  while (*s) {
    const int n = utf8_sequence(s);
    const char *piece = n ? reinterpret_cast<const char *>(s) : replacement;
    const int len = n ? n : 3;
    // Stops before a piece that would leave no room for the terminator, so a long name ends at a
    // whole character. With 241 bytes at most 240 are text.
    if (o + len >= out_size) {
      break;
    }
    std::memcpy(out + o, piece, size_t(len));
    o += len;
    // After a bad byte the scan moves on by one byte only, so a valid character right behind it is
    // still found.
    s += n ? n : 1;
  }
  out[o] = '\0';
}

// Shortens text until width_of reports no more than max_width. out must hold 3 * (NAME_MAX_CHARS +
// 1) + 1 bytes, as no size is passed in. The measure is a parameter, so the cutting does not
// depend on the current style's font.
void file_text_fit(char *out, const char *text, int max_width, int (*width_of)(const char *))
{
  /* Whole characters only, so a cut never splits a UTF-8 sequence. */
  char buf[3 * (NAME_MAX_CHARS + 1) + 1];
  QVI_str_copy_bounded(buf, text, sizeof(buf));
  // With no room at all the result is empty and nothing is measured.
  if (max_width <= 0) {
    buf[0] = '\0';
  }
  size_t len = std::strlen(buf);
  bool cut = false;
  while (len > 0 && width_of(buf) > max_width) {
    // Drops one byte, then goes on while the byte at the cut is a continuation byte, so the cut
    // lands on a lead byte. For 61 C3 A9 the length goes 3, 2, 1: A9 is a continuation, C3 is not,
    // and 61 remains.
    do {
      len--;
    } while (len > 0 && (static_cast<unsigned char>(buf[len]) & 0xc0) == 0x80);
    buf[len] = '\0';
    cut = true;
  }
  if (cut && len > 3) {
    std::memcpy(buf + len - 3, "...", 4);
  }
  std::snprintf(out, 3 * (NAME_MAX_CHARS + 1) + 1, "%s", buf);
}

// Measures the columns and has the tile grid computed for the region's present size. The layout is
// made on first use, so this has to run before space->layout is read.
void file_layout_update(SpaceFile *space, ARegion *region)
{
  if (!space->layout) {
    space->layout = MEM_calloc_struct<FileLayout>("file_layout");
    space->layout->dirty = 1;
  }
  FileSelectParams *params = ED_file_params_get(space);
  FileLayout *l = space->layout;
  const FileList *list = space->files;
  const int count = list ? list->visible_count : 0;
  std::fill(std::begin(l->column_widths), std::end(l->column_widths), 0.0f);
  // Goes through all the visible entries of the list, not just those scrolled into view, so the
  // columns keep their widths while scrolling. Without a list the count is 0 and the text widths
  // stay 0.
  for (int i = 0; i < count; i++) {
    const BrowseEntry *entry = filelist_entry_at(list, i);
    char shown[3 * (NAME_MAX_CHARS + 1) + 1];
    // Measured in the form draw_text shows, since replacement marks can differ in width from the
    // raw bytes.
    file_text_displayable(shown, sizeof(shown), entry->name);
    l->column_widths[FILE_COLUMN_NAME] =
        std::max(l->column_widths[FILE_COLUMN_NAME], float(text_width(shown)));
    l->column_widths[FILE_COLUMN_DATE] =
        std::max(l->column_widths[FILE_COLUMN_DATE], float(text_width(entry->date_text)));
    l->column_widths[FILE_COLUMN_TIME] =
        std::max(l->column_widths[FILE_COLUMN_TIME], float(text_width(entry->time_text)));
    l->column_widths[FILE_COLUMN_SIZE] =
        std::max(l->column_widths[FILE_COLUMN_SIZE], float(text_width(entry->size_text)));
  }
  // Room for the icon in front of the name, matching the 20 that file_draw_list adds to the name's
  // position. If the longest name is 100 wide the column is 120: the name runs from 20 to 120 and
  // the next column starts at 132.
  l->column_widths[FILE_COLUMN_NAME] += 20;
  // A display of 0 means none has been chosen, and is laid out as the short list.
  const int display = params->display ? params->display : FILE_SHORTDISPLAY;
  file_layout_compute_grid(l, display, count, float(region->winx), float(region->winy),
                           text_height());
}

void file_draw_list(const bContext *C, ARegion *region)
{
  auto *space = static_cast<SpaceFile *>(CTX_get_space_data(C));
  if (!space || space->spacetype != SPACE_FILE) {
    return;
  }
  // A missing or empty list is refreshed before anything is measured, so the layout below works
  // with the entries this brings in.
  if (!space->files || filelist_is_empty(space->files)) {
    file_space_refresh(C, CTX_get_area(C));
  }
  UI_theme_clear_color(THC_BACK);
  glClear(GL_COLOR_BUFFER_BIT);

  View2D *v2d = &region->v2d;
  // Must come before the next two lines: the layout may not exist until this has run.
  file_layout_update(space, region);
  const FileLayout *l = space->layout;
  const FileSelectParams *params = space->params;
  // Vertical flow scrolls up and down, the other flow sideways. Each branch sets the lock on one
  // axis and clears it on the other; otherwise switching the display type would leave both axes
  // locked.
  if (l->flow == FILE_FLOW_VERTICAL) {
    v2d->scroll = V2D_SCROLL_RIGHT;
    v2d->keepofs = short((v2d->keepofs | V2D_LOCKOFS_X) & ~V2D_LOCKOFS_Y);
  }
  else {
    v2d->scroll = V2D_SCROLL_BOTTOM;
    v2d->keepofs = short((v2d->keepofs | V2D_LOCKOFS_Y) & ~V2D_LOCKOFS_X);
  }
  // The total rect is set before any tile is placed, because the first tile and all tile positions
  // are worked out from v2d->tot.
  UI_view2d_total_rect_set(v2d, l->width, l->height + 17);
  UI_view2d_ortho_apply(C, v2d);
  uiBlock *block = uiBlockCreate(C, region, "FileNames", EMBOSS_NORMAL);

  if (params->display != FILE_IMGDISPLAY) {
    draw_list_stripes(space, v2d);
  }
  FileList *list = space->files;
  const int n = list ? list->visible_count : 0;
  // The tile at the view's top left corner, with the distances measured from the top left of the
  // total rect. A negative position is raised to 0 so that the loop starts at a valid index.
  const int first = std::max(0, ED_file_layout_position(l, false, int(v2d->cur.xmin - v2d->tot.xmin),
                                                        int(v2d->tot.ymax - v2d->cur.ymax)));
  const float view_w = v2d->cur.xmax - v2d->cur.xmin, view_h = v2d->cur.ymax - v2d->cur.ymin;
  // One more column (horizontal flow) or row (vertical flow) than fits, so that tiles partly
  // scrolled into view are drawn as well. With 10 rows and 30 tiles fitting in horizontal flow, 40
  // are drawn.
  const int count = ED_file_layout_visible_count(l, view_w, view_h) +
                    (l->flow == FILE_FLOW_HORIZONTAL ? l->rows : l->columns);
  const int th = l->text_height;
  const bool thumbs = params->display == FILE_IMGDISPLAY;
  for (int i = first; i < n && i < first + count; i++) {
    BrowseEntry *entry = filelist_entry_at(list, i);
    int x, y;
    ED_file_layout_tile_origin(l, i, &x, &y);
    // The layout counts y downwards from the top, while the view's y grows upwards, so it is
    // subtracted.
    const float sx = v2d->tot.xmin + 2 + float(x), sy = v2d->tot.ymax - float(y);
    const float name_x = thumbs ? sx : sx + 20;
    const int name_w = thumbs ? l->tile_w : int(l->column_widths[FILE_COLUMN_NAME]);
    const bool editing = entry->flags & FILE_ENTRY_EDITING;
    if (editing && !draw_rename_field(C, block, entry, int(name_x), int(sy) - l->tile_h - 3,
                                      name_w, 2 * th)) {
      // The field could not be opened, so the entry leaves the editing state. The local editing
      // flag stays set for this pass; the plain name comes back with the next draw.
      entry->flags &= ~FILE_ENTRY_EDITING;
    }
    const bool selected = entry->flags & FILE_ENTRY_SELECTED;
    // Three looks: active and selected is a lightened highlight, active alone a lightened
    // background, selected alone the plain highlight. An entry being renamed has none, so that its
    // field stands clear.
    if (!editing && (i == params->active_file || selected)) {
      if (i == params->active_file) {
        UI_theme_color_apply_shade(selected ? THC_HILITE : THC_BACK, 20);
      }
      else {
        UI_theme_color_apply(THC_HILITE);
      }
      UI_roundbox_corners_set(15);
      UI_roundbox_draw(GL_POLYGON, sx, sy - 1 - float(l->tile_h + l->tile_border_y),
                       sx + float(l->tile_w + 4), sy - 1, 5.0f);
    }
    if (thumbs) {
      // The entry's own picture comes first, and its icon stands in when there is none. The shadow
      // and outline go to pictures of image files, never to the icon.
      if (ImBuf *picture = file_entry_image(list, i)) {
        draw_preview(block, entry, picture, (entry->flags & FILE_TYPE_IMAGE) != 0, sx, sy, l);
      }
      else if (ImBuf *icon = file_icon_for_entry(list, i)) {
        draw_preview(block, entry, icon, false, sx, sy, l);
      }
    }
    else {
      uiBut *label = uiButDefineIcon(block, BTYPE_LABEL, 0, file_type_icon(entry), int(sx),
                                     int(sy) - 19, 16, 16, nullptr, 0.0f, 0.0f, 0.0f, 0.0f, "");
      // An entry may have no path; its icon is then drawn but cannot be dragged.
      if (label && entry->path) {
        uiButDragPathSet(label, entry->path);
      }
    }
    // The field takes the place of the name, and the date, time and size are left out as well
    // while the entry is renamed.
    if (editing) {
      continue;
    }
    UI_theme_color_apply(THC_TEXT);
    // Under a thumbnail the name starts below the preview box and its two borders; in the lists it
    // starts at the top of the tile.
    const float text_y = thumbs ? sy - float(l->preview_h + 2 * l->preview_border_y) : sy;
    draw_text(name_x, text_y, entry->name, name_w, th);
    if (thumbs) {
      continue;
    }
    // cx moves right from column to column with a gap of 12. The size follows the name directly in
    // the short list, and follows date and time in the long one.
    float cx = sx + l->column_widths[FILE_COLUMN_NAME] + 12;
    if (params->display == FILE_LONGDISPLAY) {
      draw_text(cx, sy, entry->date_text, int(l->column_widths[FILE_COLUMN_DATE]) + 1, th);
      cx += l->column_widths[FILE_COLUMN_DATE] + 12;
      draw_text(cx, sy, entry->time_text, int(l->column_widths[FILE_COLUMN_TIME]) + 1, th);
      cx += l->column_widths[FILE_COLUMN_TIME] + 12;
    }
    if (!S_ISDIR(entry->type)) {
      draw_text(cx, sy, entry->size_text, int(l->column_widths[FILE_COLUMN_SIZE]) + 1, th);
    }
  }
  // The buttons are drawn after the loop, so labels, previews and the rename field lie over the
  // highlights and text. The view's projection is then undone before the scrollers are painted
  // along the region's edges.
  uiBlockFinish(C, block);
  uiBlockDrawButtons(C, block);
  UI_view2d_ortho_restore(C);
  View2DScrollers *scrollers = UI_view2d_scrollers_compute(C, v2d, V2D_ARG_DUMMY, V2D_ARG_DUMMY,
                                                           V2D_ARG_DUMMY, V2D_ARG_DUMMY);
  UI_view2d_scrollers_paint(C, v2d, scrollers);
  UI_view2d_scrollers_release(scrollers);
}

void file_draw_buttons(const bContext *C, ARegion *region)
{
  // Cleared before the space is checked, so the region is painted even when there is no file
  // browser to show in it.
  UI_theme_clear_color(10);
  glClear(GL_COLOR_BUFFER_BIT);
  auto *space = static_cast<SpaceFile *>(CTX_get_space_data(C));
  if (!space || space->spacetype != SPACE_FILE) {
    return;
  }
  UI_view2d_ortho_apply(C, &region->v2d);
  // The block comes back unfinished; it has to be finished here before its buttons are drawn.
  uiBlock *block = file_buttons_block(C, region, space);
  uiBlockFinish(C, block);
  uiBlockDrawButtons(C, block);
  UI_view2d_ortho_restore(C);
}

// Builds the folder and file fields, the number buttons and the execute and cancel buttons,
// dropping parts as the region gets narrower. It neither finishes nor draws the block, which is
// left to the caller. The fields edit params->dir and params->file in place, so file_buttons_event
// finds the typed text already there.
uiBlock *file_buttons_block(const bContext *C, ARegion *region, SpaceFile *space)
{
  FileSelectParams *params = ED_file_params_get(space);
  char block_name[32];
  // The region's address in the name keeps the blocks of different regions apart.
  std::snprintf(block_name, sizeof(block_name), "win %p", static_cast<void *>(region));
  uiBlock *block = uiBlockCreate(C, region, block_name, EMBOSS_NORMAL);
  uiBlockHandleFuncSet(block, file_buttons_event, nullptr);

  const int winx = region->winx;
  int left = 10, offset = 0, usable = winx - 20;
  const ARegion *channels = nullptr;
  ScrArea *area = CTX_get_area(C);
  for (auto *r = area ? static_cast<ARegion *>(area->regionbase.first) : nullptr; r;
       r = r->next) {
    if (r->regiontype == RGN_TYPE_CHANNELS) {
      channels = r;
    }
  }
  // With the channels region hidden the fields start 16 further right. offset takes the same 16
  // off their widths, so their right edges stay where they were.
  if (channels && (channels->flag & RGN_FLAG_HIDDEN)) {
    left += 16, offset += 16, usable -= 16;
  }
  const int button_w = std::max(text_width(params->title), 60) + 20;
  // An operator without a title gets no execute and cancel buttons. For a region 400 wide and a
  // title 50 wide, button_w is max(50, 60) + 20 = 80 and fields_w is 400 - 20 - 80 - 4 = 296: the
  // fields end at 306 and the buttons start at 310.
  const bool execute = button_w + 24 < usable && params->title[0];
  const int fields_w = execute ? winx - 20 - button_w - 4 : winx - 20;
  // The number buttons are dropped when they would leave too little of the file field.
  const bool numbers = execute && fields_w > 64;
  const int name_w = numbers ? fields_w - FILE_NUMBER_BUTTONS_WIDTH - 4 : fields_w;
  if (usable > 0) {
    uiBut *but = uiButDefine(block, BTYPE_TEXT, FILE_BUTTON_FOLDER, "", left, 32,
                             short(fields_w - offset), 20, params->dir, 0.0f,
                             float(sizeof(params->dir) - 1), 0.0f, 0.0f, "File path.");
    if (but) {
      uiButAutocompleteSet(but, file_complete_folder, int(sizeof(params->dir)));
    }
    but = uiButDefine(block, BTYPE_TEXT, FILE_BUTTON_FILE, "", left, 6, short(name_w - offset),
                      20, params->file, 0.0f, float(sizeof(params->file) - 1), 0.0f, 0.0f,
                      "File name.");
    if (but) {
      uiButAutocompleteSet(but, file_complete_file, int(sizeof(params->file)));
    }
  }
  if (numbers) {
    uiBlockAlignStart(block);
    static const struct {
      int icon, increment, dx;
      const char *tip;
    } steps[] = {{ICON_ZOOMOUT, -1, 0, "Decrement the filename number"},
                 {ICON_ZOOMIN, 1, 20, "Increment the filename number"}};
    // Both buttons run the same operator; the increment stored in their properties is what sets
    // them apart.
    for (const auto &step : steps) {
      uiBut *but = uiButDefineIconOperator(block, BTYPE_PUSH, "FILE_OT_filenum",
                                           WM_OP_EXEC_REGION_WIN, step.icon,
                                           left + name_w - offset + 4 + step.dx, 6, 20, 20,
                                           step.tip);
      if (PointerRNA *props = file_button_operator_props(but)) {
        RNA_int_set(props, "increment", step.increment);
      }
    }
    uiBlockAlignStop(block);
  }
  // These stand at heights 32 and 6, in line with the folder and file fields.
  if (execute) {
    uiButDefineOperator(block, BTYPE_PUSH, "FILE_OT_execute", WM_OP_EXEC_REGION_WIN,
                        params->title, winx - 10 - button_w, 32, short(button_w), 20,
                        params->title);
    uiButDefineOperator(block, BTYPE_PUSH, "FILE_OT_cancel", WM_OP_EXEC_REGION_WIN, "Cancel",
                        winx - 10 - button_w, 6, short(button_w), 20, "");
  }
  return block;
}

/* A typed folder the browser cannot show: the field goes back, so say why where the user looks
 * (a popup and the session's reports), not only on the terminal. */
static void file_folder_refused(bContext *C, const char *dir, const char *reason)
{
  std::fprintf(stderr, "%s: %s\n", dir, reason);
  ReportList reports;
  // A list of its own for the popup, so that it shows this one message and not the session's
  // earlier reports.
  QKE_report_list_init(&reports, RPT_STORE);
  QKE_report_list_add_formatted(&reports, RPT_ERROR, "%s: %s", dir, reason);
  uiReportsPopup(C, &reports);
  if (ReportList *session = CTX_get_wm_reports(C)) {
    QKE_report_list_add_formatted(session, RPT_ERROR, "%s: %s", dir, reason);
    // Tells the editors listing the session's reports that there is a new one.
    WM_notifier_add(C, NOTIFY_SPACE | NDATA_SPACE_INFO, nullptr);
  }
  // The list itself lives on the stack, but the reports stored in it do not, so they are released
  // before returning.
  QKE_report_list_clear(&reports);
}

void file_buttons_event(bContext *C, void *, int event)
{
  auto *space = static_cast<SpaceFile *>(CTX_get_space_data(C));
  // Events arrive after the drawing that made the buttons, so the space and its parameters are
  // checked again.
  if (!space || space->spacetype != SPACE_FILE || !space->params) {
    return;
  }
  FileSelectParams *params = space->params;
  if (event == FILE_BUTTON_FOLDER) {
    char dir[sizeof(params->dir)];
    bool fits = true;
    // Only the user's own home is expanded: "~/art" becomes a path under it, and "~name" means a
    // folder called name in it. snprintf returns the length it wanted to write, so a result of
    // sizeof(dir) or more means the path was cut.
    if (params->dir[0] == '~') {
      fits = std::snprintf(dir, sizeof(dir), "%s/%s", QVI_dir_home(), params->dir + 1) <
             int(sizeof(dir));
    }
    else if (!params->dir[0]) {
      get_default_root(dir);
    }
    else {
      QVI_str_copy_bounded(dir, params->dir, sizeof(dir));
    }
    // The order matters: nothing more is done to a path that was already cut, a relative path is
    // resolved against the document's folder, and the separator goes on last. A negative result
    // from either call counts as too long.
    fits = fits && QVI_path_make_absolute(dir, QKE_globals.document_path) >= 0 &&
           QVI_path_add_separator(dir) >= 0;
    // The field has already overwritten params->dir, so the folder to go back to is taken from the
    // list, which still holds the one being shown.
    const char *previous = space->files ? space->files->dir : "";
    if (!fits || !QVI_path_is_dir(dir)) {
      // Has to come before params->dir is restored, because a path that did not fit is reported as
      // the user typed it.
      file_folder_refused(C, fits ? dir : params->dir, fits ? "not a folder" : "path too long");
      QVI_str_copy_bounded(params->dir, previous, sizeof(params->dir));
    }
    else {
      /* Entered as any other folder change, so that Back returns here. */
      QVI_str_copy_bounded(params->dir, dir, sizeof(params->dir));
      file_browser_enter_dir(C, space, false);
    }
    // Sent after a refusal too, so that the field is redrawn with the old folder in it.
    WM_notifier_add(C, NOTIFY_SPACE | NDATA_SPACE_FILE_LIST, nullptr);
  }
  else if (event == FILE_BUTTON_FILE) {
    // The views are told to redraw only when the typed name matched something in the list.
    if (space->files && file_select_matching(space->files, params->file)) {
      WM_notifier_add(C, NOTIFY_SPACE | NDATA_SPACE_FILE_PARAMS, nullptr);
    }
  }
}
