/* Which texture slots of a document material the converter reads. */
#include "QV_MaterialTextureSlots.h"
#include "material_types.h"
#include "texture_types.h"

#include <gtest/gtest.h>

namespace
{

TEST(MaterialTextureSlots, LeadingSlotsUpToTenAndIndexBounds)
{
  MTex slot{};
  struct Row {
    const char *name;
    int filled; /* leading slots in use */
    int gap_at; /* another slot in use after a gap, or -1 */
    int count;
  };
  const Row rows[] = {
      {"none", 0, -1, 0},
      {"three, then a gap", 3, 5, 3},
      {"all eighteen count as ten", 18, -1, 10},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Material material{};
    for (int i = 0; i < row.filled; i++) {
      material.mtex[i] = &slot;
    }
    if (row.gap_at >= 0) {
      material.mtex[row.gap_at] = &slot;
    }
    EXPECT_EQ(CountTextureSlots(&material), row.count);
    EXPECT_EQ(GetMaterialTextureSlot(&material, 17), row.filled == 18 ? &slot : nullptr);
    EXPECT_EQ(GetMaterialTextureSlot(&material, 18), nullptr);
    EXPECT_EQ(GetMaterialTextureSlot(&material, -1), nullptr);
  }
  EXPECT_EQ(CountTextureSlots(nullptr), -1);
  EXPECT_EQ(GetMaterialTextureSlot(nullptr, 0), nullptr);
}

} // namespace
