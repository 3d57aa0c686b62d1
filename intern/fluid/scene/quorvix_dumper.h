/* The world the library runs: after every frame (and once before the first) it writes each
 * domain's surface objects as gzip-compressed binary meshes, prefix_name_NNNN.bobj.gz. */
#pragma once

#include "fluid_world.h"

class lbxQuorvixDumper : public lbxWorld {
 public:
  lbxQuorvixDumper() = default;
  ~lbxQuorvixDumper() override;
  LBX_GUARDED_NEW("lbxQuorvixDumper")

  /* 0 when the frame was written, 1 when it was not. */
  int renderScene() override;
};
