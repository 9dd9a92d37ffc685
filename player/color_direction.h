// ColorDirection: an arrow of the heads-up display that points from the character toward a
// colour's cluster (a colour arrow) or a recycler (a trash-can arrow).
//
// A picture can have hundreds of clusters of one colour, so an arrow is a plain record, not a
// tree of interface objects. DirectionArrows runs them: each frame it applies their hiding
// rules, and when the display is drawn it places every shown arrow with the camera's matrices
// worked out once and stamps the arrows' look (ColorDirectionLook, the template
// "ColorDirection") once per arrow whose body shows. Nothing but the drawing reads where an
// arrow sits, so a frame that is not drawn does not place them.
#pragma once

#include <memory>
#include <vector>

#include "level/pixel_art.h"
#include "platform/core/geometry.h"
#include "platform/core/object.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"

class UIManager;

/// The look of an arrow, on the root of the template "ColorDirection".
class ColorDirectionLook : public platform::Component {
 public:
  platform::Ref<platform::GameObject> Direction;     ///< the rotating pointer
  platform::Ref<platform::GameObject> Holder;        ///< the body, under which all is drawn
  platform::Ref<platform::UIImage> BackgroundColor;  ///< tinted with the colour
  platform::Ref<platform::GameObject> Color;         ///< the colour look
  platform::Ref<platform::GameObject> Trash;         ///< the trash-can look
};

class ColorDirection {
 public:
  PixelArt::ColorClass* connectedColorClass = nullptr;
  platform::Ref<platform::GameObject> Pos;  ///< a trash-can arrow's target
  bool isTrashCan = false;

  /// Points a colour arrow at `colorGroups`.
  void AssignGroup(PixelArt::ColorGroups* colorGroups) {
    conntectedColorGroup = colorGroups;
    paintedLead_ = 0;
  }
  PixelArt::ColorGroups* group() const { return conntectedColorGroup; }

  /// Shown or hidden. Showing takes the look: the colour's tint, or the template's for a
  /// trash-can arrow.
  void SetActive(bool value);
  bool activeSelf() const { return active_; }

  /// Where it was last placed (DirectionArrows::Place): its screen point (screen pixels from
  /// the bottom-left), the way its pointer points on the screen (a unit vector; screen-up at
  /// rest), the pointer's turn in degrees, and whether its body shows (a colour arrow's only
  /// while its cluster is off-screen).
  glm::vec2 position() const { return position_; }
  glm::vec2 pointer() const { return pointer_; }
  float pointerTurn() const;
  bool holderShown() const { return holderShown_; }
  /// The badge's tint.
  const platform::Color& tint() const { return tint_; }

  /// What placing the arrows shares: the character's world and screen points and the main
  /// camera's view (null without a camera).
  struct Frame {
    glm::vec3 from{0.0f};
    glm::vec2 fromOnScreen{0.0f};
    const platform::Camera::View* view = nullptr;
  };
  /// The frame's rule: hides itself when there is nothing left to point at (a trash-can arrow
  /// when no colour is carried, a colour arrow when every cell of its cluster is painted).
  void Update(bool carrying);
  /// Places it toward its target for the frame's character and view.
  void Place(const Frame& frame);

 private:
  friend class DirectionArrows;

  PixelArt::ColorGroups* conntectedColorGroup = nullptr;
  // How many of the cluster's first cells are known painted: a painted cell stays painted, so
  // each frame looks on from there instead of walking the painted ones again.
  size_t paintedLead_ = 0;
  bool active_ = false;
  glm::vec2 position_{0.0f};
  glm::vec2 pointer_{0.0f, 1.0f};
  bool holderShown_ = true;
  platform::Color tint_ = platform::kWhite;
  platform::Color templateTint_ = platform::kWhite;
  // Box around every cell the cluster had when the arrow last measured it.
  platform::Bounds clusterBox_;
  const PixelArt::ColorGroups* clusterBoxFor_ = nullptr;
  size_t clusterBoxCells_ = 0;
};

/// The arrows of the heads-up display: hands out arrows (kept for reuse once given back),
/// places every arrow of `UIManager.ColorDirections` and `UIManager.RecylceDirection` once a
/// frame, and draws them by stamping the arrow template's look.
class DirectionArrows : public platform::Behaviour {
 public:
  /// The arrows of `ui`'s display, on the object arrows go under (`ColorDirectionParent`, else
  /// the manager's own), made there on first use.
  static DirectionArrows& Of(UIManager& ui);

  /// A hidden arrow with nothing set; null (with an error line) when the template named by
  /// `UIManager.ColorDirection` cannot be made or has no look.
  ColorDirection* Create();
  /// Takes an arrow back: it leaves its cluster, hides and waits for reuse. The caller takes it
  /// off the manager's lists.
  void Release(ColorDirection* arrow);

  /// The arrows' hiding rules, once a frame.
  void Update() override;
  /// Places every shown arrow for the main camera's view of now; the drawing calls it.
  void Place();
  /// Places the arrows and adds one stamp per shown body: colour arrows, then trash cans over
  /// them, each in its list's order.
  void Gather(std::vector<platform::UIStamps::Stamp>& out);
  void OnDestroy() override;

 private:
  bool EnsureLook();

  // Every arrow made, in blocks so that a colour of hundreds of clusters costs a few
  // allocations, and kept for reuse.
  static constexpr size_t kBlock = 16;
  std::vector<std::unique_ptr<ColorDirection[]>> blocks_;
  size_t made_ = 0;
  std::vector<ColorDirection*> spare_;
  platform::Ref<ColorDirectionLook> look_;
  platform::Ref<platform::UIStamps> stamps_;
  std::string lookTemplate_;
};
