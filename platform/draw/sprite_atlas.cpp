// Sprite pictures made from signed distance shapes: each sprite is a function from a point of
// the square [-1, 1]² (y up) to a colour with coverage, sampled once per atlas pixel.
#include "platform/draw/sprite_atlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "platform/core/parallel_for.h"

namespace platform {
// A named namespace rather than an unnamed one: library sources compile in batches, and these
// short shape names must not meet another file's.
namespace sprite_shapes {

using glm::vec2;
using glm::vec4;

constexpr float kShapePi = 3.14159265358979f;

float SdCircle(vec2 p, vec2 c, float r) {
  return glm::length(p - c) - r;
}

// A box of half-size `h` centred on `c` with corners rounded by `r`.
float SdRoundBox(vec2 p, vec2 c, vec2 h, float r) {
  const vec2 q = glm::abs(p - c) - h + vec2(r);
  return glm::length(glm::max(q, vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

// A stroke of half-width `w` from a to b, with round caps.
float SdSegment(vec2 p, vec2 a, vec2 b, float w) {
  const vec2 pa = p - a, ba = b - a;
  const float t = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
  return glm::length(pa - ba * t) - w;
}

// Any simple polygon (convex or not), vertices in order.
float SdPolygon(vec2 p, const std::vector<vec2>& v) {
  float d = glm::dot(p - v[0], p - v[0]);
  float s = 1.0f;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    const vec2 e = v[j] - v[i];
    const vec2 w = p - v[i];
    const vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
    d = std::min(d, glm::dot(b, b));
    const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

vec2 Rotate(vec2 p, float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  return {c * p.x - s * p.y, s * p.x + c * p.y};
}

// Coverage of a distance with a one-pixel soft edge (a pixel is 2 / kSide units).
float Cover(float d) {
  const float pixel = 2.0f / float(SpriteAtlas::kSide);
  return std::clamp(0.5f - d / pixel, 0.0f, 1.0f);
}

vec4 White(float d) {
  return {1.0f, 1.0f, 1.0f, Cover(d)};
}

float Ring(vec2 p, float r, float halfWidth) {
  return std::abs(glm::length(p) - r) - halfWidth;
}

// An arrow pointing up: a wide head over a shaft.
float ArrowUp(vec2 p) {
  const float head = SdPolygon(p, {{0.0f, 0.92f}, {-0.78f, 0.05f}, {0.78f, 0.05f}});
  const float shaft = SdRoundBox(p, {0.0f, -0.42f}, {0.3f, 0.5f}, 0.1f);
  return std::min(head - 0.04f, shaft);
}

float Star(vec2 p) {
  std::vector<vec2> v;
  for (int i = 0; i < 10; ++i) {
    const float angle = kShapePi / 2.0f + float(i) * kShapePi / 5.0f;
    const float r = i % 2 == 0 ? 0.95f : 0.42f;
    v.push_back({r * std::cos(angle), r * std::sin(angle) - 0.05f});
  }
  return SdPolygon(p, v) - 0.04f;
}

float Gear(vec2 p) {
  float d = SdCircle(p, {0, 0}, 0.62f);
  for (int i = 0; i < 8; ++i) {
    const vec2 q = Rotate(p, float(i) * kShapePi / 4.0f);
    d = std::min(d, SdRoundBox(q, {0.0f, 0.78f}, {0.14f, 0.2f}, 0.05f));
  }
  return std::max(d, -SdCircle(p, {0, 0}, 0.26f));
}

float LockBody(vec2 p) {
  return SdRoundBox(p, {0.0f, -0.32f}, {0.62f, 0.48f}, 0.14f);
}

float Lock(vec2 p, bool open) {
  // The shackle: an arch of a ring above the body; open, it rises and its right leg is free.
  const vec2 c = open ? vec2(0.0f, 0.42f) : vec2(0.0f, 0.2f);
  const vec2 q = p - c;
  float shackle = Ring(q, 0.36f, 0.09f);
  shackle = std::max(shackle, -q.y);  // upper half only
  shackle = std::min(shackle, SdSegment(p, c + vec2(-0.36f, 0.0f), {-0.36f, -0.1f}, 0.09f));
  if (!open)
    shackle = std::min(shackle, SdSegment(p, c + vec2(0.36f, 0.0f), {0.36f, -0.1f}, 0.09f));
  const float keyhole = std::min(SdCircle(p, {0.0f, -0.22f}, 0.12f),
                                 SdSegment(p, {0.0f, -0.25f}, {0.0f, -0.5f}, 0.05f));
  return std::min(shackle, std::max(LockBody(p), -keyhole));
}

float Trash(vec2 p) {
  const float body =
      SdPolygon(p, {{-0.55f, 0.45f}, {-0.45f, -0.9f}, {0.45f, -0.9f}, {0.55f, 0.45f}});
  float slots = std::min(SdSegment(p, {-0.22f, 0.25f}, {-0.2f, -0.65f}, 0.05f),
                         SdSegment(p, {0.22f, 0.25f}, {0.2f, -0.65f}, 0.05f));
  slots = std::min(slots, SdSegment(p, {0.0f, 0.25f}, {0.0f, -0.65f}, 0.05f));
  const float lid = SdRoundBox(p, {0.0f, 0.62f}, {0.72f, 0.08f}, 0.05f);
  const float handle = std::max(Ring(p - vec2(0.0f, 0.7f), 0.2f, 0.06f), 0.7f - p.y);
  return std::min(std::min(std::max(body, -slots) - 0.02f, lid), handle);
}

float Back(vec2 p) {
  // Three quarters of a ring, open at the lower left, ending in an arrowhead pointing left.
  const vec2 c{0.1f, -0.05f};
  const vec2 q = p - c;
  float arc = Ring(q, 0.55f, 0.13f);
  const float angle = std::atan2(q.y, q.x);  // -pi..pi
  if (angle < -kShapePi / 2.0f || angle > kShapePi * 0.75f) arc = std::max(arc, 0.05f);
  const vec2 tip = c + vec2(std::cos(kShapePi * 0.75f), std::sin(kShapePi * 0.75f)) * 0.55f;
  const float head = SdPolygon(
      p, {tip + vec2(-0.42f, -0.02f), tip + vec2(0.12f, 0.36f), tip + vec2(0.16f, -0.34f)});
  return std::min(arc, head - 0.03f);
}

vec4 Coin(vec2 p) {
  const float r = glm::length(p);
  const vec4 gold{1.0f, 0.78f, 0.16f, 1.0f};
  const vec4 rim{0.9f, 0.56f, 0.08f, 1.0f};
  vec4 c = r > 0.8f ? rim : gold;
  // The embossed star and a soft shine toward the top-left.
  if (Star(p * 1.9f) < 0.0f) c = glm::mix(gold, vec4(1.0f, 0.92f, 0.5f, 1.0f), 0.8f);
  if (Ring(p, 0.8f, 0.03f) < 0.0f) c = vec4(0.8f, 0.48f, 0.05f, 1.0f);
  const float shine = std::clamp(1.0f - glm::length(p - vec2(-0.35f, 0.4f)) / 0.5f, 0.0f, 1.0f);
  c = glm::mix(c, vec4(1.0f), shine * 0.35f);
  c.a = Cover(r - 0.97f);
  return c;
}

vec4 Floor(vec2 p) {
  // A light slab: a faint darker band near the edge so the ground reads as a surface.
  const float d = SdRoundBox(p, {0, 0}, {1.0f, 1.0f}, 0.1f);
  const float band = std::clamp(1.0f + d / 0.12f, 0.0f, 1.0f);
  const float shade = 1.0f - 0.06f * band;
  return {shade, shade, shade * 1.01f, 1.0f};
}

vec4 Hand(vec2 p) {
  float d = SdRoundBox(p, {0.05f, -0.45f}, {0.42f, 0.4f}, 0.2f);           // palm
  d = std::min(d, SdSegment(p, {-0.12f, -0.2f}, {-0.12f, 0.72f}, 0.15f));  // pointing finger
  d = std::min(d, SdSegment(p, {0.16f, -0.25f}, {0.18f, 0.02f}, 0.13f));
  d = std::min(d, SdSegment(p, {0.38f, -0.3f}, {0.4f, -0.05f}, 0.12f));
  d = std::min(d, SdSegment(p, {-0.42f, -0.35f}, {-0.58f, -0.05f}, 0.12f));  // thumb
  return White(d);
}

// The map's paint brush: a handle, its ferrule and a pointed tuft of bristles, bottom-left.
float Brush(vec2 p) {
  float d = SdSegment(p, {0.72f, 0.72f}, {0.16f, 0.16f}, 0.11f);
  d = std::min(d, SdSegment(p, {0.12f, 0.12f}, {-0.06f, -0.06f}, 0.17f));
  const float tuft = std::min(SdCircle(p, {-0.3f, -0.3f}, 0.25f),
                              SdPolygon(p, {{-0.13f, -0.48f}, {-0.48f, -0.13f}, {-0.8f, -0.8f}}));
  // A thin gap between the ferrule and the bristles keeps the tuft readable when small.
  d = std::max(d, -SdSegment(p, {-0.18f, 0.02f}, {0.02f, -0.18f}, 0.035f));
  return std::min(d, tuft);
}

// A map canvas's island: a light rounded slab with a darker rim band, over a soft shadow that
// falls toward the bottom. Stretched whole in the world.
vec4 Island(vec2 p) {
  const float body = SdRoundBox(p, {0.0f, 0.025f}, {0.92f, 0.9f}, 0.16f);
  const float shadowD = SdRoundBox(p, {0.0f, -0.035f}, {0.92f, 0.9f}, 0.16f);
  const float fall = std::clamp(1.0f - std::max(shadowD, 0.0f) / 0.07f, 0.0f, 1.0f);
  const float shadowA = 0.28f * fall * fall;
  const float rim = body > -0.03f ? 0.84f : (body > -0.045f ? 0.93f : 1.0f);
  const float cover = Cover(body);
  const float a = cover + shadowA * (1.0f - cover);
  const float shade = a > 0.0f ? rim * cover / a : 0.0f;
  return {shade, shade, shade, a};
}

// Running speed: a sneaker facing right (a rounded sole under a low upper with its tongue up)
// and three speed lines trailing behind it.
float SpeedShoe(vec2 p) {
  p.y -= 0.12f;  // drawn a little low, lifted to sit in the middle of its square
  const float sole = SdRoundBox(p, {0.2f, -0.5f}, {0.7f, 0.13f}, 0.12f);
  const float upper = SdPolygon(p, {{-0.46f, -0.42f},
                                    {-0.48f, 0.1f},
                                    {-0.3f, 0.16f},
                                    {-0.06f, 0.06f},
                                    {0.06f, 0.3f},
                                    {0.22f, 0.14f},
                                    {0.6f, -0.06f},
                                    {0.84f, -0.18f},
                                    {0.88f, -0.42f}}) -
                      0.06f;
  // A thin gap between the upper and the sole, and one across the laces.
  const float gaps = std::min(SdSegment(p, {-0.6f, -0.34f}, {0.96f, -0.34f}, 0.035f),
                              SdSegment(p, {0.22f, 0.14f}, {0.34f, -0.12f}, 0.035f));
  float d = std::min(std::max(upper, -gaps), sole);
  for (int i = 0; i < 3; ++i) {
    const float y = 0.18f - 0.3f * float(i);
    const float start = i == 1 ? -0.98f : -0.9f;
    d = std::min(d, SdSegment(p, {start, y}, {-0.66f, y}, 0.07f));
  }
  return d;
}

// Backpack size: three sheets lying in a pile, seen at a slant (the top one whole, the edges of
// the two below it showing), with a "+" at the top right.
float SheetStack(vec2 p) {
  auto sheet = [&](float y) {
    const vec2 c{-0.14f, y};
    return SdPolygon(p, {c + vec2(-0.72f, 0.0f), c + vec2(0.0f, -0.3f), c + vec2(0.72f, 0.0f),
                         c + vec2(0.0f, 0.3f)}) -
           0.05f;
  };
  float d = sheet(0.3f);
  for (float y : {-0.02f, -0.34f}) d = std::min(d, std::max(sheet(y), -(d - 0.08f)));
  const float plus = std::min(SdRoundBox(p, {0.66f, 0.64f}, {0.28f, 0.09f}, 0.05f),
                              SdRoundBox(p, {0.66f, 0.64f}, {0.09f, 0.28f}, 0.05f));
  return std::min(std::max(d, -(plus - 0.08f)), plus);
}

// The whole picture in view: four corner brackets around a small framed picture.
float FitView(vec2 p) {
  const vec2 q = glm::abs(p);  // one corner drawn, mirrored into all four
  const float bracket = std::min(SdSegment(q, {0.8f, 0.8f}, {0.8f, 0.38f}, 0.09f),
                                 SdSegment(q, {0.8f, 0.8f}, {0.38f, 0.8f}, 0.09f));
  return std::min(bracket, SdRoundBox(p, {0.0f, 0.0f}, {0.34f, 0.34f}, 0.08f));
}

// The upgrade badge: two bold chevrons pointing up, one above the other.
float DoubleUp(vec2 p) {
  float d = 1e9f;
  for (float y : {0.0f, -0.7f}) {
    d = std::min(d, SdSegment(p, {-0.66f, y + 0.12f}, {0.0f, y + 0.72f}, 0.17f));
    d = std::min(d, SdSegment(p, {0.66f, y + 0.12f}, {0.0f, y + 0.72f}, 0.17f));
  }
  return d;
}

// The paint bomb: a round shell with a shine, a collar at its upper right, a curled fuse and a
// four-pointed spark at the fuse's end.
float Bomb(vec2 p) {
  const vec2 c{-0.14f, -0.18f};
  const vec2 q = p - c;
  float shell = SdCircle(p, c, 0.66f);
  const float angle = std::atan2(q.y, q.x);
  float shine = Ring(q, 0.44f, 0.075f);
  if (angle < kShapePi * 0.58f || angle > kShapePi * 0.9f) shine = std::max(shine, 0.05f);
  shell = std::max(shell, -shine);
  const vec2 axis = Rotate(p - vec2(0.34f, 0.3f), kShapePi / 4.0f);
  const float collar = SdRoundBox(axis, {0.0f, 0.0f}, {0.2f, 0.15f}, 0.05f);
  float fuse = std::min(SdSegment(p, {0.42f, 0.4f}, {0.48f, 0.6f}, 0.075f),
                        SdSegment(p, {0.48f, 0.6f}, {0.62f, 0.7f}, 0.075f));
  const vec2 s = p - vec2(0.76f, 0.78f);
  auto spike = [](vec2 v) {
    return SdPolygon(v, {{0.0f, 0.24f}, {0.07f, 0.0f}, {0.0f, -0.24f}, {-0.07f, 0.0f}});
  };
  const float spark = std::min(spike(s), spike(Rotate(s, kShapePi / 2.0f)));
  fuse = std::max(fuse, -(spark - 0.06f));
  return std::min(std::min(std::min(shell, collar), fuse), spark);
}

// The refill: a sheet with a turned-down corner, a round arrow going about its middle cut out of
// it.
float Refill(vec2 p) {
  float sheet = SdRoundBox(p, {0.0f, 0.0f}, {0.66f, 0.86f}, 0.12f);
  sheet = std::max(sheet, p.x + p.y - 1.12f);  // the folded corner's cut
  const float fold = SdPolygon(p, {{0.26f, 0.86f}, {0.66f, 0.46f}, {0.26f, 0.46f}}) - 0.02f;
  sheet = std::min(std::max(sheet, -(fold - 0.07f)), fold);
  const vec2 c{0.0f, -0.12f};
  const vec2 q = p - c;
  float arc = Ring(q, 0.34f, 0.085f);
  const float angle = std::atan2(q.y, q.x);
  if (angle > kShapePi * 0.3f && angle < kShapePi * 0.72f) arc = std::max(arc, 0.05f);
  // The head at the arc's upper-left end, pointing on round it (clockwise, over the gap).
  const vec2 out{std::cos(kShapePi * 0.72f), std::sin(kShapePi * 0.72f)};
  const vec2 along{out.y, -out.x};
  const vec2 end = c + out * 0.34f;
  const float head = SdPolygon(p, {end + along * 0.26f, end + out * 0.22f - along * 0.04f,
                                   end - out * 0.22f - along * 0.04f}) -
                     0.02f;
  return std::max(sheet, -std::min(arc, head));
}

// All colours in one: a rainbow of three concentric arcs standing on the bottom.
float Rainbow(vec2 p) {
  const vec2 q = p - vec2(0.0f, -0.5f);
  float d = 1e9f;
  for (float r : {0.84f, 0.56f, 0.28f}) d = std::min(d, Ring(q, r, 0.1f));
  return std::max(d, -q.y);
}

// The bigger backpack: a bag with a carry loop, side straps and a front pocket, a "+" cut out of
// it.
float Backpack(vec2 p) {
  const float bag = SdRoundBox(p, {0.0f, -0.12f}, {0.6f, 0.74f}, 0.28f);
  const vec2 loop = p - vec2(0.0f, 0.62f);
  const float handle = std::max(Ring(loop, 0.2f, 0.08f), -loop.y);
  const float straps = std::min(SdRoundBox(p, {-0.7f, -0.2f}, {0.12f, 0.38f}, 0.08f),
                                SdRoundBox(p, {0.7f, -0.2f}, {0.12f, 0.38f}, 0.08f));
  const float pocket = SdRoundBox(p, {0.0f, -0.5f}, {0.4f, 0.24f}, 0.1f);
  float d = std::max(bag, -std::max(pocket - 0.05f, -pocket));  // the pocket's seam
  const float plus = std::min(SdRoundBox(p, {0.0f, 0.08f}, {0.28f, 0.085f}, 0.04f),
                              SdRoundBox(p, {0.0f, 0.08f}, {0.085f, 0.28f}, 0.04f));
  d = std::max(d, -plus);
  return std::min(std::min(d, handle), std::max(straps, -(bag - 0.05f)));
}

// Top speed: a lightning bolt.
float Bolt(vec2 p) {
  return SdPolygon(p, {{0.22f, 0.94f},
                       {-0.54f, -0.08f},
                       {-0.04f, -0.08f},
                       {-0.22f, -0.94f},
                       {0.56f, 0.14f},
                       {0.06f, 0.14f}}) -
         0.04f;
}

// Triple coins: a coin with a groove round its rim and a "3" cut out of its face, over the edges
// of two coins stacked under it.
float CoinThree(vec2 p) {
  const vec2 c{0.0f, 0.14f};
  const vec2 q = p - c;
  float coin = SdCircle(p, c, 0.74f);
  float marks = Ring(q, 0.6f, 0.04f);
  // The "3": two arcs open on the left, one above the other, meeting in the middle.
  for (float y : {0.17f, -0.17f}) {
    const vec2 a = q - vec2(0.0f, y);
    float arc = Ring(a, 0.17f, 0.075f);
    const float angle = std::atan2(a.y, a.x);
    const bool top = y > 0.0f;
    if (top ? angle < -kShapePi / 2.0f : angle > kShapePi / 2.0f) arc = std::max(arc, 0.05f);
    if (std::abs(angle) > kShapePi * 0.8f) arc = std::max(arc, 0.05f);
    marks = std::min(marks, arc);
  }
  coin = std::max(coin, -marks);
  float stack = 1e9f;
  for (float y : {-0.66f, -0.86f})
    stack = std::min(stack, SdRoundBox(p, {0.0f, y}, {0.7f, 0.08f}, 0.08f));
  return std::min(coin, std::max(stack, -(SdCircle(p, c, 0.74f) - 0.06f)));
}

// The colour symbols: sixteen bold shapes told apart by outline alone, so each reads at a
// cell's corner (a dozen pixels) whatever its colour. Drawn about the centre, within 0.9.
float RegularPolygon(vec2 p, int sides, float radius, float turn) {
  std::vector<vec2> v;
  for (int i = 0; i < sides; ++i) {
    const float angle = turn + float(i) * 2.0f * kShapePi / float(sides);
    v.push_back({radius * std::cos(angle), radius * std::sin(angle)});
  }
  return SdPolygon(p, v);
}

float Heart(vec2 p) {
  const float lobes =
      std::min(SdCircle(p, {-0.38f, 0.3f}, 0.42f), SdCircle(p, {0.38f, 0.3f}, 0.42f));
  const float point = SdPolygon(p, {{-0.76f, 0.2f}, {0.76f, 0.2f}, {0.0f, -0.86f}});
  return std::min(lobes, point - 0.02f);
}

float Drop(vec2 p) {
  const float body = SdCircle(p, {0.0f, -0.28f}, 0.56f);
  const float tip = SdPolygon(p, {{-0.5f, -0.05f}, {0.5f, -0.05f}, {0.0f, 0.92f}});
  return std::min(body, tip - 0.02f);
}

float Clover(vec2 p) {
  float d = SdSegment(p, {0.0f, -0.2f}, {0.0f, -0.86f}, 0.1f);
  for (int i = 0; i < 3; ++i) {
    const float angle = kShapePi / 2.0f + float(i) * 2.0f * kShapePi / 3.0f;
    d = std::min(
        d, SdCircle(p, vec2(std::cos(angle), std::sin(angle)) * 0.4f + vec2(0.0f, 0.1f), 0.34f));
  }
  return d;
}

float ColorSymbol(int index, vec2 p) {
  switch (index) {
    case 0:
      return SdCircle(p, {0, 0}, 0.8f);
    case 1:
      return RegularPolygon(p - vec2(0.0f, -0.14f), 3, 0.92f, kShapePi / 2.0f) - 0.04f;
    case 2:
      return SdRoundBox(p, {0, 0}, {0.7f, 0.7f}, 0.08f);
    case 3:
      return RegularPolygon(p, 4, 0.9f, 0.0f) - 0.03f;
    case 4:
      return Star(p * 1.02f);
    case 5:
      return std::min(SdSegment(p, {-0.62f, -0.62f}, {0.62f, 0.62f}, 0.2f),
                      SdSegment(p, {-0.62f, 0.62f}, {0.62f, -0.62f}, 0.2f));
    case 6:
      return std::min(SdRoundBox(p, {0, 0}, {0.84f, 0.25f}, 0.05f),
                      SdRoundBox(p, {0, 0}, {0.25f, 0.84f}, 0.05f));
    case 7:
      return Heart(p);
    case 8:
      return Ring(p, 0.66f, 0.2f);
    case 9:
      return std::max(SdCircle(p, {0, 0}, 0.84f), -SdCircle(p, {0.42f, 0.2f}, 0.66f));
    case 10:
      // Two bars, one over the other (a hexagon reads as a circle at this size).
      return std::min(SdRoundBox(p, {0.0f, 0.36f}, {0.82f, 0.22f}, 0.08f),
                      SdRoundBox(p, {0.0f, -0.36f}, {0.82f, 0.22f}, 0.08f));
    case 11:
      return ArrowUp(p);
    case 12:
      return Drop(p);
    case 13:
      return Bolt(p) - 0.02f;  // a little bolder than the powerup's
    case 14:
      return Clover(p);
    default:
      // An hourglass: two triangles meeting at their tips.
      return SdPolygon(p, {{-0.72f, 0.84f},
                           {0.72f, 0.84f},
                           {0.0f, 0.0f},
                           {0.72f, -0.84f},
                           {-0.72f, -0.84f},
                           {0.0f, 0.0f}}) -
             0.03f;
  }
}

using Painter = std::function<vec4(vec2)>;

struct SpriteRecipe {
  std::string name;
  Painter paint;
  int borderPixels;
  float borderUnits;
};

std::vector<SpriteRecipe> MakeRecipes();

const std::vector<SpriteRecipe>& Recipes() {
  static const std::vector<SpriteRecipe> recipes = MakeRecipes();
  return recipes;
}

std::vector<SpriteRecipe> MakeRecipes() {
  // Panel: corner radius of 48 atlas pixels, shown as 24 interface units at any size.
  std::vector<SpriteRecipe> recipes = {
      {"", [](vec2) { return vec4(1.0f); }, 0, 0.0f},
      {"Panel",
       [](vec2 p) {
         return White(SdRoundBox(p, {0, 0}, {1, 1}, 0.75f));
       },
       56, 28.0f},
      {"Pill",
       [](vec2 p) {
         return White(SdCircle(p, {0, 0}, 1.0f));
       },
       63, -1.0f},
      {"Circle",
       [](vec2 p) {
         return White(SdCircle(p, {0, 0}, 0.98f));
       },
       0, 0.0f},
      {"Ring", [](vec2 p) { return White(Ring(p, 0.86f, 0.11f)); }, 0, 0.0f},
      {"ThinRing", [](vec2 p) { return White(Ring(p, 0.9f, 0.04f)); }, 0, 0.0f},
      {"Arrow", [](vec2 p) { return White(ArrowUp(p)); }, 0, 0.0f},
      {"Chevron",
       [](vec2 p) {
         return White(std::min(SdSegment(p, {-0.62f, -0.3f}, {0.0f, 0.32f}, 0.17f),
                               SdSegment(p, {0.62f, -0.3f}, {0.0f, 0.32f}, 0.17f)));
       },
       0, 0.0f},
      {"Coin", Coin, 0, 0.0f},
      {"Lock", [](vec2 p) { return White(Lock(p, false)); }, 0, 0.0f},
      {"Unlock", [](vec2 p) { return White(Lock(p, true)); }, 0, 0.0f},
      {"Check",
       [](vec2 p) {
         return White(std::min(SdSegment(p, {-0.7f, 0.02f}, {-0.22f, -0.5f}, 0.16f),
                               SdSegment(p, {-0.22f, -0.5f}, {0.72f, 0.55f}, 0.16f)));
       },
       0, 0.0f},
      {"Trash", [](vec2 p) { return White(Trash(p)); }, 0, 0.0f},
      {"Gear", [](vec2 p) { return White(Gear(p)); }, 0, 0.0f},
      {"Close",
       [](vec2 p) {
         return White(std::min(SdSegment(p, {-0.6f, -0.6f}, {0.6f, 0.6f}, 0.16f),
                               SdSegment(p, {-0.6f, 0.6f}, {0.6f, -0.6f}, 0.16f)));
       },
       0, 0.0f},
      {"Play",
       [](vec2 p) {
         return White(SdPolygon(p, {{-0.5f, 0.75f}, {-0.5f, -0.75f}, {0.8f, 0.0f}}) - 0.08f);
       },
       0, 0.0f},
      {"ZoomOut",
       [](vec2 p) {
         float d = Ring(p - vec2(-0.15f, 0.15f), 0.5f, 0.11f);
         d = std::min(d, SdSegment(p, {0.22f, -0.22f}, {0.7f, -0.7f}, 0.15f));
         d = std::min(d, SdSegment(p, {-0.4f, 0.15f}, {0.1f, 0.15f}, 0.08f));
         return White(d);
       },
       0, 0.0f},
      {"Back", [](vec2 p) { return White(Back(p)); }, 0, 0.0f},
      {"Map",
       [](vec2 p) {
         const float sheet = SdPolygon(p, {{-0.85f, -0.6f},
                                           {-0.85f, 0.7f},
                                           {-0.3f, 0.85f},
                                           {0.3f, 0.7f},
                                           {0.85f, 0.85f},
                                           {0.85f, -0.45f},
                                           {0.3f, -0.6f},
                                           {-0.3f, -0.45f}});
         float folds = std::min(SdSegment(p, {-0.3f, -0.45f}, {-0.3f, 0.85f}, 0.04f),
                                SdSegment(p, {0.3f, -0.6f}, {0.3f, 0.7f}, 0.04f));
         return White(std::max(sheet, -folds));
       },
       0, 0.0f},
      {"Star", [](vec2 p) { return White(Star(p)); }, 0, 0.0f},
      {"Film",
       [](vec2 p) {
         const float body = SdRoundBox(p, {-0.15f, 0.0f}, {0.62f, 0.45f}, 0.14f);
         const float lens = SdPolygon(p, {{0.45f, 0.0f}, {0.92f, 0.4f}, {0.92f, -0.4f}});
         const float play = SdPolygon(p, {{-0.35f, 0.22f}, {-0.35f, -0.22f}, {0.05f, 0.0f}});
         return White(std::max(std::min(body, lens - 0.04f), -play));
       },
       0, 0.0f},
      {"Hand", Hand, 0, 0.0f},
      {"BlobShadow",
       [](vec2 p) {
         const float r = glm::length(p);
         const float a = std::clamp(1.0f - r, 0.0f, 1.0f);
         return vec4(0.0f, 0.0f, 0.0f, 0.55f * a * a * (3.0f - 2.0f * a));
       },
       0, 0.0f},
      {"Floor", Floor, 0, 0.0f},
      {"Glow",
       [](vec2 p) {
         const float a = std::clamp(1.0f - glm::length(p), 0.0f, 1.0f);
         return vec4(1.0f, 1.0f, 1.0f, a * a);
       },
       0, 0.0f},
      {"Toggle",
       [](vec2 p) {
         return White(SdCircle(p, {0, 0}, 1.0f));
       },
       63, -1.0f},
      {"Knob",
       [](vec2 p) {
         vec4 c = White(SdCircle(p, {0, 0}, 0.96f));
         const float shade = 1.0f - 0.12f * std::clamp(-p.y, 0.0f, 1.0f);
         return vec4(shade, shade, shade, c.a);
       },
       0, 0.0f},
      // The map's blocks (world-space canvases, one unit a picture pixel). Card: the white frame
      // under a preview, corners about one unit round. Halo: a soft glow around a rounded box
      // (solid inside), reaching 0.58 of its border beyond the box. Frame: a rounded outline,
      // its stroke 0.42 of its border wide. All three are nine-sliced.
      {"Card",
       [](vec2 p) {
         return White(SdRoundBox(p, {0, 0}, {0.97f, 0.97f}, 0.75f));
       },
       56, 1.4f},
      // A soft glowing ring, brightest at 0.8 of the radius and fading to either side: a
      // highlight around something that stays visible inside it.
      {"GlowRing",
       [](vec2 p) {
         const float off = (glm::length(p) - 0.8f) / 0.17f;
         return vec4(1.0f, 1.0f, 1.0f, std::exp(-off * off));
       },
       0, 0.0f},
      {"Halo",
       [](vec2 p) {
         const float d = SdRoundBox(p, {0, 0}, {0.42f, 0.42f}, 0.1f);
         const float a = std::clamp(1.0f - std::max(d, 0.0f) / 0.56f, 0.0f, 1.0f);
         return vec4(1.0f, 1.0f, 1.0f, a * a);
       },
       64, 4.0f},
      {"Frame",
       [](vec2 p) {
         const float d = SdRoundBox(p, {0, 0}, {0.96f, 0.96f}, 0.5f);
         return White(std::max(d, -(d + 0.42f)));
       },
       64, 3.3f},
      {"Brush", [](vec2 p) { return White(Brush(p)); }, 0, 0.0f},
      {"Island", Island, 0, 0.0f},
      // The upgrade shop: its badge, and one icon for each upgrade (named by the shop's data).
      {"Upgrade", [](vec2 p) { return White(DoubleUp(p)); }, 0, 0.0f},
      {"upgrade-speed", [](vec2 p) { return White(SpeedShoe(p)); }, 0, 0.0f},
      {"upgrade-stack", [](vec2 p) { return White(SheetStack(p)); }, 0, 0.0f},
      {"upgrade-zoom", [](vec2 p) { return White(FitView(p)); }, 0, 0.0f},
      // The powerups' pictures, one for each kind (named by the kinds' templates).
      {"powerup-bomb", [](vec2 p) { return White(Bomb(p)); }, 0, 0.0f},
      {"powerup-refill", [](vec2 p) { return White(Refill(p)); }, 0, 0.0f},
      {"powerup-rainbow", [](vec2 p) { return White(Rainbow(p)); }, 0, 0.0f},
      {"powerup-backpack", [](vec2 p) { return White(Backpack(p)); }, 0, 0.0f},
      {"powerup-speed", [](vec2 p) { return White(Bolt(p)); }, 0, 0.0f},
      {"powerup-coins", [](vec2 p) { return White(CoinThree(p)); }, 0, 0.0f},
      // A confetti piece: a square with slightly rounded corners, drawn stretched into a strip.
      {"Confetti",
       [](vec2 p) {
         return White(SdRoundBox(p, {0, 0}, {0.94f, 0.94f}, 0.22f));
       },
       0, 0.0f},
  };
  for (int i = 0; i < SpriteAtlas::kColorSymbols; ++i)
    recipes.push_back({SpriteAtlas::ColorSymbolName(i),
                       [i](vec2 p) { return White(ColorSymbol(i, p)); }, 0, 0.0f});
  return recipes;
}

}  // namespace sprite_shapes

std::string SpriteAtlas::ColorSymbolName(int colorIndex) {
  const int n = colorIndex < 0 ? 0 : colorIndex % kColorSymbols;
  return "Symbol" + std::to_string(n);
}

const std::vector<std::string>& SpriteAtlas::Names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const sprite_shapes::SpriteRecipe& r : sprite_shapes::Recipes()) out.push_back(r.name);
    return out;
  }();
  return names;
}

SpriteAtlas::SpriteAtlas() : SpriteAtlas(AtlasCache()) {}

SpriteAtlas::SpriteAtlas(const AtlasCache& cache) {
  const auto& recipes = sprite_shapes::Recipes();
  const int slot = kSide + 2 * kPadding;
  for (size_t i = 0; i < recipes.size(); ++i) {
    SpriteFrame frame;
    frame.name = recipes[i].name;
    frame.origin = {int(i) % kPerRow * slot + kPadding, int(i) / kPerRow * slot + kPadding};
    frame.size = {kSide, kSide};
    frame.borderPixels = recipes[i].borderPixels;
    frame.borderUnits = recipes[i].borderUnits;
    frames_.push_back(frame);
  }
  const int rows = (int(recipes.size()) + kPerRow - 1) / kPerRow;
  const glm::ivec2 size{slot * kPerRow, slot * rows};
  // The sprites depend on the code alone: the cache's key says all.
  if (std::optional<std::vector<std::uint8_t>> kept = cache.Read(kCacheName, ""))
    if (Decode(*kept, size)) return;
  Draw(size);
  cache.Write(kCacheName, "", Encode());
}

void SpriteAtlas::Draw(glm::ivec2 size) {
  const auto& recipes = sprite_shapes::Recipes();
  image_ = Image(size.x, size.y);
  // Each sprite paints its own area only.
  ParallelFor(recipes.size(), [&](size_t i) {
    const SpriteFrame& frame = frames_[i];
    // The plain rectangle fills its padding too, so a stretched one never shows a soft edge.
    const int grow = frame.name.empty() ? kPadding : 0;
    for (int y = -grow; y < kSide + grow; ++y)
      for (int x = -grow; x < kSide + grow; ++x) {
        const glm::vec2 p{(float(x) + 0.5f) / kSide * 2.0f - 1.0f,
                          (float(y) + 0.5f) / kSide * 2.0f - 1.0f};
        image_.SetPixelFloat(frame.origin.x + x, frame.origin.y + y, recipes[i].paint(p));
      }
  });
}

std::vector<std::uint8_t> SpriteAtlas::Encode() const {
  AtlasWriter out;
  out.U32(std::uint32_t(image_.Width()));
  out.U32(std::uint32_t(image_.Height()));
  out.Bytes(image_.Bytes(), image_.Pixels().size() * sizeof(Rgba8));
  return std::move(out.bytes());
}

bool SpriteAtlas::Decode(const std::vector<std::uint8_t>& bytes, glm::ivec2 size) {
  AtlasReader in(bytes);
  const glm::ivec2 kept{int(in.U32()), int(in.U32())};
  const size_t length = size_t(size.x) * size_t(size.y) * sizeof(Rgba8);
  if (!in.ok() || kept != size || in.Left() != length) return false;
  image_ = Image(size.x, size.y);
  std::memcpy(image_.Pixels().data(), in.Bytes(length), length);
  return true;
}

const SpriteFrame& SpriteAtlas::Find(const std::string& name) const {
  for (const SpriteFrame& f : frames_)
    if (f.name == name) return f;
  return frames_.front();
}

bool SpriteAtlas::Has(const std::string& name) const {
  for (const SpriteFrame& f : frames_)
    if (f.name == name) return true;
  return false;
}

}  // namespace platform
