/*
 * Checks preview images and the icon table through their public calls. The preview tests build
 * standalone blocks with record and free them by hand; the icon tests share a fixture that starts
 * the table at id 100 and collects its Material blocks for teardown. A block gets its id on the
 * first QKE_icon_getid, which stores it in icon_id, and QKE_icon_get then leads from the id back
 * to the block. Background mode suppresses ids, so the fixture switches it off and restores the
 * saved value at the end.
 */
#include "QKE_icons.h"

#include "QKE_global.h"
#include "QKE_id.h"

#include "image_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "object_types.h"
#include "texture_types.h"
#include "world_types.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace
{

/* A standalone zeroed record of type T carrying code, outside any main database. */
template <typename T> T *record(short code, const char *name)
{
  // T has to begin with its ID, because the block is addressed as one from its first byte.
  T *block = MEM_calloc_struct<T>("test block");
  ID *id = reinterpret_cast<ID *>(block);
  // The low byte comes first: ID_OB is 0x424F, so name starts with 0x4F 'O' and then 0x42 'B'.
  id->name[0] = char(code & 0xFF);
  id->name[1] = char((code >> 8) & 0xFF);
  // Two bytes are taken by the code and one is kept for the terminator, which the zeroed block
  // already holds; a longer name is cut.
  std::memcpy(id->name + 2, name, strnlen(name, sizeof(id->name) - 3));
  return block;
}

// Returns a guarded array counting up from value, so pixels(4, 100) holds 100 to 103. Whoever
// stores it has to free it; here the preview does.
int *pixels(int count, int value)
{
  int *rect = MEM_calloc_array<int>(size_t(count), "test pixels");
  for (int i = 0; i < count; i++) {
    rect[i] = value + i;
  }
  return rect;
}

TEST(PreviewImage, CreateCopyFree)
{
  PreviewImage *preview = QKE_previewimg_create();
  ASSERT_NE(preview, nullptr);
  // A new preview has both sizes marked as changed and no pixels yet.
  EXPECT_EQ(preview->changed[0], 1);
  EXPECT_EQ(preview->changed[1], 1);
  EXPECT_EQ(preview->rect[0], nullptr);
  EXPECT_EQ(preview->w[1], 0);

  preview->w[0] = preview->h[0] = 2;
  preview->rect[0] = pixels(4, 100);
  // With one flag at 0 and the other at 1, the copy below shows that flags are carried over rather
  // than reset.
  preview->changed[0] = 0;

  PreviewImage *copy = QKE_previewimg_copy(preview);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->rect[0], preview->rect[0]);
  EXPECT_EQ(std::memcmp(copy->rect[0], preview->rect[0], 4 * sizeof(int)), 0);
  EXPECT_EQ(copy->rect[1], nullptr);
  EXPECT_EQ(copy->w[0], 2);
  EXPECT_EQ(copy->changed[0], 0);
  EXPECT_EQ(copy->changed[1], 1);

  QKE_previewimg_free(&preview);
  EXPECT_EQ(preview, nullptr);
  // The first call left preview null, so this one passes the address of a null pointer and the
  // next passes null itself. Both must do nothing.
  QKE_previewimg_free(&preview);
  QKE_previewimg_free(nullptr);
  EXPECT_EQ(copy->rect[0][3], 103) << "the copy outlives the original's pixels";
  QKE_previewimg_free(&copy);

  EXPECT_EQ(QKE_previewimg_copy(nullptr), nullptr);
}

TEST(PreviewImage, GetCreatesForTypesWithPreviews)
{
  Lamp *lamp = record<Lamp>(ID_LA, "Lamp");
  Material *material = record<Material>(ID_MA, "Material");
  Tex *tex = record<Tex>(ID_TE, "Tex");
  Image *image = record<Image>(ID_IM, "Image");
  World *world = record<World>(ID_WO, "World");
  Object *object = record<Object>(ID_OB, "Object");
  struct Row {
    const char *name;
    ID *id;
    // Address of the block's own preview pointer, so the loop can compare it with the returned
    // preview and free through it.
    PreviewImage **field; /* null: the type has no preview */
  };
  const Row rows[] = {
      {"lamp", &lamp->id, &lamp->preview},    {"material", &material->id, &material->preview},
      {"texture", &tex->id, &tex->preview},   {"image", &image->id, &image->preview},
      {"world", &world->id, &world->preview}, {"object", &object->id, nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    PreviewImage *preview = QKE_previewimg_get(row.id);
    if (!row.field) {
      EXPECT_EQ(preview, nullptr);
      continue;
    }
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(*row.field, preview);
    EXPECT_EQ(QKE_previewimg_get(row.id), preview) << "created once";
    // Freeing through the field also nulls it. It has to happen before the block goes, since
    // MEM_free_block releases just the block's own memory.
    QKE_previewimg_free(row.field);
  }
  EXPECT_EQ(QKE_previewimg_get(nullptr), nullptr);
  for (void *block : {(void *)lamp, (void *)material, (void *)tex, (void *)image, (void *)world,
                      (void *)object}) {
    MEM_free_block(block);
  }
}

// Set back to 0 by SetUp, so a test sees its own calls alone.
int drawinfo_frees = 0;

// Has to free the memory itself, since an icon with drawinfo_free set leaves that to the callback.
void count_drawinfo_free(void *drawinfo)
{
  drawinfo_frees++;
  MEM_free_block(drawinfo);
}

/* An icon table counting from 100, emptied after each test. */
struct IconTest : testing::Test {
  short saved_background = 0;
  // Holds Materials alone; TearDown casts each entry to Material to reach its preview.
  std::vector<ID *> blocks;

  void SetUp() override
  {
    saved_background = QKE_globals.background;
    QKE_globals.background = 0;
    QKE_icons_init(100);
    drawinfo_frees = 0;
  }

  void TearDown() override
  {
    // The table goes before the blocks, as its icons point at them through obj.
    QKE_icons_free();
    QKE_globals.background = saved_background;
    for (ID *id : blocks) {
      Material *ma = reinterpret_cast<Material *>(id);
      // QKE_icon_changed may have created a preview on the block; for the others the field is
      // null, which the call accepts.
      QKE_previewimg_free(&ma->preview);
      MEM_free_block(id);
    }
  }

  ID *block(const char *name)
  {
    ID *id = &record<Material>(ID_MA, name)->id;
    blocks.push_back(id);
    return id;
  }
};

TEST_F(IconTest, IdsCountUpFromTheFirstOne)
{
  ID *first = block("First");
  ID *second = block("Second");

  EXPECT_EQ(QKE_icon_getid(first), 100);
  EXPECT_EQ(QKE_icon_getid(second), 101);
  EXPECT_EQ(QKE_icon_getid(first), 100) << "asked again, the same id";
  EXPECT_EQ(first->icon_id, 100);

  QKE_Icon *icon = QKE_icon_get(101);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->obj, second);
  EXPECT_EQ(icon->type, ID_MA);
  EXPECT_EQ(icon->drawinfo, nullptr);
  EXPECT_EQ(icon->drawinfo_free, nullptr);
  EXPECT_EQ(QKE_icon_getid(nullptr), 0);
}

TEST_F(IconTest, BackgroundModeGivesNoIds)
{
  ID *id = block("Block");
  QKE_globals.background = 1;
  EXPECT_EQ(QKE_icon_getid(id), 0);
  EXPECT_EQ(id->icon_id, 0);
  QKE_globals.background = 0;
  // The refused request did not advance the counter, so the block still gets the first id.
  EXPECT_EQ(QKE_icon_getid(id), 100) << "no id was used up meanwhile";
}

TEST_F(IconTest, NoTableGivesNoIds)
{
  // TearDown calls this again, so freeing a table that is already gone must be harmless too.
  QKE_icons_free();
  ID *id = block("Block");
  EXPECT_EQ(QKE_icon_getid(id), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(QKE_icon_get(100), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "QKE_icon_get: Internal error, no icon for icon ID: 100\n");
  QKE_icon_changed(100);
}

TEST_F(IconTest, DeleteFreesTheRecordAndItsDrawingData)
{
  ID *plain = block("Plain");
  ID *custom = block("Custom");
  ID *without = block("Without");
  QKE_icon_get(QKE_icon_getid(plain))->drawinfo = MEM_alloc_block(16, "test drawinfo");
  QKE_Icon *icon = QKE_icon_get(QKE_icon_getid(custom));
  icon->drawinfo = MEM_alloc_block(16, "test drawinfo");
  icon->drawinfo_free = count_drawinfo_free;

  QKE_icon_delete(plain);
  QKE_icon_delete(custom);
  // This block never asked for an id, so its icon_id is 0 and there is no icon to remove.
  QKE_icon_delete(without);
  QKE_icon_delete(nullptr);

  EXPECT_EQ(plain->icon_id, 0);
  EXPECT_EQ(custom->icon_id, 0);
  // The count is 1, not 2: plain has drawing data but no callback, so its data is freed without
  // being counted.
  EXPECT_EQ(drawinfo_frees, 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(QKE_icon_get(100), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "QKE_icon_get: Internal error, no icon for icon ID: 100\n");
}

TEST_F(IconTest, SettingAnIdTwiceKeepsTheFirstRecord)
{
  QKE_Icon *first = MEM_calloc_struct<QKE_Icon>("texicon");
  QKE_Icon *second = MEM_calloc_struct<QKE_Icon>("texicon");
  QKE_icon_set(7, first);
  testing::internal::CaptureStdout();
  QKE_icon_set(7, second);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "QKE_icon_set: Internal error, icon already set: 7\n");
  EXPECT_EQ(QKE_icon_get(7), first);
  // The refused record still belongs to the caller, while first belongs to the table and goes with
  // it.
  MEM_free_block(second);
}

TEST_F(IconTest, ChangedMarksTheBlocksPreview)
{
  ID *id = block("Block");
  Material *ma = reinterpret_cast<Material *>(id);
  const int icon_id = QKE_icon_getid(id);

  QKE_icon_changed(icon_id);
  ASSERT_NE(ma->preview, nullptr) << "created on the way";
  // Cleared so that a later 1 can only come from QKE_icon_changed.
  ma->preview->changed[0] = ma->preview->changed[1] = 0;

  QKE_globals.background = 1;
  QKE_icon_changed(icon_id);
  EXPECT_EQ(ma->preview->changed[0], 0);
  QKE_globals.background = 0;

  QKE_icon_changed(icon_id);
  EXPECT_EQ(ma->preview->changed[0], 1);
  EXPECT_EQ(ma->preview->changed[1], 1);
  // Id 101 was never given out; the call just has to return.
  QKE_icon_changed(icon_id + 1);
}

TEST_F(IconTest, IdsRunOutAfterWrappingAndFreedOnesComeBack)
{
  // Restarts the table with room for two ids before int ends: INT_MAX - 1 and INT_MAX.
  QKE_icons_init(INT_MAX - 1);
  ID *a = block("A");
  ID *b = block("B");
  ID *c = block("C");

  EXPECT_EQ(QKE_icon_getid(a), INT_MAX - 1);
  EXPECT_EQ(QKE_icon_getid(b), INT_MAX);
  testing::internal::CaptureStdout();
  // Both ids are in use, so the search finds none even after wrapping to the first id, and the
  // block keeps icon_id 0.
  EXPECT_EQ(QKE_icon_getid(c), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "QKE_icon_getid: Internal error - not enough IDs\n");
  EXPECT_EQ(c->icon_id, 0);

  QKE_icon_delete(a);
  EXPECT_EQ(QKE_icon_getid(c), INT_MAX - 1) << "the freed id is found again";
  EXPECT_EQ(QKE_icon_get(INT_MAX - 1)->obj, c);
}

} // namespace
