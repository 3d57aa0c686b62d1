/* The compositor list: every record in its fixed order. The image operations of the records
 * come with the compositor; until then a record carries its number, name and class, and the
 * sockets stored with a node are kept as they are. */
#include "composite_nodes.h"
#include "node_compbuf.h"
#include "node_intern.h"
#include "node_type_codes.h"

// Fills the compositor's list of node types from a fixed table of numbers and names. For each
// record the node families are asked in turn, and the first that knows the number fills in the
// type. A number that no family claims gets a bare type without sockets or exec callback, which
// node_type_keeps_stored_sockets recognises by those gaps. The buffer release hook is set first,
// then the group type goes in ahead of the table.
const bNodeType *node_group_static_type(void);

struct CompositeRecord {
  int type;
  const char *name;
};

static const CompositeRecord composite_records[] = {
    {221, "Render Layers"},
    {220, "Image"},
    {224, "Texture"},
    {203, "Value"},
    {202, "RGB"},
    {214, "Time"},
    {222, "Composite"},
    {201, "Viewer"},
    {240, "SplitViewer"},
    {223, "File Output"},
    {258, "Levels"},
    {209, "RGB Curves"},
    {204, "Mix"},
    {219, "Hue Saturation Value"},
    {249, "Bright/Contrast"},
    {250, "Gamma"},
    {251, "Invert"},
    {210, "AlphaOver"},
    {226, "Z Combine"},
    {260, "Color Balance"},
    {261, "Hue Correct"},
    {207, "Normal"},
    {208, "Vector Curves"},
    {213, "Map Value"},
    {252, "Normalize"},
    {212, "Filter"},
    {211, "Blur"},
    {254, "Directional Blur"},
    {255, "Bilateral Blur"},
    {215, "Vector Blur"},
    {228, "Dilate/Erode"},
    {244, "Defocus"},
    {205, "ColorRamp"},
    {206, "RGB to BW"},
    {218, "Set Alpha"},
    {243, "ID Mask"},
    {247, "Math"},
    {216, "Separate RGBA"},
    {227, "Combine RGBA"},
    {217, "Separate HSVA"},
    {246, "Combine HSVA"},
    {233, "Separate YUVA"},
    {234, "Combine YUVA"},
    {231, "Separate YCbCrA"},
    {232, "Combine YCbCrA"},
    {256, "Alpha Convert"},
    {235, "Difference Key"},
    {257, "Distance Key"},
    {237, "Chroma Key"},
    {259, "Color Key"},
    {238, "Channel Key"},
    {236, "Color Spill"},
    {248, "Luminance Key"},
    {225, "Translate"},
    {229, "Rotate"},
    {230, "Scale"},
    {239, "Flip"},
    {253, "Crop"},
    {245, "Displace"},
    {242, "Map UV"},
    {301, "Glare"},
    {302, "Tonemap"},
    {303, "Lens Distortion"},
};
// Catches a record added or dropped by accident: the count must change together with the table.
static_assert(sizeof(composite_records) / sizeof(composite_records[0]) == 63);

// Asked only for records no family claims; the four output nodes get the output class, the rest
// fall back to input.
static short composite_class(int type)
{
  switch (type) {
    case CMP_NODE_COMPOSITE:
    case CMP_NODE_VIEWER:
    case CMP_NODE_SPLITVIEWER:
    case CMP_NODE_OUTPUT_FILE:
      return NODE_CLASS_OUTPUT;
  }
  return NODE_CLASS_INPUT;
}

// Recognises a bare type by what it lacks: a number from 200 to 399 with neither socket templates
// nor an exec callback. Giving a type any one of the three turns the answer to false.
bool node_type_keeps_stored_sockets(const bNodeType *ntype)
{
  return ntype->type >= 200 && ntype->type < 400 && !ntype->inputs && !ntype->outputs &&
         !ntype->execfunc;
}

void QKE_node_composite_register_types(ListBase *list)
{
  // The hook passes an untyped pointer, so a lambda without captures casts it back for
  // compbuf_release.
  QKE_node_compbuf_release = [](void *buffer) { compbuf_release(static_cast<CompBuf *>(buffer)); };
  QKE_node_type_register(list, node_group_static_type());
  /* each family's lookup, asked in turn for every record */
  static bool (*const families[])(int, bNodeType *) = {
      cmp_node_input_type,       cmp_node_output_type,  cmp_node_combine_type,
      cmp_node_image_type,       cmp_node_file_output_type, cmp_node_texture_type,
      cmp_node_blur_type,        cmp_node_color_type,   cmp_node_lens_tonemap_type,
      cmp_node_glare_type,       cmp_node_distort_type, cmp_node_matte_type,
      cmp_node_converter_type,   cmp_node_vector_type,  cmp_node_levels_type,
      cmp_node_defocus_type,
  };
  for (const CompositeRecord &record : composite_records) {
    bNodeType t;
    bool known = false;
    for (auto family : families) {
      // Assigns and tests at once: known keeps the answer for the check after the loop.
      if ((known = family(record.type, &t))) {
        break;
      }
    }
    if (!known) {
      // The table's name is passed on only here; the families receive the number alone.
      t = node_type_base(record.type, record.name, composite_class(record.type), 0, 140.0f,
                         80.0f, 300.0f, nullptr, nullptr, "", nullptr);
    }
    QKE_node_type_register(list, &t);
  }
}
