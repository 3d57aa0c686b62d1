/* The joint names a skin controller lists in its document, read again with libxml2: the loader
 * keeps only the joints it found nodes for. */
#include "collada_import_intern.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstring>

namespace
{

// Parses the document into a tree and collects, for each skin controller, the joint names in the
// order its source lists them. collada_skin_joint_names walks the controller libraries and
// joint_names follows one skin's references, both through the small lookups here. The names are
// copied into strings, so nothing refers to the tree once it is freed.
bool named(const xmlNode *node, const char *name)
{
  return node->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char *>(node->name), name) == 0;
}

// A missing attribute and an empty one both come back as empty text.
std::string attribute(const xmlNode *node, const char *name)
{
  xmlChar *value = xmlGetProp(node, BAD_CAST name);
  std::string text = value ? reinterpret_cast<const char *>(value) : "";
  xmlFree(value);
  return text;
}

// Looks at direct children only and returns the first match, or null. Without attr the element
// name alone decides.
const xmlNode *child(const xmlNode *parent, const char *name, const char *attr = nullptr,
                     const std::string &value = "")
{
  for (const xmlNode *node = parent->children; node; node = node->next) {
    if (named(node, name) && (attr == nullptr || attribute(node, attr) == value)) {
      return node;
    }
  }
  return nullptr;
}

/* The names of the source the JOINT input of the skin's "joints" refers to. */
bool joint_names(const xmlNode *skin, std::vector<std::string> &names)
{
  const xmlNode *joints = child(skin, "joints");
  const xmlNode *input = joints ? child(joints, "input", "semantic", "JOINT") : nullptr;
  const std::string source = input ? attribute(input, "source") : "";
  // Only a reference within the document will do: "#rig-joints" leads to the source with the id
  // "rig-joints", and a lone "#" names nothing.
  if (source.size() < 2 || source[0] != '#') {
    return false;
  }
  const xmlNode *list = child(skin, "source", "id", source.substr(1));
  const xmlNode *array = list ? child(list, "Name_array") : nullptr;
  if (list && array == nullptr) {
    array = child(list, "IDREF_array");
  }
  if (array == nullptr) {
    return false;
  }
  xmlChar *text = xmlNodeGetContent(array);
  const char *p = text ? reinterpret_cast<const char *>(text) : "";
  while (*p) {
    p += std::strspn(p, " \t\r\n");
    // Zero only at trailing white space, so no empty name is added: " Hip  Knee " gives Hip and
    // Knee.
    const size_t length = std::strcspn(p, " \t\r\n");
    if (length) {
      names.emplace_back(p, length);
    }
    p += length;
  }
  xmlFree(text);
  return true;
}

/* Its errors are the document's, already reported by the loader's reading of it. */
void ignore_error(void *, xmlError *) {}

} // namespace

bool collada_skin_joint_names(const char *path,
                              std::map<std::string, std::vector<std::string>> &by_controller)
{
  const xmlStructuredErrorFunc before = xmlStructuredError;
  void *before_data = xmlStructuredErrorContext;
  xmlSetStructuredErrorFunc(nullptr, ignore_error);
  xmlDocPtr doc = xmlReadFile(path, nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
  // Put back before any return, so the caller's handler is in place whether or not the parse
  // succeeded.
  xmlSetStructuredErrorFunc(before_data, before);
  if (doc == nullptr) {
    return false;
  }
  const xmlNode *root = xmlDocGetRootElement(doc);
  for (const xmlNode *library = root ? root->children : nullptr; library;
       library = library->next) {
    if (!named(library, "library_controllers")) {
      continue;
    }
    for (const xmlNode *ctrl = library->children; ctrl; ctrl = ctrl->next) {
      const xmlNode *skin = named(ctrl, "controller") ? child(ctrl, "skin") : nullptr;
      std::vector<std::string> names;
      if (skin && joint_names(skin, names)) {
        // The first controller with a given id wins; emplace leaves an existing entry alone.
        by_controller.emplace(attribute(ctrl, "id"), std::move(names));
      }
    }
  }
  xmlFreeDoc(doc);
  return true;
}
