/* Constraint lists of every type written to a document and read back through the rigging
 * kernel's type information: settings survive byte for byte and their ID pointers are
 * resolved to the read blocks. */

#include "QKE_constraint.h"

#include "anim_fixture.h"

#include "QKE_object.h"
#include "QKE_text.h"
#include "QVO_datablocks.h"
#include "QVO_memfile.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"

#include "MEM_guardedalloc.h"

#include "constraint_settings_types.h"
#include "object_types.h"
#include "text_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Keeps the address of each ID slot as well as the name found there, so that a caller can read a
// pointer and also overwrite it in place.
struct Named {
  std::vector<std::pair<ID **, std::string>> ids;
};

void collect_ids(bConstraint * /*con*/, ID **pointer, short /*code*/, void *user)
{
  static_cast<Named *>(user)->ids.emplace_back(pointer, *pointer ? (*pointer)->name : "");
}

/* The settings with every ID pointer cleared, for comparing the rest byte for byte. */
std::vector<unsigned char> settings_without_ids(bConstraint *con)
{
  // Addresses differ between the written and the read document, so the ID slots are set to null
  // just for the copy and then put back in the order they were saved. The constraint is unchanged
  // on return. A type without walk_ids leaves the list empty and its bytes are copied as they are.
  const ConstraintTypeRecord *cti = QKE_constraint_typeinfo_of(con);
  std::vector<unsigned char> bytes(size_t(cti->settings_size));
  Named named;
  if (cti->walk_ids) {
    cti->walk_ids(con, collect_ids, &named);
  }
  std::vector<ID *> saved;
  for (auto &entry : named.ids) {
    saved.push_back(*entry.first);
    *entry.first = nullptr;
  }
  std::memcpy(bytes.data(), con->data, bytes.size());
  for (size_t i = 0; i < saved.size(); i++) {
    *named.ids[i].first = saved[i];
  }
  return bytes;
}

}  // namespace

TEST_F(AnimFixture, EveryConstraintTypeSurvivesADocumentRoundTrip)
{
  QVO_register_datablock_types();
  Object *owner = QKE_object_create_bare(OB_EMPTY, "Owner");
  Object *target = QKE_object_create_bare(OB_EMPTY, "Target");
  bAction *act = QKE_action_create("Act");
  ASSERT_TRUE(owner && target && act);
  owner->id.us = target->id.us = 1;

  std::pair<ID *, ID *> blocks(&target->id, &act->id);
  // One constraint of each type, in type order. The two common fields get values that depend on
  // the type, so type 7 has a headtail of 0.07 and an ownspace of 3, and a mix-up between
  // neighbours would show.
  for (short type = 1; type <= 24; type++) {
    bConstraint *con = QKE_constraint_add_to_object(owner, nullptr, type);
    ASSERT_NE(con, nullptr);
    con->headtail = float(type) / 100.0f;
    con->ownspace = char(type % 4);
    const ConstraintTypeRecord *cti = QKE_constraint_typeinfo_of(con);
    auto *bytes = static_cast<unsigned char *>(con->data);
    /* A pattern in every byte but the owned pointers, then real blocks in the ID pointers. */
    if (type != CONSTRAINT_TYPE_PYTHON && type != CONSTRAINT_TYPE_SPLINEIK) {
      /* Every fourth byte 0 ends the names (4-aligned char[32] fields) where the reader does. */
      for (int i = 0; i < cti->settings_size; i++) {
        // Type 2 gets 37 in byte 5 and 0 in byte 7. Larger sums wrap at 256: byte 40 of type 1 is
        // 281, stored as 25.
        bytes[i] = i % 4 == 3 ? 0 : static_cast<unsigned char>(i * 7 + type);
      }
    }
    if (type == CONSTRAINT_TYPE_SPLINEIK) {
      auto *spline = static_cast<bSplineIKConstraint *>(con->data);
      spline->chainlen = 4;
      spline->xzScaleMode = 2;
    }
    if (cti->walk_ids) {
      // The pattern has also filled the ID slots with meaningless addresses. Each slot the walk
      // reports is therefore overwritten before the document is written, with null for a code that
      // is neither object nor action.
      cti->walk_ids(
          con,
          [](bConstraint *, ID **pointer, short code, void *user) {
            auto *blocks = static_cast<std::pair<ID *, ID *> *>(user);
            *pointer = code == ID_AC ? blocks->second : (code == ID_OB ? blocks->first : nullptr);
          },
          &blocks);
    }
  }
  std::vector<std::vector<unsigned char>> before;
  for (bConstraint *con = static_cast<bConstraint *>(owner->constraints.first); con;
       con = con->next) {
    before.push_back(settings_without_ids(con));
  }

  MemFile mf = {};
  ASSERT_EQ(QVO_write_undo(QKE_globals.main, nullptr, &mf, 0), 1);
  QuorvFileData *qfd = QVO_read_document_undo(QKE_globals.main, "", &mf, nullptr);
  // The memory file is released before the result is tested, so everything compared below has to
  // stand without it.
  QVO_memfile_free(&mf);
  ASSERT_NE(qfd, nullptr);
  Object *read_owner = nullptr, *read_target = nullptr;
  for (ID *id = static_cast<ID *>(qfd->main->objects.first); id; id = static_cast<ID *>(id->next)) {
    if (std::strcmp(id->name, "OBOwner") == 0) {
      read_owner = reinterpret_cast<Object *>(id);
    }
    if (std::strcmp(id->name, "OBTarget") == 0) {
      read_target = reinterpret_cast<Object *>(id);
    }
  }
  ASSERT_TRUE(read_owner && read_target) << QVI_list_count(&qfd->main->objects);
  ID *read_act = static_cast<ID *>(qfd->main->actions.first);

  ASSERT_EQ(QVI_list_count(&read_owner->constraints), 24);
  size_t index = 0;
  const bConstraint *source = static_cast<const bConstraint *>(owner->constraints.first);
  // Both lists advance together. The count of 24 asserted above keeps source from running out, and
  // index picks the snapshot taken from the same position.
  for (bConstraint *con = static_cast<bConstraint *>(read_owner->constraints.first); con;
       con = con->next, source = source->next, index++) {
    SCOPED_TRACE(con->name);
    EXPECT_EQ(con->type, source->type);
    EXPECT_STREQ(con->name, source->name);
    EXPECT_EQ(con->headtail, source->headtail);
    EXPECT_EQ(con->ownspace, source->ownspace);
    ASSERT_NE(con->data, nullptr);
    const ConstraintTypeRecord *cti = QKE_constraint_typeinfo_of(con);
    if (cti->walk_ids) {
      Named named;
      cti->walk_ids(con, collect_ids, &named);
      for (auto &entry : named.ids) {
        ID *id = *entry.first;
        // The original blocks are still in memory, so a pointer left unresolved cannot happen to
        // equal the address of a read block.
        EXPECT_TRUE(id == &read_target->id || id == read_act || id == nullptr) << "no old address";
      }
    }
    // These two types received no pattern and their settings hold pointers to memory of their own,
    // whose addresses change on reading. Single fields are tested instead of the raw bytes.
    if (con->type == CONSTRAINT_TYPE_PYTHON) {
      EXPECT_NE(static_cast<bPythonConstraint *>(con->data)->prop, nullptr);
      continue;
    }
    if (con->type == CONSTRAINT_TYPE_SPLINEIK) {
      EXPECT_EQ(static_cast<bSplineIKConstraint *>(con->data)->chainlen, 4);
      continue;
    }
    EXPECT_EQ(settings_without_ids(con), before[index]);
  }
  QVO_free_document_data(qfd);
}
