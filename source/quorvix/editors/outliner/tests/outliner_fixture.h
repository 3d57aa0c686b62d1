/* A hand-built document for the outliner: records live in the fixture, only the outliner's own
 * tree and store are allocated, and the space is freed at the end so leaks show. */
#pragma once

#include "outliner_intern.h"

#include "QKE_main.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "id_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

/* Builds objects, scenes and bases by hand, links them into the lists of bmain and scene, and lets
   outliner_tree_rebuild turn them into rows. A test makes a scene, puts objects in it, calls
   rebuild and then looks rows up in one child list at a time. Open and closed state is kept in the
   store of soops, apart from the rows. */
class OutlinerFixture : public ::testing::Test
{
protected:
  void TearDown() override
  {
    outliner_tree_free(&soops.tree);
    outliner_store_free(&soops);
  }

  template <typename T> T *block(const char *code_and_name, ListBase *list)
  {
    /* Doubles give the record alignment and zeroed memory, and the extra one covers the remainder:
       20 bytes give 20 / 8 + 1 = 3 doubles. A deque does not move its elements when it grows at
       the end, so records handed out earlier stay valid. */
    auto *storage = &blocks.emplace_back(sizeof(T) / sizeof(double) + 1, 0.0);
    T *t = reinterpret_cast<T *>(storage->data());
    QVI_str_copy_bounded(reinterpret_cast<ID *>(t)->name, code_and_name, 24);
    if (list) {
      QVI_list_push_back(list, t);
    }
    return t;
  }
  Object *object(const char *name, Scene *sce = nullptr, int lay = 1)
  {
    auto *ob = block<Object>((std::string("OB") + name).c_str(), &bmain.objects);
    ob->lay = lay;
    if (sce) {
      link(sce, ob);
    }
    return ob;
  }
  Base *link(Scene *sce, Object *ob)
  {
    Base &base = bases.emplace_back();
    base = {};
    base.object = ob;
    /* Copied once: a later change of ob->lay does not reach this base. */
    base.lay = ob->lay;
    QVI_list_push_back(&sce->base, &base);
    return &base;
  }
  Scene *scene(const char *name)
  {
    auto *sce = block<Scene>((std::string("SC") + name).c_str(), &bmain.scenes);
    sce->lay = 1;
    return sce;
  }
  void rebuild(Scene *sce) { outliner_tree_rebuild(&soops, &bmain, sce); }

  TreeStoreElem *tselem(const TreeElem *te) { return outliner_store_elem(&soops, te); }
  void open(const TreeElem *te) { tselem(te)->flag &= ~STORE_CLOSED; }
  void close(const TreeElem *te) { tselem(te)->flag |= STORE_CLOSED; }

  static std::vector<TreeElem *> children(const ListBase &lb)
  {
    std::vector<TreeElem *> out;
    for (auto *te = static_cast<TreeElem *>(lb.first); te; te = te->next) {
      out.push_back(te);
    }
    return out;
  }
  static std::vector<std::string> names(const ListBase &lb)
  {
    std::vector<std::string> out;
    for (TreeElem *te : children(lb)) {
      /* A std::string cannot be built from null, so a row without a name is listed as an empty
         string. */
      out.emplace_back(te->name ? te->name : "");
    }
    return out;
  }
  static TreeElem *child_named(const ListBase &lb, const char *name)
  {
    for (TreeElem *te : children(lb)) {
      if (te->name && std::string(te->name) == name) {
        return te;
      }
    }
    return nullptr;
  }

  Main bmain = {};
  SpaceOops soops = {};
  std::deque<std::vector<double>> blocks;
  std::deque<Base> bases;
};
