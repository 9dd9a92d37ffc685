// How a level reads on screen, headless: the character and what it carries draw over the floor
// and its numbers, a station's badge fades while the character stands under it, and the
// backpack gauge sits in the top band, clear of the picture and of the rest of the display.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/look/badge_fade.h"
#include "app/look/field_framing.h"
#include "game/game_manager.h"
#include "level/pixel_art.h"
#include "map/ui_manager.h"
#include "platform/audio/audio.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "platform/draw/draw_list.h"
#include "platform/render/camera.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"
#include "player/backpack.h"
#include "player/backpack_identicator.h"
#include "player/player_controller.h"
#include "player/printer.h"
#include "player/recycler.h"
#include "support/level_fixture.h"

namespace {

class LevelLookTest : public ::testing::Test {
 protected:
  LevelLookTest() { platform::AudioDevice::Instance().ResetForTesting(); }

  PixelArt& Play(const std::string& id) {
    PixelArt& art = game.Start(id);
    GameManager::instance->CanMove = true;
    game.driver.RunFor(2.0f);
    return art;
  }
  static PlayerController& player() { return *PlayerController::instance; }
  static void StandAt(const glm::vec3& at) { player().transform().SetPosition(at); }

  LevelFixture game;
};

// A draw list's mesh instance at `model`, if any.
bool DrawnAsMesh(const platform::DrawList& list, const glm::mat4& model) {
  for (const platform::MeshBatch* batch : list.meshBatches())
    for (const platform::MeshInstance& instance : batch->instances)
      if (instance.model == model) return true;
  return false;
}

TEST_F(LevelLookTest, TheCharacterItsStackAndCoinsDrawAsMeshesOverTheFloorLayer) {
  PixelArt& art = Play("heart");
  game.Carry(*player().Backpack, art.ColorClasses.front().get(), 3);
  StandAt(art.ImageBound.center);
  platform::GameObject* coin = game.world.templates().Instantiate("Coin", nullptr);
  ASSERT_NE(coin, nullptr);
  coin->transform().SetPosition(art.ImageBound.center + glm::vec3(0.0f, 1.0f, 0.0f));
  coin->SetActive(true);
  game.driver.Step(2);

  static platform::SpriteAtlas sprites;
  static platform::GlyphAtlas glyphs;  // no font: the labels are left out, the rest is drawn
  const platform::AtlasLayout atlas = platform::AtlasLayout::Stack(sprites, glyphs);
  platform::DrawList list;
  list.Build(game.world, platform::Camera::Main(game.world), atlas);

  // The cells and their numbers are the floor layer, drawn first and without depth ...
  const auto* floor = art.gameObject().GetComponent<platform::CellFloor>();
  ASSERT_NE(floor, nullptr);
  ASSERT_EQ(list.floors().size(), 1u);
  EXPECT_EQ(list.floors().front().floor, floor);
  // ... and every drawn part of the character and of its stack is a mesh, drawn after it.
  std::vector<platform::MeshRenderer*> parts =
      player().gameObject().GetComponentsInChildren<platform::MeshRenderer>();
  for (platform::MeshRenderer* part : coin->GetComponentsInChildren<platform::MeshRenderer>())
    parts.push_back(part);
  size_t drawn = 0;
  for (platform::MeshRenderer* part : parts) {
    if (!part->enabled() || !part->gameObject().activeInHierarchy()) continue;
    ++drawn;
    EXPECT_TRUE(DrawnAsMesh(list, part->transform().localToWorldMatrix()))
        << part->gameObject().name();
  }
  EXPECT_GE(drawn, 7u + 3u + 1u) << "the figure's parts, the three carried sheets, the coin";
}

TEST_F(LevelLookTest, AStationsBadgeFadesWhileTheCharacterStandsInIt) {
  PixelArt& art = Play("heart");
  Printer& here = *art.ColorClasses.front()->Printer;
  Printer& there = *art.ColorClasses.back()->Printer;
  auto fadeOf = [](platform::Behaviour& station) -> app::BadgeFade& {
    auto* fade = station.gameObject().GetComponentInChildren<app::BadgeFade>();
    EXPECT_NE(fade, nullptr) << station.gameObject().name();
    return *fade;
  };
  app::BadgeFade& badge = fadeOf(here);
  app::BadgeFade& other = fadeOf(there);
  const platform::Color ink = here.Id->color;
  const std::string number = here.Id->text;
  const std::string share = here.PercantageText->text;
  EXPECT_FLOAT_EQ(badge.alpha(), 1.0f);

  StandAt(here.transform().position());
  game.driver.RunFor(0.5f);
  ASSERT_TRUE(here.infield);
  EXPECT_FLOAT_EQ(badge.alpha(), badge.hiddenAlpha);
  EXPECT_FLOAT_EQ(badge.Group->alpha, badge.hiddenAlpha);
  EXPECT_FLOAT_EQ(here.Id->color.a, ink.a * badge.hiddenAlpha);
  EXPECT_FLOAT_EQ(here.PercantageText->color.a, badge.hiddenAlpha);
  // Only the alpha: the number, its colour and the share's text stay the game's own.
  EXPECT_EQ(glm::vec3(here.Id->color.r, here.Id->color.g, here.Id->color.b),
            glm::vec3(ink.r, ink.g, ink.b));
  EXPECT_EQ(here.Id->text, number);
  EXPECT_EQ(here.PercantageText->text.front(), '%');
  EXPECT_EQ(share.front(), '%');
  EXPECT_FLOAT_EQ(other.alpha(), 1.0f) << "a printer the character is not in stays shown";

  // Half-way back after half the fade, whole once it has run.
  StandAt(art.ImageBound.center);
  game.driver.Step(1);
  ASSERT_FALSE(here.infield);
  game.driver.RunFor(badge.fadeSeconds * 0.5f);
  EXPECT_GT(badge.alpha(), badge.hiddenAlpha);
  EXPECT_LT(badge.alpha(), 1.0f);
  game.driver.RunFor(badge.fadeSeconds);
  EXPECT_FLOAT_EQ(badge.alpha(), 1.0f);
  EXPECT_FLOAT_EQ(here.Id->color.a, ink.a);

  // A recycler's trash sign fades the same way.
  Recycler& bin = *GameManager::instance->Recycler1->GetComponent<Recycler>();
  StandAt(bin.transform().position());
  game.driver.RunFor(0.5f);
  ASSERT_TRUE(bin.infield);
  EXPECT_FLOAT_EQ(fadeOf(bin).alpha(), fadeOf(bin).hiddenAlpha);
}

TEST_F(LevelLookTest, AFullBackpacksGaugeSaysMax) {
  Play("heart");
  BackpackIdenticator& gauge = *UIManager::instance->BackpackIdenticator;
  ASSERT_TRUE(gauge.Max);
  const auto* sign = gauge.Max->GetComponent<platform::UIText>();
  ASSERT_NE(sign, nullptr);
  EXPECT_EQ(sign->text, "MAX");
  Backpack& pack = *player().Backpack;
  game.Carry(pack, GameManager::instance->CurrentLevel->CurrentPixelart->ColorClasses[0].get(),
             pack.BackpackCapacity);
  gauge.Show();
  game.driver.Step(1);
  EXPECT_TRUE(gauge.Max->activeInHierarchy());
  pack.PaperTiles.pop_back();
  game.driver.Step(1);
  EXPECT_FALSE(gauge.Max->activeInHierarchy());
}

}  // namespace
