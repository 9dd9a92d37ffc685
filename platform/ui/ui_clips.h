// Animator clip tracks for interface controls: a CanvasGroup's opacity, or the alpha of an
// image's or a text's colour, keyed like any float track.
#pragma once

#include <utility>
#include <vector>

#include "platform/core/object.h"
#include "platform/render/animator.h"
#include "platform/ui/ui.h"

namespace platform {

/// Drives `group.alpha` through `keys` while the group lives.
inline AnimationClip& AlphaTrack(AnimationClip& clip, CanvasGroup& group,
                                 std::vector<AnimationClip::FloatKey> keys) {
  CanvasGroup* target = &group;
  return clip.Float(
      group, [target](float alpha) { target->alpha = alpha; }, std::move(keys));
}

/// Drives the alpha of the colour of an image or a text (anything with a `color`) through
/// `keys` while it lives; its red, green and blue stay.
template <class Graphic>
AnimationClip& ColorAlphaTrack(AnimationClip& clip, Graphic& graphic,
                               std::vector<AnimationClip::FloatKey> keys) {
  Graphic* target = &graphic;
  return clip.Float(
      graphic, [target](float alpha) { target->color.a = alpha; }, std::move(keys));
}

}  // namespace platform
