// Placeholder templates until the block's look lands.
#include "app/map_templates.h"

#include "map/pixel_art_block.h"
#include "map/pixel_canvas.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "platform/ui/ui_rect.h"

namespace app {

void RegisterMapTemplates(platform::World& world) {
  world.templates().Register(
      "PixelCanvas",
      [](platform::World& w, platform::Transform* parent) -> platform::GameObject& {
        platform::GameObject& root = w.CreateObject("PixelCanvas", parent, false);
        auto& canvas = root.AddComponent<PixelCanvas>();
        platform::GameObject& border = w.CreateObject("CanvasBorder", &root.transform());
        auto& sprite = border.AddComponent<platform::SpriteRenderer>();
        sprite.sortingOrder = -30;
        sprite.color = {0.93f, 0.90f, 0.80f, 1.0f};
        canvas.CanvasBorder = sprite;
        return root;
      },
      false);
  world.templates().Register(
      "PixelArtBlock",
      [](platform::World& w, platform::Transform* parent) -> platform::GameObject& {
        platform::GameObject& root = w.CreateObject("PixelArtBlock", parent, false);
        auto& block = root.AddComponent<PixelArtBlock>();
        platform::GameObject& canvasObject = w.CreateObject("Canvas", &root.transform());
        canvasObject.transform().SetLocalEulerAngles({90.0f, 180.0f, 0.0f});
        canvasObject.transform().SetLocalPosition({0.0f, 0.02f, 0.0f});
        auto& canvas = canvasObject.AddComponent<platform::Canvas>();
        canvas.mode = platform::Canvas::Mode::WorldSpace;
        canvasObject.AddComponent<platform::RectTransform>().SetSizeDelta({10.0f, 10.0f});
        block.Canvas = canvas;
        platform::GameObject& preview = w.CreateObject("Preview", &canvasObject.transform());
        preview.AddComponent<platform::RectTransform>().SetSizeDelta({10.0f, 10.0f});
        block.previewRenderer = preview.AddComponent<platform::UIRawImage>();
        return root;
      },
      false);
}

}  // namespace app
