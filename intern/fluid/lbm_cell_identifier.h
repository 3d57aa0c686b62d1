/* Names one cell of one grid level for tools outside the solver (statistics, debug printing):
 * the solver creates them, advances them over every cell and answers queries about them; the
 * caller gives each back through the solver's deleteCellIterator. */
#pragma once

#include "scene/guarded_new.h"
#include "scene/vector3.h"

#include <string>

/* Contents a cell identifier could carry; the solver only clears them. */
struct LbmCellContents {
  lbxVec3f mVec = lbxVec3f(0.0f);
};

class CellIdentifierInterface {
 public:
  virtual ~CellIdentifierInterface() = default;
  virtual std::string getAsString() const = 0;
  virtual bool equal(const CellIdentifierInterface *other) const = 0;

  /* Non-zero once the identifier has passed the last cell. */
  int mEnd = 0;
};

class UniformFsgrCellIdentifier : public CellIdentifierInterface, public LbmCellContents {
 public:
  LBX_GUARDED_NEW("UniformFsgrCellIdentifier")

  std::string getAsString() const override
  {
    return "{ i" + std::to_string(x) + ",j" + std::to_string(y) + ",k" + std::to_string(z) +
           " }";
  }
  bool equal(const CellIdentifierInterface *other) const override
  {
    const auto *cell = dynamic_cast<const UniformFsgrCellIdentifier *>(other);
    return cell && cell->x == x && cell->y == y && cell->z == z && cell->level == level;
  }

  int level = 0;
  int x = 0, y = 0, z = 0;
};
