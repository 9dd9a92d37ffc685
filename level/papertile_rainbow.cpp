// PapertileRainbow: gradient colours over the scene's paper sheets, by height.
#include "level/papertile_rainbow.h"

#include <algorithm>

#include "level/paper_tile.h"
#include "platform/core/random.h"
#include "platform/core/world.h"

// Colours the scene's paper sheets by their rank in height: OnEnable sorts them, asks Evaluate for
// the colour of each rank and stores it in PaperColor, which a sheet shows once PaperTile::Start
// applies it.
platform::Color Gradient::Evaluate(float time) const {
  if (keys.empty()) return platform::kWhite;
  if (time <= keys.front().time) return keys.front().color;
  for (size_t i = 1; i < keys.size(); ++i) {
    if (time <= keys[i].time) {
      const Key& a = keys[i - 1];
      const Key& b = keys[i];
      // Coming here means time is past key i - 1, so the blend fraction is above 0. Keys at 0 and
      // 0.5 with time 0.25 blend half and half.
      const float span = b.time - a.time;
      return span <= 0.0f ? b.color : glm::mix(a.color, b.color, (time - a.time) / span);
    }
  }
  return keys.back().color;
}

void PapertileRainbow::OnEnable() {
  std::vector<PaperTile*> sheets = world().FindObjectsOfType<PaperTile>();
  std::stable_sort(sheets.begin(), sheets.end(), [](PaperTile* a, PaperTile* b) {
    return a->transform().position().y < b->transform().position().y;
  });
  const float n = static_cast<float>(sheets.size());
  for (size_t k = 0; k < sheets.size(); ++k) {
    PaperTile& sheet = *sheets[k];
    // Four sheets get times 0, 0.25, 0.5 and 0.75, so time 1 is not reached.
    sheet.PaperColor = Gradient.Evaluate(static_cast<float>(k) / n);
    platform::Transform& t = sheet.transform();
    t.SetLocalEulerAngles(t.localEulerAngles() +
                          glm::vec3(0.0f, platform::random::Range(-6.0f, 6.0f), 0.0f));
  }
}
