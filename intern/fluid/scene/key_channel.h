/* An animated value given at key times: linear between keys, held before the first and after
 * the last key; a channel that is not inited evaluates to zero. */
#pragma once

#include "MEM_Allocator.h"
#include "vector3.h"

#include <cstddef>
#include <vector>

template <typename T> struct lbxChannelScalar {
  using type = T;
};
template <typename U> struct lbxChannelScalar<lbxTriple<U>> {
  using type = U;
};

template <typename T> class lbxKeyChannel {
 public:
  using ValueList = std::vector<T, MEM_Allocator<T>>;
  using TimeList = std::vector<double, MEM_Allocator<double>>;

  lbxKeyChannel() = default;
  explicit lbxKeyChannel(const T &value) : mInited(1), mValues(1, value), mTimes(1, 0.0) {}
  /* Both lists of the same, non-zero length; an empty pair gives a channel that is not inited. */
  lbxKeyChannel(const ValueList &values, const TimeList &times)
      : mInited(!values.empty() && values.size() == times.size() ? 1 : 0)
  {
    if (mInited) {
      mValues = values;
      mTimes = times;
    }
  }

  void addKey(const T &value, double time)
  {
    mValues.push_back(value);
    mTimes.push_back(time);
    mInited = 1;
  }
  int keyCount() const { return int(mValues.size()); }
  int getSize() const { return keyCount(); }
  bool isInited() const { return mInited != 0; }
  const ValueList &values() const { return mValues; }
  const TimeList &times() const { return mTimes; }

  T valueAt(double t) const
  {
    if (!mInited || mValues.empty()) {
      return T();
    }
    if (mTimes.front() >= t) {
      return mValues.front();
    }
    if (t >= mTimes.back()) {
      return mValues.back();
    }
    using S = typename lbxChannelScalar<T>::type;
    for (size_t i = 0; i + 1 < mValues.size(); i++) {
      if (mTimes[i] <= t && t < mTimes[i + 1]) {
        const double f = (t - mTimes[i]) / (mTimes[i + 1] - mTimes[i]);
        return mValues[i] * S(1.0 - f) + mValues[i + 1] * S(f);
      }
    }
    return mValues.front();
  }
  T get(double t) const { return valueAt(t); }

 private:
  int mInited = 0;
  ValueList mValues;
  TimeList mTimes;
};

using lbxChannelFloat = lbxKeyChannel<float>;
using lbxChannelDouble = lbxKeyChannel<double>;
using lbxChannelVec3f = lbxKeyChannel<lbxVec3f>;
using lbxChannelVec3d = lbxKeyChannel<lbxVec3d>;
