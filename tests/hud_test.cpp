// Level heads-up indicators: the arrows (their 2-unit point, the pointer's turn, the body shown
// only off-screen, hiding when nothing is left to point at, the two looks), the colour counters
// and the backpack gauge (19/20, 20/20, over capacity, unlimited).
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/paper_tile.h"
#include "level/pixel_art.h"
#include "level/tile.h"
#include "map/ui_manager.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"
#include "player/backpack.h"
#include "player/backpack_color_ui.h"
#include "player/backpack_identicator.h"
#include "player/color_direction.h"
#include "player/player_controller.h"
#include "support/level_fixture.h"

namespace {

using platform::GameObject;

constexpr platform::Color kHudRed{1.0f, 0.0f, 0.0f, 1.0f};
constexpr platform::Color kGaugeColor{0.1f, 0.8f, 0.2f, 1.0f};

// The level scene with nothing started: the player, its backpack and the main camera.
class HudTest : public ::testing::Test {
 protected:
  HudTest() {
    player = PlayerController::instance.get();
    camera = platform::Camera::Main(fixture.world);
    colorClass.id = 7;
    colorClass.Color = {0.9f, 0.5f, 0.1f, 1.0f};
  }

  platform::World& world() { return fixture.world; }
  // Runs frames, then places the arrows as drawing the last one would.
  void Step(int frames = 1) {
    fixture.driver.Step(frames);
    arrows().Place();
  }
  Backpack& backpack() { return *player->Backpack; }
  glm::vec3 playerPosition() { return player->transform().position(); }

  // A cell lying at a world position (a cell with no picture sits where its local position is).
  Tile& AddCell(PixelArt::ColorGroups& group, glm::vec3 position, bool wrapped = false) {
    auto& cell = cells.emplace_back(std::make_unique<Tile>());
    cell->localPosition = position;
    cell->Wrapped = wrapped;
    group.Tiles.push_back(cell.get());
    return *cell;
  }

  PixelArt::ColorGroups& AddGroup(glm::vec3 centre) {
    auto& group = groups.emplace_back(std::make_unique<PixelArt::ColorGroups>());
    group->centercalculated = centre;
    return *group;
  }

  UIManager& ui() { return *UIManager::instance; }
  DirectionArrows& arrows() { return DirectionArrows::Of(ui()); }

  // A hidden arrow on the display's lists, as the backpack and the recyclers make them.
  ColorDirection& MakeArrow(bool trashCan) {
    ColorDirection* arrow = arrows().Create();
    EXPECT_NE(arrow, nullptr);
    arrow->isTrashCan = trashCan;
    (trashCan ? ui().RecylceDirection : ui().ColorDirections).push_back(arrow);
    return *arrow;
  }

  ColorDirection& ColourArrow(PixelArt::ColorGroups& group) {
    ColorDirection& arrow = MakeArrow(false);
    arrow.connectedColorClass = &colorClass;
    arrow.AssignGroup(&group);
    arrow.SetActive(true);
    return arrow;
  }

  ColorDirection& TrashArrow(glm::vec3 recycler) {
    ColorDirection& arrow = MakeArrow(true);
    arrow.Pos = world().CreateObject("Recycler");
    arrow.Pos->transform().SetPosition(recycler);
    arrow.SetActive(true);
    return arrow;
  }

  void RemoveArrow(ColorDirection& arrow) {
    for (auto* list : {&ui().ColorDirections, &ui().RecylceDirection})
      list->erase(std::remove(list->begin(), list->end(), &arrow), list->end());
    arrows().Release(&arrow);
  }

  // The stamps the display would draw now.
  std::vector<platform::UIStamps::Stamp> Stamps() {
    std::vector<platform::UIStamps::Stamp> out;
    arrows().Gather(out);
    return out;
  }

  void CarryAColour() {
    auto group = std::make_unique<Backpack::BackpackColor>();
    group->ColorClass = &colorClass;
    backpack().BackpackColors.push_back(std::move(group));
  }

  LevelFixture fixture;
  PlayerController* player = nullptr;
  platform::Camera* camera = nullptr;
  PixelArt::ColorClass colorClass;
  std::vector<std::unique_ptr<Tile>> cells;
  std::vector<std::unique_ptr<PixelArt::ColorGroups>> groups;
};

// ---- Arrows -------------------------------------------------------------------------------

struct ReachCase {
  const char* name;
  glm::vec3 offset;    // target from the character
  glm::vec3 expected;  // arrow's world point from the character
};

TEST_F(HudTest, ArrowSitsTwoUnitsTowardAFarTargetAndOnANearOne) {
  ASSERT_NE(player, nullptr);
  ASSERT_NE(camera, nullptr);
  const ReachCase cases[] = {
      {"10 units away", {-6.0f, 0.0f, -8.0f}, {-1.2f, 0.0f, -1.6f}},
      {"1.5 units away", {0.9f, 0.0f, -1.2f}, {0.9f, 0.0f, -1.2f}},
      {"exactly 2 away", {0.0f, 0.0f, -2.0f}, {0.0f, 0.0f, -2.0f}},
  };
  CarryAColour();  // a trash-can arrow stays up only while paper is carried
  for (const ReachCase& c : cases) {
    for (bool trashCan : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (trashCan ? ", trash can" : ", colour"));
      const glm::vec3 target = playerPosition() + c.offset;
      ColorDirection* arrow;
      if (trashCan) {
        arrow = &TrashArrow(target);
      } else {
        PixelArt::ColorGroups& group = AddGroup(target);
        AddCell(group, target);
        arrow = &ColourArrow(group);
      }
      Step();

      ASSERT_TRUE(arrow->activeSelf());
      const glm::vec3 onScreen = camera->WorldToScreenPoint(playerPosition() + c.expected);
      const glm::vec2 placed = arrow->position();
      EXPECT_NEAR(placed.x, onScreen.x, 0.01f);
      EXPECT_NEAR(placed.y, onScreen.y, 0.01f);

      // The pointer turns away from the character's screen point: its turn from screen-up
      // and the stamp drawn for it agree.
      const glm::vec3 character = camera->WorldToScreenPoint(playerPosition());
      const glm::vec2 away = glm::normalize(placed - glm::vec2(character));
      const glm::vec2 pointer = arrow->pointer();
      EXPECT_NEAR(pointer.x, away.x, 1e-3f);
      EXPECT_NEAR(pointer.y, away.y, 1e-3f);
      const float turn = glm::radians(arrow->pointerTurn());
      EXPECT_NEAR(-std::sin(turn), away.x, 1e-3f);
      EXPECT_NEAR(std::cos(turn), away.y, 1e-3f);
      // A trash-can arrow's body always shows (a colour arrow's may not: its cell is in view).
      if (trashCan) {
        const auto stamps = Stamps();
        const auto drawn = std::find_if(stamps.begin(), stamps.end(), [&](const auto& stamp) {
          return glm::length(stamp.position - placed) < 1e-3f;
        });
        ASSERT_NE(drawn, stamps.end());
        EXPECT_NEAR(drawn->turn.x, std::cos(turn), 1e-3f);
        EXPECT_NEAR(drawn->turn.y, std::sin(turn), 1e-3f);
      }
      RemoveArrow(*arrow);
    }
  }
}

TEST_F(HudTest, ArrowFollowsTheCharacter) {
  PixelArt::ColorGroups& group = AddGroup({-30.0f, 0.0f, -30.0f});
  AddCell(group, group.centercalculated);
  ColorDirection& arrow = ColourArrow(group);
  Step();
  const glm::vec2 before = arrow.position();

  player->transform().SetPosition(playerPosition() + glm::vec3(3.0f, 0.0f, 0.0f));
  // The follow camera trails the character (and the arrow reads the camera of the frame
  // before): once it has caught up, the arrow sits where this camera shows it.
  Step(120);
  const glm::vec3 from = playerPosition();
  const glm::vec3 expected =
      camera->WorldToScreenPoint(from + glm::normalize(group.centercalculated - from) * 2.0f);
  EXPECT_NEAR(arrow.position().x, expected.x, 0.01f);
  EXPECT_NEAR(arrow.position().y, expected.y, 0.01f);
  EXPECT_GT(glm::length(arrow.position() - before), 1.0f);
}

TEST_F(HudTest, BodyShowsOnlyWhileTheWholeClusterIsOffScreen) {
  // Far to the side and behind the camera: out of view.
  PixelArt::ColorGroups& group = AddGroup({200.0f, 0.0f, 200.0f});
  AddCell(group, {200.0f, 0.0f, 200.0f});
  AddCell(group, {201.0f, 0.0f, 200.0f});
  ColorDirection& arrow = ColourArrow(group);
  Step();
  EXPECT_TRUE(arrow.holderShown());
  const size_t drawnOffScreen = Stamps().size();

  // One cell of the cluster comes into view (even one already painted: its floor shows).
  Tile& near = AddCell(group, playerPosition() + glm::vec3(0.0f, 0.0f, -3.0f), /*wrapped=*/true);
  ASSERT_TRUE(camera->IsVisible(platform::Bounds(near.position(), {1.0f, 0.0f, 1.0f})));
  const glm::vec2 pointerBefore = arrow.pointer();
  group.centercalculated = playerPosition() + glm::vec3(-10.0f, 0.0f, 0.0f);
  Step();
  EXPECT_FALSE(arrow.holderShown());
  EXPECT_TRUE(arrow.activeSelf());
  EXPECT_EQ(Stamps().size(), drawnOffScreen - 1);  // a hidden body is not drawn
  // The pointer keeps following while the body is hidden.
  EXPECT_GT(glm::length(arrow.pointer() - pointerBefore), 0.1f);

  group.Tiles.pop_back();  // the visible cell leaves the cluster
  Step();
  EXPECT_TRUE(arrow.holderShown());
}

TEST_F(HudTest, ColourArrowHidesItselfOnceItsClusterIsAllWrapped) {
  PixelArt::ColorGroups& group = AddGroup({5.0f, 0.0f, -5.0f});
  Tile& a = AddCell(group, {5.0f, 0.0f, -5.0f});
  AddCell(group, {6.0f, 0.0f, -5.0f}, /*wrapped=*/true);
  ColorDirection& arrow = ColourArrow(group);
  Step();
  EXPECT_TRUE(arrow.activeSelf());

  a.Wrapped = true;
  Step();
  EXPECT_FALSE(arrow.activeSelf());
}

TEST_F(HudTest, TrashCanArrowHidesItselfWhenNoColourIsCarried) {
  ColorDirection& arrow = TrashArrow({-7.0f, 0.0f, 3.0f});
  Step();
  EXPECT_FALSE(arrow.activeSelf());

  CarryAColour();
  arrow.SetActive(true);  // shown again when a colour completes with paper carried
  Step(3);
  EXPECT_TRUE(arrow.activeSelf());
}

// A colour arrow is drawn in its colour with the colour look; a trash-can arrow keeps the
// template's tint and takes the bin look (the stamp's mark).
TEST_F(HudTest, ArrowsTakeTheirLookWhenEnabled) {
  CarryAColour();
  PixelArt::ColorGroups& group = AddGroup({50.0f, 0.0f, -50.0f});
  AddCell(group, group.centercalculated);
  ColorDirection& colour = ColourArrow(group);
  ColorDirection& trash = TrashArrow({-70.0f, 0.0f, 30.0f});
  const ColorDirectionLook* look = nullptr;
  for (platform::Transform* child : arrows().transform().children())
    if (!look) look = child->gameObject().GetComponent<ColorDirectionLook>();
  ASSERT_NE(look, nullptr);
  EXPECT_EQ(colour.tint(), colorClass.Color);
  EXPECT_EQ(trash.tint(), look->BackgroundColor->color);

  const platform::UIStamps& stamps = *arrows().gameObject().GetComponent<platform::UIStamps>();
  EXPECT_EQ(stamps.look.get(), &look->gameObject());
  EXPECT_FALSE(look->gameObject().activeSelf());  // drawn only as stamps
  EXPECT_EQ(stamps.markedOnly.get(), look->Trash.get());
  EXPECT_EQ(stamps.unmarkedOnly.get(), look->Color.get());
  EXPECT_EQ(stamps.tinted.get(), look->BackgroundColor.get());
  EXPECT_EQ(stamps.turning.get(), look->Direction.get());
  const std::vector<platform::UIStamps::Stamp> drawn = Stamps();
  auto stampAt = [&](glm::vec2 at) {
    return std::find_if(drawn.begin(), drawn.end(), [&](const auto& stamp) {
      return glm::length(stamp.position - at) < 1e-3f;
    });
  };
  const auto colourStamp = stampAt(colour.position());
  const auto trashStamp = stampAt(trash.position());
  ASSERT_NE(colourStamp, drawn.end());
  ASSERT_NE(trashStamp, drawn.end());
  EXPECT_EQ(colourStamp->tint, colorClass.Color);
  EXPECT_FALSE(colourStamp->marked);
  EXPECT_EQ(trashStamp->tint, look->BackgroundColor->color);
  EXPECT_TRUE(trashStamp->marked);
  EXPECT_LT(colourStamp, trashStamp);  // trash cans over the colours

  // A hidden arrow is not drawn.
  colour.SetActive(false);
  EXPECT_EQ(Stamps().size(), drawn.size() - 1);
}

// ---- Colour counter -----------------------------------------------------------------------

BackpackColorUI& MakeCounter(platform::World& world, PixelArt::ColorClass& colorClass) {
  GameObject& root = world.CreateObject("BackpackColorUI", nullptr, false);
  auto& counter = root.AddComponent<BackpackColorUI>();
  counter.ColorNumber =
      world.CreateObject("Number", &root.transform()).AddComponent<platform::UIText>();
  counter.ColorPercentage =
      world.CreateObject("Percentage", &root.transform()).AddComponent<platform::UIText>();
  auto& clock = world.CreateObject("Clock", &root.transform()).AddComponent<platform::UIImage>();
  clock.fillMethod = platform::UIImage::FillMethod::Radial360;
  counter.ColorPercentageClock = clock;
  counter.Background =
      world.CreateObject("Background", &root.transform()).AddComponent<platform::UIImage>();
  counter.ConnectedClass = &colorClass;
  root.SetActive(true);
  return counter;
}

TEST_F(HudTest, CounterShowsTheColourAndItsPaintedShare) {
  BackpackColorUI& counter = MakeCounter(world(), colorClass);
  EXPECT_EQ(counter.ColorNumber->text, "7");
  EXPECT_EQ(counter.Background->color, colorClass.Color);

  struct Case {
    float percentage;
    float fill;
    const char* text;
  };
  const Case cases[] = {
      {0.0f, 0.0f, "%0"}, {45.7f, 0.457f, "%45"}, {99.99f, 0.9999f, "%99"}, {100.0f, 1.0f, "%100"}};
  for (const Case& c : cases) {
    colorClass.Percantage = c.percentage;
    Step();
    EXPECT_NEAR(counter.ColorPercentageClock->fillAmount, c.fill, 1e-5f) << c.percentage;
    EXPECT_EQ(counter.ColorPercentage->text, c.text);
  }
}

// White reads on a saturated colour; a pale one takes the dark ink, and a counter enabled again
// for a saturated colour goes back to the template's white.
TEST_F(HudTest, CounterInkStaysReadableOnLightColours) {
  struct Case {
    const char* name;
    platform::Color color;
    bool dark;
  };
  const Case cases[] = {
      {"red", {0.86f, 0.16f, 0.16f, 1.0f}, false},
      {"blue", {0.16f, 0.24f, 0.86f, 1.0f}, false},
      {"pale pink", {1.0f, 0.72f, 0.78f, 1.0f}, true},
      {"yellow", {1.0f, 0.9f, 0.2f, 1.0f}, true},
      {"white", {1.0f, 1.0f, 1.0f, 1.0f}, true},
      {"red again", {0.86f, 0.16f, 0.16f, 1.0f}, false},
  };
  BackpackColorUI& counter = MakeCounter(world(), colorClass);
  const platform::Color templateInk = platform::kWhite;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    counter.gameObject().SetActive(false);
    colorClass.Color = c.color;
    counter.gameObject().SetActive(true);
    const platform::Color expected = c.dark ? counter.InkOnLight : templateInk;
    EXPECT_EQ(counter.ColorNumber->color, expected);
    EXPECT_EQ(counter.ColorPercentageClock->color, expected);
  }
}

// ---- Backpack gauge -----------------------------------------------------------------------

class GaugeTest : public HudTest {
 protected:
  GaugeTest() {
    GameObject& root = world().CreateObject("BackpackIdenticator", nullptr, false);
    gauge = &root.AddComponent<BackpackIdenticator>();
    gauge->UI = world().CreateObject("UI", &root.transform(), false);
    gauge->Limited = world().CreateObject("Limited", &gauge->UI->transform());
    auto& fill = world()
                     .CreateObject("Fill", &gauge->Limited->transform())
                     .AddComponent<platform::UIImage>();
    fill.fillMethod = platform::UIImage::FillMethod::Horizontal;
    fill.color = kGaugeColor;
    gauge->Fill = fill;
    gauge->Max = world().CreateObject("Max", &gauge->Limited->transform(), false);
    gauge->Unlimited = world().CreateObject("Unlimited", &gauge->UI->transform(), false);
    root.SetActive(true);
  }

  void Carry(int papers, int capacity) {
    backpack().BackpackCapacity = capacity;
    while (static_cast<int>(backpack().PaperTiles.size()) < papers) {
      GameObject* sheet = world().templates().Instantiate("PaperTile", &backpack().transform());
      backpack().PaperTiles.push_back(sheet->GetComponent<PaperTile>());
    }
    while (static_cast<int>(backpack().PaperTiles.size()) > papers)
      backpack().PaperTiles.pop_back();
  }

  BackpackIdenticator* gauge = nullptr;
};

TEST_F(GaugeTest, FillsWithThePapersAndTurnsRedOnlyWhenFull) {
  struct Case {
    int papers;
    int capacity;
    float fill;
    bool red;
  };
  const Case cases[] = {
      {19, 20, 0.95f, false},
      {20, 20, 1.0f, true},
      {0, 20, 0.0f, false},
      {1, 20, 0.05f, false},
      // the infinite backpack has ended with more papers than the restored capacity
      {30, 20, 1.0f, true},
      // the infinite backpack's own capacity is still a limited gauge
      {250, 500, 0.5f, false},
      // a backpack that can hold nothing reads as full
      {0, 0, 1.0f, true},
  };
  gauge->Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.papers) + "/" + std::to_string(c.capacity));
    Carry(c.papers, c.capacity);
    Step();
    EXPECT_NEAR(gauge->Fill->fillAmount, c.fill, 1e-6f);
    EXPECT_EQ(gauge->Fill->color, c.red ? kHudRed : kGaugeColor);
    EXPECT_EQ(gauge->Max->activeSelf(), c.red) << "the MAX sign shows exactly when full";
    EXPECT_TRUE(gauge->Limited->activeSelf());
    EXPECT_FALSE(gauge->Unlimited->activeSelf());
  }
}

TEST_F(GaugeTest, ShowAndCloseToggleTheGaugeOfALimitedBackpack) {
  Carry(3, 20);
  Step();
  EXPECT_FALSE(gauge->UI->activeSelf());
  gauge->Show();
  Step();
  EXPECT_TRUE(gauge->UI->activeSelf());
  gauge->Close();
  Step(2);
  EXPECT_FALSE(gauge->UI->activeSelf());
}

TEST_F(GaugeTest, AnUnlimitedBackpackShowsItsSignAndStaysVisible) {
  Carry(40, 1000);
  Step();
  EXPECT_TRUE(gauge->UI->activeSelf()) << "shown away from any printer";
  EXPECT_TRUE(gauge->Unlimited->activeSelf());
  EXPECT_FALSE(gauge->Limited->activeSelf());

  gauge->Close();  // a printer's exit
  Step();
  EXPECT_TRUE(gauge->UI->activeSelf());

  // Back to a limited size: the normal gauge, full and red, until a printer closes it.
  Carry(40, 20);
  Step();
  EXPECT_TRUE(gauge->Limited->activeSelf());
  EXPECT_FALSE(gauge->Unlimited->activeSelf());
  EXPECT_EQ(gauge->Fill->color, kHudRed);
  gauge->Close();
  Step();
  EXPECT_FALSE(gauge->UI->activeSelf());
}

}  // namespace
