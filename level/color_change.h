// ColorChange: a decoration that blends an image's colour through a list of colours, one step
// every changeColourTime seconds.
#pragma once

#include <vector>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

class ColorChange : public platform::Behaviour {
 public:
  std::vector<platform::Color> colors;
  int currentIndex = 0;
  float changeColourTime = 2.0f;           ///< seconds from one colour to the next
  platform::Ref<platform::UIImage> image;  ///< the image on this object when unset

  void Start() override;
  void Update() override;

 private:
  int nextIndex_ = 0;
  float timer_ = 0.0f;
};
