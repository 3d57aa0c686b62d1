/* Ids of the data blocks one export writes. Names that differ only in bytes safeId replaces
 * ("a<b", "a>b") would share an id, and every reference to it would then reach the first
 * element alone: the other object's mesh and the other material were lost. */
#include "collada_export_intern.h"

#include "id_types.h"

#include <algorithm>

static DocumentIdScope *run_ids = nullptr;

DocumentIdScope::DocumentIdScope()
{
  run_ids = this;
}

DocumentIdScope::~DocumentIdScope()
{
  run_ids = nullptr;
}

std::string documentId(const ID *id)
{
  const std::string safe = safeId(plainName(id));
  if (run_ids == nullptr) {
    return safe;
  }
  const auto found = run_ids->given_.find(id);
  if (found != run_ids->given_.end()) {
    return found->second;
  }
  /* Among blocks of one kind: a material may share its object's id, as it always could. */
  std::vector<std::string> &taken = run_ids->taken_;
  const std::string kind(id->name, 2);
  std::string unique = safe;
  for (int n = 1; std::find(taken.begin(), taken.end(), kind + unique) != taken.end(); n++) {
    unique = safe + "_" + std::to_string(n);
  }
  taken.push_back(kind + unique);
  run_ids->given_.emplace(id, unique);
  return unique;
}
