/* A time-keyed channel of values: linear between keys, held before the first and after the
 * last key, zero when empty. */
#pragma once

#include "MEM_Allocator.h"
#include "vector3.h"

#include <vector>

template <typename T> struct lbxChannelScalar {
  using type = T;
};
template <typename U> struct lbxChannelScalar<lbxVec3<U>> {
  using type = U;
};

template <typename T> class lbxKeyChannel {
 public:
  lbxKeyChannel() = default;
  explicit lbxKeyChannel(const T &value) : mValues(1, value), mTimes(1, 0.0) {}

  void addKey(const T &value, double time)
  {
    mValues.push_back(value);
    mTimes.push_back(time);
  }
  int getSize() const { return int(mValues.size()); }

  T get(double t) const
  {
    if (mValues.empty()) {
      return T();
    }
    if (t <= mTimes.front()) {
      return mValues.front();
    }
    if (t >= mTimes.back()) {
      return mValues.back();
    }
    size_t i = 1;
    while (mTimes[i] < t) {
      i++;
    }
    const double a = (t - mTimes[i - 1]) / (mTimes[i] - mTimes[i - 1]);
    using S = typename lbxChannelScalar<T>::type;
    return mValues[i - 1] * S(1.0 - a) + mValues[i] * S(a);
  }

 private:
  std::vector<T, MEM_Allocator<T>> mValues;
  std::vector<double, MEM_Allocator<double>> mTimes;
};

using lbxChannelFloat = lbxKeyChannel<float>;
using lbxChannelVec3f = lbxKeyChannel<lbxVec3f>;
using lbxChannelVec3d = lbxKeyChannel<lbxVec3d>;
