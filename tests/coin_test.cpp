// Coins from the pool: the fall, the wait until the character has passed or movement stops,
// the flight into the character, banking one unit each, reuse from the pool, and ten coins
// banked in one frame with one sound.
#include "player/coin.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game_manager.h"
#include "level/art_database.h"
#include "map/map_manager.h"
#include "platform/audio/audio.h"
#include "platform/core/random.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "player/object_pooling_manager.h"
#include "player/player_controller.h"
#include "stations/audio_manager.h"
#include "support/level_fixture.h"

namespace {

using platform::GameObject;

// A coin as the scene's template has it: the body on the root, the look on a child.
GameObject& BuildCoin(platform::World& world, platform::Transform* parent) {
  GameObject& root = world.CreateObject("Coin", parent, false);
  auto& coin = root.AddComponent<Coin>();
  coin.Rigidbody = root.AddComponent<platform::Rigidbody>();
  GameObject& mesh = world.CreateObject("CoinMesh", &root.transform());
  mesh.AddComponent<platform::MeshRenderer>().meshName = "Coin";
  coin.CoinMesh = mesh;
  return root;
}

// A level being played, with the pool of coins and the audio manager (made here when the level
// scene does not have them).
class CoinTest : public ::testing::Test {
 protected:
  CoinTest() {
    platform::random::Seed(7);
    platform::AudioDevice::Instance().ResetForTesting();
    auto& templates = world().templates();
    if (!templates.Has("Coin")) templates.Register("Coin", BuildCoin);
    if (!ObjectPoolingManager::instance) {
      GameObject& go = world().CreateObject("ObjectPoolingManager", nullptr, false);
      go.AddComponent<ObjectPoolingManager>().templateEntries = {{"Coin", 3}};
      go.SetActive(true);
    }
    if (!AudioManager::instance) {
      GameObject& go = world().CreateObject("AudioManager", nullptr, false);
      auto& audio = go.AddComponent<AudioManager>();
      auto& source = go.AddComponent<platform::AudioSource>();
      source.clip = platform::AudioClip::Synthesize("coin");
      audio.CollectCoin = source;
      go.SetActive(true);
    }
    fixture.Start(ArtDatabase::instance->PixelArtImages.front()->ArtId);
    gm().CanMove = true;
    Step();
    startMoney = MapManager::instance->TotalCurrency;
    poolSize = ObjectPoolingManager::instance->pooledObjects.front().pooledObjectList.size();
  }

  platform::World& world() { return fixture.world; }
  GameManager& gm() { return *GameManager::instance; }
  void Step(int frames = 1) { fixture.driver.Step(frames); }
  PlayerController& player() { return *PlayerController::instance; }
  glm::vec3 playerPosition() { return player().transform().position(); }
  int money() { return MapManager::instance->TotalCurrency - startMoney; }
  int earned() { return gm().CurrentLevel->TotalEarningInLevel; }
  static int coinSounds() { return platform::AudioDevice::Instance().CountPlayed("coin"); }

  // Takes a coin from the pool and drops it at `position`, as the painting does.
  Coin& Drop(glm::vec3 position) {
    GameObject* object = ObjectPoolingManager::instance->getPooledObject("Coin");
    EXPECT_NE(object, nullptr);
    object->transform().SetPosition(position);
    object->SetActive(true);
    return *object->GetComponent<Coin>();
  }

  // Runs frames until the coin is back in the pool (at most `seconds`).
  bool RunUntilBanked(Coin& coin, float seconds = 3.0f) {
    return fixture.driver.RunUntil([&] { return !coin.gameObject().activeSelf(); }, seconds);
  }

  LevelFixture fixture;
  int startMoney = 0;
  size_t poolSize = 0;  ///< the coin pool's size at the start
};

TEST_F(CoinTest, FallsOntoTheFloorAndWaitsInFrontOfTheCharacter) {
  Coin& coin = Drop(playerPosition() + glm::vec3(1.5f, 1.0f, 1.0f));

  fixture.driver.RunFor(2.0f);
  EXPECT_TRUE(coin.Rigidbody->isOnFloor());
  EXPECT_LT(coin.transform().position().y, 0.5f);
  EXPECT_TRUE(coin.gameObject().activeSelf());
  EXPECT_FALSE(coin.isCollected());
  EXPECT_EQ(money(), 0);
}

TEST_F(CoinTest, EnablingResetsTheLookAndLetsTheCoinFall) {
  GameObject* object = ObjectPoolingManager::instance->getPooledObject("Coin");
  Coin& coin = *object->GetComponent<Coin>();
  coin.CoinMesh->transform().SetLocalPosition({0.3f, 0.2f, -0.1f});
  coin.Rigidbody->isKinematic = true;  // as a coin that was banked mid-flight is left
  object->transform().SetPosition(playerPosition() + glm::vec3(0.0f, 2.0f, 2.0f));
  object->SetActive(true);

  EXPECT_EQ(coin.CoinMesh->transform().localPosition(), glm::vec3(0.0f));
  EXPECT_FALSE(coin.Rigidbody->isKinematic);
  const float startY = coin.transform().position().y;
  Step(10);
  EXPECT_LT(coin.transform().position().y, startY - 0.1f);
}

struct PassCase {
  float pastBy;  // how far the character has gone past the coin toward +z
  bool collects;
};

TEST_F(CoinTest, PickUpStartsOnceTheCharacterIsMoreThanAFifthOfAUnitPast) {
  const PassCase cases[] = {
      {-1.0f, false}, {0.0f, false}, {0.15f, false}, {0.25f, true}, {3.0f, true}};
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.pastBy);
    const glm::vec3 coinAt = playerPosition() + glm::vec3(0.5f, 0.0f, -c.pastBy);
    Coin& coin = Drop(coinAt);
    Step(2);
    EXPECT_EQ(coin.isCollected(), c.collects);
    if (c.collects) {
      ASSERT_TRUE(RunUntilBanked(coin));
    } else {
      fixture.driver.RunFor(1.0f);
      EXPECT_TRUE(coin.gameObject().activeSelf()) << "still lying there";
      coin.gameObject().SetActive(false);  // put back unbanked
    }
  }
  EXPECT_EQ(money(), 2);
}

TEST_F(CoinTest, FliesIntoTheCharacterAlongARaisedPathAndBanksOneUnit) {
  Coin& coin = Drop(playerPosition() + glm::vec3(2.0f, 0.0f, 2.0f));
  Step(30);  // lands, still in front
  ASSERT_FALSE(coin.isCollected());
  const int earnedBefore = earned();

  // The character runs past it toward +z.
  player().transform().SetPosition(playerPosition() + glm::vec3(0.0f, 0.0f, 3.0f));
  Step();
  ASSERT_TRUE(coin.isCollected());

  float highest = 0.0f;
  bool flewWithTheCharacter = false;
  for (int frame = 0; frame < 600 && coin.gameObject().activeSelf(); ++frame) {
    Step();
    if (coin.transform().parent() == &player().transform()) {
      flewWithTheCharacter = true;
      EXPECT_TRUE(coin.Rigidbody->isKinematic);
      highest = std::max(highest, coin.transform().localPosition().y);
    }
  }
  EXPECT_TRUE(flewWithTheCharacter);
  EXPECT_GT(highest, 2.0f) << "the path rises toward height 3 on its way";
  EXPECT_LT(highest, 3.5f);

  // Banked: at the scene root, just above the character, back in the pool's list.
  EXPECT_EQ(coin.transform().parent(), nullptr);
  const glm::vec3 end = coin.transform().position() - playerPosition();
  EXPECT_NEAR(end.x, 0.0f, 1e-3f);
  EXPECT_NEAR(end.y, 0.5f, 1e-3f);
  EXPECT_NEAR(end.z, 0.0f, 1e-3f);
  EXPECT_FALSE(coin.isCollected());
  EXPECT_EQ(money(), 1);
  EXPECT_EQ(earned(), earnedBefore + 1);
  const auto& list = ObjectPoolingManager::instance->pooledObjects.front().pooledObjectList;
  EXPECT_NE(std::find(list.begin(), list.end(), &coin.gameObject()), list.end());
}

TEST_F(CoinTest, StoppedMovementCollectsEveryCoinOnTheFloor) {
  std::vector<Coin*> coins;
  for (int i = 0; i < 4; ++i)
    coins.push_back(&Drop(playerPosition() + glm::vec3(-2.0f + i, 0.5f, 3.0f)));
  fixture.driver.RunFor(1.0f);
  for (Coin* coin : coins) {
    ASSERT_TRUE(coin->gameObject().activeSelf());
    ASSERT_FALSE(coin->isCollected());
  }

  gm().CanMove = false;  // the level ends
  fixture.driver.RunFor(1.0f);
  for (Coin* coin : coins) EXPECT_FALSE(coin->gameObject().activeSelf());
  EXPECT_EQ(money(), 4);
  EXPECT_EQ(earned(), 4);
}

// Money and the level's earnings at the 32-bit limit stay there instead of wrapping.
TEST_F(CoinTest, BankingAtTheLimitSaturatesMoneyAndEarnings) {
  MapManager::instance->TotalCurrency = INT_MAX - 1;
  gm().CurrentLevel->TotalEarningInLevel = INT_MAX;
  gm().CanMove = false;
  Coin& first = Drop(playerPosition() + glm::vec3(1.0f, 1.0f, -1.0f));
  Coin& second = Drop(playerPosition() + glm::vec3(-1.0f, 1.0f, -1.0f));
  ASSERT_TRUE(RunUntilBanked(first));
  ASSERT_TRUE(RunUntilBanked(second));
  EXPECT_EQ(MapManager::instance->TotalCurrency, INT_MAX);
  EXPECT_EQ(earned(), INT_MAX);
}

// A coin owed for a painted cell settles its debt once: banked by its flight, or switched off
// before it could fly in.
TEST_F(CoinTest, AnOwedCoinIsBankedOnceHoweverItLeaves) {
  MapManager& map = *MapManager::instance;
  gm().CanMove = false;
  map.OweCoins(2);
  Coin& flown = Drop(playerPosition() + glm::vec3(1.0f, 1.0f, -1.0f));
  flown.owed = true;
  ASSERT_TRUE(RunUntilBanked(flown));
  EXPECT_EQ(money(), 1);
  EXPECT_EQ(map.UnbankedCoins, 1);

  gm().CanMove = true;
  Coin& dropped = Drop(playerPosition() + glm::vec3(0.0f, 1.0f, 3.0f));
  dropped.owed = true;
  dropped.gameObject().SetActive(false);
  EXPECT_EQ(money(), 2);
  EXPECT_EQ(map.UnbankedCoins, 0);
  EXPECT_EQ(map.StoredMoney(), startMoney + 2);

  // Hidden with its parent (the level hidden behind the map), a coin is still in play: it keeps
  // its debt and banks once when it flies in later.
  map.OweCoins(1);
  GameObject& holder = world().CreateObject("HiddenLevel");
  Coin& waiting = Drop(playerPosition() + glm::vec3(0.0f, 1.0f, 3.0f));
  waiting.owed = true;
  waiting.transform().SetParent(&holder.transform(), true);
  holder.SetActive(false);
  EXPECT_EQ(money(), 2);
  holder.SetActive(true);
  waiting.transform().SetParent(nullptr, true);
  gm().CanMove = false;
  ASSERT_TRUE(RunUntilBanked(waiting));
  EXPECT_EQ(money(), 3);
  EXPECT_EQ(map.UnbankedCoins, 0);
}

TEST_F(CoinTest, ABankedCoinIsReusedAndCollectedAgain) {
  gm().CanMove = false;
  Coin& coin = Drop(playerPosition() + glm::vec3(1.0f, 1.0f, -1.0f));
  ASSERT_TRUE(RunUntilBanked(coin));

  Coin& again = Drop(playerPosition() + glm::vec3(-1.0f, 1.0f, -1.0f));
  EXPECT_EQ(&again, &coin) << "the first free copy in the pool";
  EXPECT_FALSE(again.Rigidbody->isKinematic);
  ASSERT_TRUE(RunUntilBanked(again));
  EXPECT_EQ(money(), 2);
}

TEST_F(CoinTest, APickUpCutShortInItsPauseStartsAgainWhenTheCoinIsBack) {
  Coin& coin = Drop(playerPosition() + glm::vec3(0.0f, 0.0f, 3.0f));
  Step(30);
  gm().CanMove = false;  // every coin on the floor is collected
  Step(1);
  ASSERT_TRUE(coin.isCollected());
  // Switched off during its pause (its routine stops with it), then back.
  coin.gameObject().SetActive(false);
  coin.gameObject().SetActive(true);
  EXPECT_TRUE(RunUntilBanked(coin)) << "a coin left marked collected would lie there for good";
  EXPECT_EQ(money(), 1);
}

TEST_F(CoinTest, TenCoinsBankedInOneFrameAddTenAndPlayOneSound) {
  // Frames of 0.1 s: every pause (0 to 0.1 s) ends in the same frame, so the ten flights of
  // 0.5 s start and end together.
  constexpr float kLongFrame = 0.1f;
  world().RunFrame(kLongFrame);  // the coin sound's spacing has passed
  const int soundsBefore = coinSounds();
  std::vector<Coin*> coins;
  for (int i = 0; i < 10; ++i)
    coins.push_back(&Drop(playerPosition() + glm::vec3(0.3f * i, 1.0f, 2.0f)));
  EXPECT_EQ(ObjectPoolingManager::instance->pooledObjects.front().pooledObjectList.size(),
            std::max<size_t>(poolSize, 10))
      << "a full pool grows by one for each further coin";

  gm().CanMove = false;
  int bankedFrames = 0;
  for (int frame = 0; frame < 20; ++frame) {
    const int before = money();
    world().RunFrame(kLongFrame);
    if (money() != before) {
      ++bankedFrames;
      EXPECT_EQ(money() - before, 10);
    }
  }
  EXPECT_EQ(bankedFrames, 1);
  EXPECT_EQ(money(), 10);
  EXPECT_EQ(coinSounds() - soundsBefore, 1);
}

}  // namespace
