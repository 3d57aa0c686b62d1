/* Every integer and float property reached from the main database: the top of its declared
 * range, written and read back, lies in that range with the same sign (a value wider than its
 * field would wrap). The database holds one block of each kind "new" makes (one per "type"),
 * and an object for each block that objects can show. */
#include "rna_data_fixture.h"

#include "rna_internal_types.h"

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Fills a main database by calling each collection's "new" with its possible types, then writes
// and reads back the numbers found in it. The order counts: SetUp makes main_ptr, make_all
// collects blocks in made, objects come after the other collections because they are built around
// entries of made, and fill_geometry adds splines and elements before walk starts. walk follows
// pointers and collections from main_ptr and hands editable int and float properties to
// check_number, which restores the old values, so one check does not disturb the next.
class RNARangesTest : public RNADataTest
{
protected:
  PointerRNA main_ptr = {};
  // Blocks in the order they were made. Objects are left out, so the list is at once the source of
  // data for new objects and the work list of fill_geometry.
  std::vector<ID *> made;

  void SetUp() override
  {
    RNADataTest::SetUp();
    RNA_pointer_make_for_main(QKE_globals.main, &main_ptr);
  }

  /* new of a main collection with each value of its "type" (or once without one); a block
   * whose own "type" the call does not take is made once more per value of it. */
  void make_all(PropertyRNA *collection)
  {
    // The growth of made tells what happened. One new block means "new" offered no choice of type,
    // so the block's own "type" is tried below. Growth by 3 means three types were already
    // covered; growth by 0 means there was no "new", no result, or the collection was "objects".
    const size_t first = made.size();
    make_each(collection);
    if (made.size() != first + 1) {
      return;
    }
    PointerRNA id_ptr = id_pointer(made.back());
    PropertyRNA *own_type = RNA_struct_lookup_property(&id_ptr, "type");
    if (!own_type || RNA_property_value_type(own_type) != PROP_ENUM ||
        !RNA_property_is_editable(&id_ptr, own_type)) {
      return;
    }
    const auto *eprop = reinterpret_cast<const EnumPropertyRNA *>(own_type);
    // The first block stays as it was made, and one more is added per enum value, so a block with
    // four types ends up in made five times. Entries with no identifier or an empty one are not
    // choices and are skipped.
    for (int i = 0; i < eprop->totitem; i++) {
      if (!eprop->item[i].identifier || !eprop->item[i].identifier[0]) {
        continue;
      }
      make_each(collection);
      // Relies on make_each having just appended one block, as it did for the same collection in
      // the first call; otherwise back() would be an older block and that one would be retyped.
      PointerRNA again = id_pointer(made.back());
      RNA_property_enum_write(&again, own_type, eprop->item[i].value);
    }
  }

  // Finds "new" on the collection's API struct, works out how many calls are needed, and appends
  // each block returned to made. A collection without such a struct, without "new", or whose "new"
  // returns nothing adds no block.
  void make_each(PropertyRNA *collection)
  {
    PointerRNA container = {};
    if (!RNA_property_collection_api_pointer(&main_ptr, collection, &container)) {
      return;
    }
    MethodRNA *method = RNA_struct_find_method(&container, "new");
    if (!method || !method->c_ret) {
      return;
    }
    const bool objects = std::strcmp(RNA_property_identifier_get(collection), "objects") == 0;
    PropertyRNA *type = nullptr;
    // The type parameter is recognised by being an enum, not by its name. With several enum
    // parameters the last one would be used.
    for (auto *parm = static_cast<PropertyRNA *>(method->cont.properties.first); parm;
         parm = parm->next) {
      if (RNA_property_value_type(parm) == PROP_ENUM) {
        type = parm;
      }
    }
    // Without an enum parameter the single 0 is just a placeholder that makes the loop below run
    // once; it is not passed to the call. With one, the list is rebuilt from the enum's named
    // items.
    std::vector<int> values = {0};
    if (type) {
      values.clear();
      const auto *eprop = reinterpret_cast<const EnumPropertyRNA *>(type);
      for (int i = 0; i < eprop->totitem; i++) {
        if (eprop->item[i].identifier && eprop->item[i].identifier[0]) {
          values.push_back(eprop->item[i].value);
        }
      }
    }
    // For objects the count follows the blocks instead of the types. With 5 blocks in made there
    // are 6 calls: n = 0 to 4 pass a block as data, and n = 5 passes null for an object without
    // data.
    const std::vector<ID *> sources = objects ? made : std::vector<ID *>{};
    const size_t count = objects ? sources.size() + 1 : values.size();
    for (size_t n = 0; n < count; n++) {
      MethodParameterList list;
      call(&container, "new", &list, [&](MethodParameterList *l) {
        const char *name = "Range";
        RNA_parameter_store_by_name(l, "name", &name);
        if (type) {
          RNA_parameter_store(l, type, &values[n]);
        }
        if (objects) {
          ID *data = n < sources.size() ? sources[n] : nullptr;
          RNA_parameter_store_by_name(l, "object_data", &data);
        }
        // Sizes are looked up before they are written because not every "new" has them. The slot
        // starts as null, so a name that is not found leaves nothing to copy into. The value 4
        // keeps sized blocks small.
        for (const char *size : {"width", "height"}) {
          void *slot = nullptr;
          RNA_parameter_locate_by_name(l, size, &slot);
          if (slot) {
            const int four = 4;
            std::memcpy(slot, &four, sizeof(four));
          }
        }
      });
      // The result lies in the parameter list under the return value's identifier. It is copied
      // out before the list is released, since slot points at storage that belongs to the list.
      void *slot = nullptr;
      RNA_parameter_locate_by_name(&list, method->c_ret->identifier, &slot);
      ID *id = nullptr;
      if (slot) {
        std::memcpy(&id, slot, sizeof(id));
      }
      RNA_parameter_list_release(&list);
      if (id && !objects) {
        made.push_back(id);
      }
    }
  }

  /* Geometry inside the blocks: splines of each kind with points on each curve, elements on
   * each mesh, so that their types are reached too. */
  void fill_geometry()
  {
    for (ID *id : made) {
      PointerRNA ptr = id_pointer(id);
      if (RNA_struct_find_method(&ptr, "add_geometry")) {
        MethodParameterList list;
        call(&ptr, "add_geometry", &list, [](MethodParameterList *l) {
          const int verts = 4, edges = 4, faces = 1;
          RNA_parameter_store_by_name(l, "verts", &verts);
          RNA_parameter_store_by_name(l, "edges", &edges);
          RNA_parameter_store_by_name(l, "faces", &faces);
        });
        RNA_parameter_list_release(&list);
      }
      // Blocks without splines are done at this point; the rest of the loop concerns curves.
      PropertyRNA *splines = RNA_struct_lookup_property(&ptr, "splines");
      PointerRNA container = {};
      if (!splines || !RNA_property_collection_api_pointer(&ptr, splines, &container)) {
        continue;
      }
      for (int type : {0, 1, 4}) { /* poly, bezier, NURBS */
        MethodParameterList list;
        call(&container, "new", &list,
             [&](MethodParameterList *l) { RNA_parameter_store_by_name(l, "type", &type); });
        RNA_parameter_list_release(&list);
      }
      // Splines are gathered first and the iterator finished before points are added, so no
      // iteration is under way while the curve's data changes.
      CollectionIterator iter;
      std::vector<PointerRNA> items;
      for (RNA_property_collection_start(&ptr, splines, &iter); iter.valid;
           RNA_property_collection_advance(&iter)) {
        items.push_back(iter.ptr);
      }
      RNA_property_collection_finish(&iter);
      for (PointerRNA &spline : items) {
        // Both names are tried on every spline whatever its kind. A collection that is absent or
        // has no "add" is passed over.
        for (const char *points : {"points", "bezier_points"}) {
          PropertyRNA *prop = RNA_struct_lookup_property(&spline, points);
          PointerRNA api = {};
          if (!prop || !RNA_property_collection_api_pointer(&spline, prop, &api) ||
              !RNA_struct_find_method(&api, "add")) {
            continue;
          }
          MethodParameterList list;
          call(&api, "add", &list, [](MethodParameterList *l) {
            const int number = 2;
            RNA_parameter_store_by_name(l, "number", &number);
          });
          RNA_parameter_list_release(&list);
        }
      }
    }
  }

  // What one walk has gathered: the data already visited, the type names reached, and the number
  // of properties tested.
  struct Visit {
    // The address alone is not enough as a key: a struct and its first member share one address,
    // so the type is needed to tell them apart.
    std::set<std::pair<const void *, const StructRNA *>> seen;
    std::set<std::string> types;
    // Counts properties, not array elements, and includes those whose int range turns out to be
    // empty.
    int checked = 0;
  };

  // The sign test catches wraps that the range test lets through. If 40000 were written to a
  // signed 16-bit field it would read back as -25536, which lies within a range of -40000 to 40000
  // but has the other sign. A top of 0 must read back as exactly 0.
  static bool is_top_in_range(double top, double got, double min, double max)
  {
    const bool same_sign = (top > 0) == (got > 0) && (top < 0) == (got < 0);
    return got >= min && got <= max && same_sign;
  }

  /* Values read from something else the write changes: the dimensions are the bounds scaled,
   * and an object without geometry has none to scale. */
  static bool derived(const std::string &where) { return where == "Object.dimensions"; }

  /* The property's values after writing top to every element; the old ones are put back. */
  template <typename T, typename Read, typename Write, typename ReadArray, typename WriteArray>
  static std::vector<T> top_written(PointerRNA *ptr, PropertyRNA *prop, int length, T top,
                                    Read read, Write write, ReadArray read_array,
                                    WriteArray write_array)
  {
    // A length of 0 stands for a property that is not an array; it is handled as one element
    // through the single-value functions.
    const size_t n = size_t(length > 0 ? length : 1);
    std::vector<T> before(n), tops(n, top), after(n);
    if (length > 0) {
      read_array(ptr, prop, before.data());
      write_array(ptr, prop, tops.data());
      read_array(ptr, prop, after.data());
      // The old values go back only after the result has been read, so the caller judges a copy
      // and the data is left as it was found.
      write_array(ptr, prop, before.data());
    }
    else {
      before[0] = read(ptr, prop);
      write(ptr, prop, top);
      after[0] = read(ptr, prop);
      write(ptr, prop, before[0]);
    }
    return after;
  }

  void check_number(PointerRNA *ptr, PropertyRNA *prop, Visit &visit)
  {
    // The name comes from the type at hand, not from the base type that declares the property, so
    // an inherited property is reported under the struct being visited. derived() compares against
    // this form.
    const std::string where = std::string(RNA_struct_identifier_get(ptr->type)) + "." +
                              RNA_property_identifier_get(prop);
    if (derived(where)) {
      return;
    }
    const int length = RNA_property_array_count(ptr, prop);
    visit.checked++;
    if (RNA_property_value_type(prop) == PROP_INT) {
      int min, max;
      RNA_property_int_hard_range(ptr, prop, &min, &max);
      if (min >= max) {
        /* An index into an empty list: nothing to choose. */
        return;
      }
      const std::vector<int> after =
          top_written(ptr, prop, length, max, RNA_property_int_read, RNA_property_int_write,
                      RNA_property_int_read_array, RNA_property_int_write_array);
      for (size_t i = 0; i < after.size(); i++) {
        EXPECT_TRUE(is_top_in_range(max, after[i], min, max))
            << where << "[" << i << "]: wrote " << max << ", read " << after[i];
      }
      return;
    }
    float min, max;
    RNA_property_float_hard_range(ptr, prop, &min, &max);
    // The finite test matters where a declared top is itself infinite: an infinite reading would
    // then pass the range comparison.
    const std::vector<float> after =
        top_written(ptr, prop, length, max, RNA_property_float_read, RNA_property_float_write,
                    RNA_property_float_read_array, RNA_property_float_write_array);
    for (size_t i = 0; i < after.size(); i++) {
      EXPECT_TRUE(std::isfinite(after[i]) && is_top_in_range(max, after[i], min, max))
          << where << "[" << i << "]: wrote " << max << ", read " << after[i];
    }
  }

  // Goes depth first through the data, checking a struct's own numbers before following its
  // pointers and collections.
  void walk(PointerRNA ptr, Visit &visit, int depth)
  {
    // The insert comes last in the condition on purpose. Data turned away for its depth is not
    // marked as seen, so a shorter path can still reach it later. A failed insert means a repeat
    // visit, which ends cycles such as a child pointing back at its parent.
    if (!ptr.data || !ptr.type || depth > 8 || !visit.seen.insert({ptr.data, ptr.type}).second) {
      return;
    }
    visit.types.insert(RNA_struct_identifier_get(ptr.type));
    // Runs from the type up through its bases, so inherited properties are included.
    std::vector<PropertyRNA *> props;
    for (StructRNA *t = ptr.type; t; t = t->base) {
      for (auto *prop = static_cast<PropertyRNA *>(t->cont.properties.first); prop;
           prop = prop->next) {
        props.push_back(prop);
      }
    }
    for (PropertyRNA *prop : props) {
      const PropertyType kind = RNA_property_value_type(prop);
      if ((kind == PROP_INT || kind == PROP_FLOAT) && RNA_property_is_editable(&ptr, prop)) {
        check_number(&ptr, prop, visit);
      }
    }
    for (PropertyRNA *prop : props) {
      const PropertyType kind = RNA_property_value_type(prop);
      if (kind == PROP_POINTER) {
        walk(RNA_property_pointer_read(&ptr, prop), visit, depth + 1);
      }
      else if (kind == PROP_COLLECTION && prop != RNA_struct_iter_property(ptr.type)) {
        // The type's iterator property is excluded above. Items are copied out first because the
        // nested walk writes to properties, which should not happen while this iterator is open.
        std::vector<PointerRNA> items;
        CollectionIterator iter;
        for (RNA_property_collection_start(&ptr, prop, &iter); iter.valid;
             RNA_property_collection_advance(&iter)) {
          items.push_back(iter.ptr);
        }
        RNA_property_collection_finish(&iter);
        for (PointerRNA &item : items) {
          walk(item, visit, depth + 1);
        }
      }
    }
  }
};

TEST_F(RNARangesTest, TopOfEveryDeclaredRangeReadsBackInRange)
{
  // "objects" is held back here and handled after the others, when made holds the blocks that
  // objects can be given.
  std::vector<PropertyRNA *> collections;
  for (auto *prop = static_cast<PropertyRNA *>(main_ptr.type->cont.properties.first); prop;
       prop = prop->next) {
    if (RNA_property_value_type(prop) == PROP_COLLECTION &&
        std::strcmp(RNA_property_identifier_get(prop), "objects") != 0) {
      collections.push_back(prop);
    }
  }
  // Anything printed while the blocks are made is captured and dropped, which keeps the test's
  // output readable. The capture must be closed before the walk.
  testing::internal::CaptureStdout();
  for (PropertyRNA *prop : collections) {
    make_all(prop);
  }
  if (PropertyRNA *objects = RNA_struct_lookup_property(&main_ptr, "objects")) {
    make_all(objects);
  }
  fill_geometry();
  testing::internal::GetCapturedStdout();
  Visit visit;
  walk(main_ptr, visit, 0);
  // Guards against an empty success: a walk that reached almost nothing would have no failing
  // property either.
  EXPECT_GT(visit.checked, 500);
  /* The types the fault was seen in are among those reached. */
  for (const char *type : {"Curve", "TextCurve", "CloudsTexture", "MagicTexture",
                           "MarbleTexture", "PointDensity", "World", "WorldLighting", "ImageUser",
                           "Material", "Mesh", "Object", "SpotLamp", "Camera", "MetaBall",
                           "Lattice", "Spline", "SplinePoint", "BezierSplinePoint",
                           "MeshVertex", "MeshEdge", "MeshFace"}) {
    EXPECT_TRUE(visit.types.count(type)) << type << " not reached";
  }
}

}  // namespace
