// FieldFraming: the point the level's follow camera watches, kept where the view stays on the
// playing field, and the follow camera's distance chosen so the picture's width fits the view.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/geometry.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/render.h"

class PixelArt;

namespace app {

/// Sits on the object the follow camera follows. Every tick it moves that object to the
/// look-ahead point `Target` (a child of the character), held inside the range in which the
/// view does not run past the playing field:
///  - across, the camera stands where the picture's width fits the view (up to maxFitWidth,
///    so a wide picture's numbers stay readable); where the field (the picture with its
///    printers and recyclers) is wider than the view, the point follows the character across
///    with the view's edges kept on the field, and where it is not, the point stays on the
///    field's middle and the camera does not swing sideways;
///  - along the field, the line just under the heads-up area sees no farther than the field's
///    top edge and the bottom of the screen no nearer than its front edge (a field shorter
///    than the view is centred).
/// The camera's tilt is the direction of `offsetDirection` and never changes; only its
/// distance follows the field's width. The camera brain's damping smooths the motion.
class FieldFraming : public platform::Behaviour {
 public:
  /// The point the camera would watch with no field to keep to.
  platform::Ref<platform::GameObject> Target;
  /// The character, kept in view across whatever the field asks.
  platform::Ref<platform::GameObject> Character;
  /// The follow camera whose followOffset this sets (its field of view is read).
  platform::Ref<platform::VirtualCamera> Camera;
  /// From the watched point toward the camera; its length is ignored.
  glm::vec3 offsetDirection{0.0f, 14.0f, 8.0f};
  /// The widest picture (world units) fitted to the view: a wider one is followed across.
  float maxFitWidth = 20.0f;
  /// The height on the screen (-1 bottom, 1 top) at which that width fits: nearer rows (the
  /// printers and recyclers low on the screen) see less of the floor across than the middle.
  float fitRow = -0.5f;
  /// The nearest and farthest the camera stands from the watched point.
  float minDistance = 14.0f;
  float maxDistance = 60.0f;
  /// World units the view may reach past the field's edges (ground beyond the field shows).
  float margin = 0.5f;
  /// Height of the heads-up area's top band (top bar, backpack gauge, colour counters), in
  /// reference pixels of a 720-wide screen, from the top edge.
  float hudHeight = 280.0f;
  /// The share of the height of a view `aspect` wide over high that the top band covers.
  float HudFraction(float aspect) const;
  /// Width over height of the view the field is fitted to, when no main camera says otherwise.
  float fallbackAspect = 720.0f / 1280.0f;

  /// The range the watched point is held in, for the field `field` on the floor (its x and z
  /// extents) with the picture `picture` in it (to its cells' outer edges), the camera at
  /// `distance` with vertical field of view `fieldOfView` degrees and width over height
  /// `aspect`. Across, a picture that fits the view stays whole in it. `lo.x > hi.x` never
  /// happens: a field narrower (or shorter) than the view gives one value on that axis.
  struct Range {
    glm::vec2 lo{0.0f};  ///< x, z
    glm::vec2 hi{0.0f};
  };
  Range RangeFor(const platform::Bounds& field, const platform::Bounds& picture, float distance,
                 float fieldOfView, float aspect) const;
  /// Half the floor's width in view (less a character's width) at `nearer` world units in front
  /// of the watched point, with the camera as for RangeFor.
  float HalfWidthNearer(float nearer, float distance, float fieldOfView, float aspect) const;
  /// The picture's box to its cells' outer edges.
  static platform::Bounds PictureOf(const PixelArt& art);
  /// The camera's distance from the watched point for a picture `width` wide.
  float DistanceFor(float width, float fieldOfView, float aspect) const;
  /// The playing field of a level: its picture's cells (to their outer edges), printers and
  /// recyclers, as PixelArt keeps them.
  static platform::Bounds FieldOf(const PixelArt& art);

  /// The distance in use (0 before the first tick).
  float distance() const { return distance_; }
  const Range& range() const { return range_; }

  void Update() override;

 private:
  glm::vec3 Toward() const;  // unit offsetDirection
  float Elevation() const;   // the camera's angle over the floor seen from the point, radians

  float distance_ = 0.0f;
  Range range_;
};

}  // namespace app
