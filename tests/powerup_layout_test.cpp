// The powerups' templates: each effect carries its kind with a picture the atlas draws, each
// offer's parts are wired inside its own copy, the bomb's fuse tells its listener at the blast,
// the looks that ride on the runner follow it, the backpack swells and shrinks back, and the
// floor points lie clear of the stations.
#include "app/powerup_layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/level_scene.h"
#include "app/look/stack_sway.h"
#include "game/game_manager.h"
#include "platform/audio/audio.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "platform/draw/sprite_atlas.h"
#include "platform/physics/physics.h"
#include "platform/render/animator.h"
#include "platform/render/particles.h"
#include "platform/ui/ui.h"
#include "player/backpack.h"
#include "player/player_controller.h"
#include "powerups/powerup.h"
#include "powerups/powerup_button.h"
#include "support/frame_step.h"
#include "support/level_fixture.h"

using platform::GameObject;

namespace {

const glm::vec3 kCameraOffset{0.0f, 15.0f, 9.0f};

// A bare world with just the templates registered and no level, so these tests look at the copies
// themselves.
class PowerupTemplates : public ::testing::Test {
 protected:
  PowerupTemplates() { app::RegisterPowerupTemplates(world, kCameraOffset); }

  GameObject& Make(const std::string& name) {
    GameObject* object = world.templates().Instantiate(name);
    // A missing template is recorded as a failure here, and the caller still gets an object to
    // refer to, since ASSERT cannot be used in a function that returns a value.
    EXPECT_NE(object, nullptr) << name;
    static GameObject* none = nullptr;
    if (!object) {
      if (!none) none = &world.CreateObject("Missing");
      return *none;
    }
    return *object;
  }
  // Runs whole steps until at least the given time has passed, so a span that is not a multiple of
  // the step is rounded up.
  void Frames(float seconds) {
    for (float t = 0.0f; t < seconds; t += kStep) world.RunFrame(kStep);
  }

  platform::World world;
};

// Whether `part` is `root` or lies under it.
bool Within(const GameObject* part, const GameObject& root) {
  // Climbs from the part through its parents. It starts at the part itself, so the root counts as
  // within itself, and a null part skips the loop and gives false.
  for (const platform::Transform* at = part ? &part->transform() : nullptr; at; at = at->parent())
    if (&at->gameObject() == &root) return true;
  return false;
}
// For references to components: an empty one is false before anything is dereferenced, otherwise
// the object that holds the component is looked up.
template <class T>
bool Within(const platform::Ref<T>& part, const GameObject& root) {
  return part && Within(&part->gameObject(), root);
}
// A GameObject is already the object to look for, so this overload skips the step from component
// to owner.
bool Within(const platform::Ref<GameObject>& part, const GameObject& root) {
  return Within(part.get(), root);
}

struct EffectCase {
  const char* name;
  bool onGround;
  // A pointer to a function, so each row of the table can name its own component type through Has.
  bool (*isKind)(GameObject&);
};

template <class Kind>
bool Has(GameObject& object) {
  return object.GetComponent<Kind>() != nullptr;
}

// The names serve both as template names and as the expected PowerUpName. AllColorsInOne is the
// one effect here that is not offered on the floor.
const EffectCase kEffects[] = {
    {"PaintBomb", true, Has<PaintBomb>},
    {"FillAgain", true, Has<FillAgain>},
    {"AllColorsInOne", false, Has<AllColorsInOne>},
    {"InfiniteBackpack", true, Has<InfiniteBackpackPowerup>},
    {"RunMaxSpeed", true, Has<RunMaxSpeed>},
    {"X3Money", true, Has<X3Money>},
};

TEST_F(PowerupTemplates, EachEffectCarriesItsKindNamedAsItsTemplateWithAPictureOfItsOwn) {
  static const platform::SpriteAtlas atlas;
  // Equal names collapse in a set, so its final size matches the table only if no two effects
  // share a picture.
  std::set<std::string> pictures;
  for (const EffectCase& c : kEffects) {
    SCOPED_TRACE(c.name);
    GameObject& root = Make(c.name);
    EXPECT_FALSE(root.activeSelf()) << "copies come out inactive";
    EXPECT_TRUE(c.isKind(root));
    // Looked up by the base type, which finds whichever derived kind the copy carries.
    const Powerup* effect = root.GetComponent<Powerup>();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->PowerUpName, c.name);
    EXPECT_EQ(effect->onGround, c.onGround);
    EXPECT_TRUE(effect->onScreen);
    EXPECT_TRUE(atlas.Has(effect->Visual)) << effect->Visual;
    EXPECT_GT(effect->PopupColor.a, 0.9f) << "an opaque colour for its discs";
    pictures.insert(effect->Visual);
  }
  EXPECT_EQ(pictures.size(), std::size(kEffects)) << "one picture a kind";
}

TEST_F(PowerupTemplates, EveryOfferButtonHasItsPartsInsideItsOwnCopy) {
  for (const char* name : {"PowerupButtonGround", "PowerupButtonUI", "PowerupButtonPopup"}) {
    SCOPED_TRACE(name);
    Make(name);  // a first copy: the second's parts must not point into it
    // The parts are checked on this second copy. A reference still tied to the template or to the
    // first copy would climb to another root and fail.
    GameObject& root = Make(name);
    const PowerupButton* button = root.GetComponent<PowerupButton>();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(Within(button->PowerupVisual, root));
    EXPECT_NE(button->PowerupVisual->GetComponent<platform::RectTransform>(), nullptr)
        << "the picture is laid out in it";
    EXPECT_TRUE(Within(button->PowerupContent, root));
    EXPECT_TRUE(Within(button->Free, root));
    EXPECT_TRUE(Within(button->WithAd, root));
    EXPECT_NE(button->Free.get(), button->WithAd.get()) << "two faces";
    EXPECT_TRUE(Within(button->background, root));
  }
}

TEST_F(PowerupTemplates, TheOffersArePressedTheirOwnWay) {
  // On the floor: a trigger volume the runner steps into, telling the copy's own button.
  GameObject& ground = Make("PowerupButtonGround");
  const auto* volume = ground.GetComponent<platform::BoxCollider>();
  ASSERT_NE(volume, nullptr);
  EXPECT_TRUE(volume->isTrigger);
  EXPECT_GT(volume->center.y, 0.0f) << "standing on the floor";
  const auto* pickup = ground.GetComponent<app::PowerupPickup>();
  ASSERT_NE(pickup, nullptr);
  // The same component and not merely one of the same type, so stepping on this offer cannot set
  // off another copy's button.
  EXPECT_EQ(pickup->button.get(), ground.GetComponent<PowerupButton>());
  // Copies come out inactive, so the search is asked to include inactive objects.
  EXPECT_NE(ground.GetComponentInChildren<app::OfferTimeout>(true), nullptr);

  // On screen: a button with a press.
  GameObject& screen = Make("PowerupButtonUI");
  const auto* press = screen.GetComponentInChildren<platform::UIButton>(true);
  ASSERT_NE(press, nullptr);
  // Only tells that a handler is set; it is not called here.
  EXPECT_TRUE(static_cast<bool>(press->onClick));
  EXPECT_NE(screen.GetComponentInChildren<app::OfferTimeout>(true), nullptr);

  // The popup: its countdown and its press belong to it, and it works through its own button.
  GameObject& popupRoot = Make("PowerupButtonPopup");
  const PowerupPopup* popup = popupRoot.GetComponent<PowerupPopup>();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->PowerupButton.get(), popupRoot.GetComponent<PowerupButton>());
  // ASSERT, because the lines below dereference the popup's button.
  ASSERT_TRUE(Within(popup->Button, popupRoot));
  EXPECT_TRUE(static_cast<bool>(popup->Button->onClick));
  ASSERT_TRUE(Within(popup->Fill, popupRoot));
  EXPECT_EQ(popup->Fill->fillMethod, platform::UIImage::FillMethod::Radial360);
  EXPECT_TRUE(Within(popup->TimerText, popupRoot));
  EXPECT_NE(popup->TimerText.get(), popupRoot.GetComponent<PowerupButton>()->TimerText.get())
      << "the countdown and the duration are two labels";
  const PowerupButton* offer = popupRoot.GetComponent<PowerupButton>();
  // Measured from the press and not from the popup's root, so the faces belong to what is pressed.
  EXPECT_TRUE(Within(offer->Free, popup->Button->gameObject())) << "the faces are on the press";
  EXPECT_TRUE(Within(offer->WithAd, popup->Button->gameObject()));

  GameObject& badgeRoot = Make("ActivePowerupIdenticator");
  const auto* badge = badgeRoot.GetComponent<ActivePowerupIdenticator>();
  ASSERT_NE(badge, nullptr);
  EXPECT_TRUE(Within(badge->Time, badgeRoot));
  EXPECT_TRUE(Within(badge->visualPoint, badgeRoot));
}

TEST_F(PowerupTemplates, TheBombsFuseTellsItsListenerAtTheBlastAndTheShellGoes) {
  GameObject& root = Make("PaintBomb");
  PaintBomb* bomb = root.GetComponent<PaintBomb>();
  ASSERT_NE(bomb, nullptr);
  ASSERT_TRUE(bomb->Animator && bomb->ExplodeListener);
  // The listener sits on the root, where the bomb and the test can both reach it.
  EXPECT_EQ(&bomb->ExplodeListener->gameObject(), &root);
  const platform::AnimationClip* fuse = bomb->Animator->FindClip("Explode");
  ASSERT_NE(fuse, nullptr);
  // The list must hold something before back() may be called on it.
  ASSERT_FALSE(fuse->events.empty());
  // The last event of the clip is the blast, so an event added after it would break this check.
  EXPECT_EQ(fuse->events.back().name, "Explode");
  platform::Transform* shell = root.transform().Find("Bomb");
  ASSERT_NE(shell, nullptr);
  auto* blast = root.GetComponentInChildren<platform::ParticleSystem>(true);
  ASSERT_NE(blast, nullptr);

  root.SetActive(true);
  // One frame passes between activation and the trigger, so the copy is already running when the
  // fuse is lit.
  world.RunFrame(kStep);
  bomb->Animator->SetTrigger("Explode");
  // Half the fuse, too early for the event at its end, but late enough for the shell to have
  // grown.
  Frames(fuse->duration * 0.5f);
  EXPECT_FALSE(bomb->ExplodeListener->exploded) << "not before the fuse has burnt";
  EXPECT_TRUE(shell->gameObject().activeSelf());
  EXPECT_GT(shell->localScale().x, 1.0f) << "the shell swells on the fuse";
  // Another full duration brings the total to about one and a half fuses, past the blast even with
  // rounding, and soon enough for its specks to be alive.
  Frames(fuse->duration);
  EXPECT_TRUE(bomb->ExplodeListener->exploded);
  EXPECT_FALSE(shell->gameObject().activeSelf());
  EXPECT_GT(blast->liveCount(), 0) << "the specks of the blast";
}

TEST(PowerupLooks, AnOffersRingEmptiesAsItsTimeRunsOut) {
  platform::World world;
  // Created inactive so that the ring and the times are set before the component first runs.
  GameObject& object = world.CreateObject("Offer", nullptr, false);
  auto& ring = object.AddComponent<platform::UIImage>();
  auto& timeout = object.AddComponent<app::OfferTimeout>();
  timeout.ring = ring;
  timeout.timeoutSeconds = 2.0f;
  timeout.standSeconds = 0.5f;  // shown before, for a while
  object.SetActive(true);
  // Thirty steps add half a second to the 0.5 already stood, giving 1.0 of 2.0 seconds and a ring
  // half full. The tolerance of two steps allows for a frame more or less at activation.
  for (int i = 0; i < 30; ++i) world.RunFrame(kStep);
  EXPECT_NEAR(timeout.standSeconds, 1.0f, 2.0f * kStep);
  EXPECT_NEAR(ring.fillAmount, 0.5f, 2.0f * kStep);
  object.SetActive(false);  // hidden, it does not count
  for (int i = 0; i < 30; ++i) world.RunFrame(kStep);
  EXPECT_NEAR(timeout.standSeconds, 1.0f, 2.0f * kStep);
  object.SetActive(true);
  // Two more seconds bring the stand to about 3 of 2, where 1 - 3/2 would be -0.5. The fill must
  // stop at zero.
  for (int i = 0; i < 120; ++i) world.RunFrame(kStep);
  EXPECT_FLOAT_EQ(ring.fillAmount, 0.0f) << "empty once the time is out, never below";
}

// A full level with a player in it, for effects that act on the runner.
class PowerupOnRunner : public ::testing::Test {
 protected:
  PowerupOnRunner() {
    platform::AudioDevice::Instance().ResetForTesting();
    app::RegisterPowerupTemplates(game.world, kCameraOffset);
    game.Start("heart");
    GameManager::instance->CanMove = true;
    // A second of play lets the level settle, so what moves afterwards comes from the test.
    game.driver.RunFor(1.0f);
  }
  static PlayerController& player() { return *PlayerController::instance; }
  GameObject& Effect(const std::string& name) {
    GameObject* object = game.world.templates().Instantiate(name);
    EXPECT_NE(object, nullptr);
    object->SetActive(true);
    return *object;
  }

  LevelFixture game;
};

TEST_F(PowerupOnRunner, TheLooksThatRideOnTheRunnerFollowIt) {
  for (const char* name : {"AllColorsInOne", "RunMaxSpeed", "X3Money"}) {
    SCOPED_TRACE(name);
    GameObject& effect = Effect(name);
    // Moved afresh for each effect, and after the effect is active, so one that only took its
    // place at the start would be left behind.
    const glm::vec3 to = player().transform().position() + glm::vec3(2.0f, 0.0f, 0.5f);
    player().transform().SetPosition(to);
    game.driver.Step(2);
    const glm::vec3 at = effect.transform().position();
    // The player's position is read again, as the steps may have changed it. Only x and z are
    // compared, since a look may ride at a height of its own.
    EXPECT_NEAR(at.x, player().transform().position().x, 1e-3f);
    EXPECT_NEAR(at.z, player().transform().position().z, 1e-3f);
    // Removed, with a step for it to go, so that one effect at a time is on the runner.
    game.world.Destroy(effect);
    game.driver.Step(1);
  }
}

TEST_F(PowerupOnRunner, TheSpeedTrailIsLeftOnlyWhileTheRunnerMoves) {
  GameObject& effect = Effect("RunMaxSpeed");
  auto* trail = effect.GetComponentInChildren<platform::ParticleSystem>(true);
  ASSERT_NE(trail, nullptr);
  // Activation may itself leave specks; a second is enough for those to fade before the count.
  game.driver.Step(60);  // whatever the arrival left has faded
  EXPECT_EQ(trail->liveCount(), 0) << "none while standing";
  for (int i = 0; i < 10; ++i) {
    // The position is set directly and the stick is untouched, so the trail must follow the actual
    // change of place: 0.1 units a step for ten steps.
    player().transform().SetPosition(player().transform().position() + glm::vec3(0.1f, 0, 0));
    game.driver.Step(1);
  }
  EXPECT_GT(trail->liveCount(), 0);
}

TEST_F(PowerupOnRunner, TheBackpackSwellsWhileTheEffectLastsAndThroughALandingSheet) {
  platform::Transform& pack = player().Backpack->transform();
  // Taken before the effect exists. All later sizes are measured against it: 1.25 times while
  // swollen, then this again.
  const glm::vec3 rest = pack.localScale();
  GameObject& effect = Effect("InfiniteBackpack");
  game.driver.Step(1);
  EXPECT_NEAR(pack.localScale().x, rest.x * 1.25f, 1e-4f);
  // A sheet landing squashes the stack; it settles at the swollen size, not the resting one.
  PixelArt& art = *game.level.CurrentPixelart;
  // The landing and the effect both act on the same scale. After a second the squash must be over
  // and the swelling still there, on y as well as on x.
  game.Carry(*player().Backpack, art.ColorClasses.front().get(), 1);
  game.driver.RunFor(1.0f);
  EXPECT_NEAR(pack.localScale().x, rest.x * 1.25f, 1e-3f);
  EXPECT_NEAR(pack.localScale().y, rest.y * 1.25f, 1e-3f);
  game.world.Destroy(effect);
  game.driver.Step(2);
  EXPECT_NEAR(pack.localScale().x, rest.x, 1e-4f) << "back once the effect is gone";
  // A second landing without the effect: the size to settle at must have gone back too, not just
  // the scale of the moment.
  game.Carry(*player().Backpack, art.ColorClasses.front().get(), 1);
  game.driver.RunFor(1.0f);
  EXPECT_NEAR(pack.localScale().y, rest.y, 1e-3f);
}

// A square `half` units either side of `centre` on the floor.
struct Square {
  glm::vec2 centre;
  float half;
  // Squares along the axes overlap only when their centres are closer than the sum of the halves
  // on both axes. With halves 0.8 and 1.1, a distance of 1.9 on either axis is enough, and
  // touching edges do not count.
  bool Overlaps(const Square& o) const {
    return std::abs(centre.x - o.centre.x) < half + o.half &&
           std::abs(centre.y - o.centre.y) < half + o.half;
  }
};

TEST(PowerupPoints, FourFloorPointsClearOfTheStationsAndTheStart) {
  platform::World world;
  GameObject& scene = world.CreateObject("Level");
  GameObject& managerObject = world.CreateObject("GameManager", &scene.transform(), false);
  auto& gm = managerObject.AddComponent<GameManager>();
  app::BuildPowerupPoints(world, scene, gm);
  ASSERT_EQ(gm.powerupPoints.size(), 4u);

  // The station places come from the layout's own defaults, so moving a station there moves the
  // squares tested here.
  const app::LevelLayout layout;
  std::vector<Square> taken;
  for (int j = 0; j < layout.printerRow; ++j) {
    // Spreads the printers 2.5 apart, centred on printersPos. A row of four gives 3.75, 1.25,
    // -1.25 and -3.75.
    const float x =
        (static_cast<float>(layout.printerRow) * 0.5f - static_cast<float>(j)) * 2.5f - 1.25f;
    taken.push_back({{layout.printersPos.x + x, layout.printersPos.z}, 1.1f});
  }
  for (const glm::vec3& at : {layout.recycler1, layout.recycler2})
    taken.push_back({{at.x, at.z}, 1.25f});
  taken.push_back({{layout.playerStart.x, layout.playerStart.z}, 0.35f});
  // Pairs of x and z, so two points on the same spot would leave fewer than four entries.
  std::set<std::pair<float, float>> places;
  for (const auto& point : gm.powerupPoints) {
    ASSERT_TRUE(point);
    EXPECT_EQ(point->name(), "PowerupPoint");
    EXPECT_EQ(point->transform().parent(), &scene.transform());
    const glm::vec3 at = point->transform().position();
    SCOPED_TRACE(at.x);
    EXPECT_FLOAT_EQ(at.y, 0.0f);
    EXPECT_GT(at.z, 0.0f) << "off the picture";
    // The space one offer takes up around its point, tested against every printer, both recyclers
    // and the start.
    const Square pickup{{at.x, at.z}, 0.8f};
    for (const Square& station : taken) EXPECT_FALSE(pickup.Overlaps(station));
    places.insert({at.x, at.z});
  }
  EXPECT_EQ(places.size(), 4u);
}

}  // namespace
