// Gathering a frame without a GPU: meshes grouped into instanced batches, hidden and inactive
// things left out, sprites by sorting order, canvases in hierarchy order with their tints,
// fills and shadows, raw images splitting the screen's runs, the floor's data texels.
#include "platform/draw/draw_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/core/debug_lines.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_library.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"

namespace platform {
namespace {

// Atlases are made once: drawing them is the slow part of a test.
const AtlasLayout& DrawAtlases() {
  static SpriteAtlas sprites;
  static GlyphAtlas glyphs = [] {
    GlyphAtlas g;
    std::string error;
    if (!GlyphAtlas::DefaultFontPath().empty()) g.Load(GlyphAtlas::DefaultFontPath(), error);
    return g;
  }();
  static AtlasLayout layout = AtlasLayout::Stack(sprites, glyphs);
  return layout;
}

std::shared_ptr<Mesh> TwoPartMesh() {
  auto mesh = std::make_shared<Mesh>();
  mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  mesh->triangles = {0, 1, 2, 1, 3, 2};
  mesh->subMeshStarts = {0, 3};
  return mesh;
}

struct Bounds2 {
  glm::vec2 min{1e9f};
  glm::vec2 max{-1e9f};
};

Bounds2 Extent(const std::vector<QuadVertex>& vertices, size_t first, size_t count) {
  Bounds2 b;
  for (size_t i = first; i < first + count; ++i) {
    b.min = glm::min(b.min, glm::vec2(vertices[i].position));
    b.max = glm::max(b.max, glm::vec2(vertices[i].position));
  }
  return b;
}

class DrawListTest : public ::testing::Test {
 protected:
  MeshRenderer& AddRenderer(const std::string& name, std::shared_ptr<const Mesh> mesh,
                            const std::string& meshName = "") {
    MeshRenderer& r = world.CreateObject(name).AddComponent<MeshRenderer>();
    r.mesh = std::move(mesh);
    r.meshName = meshName;
    return r;
  }
  // A screen-space canvas of 720 x 1280 pixels.
  GameObject& ScreenCanvas(int sortingOrder = 0) {
    GameObject& go = world.CreateObject("Canvas");
    go.AddComponent<Canvas>().sortingOrder = sortingOrder;
    go.AddComponent<CanvasScaler>().Apply({720, 1280});
    return go;
  }
  // A rectangle of `size` centred at `at` (pixels from the canvas centre).
  GameObject& Element(GameObject& parent, glm::vec2 at, glm::vec2 size, const char* name = "e") {
    GameObject& go = world.CreateObject(name, &parent.transform());
    RectTransform& rect = go.AddComponent<RectTransform>();
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition(at);
    return go;
  }
  void Build() { list.Build(world, nullptr, DrawAtlases()); }

  World world;
  DrawList list;
};

TEST_F(DrawListTest, GroupsInstancesByMeshSubMeshAndShader) {
  auto cube = std::make_shared<Mesh>(*DrawList::BuiltIn("Cube"));
  auto parts = TwoPartMesh();
  for (int i = 0; i < 3; ++i) AddRenderer("cube", cube).material().color = Color(0.1f * i, 0, 0, 1);
  AddRenderer("unlit cube", cube).material().shader = "Unlit";
  MeshRenderer& twoParts = AddRenderer("parts", parts);
  twoParts.materials = {Material{"Standard", {1, 0, 0, 1}}, Material{"Standard", {0, 0, 1, 1}}};
  Build();

  const auto batches = list.meshBatches();
  ASSERT_EQ(batches.size(), 4u);
  EXPECT_EQ(batches[0]->mesh, cube);
  EXPECT_EQ(batches[0]->shader, "Standard");
  ASSERT_EQ(batches[0]->instances.size(), 3u);
  EXPECT_FLOAT_EQ(batches[0]->instances[2].color.r, 0.2f);
  EXPECT_EQ(batches[1]->shader, "Unlit");
  EXPECT_EQ(batches[2]->subMesh, 0);
  EXPECT_EQ(batches[3]->subMesh, 1);
  EXPECT_EQ(batches[2]->instances[0].color, Color(1, 0, 0, 1));  // material i colours part i
  EXPECT_EQ(batches[3]->instances[0].color, Color(0, 0, 1, 1));

  // Next frame: the same batches, refilled rather than added to.
  Build();
  EXPECT_EQ(list.meshBatches()[0]->instances.size(), 3u);
}

TEST_F(DrawListTest, LetsGoOfMeshesNoLongerDrawn) {
  auto mesh = TwoPartMesh();
  MeshRenderer& renderer = AddRenderer("once", mesh);
  Build();
  EXPECT_GT(mesh.use_count(), 2);
  renderer.mesh = nullptr;  // now the built-in cube
  Build();
  Build();
  EXPECT_EQ(mesh.use_count(), 1);
  ASSERT_EQ(list.meshBatches().size(), 1u);
  EXPECT_EQ(list.meshBatches()[0]->mesh, DrawList::BuiltIn("Cube"));
}

TEST_F(DrawListTest, LeavesOutHiddenRenderersAndInactiveObjects) {
  auto cube = DrawList::BuiltIn("Cube");
  AddRenderer("shown", cube);
  AddRenderer("hidden", cube).SetEnabled(false);
  GameObject& parent = world.CreateObject("parent");
  world.CreateObject("child", &parent.transform()).AddComponent<MeshRenderer>().mesh = cube;
  parent.SetActive(false);
  world.CreateObject("sprite", nullptr, false).AddComponent<SpriteRenderer>();
  Build();
  ASSERT_EQ(list.meshBatches().size(), 1u);
  EXPECT_EQ(list.meshBatches()[0]->instances.size(), 1u);
  EXPECT_TRUE(list.groundUnder().empty());
  EXPECT_TRUE(list.groundOver().empty());
}

TEST_F(DrawListTest, ResolvesMeshesByNameWithACubeWhenNothingIsFound) {
  auto registered = std::make_shared<Mesh>(*DrawList::BuiltIn("Quad"));
  MeshLibrary::Get().Register("DrawListTestShape", registered);
  MeshRenderer& byName = AddRenderer("named", nullptr, "DrawListTestShape");
  MeshRenderer& unknown = AddRenderer("unknown", nullptr, "NoSuchMeshAnywhere");
  MeshRenderer& none = AddRenderer("none", nullptr);
  EXPECT_EQ(DrawList::Resolve(byName), registered);
  EXPECT_EQ(DrawList::Resolve(unknown), DrawList::BuiltIn("Cube"));
  EXPECT_EQ(DrawList::Resolve(none), DrawList::BuiltIn("Cube"));
  EXPECT_EQ(DrawList::BuiltIn("Cube")->vertices.size(), 24u);
}

TEST_F(DrawListTest, SpritesLieFlatSortedByOrderAndSplitAroundTheFloor) {
  auto sprite = [&](const char* name, int order, glm::vec3 at, glm::vec2 size) {
    GameObject& go = world.CreateObject(name);
    go.transform().SetPosition(at);
    SpriteRenderer& s = go.AddComponent<SpriteRenderer>();
    s.sortingOrder = order;
    s.size = size;
    s.color = Color(float(order + 20) / 40.0f, 0, 0, 1);
    return &s;
  };
  sprite("shadow b", 5, {0, 0.01f, 0}, {1, 1});
  sprite("floor", -10, {0, 0, 0}, {40, 20});
  sprite("shadow a", 0, {3, 0.01f, 2}, {2, 1});
  Build();
  ASSERT_EQ(list.groundUnder().size(), 6u);
  ASSERT_EQ(list.groundOver().size(), 12u);
  // The floor spans x and z by its size and lies at y = 0.
  float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
  for (const QuadVertex& v : list.groundUnder()) {
    EXPECT_FLOAT_EQ(v.position.y, 0.0f);
    minX = std::min(minX, v.position.x), maxX = std::max(maxX, v.position.x);
    minZ = std::min(minZ, v.position.z), maxZ = std::max(maxZ, v.position.z);
  }
  EXPECT_FLOAT_EQ(maxX - minX, 40.0f);
  EXPECT_FLOAT_EQ(maxZ - minZ, 20.0f);
  // Order 0 before order 5, whatever their creation order.
  EXPECT_FLOAT_EQ(list.groundOver()[0].color.r, 20.0f / 40.0f);
  EXPECT_FLOAT_EQ(list.groundOver()[6].color.r, 25.0f / 40.0f);
  EXPECT_NEAR(list.groundOver()[0].position.x, 2.0f, 1e-4f);
}

// A plain opaque ground sprite that fills the camera's whole view hides the ground sprites under
// it: they are not drawn, and it is given as the colour the frame starts from instead of being
// drawn itself. A sprite that falls short of that keeps what is under it.
TEST_F(DrawListTest, GroundSpritesUnderOneThatFillsTheViewAreLeftOut) {
  GameObject& eye = world.CreateObject("Camera");
  eye.transform().SetPosition({0, 20, 0});
  Camera& camera = eye.AddComponent<Camera>();
  auto sprite = [&](const char* name, int order, float red, glm::vec2 size) -> SpriteRenderer& {
    SpriteRenderer& s = world.CreateObject(name).AddComponent<SpriteRenderer>();
    s.sortingOrder = order;
    s.size = size;
    s.color = Color(red, 0, 0, 1);
    return s;
  };
  SpriteRenderer& sea = sprite("sea", -40, 0.1f, {6000, 6000});
  sprite("island", -30, 0.2f, {5, 5});
  SpriteRenderer& ground = sprite("ground", -20, 0.3f, {400, 400});
  sprite("field", -10, 0.4f, {10, 10});
  sprite("shadow", 5, 0.5f, {1, 1});
  // The reds drawn under the floor.
  auto under = [&] {
    std::vector<float> reds;
    for (const QuadVertex& v : list.groundUnder())
      if (std::find(reds.begin(), reds.end(), v.color.r) == reds.end()) reds.push_back(v.color.r);
    return reds;
  };
  const std::vector<float> everything{0.1f, 0.2f, 0.3f, 0.4f};
  const std::vector<float> allButTheSea{0.2f, 0.3f, 0.4f};
  const struct {
    const char* what;
    std::function<void()> change;
    std::vector<float> drawn;
    const SpriteRenderer* fill;  // the sprite the frame starts from, or none
  } cases[] = {
      {"the ground fills the view", [] {}, {0.4f}, &ground},
      {"the ground is see-through", [&] { ground.color.a = 0.9f; }, allButTheSea, &sea},
      {"the ground has a shape", [&] { ground.sprite = "Circle"; }, allButTheSea, &sea},
      {"the view reaches past the ground", [&] { ground.size = glm::vec2(20.0f); }, allButTheSea,
       &sea},
      {"the ground is scaled to nothing",
       [&] { ground.transform().SetLocalScale(glm::vec3(0.0f)); }, allButTheSea, &sea},
      {"the camera looks at the horizon", [&] { eye.transform().SetEulerAngles(glm::vec3(0.0f)); },
       everything, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ground.color.a = 1.0f;
    ground.sprite.clear();
    ground.size = {400, 400};
    ground.transform().SetLocalScale(glm::vec3(1.0f));
    eye.transform().SetEulerAngles({90, 0, 0});  // straight down
    c.change();
    list.Build(world, &camera, DrawAtlases());
    EXPECT_EQ(under(), c.drawn);
    EXPECT_EQ(list.groundFill().has_value(), c.fill != nullptr);
    if (c.fill && list.groundFill()) EXPECT_EQ(*list.groundFill(), c.fill->color);
    EXPECT_EQ(list.groundOver().size(), 6u) << "the shadow is drawn in any case";
  }
  Build();  // no camera: nothing is known hidden
  EXPECT_EQ(under(), everything);
  EXPECT_FALSE(list.groundFill().has_value());
}

TEST_F(DrawListTest, WorldSpritesStretchWholeButKeepRoundEnds) {
  GameObject& panel = world.CreateObject("panel");
  panel.AddComponent<SpriteRenderer>().sprite = "Panel";  // a corner of 28 units would swallow it
  panel.GetComponent<SpriteRenderer>()->size = {2, 1};
  GameObject& pill = world.CreateObject("pill");
  pill.AddComponent<SpriteRenderer>().sprite = "Pill";
  pill.GetComponent<SpriteRenderer>()->size = {3, 1};
  Build();
  EXPECT_EQ(list.groundOver().size(), 6u + 6u * 6u);
}

TEST_F(DrawListTest, CanvasesDrawInSortingThenHierarchyOrderSkippingInactiveParts) {
  GameObject& top = ScreenCanvas(5);
  GameObject& bottom = ScreenCanvas(0);
  Element(top, {0, 0}, {10, 10}).AddComponent<UIImage>().color = Color(0.9f, 0, 0, 1);
  GameObject& panel = Element(bottom, {0, 0}, {100, 100});
  panel.AddComponent<UIImage>().color = Color(0.1f, 0, 0, 1);
  Element(panel, {0, 0}, {20, 20}).AddComponent<UIImage>().color = Color(0.2f, 0, 0, 1);
  Element(bottom, {0, 0}, {20, 20}).AddComponent<UIImage>().color = Color(0.3f, 0, 0, 1);
  GameObject& off = Element(bottom, {0, 0}, {20, 20});
  off.AddComponent<UIImage>().color = Color(0.5f, 0, 0, 1);
  off.SetActive(false);
  Element(bottom, {0, 0}, {20, 20}).AddComponent<UIImage>().SetEnabled(false);
  Build();

  std::vector<float> order;
  for (size_t i = 0; i < list.screen().size(); i += 6) order.push_back(list.screen()[i].color.r);
  EXPECT_EQ(order, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.9f}));
  ASSERT_EQ(list.screenRuns().size(), 1u);  // one draw for all of it
  EXPECT_EQ(list.screenRuns()[0].count, list.screen().size());
  // Screen-space positions are render-target pixels: a 100 x 100 panel in the middle.
  const Bounds2 b = Extent(list.screen(), 0, 6);
  EXPECT_NEAR(b.min.x, 310.0f, 1e-3f);
  EXPECT_NEAR(b.max.y, 690.0f, 1e-3f);
}

struct TintCase {
  const char* name;
  bool interactable;
  bool pressed;
  float groupAlpha;
  Color expected;
};

TEST_F(DrawListTest, ButtonStatesAndGroupAlphasTintImages) {
  const TintCase cases[] = {
      {"normal", true, false, 1.0f, {0.5f, 1.0f, 1.0f, 1.0f}},
      {"pressed", true, true, 1.0f, {0.5f * 0.82f, 0.82f, 0.82f, 1.0f}},
      {"disabled", false, true, 1.0f, {0.5f * 0.78f, 0.78f, 0.78f, 0.5f}},
      {"faded", true, false, 0.5f, {0.5f, 1.0f, 1.0f, 0.25f}},  // two groups of 0.5 and 0.5
  };
  for (const TintCase& c : cases) {
    SCOPED_TRACE(c.name);
    World local;
    GameObject& canvas = local.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<CanvasScaler>().Apply({720, 1280});
    GameObject& group = local.CreateObject("group", &canvas.transform());
    group.AddComponent<RectTransform>();
    group.AddComponent<CanvasGroup>().alpha = c.groupAlpha;
    GameObject& buttonObject = local.CreateObject("button", &group.transform());
    buttonObject.AddComponent<RectTransform>();
    if (c.groupAlpha < 1.0f) buttonObject.AddComponent<CanvasGroup>().alpha = c.groupAlpha;
    buttonObject.AddComponent<UIImage>().color = Color(0.5f, 1, 1, 1);
    UIButton& button = buttonObject.AddComponent<UIButton>();
    button.interactable = c.interactable;
    button.pressed = c.pressed;
    DrawList local_list;
    local_list.Build(local, nullptr, DrawAtlases());
    ASSERT_EQ(local_list.screen().size(), 6u);
    const Color got = local_list.screen()[0].color;
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], c.expected[k], 1e-5f) << k;
  }
}

TEST_F(DrawListTest, HorizontalFillCutsFromTheRightAndRadialFillSweepsClockwiseFromTheTop) {
  GameObject& canvas = ScreenCanvas();
  UIImage& bar = Element(canvas, {0, 0}, {200, 20}).AddComponent<UIImage>();
  bar.fillMethod = UIImage::FillMethod::Horizontal;
  bar.fillAmount = 0.25f;
  Build();
  Bounds2 b = Extent(list.screen(), 0, list.screen().size());
  EXPECT_NEAR(b.min.x, 260.0f, 1e-3f);
  EXPECT_NEAR(b.max.x, 310.0f, 1e-3f);

  bar.fillMethod = UIImage::FillMethod::Radial360;
  struct RadialCase {
    float amount;
    bool clockwise;
    glm::vec2 min, max;  // extent around the centre (360, 640), half size (100, 10)
  };
  const RadialCase cases[] = {
      {0.25f, true, {360, 640}, {460, 650}},   // the top-right quarter
      {0.25f, false, {260, 640}, {360, 650}},  // the top-left quarter
      {0.5f, true, {360, 630}, {460, 650}},    // the right half
      {1.0f, true, {260, 630}, {460, 650}},
  };
  for (const RadialCase& c : cases) {
    bar.fillAmount = c.amount;
    bar.fillClockwise = c.clockwise;
    Build();
    b = Extent(list.screen(), 0, list.screen().size());
    SCOPED_TRACE(c.amount);
    EXPECT_NEAR(b.min.x, c.min.x, 1e-2f);
    EXPECT_NEAR(b.min.y, c.min.y, 1e-2f);
    EXPECT_NEAR(b.max.x, c.max.x, 1e-2f);
    EXPECT_NEAR(b.max.y, c.max.y, 1e-2f);
  }
  bar.fillAmount = 0.0f;
  Build();
  EXPECT_TRUE(list.screen().empty());
}

TEST_F(DrawListTest, PanelsKeepTheirCornerSizeAtAnySize) {
  GameObject& canvas = ScreenCanvas();
  Element(canvas, {0, 0}, {300, 100}).AddComponent<UIImage>().sprite = "Panel";
  Element(canvas, {0, 300}, {300, 60}).AddComponent<UIImage>().sprite = "Pill";
  Build();
  // Nine slices for the panel; six for the pill, whose middle row has no height.
  ASSERT_EQ(list.screen().size(), 9u * 6u + 6u * 6u);
  const float border = DrawAtlases().sprites->Find("Panel").borderUnits;
  // The panel's first slice is its bottom-left corner, a square of the border.
  const Bounds2 corner = Extent(list.screen(), 0, 6);
  EXPECT_NEAR(corner.max.x - corner.min.x, border, 1e-3f);
  EXPECT_NEAR(corner.max.y - corner.min.y, border, 1e-3f);
  // The pill's corner is half its height: its ends are round.
  const Bounds2 pillCorner = Extent(list.screen(), 54, 6);
  EXPECT_NEAR(pillCorner.max.x - pillCorner.min.x, 30.0f, 1e-3f);
}

TEST_F(DrawListTest, ShadowsDrawFirstOffsetAndRawImagesGetARunOfTheirOwn) {
  GameObject& canvas = ScreenCanvas();
  GameObject& shadowed = Element(canvas, {0, 0}, {50, 50});
  shadowed.AddComponent<UIImage>().color = Color(1, 1, 1, 0.8f);
  UIShadow& shadow = shadowed.AddComponent<UIShadow>();
  shadow.distance = {4, -6};
  auto picture = std::make_shared<Texture>(4, 2);
  Element(canvas, {0, 100}, {64, 64}).AddComponent<UIRawImage>().texture = picture;
  Element(canvas, {0, 200}, {10, 10}).AddComponent<UIImage>();
  Element(canvas, {0, 300}, {64, 64}).AddComponent<UIRawImage>();  // no picture: nothing
  // An empty picture draws nothing either.
  Element(canvas, {0, 400}, {64, 64}).AddComponent<UIRawImage>().texture =
      std::make_shared<Texture>();
  Build();

  ASSERT_EQ(list.screen().size(), 4u * 6u);
  const Bounds2 shade = Extent(list.screen(), 0, 6), image = Extent(list.screen(), 6, 6);
  EXPECT_NEAR(shade.min.x - image.min.x, 4.0f, 1e-3f);
  EXPECT_NEAR(shade.min.y - image.min.y, -6.0f, 1e-3f);
  EXPECT_NEAR(list.screen()[0].color.a, 0.5f * 0.8f, 1e-5f);
  EXPECT_FLOAT_EQ(list.screen()[0].color.r, 0.0f);

  const auto& runs = list.screenRuns();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].texture, nullptr);
  EXPECT_EQ(runs[0].count, 12u);
  EXPECT_EQ(runs[1].texture, picture);
  EXPECT_EQ(runs[1].first, 12u);
  EXPECT_EQ(runs[1].count, 6u);
  EXPECT_EQ(runs[2].texture, nullptr);
  EXPECT_EQ(runs[2].first + runs[2].count, list.screen().size());
}

// One look drawn once per stamp: moved to the stamp's point, its turning part turned, its
// tinted image in the stamp's tint, and the marked-only or unmarked-only part for each stamp.
TEST_F(DrawListTest, StampsDrawOneLookOncePerStampWithItsPlaceTurnTintAndMark) {
  GameObject& canvas = ScreenCanvas();
  GameObject& layer = Element(canvas, {0, 0}, {0, 0}, "layer");
  GameObject& look = Element(layer, {0, 0}, {0, 0}, "look");
  look.SetActive(false);  // drawn only through the stamps
  GameObject& turning = Element(look, {0, 0}, {0, 0}, "turning");
  Element(turning, {0, 30}, {10, 10}, "pointer").AddComponent<UIImage>().color =
      Color(0.1f, 0, 0, 1);
  UIImage& badge = Element(look, {0, 0}, {20, 20}, "badge").AddComponent<UIImage>();
  badge.color = Color(0.2f, 0, 0, 1);
  GameObject& plain = Element(look, {0, 0}, {8, 8}, "plain");
  plain.AddComponent<UIImage>().color = Color(0.3f, 0, 0, 1);
  GameObject& mark = Element(look, {0, 0}, {6, 6}, "mark");
  mark.AddComponent<UIImage>().color = Color(0.4f, 0, 0, 1);
  mark.SetActive(false);
  UIStamps& stamps = layer.AddComponent<UIStamps>();
  stamps.look = look;
  stamps.turning = turning;
  stamps.tinted = badge;
  stamps.markedOnly = mark;
  stamps.unmarkedOnly = plain;

  Build();
  EXPECT_TRUE(list.screen().empty());  // no stamps: nothing, and never the look itself

  const Color red(0.9f, 0, 0, 1), blue(0, 0, 0.9f, 1);
  stamps.stamps = {{{100, 100}, {0, 1}, red, false}, {{300, 300}, {1, 0}, blue, true}};
  Build();
  ASSERT_EQ(list.screen().size(), 6u * 6u);
  struct Drawn {
    glm::vec2 centre;
    Color color;
  };
  const Drawn expected[] = {
      {{70, 100}, Color(0.1f, 0, 0, 1)},  // a quarter turn left carries the pointer from up to left
      {{100, 100}, red},
      {{100, 100}, Color(0.3f, 0, 0, 1)},
      {{300, 330}, Color(0.1f, 0, 0, 1)},
      {{300, 300}, blue},
      {{300, 300}, Color(0.4f, 0, 0, 1)},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const Bounds2 b = Extent(list.screen(), i * 6, 6);
    EXPECT_NEAR((b.min.x + b.max.x) * 0.5f, expected[i].centre.x, 1e-3f);
    EXPECT_NEAR((b.min.y + b.max.y) * 0.5f, expected[i].centre.y, 1e-3f);
    EXPECT_EQ(list.screen()[i * 6].color, expected[i].color);
  }
}

// A stamp draws exactly what a copy of the look would draw placed there: the copy's root
// moved to the stamp's point, its turning part turned, its tinted image recoloured, every
// vertex, texture coordinate and colour alike (shadows and nested offsets included).
TEST_F(DrawListTest, AStampDrawsWhatAPlacedCopyOfTheLookWould) {
  struct Look {
    GameObject* root;
    GameObject* turning;
    UIImage* tinted;
  };
  auto build = [&](GameObject& parent) {
    GameObject& root = Element(parent, {0, 0}, {0, 0}, "look");
    GameObject& body = Element(root, {3, -2}, {40, 40}, "body");
    GameObject& turning = Element(body, {0, 0}, {0, 0}, "turning");
    GameObject& pointer = Element(turning, {0, 28}, {16, 16}, "pointer");
    pointer.AddComponent<UIImage>().sprite = "Arrow";
    pointer.AddComponent<UIShadow>().distance = {1, -3};
    GameObject& badge = Element(body, {0, 0}, {40, 40}, "badge");
    UIImage& tinted = badge.AddComponent<UIImage>();
    tinted.sprite = "Circle";
    tinted.color = Color(0.2f, 0.3f, 0.4f, 1.0f);
    badge.AddComponent<UIShadow>();
    Element(body, {0, 0}, {30, 30}, "ring").AddComponent<UIImage>().sprite = "Ring";
    return Look{&root, &turning, &tinted};
  };
  const glm::vec2 at{123.0f, 456.0f};
  const float degrees = 37.0f;
  const Color tint(0.9f, 0.5f, 0.1f, 1.0f);

  GameObject& copyCanvas = ScreenCanvas();
  const Look copy = build(copyCanvas);
  copy.root->transform().SetPosition({at, 0.0f});
  copy.turning->transform().SetEulerAngles({0.0f, 0.0f, degrees});
  copy.tinted->color = tint;
  Build();
  const std::vector<QuadVertex> copied = list.screen();
  copyCanvas.SetActive(false);

  GameObject& canvas = ScreenCanvas();
  GameObject& layer = Element(canvas, {0, 0}, {0, 0}, "layer");
  const Look look = build(layer);
  look.root->SetActive(false);
  UIStamps& stamps = layer.AddComponent<UIStamps>();
  stamps.look = *look.root;
  stamps.turning = *look.turning;
  stamps.tinted = *look.tinted;
  const float radians = glm::radians(degrees);
  stamps.source = [&](std::vector<UIStamps::Stamp>& out) {
    out.push_back({at, {std::cos(radians), std::sin(radians)}, tint, false});
  };
  Build();

  ASSERT_FALSE(copied.empty());
  ASSERT_EQ(list.screen().size(), copied.size());
  for (size_t i = 0; i < copied.size(); ++i) {
    SCOPED_TRACE(i);
    const QuadVertex &a = list.screen()[i], &b = copied[i];
    EXPECT_NEAR(a.position.x, b.position.x, 1e-3f);
    EXPECT_NEAR(a.position.y, b.position.y, 1e-3f);
    EXPECT_NEAR(glm::length(a.uv - b.uv), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::length(a.color - b.color), 0.0f, 1e-6f);
  }
}

// A raw image spans its texture whole, row 0 at the bottom; previews of one texture side by side
// share a draw; the list holds a texture only while something still shows it.
TEST_F(DrawListTest, RawImagesMapTheirTextureUprightAndLetGoOfItWhenNoLongerShown) {
  GameObject& canvas = ScreenCanvas();
  auto shared = std::make_shared<Texture>(2, 2);
  auto other = std::make_shared<Texture>(2, 2);
  GameObject& first = Element(canvas, {-100, 0}, {64, 32});
  first.AddComponent<UIRawImage>().texture = shared;
  Element(canvas, {0, 0}, {64, 32}).AddComponent<UIRawImage>().texture = shared;
  UIRawImage& third = Element(canvas, {100, 0}, {64, 32}).AddComponent<UIRawImage>();
  third.texture = other;
  Build();

  ASSERT_EQ(list.screen().size(), 18u);
  for (size_t quad = 0; quad < 18; quad += 6) {
    // The bottom-left corner samples (0, 0), the top-right (1, 1).
    const Bounds2 b = Extent(list.screen(), quad, 6);
    for (size_t i = quad; i < quad + 6; ++i) {
      const QuadVertex& v = list.screen()[i];
      EXPECT_EQ(v.uv, (glm::vec2(v.position) - b.min) / (b.max - b.min)) << i;
    }
  }
  const auto& runs = list.screenRuns();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].texture, shared);
  EXPECT_EQ(runs[0].count, 12u);
  EXPECT_EQ(runs[1].texture, other);

  // Given up by its owners, a texture lives on in the list only until the next gathering.
  std::weak_ptr<const Texture> watched = other;
  other.reset();
  third.texture.reset();
  EXPECT_FALSE(watched.expired());
  Build();
  EXPECT_TRUE(watched.expired());
  ASSERT_EQ(list.screenRuns().size(), 1u);

  // Hidden, a preview is not drawn and not held.
  std::weak_ptr<const Texture> hidden = shared;
  first.SetActive(false);
  Build();
  EXPECT_EQ(list.screenRuns()[0].count, 6u);
  shared.reset();
  EXPECT_FALSE(hidden.expired());  // the second preview still shows it
}

TEST_F(DrawListTest, TextIsLaidOutInItsRectangleAndWorldCanvasesJoinTheOverlay) {
  if (!DrawAtlases().glyphs->Loaded()) GTEST_SKIP() << "no font package installed";
  GameObject& canvas = ScreenCanvas();
  UIText& text = Element(canvas, {0, 0}, {400, 100}).AddComponent<UIText>();
  text.text = "12\n3";
  text.fontSize = 50;
  text.align = UIText::Align::Left;
  Build();
  ASSERT_EQ(list.screen().size(), 3u * 6u);
  for (const QuadVertex& v : list.screen()) EXPECT_EQ(v.kind, float(QuadVertex::kText));
  EXPECT_NEAR(Extent(list.screen(), 0, 6).min.x, 160.0f, 8.0f);  // the left edge, give or take
  EXPECT_GT(Extent(list.screen(), 0, 6).min.y, Extent(list.screen(), 12, 6).max.y - 20.0f);

  // A world-space canvas scaled to 0.01 world units per interface unit, lying in the world.
  GameObject& world3d = world.CreateObject("Printer UI");
  world3d.AddComponent<Canvas>().mode = Canvas::Mode::WorldSpace;
  world3d.AddComponent<RectTransform>().SetSizeDelta({200, 200});
  world3d.transform().SetPosition({5, 2, 3});
  world3d.transform().SetLocalScale(glm::vec3(0.01f));
  world3d.AddComponent<UIImage>().sprite = "Circle";
  Build();
  ASSERT_EQ(list.overlay().size(), 6u);
  ASSERT_EQ(list.overlayRuns().size(), 1u);
  const Bounds2 b = Extent(list.overlay(), 0, 6);
  EXPECT_NEAR(b.min.x, 4.0f, 1e-4f);
  EXPECT_NEAR(b.max.y, 3.0f, 1e-4f);
  EXPECT_FLOAT_EQ(list.overlay()[0].position.z, 3.0f);

  // A preview picture on a world-space canvas (a map block) draws with its own texture.
  GameObject& preview = world.CreateObject("preview", &world3d.transform());
  preview.AddComponent<RectTransform>().SetSizeDelta({100, 100});
  auto grey = std::make_shared<Texture>(3, 3);
  preview.AddComponent<UIRawImage>().texture = grey;
  Build();
  ASSERT_EQ(list.overlayRuns().size(), 2u);
  EXPECT_EQ(list.overlayRuns()[1].texture, grey);
  EXPECT_EQ(list.overlayRuns()[1].first, 6u);
  EXPECT_EQ(list.overlayRuns()[1].count, 6u);
}

TEST_F(DrawListTest, WorldCanvasesDrawFarthestFirstWithinTheirSortingOrder) {
  GameObject& cameraObject = world.CreateObject("Main Camera");
  cameraObject.transform().SetPosition({0, 0, -10});  // looking along +z
  Camera& camera = cameraObject.AddComponent<Camera>();
  auto canvas = [&](float z, int order, float shade) {
    GameObject& go = world.CreateObject("world canvas");
    go.AddComponent<Canvas>().mode = Canvas::Mode::WorldSpace;
    go.GetComponent<Canvas>()->sortingOrder = order;
    go.AddComponent<RectTransform>().SetSizeDelta({1, 1});
    go.transform().SetPosition({0, 0, z});
    go.AddComponent<UIImage>().color = Color(shade, 0, 0, 1);
  };
  canvas(2.0f, 0, 0.2f);  // near
  canvas(8.0f, 0, 0.8f);  // far
  canvas(1.0f, 1, 0.9f);  // nearest, but sorted above the others
  canvas(5.0f, 0, 0.5f);
  list.Build(world, &camera, DrawAtlases());
  std::vector<float> order;
  for (size_t i = 0; i < list.overlay().size(); i += 6) order.push_back(list.overlay()[i].color.r);
  EXPECT_EQ(order, (std::vector<float>{0.8f, 0.5f, 0.2f, 0.9f}));
}

TEST_F(DrawListTest, LabelsFaceTheCameraCentredOnTheirObject) {
  if (!DrawAtlases().glyphs->Loaded()) GTEST_SKIP() << "no font package installed";
  GameObject& cameraObject = world.CreateObject("Main Camera");
  cameraObject.SetTag("MainCamera");
  cameraObject.transform().SetEulerAngles({90, 0, 0});  // looking straight down
  Camera& camera = cameraObject.AddComponent<Camera>();
  GameObject& labelObject = world.CreateObject("label");
  labelObject.transform().SetPosition({2, 1, -3});
  TextLabel& label = labelObject.AddComponent<TextLabel>();
  label.text = "88";
  label.fontSize = 2.0f;
  list.Build(world, &camera, DrawAtlases());
  ASSERT_EQ(list.overlay().size(), 12u);
  glm::vec3 lo(1e9f), hi(-1e9f);
  for (const QuadVertex& v : list.overlay()) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
    EXPECT_EQ(v.kind, float(QuadVertex::kOutlinedText));
  }
  EXPECT_NEAR(lo.y, 1.0f, 1e-4f);  // in the plane facing the camera, through the object
  EXPECT_NEAR(hi.y, 1.0f, 1e-4f);
  EXPECT_NEAR((lo.x + hi.x) * 0.5f, 2.0f, 0.15f);
  EXPECT_NEAR((lo.z + hi.z) * 0.5f, -3.0f, 0.3f);
  EXPECT_LT(hi.z - lo.z, 2.0f * 1.1f);  // about a line high
}

TEST_F(DrawListTest, OutlinesTakeEveryEnabledRendererBelowThem) {
  GameObject& root = world.CreateObject("highlighted");
  root.AddComponent<MeshRenderer>();
  world.CreateObject("part", &root.transform()).AddComponent<MeshRenderer>();
  world.CreateObject("hidden part", &root.transform())
      .AddComponent<MeshRenderer>()
      .SetEnabled(false);
  Outline& outline = root.AddComponent<Outline>();
  outline.width = 6.0f;
  Build();
  ASSERT_EQ(list.outlines().size(), 2u);
  EXPECT_FLOAT_EQ(list.outlines()[0].width, 6.0f);
  outline.SetEnabled(false);
  Build();
  EXPECT_TRUE(list.outlines().empty());
}

TEST_F(DrawListTest, FloorTexelsCarryTintPaperPresenceAndNumber) {
  GameObject& go = world.CreateObject("floor");
  CellFloor& floor = go.AddComponent<CellFloor>();
  floor.Resize(3, 2);
  CellFloor::Cell cell;
  cell.present = true;
  cell.tint = {255, 0, 0, 255};
  cell.number = 300;
  floor.SetCell(2, 1, cell);
  floor.SetPaper(0, 1, true, {0, 0, 1, 1});
  Build();
  ASSERT_EQ(list.floors().size(), 1u);
  EXPECT_EQ(list.floors()[0].floor, &floor);

  FloorTexels texels;
  PackFloorRows(floor, 1, 1, texels);  // the second row only
  ASSERT_EQ(texels.info.size(), 3u);
  EXPECT_EQ(texels.info[2].r, 255);                           // present
  EXPECT_EQ(texels.info[2].g + 256 * texels.info[2].b, 301);  // number + 1
  EXPECT_EQ(texels.tint[2], (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(texels.info[1].r, 0);  // a hole
  EXPECT_EQ(texels.info[1].g, 0);  // no number
  EXPECT_EQ(texels.paper[0], (Rgba8{0, 0, 255, 255}));
  EXPECT_EQ(texels.info[0].a, 255);  // the sheet, in the info too
  EXPECT_EQ(texels.paper[2].a, 0);   // no sheet
  EXPECT_EQ(texels.info[2].a, 0);
  PackFloorRows(floor, 0, 5, texels);  // clamped to the rows there are
  EXPECT_EQ(texels.info.size(), 6u);
}

TEST_F(DrawListTest, FloorUploadsOnlyTheRowsThatChanged) {
  CellFloor& floor = world.CreateObject("floor").AddComponent<CellFloor>();
  floor.Resize(4, 10);
  int first = -1, last = -1;
  ASSERT_TRUE(FloorRowsToUpload(floor, /*fresh=*/true, 0, first, last));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 9);
  unsigned long long uploaded = floor.version();
  EXPECT_FALSE(FloorRowsToUpload(floor, false, uploaded, first, last));  // nothing new

  floor.SetTint(1, 6, {1, 0, 0, 1});
  floor.SetPaper(3, 2, true, {0, 1, 0, 1});
  ASSERT_TRUE(FloorRowsToUpload(floor, false, uploaded, first, last));
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 6);
  uploaded = floor.version();

  // Someone else took the changes: the rows are unknown, so all of them go.
  floor.SetTint(0, 4, {0, 0, 1, 1});
  int a, b;
  ASSERT_TRUE(floor.TakeChangedRows(a, b));
  ASSERT_TRUE(FloorRowsToUpload(floor, false, uploaded, first, last));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 9);

  // New textures for a floor with pending changes still get every row.
  floor.SetTint(0, 8, {0, 0, 1, 1});
  ASSERT_TRUE(FloorRowsToUpload(floor, true, floor.version(), first, last));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 9);
  EXPECT_FALSE(floor.TakeChangedRows(a, b));  // and the pending rows were taken with them
}

TEST_F(DrawListTest, DebugLinesLastUntilTheirTime) {
  world.debugLines().Add({0, 0, 0}, {1, 0, 0}, kWhite, 10.0);
  world.debugLines().Add({0, 0, 0}, {0, 1, 0}, kWhite, -1.0);
  Build();
  EXPECT_EQ(list.lines().size(), 2u);
}

}  // namespace
}  // namespace platform
