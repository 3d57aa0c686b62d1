/* Tools on the keys of one F-curve: deleting and duplicating the selected keys, cleaning,
 * smoothing and sampling into breakdowns. */
#include "ED_keyframes_general.h"
#include "ED_keyframing.h"

#include "MEM_guardedalloc.h"
#include "QKE_id.h"
#include "QKE_fcurve.h"

#include "curve_types.h"
#include "fcurve_types.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
bool bezt_any_selected(const BezTriple &bezt)
{
  return (bezt.f1 | bezt.f2 | bezt.f3) & BEZT_SELECT;
}

void bezt_select_all(BezTriple &bezt, bool select)
{
  if (select) {
    bezt.f1 |= BEZT_SELECT;
    bezt.f2 |= BEZT_SELECT;
    bezt.f3 |= BEZT_SELECT;
  } else {
    bezt.f1 &= ~BEZT_SELECT;
    bezt.f2 &= ~BEZT_SELECT;
    bezt.f3 &= ~BEZT_SELECT;
  }
}
} // namespace

void ANIM_fcurve_selected_keys_delete(FCurve *fcu)
{
  if (!fcu || !fcu->bezt) {
    return;
  }
  QKE_id_data_block_freed(nullptr, fcu->bezt);
  int kept = 0;
  for (int i = 0; i < fcu->totvert; i++) {
    if (!(fcu->bezt[i].f2 & BEZT_SELECT)) {
      fcu->bezt[kept++] = fcu->bezt[i];
    }
  }
  fcu->totvert = kept;
  QKE_fcurve_handles_unsettle(fcu);
  if (kept == 0) {
    MEM_free_block(fcu->bezt);
    fcu->bezt = nullptr;
  }
}

void ANIM_fcurve_selected_keys_duplicate(FCurve *fcu)
{
  if (!fcu || !fcu->bezt) {
    return;
  }
  int selected = 0;
  for (int i = 0; i < fcu->totvert; i++) {
    selected += (fcu->bezt[i].f2 & BEZT_SELECT) ? 1 : 0;
  }
  if (selected == 0) {
    return;
  }
  /* One new array for all the duplicates: growing it per key copied every key each time. */
  BezTriple *grown = MEM_calloc_array<BezTriple>(size_t(fcu->totvert) + size_t(selected),
                                                 "beztriple");
  if (!grown) {
    return;
  }
  int n = 0;
  for (int i = 0; i < fcu->totvert; i++) {
    const BezTriple &key = fcu->bezt[i];
    grown[n++] = key;
    if (key.f2 & BEZT_SELECT) {
      bezt_select_all(grown[n - 1], false);
      grown[n] = key;
      bezt_select_all(grown[n++], true);
    }
  }
  QKE_id_data_block_freed(nullptr, fcu->bezt);
  MEM_free_block(fcu->bezt);
  fcu->bezt = grown;
  fcu->totvert = n;
  QKE_fcurve_handles_unsettle(fcu);
}

namespace
{
/* The curve cleaning builds, as inserting each kept key with two handle recalculations of the
 * whole curve would leave it. A key's handles come from its own state and its neighbours'
 * points alone, so the recalculations it goes through between two changes of those repeat one
 * step: they are run when a change comes (or at the end), and stop early once a step changes
 * nothing, since every further one would change nothing either. */
struct CleanedCurve {
  FCurve *fcu;
  int64_t *recalcs; /* per key: how many of the passes it has been through */
  int64_t passes;

  void catch_up(int i)
  {
    if (i < 0 || i >= fcu->totvert) {
      return;
    }
    BezTriple &key = fcu->bezt[i];
    while (recalcs[i] < passes) {
      float before[3][3];
      std::memcpy(before, key.vec, sizeof(before));
      QKE_fcurve_key_handles_recalc(fcu, i);
      recalcs[i]++;
      if (std::memcmp(before, key.vec, sizeof(before)) == 0) {
        recalcs[i] = passes;
      }
    }
  }

  /* As ANIM_fcurve_key_insert with no flags, into an array with room for every key. */
  void insert(float frame, float value)
  {
    const BezTriple key = ANIM_bezt_new_key(frame, value);
    int at = 0;
    if (fcu->totvert == 0) {
      fcu->bezt[0] = key;
      recalcs[0] = passes;
      fcu->totvert = 1;
    } else {
      int replace = 0;
      at = binarysearch_bezt_index(fcu->bezt, frame, fcu->totvert, &replace);
      if (replace) {
        if (at < 0 || at >= fcu->totvert) {
          return;
        }
        catch_up(at - 1);
        catch_up(at);
        catch_up(at + 1);
        BezTriple &dst = fcu->bezt[at];
        const float delta = value - dst.vec[1][1];
        dst.vec[0][1] += delta;
        dst.vec[1][1] += delta;
        dst.vec[2][1] += delta;
      } else {
        catch_up(at - 1);
        catch_up(at);
        const size_t later = size_t(fcu->totvert - at);
        std::memmove(fcu->bezt + at + 1, fcu->bezt + at, sizeof(BezTriple) * later);
        std::memmove(recalcs + at + 1, recalcs + at, sizeof(int64_t) * later);
        fcu->bezt[at] = key;
        recalcs[at] = passes;
        fcu->totvert++;
      }
    }
    if (fcu->totvert >= 2) {
      passes++;
    }
    if (fcu->totvert > 2) {
      /* The interpolation plays no part in the handles. */
      fcu->bezt[at].ipo = at > 0 ? fcu->bezt[at - 1].ipo : fcu->bezt[at + 1].ipo;
      passes++;
    }
  }
};
} // namespace

void ANIM_fcurve_clean(FCurve *fcu, float threshold)
{
  /* A sampled curve takes no new keys. */
  if (!fcu || !fcu->bezt || fcu->totvert < 2 || fcu->fpt) {
    return;
  }
  const int count = fcu->totvert;
  BezTriple *kept = MEM_calloc_array<BezTriple>(size_t(count), "beztriple");
  int64_t *recalcs = MEM_calloc_array<int64_t>(size_t(count), "ANIM_fcurve_clean recalcs");
  if (!kept || !recalcs) {
    if (kept) {
      MEM_free_block(kept);
    }
    if (recalcs) {
      MEM_free_block(recalcs);
    }
    return;
  }
  BezTriple *old = fcu->bezt;
  QKE_id_data_block_freed(nullptr, old);
  QKE_fcurve_handles_unsettle(fcu);
  fcu->bezt = kept;
  fcu->totvert = 0;
  CleanedCurve cleaned = {fcu, recalcs, 0};
  auto near = [threshold](float a, float b) { return std::fabs(a - b) <= threshold; };

  cleaned.insert(old[0].vec[1][0], old[0].vec[1][1]);
  for (int i = 1; i < count; i++) {
    const BezTriple &cur = old[i];
    const BezTriple *next = i + 1 < count ? &old[i + 1] : nullptr;
    const BezTriple &prev = fcu->bezt[fcu->totvert - 1];
    const float cur_x = cur.vec[1][0], cur_y = cur.vec[1][1];
    const float prev_x = prev.vec[1][0], prev_y = prev.vec[1][1];
    bool keep;
    if (near(cur_x, prev_x)) {
      keep = !near(cur_y, prev_y);
      if (keep && next && near(next->vec[1][0], cur_x) && !near(next->vec[1][1], prev_y)) {
        keep = cur_y > next->vec[1][1];
      }
    } else if (next) {
      keep = !near(cur_y, prev_y) || !near(cur_y, next->vec[1][1]);
    } else {
      keep = !near(cur_y, prev_y);
    }
    if (keep) {
      cleaned.insert(cur_x, cur_y);
    }
  }
  for (int i = 0; i < fcu->totvert; i++) {
    cleaned.catch_up(i);
  }
  MEM_free_block(recalcs);
  MEM_free_block(old);
}

namespace
{
/* The y of a selected key's first handle, point and second handle. */
struct tSmooth_Bezt {
  float *h1, *h2, *h3;
};
} // namespace

void ANIM_fcurve_smooth(FCurve *fcu)
{
  if (!fcu || !fcu->bezt) {
    return;
  }
  int count = 0;
  for (int i = 0; i < fcu->totvert; i++) {
    BezTriple &bezt = fcu->bezt[i];
    if (!bezt_any_selected(bezt)) {
      continue;
    }
    bezt.vec[0][1] = bezt.vec[2][1] = bezt.vec[1][1];
    if (bezt.h1 == HD_AUTO || bezt.h1 == HD_VECT) {
      bezt.h1 = HD_ALIGN;
    }
    if (bezt.h2 == HD_AUTO || bezt.h2 == HD_VECT) {
      bezt.h2 = HD_ALIGN;
    }
    count++;
  }
  if (count > 2) {
    tSmooth_Bezt *tsb = MEM_calloc_array<tSmooth_Bezt>(size_t(count), "tSmooth_Bezt Array");
    if (tsb) {
      int n = 0;
      for (int i = 0; i < fcu->totvert; i++) {
        BezTriple &bezt = fcu->bezt[i];
        if (bezt_any_selected(bezt)) {
          tsb[n++] = {&bezt.vec[0][1], &bezt.vec[1][1], &bezt.vec[2][1]};
        }
      }
      /* Handles first, from key values this pass leaves alone. */
      for (int i = 1; i < count - 1; i++) {
        const float p1 = *tsb[i - 1].h2;
        const float p2 = i >= 3 ? *tsb[i - 2].h2 : p1;
        const float c = *tsb[i].h2;
        const float s1 = *tsb[i + 1].h2;
        const float s2 = i + 2 < count ? *tsb[i + 2].h2 : s1;
        *tsb[i].h1 = (3 * p2 + 5 * p1 + 2 * c + s1 + s2) / 12.0f;
        *tsb[i].h3 = (p1 + p2 + 2 * c + 5 * s1 + 3 * s2) / 12.0f;
      }
      for (int i = 0; i < count; i++) {
        const float value = (*tsb[i].h1 + *tsb[i].h3) / 2.0f;
        *tsb[i].h2 = *tsb[i].h1 = *tsb[i].h3 = value;
      }
      MEM_free_block(tsb);
    }
  }
  QKE_fcurve_recalc_handles(fcu);
}

namespace
{
struct IcuFrameValCache {
  float frame, val;
};

/* Sampling stops at the frames a scene can have, however far out the keys lie: beyond them
 * lie billions of frames nothing can play. */
constexpr double SAMPLE_FRAME_LIMIT = 300000.0;
/* The key search's tolerance: a sample this close to a key moves that key. */
constexpr float SAMPLE_KEY_THRESH = 0.01f;

/* Puts the samples (ascending, strictly between the keys at start and end) into the curve in one
 * pass, as inserting them one at a time would: a sample within the tolerance of a key moves that
 * key to its value, the others come in as new keys; each takes the interpolation of the key
 * before it and becomes a breakdown. Returns how many keys were added. */
int sample_span_merge(FCurve *fcu, int start, int end, const IcuFrameValCache *samples,
                      int count)
{
  BezTriple *merged = MEM_calloc_array<BezTriple>(size_t(fcu->totvert) + size_t(count),
                                                  "beztriple");
  std::memcpy(merged, fcu->bezt, sizeof(BezTriple) * size_t(start + 1));
  int out = start + 1, next = start + 1, total = fcu->totvert;
  for (int k = 0; k < count; k++) {
    const IcuFrameValCache &sample = samples[k];
    while (next <= end && fcu->bezt[next].vec[1][0] < sample.frame &&
           std::fabs(fcu->bezt[next].vec[1][0] - sample.frame) > SAMPLE_KEY_THRESH) {
      merged[out++] = fcu->bezt[next++];
    }
    BezTriple *key = &merged[out - 1];
    if (std::fabs(key->vec[1][0] - sample.frame) > SAMPLE_KEY_THRESH) {
      if (next <= end &&
          std::fabs(fcu->bezt[next].vec[1][0] - sample.frame) <= SAMPLE_KEY_THRESH) {
        merged[out] = fcu->bezt[next++];
      } else {
        merged[out] = ANIM_bezt_new_key(sample.frame, sample.val);
        total++;
      }
      key = &merged[out++];
    }
    const float delta = sample.val - key->vec[1][1];
    key->vec[0][1] += delta;
    key->vec[1][1] += delta;
    key->vec[2][1] += delta;
    if (total > 2 && key > merged) {
      key->ipo = key[-1].ipo;
    } else if (total > 2 && next < fcu->totvert) {
      key->ipo = fcu->bezt[next].ipo; /* the first key moved: it follows the one after it */
    }
    key->hide = BEZT_KEYTYPE_BREAKDOWN;
  }
  const int rest = fcu->totvert - next;
  std::memcpy(merged + out, fcu->bezt + next, sizeof(BezTriple) * size_t(rest));
  QKE_id_data_block_freed(nullptr, fcu->bezt);
  MEM_free_block(fcu->bezt);
  fcu->bezt = merged;
  QKE_fcurve_handles_unsettle(fcu);
  const int added = total - fcu->totvert;
  fcu->totvert = total;
  return added;
}
} // namespace

void ANIM_fcurve_sample(FCurve *fcu)
{
  if (!fcu || !fcu->bezt) {
    return;
  }
  int start = -1;
  for (int i = 0; i < fcu->totvert; i++) {
    if (!bezt_any_selected(fcu->bezt[i])) {
      continue;
    }
    if (start < 0) {
      start = i;
      continue;
    }
    const float start_x = fcu->bezt[start].vec[1][0];
    const float end_x = fcu->bezt[i].vec[1][0];
    /* Whole frames base + 1 .. base + n - 1, within the frames a scene can have. */
    const double base = std::floor(double(start_x));
    const double n = std::ceil(double(end_x - start_x));
    const double first = std::max(base + 1.0, -SAMPLE_FRAME_LIMIT);
    const double last = std::min(base + n - 1.0, SAMPLE_FRAME_LIMIT);
    if (std::isfinite(start_x) && std::isfinite(end_x) && n > 1.0 && last >= first) {
      const int count = int(last - first) + 1;
      /* Evaluated before any key goes in: the new keys would change the curve. */
      IcuFrameValCache *cache = MEM_calloc_array<IcuFrameValCache>(size_t(count),
                                                                   "IcuFrameValCache");
      for (int k = 0; k < count; k++) {
        cache[k].frame = float(first + k);
        cache[k].val = QKE_fcurve_value_at(fcu, cache[k].frame);
      }
      i += sample_span_merge(fcu, start, i, cache, count);
      MEM_free_block(cache);
      /* The next span is evaluated with these keys' handles in place. */
      QKE_fcurve_recalc_handles(fcu);
    }
    start = i;
  }
  QKE_fcurve_recalc_handles(fcu);
}
