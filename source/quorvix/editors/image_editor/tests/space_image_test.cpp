/* The image editor's space type and helpers: sizes and aspects of what is shown, which of
 * render, paint, UV editing and UV shadow the space shows, following the edit mesh's active
 * face, the new space's regions, the listeners, and the drawing's choices of what to draw. */
#include "ED_image.h"
#include "image_intern.h"

#include "editmesh_scene_fixture.h"

#include "ED_screen.h"
#include "EM_editmesh.h"
#include "IMB_imbuf_types.h"
#include "QKE_colortools.h"
#include "QKE_context.h"
#include "QKE_customdata.h"
#include "QKE_image.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "MEM_guardedalloc.h"
#include "QVI_editmesh_types.h"
#include "WM_notifier_api.h"

#include "image_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <cstring>
#include <string>

namespace
{

// Checks the image editor's helpers by setting fields of a bare SpaceImage and calling the
// functions that read them, without opening a window. The fixture adds that space to the edit mesh
// scene; edit_object supplies a mesh whose active face names an image and a tile, and note_of
// builds the notifiers given to the listener check. The ImageDraw tests need no scene and pass
// local values straight to the drawing choices. A test that calls edit_object has to clear
// scene->obedit and free the edit mesh itself before it ends.
class SpaceImageTest : public EditMeshSceneTest
{
protected:
  // Starts zeroed for each test: no image, no flags, not pinned, lock off. Tests set just the
  // fields they depend on.
  SpaceImage sima = {};

  void TearDown() override
  {
    // The scopes hang from a plain member of the fixture, so they are released here, before the
    // base class takes the scene down.
    QKE_scopes_free(&sima.scopes);
    EditMeshSceneTest::TearDown();
  }

  // Callers use the image for its size and identity; none of them looks at its pixels.
  static Image *generated(const char *name, int width, int height)
  {
    const float colour[4] = {0, 0, 0, 1};
    return QKE_image_add_generated(name, width, height, 0, 0, colour);
  }

  /* A two-quad mesh in edit mode; with uv, a UV layer whose first face shows image. */
  Object *edit_object(bool uv, Image *image = nullptr)
  {
    // The two quads share the edge between vertices 1 and 2, giving one face to make active and a
    // second one to leave unselected.
    Object *ob = mesh_object({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}},
                             {{0, 1, 2, 3}, {1, 4, 5, 2}});
    EM_editmesh_from_mesh(scene, ob);
    scene->obedit = ob;
    EditMesh *em = static_cast<Mesh *>(ob->data)->edit_mesh;
    if (uv) {
      // The layer has to exist before the lookup below, which fetches the first face's entry in
      // it.
      EM_data_layer_add(em, &em->fdata, CDMTFace);
      auto *first = static_cast<EditMeshFace *>(em->faces.first);
      first->select = EM_SELECT;
      first->next->select = 0;
      EM_active_face_set(em, first);
      // This points into the face's own data block, so the writes below change the mesh itself and
      // are what the space later reads through the active face.
      auto *tf = static_cast<MTFace *>(
          CustomData_block_active_element(&em->fdata, first->data, CDMTFace));
      tf->tpage = image;
      tf->mode |= 0x4;
      // A tile other than 0 lets the refresh test see whether curtile was copied from the face.
      tf->tile = 3;
    }
    return ob;
  }
};

// Splits a packed code into its four parts by mask, leaving the bits in place rather than shifting
// them down: 0x105a0000 gives category 0x10000000 and data 0x005a0000, with subtype and action 0.
wmNoticeEntry note_of(unsigned code, void *reference = nullptr)
{
  wmNoticeEntry note = {};
  note.category_part = code & 0xff000000u;
  note.data_part = code & 0x00ff0000u;
  note.subtype_part = code & 0x0000ff00u;
  note.action_part = code & 0x000000ffu;
  note.reference = reference;
  return note;
}

}  // namespace

TEST_F(SpaceImageTest, SizeOfARenderResultWithoutBufferFollowsTheScenesRenderSize)
{
  int w = 0, h = 0;
  // Without an image, or without a space at all, the size falls back to 256 x 256, so callers get
  // a size they can divide by.
  ED_space_image_size(&sima, &w, &h);
  EXPECT_EQ(w, 256) << "no image";
  EXPECT_EQ(h, 256);
  ED_space_image_size(nullptr, &w, &h);
  EXPECT_EQ(w, 256) << "no space";

  scene->r.xsch = 1920;
  scene->r.ysch = 1080;
  // The size is a percentage: 1920 x 1080 at 50 gives 960 x 540. The border below covers the left
  // half at full height, but has no effect until the mode bits are set.
  scene->r.size = 50;
  scene->r.border = {0.0f, 0.5f, 0.0f, 1.0f};
  sima.image = QKE_image_alloc("Render Result", 0, IMA_TYPE_R_RESULT);
  // The render size is read from the scene in the image user, since the result has no buffer of
  // its own to measure.
  sima.iuser.scene = scene;
  ED_space_image_size(&sima, &w, &h);
  EXPECT_EQ(w, 960);
  EXPECT_EQ(h, 540);
  // With both bits set the border crops the size: half of 960 is 480, and the height stays 540.
  scene->r.mode = R_BORDER | 0x800;
  ED_space_image_size(&sima, &w, &h);
  EXPECT_EQ(w, 480);
  EXPECT_EQ(h, 540);
  EXPECT_FALSE(ED_space_image_has_buffer(&sima));

  Image *small = generated("Small", 64, 32);
  ED_image_size(small, &w, &h);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 32);
  ED_image_size(nullptr, &w, &h);
  EXPECT_EQ(w, 256);
}

TEST_F(SpaceImageTest, AspectIsOneUnlessTheImageStoresOneAndNeverForResults)
{
  // The aspect is scaled so that x is 1: 2 by 1 becomes 1 by 0.5. A zero in either field makes
  // both 1, which also avoids a division by zero. Render and compositing results ignore the stored
  // values.
  struct Row {
    const char *name;
    short type;
    float aspx, aspy;
    float expected_x, expected_y;
  } rows[] = {
      {"aspx 0", IMA_TYPE_IMAGE, 0.0f, 2.0f, 1.0f, 1.0f},
      {"aspy 0", IMA_TYPE_IMAGE, 2.0f, 0.0f, 1.0f, 1.0f},
      {"2 by 1", IMA_TYPE_IMAGE, 2.0f, 1.0f, 1.0f, 0.5f},
      {"render result", IMA_TYPE_R_RESULT, 2.0f, 1.0f, 1.0f, 1.0f},
      {"compositing", IMA_TYPE_COMPOSITE, 2.0f, 1.0f, 1.0f, 1.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Image *image = QKE_image_alloc(row.name, 0, row.type);
    image->aspx = row.aspx;
    image->aspy = row.aspy;
    sima.image = image;
    // Starting from 0, which no row expects, shows that the call writes both outputs.
    float x = 0, y = 0;
    ED_space_image_aspect(&sima, &x, &y);
    EXPECT_EQ(x, row.expected_x);
    EXPECT_EQ(y, row.expected_y);
  }
  float x = 0, y = 0;
  ED_image_aspect(nullptr, &x, &y);
  EXPECT_EQ(x, 1.0f);
  EXPECT_EQ(y, 1.0f);

  /* UV aspect: aspect times size over 256. */
  Image *wide = generated("Wide", 512, 128);
  wide->aspx = 1.0f;
  wide->aspy = 2.0f;
  // x is 512 / 256 x 1 = 2 and y is 128 / 256 x 2 = 1.
  ED_image_uv_aspect(wide, &x, &y);
  EXPECT_FLOAT_EQ(x, 2.0f);
  EXPECT_FLOAT_EQ(y, 1.0f);
}

TEST_F(SpaceImageTest, CompositingImageTurnsPaintingOff)
{
  // The low four bits are the ones expected to go; 0x80000 stands for an unrelated flag that must
  // survive the change of image.
  sima.flag = 0xf | 0x80000;
  Image *composite = QKE_image_alloc("Composite", 0, IMA_TYPE_COMPOSITE);
  // Neither a context nor an edit object is given, so setting the image has to work without both.
  ED_space_image_set(nullptr, &sima, scene, nullptr, composite);
  EXPECT_EQ(sima.image, composite);
  EXPECT_EQ(sima.flag, 0x80000);
  EXPECT_TRUE(ED_space_image_show_render(&sima));
  EXPECT_FALSE(ED_space_image_show_paint(&sima));
}

TEST_F(SpaceImageTest, UVEditAndUVShadowAreNeverBothShown)
{
  Image *plain = generated("Plain", 4, 4);
  Image *result = QKE_image_alloc("Render Result", 0, IMA_TYPE_R_RESULT);
  Object *with_uv = edit_object(true, plain);
  // Runs all 12 combinations of image, flag and edit object. The casts give the list one element
  // type, which a bare nullptr beside an Image pointer would not.
  for (Image *image : {(Image *)nullptr, plain, result}) {
    for (int flag : {0, 0x8}) {
      for (Object *obedit : {(Object *)nullptr, with_uv}) {
        sima.image = image;
        sima.flag = flag;
        const bool uvedit = ED_space_image_show_uvedit(&sima, obedit);
        const bool shadow = ED_space_image_show_uv_shadow(&sima, obedit);
        EXPECT_FALSE(uvedit && shadow);
        // An edit object with UVs is needed, and a render result rules both out, but having no
        // image does not. Flag 0x8 then switches from UV editing to the shadow.
        const bool expect_any = obedit && image != result;
        EXPECT_EQ(uvedit, expect_any && flag == 0);
        EXPECT_EQ(shadow, expect_any && flag == 0x8);
      }
    }
  }
  // Cleared before the edit mesh is freed, so the scene does not go on naming an object in edit
  // mode whose edit mesh is gone.
  scene->obedit = nullptr;
  edit_mesh_free(with_uv);
}

TEST_F(SpaceImageTest, RefreshFollowsTheActiveFaceUnlessPinnedOrShowingTheViewer)
{
  Image *face_image = generated("Face", 4, 4);
  Image *other = generated("Other", 4, 4);
  Object *ob = edit_object(true, face_image);

  // The face names a different image than the space shows, so any refresh that goes through is
  // visible.
  sima.image = other;
  sima.pin = 1;
  ED_space_image_refresh_from_edit_mesh(&sima, scene, ob);
  EXPECT_EQ(sima.image, other) << "pinned";

  // The space is unpinned here, so it is the viewer image alone that holds the refresh back.
  Image *viewer = QKE_image_alloc("Viewer Node", IMA_SRC_VIEWER, IMA_TYPE_COMPOSITE);
  sima.pin = 0;
  sima.image = viewer;
  ED_space_image_refresh_from_edit_mesh(&sima, scene, ob);
  EXPECT_EQ(sima.image, viewer) << "the compositor viewer";

  sima.image = nullptr;
  // A pin protects an image already chosen. With none there is nothing to protect, so the face's
  // image and its tile 3 are taken.
  sima.pin = 1;
  ED_space_image_refresh_from_edit_mesh(&sima, scene, ob);
  EXPECT_EQ(sima.image, face_image) << "a pinned space without an image follows";
  EXPECT_EQ(sima.curtile, 3);

  sima.image = other;
  sima.pin = 0;
  // Put back to 0 so that a copied tile would show; with flag 0x2 the image still follows the face
  // while the tile stays.
  sima.curtile = 0;
  sima.flag = 0x2;
  ED_space_image_refresh_from_edit_mesh(&sima, scene, ob);
  EXPECT_EQ(sima.image, face_image);
  EXPECT_EQ(sima.curtile, 0) << "flag 0x2 keeps the tile";

  ED_space_image_refresh_from_edit_mesh(&sima, scene, nullptr);
  EXPECT_EQ(sima.image, face_image) << "no edit object: unchanged";
  scene->obedit = nullptr;
  edit_mesh_free(ob);
}

TEST_F(SpaceImageTest, SpaceTypeMakesFourRegionsAndAnswersEditImage)
{
  // Registers the type; the lookup below finds nothing before this call.
  ED_spacetype_image();
  SpaceType *st = QKE_spacetype_find_by_id(SPACE_IMAGE);
  ASSERT_NE(st, nullptr);
  EXPECT_STREQ(st->name, "Image");

  struct RegionRow {
    int id;
    int keymapflag, prefsizex, prefsizey, minsizex;
  } region_rows[] = {
      {RGN_TYPE_HEADER, 0x1 | 0x2 | 0x10 | 0x40, 0, 26, 0},
      {RGN_TYPE_PREVIEW, 0x1 | 0x10, 220, 0, 220}, /* laid out by its preferred width */
      {RGN_TYPE_UI, 0x1 | 0x10, 220, 0, 0},
      {RGN_TYPE_WINDOW, 0x10 | 0x20, 0, 0, 0},
  };
  // The types are compared in list order, so registering them in another order fails the test.
  // This order differs from that of the regions create makes, where the side panel comes before
  // the preview.
  auto *art = static_cast<ARegionType *>(st->regiontypes.first);
  for (const RegionRow &row : region_rows) {
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(art->regionid, row.id);
    EXPECT_EQ(art->keymapflag, row.keymapflag) << row.id;
    EXPECT_EQ(art->prefsizex, row.prefsizex) << row.id;
    EXPECT_EQ(art->prefsizey, row.prefsizey) << row.id;
    EXPECT_EQ(art->minsizex, row.minsizex) << row.id;
    art = art->next;
  }

  // Called without a context, so the defaults must not depend on the current area or scene.
  auto *space = reinterpret_cast<SpaceImage *>(st->create(nullptr));
  EXPECT_EQ(space->spacetype, SPACE_IMAGE);
  EXPECT_EQ(space->zoom, 1.0f);
  EXPECT_EQ(space->lock, 1);
  EXPECT_EQ(space->iuser.ok, 1);
  EXPECT_EQ(space->iuser.fie_ima, 2);
  EXPECT_EQ(space->iuser.frames, 100);
  // Order counts here too: header, side panel, preview, then the main region last. Both side
  // regions start with the hidden bit 0x1 set, so a new editor shows just its header and image.
  struct Row {
    short type, alignment;
    bool hidden;
  } rows[] = {{RGN_TYPE_HEADER, RGN_ALIGN_BOTTOM, false},
              {RGN_TYPE_UI, RGN_ALIGN_LEFT, true},
              {RGN_TYPE_PREVIEW, RGN_ALIGN_RIGHT, true},
              {RGN_TYPE_WINDOW, 0, false}};
  auto *region = static_cast<ARegion *>(space->regionbase.first);
  for (const Row &row : rows) {
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->regiontype, row.type);
    EXPECT_EQ(region->alignment, row.alignment);
    EXPECT_EQ((region->flag & 0x1) != 0, row.hidden);
    region = region->next;
  }
  EXPECT_EQ(region, nullptr);

  /* A duplicate owns its own curve mapping. */
  space->cumap = QKE_curvemapping_new(1, 0.0f, 0.0f, 1.0f, 1.0f);
  auto *copy = reinterpret_cast<SpaceImage *>(st->duplicate(reinterpret_cast<SpaceLink *>(space)));
  EXPECT_NE(copy->cumap, space->cumap);
  ASSERT_NE(copy->cumap, nullptr);
  // Region pointers carried over from the original still belong to it; left in place, the loop
  // below would free the same regions twice.
  copy->regionbase = {nullptr, nullptr}; /* the caller copies the regions */

  for (SpaceImage *s : {space, copy}) {
    // The type's free callback releases what the space holds; the region links and the space
    // struct itself are left to the caller, and the struct goes last.
    st->free(reinterpret_cast<SpaceLink *>(s));
    QVI_list_free_links(&s->regionbase);
    MEM_free_block(s);
  }
  // Ends the life of the registered types, so st must not be used after this.
  QKE_spacetypes_free();
}

TEST_F(SpaceImageTest, ListenersRefreshRedrawAndStaleScopesByNotifier)
{
  Image *shown = generated("Shown", 4, 4);
  Image *other = generated("Other", 4, 4);
  sima.image = shown;
  const int all = IMAGE_AREA_SCOPES | IMAGE_AREA_REFRESH | IMAGE_AREA_REDRAW;
  // A reference narrows a notice to one image: the shown one has full effect, a different one has
  // none, and a null reference counts as any image. The space keeps lock and flag at 0 for all
  // these rows.
  struct Row {
    const char *name;
    unsigned code;
    void *reference;
    int effect;
  } rows[] = {
      {"scene image space", 0x04030000u, nullptr, all},
      {"render layers, not a result", 0x04090000u, nullptr, IMAGE_AREA_REFRESH | IMAGE_AREA_REDRAW},
      {"the shown image", 0x0a000001u, shown, all},
      {"any image", 0x0a000001u, nullptr, all},
      {"another image", 0x0a000001u, other, IMAGE_AREA_NOTHING},
      {"image space", 0x0f030000u, nullptr, IMAGE_AREA_SCOPES | IMAGE_AREA_REDRAW},
      {"UV selection", 0x105a0000u, nullptr, IMAGE_AREA_REFRESH | IMAGE_AREA_REDRAW},
      {"edited object, no lock bit", 0x05100000u, nullptr, IMAGE_AREA_NOTHING},
      {"unrelated", 0x02000000u, nullptr, IMAGE_AREA_NOTHING},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const wmNoticeEntry note = note_of(row.code, row.reference);
    EXPECT_EQ(image_area_notice_effect(&sima, &note), row.effect);
  }
  // With lock and flag 0x20 both set, the code that did nothing in the table now refreshes and
  // redraws, but leaves the scopes alone.
  sima.lock = 1;
  sima.flag = 0x20;
  const wmNoticeEntry edited = note_of(0x05100000u);
  EXPECT_EQ(image_area_notice_effect(&sima, &edited), IMAGE_AREA_REFRESH | IMAGE_AREA_REDRAW);
  // The render layers code also makes the scopes stale once the space shows a render result, since
  // new layers then change the very pixels the scopes measure.
  sima.image = QKE_image_alloc("Render Result", 0, IMA_TYPE_R_RESULT);
  const wmNoticeEntry layers = note_of(0x04090000u);
  EXPECT_EQ(image_area_notice_effect(&sima, &layers), all);
}

TEST(ImageDraw, ChannelChoiceFallsBackToColourWithoutDepth)
{
  ImBuf ibuf = {};
  // One pixel of each kind is enough: the rows differ in which pointers are set and in the channel
  // count, not in pixel values.
  unsigned int byte_pixel = 0;
  float float_pixels[4] = {};
  int z_int = 0;
  // A depth request needs an integer depth buffer or a single channel image; otherwise it falls
  // back to colour. Alpha prefers bytes when both buffers exist. Alpha from floats needs four
  // channels, and with three it draws nothing instead of falling back.
  struct Row {
    const char *name;
    int flag;
    bool bytes, floats, zint;
    int channels;
    ImageDrawKind kind;
  } rows[] = {
      {"Z_BUFFER, 4 float channels, no depth", 0x4000, false, true, false, 4, IMAGE_DRAW_COLOR},
      {"Z_BUFFER, bytes, no depth", 0x4000, true, false, false, 4, IMAGE_DRAW_COLOR},
      {"Z_BUFFER, integer depth", 0x4000, true, false, true, 4, IMAGE_DRAW_Z_INT},
      {"Z_BUFFER, one channel", 0x4000, false, true, false, 1, IMAGE_DRAW_Z_CHANNEL},
      {"ALPHA of bytes", 0x2000, true, true, false, 4, IMAGE_DRAW_ALPHA_BYTE},
      {"ALPHA of 4 floats", 0x2000, false, true, false, 4, IMAGE_DRAW_ALPHA_FLOAT},
      {"ALPHA of 3 floats", 0x2000, false, true, false, 3, IMAGE_DRAW_NOTHING},
      {"COLOR_ALPHA", 0x1000, true, false, false, 4, IMAGE_DRAW_COLOR_ALPHA},
      {"COLOR, other flag bits kept apart", 0x80008, true, false, false, 4, IMAGE_DRAW_COLOR},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The same ImBuf serves all rows, so each pointer is set or cleared every time; one left over
    // from the row before would change the choice.
    ibuf.byte_pixels = row.bytes ? &byte_pixel : nullptr;
    ibuf.float_pixels = row.floats ? float_pixels : nullptr;
    ibuf.z_int = row.zint ? &z_int : nullptr;
    ibuf.channel_count = row.channels;
    EXPECT_EQ(image_draw_kind(row.flag, &ibuf), row.kind);
  }
}

TEST(ImageDraw, TileBeyondTheLastDrawsTheLastAndTheGridFadesByPowersOfFour)
{
  // A 2 x 2 image has tiles 0 to 3, so 7 becomes 3 and -1 becomes 0.
  EXPECT_EQ(image_tile_clamp(7, 2, 2), 3);
  EXPECT_EQ(image_tile_clamp(3, 2, 2), 3);
  EXPECT_EQ(image_tile_clamp(1, 2, 2), 1);
  EXPECT_EQ(image_tile_clamp(-1, 2, 2), 0);

  float step, fade;
  // A zoom of 0 is refused, and step and fade are not to be read after that.
  EXPECT_FALSE(image_grid_step(0.0f, &step, &fade));
  // The numbers follow from bringing the zoom into the range 1 to 4 by factors of four, with the
  // step changing the opposite way and the fade being a quarter of what is left. Zoom 8 becomes 2,
  // so the step is 1/32 / 4 = 1/128 and the fade 0.5; zoom 0.5 also becomes 2, so the step is 1/32
  // x 4 = 1/8.
  ASSERT_TRUE(image_grid_step(1.0f, &step, &fade));
  EXPECT_FLOAT_EQ(step, 1.0f / 32.0f);
  EXPECT_FLOAT_EQ(fade, 0.25f);
  ASSERT_TRUE(image_grid_step(8.0f, &step, &fade));
  EXPECT_FLOAT_EQ(step, 1.0f / 128.0f);
  EXPECT_FLOAT_EQ(fade, 0.5f);
  ASSERT_TRUE(image_grid_step(0.5f, &step, &fade));
  EXPECT_FLOAT_EQ(step, 1.0f / 8.0f);
  EXPECT_FLOAT_EQ(fade, 0.5f);
}

TEST(ImageDraw, InformationLineOfAPixel)
{
  // Each part brings its own separator and trailing space, so a part left out leaves no gap. Two
  // float channels have no text form and give the coordinates alone, while depth is printed even
  // without any colour.
  struct Row {
    const char *name;
    int channels;
    bool bytes, floats;
    bool zint, zfloat;
    const char *expected;
  } rows[] = {
      {"4 float channels", 4, false, true, false, false,
       "X: 3 Y: 4 | R: 0.250 G: 0.500 B: 0.750 A: 1.000 "},
      {"3 float channels", 3, false, true, false, false, "X: 3 Y: 4 | R: 0.250 G: 0.500 B: 0.750 "},
      {"1 float channel", 1, false, true, false, false, "X: 3 Y: 4 | Val: 0.250 "},
      {"2 float channels: nothing", 2, false, true, false, false, "X: 3 Y: 4 "},
      {"bytes with integer depth 0", 4, true, false, true, false,
       "X: 3 Y: 4 | R: 1 G: 2 B: 3 A: 255 | Z: 0.5000 "},
      {"float depth", 4, false, false, false, true, "X: 3 Y: 4 | Z: 2.500 "},
  };
  const unsigned char cp[4] = {1, 2, 3, 255};
  const float fp[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  // Integer depth is signed and shown on a scale from 0 to 1, so 0 lies in the middle and prints
  // as 0.5000. Float depth is printed as it is.
  const int zp = 0;
  const float zpf = 2.5f;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    char text[256];
    // A null pointer switches its part off, which is how the rows choose between bytes, floats and
    // the two kinds of depth.
    ED_image_draw_info_text(text, sizeof(text), row.channels, 3, 4, row.bytes ? cp : nullptr,
                            row.floats ? fp : nullptr, row.zint ? &zp : nullptr,
                            row.zfloat ? &zpf : nullptr);
    EXPECT_STREQ(text, row.expected);
  }
}

TEST_F(SpaceImageTest, SidePanelAndScopesRegionsAreInsertedHiddenWhenMissing)
{
  // The side panel goes in after the header and the scopes region after the side panel. An empty
  // area offers neither place, so both calls return null.
  ScrArea area = {};
  EXPECT_EQ(image_buttons_region_ensure(&area), nullptr) << "no header";
  EXPECT_EQ(image_scopes_region_ensure(&area), nullptr) << "no side panels";

  auto *header = MEM_calloc_struct<ARegion>("test header");
  header->regiontype = RGN_TYPE_HEADER;
  auto *main = MEM_calloc_struct<ARegion>("test main");
  main->regiontype = RGN_TYPE_WINDOW;
  QVI_list_push_back(&area.regionbase, header);
  QVI_list_push_back(&area.regionbase, main);
  sima.spacetype = SPACE_IMAGE;
  // Marked up to date so that the change to 0 below can be put down to making the scopes region.
  sima.scopes.ok = 1;
  // The call that adds the scopes region reaches sima through the area's space list, so sima has
  // to be linked in before it.
  QVI_list_push_back(&area.spacedata, &sima);

  ARegion *ui = image_buttons_region_ensure(&area);
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(header->next, ui);
  EXPECT_EQ(ui->regiontype, RGN_TYPE_UI);
  EXPECT_EQ(ui->alignment, RGN_ALIGN_LEFT);
  EXPECT_TRUE(ui->flag & RGN_FLAG_HIDDEN);
  EXPECT_EQ(image_buttons_region_ensure(&area), ui) << "found, not made again";

  // It lands between the side panel and the main region, giving header, side panel, preview, main:
  // the same order a newly created space has.
  ARegion *preview = image_scopes_region_ensure(&area);
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(ui->next, preview);
  EXPECT_EQ(preview->regiontype, RGN_TYPE_PREVIEW);
  EXPECT_EQ(preview->alignment, RGN_ALIGN_RIGHT);
  EXPECT_EQ(sima.scopes.ok, 0) << "scopes marked stale";
  EXPECT_EQ(preview->next, main);

  // sima is a member of the fixture and not a heap block, so it is unlinked rather than freed. The
  // regions are heap blocks, including the two added by the ensure calls, and are freed with their
  // list.
  QVI_list_unlink(&area.spacedata, &sima);
  QVI_list_free_links(&area.regionbase);
}
