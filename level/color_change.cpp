// ColorChange: steps through its colours and blends the image between the current and next.
#include "level/color_change.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/world.h"

void ColorChange::Start() {
  if (!image) image = gameObject().GetComponent<platform::UIImage>();
  if (colors.size() < 2) platform::LogInfo("Need to setup colors array in inspector");
  if (colors.empty()) return;
  const int count = static_cast<int>(colors.size());
  currentIndex = ((currentIndex % count) + count) % count;
  nextIndex_ = (currentIndex + 1) % count;
}

void ColorChange::Update() {
  if (colors.empty()) return;  // nothing to blend; the start already said so
  const int count = static_cast<int>(colors.size());
  timer_ += world().time().deltaTime;
  if (timer_ > changeColourTime) {
    currentIndex = (currentIndex + 1) % count;
    timer_ = 0.0f;
    nextIndex_ = (currentIndex + 1) % count;
  }
  const float t =
      changeColourTime > 0.0f ? std::clamp(timer_ / changeColourTime, 0.0f, 1.0f) : 1.0f;
  if (platform::UIImage* target = image.get())
    target->color = glm::mix(colors[static_cast<size_t>(currentIndex)],
                             colors[static_cast<size_t>(nextIndex_)], t);
}
