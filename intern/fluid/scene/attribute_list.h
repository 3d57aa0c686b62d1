/* The attribute list an owning simulation object hands its solver. The lists this system builds
 * carry no values, so every read gives back its default and a solver's settings are its
 * constructor's defaults plus what its owner copies into its fields; a value given with set()
 * is returned instead. */
#pragma once

#include "fluid_messages.h"
#include "key_channel.h"
#include "number_text.h"
#include "vector3.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class AttributeList {
 public:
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
  lbxVec3d readVec3d(const std::string &key, const lbxVec3d &def, const std::string &,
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
  /* Leaves the target matrix as it is. */
  void readMat4(const std::string &, float * /*target*/, const std::string &,
                const std::string &, bool) const
  {
  }
  lbxChannelFloat readChannelFloat(const std::string &, float def, const std::string &,
                                   const std::string &, bool) const
  {
    return lbxChannelFloat(def);
  }
  lbxChannelVec3f readChannelVec3f(const std::string &, const lbxVec3f &def,
                                   const std::string &, const std::string &, bool) const
  {
    return lbxChannelVec3f(def);
  }

 private:
  static void refused(const std::string &key, const std::string &text, const char *kind)
  {
    LBX_MSG("AttributeList::read", DM_ERROR, 1,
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
