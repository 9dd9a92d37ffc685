// Backpack: opening and closing colour groups (floor tint, HUD counter, cluster arrows) and the
// stack slots papers sit in.
#include "player/backpack.h"

#include <algorithm>

#include "map/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "player/backpack_color_ui.h"
#include "player/color_direction.h"

namespace {

// A copy of a HUD template under `parent`, still inactive so its fields can be set before it
// wakes; null (with the templates' error line) for an unknown name.
platform::GameObject* InactiveCopy(platform::World& world, const std::string& name,
                                   const platform::Ref<platform::GameObject>& parent) {
  platform::GameObject* copy =
      world.templates().Instantiate(name, parent ? &parent->transform() : nullptr);
  if (copy && copy->activeSelf()) copy->SetActive(false);
  return copy;
}

// A copy without the component that would put it on the HUD's lists: nothing could ever take
// it off the screen again, so it goes at once.
void DiscardUntracked(platform::World& world, platform::GameObject& copy, const std::string& name) {
  platform::LogError("Backpack: the template \"" + name + "\" lacks its HUD component");
  world.Destroy(copy);
}

void Tint(PixelArt::ColorClass& colorClass, bool dark) {
  if (colorClass.Tiles.empty()) return;
  if (PixelArt* level = colorClass.Tiles.front()->connectedPixelArt) {
    level->TintColor(colorClass, dark);
    return;
  }
  colorClass.darkened = dark;  // cells of no picture: no floor to show them
}

}  // namespace

Backpack::BackpackColor* Backpack::AddBackpackColor(PixelArt::ColorClass* colorClass) {
  LastColorClass = colorClass;
  auto created = std::make_unique<BackpackColor>();
  created->ColorClass = colorClass;
  BackpackColor* group = created.get();
  BackpackColors.push_back(std::move(created));
  if (!colorClass) return group;

  // Painted cells darken too: the whole colour stands out while it is carried.
  Tint(*colorClass, true);

  UIManager* ui = UIManager::instance.get();
  if (!ui) return group;
  if (BackpackColorUI* counter = TakeCounter(*ui)) {
    ui->BackpackColorUis.push_back(counter);
    counter->ConnectedClass = colorClass;
    counter->gameObject().SetActive(true);  // its colour's number and tint
  }
  DirectionArrows& arrows = DirectionArrows::Of(*ui);
  for (const auto& cluster : colorClass->ColorGroupsList) {
    ::ColorDirection* arrow = arrows.Create();
    if (!arrow) break;  // no look to draw arrows with
    cluster->ColorDirection = arrow;
    arrow->connectedColorClass = colorClass;
    arrow->AssignGroup(cluster.get());
    ui->ColorDirections.push_back(arrow);
    arrow->SetActive(true);
  }
  return group;
}

void Backpack::RemoveBackpackColor(BackpackColor* backpackColor) {
  auto found = std::find_if(BackpackColors.begin(), BackpackColors.end(),
                            [&](const auto& group) { return group.get() == backpackColor; });
  if (found == BackpackColors.end()) return;
  // Held until the end: the caller's pointer and the colour stay readable meanwhile.
  std::unique_ptr<BackpackColor> group = std::move(*found);
  BackpackColors.erase(found);
  PixelArt::ColorClass* colorClass = group->ColorClass;

  if (UIManager* ui = UIManager::instance.get()) {
    DirectionArrows& directions = DirectionArrows::Of(*ui);
    auto& arrows = ui->ColorDirections;
    arrows.erase(std::remove_if(arrows.begin(), arrows.end(),
                                [&](::ColorDirection* arrow) {
                                  if (!arrow || arrow->connectedColorClass != colorClass)
                                    return false;
                                  directions.Release(arrow);
                                  return true;
                                }),
                 arrows.end());
    auto& counters = ui->BackpackColorUis;
    auto counter = std::find_if(counters.begin(), counters.end(), [&](const auto& c) {
      return c && c->ConnectedClass == colorClass;
    });
    if (counter != counters.end()) {
      (*counter)->gameObject().SetActive(false);
      spareCounters_.emplace_back(*counter);
      counters.erase(counter);
    }
  }
  if (colorClass) Tint(*colorClass, false);
}

BackpackColorUI* Backpack::TakeCounter(UIManager& ui) {
  const platform::Transform* strip =
      ui.BackpackColorUIParent ? &ui.BackpackColorUIParent->transform() : nullptr;
  while (!spareCounters_.empty()) {
    BackpackColorUI* spare = spareCounters_.back().get();
    spareCounters_.pop_back();
    if (!spare || spare->transform().parent() != strip) continue;
    spare->transform().SetAsLastSibling();  // after the counters shown, as a new one would be
    return spare;
  }
  platform::GameObject* copy =
      InactiveCopy(world(), ui.BackpackColorUIRef, ui.BackpackColorUIParent);
  if (!copy) return nullptr;
  BackpackColorUI* counter = copy->GetComponent<BackpackColorUI>();
  if (!counter) DiscardUntracked(world(), *copy, ui.BackpackColorUIRef);
  return counter;
}

glm::vec3 Backpack::GetStackPos() const {
  return StackSlot(PaperTiles.size());
}

glm::vec3 Backpack::StackSlot(size_t index) {
  const float x = platform::random::Range(-kSlotJitter, kSlotJitter);
  const float z = platform::random::Range(-kSlotJitter, kSlotJitter);
  return {x, static_cast<float>(index) * kSlotHeight, z};
}

Backpack::BackpackColor* Backpack::FindColor(const PixelArt::ColorClass* colorClass) const {
  for (const auto& group : BackpackColors)
    if (group->ColorClass == colorClass) return group.get();
  return nullptr;
}
