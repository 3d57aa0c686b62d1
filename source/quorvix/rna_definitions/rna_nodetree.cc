/* Node trees of all three kinds ("NodeTree"), their nodes ("Node", refined by type into the group
 * node and one struct type per node type of the compositor, shader and texture families) and the
 * nodes' sockets ("NodeSocket", refined by value kind). */
#include "notifier_codes.h"
#include "rna_define_fields.h"
#include "rna_internal.h"
#include "rna_nodetree_intern.h"

#include <cfloat>
#include <cstdio>

/* Every node type with a struct of its own, by type number. */
const RNANodeStructInfo rna_node_structs[] = {
    {1, "ShaderNodeOutput", "Output", "ShaderNode"},
    {100, "ShaderNodeMaterial", "Material", "ShaderNode"},
    {101, "ShaderNodeRGB", "RGB", "ShaderNode"},
    {102, "ShaderNodeValue", "Value", "ShaderNode"},
    {103, "ShaderNodeMixRGB", "MixRGB", "ShaderNode"},
    {104, "ShaderNodeValToRGB", "Value to RGB", "ShaderNode"},
    {105, "ShaderNodeRGBToBW", "RGB to BW", "ShaderNode"},
    {106, "ShaderNodeTexture", "Texture", "ShaderNode"},
    {107, "ShaderNodeNormal", "Normal", "ShaderNode"},
    {108, "ShaderNodeGeometry", "Geometry", "ShaderNode"},
    {109, "ShaderNodeMapping", "Mapping", "ShaderNode"},
    {110, "ShaderNodeVectorCurve", "Vector Curve", "ShaderNode"},
    {111, "ShaderNodeRGBCurve", "RGB Curve", "ShaderNode"},
    {114, "ShaderNodeCameraData", "Camera Data", "ShaderNode"},
    {115, "ShaderNodeMath", "Math", "ShaderNode"},
    {116, "ShaderNodeVectorMath", "Vector Math", "ShaderNode"},
    {117, "ShaderNodeSqueeze", "Squeeze", "ShaderNode"},
    {118, "ShaderNodeExtendedMaterial", "Extended Material", "ShaderNode"},
    {119, "ShaderNodeInvert", "Invert", "ShaderNode"},
    {120, "ShaderNodeSeparateRGB", "Separate RGB", "ShaderNode"},
    {121, "ShaderNodeCombineRGB", "Combine RGB", "ShaderNode"},
    {122, "ShaderNodeHueSaturation", "Hue/Saturation", "ShaderNode"},
    {201, "CompositorNodeViewer", "Viewer", "CompositorNode"},
    {202, "CompositorNodeRGB", "RGB", "CompositorNode"},
    {203, "CompositorNodeValue", "Value", "CompositorNode"},
    {204, "CompositorNodeMixRGB", "Mix RGB", "CompositorNode"},
    {205, "CompositorNodeValToRGB", "Val to RGB", "CompositorNode"},
    {206, "CompositorNodeRGBToBW", "RGB to BW", "CompositorNode"},
    {207, "CompositorNodeNormal", "Normal", "CompositorNode"},
    {208, "CompositorNodeCurveVec", "Vector Curve", "CompositorNode"},
    {209, "CompositorNodeCurveRGB", "RGB Curve", "CompositorNode"},
    {210, "CompositorNodeAlphaOver", "Alpha Over", "CompositorNode"},
    {211, "CompositorNodeBlur", "Blur", "CompositorNode"},
    {212, "CompositorNodeFilter", "Filter", "CompositorNode"},
    {213, "CompositorNodeMapValue", "Map Value", "CompositorNode"},
    {214, "CompositorNodeTime", "Time", "CompositorNode"},
    {215, "CompositorNodeVecBlur", "Vector Blur", "CompositorNode"},
    {216, "CompositorNodeSepRGBA", "Separate RGBA", "CompositorNode"},
    {217, "CompositorNodeSepHSVA", "Separate HSVA", "CompositorNode"},
    {218, "CompositorNodeSetAlpha", "Set Alpha", "CompositorNode"},
    {219, "CompositorNodeHueSat", "Hue/Saturation", "CompositorNode"},
    {220, "CompositorNodeImage", "Image", "CompositorNode"},
    {221, "CompositorNodeRLayers", "Render Layers", "CompositorNode"},
    {222, "CompositorNodeComposite", "Composite", "CompositorNode"},
    {223, "CompositorNodeOutputFile", "Output File", "CompositorNode"},
    {224, "CompositorNodeTexture", "Texture", "CompositorNode"},
    {225, "CompositorNodeTranslate", "Translate", "CompositorNode"},
    {226, "CompositorNodeZcombine", "Z Combine", "CompositorNode"},
    {227, "CompositorNodeCombRGBA", "Combine RGBA", "CompositorNode"},
    {228, "CompositorNodeDilateErode", "Dilate/Erode", "CompositorNode"},
    {229, "CompositorNodeRotate", "Rotate", "CompositorNode"},
    {230, "CompositorNodeScale", "Scale", "CompositorNode"},
    {231, "CompositorNodeSepYCCA", "Separate YCCA", "CompositorNode"},
    {232, "CompositorNodeCombYCCA", "Combine YCCA", "CompositorNode"},
    {233, "CompositorNodeSepYUVA", "Separate YUVA", "CompositorNode"},
    {234, "CompositorNodeCombYUVA", "Combine YUVA", "CompositorNode"},
    {235, "CompositorNodeDiffMatte", "Difference Key", "CompositorNode"},
    {236, "CompositorNodeColorSpill", "Color Spill", "CompositorNode"},
    {237, "CompositorNodeChromaMatte", "Chroma Key", "CompositorNode"},
    {238, "CompositorNodeChannelMatte", "Channel Key", "CompositorNode"},
    {239, "CompositorNodeFlip", "Flip", "CompositorNode"},
    {240, "CompositorNodeSplitViewer", "Split Viewer", "CompositorNode"},
    {242, "CompositorNodeMapUV", "Map UV", "CompositorNode"},
    {243, "CompositorNodeIDMask", "ID Mask", "CompositorNode"},
    {244, "CompositorNodeDefocus", "Defocus", "CompositorNode"},
    {245, "CompositorNodeDisplace", "Displace", "CompositorNode"},
    {246, "CompositorNodeCombHSVA", "Combine HSVA", "CompositorNode"},
    {247, "CompositorNodeMath", "Math", "CompositorNode"},
    {248, "CompositorNodeLumaMatte", "Luma Matte", "CompositorNode"},
    {249, "CompositorNodeBrightContrast", "Bright Contrast", "CompositorNode"},
    {250, "CompositorNodeGamma", "Gamma", "CompositorNode"},
    {251, "CompositorNodeInvert", "Invert", "CompositorNode"},
    {252, "CompositorNodeNormalize", "Normalize", "CompositorNode"},
    {253, "CompositorNodeCrop", "Crop", "CompositorNode"},
    {254, "CompositorNodeDBlur", "DBlur", "CompositorNode"},
    {255, "CompositorNodeBilateralblur", "Bilateral Blur", "CompositorNode"},
    {256, "CompositorNodePremulKey", "Premul Key", "CompositorNode"},
    {257, "CompositorNodeDistanceMatte", "Distance Matte", "CompositorNode"},
    {258, "CompositorNodeLevels", "Levels", "CompositorNode"},
    {259, "CompositorNodeColorMatte", "Color Matte", "CompositorNode"},
    {260, "CompositorNodeColorBalance", "Color Balance", "CompositorNode"},
    {261, "CompositorNodeHueCorrect", "Hue Correct", "CompositorNode"},
    {301, "CompositorNodeGlare", "Glare", "CompositorNode"},
    {302, "CompositorNodeTonemap", "Tonemap", "CompositorNode"},
    {303, "CompositorNodeLensdist", "Lensdist", "CompositorNode"},
    {401, "TextureNodeOutput", "Output", "TextureNode"},
    {402, "TextureNodeChecker", "Checker", "TextureNode"},
    {403, "TextureNodeTexture", "Texture", "TextureNode"},
    {404, "TextureNodeBricks", "Bricks", "TextureNode"},
    {405, "TextureNodeMath", "Math", "TextureNode"},
    {406, "TextureNodeMixRGB", "Mix RGB", "TextureNode"},
    {407, "TextureNodeRGBToBW", "RGB To BW", "TextureNode"},
    {408, "TextureNodeValToRGB", "Val To RGB", "TextureNode"},
    {409, "TextureNodeImage", "Image", "TextureNode"},
    {410, "TextureNodeCurveRGB", "RGB Curve", "TextureNode"},
    {411, "TextureNodeInvert", "Invert", "TextureNode"},
    {412, "TextureNodeHueSaturation", "Hue/Saturation", "TextureNode"},
    {413, "TextureNodeCurveTime", "Curve Time", "TextureNode"},
    {414, "TextureNodeRotate", "Rotate", "TextureNode"},
    {415, "TextureNodeViewer", "Viewer", "TextureNode"},
    {416, "TextureNodeTranslate", "Translate", "TextureNode"},
    {417, "TextureNodeCoordinates", "Coordinates", "TextureNode"},
    {418, "TextureNodeDistance", "Distance", "TextureNode"},
    {419, "TextureNodeCompose", "Compose", "TextureNode"},
    {420, "TextureNodeDecompose", "Decompose", "TextureNode"},
    {421, "TextureNodeValToNor", "Val to Nor", "TextureNode"},
    {422, "TextureNodeScale", "Scale", "TextureNode"},
    {0, nullptr, nullptr, nullptr},
};

#ifdef RNA_RUNTIME

#include "ED_node.h"
#include "QKE_node.h"
#include "QKE_animsys.h"

#include "QKE_global.h"
#include "QKE_id.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "node_types.h"

#include <algorithm>
#include <cstring>
#include <vector>

// The group type is tested first because the struct table has no entry for type 2. Other types are
// looked up by number and their struct is then found by identifier, so type 220 leads to
// CompositorNodeImage. A type absent from the table, such as 123, and an entry whose struct cannot
// be found both end at the plain Node, so the result is never null.
StructRNA *rna_Node_refine(PointerRNA *ptr)
{
  const short type = static_cast<bNode *>(ptr->data)->type;
  if (type == RNA_NODE_GROUP_TYPE) {
    return &RNA_NodeGroup;
  }
  for (const RNANodeStructInfo *info = rna_node_structs; info->identifier; info++) {
    if (info->type == type) {
      if (StructRNA *srna = RNA_struct_find(info->identifier)) {
        return srna;
      }
      // Type numbers do not repeat in the table, so after a match whose struct is not found there
      // is no later entry worth trying.
      break;
    }
  }
  return &RNA_Node;
}

// Reads the kind from the socket itself, so one collection of NodeSocket can mix kinds and each
// item still shows its own default_value length. A kind outside the three cases becomes the
// unknown type instead of a struct whose accessors would copy the wrong number of floats.
static StructRNA *rna_NodeSocket_refine(PointerRNA *ptr)
{
  switch (static_cast<bNodeSocket *>(ptr->data)->type) {
  case SOCK_VALUE:
    return &RNA_ValueNodeSocket;
  case SOCK_VECTOR:
    return &RNA_VectorNodeSocket;
  case SOCK_RGBA:
    return &RNA_RGBANodeSocket;
  default:
    return &RNA_UnknownType;
  }
}

// The id code is checked before the cast because the owner may be absent or a data block of
// another kind. Callers must expect null: updates then do nothing, socket paths come out null and
// the group loop check is skipped.
bNodeTree *rna_node_owner_tree(PointerRNA *ptr)
{
  return ptr->owner_id && QKE_id_code(ptr->owner_id) == ID_NT
             ? reinterpret_cast<bNodeTree *>(ptr->owner_id)
             : nullptr;
}

/* The node of tree whose inputs (preferred) or outputs hold sock, with its place there. */
static bNode *rna_node_of_socket(bNodeTree *tree, bNodeSocket *sock, bool *r_input, int *r_index)
{
  // Accepting null here lets callers pass the result of rna_node_owner_tree straight in.
  if (!tree) {
    return nullptr;
  }
  // A bare socket pointer does not tell its node here, so the search walks the nodes and compares
  // list membership. The cost grows with the total number of sockets in the tree. The two result
  // arguments are written only on a match, which is why callers initialise them.
  for (bNode *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
    int index = QVI_list_index_of(&node->inputs, sock);
    if (index >= 0) {
      *r_input = true;
      *r_index = index;
      return node;
    }
    // The outputs are searched only when the inputs did not hold the socket. A negative index
    // means not found, so index 0, the first socket, is a valid hit.
    index = QVI_list_index_of(&node->outputs, sock);
    if (index >= 0) {
      *r_input = false;
      *r_index = index;
      return node;
    }
  }
  return nullptr;
}

// Builds the path relative to the node tree, for example nodes["Blur"]. The name is the key, so
// renaming a node changes its path; rna_Node_name_update carries stored animation paths along for
// that reason.
char *rna_Node_path(PointerRNA *ptr)
{
  char buf[64];
  // Nine characters surround the name, which leaves room for a name of 54 characters and the
  // terminator before snprintf would cut the path.
  snprintf(buf, sizeof(buf), "nodes[\"%s\"]", static_cast<bNode *>(ptr->data)->name);
  // The buffer lives on the stack, so the caller is handed a duplicate that outlives this call.
  return QVI_str_dup(buf);
}

// Addresses a socket by its node's name and its place in the list: the third output of a node
// called Mix gives nodes["Mix"].outputs[2]. Inserting or reordering sockets therefore changes the
// paths of those behind.
static char *rna_NodeSocket_path(PointerRNA *ptr)
{
  bool input = false;
  int index = -1;
  bNode *node = rna_node_of_socket(rna_node_owner_tree(ptr), static_cast<bNodeSocket *>(ptr->data),
                                   &input, &index);
  // A socket that no node of the owner tree holds, or an owner that is no node tree, has no path.
  // Callers have to handle the null.
  if (!node) {
    return nullptr;
  }
  char buf[96];
  snprintf(buf, sizeof(buf), "nodes[\"%s\"].%s[%d]", node->name, input ? "inputs" : "outputs",
           index);
  return QVI_str_dup(buf);
}

// Common end of the update callbacks for nodes, groups and sockets. Without a tree there is
// nothing to refresh and the call is silently dropped.
void rna_node_changed(Main *main, bNodeTree *tree, bNode *node)
{
  if (tree) {
    // Some callers may have no Main at hand, so the global one stands in for null.
    ED_node_tree_changed_everywhere(main ? main : QKE_globals.main, nullptr, tree, node);
  }
}

// Expects ptr->data to be a bNode. Socket properties cannot use it directly, since their data is a
// bNodeSocket; they go through rna_NodeSocket_value_update, which finds the node first.
void rna_Node_update(Main *main, Scene * /*scene*/, PointerRNA *ptr)
{
  rna_node_changed(main, rna_node_owner_tree(ptr), static_cast<bNode *>(ptr->data));
}

/* The name a node had before its last rename, for the path rename that follows the store. */
static struct {
  // Used for comparison only and never dereferenced. Null means that no rename is pending.
  const bNode *node;
  // Filled with a bound of sizeof(bNode::name), so this array must be at least as large as that
  // field. Enlarging the node's name means enlarging this too.
  char name[32];
} rna_node_previous_name;

// First half of a rename: it keeps the old name and stores the new one, which at this point may
// still clash with another node. rna_Node_name_update completes the work. There is one slot for
// all nodes, so the update has to run before the next node is renamed.
static void rna_Node_name_set(PointerRNA *ptr, const char *value)
{
  bNode *node = static_cast<bNode *>(ptr->data);
  rna_node_previous_name.node = node;
  // Has to come before the store below, which overwrites the only other copy of the old name.
  QVI_str_copy_bounded(rna_node_previous_name.name, node->name, sizeof(node->name));
  QVI_str_copy_bounded(node->name, value, sizeof(node->name));
}

// Second half of a rename. If Blur is renamed to Mix while another Mix exists, the setter has kept
// Blur and stored Mix; this function first makes the stored name unique in the tree and then moves
// animation paths from Blur to the name that resulted.
static void rna_Node_name_update(Main *main, Scene *scene, PointerRNA *ptr)
{
  bNode *node = static_cast<bNode *>(ptr->data);
  if (bNodeTree *tree = rna_node_owner_tree(ptr)) {
    // The name must be final before paths are rewritten, or they would point at the node that
    // already owned the requested name. The list helper works on any struct, hence the offset and
    // size of the name field.
    QVI_list_make_unique_name(&tree->nodes, node, "Node", '.', int(offsetof(bNode, name)),
                              int(sizeof(node->name)));
  }
  // Set on each run of this callback, so a name given through this property is marked as the
  // user's own.
  node->flag |= RNA_NODE_CUSTOM_NAME;
  // Paths are rewritten only if the kept name belongs to this node. An update that runs without a
  // preceding store finds another pointer or null here and leaves the paths alone.
  if (rna_node_previous_name.node == node) {
    QKE_animdata_rename_paths_all("nodes", rna_node_previous_name.name, node->name);
  }
  // Cleared whether or not it matched, so that a node allocated later at the same address cannot
  // be taken for the one renamed earlier.
  rna_node_previous_name.node = nullptr;
  rna_Node_update(main, scene, ptr);
}

// The struct keeps the position in two separate floats, while the property is an array of two, so
// accessors translate between them.
static void rna_Node_location_get(PointerRNA *ptr, float *values)
{
  const bNode *node = static_cast<bNode *>(ptr->data);
  values[0] = node->locx;
  values[1] = node->locy;
}

static void rna_Node_location_set(PointerRNA *ptr, const float *values)
{
  bNode *node = static_cast<bNode *>(ptr->data);
  // These bounds repeat the range declared for the property in rna_def_node, and the two should
  // change together. A value of 12000 is stored as 10000 and -12000 as -10000.
  auto clamp = [](float v) { return v < -10000.0f ? -10000.0f : (v > 10000.0f ? 10000.0f : v); };
  node->locx = clamp(values[0]);
  node->locy = clamp(values[1]);
}

/* Whether tree is found, through group nodes at any depth, in within: a tree of several groups
 * may already loop in a document, so each tree is walked once. */
static bool rna_node_tree_holds(bNodeTree *within, const bNodeTree *tree)
{
  // The vector is both the queue of trees still to visit and the record of those already found.
  // The starting tree is in it from the outset, so a tree counts as holding itself. within must
  // not be null.
  std::vector<bNodeTree *> seen = {within};
  // Walks by index because push_back may reallocate the vector, which would invalidate iterators.
  // Say the owner is A, the candidate group B uses C, and C uses A: the list grows to B, C, A and
  // the third step returns true.
  for (size_t next = 0; next < seen.size(); next++) {
    if (seen[next] == tree) {
      return true;
    }
    for (bNode *node = static_cast<bNode *>(seen[next]->nodes.first); node; node = node->next) {
      // A group node may have no tree assigned, and other node types can keep data blocks of other
      // kinds in the same id field, so both are checked before the cast.
      if (node->type != RNA_NODE_GROUP_TYPE || !node->id || QKE_id_code(node->id) != ID_NT) {
        continue;
      }
      bNodeTree *group = reinterpret_cast<bNodeTree *>(node->id);
      // Skipping trees already listed is what ends the walk when groups refer to each other in a
      // loop, and it also avoids repeated work when many nodes share a group.
      if (std::find(seen.begin(), seen.end(), group) == seen.end()) {
        seen.push_back(group);
      }
    }
  }
  return false;
}

/* A group may not hold the tree it sits in: its evaluation would never end. */
static void rna_NodeGroup_nodetree_set(PointerRNA *ptr, PointerRNA value)
{
  bNode *node = static_cast<bNode *>(ptr->data);
  bNodeTree *group = static_cast<bNodeTree *>(value.data);
  const bNodeTree *owner = rna_node_owner_tree(ptr);
  // The search starts at the new group and looks for the owner, since a loop closes only if the
  // owner is reachable from what is assigned. Choosing the owner itself is caught at the first
  // step. Clearing the pointer needs no check.
  if (group && owner && rna_node_tree_holds(group, owner)) {
    RNA_property_refuse("node tree \"%s\" holds this group node, a group cannot hold itself",
                        group->id.name + 2);
    // Leaving before any user count is touched keeps the node and its previous tree exactly as
    // they were.
    return;
  }
  // The node's reference counts as a user of the tree, so the old tree loses one before the new
  // one gains one. Storing node->id elsewhere without the same pair of calls would put the counts
  // out of step.
  if (node->id) {
    QKE_id_user_decrement(node->id);
  }
  if (group) {
    QKE_id_user_increment(&group->id);
  }
  // A null value empties the group node, which rna_node_tree_holds and the update callback both
  // allow for.
  node->id = group ? &group->id : nullptr;
}

static void rna_NodeGroup_nodetree_update(Main *main, Scene *scene, PointerRNA *ptr)
{
  bNode *node = static_cast<bNode *>(ptr->data);
  // Runs after the setter, so node->id is already the new tree. An emptied group has no tree to
  // verify, but its owner tree still gets the change update below.
  if (node->id) {
    QKE_node_group_verify_users(main ? main : QKE_globals.main,
                                reinterpret_cast<bNodeTree *>(node->id));
  }
  rna_Node_update(main, scene, ptr);
}

// Changing a socket's value affects the node that holds it, so that node is looked up and reported
// as changed. If no node holds the socket, no update is sent. Side and index are required by the
// search but not used here.
static void rna_NodeSocket_value_update(Main *main, Scene * /*scene*/, PointerRNA *ptr)
{
  bNodeTree *tree = rna_node_owner_tree(ptr);
  bool input = false;
  int index = -1;
  if (bNode *node = rna_node_of_socket(tree, static_cast<bNodeSocket *>(ptr->data), &input,
                                       &index)) {
    rna_node_changed(main, tree, node);
  }
}

/* Socket defaults are stored as given: the socket's own limits are only reported. */
#define RNA_SOCKET_VALUE(kind, length)                                                         \
  static void rna_##kind##NodeSocket_default_value_get(PointerRNA *ptr, float *values)         \
  {                                                                                            \
    memcpy(values, static_cast<bNodeSocket *>(ptr->data)->ns.vec, sizeof(float) * (length));   \
  }                                                                                            \
  static void rna_##kind##NodeSocket_default_value_set(PointerRNA *ptr, const float *values)   \
  {                                                                                            \
    memcpy(static_cast<bNodeSocket *>(ptr->data)->ns.vec, values, sizeof(float) * (length));   \
  }

// The second argument is the number of floats copied to and from the start of ns.vec. It has to
// equal the length given for the same kind in rna_def_node_socket: Vector copies three floats, so
// its property must be an array of three.
RNA_SOCKET_VALUE(Value, 1)
RNA_SOCKET_VALUE(Vector, 3)
RNA_SOCKET_VALUE(RGBA, 4)

static void rna_NodeSocket_value_range(PointerRNA *ptr, float *min, float *max)
{
  // The limits come from the individual socket, so two sockets of one kind can report different
  // ranges. The generated setters do not consult them.
  const bNodeSocket *sock = static_cast<bNodeSocket *>(ptr->data);
  *min = sock->ns.min;
  *max = sock->ns.max;
}

#else

// Choices for the type property of CompositorNode. Numbers must agree with rna_node_structs, which
// picks the struct, and an added node type needs an entry in both. The last two real entries fall
// outside the family's numbers: 123 has no struct of its own and shows as a plain Node, and 2 is
// the group node.
static const EnumPropertyItem compositor_node_type_items[] = {
    {201, "VIEWER", 0, "Viewer", ""},
    {202, "RGB", 0, "RGB", ""},
    {203, "VALUE", 0, "Value", ""},
    {204, "MIX_RGB", 0, "Mix RGB", ""},
    {205, "VALTORGB", 0, "Val to RGB", ""},
    {206, "RGBTOBW", 0, "RGB to BW", ""},
    {207, "NORMAL", 0, "Normal", ""},
    {208, "CURVE_VEC", 0, "Vector Curve", ""},
    {209, "CURVE_RGB", 0, "RGB Curve", ""},
    {210, "ALPHAOVER", 0, "Alpha Over", ""},
    {211, "BLUR", 0, "Blur", ""},
    {212, "FILTER", 0, "Filter", ""},
    {213, "MAP_VALUE", 0, "Map Value", ""},
    {214, "TIME", 0, "Time", ""},
    {215, "VECBLUR", 0, "Vector Blur", ""},
    {216, "SEPRGBA", 0, "Separate RGBA", ""},
    {217, "SEPHSVA", 0, "Separate HSVA", ""},
    {218, "SETALPHA", 0, "Set Alpha", ""},
    {219, "HUE_SAT", 0, "Hue/Saturation", ""},
    {220, "IMAGE", 0, "Image", ""},
    {221, "R_LAYERS", 0, "Render Layers", ""},
    {222, "COMPOSITE", 0, "Composite", ""},
    {223, "OUTPUT_FILE", 0, "Output File", ""},
    {224, "TEXTURE", 0, "Texture", ""},
    {225, "TRANSLATE", 0, "Translate", ""},
    {226, "ZCOMBINE", 0, "Z Combine", ""},
    {227, "COMBRGBA", 0, "Combine RGBA", ""},
    {228, "DILATEERODE", 0, "Dilate/Erode", ""},
    {229, "ROTATE", 0, "Rotate", ""},
    {230, "SCALE", 0, "Scale", ""},
    {231, "SEPYCCA", 0, "Separate YCCA", ""},
    {232, "COMBYCCA", 0, "Combine YCCA", ""},
    {233, "SEPYUVA", 0, "Separate YUVA", ""},
    {234, "COMBYUVA", 0, "Combine YUVA", ""},
    {235, "DIFF_MATTE", 0, "Difference Key", ""},
    {236, "COLOR_SPILL", 0, "Color Spill", ""},
    {237, "CHROMA_MATTE", 0, "Chroma Key", ""},
    {238, "CHANNEL_MATTE", 0, "Channel Key", ""},
    {239, "FLIP", 0, "Flip", ""},
    {240, "SPLITVIEWER", 0, "Split Viewer", ""},
    {242, "MAP_UV", 0, "Map UV", ""},
    {243, "ID_MASK", 0, "ID Mask", ""},
    {244, "DEFOCUS", 0, "Defocus", ""},
    {245, "DISPLACE", 0, "Displace", ""},
    {246, "COMBHSVA", 0, "Combine HSVA", ""},
    {247, "MATH", 0, "Math", ""},
    {248, "LUMA_MATTE", 0, "Luma Matte", ""},
    {249, "BRIGHTCONTRAST", 0, "Bright Contrast", ""},
    {250, "GAMMA", 0, "Gamma", ""},
    {251, "INVERT", 0, "Invert", ""},
    {252, "NORMALIZE", 0, "Normalize", ""},
    {253, "CROP", 0, "Crop", ""},
    {254, "DBLUR", 0, "DBlur", ""},
    {255, "BILATERALBLUR", 0, "Bilateral Blur", ""},
    {256, "PREMULKEY", 0, "Premul Key", ""},
    {257, "DISTANCE_MATTE", 0, "Distance Matte", ""},
    {258, "LEVELS", 0, "Levels", ""},
    {259, "COLOR_MATTE", 0, "Color Matte", ""},
    {260, "COLORBALANCE", 0, "Color Balance", ""},
    {261, "HUECORRECT", 0, "Hue Correct", ""},
    {301, "GLARE", 0, "Glare", ""},
    {302, "TONEMAP", 0, "Tonemap", ""},
    {303, "LENSDIST", 0, "Lensdist", ""},
    {123, "SCRIPT", 0, "Script", ""},
    {2, "GROUP", 0, "Group", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Shader choices, under the same rule of agreement with rna_node_structs. Gaps such as 112 and 113
// are absent from both tables. The identifiers are what scripts see, so they need to stay stable
// even if a label changes.
static const EnumPropertyItem shader_node_type_items[] = {
    {1, "OUTPUT", 0, "Output", ""},
    {100, "MATERIAL", 0, "Material", ""},
    {101, "RGB", 0, "RGB", ""},
    {102, "VALUE", 0, "Value", ""},
    {103, "MIX_RGB", 0, "MixRGB", ""},
    {104, "VALTORGB", 0, "Value to RGB", ""},
    {105, "RGBTOBW", 0, "RGB to BW", ""},
    {106, "TEXTURE", 0, "Texture", ""},
    {107, "NORMAL", 0, "Normal", ""},
    {108, "GEOMETRY", 0, "Geometry", ""},
    {109, "MAPPING", 0, "Mapping", ""},
    {110, "CURVE_VEC", 0, "Vector Curve", ""},
    {111, "CURVE_RGB", 0, "RGB Curve", ""},
    {114, "CAMERA", 0, "Camera Data", ""},
    {115, "MATH", 0, "Math", ""},
    {116, "VECT_MATH", 0, "Vector Math", ""},
    {117, "SQUEEZE", 0, "Squeeze", ""},
    {118, "MATERIAL_EXT", 0, "Extended Material", ""},
    {119, "INVERT", 0, "Invert", ""},
    {120, "SEPRGB", 0, "Separate RGB", ""},
    {121, "COMBRGB", 0, "Combine RGB", ""},
    {122, "HUE_SAT", 0, "Hue/Saturation", ""},
    {123, "SCRIPT", 0, "Script", ""},
    {2, "GROUP", 0, "Group", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Texture choices. Numbers 123 and 2 appear in all three lists because script and group nodes are
// not tied to one family.
static const EnumPropertyItem texture_node_type_items[] = {
    {401, "OUTPUT", 0, "Output", ""},
    {402, "CHECKER", 0, "Checker", ""},
    {403, "TEXTURE", 0, "Texture", ""},
    {404, "BRICKS", 0, "Bricks", ""},
    {405, "MATH", 0, "Math", ""},
    {406, "MIX_RGB", 0, "Mix RGB", ""},
    {407, "RGBTOBW", 0, "RGB To BW", ""},
    {408, "VALTORGB", 0, "Val To RGB", ""},
    {409, "IMAGE", 0, "Image", ""},
    {410, "CURVE_RGB", 0, "RGB Curve", ""},
    {411, "INVERT", 0, "Invert", ""},
    {412, "HUE_SAT", 0, "Hue/Saturation", ""},
    {413, "CURVE_TIME", 0, "Curve Time", ""},
    {414, "ROTATE", 0, "Rotate", ""},
    {415, "VIEWER", 0, "Viewer", ""},
    {416, "TRANSLATE", 0, "Translate", ""},
    {417, "COORD", 0, "Coordinates", ""},
    {418, "DISTANCE", 0, "Distance", ""},
    {419, "COMPOSE", 0, "Compose", ""},
    {420, "DECOMPOSE", 0, "Decompose", ""},
    {421, "VALTONOR", 0, "Val to Nor", ""},
    {422, "SCALE", 0, "Scale", ""},
    {123, "SCRIPT", 0, "Script", ""},
    {2, "GROUP", 0, "Group", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Sent for a moved node, which changes the layout but not what the tree computes. The variant
// below adds the edited action and goes with names, group trees and socket values.
static constexpr int NOTE_NODE = int(NOTIFY_NODE);
static constexpr int NOTE_NODE_EDITED = int(NOTIFY_NODE | NOTIFY_ACTION_EDITED);

// Callbacks in these definition functions are named by strings because the functions themselves
// are compiled only in the RNA_RUNTIME branch above. Renaming one of them means changing its
// string here as well.
static void rna_def_nodetree(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "NodeTree", "ID");
  RNA_def_struct_ui_text_set(srna, "Node Tree",
                             "Node tree consisting of linked nodes used for materials, textures "
                             "and compositing");
  RNA_def_struct_sdna(srna, "bNodeTree");
  rna_def_animation_data(srna);
  PropertyRNA *prop = rna_def_field_pointer(srna, "grease_pencil", "gpd", "GreasePencil",
                                            "Grease Pencil Data");
  // The pointer can be reassigned, and the assignment takes part in user counting of the data
  // block.
  RNA_def_property_add_flag(prop, PF_EDITABLE | PF_COUNTS_USERS);
  prop = RNA_def_property(srna, "nodes", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "nodes", nullptr);
  // Declared with the general Node struct; rna_Node_refine narrows each item when it is accessed.
  RNA_def_property_struct_type(prop, "Node");
  RNA_def_property_ui_text_set(prop, "Nodes", "");
}

static void rna_def_node(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Node", nullptr);
  RNA_def_struct_ui_text_set(srna, "Node", "Node in a node tree");
  RNA_def_struct_sdna(srna, "bNode");
  RNA_def_struct_refine_func(srna, "rna_Node_refine");
  RNA_def_struct_path_func(srna, "rna_Node_path");

  // Setter and update belong together: the setter keeps the old name that the update needs to move
  // animation paths. Replacing either one alone would break that exchange.
  rna_def_element_name(srna, "rna_Node_name_set", "Node name", NOTE_NODE_EDITED,
                       "rna_Node_name_update");

  PropertyRNA *prop = RNA_def_property(srna, "location", PROP_FLOAT, PROP_XYZ);
  RNA_def_property_array(prop, 2);
  // No range callback is given, so the fixed range on the next line applies to all nodes.
  RNA_def_property_float_funcs(prop, "rna_Node_location_get", "rna_Node_location_set", nullptr);
  RNA_def_property_range(prop, -10000.0, 10000.0);
  RNA_def_property_ui_range(prop, -10000.0, 10000.0, 10, 3);
  RNA_def_property_ui_text_set(prop, "Location", "");
  RNA_def_property_update(prop, NOTE_NODE, "rna_Node_update");

  const struct {
    const char *identifier, *ui_name, *description;
  } sockets[] = {
      {"inputs", "Inputs", ""},
      {"outputs", "Outputs", ""},
  };
  for (const auto &s : sockets) {
    prop = RNA_def_property(srna, s.identifier, PROP_COLLECTION, PROP_NONE);
    // The identifier doubles as the name of the list in bNode, so it cannot be changed here
    // without mapping it to the field separately.
    RNA_def_property_collection_sdna(prop, nullptr, s.identifier, nullptr);
    RNA_def_property_struct_type(prop, "NodeSocket");
    // The collections are not editable as properties, though the default values of the sockets
    // inside them are.
    RNA_def_property_remove_flag(prop, PF_EDITABLE);
    RNA_def_property_ui_text_set(prop, s.ui_name, s.description);
  }

  srna = RNA_def_struct(root, "NodeGroup", "Node");
  RNA_def_struct_ui_text_set(srna, "Group", "");
  RNA_def_struct_sdna(srna, "bNode");
  // Exposes the generic id field of bNode under its meaning for groups. This is sound only because
  // rna_Node_refine gives this struct to nodes of type 2 alone.
  prop = rna_def_field_pointer(srna, "nodetree", "id", "NodeTree", "Node Tree");
  RNA_def_property_pointer_funcs(prop, nullptr, "rna_NodeGroup_nodetree_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE | PF_COUNTS_USERS | PF_NOT_SELF);
  // Assigning a tree changes user counts and needs the loop check, so it is kept out of animation.
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_update(prop, NOTE_NODE_EDITED, "rna_NodeGroup_nodetree_update");

  const struct {
    const char *identifier, *ui_name, *description;
    const EnumPropertyItem *items;
    int default_type;
  } families[] = {
      {"CompositorNode", "Compositor Node", "", compositor_node_type_items, 201},
      {"ShaderNode", "Shader Node", "Material shader node", shader_node_type_items, 1},
      {"TextureNode", "Texture Node", "", texture_node_type_items, 401},
  };
  // Each family only adds the type property to what Node defines; the structs in rna_node_structs
  // name one of these three as their base. The defaults 201, 1 and 401 are the first entries of
  // the respective lists.
  for (const auto &f : families) {
    srna = RNA_def_struct(root, f.identifier, "Node");
    RNA_def_struct_ui_text_set(srna, f.ui_name, f.description);
    RNA_def_struct_sdna(srna, "bNode");
    prop = rna_def_field_enum(srna, "type", "type", f.items, "Type", nullptr);
    RNA_def_property_enum_default(prop, f.default_type);
    // Read-only because the number decides which struct the node refines to; changing it in place
    // would reinterpret the node's existing data.
    RNA_def_property_remove_flag(prop, PF_EDITABLE);
  }
}

static void rna_def_node_socket(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "NodeSocket", nullptr);
  RNA_def_struct_ui_text_set(srna, "Node Socket", "Input or output socket of a node");
  RNA_def_struct_sdna(srna, "bNodeSocket");
  RNA_def_struct_refine_func(srna, "rna_NodeSocket_refine");
  // Set on the general struct and again on each kind below, because the kinds are registered
  // without a base and inherit nothing from it.
  RNA_def_struct_path_func(srna, "rna_NodeSocket_path");

  const struct {
    const char *identifier, *ui_name;
    int length, subtype;
    float soft_min, soft_max;
    const char *get, *set;
  } kinds[] = {
      {"ValueNodeSocket", "Value Node Socket", 1, PROP_NONE, -10000, 10000,
       "rna_ValueNodeSocket_default_value_get", "rna_ValueNodeSocket_default_value_set"},
      {"VectorNodeSocket", "Vector Node Socket", 3, PROP_XYZ, -10000, 10000,
       "rna_VectorNodeSocket_default_value_get", "rna_VectorNodeSocket_default_value_set"},
      {"RGBANodeSocket", "RGBA Node Socket", 4, PROP_COLOR, 0, 1,
       "rna_RGBANodeSocket_default_value_get", "rna_RGBANodeSocket_default_value_set"},
  };
  // Each kind gets its own name and default_value, differing in array length, subtype and slider
  // range. A fourth kind would need a row here, a line with RNA_SOCKET_VALUE and a case in
  // rna_NodeSocket_refine.
  for (const auto &k : kinds) {
    srna = RNA_def_struct(root, k.identifier, nullptr);
    RNA_def_struct_ui_text_set(srna, k.ui_name, "Input or output socket of a node");
    RNA_def_struct_sdna(srna, "bNodeSocket");
    RNA_def_struct_path_func(srna, "rna_NodeSocket_path");
    PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
    RNA_def_property_string_sdna(prop, nullptr, "name");
    RNA_def_property_remove_flag(prop, PF_EDITABLE);
    RNA_def_property_ui_text_set(prop, "Name", "Socket name");
    RNA_def_struct_name_property(srna, prop);

    prop = RNA_def_property(srna, "default_value", PROP_FLOAT, k.subtype);
    RNA_def_property_array(prop, k.length);
    // The hard limits are asked from each socket at run time, as they are not the same for a whole
    // kind.
    RNA_def_property_float_funcs(prop, k.get, k.set, "rna_NodeSocket_value_range");
    // These are only the limits for the interface: colours slide between 0 and 1, yet the setter
    // would store 2.5 unchanged.
    RNA_def_property_ui_range(prop, k.soft_min, k.soft_max, 10, 3);
    RNA_def_property_ui_text_set(prop, "Default Value",
                                 "Default value of the socket when no link is attached");
    RNA_def_property_update(prop, NOTE_NODE_EDITED, "rna_NodeSocket_value_update");
  }
}

// NodeTree refers to Node by name before it is defined, while Node itself is defined ahead of
// NodeGroup and the families that take it as their base.
void RNA_def_nodetree(QuorvixRNA *root)
{
  rna_def_nodetree(root);
  rna_def_node(root);
  rna_def_node_socket(root);
}

#endif
