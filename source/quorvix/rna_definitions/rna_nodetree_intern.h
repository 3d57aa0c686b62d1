/* Shared by the node tree definitions and the per-type node definitions. */
#pragma once

struct Main;
struct PointerRNA;
struct QuorvixRNA;
struct Scene;
struct StructRNA;
struct bNode;
struct bNodeTree;

/* bNode.type of the group node, and the bNode.flag bit of a name the user gave. */
#define RNA_NODE_GROUP_TYPE 2
#define RNA_NODE_CUSTOM_NAME 0x400

struct RNANodeStructInfo {
  short type;
  const char *identifier, *ui_name, *base;
};
/* Terminated by an entry without identifier. */
extern const RNANodeStructInfo rna_node_structs[];

/* The tree a node pointer belongs to (its owner data block), or null. */
bNodeTree *rna_node_owner_tree(PointerRNA *ptr);
/* The node editor's tree-changed update for node of tree. */
void rna_node_changed(Main *main, bNodeTree *tree, bNode *node);
/* The node update of every node property. */
void rna_Node_update(Main *main, Scene *scene, PointerRNA *ptr);
/* Refine and path of every node struct. */
StructRNA *rna_Node_refine(PointerRNA *ptr);
char *rna_Node_path(PointerRNA *ptr);
