// Building a level from a picture: colours, cells, printers, placement, bounds, colour groups,
// restored cells and the playing field.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/game_manager.h"
#include "level/color_change.h"
#include "level/paper_tile.h"
#include "level/pixel_art.h"
#include "level/pixel_art_image.h"
#include "level/quad_creator.h"
#include "map/camera_fit.h"
#include "map/map_manager.h"
#include "platform/core/debug_lines.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "platform/image/image.h"
#include "platform/render/animator.h"
#include "platform/render/render.h"
#include "platform/storage/storage.h"
#include "player/printer.h"
#include "publisher/quorvane.h"
#include "support/test_pictures.h"

namespace {

using platform::Rgba8;

// A pixel is left out of the level only at alpha 0; one at alpha 128 or even 1 still becomes a
// cell, so transparent test pixels must use exactly this alpha.
constexpr Rgba8 kClear{0, 0, 0, 0};
constexpr Rgba8 kRed{255, 0, 0, 255};
constexpr Rgba8 kBlue{0, 0, 255, 255};

// An image from rows written top row first, as the picture is seen; each character picks a
// colour from the legend ('.' is transparent).
platform::Image Picture(const std::vector<std::string>& rowsTopFirst,
                        const std::map<char, Rgba8>& legend) {
  // The width comes from the first row, so the list must not be empty and the other rows must be
  // at least as long, because the lookup below does not check its index. A character missing from
  // the legend makes at() throw.
  const int height = static_cast<int>(rowsTopFirst.size());
  const int width = static_cast<int>(rowsTopFirst.front().size());
  platform::Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Image row 0 is the bottom of the picture, so the rows are read from the back: with {"BRR",
      // "R.B"}, y = 0 reads "R.B" and y = 1 reads "BRR".
      const char c = rowsTopFirst[static_cast<size_t>(height - 1 - y)][static_cast<size_t>(x)];
      image.SetPixel(x, y, c == '.' ? kClear : legend.at(c));
    }
  return image;
}


void RegisterPrinter(platform::World& world) {
  world.templates().Register(
      "Printer",
      [](platform::World& w, platform::Transform* parent) -> platform::GameObject& {
        // The object is created inactive and handed back that way, so the references below are
        // filled in before it can start.
        platform::GameObject& root = w.CreateObject("Printer", parent, false);
        Printer& printer = root.AddComponent<Printer>();
        platform::MeshRenderer& body = root.AddComponent<platform::MeshRenderer>();
        // The level's colour is expected in materials[1], so both slots have to exist before a
        // printer is coloured.
        body.materials.resize(2);
        printer.PrinterColor = &body;
        printer.Id = &w.CreateObject("Id", &root.transform()).AddComponent<platform::TextLabel>();
        printer.PercantageText =
            &w.CreateObject("Percent", &root.transform()).AddComponent<platform::TextLabel>();
        printer.Clockwise =
            &w.CreateObject("Clockwise", &root.transform()).AddComponent<platform::UIImage>();
        return root;
      },
      false);
}

// A sheet has two looks: an animated mesh used while it unrolls and a still mesh that replaces it
// once it settles. The template wires both so that the switch can be watched from a test.
void RegisterPaper(platform::World& world) {
  world.templates().Register(
      "PaperTile", [](platform::World& w, platform::Transform* parent) -> platform::GameObject& {
        platform::GameObject& root = w.CreateObject("PaperTile", parent, false);
        PaperTile& paper = root.AddComponent<PaperTile>();
        paper.Animator = &root.AddComponent<platform::Animator>();
        platform::GameObject& skinned = w.CreateObject("Skinned", &root.transform());
        paper.PaperRenderer = &skinned.AddComponent<platform::MeshRenderer>();
        paper.TileSkinnedMesh = &skinned;
        // The still mesh starts off twice over, with an inactive object and a disabled renderer.
        // Settling must undo both before isActiveAndEnabled() reports true.
        platform::GameObject& still = w.CreateObject("Static", &root.transform(), false);
        paper.TileStaticMesh = &still.AddComponent<platform::MeshRenderer>();
        paper.TileStaticMesh->SetEnabled(false);
        return root;
      });
}

// A level scene reduced to what construction reads: the game manager with its anchors, the
// map, the printer and paper templates, and a camera fitter.
class LevelWorld : public ::testing::Test {
 protected:
  // The order matters: templates and the map exist before the game manager wakes, and the manager
  // stays inactive until its anchors are set. Pictures are built afterwards by the tests, against
  // this finished scene.
  void SetUp() override {
    // The store and the analytics log are reached through global accessors, not through the world,
    // so they outlast a test. Progress left under the default id "art" would otherwise paint cells
    // in the next test that builds a picture.
    platform::Store().DeleteAll();
    Quorvane::Analytics().Clear();
    RegisterPrinter(world);
    RegisterPaper(world);
    world.CreateObject("Map").AddComponent<MapManager>();

    platform::GameObject& managerObject = world.CreateObject("GameManager", nullptr, false);
    gm = &managerObject.AddComponent<GameManager>();
    gm->PrintersPos = &world.CreateObject("PrintersPos");
    // The anchors sit away from the origin and from each other, so a local position mistaken for a
    // world position, or one anchor for another, changes the numbers the tests compare.
    gm->PrintersPos->transform().SetPosition(glm::vec3(-4.0f, 0.0f, 6.0f));
    gm->ArtCenter = &world.CreateObject("ArtCenter");
    gm->ArtCenter->transform().SetPosition(glm::vec3(3.0f, 0.0f, -2.0f));
    gm->MapBoundCollider = &world.CreateObject("MapBound");
    gm->BoundrySprite = &world.CreateObject("Floor").AddComponent<platform::SpriteRenderer>();
    gm->Recycler1 = &world.CreateObject("Recycler1");
    // The recyclers lie far outside the picture, at x = 30 here and z = -40 below, so they stretch
    // the playing field well past the cells.
    gm->Recycler1->transform().SetPosition(glm::vec3(30.0f, 0.0f, 1.0f));
    gm->Recycler2 = &world.CreateObject("Recycler2");
    gm->Recycler2->transform().SetPosition(glm::vec3(-1.0f, 2.0f, -40.0f));
    managerObject.SetActive(true);
    camera = &world.CreateObject("OrthoCamera").AddComponent<CameraFit>();
  }

  // Must run before Build with the same id, because the saved cells are restored while the picture
  // is being activated.
  void StoreProgress(const std::string& artId, const std::string& text) {
    platform::Store().SetString(PixelArt::SaveKey(artId), text);
  }

  // Activating the object is what constructs the level, so every field is assigned first and the
  // cells, classes and printers can be read as soon as this returns, without running a frame. The
  // world owns the returned component. Calling it again in one test adds another picture beside
  // the earlier ones.
  PixelArt& Build(platform::Image image, int printerRow = 3, std::string artId = "art") {
    auto picture = std::make_unique<PixelArtImage>();
    picture->ArtId = std::move(artId);
    picture->ArtName = "Art Name";
    picture->Image = std::move(image);
    platform::GameObject& object = world.CreateObject("PixelArt", nullptr, false);
    PixelArt& art = object.AddComponent<PixelArt>();
    art.PixelImage = picture.get();
    art.PrinterRow = printerRow;
    art.OrthoCamera = camera;
    art.centerp = &world.CreateObject("centerp");
    // Moving the unique_ptr passes ownership to the fixture but leaves the picture at the same
    // address, so the raw pointer already stored in art.PixelImage stays valid.
    pictures.push_back(std::move(picture));
    object.SetActive(true);
    return art;
  }

  // The tests count 60 of these frames as about one second, so Frames(30) stands for half a second
  // of game time.
  void Frames(int count) {
    for (int i = 0; i < count; ++i) world.RunFrame(platform::Time::kFixedStep);
  }

  platform::World world;
  GameManager* gm = nullptr;
  CameraFit* camera = nullptr;
  // Owns the pictures that the built levels point to. Holding them through unique_ptr keeps their
  // addresses fixed when the vector grows on a later Build.
  std::vector<std::unique_ptr<PixelArtImage>> pictures;
};

// The ids follow the order of tiles(), which is pixel order with transparent pixels left out, so
// the result can be shorter than the picture.
std::vector<int> ClassIds(const PixelArt& art) {
  std::vector<int> ids;
  for (const Tile& tile : art.tiles()) ids.push_back(tile.ColorClass->id);
  return ids;
}

// Equal channels reduce the colour comparison to one number: Grey(a) and Grey(b) are similar when
// |a - b| / 255 is below the tolerance. Values must stay within 0 to 255, since the cast would
// wrap 256 to 0.
Rgba8 Grey(int value) {
  const auto v = static_cast<std::uint8_t>(value);
  return Rgba8{v, v, v, 255};
}

// ---- colours --------------------------------------------------------------------------------

TEST(AreColorsSimilar, ComparesRgbStrictlyAndIgnoresAlpha) {
  struct Case {
    platform::Color a, b;
    float tolerance;
    bool similar;
  };
  // The strictness rows differ in one channel by exactly 0.25, a value float holds without
  // rounding, so they really tell "less than" from "less than or equal". In the first row the
  // largest difference is 0.09, just inside 0.1.
  const Case cases[] = {
      {{0.5f, 0.5f, 0.5f, 1.0f}, {0.55f, 0.45f, 0.59f, 1.0f}, 0.1f, true},
      {{0.5f, 0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 0.5f, 0.0f}, 0.1f, true},     // alpha not compared
      {{0.0f, 0.0f, 0.0f, 1.0f}, {0.25f, 0.0f, 0.0f, 1.0f}, 0.25f, false},  // strict on r
      {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.25f, 0.0f, 1.0f}, 0.25f, false},  // strict on g
      {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.25f, 1.0f}, 0.25f, false},  // strict on b
      {{0.2f, 0.2f, 0.2f, 1.0f}, {0.2f, 0.2f, 0.2f, 1.0f}, 0.0f, false},    // 0 < 0 fails
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PixelArt::AreColorsSimilar(c.a, c.b, c.tolerance), c.similar)
        << c.a.r << "," << c.a.g << "," << c.a.b << " vs " << c.b.r << "," << c.b.g << "," << c.b.b;
  }
}

TEST_F(LevelWorld, ColoursMatchTheFirstPixelOfEachClass) {
  struct Case {
    const char* name;
    std::vector<Rgba8> pixels;
    // Transparent pixels have no entry, so the last case lists three classes for its four pixels.
    std::vector<int> classOfCell;  // per opaque pixel, in pixel order
    size_t classes;
  };
  const Case cases[] = {
      // 100 and 120 differ by 0.078: one class; 140 is within 0.1 of 120 but not of 100.
      {"chain does not drift", {Grey(100), Grey(120), Grey(140)}, {0, 0, 1}, 2},
      // 125 is within 0.1 of both 100 and 145: the lower id wins.
      {"lower id wins", {Grey(100), Grey(145), Grey(125)}, {0, 1, 0}, 2},
      // 25 / 255 = 0.098 is inside the tolerance, 26 / 255 = 0.102 outside.
      {"tolerance edge", {Grey(0), Grey(25), Grey(26)}, {0, 0, 1}, 2},
      {"alpha is not a colour", {Rgba8{9, 9, 9, 255}, Rgba8{9, 9, 9, 1}}, {0, 0}, 1},
      {"only alpha 0 is skipped", {kRed, kClear, Rgba8{255, 0, 0, 128}, kBlue}, {0, 0, 1}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PixelArt& art = Build(PixelRow(c.pixels));
    EXPECT_EQ(ClassIds(art), c.classOfCell);
    ASSERT_EQ(art.ColorClasses.size(), c.classes);
    for (size_t k = 0; k < art.ColorClasses.size(); ++k) {
      const PixelArt::ColorClass& colorClass = *art.ColorClasses[k];
      EXPECT_EQ(colorClass.id, static_cast<int>(k));
      // The class keeps the colour of the pixel that created it (pixel index = TileId here).
      const auto first = static_cast<size_t>(colorClass.Tiles.front()->TileId);
      EXPECT_EQ(colorClass.Color, platform::ToFloat(c.pixels[first]));
    }
  }
}

TEST_F(LevelWorld, CellsTakeTheirPixelIndexPositionAndColourNumber) {
  // Bottom row: R . B ; top row: B R R (pixel order is bottom row first).
  PixelArt& art = Build(Picture({"BRR", "R.B"}, {{'R', kRed}, {'B', kBlue}}));
  ASSERT_EQ(art.tiles().size(), 5u);
  // A transparent pixel uses up its index without yielding a cell: id 1 is missing, yet the blue
  // pixel to its right is still 2. The id is row * 3 + column, so the top row starts at 3.
  const int expectedIds[] = {0, 2, 3, 4, 5};
  for (size_t i = 0; i < art.tiles().size(); ++i) {
    const Tile& tile = art.tiles()[i];
    const int id = expectedIds[i];
    EXPECT_EQ(tile.TileId, id);
    // Columns run toward negative x and rows toward negative z: id 5 is column 2, row 1, and sits
    // at (-2, 0, -1). The grouping walk and hashedTiles use these same local coordinates.
    EXPECT_EQ(tile.localPosition, glm::vec3(-(id % 3), 0.0f, -(id / 3)));
    EXPECT_EQ(art.TileAt(id % 3, id / 3), &tile);
    EXPECT_EQ(tile.connectedPixelArt, &art);
    EXPECT_EQ(tile.background(), tile.Light());
    EXPECT_FALSE(tile.Wrapped);
  }
  EXPECT_EQ(art.TileAt(1, 0), nullptr);  // transparent
  // The column has to be checked on its own. Turned straight into an index, (3, 0) would give 0 *
  // 3 + 3 = 3, which is the blue cell at the start of the next row.
  EXPECT_EQ(art.TileAt(3, 0), nullptr);  // outside
  // The first colour shows "0".
  EXPECT_EQ(art.tiles()[0].colorId, 0);
  EXPECT_EQ(art.tiles()[1].colorId, 1);
  ASSERT_EQ(art.ColorClasses.size(), 2u);
  EXPECT_EQ(art.ColorClasses[0]->Tiles.size(), 3u);
  EXPECT_EQ(art.ColorClasses[0]->hashedTiles.size(), 3u);
  EXPECT_EQ(art.ColorClasses[0]->hashedTiles.Find(glm::vec3(-1, 0, -1)), art.TileAt(1, 1));
  EXPECT_EQ(art.ColorClasses[0]->hashedTiles.Find(glm::vec3(-2, 0, 0)), nullptr);  // blue cell
  // A lookup between two cells must find nothing; the key is not rounded to the red cell at the
  // origin.
  EXPECT_EQ(art.ColorClasses[0]->hashedTiles.Find(glm::vec3(-0.5f, 0, 0)), nullptr);
}

// ---- printers -------------------------------------------------------------------------------

TEST_F(LevelWorld, PrintersStandInRowsOfPrinterRow) {
  struct Case {
    int colours;
    std::vector<glm::vec3> positions;
  };
  // Printer k stands at x = 2.5 * (1 - k % 3) and z = 3.5 * (k / 3). For k = 5 that is column 2,
  // row 1, giving (-2.5, 0, 3.5). An incomplete last row is not centred: the seventh printer
  // starts again at x = 2.5.
  const Case cases[] = {
      {7,
       {{2.5f, 0, 0},
        {0, 0, 0},
        {-2.5f, 0, 0},
        {2.5f, 0, 3.5f},
        {0, 0, 3.5f},
        {-2.5f, 0, 3.5f},
        {2.5f, 0, 7.0f}}},
      {6,
       {{2.5f, 0, 0}, {0, 0, 0}, {-2.5f, 0, 0}, {2.5f, 0, 3.5f}, {0, 0, 3.5f}, {-2.5f, 0, 3.5f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colours);
    std::vector<Rgba8> pixels;
    // Steps of 30 are 30 / 255 = 0.118 apart, just over the 0.1 tolerance, so each shade founds
    // its own class and gets its own printer.
    for (int k = 0; k < c.colours; ++k) pixels.push_back(Grey(k * 30));
    // Printers of the previous case are still in this world, so only the increase is compared.
    const size_t printersBefore = world.FindObjectsOfType<Printer>().size();
    PixelArt& art = Build(PixelRow(pixels), 3);
    ASSERT_EQ(art.ColorClasses.size(), static_cast<size_t>(c.colours));
    EXPECT_EQ(world.FindObjectsOfType<Printer>().size() - printersBefore, c.positions.size());
    for (size_t k = 0; k < c.positions.size(); ++k) {
      PixelArt::ColorClass& colorClass = *art.ColorClasses[k];
      Printer* printer = colorClass.Printer.get();
      ASSERT_NE(printer, nullptr);
      EXPECT_EQ(printer->ColorClass, &colorClass);
      EXPECT_EQ(printer->transform().parent(), &gm->PrintersPos->transform());
      EXPECT_EQ(printer->transform().localPosition(), c.positions[k]) << "printer " << k;
      EXPECT_TRUE(art.MapBound.Contains(printer->transform().position()));
    }
  }
}

TEST_F(LevelWorld, PrinterShowsItsColourAndFollowsPaintedCells) {
  PixelArt& art = Build(PixelRow({kRed, kRed, kRed, kBlue}));
  PixelArt::ColorClass& red = *art.ColorClasses[0];
  Printer& printer = *red.Printer;
  EXPECT_EQ(printer.PrinterColor->materials[1].color, red.Color);
  EXPECT_EQ(printer.Id->text, "0");
  EXPECT_EQ(art.ColorClasses[1]->Printer->Id->text, "1");
  EXPECT_EQ(printer.Clockwise->color, red.Color);
  EXPECT_EQ(printer.PercantageText->text, "%0");
  EXPECT_FLOAT_EQ(printer.collectTimer, 0.02f);

  // One of three painted: %33 and a third of the fill.
  Tile& cell = *art.TileAt(0, 0);
  // The cell is marked before PaintTile is called, and the loop below keeps the same order for the
  // other two red cells.
  cell.Wrapped = true;
  art.PaintTile(cell, true);
  EXPECT_EQ(printer.PercantageText->text, "%33");
  EXPECT_FLOAT_EQ(printer.Clockwise->fillAmount, 1.0f / 3.0f);
  for (int column : {1, 2}) {
    art.TileAt(column, 0)->Wrapped = true;
    art.PaintTile(*art.TileAt(column, 0), true);
  }
  // Three of three gives exactly 1 * 100 in float, so an exact comparison holds here, unlike the
  // thirds above.
  EXPECT_EQ(red.Percantage, 100.0f);
  EXPECT_EQ(printer.PercantageText->text, "%100");
}

// ---- placement, bounds, playing field -------------------------------------------------------

TEST_F(LevelWorld, MeanColumnAndFirstRowLandOnTheArtCentre) {
  // The shape is lopsided on purpose of the check: the seven cells have a mean column of 11 / 7,
  // about 1.57, while the middle of the width is 1.5. Centring on the width instead of the cells
  // would therefore fail.
  PixelArt& art = Build(Picture({"RRRR", ".BB.", "..R."}, {{'R', kRed}, {'B', kBlue}}));
  glm::vec3 sum(0.0f);
  for (const Tile& tile : art.tiles()) sum += tile.position();
  const glm::vec3 mean = sum / static_cast<float>(art.tiles().size());
  const glm::vec3 anchor = gm->ArtCenter->transform().position();
  EXPECT_NEAR(mean.x, anchor.x, 1e-4f);
  // Depth follows another rule than width: the first cell, which lies in the lowest occupied row,
  // lands on the anchor's z, not the mean of all cells.
  EXPECT_NEAR(art.tiles().front().position().z, anchor.z, 1e-4f);
  // centerp travels with the picture, at its mean cell position.
  EXPECT_EQ(art.centerp->transform().parent(), &art.transform());
  EXPECT_NEAR(art.centerp->transform().position().x, mean.x, 1e-4f);
  EXPECT_NEAR(art.centerp->transform().position().z, mean.z, 1e-4f);
  EXPECT_NE(art.transform().parent(), nullptr);  // the pivot
}

TEST_F(LevelWorld, BoundsHoldCellsPrintersRecyclersAndFrameTheCamera) {
  PixelArt& art = Build(Picture({"RB", "BR", "RR"}, {{'R', kRed}, {'B', kBlue}}));
  // Starting from zero instead of from the first cell keeps the origin inside the expected box
  // even when no cell lies there.
  glm::vec3 lo(0.0f), hi(0.0f);  // the default boxes start at the origin
  for (const Tile& tile : art.tiles()) {
    lo = glm::min(lo, tile.position());
    hi = glm::max(hi, tile.position());
  }
  const platform::Bounds cells = platform::Bounds::FromMinMax(lo, hi);
  EXPECT_NEAR(glm::distance(art.ImageBound.min(), cells.min()), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::distance(art.ImageBound.max(), cells.max()), 0.0f, 1e-4f);

  // The playing field grows from the cell box by the printers and both recyclers, so it depends on
  // the printers having been placed already. The recyclers alone push it to x = 30 and z = -40.
  platform::Bounds field = cells;
  for (auto& colorClass : art.ColorClasses)
    field.Encapsulate(colorClass->Printer->transform().position());
  field.Encapsulate(gm->Recycler1->transform().position());
  field.Encapsulate(gm->Recycler2->transform().position());
  EXPECT_NEAR(glm::distance(art.MapBound.min(), field.min()), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::distance(art.MapBound.max(), field.max()), 0.0f, 1e-4f);

  // A worked width: a field 30 wide gives a collider scale of 140 + 52 * 30 = 1700 and a floor
  // width of (1700 + 20) / 50 = 34.4. The comparisons are exact, so regrouping the arithmetic on
  // either side could break them by a rounding step.
  const glm::vec3 size = art.MapBound.size();
  const platform::Transform& box = gm->MapBoundCollider->transform();
  EXPECT_EQ(box.position(), art.MapBound.center);
  EXPECT_EQ(box.localScale(),
            glm::vec3(140.0f + 52.0f * size.x, 700.0f + 52.0f * size.y, 120.0f + 52.0f * size.z));
  EXPECT_EQ(gm->BoundrySprite->transform().position(), art.MapBound.center);
  EXPECT_EQ(gm->BoundrySprite->size,
            glm::vec2((box.localScale().x + 20.0f) / 50.0f, (box.localScale().z + 40.0f) / 50.0f));
  // The camera is framed on the picture alone; using the playing field would zoom out to take in
  // the distant recyclers.
  EXPECT_EQ(camera->targetBounds, art.ImageBound);
  EXPECT_EQ(camera->DefBound, art.ImageBound);

  // The twelve edges of the playing field, drawn for 14 seconds.
  const auto& lines = world.debugLines().lines();
  // The count relies on this test building a single picture.
  ASSERT_EQ(lines.size(), 12u);
  for (const platform::DebugLine& line : lines) {
    EXPECT_DOUBLE_EQ(line.until, world.time().time + 14.0);
    // Edge ends are corners of the box, so Contains has to accept points lying exactly on its
    // surface.
    EXPECT_TRUE(art.MapBound.Contains(line.from));
  }
}

// ---- colour groups --------------------------------------------------------------------------

// The grouping as described: depth first, recursing into each new member before looking at the
// next neighbour. Works on the level's cells, in its colour order.
struct ExpectedGroup {
  std::vector<int> ids;
  // Despite its name this is the running sum of the member positions, not their mean;
  // centercalculated is the sum divided by the member count. Members at x = 2 and x = 3 give 5
  // here and 2.5 there.
  glm::vec3 center{0.0f};
  glm::vec3 centercalculated{0.0f};
};

// Recomputes the groups independently, as result[colour][group], so the level's own lists can be
// checked for membership, order and centres. It reads cells, classes and hashedTiles but not the
// level's groups.
std::vector<std::vector<ExpectedGroup>> RecursiveGroups(const PixelArt& art) {
  std::vector<std::vector<ExpectedGroup>> result;
  // One map serves all colours although group indices restart for each: a TileId belongs to one
  // cell, and a walk finds neighbours only through its own colour's hashedTiles, so indices of
  // different colours are not compared.
  std::map<int, int> groupOf;  // TileId -> group index within its colour
  for (const auto& colorClass : art.ColorClasses) {
    std::vector<ExpectedGroup>& groups = result.emplace_back();
    std::function<void(const Tile&, bool, glm::vec3)> spread = [&](const Tile& c, bool skip,
                                                                   glm::vec3 previous) {
      const glm::vec3 p = c.localPosition;
      // The order +x, -x, +z, -z is part of the expected result, because it decides the order in
      // which cells join a group. As columns run toward negative x, +x means the column before.
      for (glm::vec3 q : {p + glm::vec3(1, 0, 0), p - glm::vec3(1, 0, 0), p + glm::vec3(0, 0, 1),
                          p - glm::vec3(0, 0, 1)}) {
        // The flag is needed because the starting cell has no previous one, and the zero vector
        // passed for it is also the real position of cell 0.
        if (skip && q == previous) continue;
        const Tile* n = colorClass->hashedTiles.Find(q);
        if (!n || n->Wrapped) continue;
        auto found = groupOf.find(n->TileId);
        const int g = static_cast<int>(groups.size()) - 1;
        // Stops the walk at cells that already joined this group. Skipping only the previous cell
        // would not be enough: a 2 by 2 block would be circled without end.
        if (found != groupOf.end() && found->second == g) continue;
        groupOf[n->TileId] = g;
        ExpectedGroup& group = groups.back();
        // Positions are added as cells join, so the sum builds up in the same order as ids. Float
        // addition depends on that order, and the result is compared exactly.
        group.center.x += n->position().x;
        group.center.z += n->position().z;
        group.ids.push_back(n->TileId);
        group.centercalculated = group.center / static_cast<float>(group.ids.size());
        group.centercalculated.y = 0.0f;
        spread(*n, true, p);
      }
    };
    for (const Tile* tile : colorClass->Tiles) {
      if (tile->Wrapped || groupOf.count(tile->TileId)) continue;
      ExpectedGroup& group = groups.emplace_back();
      // The starting cell is recorded before spreading, so that a neighbour looking back finds it
      // in the newest group and does not add it again.
      groupOf[tile->TileId] = static_cast<int>(groups.size()) - 1;
      group.ids.push_back(tile->TileId);
      group.center.x += tile->position().x;
      group.center.z += tile->position().z;
      group.centercalculated = group.center / 1.0f;
      group.centercalculated.y = 0.0f;
      spread(*tile, false, glm::vec3(0.0f));
    }
  }
  return result;
}

// A failed ASSERT here leaves only this helper, so the calling test goes on with its next
// statement. The SCOPED_TRACE set by callers names the case in the message.
void ExpectGroupsAsDescribed(const PixelArt& art) {
  const auto expected = RecursiveGroups(art);
  ASSERT_EQ(expected.size(), art.ColorClasses.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    const auto& groups = art.ColorClasses[k]->ColorGroupsList;
    ASSERT_EQ(groups.size(), expected[k].size()) << "colour " << k;
    for (size_t g = 0; g < groups.size(); ++g) {
      std::vector<int> ids;
      for (const Tile* tile : groups[g]->Tiles) {
        ids.push_back(tile->TileId);
        EXPECT_EQ(tile->ColorGroup, groups[g].get());
      }
      EXPECT_EQ(ids, expected[k][g].ids) << "colour " << k << " group " << g;
      // Exact equality is fair only because both sides add the same positions in the same order; a
      // walk visiting the cells differently could miss by a rounding step.
      EXPECT_EQ(groups[g]->center, expected[k][g].center);
      EXPECT_EQ(groups[g]->centercalculated, expected[k][g].centercalculated);
    }
  }
}

TEST_F(LevelWorld, GroupsAreSideConnectedAreasInPixelOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;  // top row first
    std::vector<size_t> groupsPerColour;
  };
  // Counts are listed by class id, which follows first appearance from the bottom left. In "RBR"
  // over "RBR" red comes first with two separate columns and blue second with one, hence {2, 1}.
  const Case cases[] = {
      {"corner contact splits", {"R.", ".R"}, {2}},
      {"one area", {"RRR", "R.R", "RRR"}, {1}},
      {"two colours, three areas", {"RBR", "RBR"}, {2, 1}},
      {"spiral", {"RRRRR", "....R", "RRR.R", "R...R", "RRRRR"}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PixelArt& art = Build(Picture(c.rows, {{'R', kRed}, {'B', kBlue}}));
    ASSERT_EQ(art.ColorClasses.size(), c.groupsPerColour.size());
    for (size_t k = 0; k < c.groupsPerColour.size(); ++k)
      EXPECT_EQ(art.ColorClasses[k]->ColorGroupsList.size(), c.groupsPerColour[k]);
    ExpectGroupsAsDescribed(art);
  }
}

TEST_F(LevelWorld, GroupsMatchTheRecursiveWalkOnRandomPictures) {
  for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    // A fixed seed makes each picture and its painted cells repeatable, so a failure can be
    // reproduced from the traced seed.
    platform::random::Seed(seed);
    platform::Image image(23, 17);
    std::vector<int> stored;
    for (int y = 0; y < image.Height(); ++y)
      for (int x = 0; x < image.Width(); ++x) {
        const int pick = platform::random::Range(0, 4);
        image.SetPixel(x, y, pick == 0 ? kClear : pick == 1 ? kRed : pick == 2 ? kBlue : Grey(90));
        // The id formula uses the image width of 23 and must change with it: x = 4, y = 1 gives
        // 27. Clear pixels are left out because they have no cell to restore.
        if (pick != 0 && platform::random::Range(0, 8) == 0) stored.push_back(y * 23 + x);
      }
    std::string list;
    for (int id : stored) list += (list.empty() ? "" : ",") + std::to_string(id);
    // Each seed gets its own id, since the store keeps the earlier records while the loop runs.
    const std::string artId = "random" + std::to_string(seed);
    StoreProgress(artId, "{\"ArtId\":\"" + artId + "\",\"CompletedTiles\":[" + list + "]}");
    PixelArt& art = Build(image, 3, artId);
    ExpectGroupsAsDescribed(art);
  }
}

TEST_F(LevelWorld, PaintedCellsAreInNoGroupAndSplitAreas) {
  // Bottom row R R R R R (ids 0..4) and top row B B (ids 5, 6). Cell 2 splits the red row;
  // both blue cells are painted.
  StoreProgress("art", R"({"ArtId":"art","CompletedTiles":[2,5,6]})");
  PixelArt& art = Build(Picture({"BB...", "RRRRR"}, {{'R', kRed}, {'B', kBlue}}));
  PixelArt::ColorClass& red = *art.ColorClasses[0];
  ASSERT_EQ(red.ColorGroupsList.size(), 2u);
  std::vector<int> first, second;
  for (const Tile* t : red.ColorGroupsList[0]->Tiles) first.push_back(t->TileId);
  for (const Tile* t : red.ColorGroupsList[1]->Tiles) second.push_back(t->TileId);
  EXPECT_EQ(first, (std::vector<int>{0, 1}));
  EXPECT_EQ(second, (std::vector<int>{3, 4}));
  EXPECT_EQ(art.TileAt(2, 0)->ColorGroup, nullptr);
  // The blue class itself remains, with both its cells painted; only its group list is empty, so
  // code using groups must accept a class without one.
  EXPECT_TRUE(art.ColorClasses[1]->ColorGroupsList.empty());
  ExpectGroupsAsDescribed(art);
}

TEST_F(LevelWorld, OneLargeAreaIsOneGroupWithoutDeepRecursion) {
  // In a solid square the reference walk would snake through every row, one nested call per cell
  // and so 90000 deep. That is why this test checks only the counts and does not call
  // ExpectGroupsAsDescribed.
  platform::Image image(300, 300, kRed);
  PixelArt& art = Build(image, 3, "big");
  ASSERT_EQ(art.ColorClasses.size(), 1u);
  ASSERT_EQ(art.ColorClasses[0]->ColorGroupsList.size(), 1u);
  EXPECT_EQ(art.ColorClasses[0]->ColorGroupsList[0]->Tiles.size(), 300u * 300u);
}

// ---- restored cells -------------------------------------------------------------------------

TEST_F(LevelWorld, RestoredCellsArePaintedWithTheirSheetLyingFlat) {
  // The ids are stored out of pixel order, which lets the check on WrappedTiles show that the
  // saved order is kept and not rebuilt from the cells.
  StoreProgress("art", R"({"ArtId":"art","CompletedTiles":[3,0]})");
  PixelArt& art = Build(PixelRow({kRed, kRed, kBlue, kRed}));
  PixelArt::ColorClass& red = *art.ColorClasses[0];
  EXPECT_EQ(art.WrappedTiles, (std::vector<int>{3, 0}));  // kept, not listed twice
  EXPECT_EQ(red.paintedCount, 2);
  EXPECT_FLOAT_EQ(red.Percantage, 2.0f / 3.0f * 100.0f);  // the printer's first count
  EXPECT_FALSE(art.StartedPainting);
  EXPECT_FALSE(art.ReturningHome);

  for (int id : {0, 3}) {
    const Tile& cell = *art.TileAt(id, 0);
    EXPECT_TRUE(cell.Wrapped);
    EXPECT_EQ(cell.ColorGroup, nullptr);
    PaperTile* sheet = cell.paper();
    ASSERT_NE(sheet, nullptr) << id;
    EXPECT_EQ(sheet->transform().parent(), &art.transform());
    // The sheet is a child of the picture, so taking over the cell's local position puts it on the
    // cell wherever the picture has been placed.
    EXPECT_EQ(sheet->transform().localPosition(), cell.localPosition);
    EXPECT_NEAR(sheet->transform().localEulerAngles().x, 90.0f, 1e-3f);
    EXPECT_EQ(sheet->Animator->firedTriggers(), std::vector<std::string>{"Roll"});
    EXPECT_EQ(sheet->PaperColor, red.Color);
    EXPECT_TRUE(sheet->gameObject().activeSelf());
  }
  EXPECT_FALSE(art.TileAt(1, 0)->Wrapped);
  EXPECT_EQ(art.TileAt(1, 0)->paper(), nullptr);

  PaperTile& sheet = *art.TileAt(0, 0)->paper();
  // The sheet knows its colour right after construction, but its renderers receive it only once
  // frames run.
  Frames(2);  // started: the colour is on both renderers
  EXPECT_EQ(sheet.PaperRenderer->materials[0].color, red.Color);
  EXPECT_EQ(sheet.TileStaticMesh->materials[0].color, red.Color);
  EXPECT_TRUE(sheet.Animator->enabled());
  Frames(60);  // a second later the sheet settles
  EXPECT_FALSE(sheet.Animator->enabled());
  EXPECT_FALSE(sheet.TileSkinnedMesh->activeSelf());
  EXPECT_TRUE(sheet.TileStaticMesh->isActiveAndEnabled());
}

// ---- pictures the level cannot use ----------------------------------------------------------

TEST_F(LevelWorld, UnusablePicturesLeaveAnEmptyLevelAndALogLine) {
  // The capture must exist before Build, since the message is written during construction.
  platform::LogCapture log;
  PixelArt& empty = Build(platform::Image(4, 4), 3, "clear");
  EXPECT_TRUE(empty.tiles().empty());
  EXPECT_TRUE(empty.ColorClasses.empty());
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "no opaque pixel"));

  // This level has no camera or centerp either, so it has to give up on the absent picture before
  // reaching for them.
  platform::GameObject& object = world.CreateObject("NoPicture", nullptr, false);
  PixelArt& none = object.AddComponent<PixelArt>();
  object.SetActive(true);
  EXPECT_TRUE(none.tiles().empty());
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "no picture"));
  Frames(4 * 60);  // an empty level never ends or saves itself and has told nobody it started
  EXPECT_TRUE(Quorvane::Analytics().Events().empty());
  EXPECT_FALSE(platform::Store().HasKey(PixelArt::SaveKey("clear")));
}

// ---- the flat picture mesh ------------------------------------------------------------------

TEST(QuadCreator, OneSquarePerOpaquePixelSharingCoincidentCorners) {
  // Bottom row: two opaque pixels side by side; top row: one above the left one.
  platform::Image image(2, 2);
  // Pixel (1, 1) is left unset and yields no square, while alpha 1 at (0, 1) is enough for one.
  // Three squares give 3 * 4 = 12 vertices and 3 * 6 = 18 indices.
  image.SetPixel(0, 0, kRed);
  image.SetPixel(1, 0, kBlue);
  image.SetPixel(0, 1, Rgba8{1, 1, 1, 1});
  const platform::Mesh mesh = QuadCreator::BuildMesh(image);
  ASSERT_EQ(mesh.vertices.size(), 12u);  // four per square, coincident ones included
  ASSERT_EQ(mesh.uv.size(), 12u);
  ASSERT_EQ(mesh.normals.size(), 12u);
  ASSERT_EQ(mesh.triangles.size(), 18u);
  // Pixel 0 at x = 0, z = 0: its corners in order, uvs and the two triangles.
  EXPECT_EQ(mesh.vertices[0], glm::vec3(-0.5f, 0, -0.5f));
  EXPECT_EQ(mesh.vertices[1], glm::vec3(-0.5f, 0, 0.5f));
  EXPECT_EQ(mesh.vertices[2], glm::vec3(0.5f, 0, 0.5f));
  EXPECT_EQ(mesh.vertices[3], glm::vec3(0.5f, 0, -0.5f));
  EXPECT_EQ(mesh.uv[1], glm::vec2(0, 1));
  EXPECT_EQ(mesh.normals[3], glm::vec3(0, 1, 0));
  EXPECT_EQ(std::vector<int>(mesh.triangles.begin(), mesh.triangles.begin() + 6),
            (std::vector<int>{0, 1, 2, 2, 3, 0}));
  // Pixel 1 sits at x = -1: its right edge is pixel 0's left edge (vertices 1 and 0).
  EXPECT_EQ(mesh.vertices[4], glm::vec3(-1.5f, 0, -0.5f));
  // Unshared, this square would be 4, 5, 6, 6, 7, 4. Vertex 6 coincides with 1 and vertex 7 with
  // 0, so the indices point to the earlier ones while the duplicates stay in the vertex list.
  EXPECT_EQ(std::vector<int>(mesh.triangles.begin() + 6, mesh.triangles.begin() + 12),
            (std::vector<int>{4, 5, 1, 1, 0, 4}));
  // Pixel 2 sits at z = +1 above pixel 0: its bottom edge is pixel 0's top edge (1 and 2).
  EXPECT_EQ(std::vector<int>(mesh.triangles.begin() + 12, mesh.triangles.end()),
            (std::vector<int>{1, 9, 10, 10, 2, 1}));
}

TEST_F(LevelWorld, QuadCreatorBuildsItsMeshWhenItStarts) {
  PixelArtImage picture;
  picture.Image = platform::Image(3, 3, kRed);
  platform::GameObject& object = world.CreateObject("Quads");
  QuadCreator& quads = object.AddComponent<QuadCreator>();
  // Setting the picture after adding the component is early enough, because the mesh is built on
  // the first frame and not when the component is added.
  quads.PixelImage = &picture;
  Frames(1);
  platform::MeshRenderer* renderer = object.GetComponent<platform::MeshRenderer>();
  ASSERT_NE(renderer, nullptr);
  ASSERT_NE(renderer->mesh, nullptr);
  // Nine opaque pixels with two triangles each give 54 indices; sharing corners changes which
  // vertices are named, not how many indices there are.
  EXPECT_EQ(renderer->mesh->triangles.size(), 9u * 6u);
  EXPECT_EQ(renderer->materials.at(0).shader, "Standard");
}

// ---- decorations ----------------------------------------------------------------------------

TEST_F(LevelWorld, ColorChangeBlendsTowardTheNextColourAndSteps) {
  platform::GameObject& object = world.CreateObject("Blink");
  platform::UIImage& image = object.AddComponent<platform::UIImage>();
  ColorChange& change = object.AddComponent<ColorChange>();
  const platform::Color a(1, 0, 0, 1), b(0, 1, 0, 1), c(0, 0, 1, 1);
  // The list is cyclic, with changeColourTime seconds spent on each blend: a to b, b to c, then c
  // back to a.
  change.colors = {a, b, c};
  change.changeColourTime = 1.0f;
  Frames(30);  // half way from a to b
  EXPECT_NEAR(image.color.r, 0.5f, 0.02f);
  EXPECT_NEAR(image.color.g, 0.5f, 0.02f);
  // 61 frames in all, just past the first step, so the blend toward c has barely begun and green
  // is still close to 1.
  Frames(31);  // past one second: now from b toward c
  EXPECT_EQ(change.currentIndex, 1);
  EXPECT_NEAR(image.color.g, 1.0f, 0.02f);
  // 211 frames are about 3.5 seconds, so the index has stepped three times: 1, 2, then 0.
  Frames(150);  // two more steps, at about 2 s and 3 s
  EXPECT_EQ(change.currentIndex, 0);  // wrapped around after c

  platform::LogCapture log;
  // A single colour has no next one to blend toward, so the component reports the setup in the
  // log.
  world.CreateObject("Lonely").AddComponent<ColorChange>().colors = {a};
  Frames(2);
  EXPECT_TRUE(log.Contains("Need to setup colors array in inspector"));
}

}  // namespace
