// Interface rectangles: RectTransform (anchors, pivot, size, world corners) and CanvasScaler,
// which sizes a screen-space canvas from the portrait reference resolution.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/geometry.h"
#include "platform/core/object.h"

namespace platform {

class Camera;

/// The rectangle of an interface element, laid out inside the RectTransform of its parent
/// object. Interface units; the object's Transform is the rectangle's pose, with its origin at
/// the pivot, so rotation and scale anywhere up the chain carry the corners with them.
///
/// Layout: the anchors pick a region of the parent's rectangle (fractions, (0, 0) its bottom-
/// left, (1, 1) its top-right); the rectangle's size is that region's size plus sizeDelta, and
/// its pivot sits anchoredPosition away from the anchors' reference point (the point of the
/// anchor region at the pivot's fractions). Equal anchors pin a point; spread anchors stretch.
///
/// The rectangle's position lives in its Transform: anchoredPosition reads and writes the local
/// position's x and y, which the layout derives from the anchors. So moving the Transform (a
/// tween, a re-parenting) moves the rectangle, and every setter keeps anchoredPosition and
/// sizeDelta, as do the children of a rectangle whose size or pivot changes.
///
/// Without a RectTransform on the parent object the rectangle is a root (a canvas): its size is
/// sizeDelta, its anchors do nothing, and anchoredPosition is its plain local position.
class RectTransform : public Component {
 public:
  glm::vec2 anchorMin() const { return anchorMin_; }
  glm::vec2 anchorMax() const { return anchorMax_; }
  glm::vec2 pivot() const { return pivot_; }
  glm::vec2 sizeDelta() const { return sizeDelta_; }
  /// Pivot's offset from the anchors' reference point, in the parent's units.
  glm::vec2 anchoredPosition() const;
  /// Corners' offsets from the anchor region: bottom-left from anchorMin, top-right from
  /// anchorMax. Setting one moves that edge only.
  glm::vec2 offsetMin() const { return anchoredPosition() - sizeDelta_ * pivot_; }
  glm::vec2 offsetMax() const {
    return anchoredPosition() + sizeDelta_ * (glm::vec2(1.0f) - pivot_);
  }

  void SetAnchorMin(const glm::vec2& value);
  void SetAnchorMax(const glm::vec2& value);
  /// Moves the rectangle around its fixed pivot point (anchoredPosition is kept).
  void SetPivot(const glm::vec2& value);
  void SetSizeDelta(const glm::vec2& value);
  void SetAnchoredPosition(const glm::vec2& value);
  void SetOffsetMin(const glm::vec2& value);
  void SetOffsetMax(const glm::vec2& value);

  /// The rectangle in its own local space: the pivot is the origin.
  Rect rect() const;
  glm::vec2 size() const;
  /// Corners in local (z = 0) and world space, in the order bottom-left, top-left, top-right,
  /// bottom-right.
  void GetLocalCorners(glm::vec3 out[4]) const;
  void GetWorldCorners(glm::vec3 out[4]) const;

  /// The RectTransform on the parent object, or null for a root.
  RectTransform* parentRect() const;

  /// The point of this rectangle's plane under a screen point, in its local space (z dropped).
  /// With no camera the canvas is screen-space, where world units are screen pixels; with one,
  /// the camera's pointer ray is cast onto the rectangle's plane. False when the ray misses.
  bool ScreenPointToLocalPoint(const glm::vec2& screen, const Camera* camera,
                               glm::vec2& local) const;
  /// Whether a screen point falls inside the rectangle (edges included); see above for camera.
  bool ContainsScreenPoint(const glm::vec2& screen, const Camera* camera) const;

 private:
  // The point of the parent's local space that anchoredPosition is measured from.
  glm::vec2 AnchorReference() const;
  // Runs `change`, then puts back the anchoredPosition of every rectangle below this one, whose
  // reference points may have moved with this rectangle's size or pivot.
  template <class F>
  void ChangeKeepingChildren(F&& change);

  glm::vec2 anchorMin_{0.5f};
  glm::vec2 anchorMax_{0.5f};
  glm::vec2 pivot_{0.5f};
  glm::vec2 sizeDelta_{100.0f};
};

/// Sizes the root RectTransform on its object as a screen-space canvas: one world unit per
/// screen pixel, origin at the screen's bottom-left corner, and the interface laid out in
/// reference units scaled to the screen. Matching width (the game's setting) makes a
/// 720-unit-wide layout span any screen's width: scale = screenWidth / 720.
class CanvasScaler : public Component {
 public:
  glm::vec2 referenceResolution{720.0f, 1280.0f};
  /// 0 matches width, 1 matches height; between them the scale blends logarithmically.
  float matchWidthOrHeight = 0.0f;

  /// The interface-unit-to-pixel scale for a screen; 1 for degenerate sizes.
  static float ScaleFactor(const glm::vec2& screen, const glm::vec2& reference, float match);

  /// Lays the canvas out for a screen of `screen` pixels (width, height): sets the root rect's
  /// size to screen / scale, its pivot to the centre, and its Transform's local position to the
  /// screen's centre and local scale to the scale. Adds the RectTransform when missing. Call
  /// again whenever the screen size changes.
  void Apply(const glm::vec2& screen);
  float scaleFactor() const { return scaleFactor_; }

 private:
  float scaleFactor_ = 1.0f;
};

}  // namespace platform
