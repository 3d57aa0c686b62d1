/*
 * Looks up a material's texture slot by index and counts the slots filled before the first gap, up
 * to 10; a null material gives null or -1.
 */
#include "QV_MaterialTextureSlots.h"

#include "material_types.h"

MTex *GetMaterialTextureSlot(Material *material, int index)
{
  if (material == nullptr || index < 0 || index >= MAX_MTEX) {
    return nullptr;
  }
  return material->mtex[index];
}

int CountTextureSlots(Material *material)
{
  if (material == nullptr) {
    return -1;
  }
  int count = 0;
  while (count < 10 && material->mtex[count] != nullptr) {
    count++;
  }
  return count;
}
