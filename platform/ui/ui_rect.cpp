// RectTransform layout (anchors to local position and size, corners) and CanvasScaler.
#include "platform/ui/ui_rect.h"

#include <cmath>
#include <vector>

#include "platform/render/camera.h"

namespace platform {

namespace {

// The RectTransforms laid out inside `parent`'s rectangle, at any depth. A plain object in the
// chain starts a new root, whose rectangles do not depend on `parent`, so the walk stops there.
void CollectDependentRects(const RectTransform& parent, std::vector<RectTransform*>& out) {
  for (Transform* child : parent.transform().children()) {
    if (auto* rect = child->gameObject().GetComponent<RectTransform>()) {
      out.push_back(rect);
      CollectDependentRects(*rect, out);
    }
  }
}

}  // namespace

RectTransform* RectTransform::parentRect() const {
  Transform* parent = transform().parent();
  return parent ? parent->gameObject().GetComponent<RectTransform>() : nullptr;
}

glm::vec2 RectTransform::size() const {
  const RectTransform* parent = parentRect();
  if (!parent) return sizeDelta_;
  return parent->size() * (anchorMax_ - anchorMin_) + sizeDelta_;
}

Rect RectTransform::rect() const {
  glm::vec2 s = size();
  return Rect{-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

glm::vec2 RectTransform::AnchorReference() const {
  const RectTransform* parent = parentRect();
  if (!parent) return glm::vec2(0.0f);
  Rect area = parent->rect();
  glm::vec2 anchorAtPivot = anchorMin_ + (anchorMax_ - anchorMin_) * pivot_;
  return area.min() + area.size() * anchorAtPivot;
}

glm::vec2 RectTransform::anchoredPosition() const {
  return glm::vec2(transform().localPosition()) - AnchorReference();
}

void RectTransform::SetAnchoredPosition(const glm::vec2& value) {
  glm::vec3 local = transform().localPosition();
  glm::vec2 xy = AnchorReference() + value;
  transform().SetLocalPosition(glm::vec3(xy, local.z));
}

template <class F>
void RectTransform::ChangeKeepingChildren(F&& change) {
  // Sizes never depend on positions, so the saved values can be put back in any order.
  std::vector<RectTransform*> below;
  CollectDependentRects(*this, below);
  std::vector<glm::vec2> kept;
  kept.reserve(below.size());
  for (RectTransform* rect : below) kept.push_back(rect->anchoredPosition());
  glm::vec2 own = anchoredPosition();
  change();
  SetAnchoredPosition(own);
  for (size_t i = 0; i < below.size(); ++i) below[i]->SetAnchoredPosition(kept[i]);
}

void RectTransform::SetAnchorMin(const glm::vec2& value) {
  ChangeKeepingChildren([&] { anchorMin_ = value; });
}

void RectTransform::SetAnchorMax(const glm::vec2& value) {
  ChangeKeepingChildren([&] { anchorMax_ = value; });
}

void RectTransform::SetPivot(const glm::vec2& value) {
  ChangeKeepingChildren([&] { pivot_ = value; });
}

void RectTransform::SetSizeDelta(const glm::vec2& value) {
  ChangeKeepingChildren([&] { sizeDelta_ = value; });
}

void RectTransform::SetOffsetMin(const glm::vec2& value) {
  // The top-right corner stays: size grows by what the bottom-left moved back, and the pivot
  // follows its share of the move.
  glm::vec2 moved = value - offsetMin();
  glm::vec2 position = anchoredPosition() + moved * (glm::vec2(1.0f) - pivot_);
  glm::vec2 newSizeDelta = sizeDelta_ - moved;
  ChangeKeepingChildren([&] { sizeDelta_ = newSizeDelta; });
  SetAnchoredPosition(position);
}

void RectTransform::SetOffsetMax(const glm::vec2& value) {
  glm::vec2 moved = value - offsetMax();
  glm::vec2 position = anchoredPosition() + moved * pivot_;
  glm::vec2 newSizeDelta = sizeDelta_ + moved;
  ChangeKeepingChildren([&] { sizeDelta_ = newSizeDelta; });
  SetAnchoredPosition(position);
}

void RectTransform::GetLocalCorners(glm::vec3 out[4]) const {
  Rect r = rect();
  out[0] = glm::vec3(r.xMin(), r.yMin(), 0.0f);
  out[1] = glm::vec3(r.xMin(), r.yMax(), 0.0f);
  out[2] = glm::vec3(r.xMax(), r.yMax(), 0.0f);
  out[3] = glm::vec3(r.xMax(), r.yMin(), 0.0f);
}

void RectTransform::GetWorldCorners(glm::vec3 out[4]) const {
  GetLocalCorners(out);
  const glm::mat4& toWorld = transform().localToWorldMatrix();
  for (int i = 0; i < 4; ++i) out[i] = glm::vec3(toWorld * glm::vec4(out[i], 1.0f));
}

bool RectTransform::ScreenPointToLocalPoint(const glm::vec2& screen, const Camera* camera,
                                            glm::vec2& local) const {
  // A screen-space canvas (no camera) has world x, y in pixels; it may still be tilted, so the
  // point is cast straight into the screen from in front of it.
  Ray ray = camera ? camera->ScreenPointToRay(glm::vec3(screen, 0.0f))
                   : Ray(glm::vec3(screen, transform().position().z - 1000.0f),
                         glm::vec3(0.0f, 0.0f, 1.0f));
  Plane plane(transform().forward(), transform().position());
  float enter = 0.0f;
  if (!plane.Raycast(ray, enter)) return false;
  glm::vec3 world = ray.GetPoint(enter);
  local = glm::vec2(transform().InverseTransformPoint(world));
  return true;
}

bool RectTransform::ContainsScreenPoint(const glm::vec2& screen, const Camera* camera) const {
  glm::vec2 local;
  return ScreenPointToLocalPoint(screen, camera, local) && rect().Contains(local);
}

float CanvasScaler::ScaleFactor(const glm::vec2& screen, const glm::vec2& reference, float match) {
  if (screen.x <= 0.0f || screen.y <= 0.0f || reference.x <= 0.0f || reference.y <= 0.0f)
    return 1.0f;
  // Blending in log space makes the two extremes symmetric: halving the width and doubling
  // the height at match 0.5 leaves the scale at 1.
  float logWidth = std::log2(screen.x / reference.x);
  float logHeight = std::log2(screen.y / reference.y);
  return std::exp2(logWidth + (logHeight - logWidth) * match);
}

void CanvasScaler::Apply(const glm::vec2& screen) {
  scaleFactor_ = ScaleFactor(screen, referenceResolution, matchWidthOrHeight);
  RectTransform* root = gameObject().GetComponent<RectTransform>();
  if (!root) root = &gameObject().AddComponent<RectTransform>();
  Transform& pose = transform();
  pose.SetLocalScale(glm::vec3(scaleFactor_));
  root->SetPivot(glm::vec2(0.5f));
  root->SetSizeDelta(screen / scaleFactor_);
  pose.SetLocalPosition(glm::vec3(screen * 0.5f, 0.0f));
}

}  // namespace platform
