/* Everything a fluid scene holds is a geometry class: a named item with its attribute lists and
 * its kind (1 geometry object, 2 geometry shader). Allocated through the guarded allocator. */
#pragma once

#include "guarded_new.h"

#include "attribute_list.h"
#include "vector3.h"

#include <cstddef>
#include <string>

class lbxGeometryClass {
 public:
  lbxGeometryClass() = default;
  virtual ~lbxGeometryClass() = default;
  lbxGeometryClass(const lbxGeometryClass &) = delete;
  lbxGeometryClass &operator=(const lbxGeometryClass &) = delete;
  LBX_GUARDED_NEW("lbxGeometryClass")

  virtual int getClassKind() = 0;
  virtual lbxVec3f *getBoundsStart() { return nullptr; }
  virtual lbxVec3f *getBoundsEnd() { return nullptr; }

  void setName(const std::string &name) { mName = name; }
  std::string getName() const { return mName; }
  void setObjectId(int id) { mObjectId = id; }
  int getObjectId() const { return mObjectId; }
  lbxAttrList *getAttributeList() { return &mAttrs; }
  lbxAttrList *getSwsAttributeList() { return &mSwsAttrs; }

  int mVisible = 1;
  std::string mName = "[ObjNameUndef]";
  int mObjectId = -1;
  lbxAttrList mAttrs{"objAttrs"};
  lbxAttrList mSwsAttrs{"swsAttrs"};
  /* Above 0: the fluid domain the item belongs to, counted from 1. */
  int mGeoInitId = -1;
};
