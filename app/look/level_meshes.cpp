// The level's meshes: toy-like shapes with vertex colours, sized for cells one unit across.
#include "app/look/level_meshes.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "app/look/mesh_builder.h"
#include "platform/core/object.h"
#include "platform/render/mesh_library.h"

namespace app {
namespace {

// Segments around a round part: a large one (the bin, the body, the head) and a small one (a
// button, a coin); the tiny parts give their own.
constexpr int kRound = 24;
constexpr int kRoundSmall = 16;

constexpr platform::Color kPaperWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr platform::Color kTrayGrey{0.78f, 0.80f, 0.84f, 1.0f};
constexpr platform::Color kSlotDark{0.30f, 0.32f, 0.38f, 1.0f};
constexpr platform::Color kGold{1.0f, 0.80f, 0.22f, 1.0f};
constexpr platform::Color kGoldDeep{0.93f, 0.65f, 0.12f, 1.0f};
constexpr platform::Color kBinGreen{0.30f, 0.74f, 0.42f, 1.0f};
constexpr platform::Color kBinDeep{0.20f, 0.56f, 0.32f, 1.0f};
constexpr platform::Color kSkin{1.0f, 0.86f, 0.70f, 1.0f};
constexpr platform::Color kShirt{0.26f, 0.55f, 0.96f, 1.0f};
constexpr platform::Color kTrousers{0.22f, 0.26f, 0.40f, 1.0f};
constexpr platform::Color kEye{0.12f, 0.12f, 0.16f, 1.0f};
constexpr platform::Color kCheek{1.0f, 0.62f, 0.60f, 1.0f};
constexpr platform::Color kPackOrange{0.98f, 0.55f, 0.20f, 1.0f};
constexpr platform::Color kShopViolet{0.55f, 0.38f, 0.95f, 1.0f};
constexpr platform::Color kShopDeep{0.40f, 0.26f, 0.78f, 1.0f};
constexpr platform::Color kShopLilac{0.82f, 0.74f, 1.0f, 1.0f};
constexpr platform::Color kBombDark{0.20f, 0.21f, 0.28f, 1.0f};
constexpr platform::Color kBombBand{0.46f, 0.49f, 0.60f, 1.0f};
constexpr platform::Color kFuse{0.78f, 0.66f, 0.46f, 1.0f};
constexpr platform::Color kSpark{1.0f, 0.86f, 0.30f, 1.0f};

// The carried and flying sheet: a thin slab lying in the x–z plane, a hair above its origin so
// a sheet on a cell does not cut into the floor.
std::shared_ptr<platform::Mesh> BuildPaper() {
  MeshBuilder b("Paper", 12);
  b.SetColor(kPaperWhite);
  // Sharp: a rounding of a hundredth of a unit is under a pixel, and stacks hold dozens.
  b.AddBox({0.0f, 0.025f, 0.0f}, {0.9f, 0.035f, 0.9f});
  return b.Build();
}

// The still sheet of a painted cell. Its object lies at Euler (90, 0, 0) on the cell, so the
// sheet is built turned back by that rotation: it then lies flat, facing up.
std::shared_ptr<platform::Mesh> BuildPaperFlat() {
  MeshBuilder b("PaperFlat", 12);
  const glm::quat laid = platform::EulerToQuat({90.0f, 0.0f, 0.0f});
  b.SetTransform(glm::mat4_cast(glm::inverse(laid)));
  b.SetColor(kPaperWhite);
  b.AddBox({0.0f, 0.02f, 0.0f}, {0.96f, 0.03f, 0.96f});
  return b.Build();
}

// A chunky printer: a light body with a dark paper slot and a tray on its −z side (toward the
// picture, where sheets come out), and coloured parts on sub-mesh 1 (top cap, side bands, a
// button) that take the colour of material 1. The big rounded edges (body, cap, base) keep
// their steps; the small parts' edges are a step or sharp.
std::shared_ptr<platform::Mesh> BuildPrinter() {
  MeshBuilder b("Printer", 800);
  b.BeginSubMesh();
  b.SetColor(platform::kWhite);
  b.AddRoundedBox({0.0f, 0.62f, 0.0f}, {1.7f, 1.05f, 1.45f}, 0.22f, 4);
  b.SetColor(kSlotDark);
  b.AddRoundedBox({0.0f, 0.98f, -0.70f}, {1.15f, 0.12f, 0.1f}, 0.04f, 1);
  b.SetColor(kTrayGrey);
  b.AddRoundedBox({0.0f, 0.62f, -0.86f}, {1.2f, 0.07f, 0.5f}, 0.03f, 1);
  b.AddRoundedBox({0.0f, 0.14f, 0.0f}, {1.78f, 0.16f, 1.52f}, 0.07f, 2);
  b.SetColor(kPaperWhite);
  b.AddBox({0.0f, 0.68f, -0.9f}, {0.9f, 0.05f, 0.38f});

  b.BeginSubMesh();
  b.SetColor(platform::kWhite);
  b.AddRoundedBox({0.0f, 1.2f, 0.08f}, {1.5f, 0.22f, 1.15f}, 0.1f, 3);
  b.AddRoundedBox({0.87f, 0.6f, 0.0f}, {0.06f, 0.5f, 1.1f}, 0.03f, 1);
  b.AddRoundedBox({-0.87f, 0.6f, 0.0f}, {0.06f, 0.5f, 1.1f}, 0.03f, 1);
  // The button's underside sits in the cap.
  b.AddCylinder({0.52f, 1.34f, 0.42f}, 0.12f, 0.08f, kRoundSmall, true, false);
  return b.Build();
}

// A round bin in recycling green: body, a darker rim and foot, and a light band with three
// darker chevron blocks standing for the recycling arrows. Faces inside another part (the
// body's and the foot's undersides) are left out, and the band is a drum closed inside the
// body rather than a ring with an inner wall.
std::shared_ptr<platform::Mesh> BuildRecycler() {
  MeshBuilder b("Recycler", 650);
  b.SetColor(kBinGreen);
  b.AddCylinder({0.0f, 0.62f, 0.0f}, 0.8f, 1.1f, kRound, false, false);
  b.SetColor(kBinDeep);
  b.AddTube({0.0f, 1.2f, 0.0f}, 0.7f, 0.9f, 0.14f, kRound);
  b.AddCylinder({0.0f, 1.1f, 0.0f}, 0.72f, 0.04f, kRound, true, false);
  b.AddCylinder({0.0f, 0.05f, 0.0f}, 0.84f, 0.1f, kRound, true, false);
  b.SetColor({0.93f, 0.98f, 0.94f, 1.0f});
  b.AddCylinder({0.0f, 0.62f, 0.0f}, 0.815f, 0.34f, kRound);
  b.SetColor(kBinDeep);
  for (int i = 0; i < 3; ++i) {
    const float angle = glm::radians(-90.0f + 120.0f * static_cast<float>(i));
    const glm::vec3 at(std::cos(angle) * 0.82f, 0.62f, std::sin(angle) * 0.82f);
    glm::mat4 place = glm::translate(glm::mat4(1.0f), at);
    place = glm::rotate(place, -angle, glm::vec3(0.0f, 1.0f, 0.0f));
    b.SetTransform(place);
    b.AddPrism({{0.0f, -0.14f}, {0.05f, 0.0f}, {0.0f, 0.14f}, {-0.02f, 0.0f}}, -0.16f, 0.16f);
  }
  return b.Build();
}

// A gold coin standing on its edge, facing ±z, with a raised rim on both faces; centred on its
// origin so it spins in place about y.
std::shared_ptr<platform::Mesh> BuildCoin() {
  MeshBuilder b("Coin", 300);
  b.SetTransform(glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(1.0f, 0.0f, 0.0f)));
  b.SetColor(kGoldDeep);
  b.AddCylinder({0.0f, 0.0f, 0.0f}, 0.3f, 0.07f, kRoundSmall);
  b.SetColor(kGold);
  b.AddTube({0.0f, 0.0f, 0.0f}, 0.23f, 0.3f, 0.1f, kRoundSmall);
  b.AddCylinder({0.0f, 0.0f, 0.0f}, 0.1f, 0.09f, kRoundSmall);
  return b.Build();
}

// The tutorial's arrow: a flat chunky arrow lying on the floor and pointing along +z, starting
// clear of the character standing at its origin.
std::shared_ptr<platform::Mesh> BuildArrow() {
  MeshBuilder b("Arrow", 40);
  b.SetColor(platform::kWhite);
  b.AddPrism({{-0.2f, 0.8f}, {0.2f, 0.8f}, {0.2f, 1.5f}, {-0.2f, 1.5f}}, 0.0f, 0.08f);
  b.AddPrism({{-0.5f, 1.45f}, {0.5f, 1.45f}, {0.0f, 2.15f}}, 0.0f, 0.08f);
  return b.Build();
}

// The upgrade shop's kiosk, open toward the camera (+z) so the character standing on it stays in
// view: a violet floor pad with a lilac rim, and on its far side (−z) a low counter with two
// coins, two posts under a striped awning, and an arched sign with a gold up-arrow badge leaning
// back toward the camera. Built from cylinders and prisms only: rounded boxes cost hundreds of
// triangles each.
std::shared_ptr<platform::Mesh> BuildUpgradeStation() {
  MeshBuilder b("UpgradeStation", 1000);
  const glm::vec3 xAxis(1.0f, 0.0f, 0.0f);
  b.SetColor(kShopLilac);
  b.AddCylinder({0.0f, 0.04f, 0.0f}, 1.05f, 0.08f, kRound, true, false);
  b.SetColor(kShopViolet);
  b.AddCylinder({0.0f, 0.0425f, 0.0f}, 0.86f, 0.085f, kRound, true, false);

  // The counter: a stadium-shaped block with a lighter top, two coins lying on it.
  auto stadium = [](float halfLength, float radius, float z) {
    std::vector<glm::vec2> outline;
    for (int i = 0; i <= 6; ++i) {
      const float a = glm::radians(-90.0f + 30.0f * static_cast<float>(i));
      outline.push_back({halfLength + std::cos(a) * radius, z + std::sin(a) * radius});
    }
    for (int i = 0; i <= 6; ++i) {
      const float a = glm::radians(90.0f + 30.0f * static_cast<float>(i));
      outline.push_back({-halfLength + std::cos(a) * radius, z + std::sin(a) * radius});
    }
    return outline;
  };
  b.SetColor(kShopDeep);
  b.AddPrism(stadium(0.32f, 0.13f, -0.63f), 0.08f, 0.5f);
  b.SetColor(kShopLilac);
  b.AddPrism(stadium(0.34f, 0.16f, -0.62f), 0.5f, 0.58f);
  b.SetColor(kGoldDeep);
  b.AddCylinder({0.22f, 0.605f, -0.6f}, 0.1f, 0.05f, 12, true, false);
  b.SetColor(kGold);
  b.AddCylinder({0.2f, 0.655f, -0.62f}, 0.1f, 0.05f, 12, true, false);

  // The posts, each on a round foot.
  for (float side : {-1.0f, 1.0f}) {
    b.SetColor(kShopLilac);
    b.AddCylinder({side * 0.58f, 0.13f, -0.82f}, 0.11f, 0.1f, 12, true, false);
    b.SetColor(platform::kWhite);
    b.AddCylinder({side * 0.58f, 0.8f, -0.82f}, 0.065f, 1.44f, 12, false, false);
  }

  // The awning: seven stripes sloping down toward the camera, each ending in a round scallop
  // (its back, facing up the slope, away from the camera, is left out).
  glm::mat4 awning = glm::translate(glm::mat4(1.0f), {0.0f, 1.52f, -0.86f});
  awning = glm::rotate(awning, glm::radians(22.0f), xAxis);
  constexpr int kStripes = 7;
  constexpr float kStripe = 0.23f;
  for (int i = 0; i < kStripes; ++i) {
    const float x0 = (static_cast<float>(i) - kStripes * 0.5f) * kStripe;
    const float x1 = x0 + kStripe;
    b.SetColor(i % 2 == 0 ? kShopViolet : kPaperWhite);
    b.SetTransform(awning);
    b.AddPrism({{x0, -0.22f}, {x1, -0.22f}, {x1, 0.22f}, {x0, 0.22f}}, 0.0f, 0.06f);
    glm::mat4 scallop = glm::translate(awning, {(x0 + x1) * 0.5f, 0.03f, 0.22f});
    scallop = glm::rotate(scallop, glm::radians(90.0f), xAxis);
    b.SetTransform(scallop);
    b.AddCylinder({0.0f, 0.0f, 0.0f}, kStripe * 0.5f, 0.06f, 12, true, false);
  }

  // The sign: an arched board standing on the awning, leaning back 35° so the camera sees it
  // nearly square-on. In its frame x runs across, z up the board and −y out of
  // its face, toward the camera.
  glm::mat4 sign = glm::translate(glm::mat4(1.0f), {0.0f, 1.56f, -0.78f});
  sign = glm::rotate(sign, glm::radians(-35.0f), xAxis);
  sign = glm::rotate(sign, glm::radians(-90.0f), xAxis);
  b.SetTransform(sign);
  auto arch = [](float halfWidth, float bottom, float shoulder, float rise) {
    std::vector<glm::vec2> outline{{-halfWidth, bottom}, {halfWidth, bottom}};
    for (int i = 0; i <= 8; ++i) {
      const float a = glm::radians(22.5f * static_cast<float>(i));
      outline.push_back({std::cos(a) * halfWidth, shoulder + std::sin(a) * rise});
    }
    return outline;
  };
  b.SetColor(kShopDeep);
  b.AddPrism(arch(0.46f, 0.0f, 0.16f, 0.22f), 0.0f, 0.08f);
  b.SetColor(kShopViolet);
  b.AddPrism(arch(0.38f, 0.06f, 0.16f, 0.16f), -0.03f, 0.01f);
  b.SetColor(kGold);
  b.AddCylinder({0.0f, -0.05f, 0.22f}, 0.16f, 0.05f, kRoundSmall, false, true);
  b.SetColor(kPaperWhite);
  b.AddPrism({{-0.1f, 0.21f}, {0.1f, 0.21f}, {0.0f, 0.33f}}, -0.1f, -0.06f);
  b.AddPrism({{-0.04f, 0.11f}, {0.04f, 0.11f}, {0.04f, 0.22f}, {-0.04f, 0.22f}}, -0.1f, -0.06f);
  return b.Build();
}

// The character's round body: a shirt with a belt of trousers below it.
std::shared_ptr<platform::Mesh> BuildFigureBody() {
  MeshBuilder b(kFigureBodyMesh, 800);
  b.SetColor(kTrousers);
  b.AddSphere({0.0f, 0.58f, 0.0f}, {0.3f, 0.2f, 0.26f}, kRound, 6);
  b.SetColor(kShirt);
  b.AddSphere({0.0f, 0.8f, 0.0f}, {0.34f, 0.34f, 0.3f}, kRound, 12);
  return b.Build();
}

// The head, facing +z: skin, two eyes with a glint, rosy cheeks and a little tuft on top.
std::shared_ptr<platform::Mesh> BuildFigureHead() {
  MeshBuilder b(kFigureHeadMesh, 1100);
  b.SetColor(kSkin);
  b.AddSphere({0.0f, 0.0f, 0.0f}, {0.3f, 0.28f, 0.28f}, kRound, 12);
  for (float side : {-1.0f, 1.0f}) {
    b.SetColor(kEye);
    b.AddSphere({side * 0.1f, 0.03f, 0.25f}, {0.045f, 0.06f, 0.03f}, 12, 6);
    b.SetColor(kPaperWhite);
    b.AddSphere({side * 0.1f + 0.012f, 0.055f, 0.272f}, glm::vec3(0.013f), 8, 4);
    b.SetColor(kCheek);
    b.AddSphere({side * 0.18f, -0.06f, 0.21f}, {0.05f, 0.03f, 0.02f}, 8, 4);
  }
  b.SetColor(kShirt);
  b.AddSphere({0.0f, 0.27f, -0.02f}, {0.1f, 0.06f, 0.1f}, 12, 6);
  return b.Build();
}

// A limb hanging from its origin (the shoulder or hip), so turning its object about x swings it.
std::shared_ptr<platform::Mesh> BuildLimb(const char* name, float length, float radius,
                                          const platform::Color& top, const platform::Color& end) {
  MeshBuilder b(name, 300);
  b.SetColor(top);
  b.AddCapsule({0.0f, -radius, 0.0f}, {0.0f, -length + radius, 0.0f}, radius, 12);
  b.SetColor(end);
  b.AddSphere({0.0f, -length + radius * 0.6f, radius * 0.4f}, glm::vec3(radius * 1.15f), 12, 6);
  return b.Build();
}

// The little backpack frame on the character's back (−z): a padded board with a shelf that the
// paper stack stands on.
std::shared_ptr<platform::Mesh> BuildFigurePack() {
  MeshBuilder b(kFigurePackMesh, 200);
  b.SetColor(kPackOrange);
  b.AddRoundedBox({0.0f, 0.0f, 0.0f}, {0.46f, 0.5f, 0.12f}, 0.05f, 2);
  b.SetColor({0.86f, 0.42f, 0.14f, 1.0f});
  b.AddRoundedBox({0.0f, -0.25f, -0.2f}, {0.5f, 0.06f, 0.44f}, 0.025f, 1);
  return b.Build();
}

// The paint bomb: a round dark shell resting on its origin with a lighter band round its
// middle, a collar and a short fuse on top, and a bright spark at the fuse's end.
std::shared_ptr<platform::Mesh> BuildPaintBomb() {
  MeshBuilder b("PaintBomb", 650);
  constexpr float kRadius = 0.45f;
  b.SetColor(kBombDark);
  b.AddSphere({0.0f, kRadius, 0.0f}, glm::vec3(kRadius), 20, 10);
  b.SetColor(kBombBand);
  b.AddTube({0.0f, kRadius, 0.0f}, kRadius - 0.06f, kRadius + 0.015f, 0.12f, 20);
  b.SetColor(kSlotDark);
  b.AddCylinder({0.0f, 2.0f * kRadius - 0.01f, 0.0f}, 0.12f, 0.1f, 12, true, false);
  b.SetColor(kFuse);
  b.AddCylinder({0.0f, 2.0f * kRadius + 0.12f, 0.0f}, 0.035f, 0.18f, 8, false, false);
  b.SetColor(kSpark);
  b.AddSphere({0.0f, 2.0f * kRadius + 0.24f, 0.0f}, glm::vec3(0.07f), 8, 4);
  return b.Build();
}

}  // namespace

void RegisterLevelMeshes() {
  platform::MeshLibrary& library = platform::MeshLibrary::Get();
  library.Register("Paper", BuildPaper());
  library.Register("PaperFlat", BuildPaperFlat());
  library.Register("Printer", BuildPrinter());
  library.Register("Recycler", BuildRecycler());
  library.Register("Coin", BuildCoin());
  library.Register("Arrow", BuildArrow());
  library.Register("UpgradeStation", BuildUpgradeStation());
  library.Register(kFigureBodyMesh, BuildFigureBody());
  library.Register(kFigureHeadMesh, BuildFigureHead());
  library.Register(kFigureArmMesh, BuildLimb(kFigureArmMesh, 0.36f, 0.075f, kShirt, kSkin));
  library.Register(kFigureLegMesh, BuildLimb(kFigureLegMesh, 0.4f, 0.09f, kTrousers, kTrousers));
  library.Register(kFigurePackMesh, BuildFigurePack());
  library.Register("PaintBomb", BuildPaintBomb());
}

}  // namespace app
