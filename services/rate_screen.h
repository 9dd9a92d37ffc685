// RateScreen: the one-time star rating. Four or five stars hand the player on to the store's
// review flow, one to three simply close; either way the answer is stored under "Rated" and
// the prompt never shows again. CloseRate: the closing animation's call at its end.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/review_flow.h"
#include "platform/core/routine.h"
#include "platform/motion/tween.h"
#include "platform/render/animator.h"
#include "platform/ui/ui.h"

/// Long-lived (survives scene loads); the first one created claims `instance`, a later one
/// destroys its object. The scene sets the panel, the stars and the animator after creation.
class RateScreen : public platform::Behaviour {
 public:
  static constexpr const char* kRatedKey = "Rated";

  /// The prompt has been answered: read from the store at creation, set when it closes.
  bool voted = false;
  /// A star was chosen in this run; further choices are ignored.
  bool rated = false;
  static platform::Ref<RateScreen> instance;
  platform::Ref<platform::GameObject> RateUI;  ///< the prompt panel
  /// The five star buttons, first star first; each has as first child an image whose fill
  /// amount shows the star lit.
  std::vector<platform::Ref<platform::UIImage>> stars;
  platform::Ref<platform::Animator> animator;  ///< "Close" plays the panel's closing
  bool finished = false;                       ///< the closing animation has ended
  bool WaitReview = false;                     ///< the prompt has been shown
  /// The store review flow's client, made only while the prompt is unanswered.
  std::unique_ptr<platform::ReviewClient> _reviewManager;
  /// The ticket of the prepared review request, or none.
  std::optional<platform::ReviewInfo> reviewInfo;

  /// Reads "Rated", claims the instance, survives scene loads and prepares the review flow.
  void Awake() override;
  void OnDestroy() override;

  /// Opens the prompt unless it was answered (or is open already): the player stops, the panel
  /// shows and the stars pulse.
  void ShowReview();
  /// The player chose `i` stars (1 to 5). Only the first choice counts.
  void RateStar(int i);
  /// Closes the prompt and stores the answer.
  void CloseUI();
  /// Hides the panel at the end of the closing animation.
  void CloseTrigger();

  /// Star pulse and lighting, seconds and factors.
  static constexpr float kPulseScale = 0.85f;
  static constexpr float kPulseSeconds = 0.4f;
  static constexpr float kLightScale = 1.25f;
  static constexpr float kLightSeconds = 0.2f;
  static constexpr float kLightStagger = 0.1f;

 private:
  Routine Prepare();
  Routine Review();
  platform::WaitWhile UntilPrepared();
  void LightStars(int count);

  RoutineHandle prepare_;
  std::shared_ptr<const platform::ReviewOperation> request_;
  std::shared_ptr<const platform::ReviewOperation> launch_;
  std::vector<platform::Tween> pulses_;
};

/// On the animated panel: the closing animation calls CloseRateUI when it ends.
class CloseRate : public platform::Component {
 public:
  /// Calls CloseTrigger of the live RateScreen (nothing without one).
  void CloseRateUI();
};
