// platform/ui: interface rectangles and controls, canvases and their scaling, and how a window
// shows the render target. Uses render (and what it uses).

// Interface controls as data: canvases, text, images with fill, buttons, sliders, drop
// shadows and group opacity. They sit on objects with a RectTransform (ui_rect.h); the drawing
// backend reads them, and pointer routing presses buttons.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/object.h"
#include "platform/render/render.h"
#include "platform/render/texture.h"
#include "platform/ui/ui_rect.h"

namespace platform {

/// Root of an interface: screen space (scaled from the 720 x 1280 reference) or world space
/// (one world unit per interface unit). Higher sortingOrder draws on top and gets pointers first.
class Canvas : public Component {
 public:
  enum class Mode { ScreenSpace, WorldSpace };
  Mode mode = Mode::ScreenSpace;
  int sortingOrder = 0;
};

/// Opacity (and pointer access) of everything under its object.
class CanvasGroup : public Component {
 public:
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
};

class UIText : public Component {
 public:
  std::string text;
  Color color = kWhite;
  float fontSize = 40.0f;  ///< reference pixels
  enum class Align { Left, Center, Right };
  Align align = Align::Center;
  bool raycastTarget = true;  ///< takes pointer presses over its rectangle, as an image does
};

class UIImage : public Component {
 public:
  enum class FillMethod { None, Horizontal, Radial360 };
  std::string sprite;  ///< empty draws a plain rectangle
  Color color = kWhite;
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1.0f;  ///< 0..1 of the fill method
  bool fillClockwise = true;
  bool raycastTarget = true;
};

/// A picture given as pixels (a preview image, for instance), stretched over the rectangle with
/// its row 0 at the bottom. Changes to the texture show from the next frame drawn.
class UIRawImage : public Component {
 public:
  std::shared_ptr<const Texture> texture;  ///< none, or an empty one, draws nothing
  Color color = kWhite;                    ///< multiplied with every pixel

  /// Shows the texture at its native size: the rectangle on this object pins its anchors to
  /// one point and takes the texture's pixels as interface units. Nothing without a texture or
  /// a rectangle.
  void SetNativeSize() {
    RectTransform* rect = gameObject().GetComponent<RectTransform>();
    if (!rect || !texture) return;
    rect->SetAnchorMax(rect->anchorMin());
    rect->SetSizeDelta({float(texture->Width()), float(texture->Height())});
  }
};

class UIButton : public Component {
 public:
  bool interactable = true;
  /// Tints multiplied with the image on the same object: normal, held down, not interactable.
  Color normalColor = kWhite;
  Color pressedColor{0.82f, 0.82f, 0.82f, 1.0f};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  /// True while a pointer that went down on the button is held on it (set by pointer routing).
  bool pressed = false;
  std::function<void()> onClick;
  /// Presses the button as a pointer would: nothing happens unless it is interactable and
  /// active. Returns whether the press was taken.
  bool Press() {
    if (!interactable || !isActiveAndEnabled()) return false;
    if (onClick) onClick();
    return true;
  }
};

class UISlider : public Component {
 public:
  float minValue = 0.0f;
  float maxValue = 1.0f;
  float value = 0.0f;
};

/// A drop shadow behind the text or image on the same object.
class UIShadow : public Component {
 public:
  Color color{0.0f, 0.0f, 0.0f, 0.5f};
  glm::vec2 distance{2.0f, -2.0f};
};

/// Many copies of one look for the price of one object tree: draws `look` (an object of the
/// same canvas, kept inactive so it is not drawn itself) once per stamp, in order, after this
/// object's own drawing. Each copy has the look's root moved to the stamp's point, `turning`
/// given the stamp's turn in place of its own rotation, the image `tinted` in the stamp's tint,
/// and `markedOnly` or `unmarkedOnly` drawn only for stamps that are, or are not, marked.
/// The stamps are `stamps`, or what `source` gives when the canvas is drawn (for copies whose
/// places only the drawing needs).
class UIStamps : public Component {
 public:
  struct Stamp {
    glm::vec2 position{0.0f};    ///< where the look's root goes (world units: pixels on screen)
    glm::vec2 turn{1.0f, 0.0f};  ///< cosine and sine of the turn of `turning` in the canvas plane
    Color tint = kWhite;
    bool marked = false;
  };
  Ref<GameObject> look;
  Ref<GameObject> turning;
  Ref<UIImage> tinted;
  Ref<GameObject> markedOnly;
  Ref<GameObject> unmarkedOnly;
  std::vector<Stamp> stamps;
  std::function<void(std::vector<Stamp>& out)> source;  ///< fills a cleared list
};

}  // namespace platform
