/* The converter's reading of a document material's texture slots. */
#pragma once

struct MTex;
struct Material;

/* The slot at index 0 to 17; null for another index or a null material. */
MTex *GetMaterialTextureSlot(Material *material, int index);
/* The leading non-empty slots, at most 10; -1 for a null material. */
int CountTextureSlots(Material *material);
