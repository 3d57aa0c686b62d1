/* The rebuild of the whole tree by display mode, the nesting of objects below their parents,
 * the sort by name and the filter text. */
#include "outliner_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_main.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "SEQ_sequencer.h"

#include "group_types.h"
#include "id_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "sequence_types.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

void element_open(SpaceOops *soops, TreeElem *te)
{
  if (TreeStoreElem *tselem = outliner_store_elem(soops, te)) {
    tselem->flag &= ~STORE_CLOSED;
  }
}

// directdata carries the scene base of the object for code that needs it later. Callers without
// one pass null, as the group and visible-layer views do.
TreeElem *object_add(SpaceOops *soops, ListBase *lb, Object *ob, TreeElem *parent, void *base)
{
  TreeElem *te = outliner_element_add(soops, lb, ob, parent, OE_ID, 0);
  if (te) {
    te->directdata = base;
  }
  return te;
}

bool base_visible(const Scene *scene, const Base *base)
{
  // Layers are bits, and one shared bit is enough: a base on 0b101 shows in a scene with 0b100 but
  // not in one with 0b010.
  return (base->lay & scene->lay) != 0;
}

void build_by_mode(SpaceOops *soops, Main *mainvar, Scene *scene, bool first_build)
{
  ListBase *tree = &soops->tree;
  switch (soops->outlinevis) {
    case OUTLINER_ALL_SCENES:
      for (auto *sce = static_cast<Scene *>(mainvar->scenes.first); sce;
           sce = static_cast<Scene *>(sce->id.next)) {
        TreeElem *te = outliner_element_add(soops, tree, sce, nullptr, OE_ID, 0);
        // Only the first build opens the current scene's row. Later builds find the user's own
        // open and closed state in the store and must not override it.
        if (sce == scene && first_build) {
          element_open(soops, te);
        }
        for (auto *base = static_cast<Base *>(sce->base.first); base; base = base->next) {
          object_add(soops, &te->subtree, base->object, te, base);
        }
        // Nesting needs the lookup from objects to rows, which is then forgotten before the next
        // scene. An object used in two scenes would otherwise be nested below a parent row of the
        // wrong scene.
        outliner_objects_nest_by_parent(soops, &te->subtree);
        outliner_build_objects_forget();
      }
      break;
    case OUTLINER_CURRENT_SCENE:
      outliner_scene_contents_add(soops, tree, scene, nullptr);
      for (auto *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
        object_add(soops, tree, base->object, nullptr, base);
      }
      outliner_objects_nest_by_parent(soops, tree);
      break;
    case OUTLINER_VISIBLE_LAYERS:
      for (auto *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
        if (base_visible(scene, base)) {
          object_add(soops, tree, base->object, nullptr, nullptr);
        }
      }
      outliner_objects_nest_by_parent(soops, tree);
      break;
    case OUTLINER_SELECTED:
      for (auto *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
        // The active object is listed even when it is not selected, but like the others it must
        // share a layer with the scene.
        if (base_visible(scene, base) && (base == scene->basact || (base->flag & BA_SELECT))) {
          object_add(soops, tree, base->object, nullptr, base);
        }
      }
      outliner_objects_nest_by_parent(soops, tree);
      break;
    case OUTLINER_SAME_TYPES:
      if (scene->basact && scene->basact->object) {
        const short type = scene->basact->object->type;
        for (auto *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
          if (base->object && base->object->type == type) {
            object_add(soops, tree, base->object, nullptr, base);
          }
        }
        outliner_objects_nest_by_parent(soops, tree);
      }
      break;
    case OUTLINER_GROUPS:
      for (auto *group = static_cast<Group *>(mainvar->groups.first); group;
           group = static_cast<Group *>(group->id.next)) {
        if (group->id.us == 0) {
          continue;
        }
        TreeElem *te = outliner_element_add(soops, tree, group, nullptr, OE_ID, 0);
        for (auto *go = static_cast<GroupObject *>(group->gobject.first); go; go = go->next) {
          object_add(soops, &te->subtree, go->ob, te, nullptr);
        }
        outliner_objects_nest_by_parent(soops, &te->subtree);
        outliner_build_objects_forget();
      }
      break;
    case OUTLINER_LIBRARIES: {
      // All libraries first get a row at the top level and are moved in a second pass, since a
      // parent may come later in the list than its child.
      std::vector<std::pair<Library *, TreeElem *>> rows;
      for (auto *lib = static_cast<Library *>(mainvar->libraries.first); lib;
           lib = static_cast<Library *>(lib->id.next)) {
        rows.emplace_back(lib, outliner_element_add(soops, tree, lib, nullptr, OE_ID, 0));
      }
      for (auto &[lib, te] : rows) {
        if (!lib->parent) {
          continue;
        }
        /* Copied out: Clang 14 cannot capture a structured binding in a lambda. */
        const Library *wanted = lib->parent;
        auto parent = std::find_if(rows.begin(), rows.end(),
                                   [wanted](const auto &r) { return r.first == wanted; });
        // Only a row still without a parent is linked in the top-level list, and only from there
        // may it be unlinked.
        if (parent != rows.end() && te->parent == nullptr) {
          QVI_list_unlink(tree, te);
          QVI_list_push_back(&parent->second->subtree, te);
          te->parent = parent->second;
        }
      }
      break;
    }
    case OUTLINER_SEQUENCE: {
      Editing *ed = seq_editing_ensure(scene, 0);
      if (!ed || !ed->seqbasep || !ed->seqbasep->first) {
        return;
      }
      for (auto *seq = static_cast<Sequence *>(ed->seqbasep->first); seq; seq = seq->next) {
        // For strips with the files a, b, a the states are 0, 1 and 2. The first opens a shared
        // row holding both a strips, b gets a row of its own, and the last is skipped as it is
        // already in the shared row.
        const int state = outliner_sequence_dup_state(seq);
        if (state == 1) {
          outliner_element_add(soops, tree, seq, nullptr, OE_SEQUENCE, 0);
        }
        else if (state == 0) {
          TreeElem *te = outliner_element_add(soops, tree, seq, nullptr, OE_SEQUENCE_DUP, 0);
          outliner_sequence_dups_add(soops, seq, te, 0);
        }
      }
      break;
    }
    case OUTLINER_DATABLOCKS:
    case OUTLINER_USER_PREFERENCES:
    case OUTLINER_KEYMAPS:
      /* The data-access and key-map views are built by outliner_build_rna.cpp. */
      outliner_build_data_views(soops, mainvar, first_build);
      break;
    default:
      if (scene->basact) {
        object_add(soops, tree, scene->basact->object, nullptr, scene->basact);
      }
      break;
  }
}

const char *first_file(const Sequence *seq)
{
  return seq->strip && seq->strip->stripdata ? seq->strip->stripdata->name : nullptr;
}

struct SortEntry {
  TreeElem *te;
  const char *name;
  short idcode;
};

// Objects are ordered by the bytes of their names and come after all other rows. Two other rows
// compare as equal, so the stable sort keeps them in the order they were built.
int sort_compare(const SortEntry &a, const SortEntry &b)
{
  if (a.idcode == ID_OB && b.idcode == ID_OB) {
    return std::strcmp(a.name, b.name);
  }
  if (a.idcode == ID_OB) {
    return 1;
  }
  if (b.idcode == ID_OB) {
    return -1;
  }
  return 0;
}

} // namespace

int outliner_sequence_dup_state(const Sequence *seq)
{
  const char *file = first_file(seq);
  if (!file) {
    return 1;
  }
  // Earlier strips are searched first, so a middle one of three with the same file gives 2 and not
  // 0. Only the first use of a file gives 0, and a strip without a file counts as unique.
  for (const Sequence *p = seq->prev; p; p = p->prev) {
    const char *other = first_file(p);
    if (other && std::strcmp(other, file) == 0) {
      return 2;
    }
  }
  for (const Sequence *p = seq->next; p; p = p->next) {
    const char *other = first_file(p);
    if (other && std::strcmp(other, file) == 0) {
      return 0;
    }
  }
  return 1;
}

void outliner_sequence_dups_add(SpaceOops *soops, Sequence *seq, TreeElem *group, int index)
{
  const char *file = first_file(seq);
  // The walk starts at seq itself and only goes forward, which finds every use because the caller
  // passes the first one. Without a file nothing is added.
  for (Sequence *p = seq; p && file; p = p->next) {
    const char *other = first_file(p);
    if (other && std::strcmp(other, file) == 0) {
      outliner_element_add(soops, &group->subtree, p, group, OE_SEQUENCE, index);
    }
  }
}

void outliner_objects_nest_by_parent(SpaceOops *soops, ListBase *lb)
{
  TreeElem *next = nullptr;
  for (auto *te = static_cast<TreeElem *>(lb->first); te; te = next) {
    // The next row is taken before te moves, since linking te into another list rewrites its next
    // pointer.
    next = te->next;
    const TreeStoreElem *tselem = outliner_store_elem(soops, te);
    if (!tselem || tselem->type != OE_ID || te->idcode != ID_OB) {
      continue;
    }
    const auto *ob = reinterpret_cast<const Object *>(tselem->id);
    // A parent that has no row in this view is not found, and the object then stays at the level
    // where it was added.
    TreeElem *tep = ob->parent ? outliner_build_object_element(ob->parent) : nullptr;
    if (!tep || tep == te) {
      continue;
    }
    QVI_list_unlink(lb, te);
    QVI_list_push_back(&tep->subtree, te);
    // The moved row still has the parent it had in lb, so the children of tep are all pointed at
    // tep.
    for (auto *c = static_cast<TreeElem *>(tep->subtree.first); c; c = c->next) {
      c->parent = tep;
    }
  }
}

void outliner_tree_sort(SpaceOops *soops, ListBase *lb)
{
  auto *last = static_cast<TreeElem *>(lb->last);
  if (!last) {
    return;
  }
  // The last row decides for the whole list, because objects are added behind other kinds of rows,
  // such as the scene's contents.
  const TreeStoreElem *tselem = outliner_store_elem(soops, last);
  const bool sortable =
      tselem && (tselem->type == OE_DEFGROUP || (tselem->type == OE_ID && last->idcode == ID_OB));
  if (sortable && lb->first != lb->last) {
    std::vector<SortEntry> entries;
    for (auto *te = static_cast<TreeElem *>(lb->first); te; te = te->next) {
      const TreeStoreElem *t = outliner_store_elem(soops, te);
      const bool coded = t && (t->type == OE_ID || t->type == OE_DEFGROUP);
      entries.push_back({te, te->name ? te->name : "", coded ? te->idcode : short(0)});
    }
    // Leading rows with code 0 keep their place and only the rest is sorted: two such rows
    // followed by the objects "b" and "a" give the same two rows, then "a" and "b".
    auto first_coded = std::find_if(entries.begin(), entries.end(),
                                    [](const SortEntry &e) { return e.idcode != 0; });
    std::stable_sort(first_coded, entries.end(), [](const SortEntry &a, const SortEntry &b) {
      return sort_compare(a, b) < 0;
    });
    // The list is emptied and linked again in sorted order. The entries hold the row pointers
    // meanwhile, so no row is lost.
    lb->first = lb->last = nullptr;
    for (const SortEntry &e : entries) {
      e.te->next = e.te->prev = nullptr;
      QVI_list_push_back(lb, e.te);
    }
  }
  // The children are visited even when this level was not sorted, as objects may lie below rows of
  // other kinds.
  for (auto *te = static_cast<TreeElem *>(lb->first); te; te = te->next) {
    outliner_tree_sort(soops, &te->subtree);
  }
}

bool outliner_name_matches(const TreeElem *te, const char *filter, int search_flags)
{
  char pattern[40];
  if (search_flags & OUTLINER_MATCH_COMPLETE) {
    QVI_str_copy_bounded(pattern, filter, sizeof(pattern));
  }
  else {
    // At most 31 characters of the filter are used, which with two stars and the end mark fits the
    // 40 bytes. "cube" becomes "*cube*" and, unless case matters, finds "MyCube.001". Wildcards
    // typed by the user work in both forms.
    std::snprintf(pattern, sizeof(pattern), "*%.31s*", filter);
  }
  const int flags = (search_flags & OUTLINER_MATCH_CASE) ? 0 : FNM_CASEFOLD;
  return te->name && fnmatch(pattern, te->name, flags) == 0;
}

bool outliner_tree_filter(SpaceOops *soops, ListBase *lb)
{
  // An empty filter keeps every row and returns true even for an empty list, so the result then
  // says nothing about its content.
  if (soops->search_string[0] == 0) {
    return true;
  }
  TreeElem *next = nullptr;
  for (auto *te = static_cast<TreeElem *>(lb->first); te; te = next) {
    next = te->next;
    // A matching row stays whatever is left below it, but its children are still filtered, so
    // those that do not match go.
    if (outliner_name_matches(te, soops->search_string, soops->search_flags)) {
      outliner_tree_filter(soops, &te->subtree);
      continue;
    }
    // A row that does not match stays only if it is open and something below it survives. A closed
    // row is dropped without searching its children, so a match hidden inside it is not found.
    if (outliner_element_closed(soops, te) || !outliner_tree_filter(soops, &te->subtree)) {
      QVI_list_unlink(lb, te);
      outliner_element_free(te);
    }
  }
  return lb->first != nullptr;
}

void outliner_tree_rebuild(SpaceOops *soops, Main *mainvar, Scene *scene)
{
  // Has to be read before the build, since adding rows fills the store.
  const bool first_build = soops->treestore == nullptr;
  // The old tree is kept only if it has rows, the space asks for it and nothing has marked it
  // stale.
  if (soops->tree.first && (soops->storeflag & STOREFLAG_KEEP_TREE) &&
      !(soops->storeflag & STOREFLAG_TREE_STALE)) {
    return;
  }
  soops->storeflag &= ~STOREFLAG_TREE_STALE;
  outliner_tree_free(&soops->tree);
  outliner_store_clean(soops);
  outliner_build_objects_forget();
  if (!mainvar) {
    return;
  }
  const short mode = soops->outlinevis;
  // Every mode numbered from OUTLINER_DATABLOCKS up counts as working without a scene, so the
  // order of these constants matters. The other modes read scene without a test in build_by_mode
  // and rely on the return below.
  const bool needs_scene = !(mode == OUTLINER_ALL_SCENES || mode == OUTLINER_GROUPS ||
                             mode == OUTLINER_LIBRARIES || mode >= OUTLINER_DATABLOCKS);
  if (needs_scene && !scene) {
    return;
  }
  build_by_mode(soops, mainvar, scene, first_build);
  // The lookup holds pointers to rows, and the filter below may free some of them, so it is
  // forgotten before that.
  outliner_build_objects_forget();
  if (mode == OUTLINER_SEQUENCE && !soops->tree.first) {
    return;
  }
  outliner_tree_sort(soops, &soops->tree);
  outliner_tree_filter(soops, &soops->tree);
}
