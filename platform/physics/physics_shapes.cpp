// Overlap and separation of capsules and oriented boxes; closest points of segments.
#include "platform/physics/physics_shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {
namespace {

// Works out whether capsules and oriented boxes touch and how far one must move to come free. A
// capsule is handled as its core segment, so its overlap tests compare a squared segment distance
// with the squared reach and need no root; two boxes go through a separating-axis test. Overlaps
// picks the test by shape kind. The two Separate functions reuse the same distance code, take the
// closest points it locates and turn the missing distance into a push. Nothing is stored between
// calls.
constexpr float kParallelEpsilon = 1e-12f;

// Closest points between a capsule's core segment and the box, in the box's frame.
float CapsuleBoxDistanceSq(const CapsuleShape& c, const BoxShape& box, glm::vec3& onSegment) {
  const glm::vec3 a = box.ToLocal(c.a);
  const glm::vec3 b = box.ToLocal(c.b);
  float t = 0.0f;
  const float d2 = SegmentBoxDistanceSq(a, b, box.half, t);
  // Still in the box's frame: SeparateCapsuleFromBox clamps it against the half-extents directly
  // and turns only the resulting push back to world space.
  onSegment = a + (b - a) * t;
  return d2;
}

bool CapsulesOverlap(const CapsuleShape& x, const CapsuleShape& y) {
  float s = 0.0f;
  float t = 0.0f;
  const float reach = x.radius + y.radius;
  return SegmentSegmentDistanceSq(x.a, x.b, y.a, y.b, s, t) <= reach * reach;
}

bool CapsuleBoxOverlap(const CapsuleShape& c, const BoxShape& box) {
  glm::vec3 unused;
  return CapsuleBoxDistanceSq(c, box, unused) <= c.radius * c.radius;
}

// Separating-axis test of two oriented boxes: the 3 + 3 face normals and the 9 edge crossings.
bool BoxesOverlap(const BoxShape& x, const BoxShape& y) {
  constexpr float kEps = 1e-6f;  // keeps near-parallel edge axes from reporting a false gap
  float r[3][3];
  float absR[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[i][j] = glm::dot(x.axis[i], y.axis[j]);
      absR[i][j] = std::abs(r[i][j]) + kEps;
    }
  const glm::vec3 d = y.center - x.center;
  const float t[3] = {glm::dot(d, x.axis[0]), glm::dot(d, x.axis[1]), glm::dot(d, x.axis[2])};
  const glm::vec3& ex = x.half;
  const glm::vec3& ey = y.half;
  for (int i = 0; i < 3; ++i) {
    const float ra = ex[i];
    // ra and rb are the half-lengths of the two boxes projected on the axis. Aligned boxes of
    // half-extent 1 with centres 2.5 apart give 2.5 > 1 + 1, a gap; at 2 apart they touch and the
    // test goes on.
    const float rb = ey[0] * absR[i][0] + ey[1] * absR[i][1] + ey[2] * absR[i][2];
    if (std::abs(t[i]) > ra + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const float ra = ex[0] * absR[0][j] + ex[1] * absR[1][j] + ex[2] * absR[2][j];
    const float rb = ey[j];
    if (std::abs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) > ra + rb) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3;
    const int i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3;
      const int j2 = (j + 2) % 3;
      // The axis is x's edge i crossed with y's edge j, so it is perpendicular to both and only
      // the other two half-extents of each box count. It is not normalised, but both sides of the
      // comparison scale alike.
      const float ra = ex[i1] * absR[i2][j] + ex[i2] * absR[i1][j];
      const float rb = ey[j1] * absR[i][j2] + ey[j2] * absR[i][j1];
      const float dist = std::abs(t[i2] * r[i1][j] - t[i1] * r[i2][j]);
      if (dist > ra + rb) return false;
    }
  }
  return true;
}

}  // namespace

glm::vec3 BoxShape::ToLocal(const glm::vec3& p) const {
  const glm::vec3 d = p - center;
  return {glm::dot(d, axis[0]), glm::dot(d, axis[1]), glm::dot(d, axis[2])};
}

glm::vec3 BoxShape::FromLocalDirection(const glm::vec3& d) const {
  return axis[0] * d.x + axis[1] * d.y + axis[2] * d.z;
}

Shape Shape::Of(const CapsuleShape& c) {
  Shape s;
  s.kind = Kind::Capsule;
  s.capsule = c;
  return s;
}

Shape Shape::Of(const BoxShape& b) {
  Shape s;
  s.kind = Kind::Box;
  s.box = b;
  return s;
}

Bounds Shape::bounds() const {
  if (kind == Kind::Capsule) {
    const glm::vec3 r(capsule.radius);
    return Bounds::FromMinMax(glm::min(capsule.a, capsule.b) - r,
                              glm::max(capsule.a, capsule.b) + r);
  }
  // Each world axis collects the absolute share of all three half-extents: a box of half-extents 1
  // turned 45 degrees about y reaches 0.707 + 0.707 = 1.414 along x.
  const glm::vec3 extents = glm::abs(box.axis[0]) * box.half.x +
                            glm::abs(box.axis[1]) * box.half.y + glm::abs(box.axis[2]) * box.half.z;
  Bounds out;
  out.center = box.center;
  out.extents = extents;
  return out;
}

bool Overlaps(const Shape& first, const Shape& second) {
  using Kind = Shape::Kind;
  if (first.kind == Kind::Capsule && second.kind == Kind::Capsule)
    return CapsulesOverlap(first.capsule, second.capsule);
  if (first.kind == Kind::Box && second.kind == Kind::Box)
    return BoxesOverlap(first.box, second.box);
  if (first.kind == Kind::Capsule) return CapsuleBoxOverlap(first.capsule, second.box);
  return CapsuleBoxOverlap(second.capsule, first.box);
}

float SegmentSegmentDistanceSq(const glm::vec3& p1, const glm::vec3& q1, const glm::vec3& p2,
                               const glm::vec3& q2, float& s, float& t) {
  const glm::vec3 d1 = q1 - p1;
  const glm::vec3 d2 = q2 - p2;
  const glm::vec3 r = p1 - p2;
  const float a = glm::dot(d1, d1);
  const float e = glm::dot(d2, d2);
  const float f = glm::dot(d2, r);
  // A segment whose squared length is within the epsilon counts as a point, as a sphere's core
  // does; the divisions by a and e below need this.
  if (a <= kParallelEpsilon && e <= kParallelEpsilon) {
    s = t = 0.0f;
    return glm::dot(r, r);
  }
  if (a <= kParallelEpsilon) {
    s = 0.0f;
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = glm::dot(d1, r);
    if (e <= kParallelEpsilon) {
      t = 0.0f;
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = glm::dot(d1, d2);
      const float denom = a * e - b * b;
      // Closest point of the first line to the second, held to the segment. For parallel segments
      // denom vanishes, and s = 0 serves as the start for finding t.
      s = denom > kParallelEpsilon ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      // Left unclamped so that a miss past either end shows; t is then fixed to that end and s
      // solved again for it. Segments (0,0,0)–(4,0,0) and (1,1,0)–(1,3,0) give s = 0.25 and t =
      // -0.5, so t becomes 0, s stays 0.25 and the result is 1.
      t = (b * s + f) / e;
      if (t < 0.0f) {
        t = 0.0f;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1.0f) {
        t = 1.0f;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  const glm::vec3 diff = (p1 + d1 * s) - (p2 + d2 * t);
  return glm::dot(diff, diff);
}

float SegmentBoxDistanceSq(const glm::vec3& a, const glm::vec3& b, const glm::vec3& half,
                           float& t) {
  const glm::vec3 d = b - a;
  // Between consecutive crossings of the six face planes, each coordinate is either inside its
  // slab or beyond one face, so the squared distance is one quadratic in t there.
  float cuts[8];
  int count = 0;
  cuts[count++] = 0.0f;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) <= kParallelEpsilon) continue;
    for (float face : {-half[i], half[i]}) {
      const float c = (face - a[i]) / d[i];
      if (c > 0.0f && c < 1.0f) cuts[count++] = c;
    }
  }
  cuts[count++] = 1.0f;
  for (int i = 1; i < count; ++i)  // at most eight values: insertion sort
    for (int j = i; j > 0 && cuts[j - 1] > cuts[j]; --j) std::swap(cuts[j - 1], cuts[j]);

  auto distanceSqAt = [&](float u) {
    const glm::vec3 p = a + d * u;
    const glm::vec3 q = glm::clamp(p, -half, half);
    return glm::dot(p - q, p - q);
  };
  float best = distanceSqAt(0.0f);
  t = 0.0f;
  for (int k = 0; k + 1 < count; ++k) {
    const float t0 = cuts[k];
    const float t1 = cuts[k + 1];
    // No face plane is crossed inside the piece, so the side found at its midpoint holds
    // throughout.
    const float mid = 0.5f * (t0 + t1);
    float qa = 0.0f;  // f(u) = qa u² + qb u + const on this piece
    float qb = 0.0f;
    for (int i = 0; i < 3; ++i) {
      const float x = a[i] + d[i] * mid;
      float offset = 0.0f;
      if (x > half[i]) {
        offset = a[i] - half[i];
      } else if (x < -half[i]) {
        offset = a[i] + half[i];
      } else {
        continue;
      }
      qa += d[i] * d[i];
      qb += 2.0f * offset * d[i];
    }
    // The parabola's lowest point, held to the piece. From (-3,2,0) to (3,2,0) with half-extents
    // 1, the first piece runs from 0 to 1/3 with qa = 36 and qb = -24, so u = 1/3 and the squared
    // distance there is 1.
    const float u = qa > kParallelEpsilon ? std::clamp(-qb / (2.0f * qa), t0, t1) : t0;
    for (float candidate : {u, t1}) {
      const float value = distanceSqAt(candidate);
      if (value < best) {
        best = value;
        t = candidate;
      }
    }
  }
  return best;
}

bool SeparateCapsuleFromBox(const CapsuleShape& capsule, const BoxShape& box, float skin,
                            glm::vec3& push) {
  push = glm::vec3(0.0f);
  // Distance wanted between core segment and box, so a capsule that does not touch yet but stands
  // within the skin is pushed too.
  const float target = capsule.radius + skin;
  glm::vec3 onSegment;
  const float d2 = CapsuleBoxDistanceSq(capsule, box, onSegment);
  if (d2 >= target * target) return false;
  if (d2 > 0.0f) {
    const float d = std::sqrt(d2);
    const glm::vec3 onBox = glm::clamp(onSegment, -box.half, box.half);
    push = box.FromLocalDirection((onSegment - onBox) / d * (target - d));
    return true;
  }
  // The core segment reaches into the box: leave through the face that needs the least travel.
  const glm::vec3 a = box.ToLocal(capsule.a);
  const glm::vec3 b = box.ToLocal(capsule.b);
  float bestTravel = std::numeric_limits<float>::infinity();
  glm::vec3 local(0.0f);
  for (int i = 0; i < 3; ++i) {
    // Travel that brings the segment's lowest end to the target distance above the upper face;
    // down mirrors it. With half 1, target 0.5 and a segment from 0.8 to 1.8, up is 0.7 and down
    // 3.3, so up wins.
    const float up = box.half[i] + target - std::min(a[i], b[i]);
    const float down = std::max(a[i], b[i]) + box.half[i] + target;
    if (up < bestTravel) {
      bestTravel = up;
      local = glm::vec3(0.0f);
      local[i] = up;
    }
    if (down < bestTravel) {
      bestTravel = down;
      local = glm::vec3(0.0f);
      local[i] = -down;
    }
  }
  push = box.FromLocalDirection(local);
  return true;
}

bool SeparateCapsules(const CapsuleShape& mover, const CapsuleShape& obstacle, float skin,
                      glm::vec3& push) {
  push = glm::vec3(0.0f);
  float s = 0.0f;
  float t = 0.0f;
  const float target = mover.radius + obstacle.radius + skin;
  const float d2 = SegmentSegmentDistanceSq(mover.a, mover.b, obstacle.a, obstacle.b, s, t);
  if (d2 >= target * target) return false;
  const glm::vec3 from = obstacle.a + (obstacle.b - obstacle.a) * t;
  const glm::vec3 to = mover.a + (mover.b - mover.a) * s;
  const float d = std::sqrt(d2);
  // Core segments that meet leave no direction: step aside along x.
  const glm::vec3 normal = d > 1e-6f ? (to - from) / d : glm::vec3(1.0f, 0.0f, 0.0f);
  // Covers only the shortfall: radii of 0.5 each, skin 0.1 and cores 0.8 apart give a push of 0.3.
  push = normal * (target - d);
  return true;
}

}  // namespace platform
