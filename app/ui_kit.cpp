// Interface building blocks: rectangles, images, texts, shadows and round buttons.
#include "app/ui_kit.h"

#include <utility>

#include "platform/core/world.h"

using platform::GameObject;

namespace app::ui {

// Assembles interface objects from components: Rect and Stretch create a placed child, the image,
// text and shadow helpers add one component to an object and return it for further tuning, and
// RoundButton chains them into a whole control. ScreenCanvas prepares the root such children hang
// from. The helpers do not look for an existing component, so each is meant to be called once per
// object.
GameObject& Rect(platform::World& world, GameObject& parent, const char* name, glm::vec2 anchor,
                 glm::vec2 pivot, glm::vec2 position, glm::vec2 size, bool active) {
  GameObject& object = world.CreateObject(name, &parent.transform(), active);
  auto& rect = object.AddComponent<platform::RectTransform>();
  // With both anchors on one point the size delta is the rectangle's own size, whatever the
  // parent's.
  rect.SetAnchorMin(anchor);
  rect.SetAnchorMax(anchor);
  rect.SetPivot(pivot);
  rect.SetSizeDelta(size);
  rect.SetAnchoredPosition(position);
  return object;
}

GameObject& Rect(platform::World& world, GameObject& parent, const char* name, glm::vec2 anchor,
                 glm::vec2 position, glm::vec2 size, bool active) {
  // The anchor doubles as the pivot: at kTopRight, position {-24, -24} keeps the top right corner
  // 24 in from the parent's, whatever the size.
  return Rect(world, parent, name, anchor, anchor, position, size, active);
}

GameObject& Stretch(platform::World& world, GameObject& parent, const char* name, float inset,
                    bool active) {
  GameObject& object = world.CreateObject(name, &parent.transform(), active);
  auto& rect = object.AddComponent<platform::RectTransform>();
  rect.SetAnchorMin({0.0f, 0.0f});
  rect.SetAnchorMax({1.0f, 1.0f});
  rect.SetPivot({0.5f, 0.5f});
  // With the anchors on opposite corners the size delta is added to the parent's size: an inset of
  // 20 gives -40, which is 20 on each side.
  rect.SetSizeDelta(glm::vec2(-2.0f * inset));
  rect.SetAnchoredPosition({0.0f, 0.0f});
  return object;
}

platform::UIImage& Image(GameObject& object, const std::string& sprite, platform::Color color) {
  auto& image = SolidImage(object, sprite, color);
  image.raycastTarget = false;
  return image;
}

platform::UIImage& SolidImage(GameObject& object, const std::string& sprite,
                              platform::Color color) {
  auto& image = object.AddComponent<platform::UIImage>();
  image.sprite = sprite;
  image.color = color;
  return image;
}

platform::UIText& Text(GameObject& object, const std::string& text, float fontSize,
                       platform::Color color, platform::UIText::Align align) {
  auto& label = object.AddComponent<platform::UIText>();
  label.text = text;
  label.fontSize = fontSize;
  label.color = color;
  label.align = align;
  return label;
}

platform::UIShadow& Shadow(GameObject& object, platform::Color color, glm::vec2 offset) {
  auto& shadow = object.AddComponent<platform::UIShadow>();
  shadow.color = color;
  shadow.distance = offset;
  return shadow;
}

platform::Canvas& ScreenCanvas(GameObject& root, int sortingOrder) {
  auto& canvas = root.AddComponent<platform::Canvas>();
  canvas.mode = platform::Canvas::Mode::ScreenSpace;
  canvas.sortingOrder = sortingOrder;
  // Starts the canvas at the reference size; the host's later calls put the real screen in its
  // place.
  root.AddComponent<platform::CanvasScaler>().Apply({720.0f, 1280.0f});
  return canvas;
}

platform::UIButton& RoundButton(platform::World& world, GameObject& parent, const char* name,
                                const char* icon, glm::vec2 anchor, glm::vec2 position,
                                float diameter, bool active, std::function<void()> onClick,
                                platform::Color fill, platform::Color iconColor) {
  GameObject& object = Rect(world, parent, name, anchor, position, glm::vec2(diameter), active);
  // The circle must take pointers, as it is the surface that gets pressed.
  SolidImage(object, "Circle", fill);
  Shadow(object);
  auto& button = object.AddComponent<platform::UIButton>();
  button.onClick = std::move(onClick);
  // The icon spans 0.6 of the circle: 57.6 for a diameter of 96. It is made with Image, so a press
  // on it reaches the circle.
  GameObject& glyph =
      Rect(world, object, "Icon", kCentre, {0.0f, 0.0f}, glm::vec2(diameter * 0.6f));
  Image(glyph, icon, iconColor);
  return button;
}

}  // namespace app::ui
