/* The named attribute list every geometry class, the parametrizer and the solver read their
 * settings from. The lists this system builds carry no values: every setting arrives through the
 * host's records, so every read gives back its default. A value given with set() (the solver's
 * own tests) is returned instead. The readers' source and target texts say which attribute feeds
 * which member. */
#pragma once

#include "fluid_messages.h"
#include "key_channel.h"
#include "matrix4.h"
#include "number_text.h"
#include "vector3.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class lbxAttrList {
 public:
  /* The name is not kept. */
  explicit lbxAttrList(const std::string & /*name*/ = std::string()) {}

  /* Gives key a value (a text as the scene's files hold it: "3", "0.5", "1 2 3"). */
  void set(const std::string &key, const std::string &value)
  {
    mValues.emplace_back(key, value);
  }

  /* A value that is no number of the kind keeps the default, with a message. */
  int readInt(const std::string &key, int def, const std::string &, const std::string &,
              bool) const
  {
    const std::string *v = find(key);
    int value = def;
    if (v && !lbxTextToInt(v->c_str(), &value)) {
      refused(key, *v, "a whole number");
    }
    return value;
  }
  double readFloat(const std::string &key, double def, const std::string &, const std::string &,
                   bool) const
  {
    const std::string *v = find(key);
    double value = def;
    if (v && !lbxTextToDouble(v->c_str(), &value)) {
      refused(key, *v, "a number");
    }
    return value;
  }
  std::string readString(const std::string &key, const std::string &def, const std::string &,
                         const std::string &, bool) const
  {
    const std::string *v = find(key);
    return v ? *v : def;
  }
  lbxVec3d readVector(const std::string &key, const lbxVec3d &def, const std::string &,
                      const std::string &, bool) const
  {
    const std::string *v = find(key);
    lbxVec3d r = def;
    int used = 0;
    if (v && (std::sscanf(v->c_str(), "%lf %lf %lf %n", &r.x, &r.y, &r.z, &used) != 3 ||
              (*v)[size_t(used)] != '\0')) {
      refused(key, *v, "three numbers");
      return def;
    }
    return r;
  }
  bool exists(const std::string &key) const { return find(key) != nullptr; }
  int readBool(const std::string &key, int def, const std::string &source,
               const std::string &target, bool needed) const
  {
    return readInt(key, def, source, target, needed);
  }
  /* Stores the default into r_matrix. */
  void readMatrix(const std::string &, const lbxMatrix4 &def, const std::string &,
                  const std::string &, bool, lbxMatrix4 &r_matrix) const
  {
    r_matrix = def;
  }
  lbxChannelFloat readFloatChannel(const std::string &, float def, const std::string &,
                                   const std::string &, bool) const
  {
    return lbxChannelFloat(def);
  }
  lbxChannelDouble readDoubleChannel(const std::string &, double def, const std::string &,
                                     const std::string &, bool) const
  {
    return lbxChannelDouble(def);
  }
  lbxChannelVec3f readVectorChannel(const std::string &, const lbxVec3f &def,
                                    const std::string &, const std::string &, bool) const
  {
    return lbxChannelVec3f(def);
  }
  lbxChannelVec3d readDoubleVectorChannel(const std::string &, const lbxVec3d &def,
                                          const std::string &, const std::string &, bool) const
  {
    return lbxChannelVec3d(def);
  }

 private:
  static void refused(const std::string &key, const std::string &text, const char *kind)
  {
    LBX_MSG("lbxAttrList::read", DM_ERROR, 1,
            "Invalid value '" << text << "' for '" << key << "': not " << kind
                              << ", the default is used");
  }
  const std::string *find(const std::string &key) const
  {
    for (const auto &entry : mValues) {
      if (entry.first == key) {
        return &entry.second;
      }
    }
    return nullptr;
  }
  std::vector<std::pair<std::string, std::string>> mValues;
};
