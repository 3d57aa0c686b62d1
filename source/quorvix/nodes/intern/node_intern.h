/* Internals shared by the node library's files. */
#pragma once

#include "QKE_node.h"
#include "listbase_types.h"

struct Main;

/* Range-for over a ListBase of records that begin with next and prev. */
template <typename T> struct node_list_range {
  struct iterator {
    T *at;
    T *operator*() const { return at; }
    iterator &operator++()
    {
      at = *reinterpret_cast<T **>(at); /* every listed record begins with next */
      return *this;
    }
    bool operator!=(const iterator &other) const { return at != other.at; }
  };
  T *first;
  iterator begin() const { return {first}; }
  iterator end() const { return {nullptr}; }
};
template <typename T> inline node_list_range<T> node_list(const ListBase &list)
{
  return {static_cast<T *>(list.first)};
}

/* The current main database, or null. */
Main *G_node_main(void);
/* 1 when the tree is a group listed in the current main database. */
bool node_tree_in_main(bNodeTree *ntree);
void node_call_init(bNodeTree *ntree, bNode *node, const bNodeType *ntype);
/* The target gets its own copy of the source's group type. */
void node_group_type_duplicate(bNodeTree *target, const bNodeTree *source);

/* Type-record builders for the static tables of each kind. */
bNodeType node_type_base(int type, const char *name, short nclass, short flag, float width,
                         float minwidth, float maxwidth, bNodeSocketType *inputs,
                         bNodeSocketType *outputs, const char *storagename, bNodeExecFn exec);

#define NODE_SOCK_END {-1, 0, "", 0, 0, 0, 0, 0, 0, nullptr, nullptr, 0}

/* Time nodes of every tree kind: start frame custom1, end frame custom2, one curve. */
void node_curve_time_init(bNode *node);
/* Curve 0 at the fraction of the way from start to end (0 for an empty range), in 0..1. */
float node_curve_time_factor(const bNode *node, int cfra);
