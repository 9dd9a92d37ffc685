// Objects: the component lifecycle order, activation, deferred destroy, Refs, transforms, and
// the World's services.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/gtc/epsilon.hpp>

#include "platform/core/frame.h"
#include "platform/core/object.h"
#include "platform/core/world.h"

using platform::Component;
using platform::GameObject;
using platform::Ref;
using platform::World;

namespace {


// Records every lifecycle call as "<tag>.<hook>" into a shared journal.
class Recorder : public Component {
 public:
  // The journal is held by reference, so several recorders can write into one list and the order
  // of hooks across components shows, as with "p.OnEnable" before "c.Awake".
  Recorder(std::vector<std::string>& journal, std::string tag)
      : journal_(journal), tag_(std::move(tag)) {}
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  // Tag "a" and hook "Awake" become "a.Awake", and the tests compare these exact strings in order.
  void Note(const char* hook) { journal_.push_back(tag_ + "." + hook); }
  std::vector<std::string>& journal_;
  std::string tag_;
};

// Overrides no hook, for tests where the identity of a component matters and its callbacks do not.
class Idle : public Component {};

// Empties the journal after copying it, so the next expectation sees just the hooks called since
// this one.
std::vector<std::string> Take(std::vector<std::string>& journal) {
  auto out = journal;
  journal.clear();
  return out;
}

using Journal = std::vector<std::string>;

}  // namespace

TEST(Lifecycle, OrderFromCreationThroughDestroy) {
  World world;
  Journal j;
  GameObject& go = world.CreateObject("a");
  // The object is active, so Awake and OnEnable run inside AddComponent, before a frame has run.
  // Start is held back for the first frame.
  go.AddComponent<Recorder>(j, "a");
  EXPECT_EQ(Take(j), (Journal{"a.Awake", "a.OnEnable"}));

  // Start comes in the same frame as the first Update and just before it. The second frame shows
  // that it is not repeated.
  world.RunFrame(kStep);
  EXPECT_EQ(Take(j), (Journal{"a.Start", "a.Update", "a.LateUpdate"}));
  world.RunFrame(kStep);
  EXPECT_EQ(Take(j), (Journal{"a.Update", "a.LateUpdate"}));

  go.SetActive(false);
  EXPECT_EQ(Take(j), (Journal{"a.OnDisable"}));
  world.RunFrame(kStep);
  EXPECT_TRUE(j.empty()) << "an inactive object does not tick";
  go.SetActive(true);
  EXPECT_EQ(Take(j), (Journal{"a.OnEnable"})) << "Awake and Start run only once";

  // Destroy marks the object and returns. The hooks run at the end of the next RunFrame, OnDisable
  // first because the component was still enabled.
  world.Destroy(go);
  EXPECT_TRUE(j.empty()) << "destruction waits for the end of the frame";
  world.RunFrame(kStep);
  EXPECT_EQ(Take(j), (Journal{"a.OnDisable", "a.OnDestroy"}))
      << "a destroyed object no longer ticks, even in the frame it was destroyed";
}

TEST(Lifecycle, InactiveObjectWakesOnFirstActivation) {
  World world;
  Journal j;
  GameObject& go = world.CreateObject("a", nullptr, /*active=*/false);
  go.AddComponent<Recorder>(j, "a");
  // A whole frame passes without a hook: an inactive object delays even Awake, which then runs
  // inside the SetActive call below.
  world.RunFrame(kStep);
  EXPECT_TRUE(j.empty());
  go.SetActive(true);
  EXPECT_EQ(Take(j), (Journal{"a.Awake", "a.OnEnable"}));
  world.RunFrame(kStep);
  EXPECT_EQ(Take(j), (Journal{"a.Start", "a.Update", "a.LateUpdate"}));
}

// OnDestroy pairs with Awake. The component was never awake, so it leaves without a hook, and
// neither OnDisable nor OnDestroy may show up in the journal.
TEST(Lifecycle, NeverActivatedComponentGetsNoOnDestroy) {
  World world;
  Journal j;
  GameObject& go = world.CreateObject("a", nullptr, false);
  go.AddComponent<Recorder>(j, "a");
  world.Destroy(go);
  world.RunFrame(kStep);
  EXPECT_TRUE(j.empty());
}

TEST(Lifecycle, ParentActivationReachesChildrenButNotSelfInactiveOnes) {
  World world;
  Journal j;
  GameObject& parent = world.CreateObject("p", nullptr, false);
  // Active by its own flag but under an inactive parent, so its recorder must not wake when it is
  // added further down.
  GameObject& child = world.CreateObject("c", &parent.transform());
  GameObject& off = world.CreateObject("off", &parent.transform(), false);
  parent.AddComponent<Recorder>(j, "p");
  child.AddComponent<Recorder>(j, "c");
  off.AddComponent<Recorder>(j, "off");
  EXPECT_FALSE(child.activeInHierarchy());
  // The parent gets both its hooks before the child gets its first. "off" stays silent because its
  // own flag is still false.
  parent.SetActive(true);
  EXPECT_EQ(Take(j), (Journal{"p.Awake", "p.OnEnable", "c.Awake", "c.OnEnable"}));
  parent.SetActive(false);
  EXPECT_EQ(Take(j), (Journal{"p.OnDisable", "c.OnDisable"}));
  // Deactivating the parent changes what the child counts as in the hierarchy, not the child's own
  // flag. That flag is what lets it come back with the parent.
  EXPECT_TRUE(child.activeSelf());
}

TEST(Lifecycle, DisablingAComponentStopsItsTicksOnly) {
  World world;
  Journal j;
  GameObject& go = world.CreateObject("a");
  auto& a = go.AddComponent<Recorder>(j, "a");
  go.AddComponent<Recorder>(j, "b");
  world.RunFrame(kStep);
  // Drops the entries from creation and the first frame, so the checks below start from an empty
  // journal.
  Take(j);
  // OnDisable runs inside the call. The object stays active, so "b" on the same object goes on
  // ticking.
  a.SetEnabled(false);
  EXPECT_EQ(Take(j), (Journal{"a.OnDisable"}));
  world.RunFrame(kStep);
  EXPECT_EQ(Take(j), (Journal{"b.Update", "b.LateUpdate"}));
  // Enabling again brings OnEnable alone. Awake and Start have already run and are not repeated.
  a.SetEnabled(true);
  EXPECT_EQ(Take(j), (Journal{"a.OnEnable"}));
}

TEST(Lifecycle, ComponentAddedDuringUpdateStartsNextFrame) {
  struct Spawner : Component {
    Journal* j = nullptr;
    bool done = false;
    void Update() override {
      // Without this guard each further Update would add another recorder, and the second frame's
      // journal would hold a second "new.Awake".
      if (done) return;
      done = true;
      gameObject().AddComponent<Recorder>(*j, "new");
    }
  };
  World world;
  Journal j;
  auto& s = world.CreateObject("s").AddComponent<Spawner>();
  // Set before the first frame, since Update dereferences the pointer.
  s.j = &j;
  world.RunFrame(kStep);
  // It wakes at once, but neither updates nor late-updates before its Start next frame.
  EXPECT_EQ(Take(j), (Journal{"new.Awake", "new.OnEnable"}));
  world.RunFrame(kStep);
  EXPECT_EQ(Take(j), (Journal{"new.Start", "new.Update", "new.LateUpdate"}));
}

TEST(Lifecycle, DestroyingOneComponentKeepsTheObject) {
  World world;
  Journal j;
  GameObject& go = world.CreateObject("a");
  auto& a = go.AddComponent<Recorder>(j, "a");
  go.AddComponent<Recorder>(j, "b");
  // Watches the component without keeping it: it reads true while destruction is pending and false
  // once the frame has ended.
  Ref<Recorder> ref(a);
  world.RunFrame(kStep);
  Take(j);
  world.Destroy(a);
  EXPECT_TRUE(ref) << "still readable until the end of the frame";
  world.RunFrame(kStep);
  // "b" ticks first and the hooks of "a" follow, since destruction comes at the end of the frame.
  // "a" itself gets no Update in it.
  EXPECT_EQ(Take(j), (Journal{"b.Update", "b.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
  EXPECT_FALSE(ref);
  EXPECT_EQ(go.components().size(), 1u);
  EXPECT_EQ(go.GetComponents<Recorder>().size(), 1u);
}

TEST(Refs, ReadNullOnceTheObjectAndItsChildrenAreDestroyed) {
  World world;
  GameObject& parent = world.CreateObject("p");
  GameObject& child = world.CreateObject("c", &parent.transform());
  auto& comp = child.AddComponent<Idle>();
  Ref<GameObject> p(parent), c(child);
  Ref<Idle> rc(comp);
  // A Ref to a derived class converts to a Ref to its base, and the converted one must turn null
  // together with the original.
  Ref<Component> base = rc;
  // Only the parent is named. The child and its component go with it, which the four Refs and the
  // empty object list confirm.
  world.Destroy(parent);
  world.RunFrame(kStep);
  EXPECT_FALSE(p);
  EXPECT_FALSE(c);
  EXPECT_FALSE(rc);
  EXPECT_FALSE(base);
  EXPECT_TRUE(world.objects().empty());
}

TEST(Refs, DestroyCalledFromOnDestroyIsHonouredInTheSamePass) {
  // Passes destruction on: when this component's object goes, the hook asks for the next object to
  // be destroyed, from inside the pass that is already running.
  struct Chain : Component {
    GameObject* next = nullptr;
    void OnDestroy() override {
      if (next) world().Destroy(*next);
    }
  };
  World world;
  GameObject& a = world.CreateObject("a");
  GameObject& b = world.CreateObject("b");
  a.AddComponent<Chain>().next = &b;
  Ref<GameObject> rb(b);
  world.Destroy(a);
  // One frame has to be enough. If requests made during the pass were put off to the next frame,
  // rb would still read true here.
  world.RunFrame(kStep);
  EXPECT_FALSE(rb);
}

// A class no other derives from: the world looks it up in a list of its own.
class Sealed final : public Component {};

// Asked the same of a class others may derive from and of a final one.
template <class T>
void FindsObjectsOfTypeInCreationOrderAndByName() {
  World world;
  auto& a = world.CreateObject("a").AddComponent<T>();
  // Created between the other two, so a search that includes inactive objects has to give a, h, b
  // and cannot simply append the inactive ones at the end.
  GameObject& hidden = world.CreateObject("hidden", nullptr, false);
  auto& h = hidden.AddComponent<T>();
  auto& b = world.CreateObject("b").AddComponent<T>();
  // Inactive objects are left out unless the argument is true. The same rule holds for the search
  // by name, which does not find "hidden".
  EXPECT_EQ(world.FindObjectsOfType<T>(), (std::vector<T*>{&a, &b}));
  EXPECT_EQ(world.FindObjectsOfType<T>(true), (std::vector<T*>{&a, &h, &b}));
  EXPECT_EQ(world.FindObjectOfType<T>(), &a);
  EXPECT_EQ(world.Find("b"), &b.gameObject());
  EXPECT_EQ(world.Find("hidden"), nullptr);
  // The test sees the same components in the same order, and stops at the first that holds.
  std::vector<T*> asked;
  // Notes each component it is asked about, so the test can check the order of the questions and
  // where they stop.
  auto isHidden = [&](T& idle) {
    asked.push_back(&idle);
    return &idle == &h;
  };
  // Without inactive objects h is not offered, so both a and b are asked and the answer is false.
  EXPECT_FALSE(world.AnyObjectOfType<T>(isHidden));
  EXPECT_EQ(asked, (std::vector<T*>{&a, &b}));
  asked.clear();
  // With inactive objects included, h is second and holds, so b must not be asked.
  EXPECT_TRUE(world.AnyObjectOfType<T>(isHidden, true));
  EXPECT_EQ(asked, (std::vector<T*>{&a, &h}));
  // No frame runs after this, so the destruction is still pending, yet the searches below already
  // skip the component.
  world.Destroy(a.gameObject());
  EXPECT_EQ(world.FindObjectOfType<T>(), &b) << "pending destruction counts as gone";
  EXPECT_FALSE(world.AnyObjectOfType<T>([&](T& idle) { return &idle == &a; }));
}

TEST(Find, ObjectsOfTypeInCreationOrderAndByName) {
  // Idle may have derived classes and Sealed may not. The two are looked up in different ways but
  // must answer alike.
  FindsObjectsOfTypeInCreationOrderAndByName<Idle>();
  FindsObjectsOfTypeInCreationOrderAndByName<Sealed>();
}

TEST(Find, AFinalClassStaysFoundThroughManyDestructionsAndLaterAdditions) {
  World world;
  std::vector<Sealed*> all;
  for (int i = 0; i < 200; ++i)
    all.push_back(&world.CreateObject("s" + std::to_string(i)).AddComponent<Sealed>());
  std::vector<Sealed*> kept;
  for (int i = 0; i < 200; ++i) {
    // Of 200 components, the 50 whose index divides by 4 stay, the other 50 even ones go alone,
    // and the 100 odd ones go with their objects. That leaves 50 in their creation order.
    if (i % 4 == 0) {
      kept.push_back(all[i]);
    } else if (i % 2 == 0) {
      world.Destroy(*all[i]);  // the component alone
    } else {
      world.Destroy(all[i]->gameObject());
    }
  }
  world.RunFrame(kStep);  // most of the list is gone: it closes up
  EXPECT_EQ(world.FindObjectsOfType<Sealed>(), kept);
  Sealed& later = world.CreateObject("later").AddComponent<Sealed>();
  // kept[3] is the component made at index 12. Removing it after a new one was added checks that
  // the list still finds its entries once it has closed up.
  world.Destroy(*kept[3]);
  world.RunFrame(kStep);
  // Mirrors the expected list: 50 less one plus one is 50 again, with the newest at the end.
  kept.erase(kept.begin() + 3);
  kept.push_back(&later);
  EXPECT_EQ(world.FindObjectsOfType<Sealed>(), kept);
}

TEST(Find, ComponentsInChildrenAndParents) {
  World world;
  GameObject& root = world.CreateObject("root");
  GameObject& mid = world.CreateObject("mid", &root.transform());
  // Inactive, so its component counts in the search below the root only when inactive objects are
  // asked for.
  GameObject& leaf = world.CreateObject("leaf", &mid.transform(), false);
  auto& r = root.AddComponent<Idle>();
  auto& l = leaf.AddComponent<Idle>();
  EXPECT_EQ(root.GetComponentsInChildren<Idle>().size(), 1u);
  EXPECT_EQ(root.GetComponentsInChildren<Idle>(true), (std::vector<Idle*>{&r, &l}));
  // The search upwards starts at the object itself, so the leaf finds its own component, although
  // it is inactive. mid has none and goes on to the root.
  EXPECT_EQ(leaf.GetComponentInParent<Idle>(), &l);
  EXPECT_EQ(mid.GetComponentInParent<Idle>(), &r);
  // Names in the path are joined by "/" and start below the transform that is asked. An inactive
  // object is still found this way.
  EXPECT_EQ(root.transform().Find("mid/leaf"), &leaf.transform());
  EXPECT_EQ(root.transform().Find("mid/none"), nullptr);
}

namespace {

// Compares component by component with an absolute tolerance, since rotations by 90 degrees leave
// small rounding errors that an exact comparison would reject.
void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
  EXPECT_TRUE(glm::all(glm::epsilonEqual(a, b, eps)))
      << "(" << a.x << "," << a.y << "," << a.z << ") vs (" << b.x << "," << b.y << "," << b.z
      << ")";
}

}  // namespace

TEST(Transforms, EulerAnglesApplyZThenXThenY) {
  struct Case {
    glm::vec3 euler;
    glm::vec3 forward;
  };
  const Case cases[] = {
      {{0, 90, 0}, {1, 0, 0}},    // yaw right turns +z to +x
      {{0, -90, 0}, {-1, 0, 0}},
      {{90, 0, 0}, {0, -1, 0}},   // pitch down looks at the floor
      {{0, 0, 90}, {0, 0, 1}},    // roll keeps forward
      {{90, 90, 0}, {0, -1, 0}},  // pitch first, then yaw: still straight down
  };
  for (const Case& c : cases) {
    // Forward is +z. The case {90, 90, 0} settles the order: yaw first would turn +z to +x, which
    // pitch about x leaves alone, giving (1, 0, 0) instead of (0, -1, 0).
    ExpectNear(platform::EulerToQuat(c.euler) * glm::vec3(0, 0, 1), c.forward);
  }
  // Roll then yaw: +x rolled to +y stays +y under yaw.
  ExpectNear(platform::EulerToQuat({0, 90, 90}) * glm::vec3(1, 0, 0), {0, 1, 0});
}

TEST(Transforms, EulerRoundTrip) {
  const glm::vec3 cases[] = {{10, 20, 30}, {0, 270, 0}, {45, 135, 300}, {350, 5, 0}};
  for (const glm::vec3& e : cases) {
    const glm::quat q = platform::EulerToQuat(e);
    // Goes through angles and back, then compares rotations, because different angle triples can
    // describe the same rotation.
    const glm::quat back = platform::EulerToQuat(platform::QuatToEuler(q));
    // q and -q are the same rotation, so the dot product may come out as 1 or -1. The absolute
    // value accepts both.
    EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-5f) << e.x << "," << e.y << "," << e.z;
  }
  ExpectNear(platform::QuatToEuler(platform::EulerToQuat({10, 20, 30})), {10, 20, 30}, 1e-3f);
}

TEST(Transforms, WorldFollowsParentChain) {
  World world;
  GameObject& parent = world.CreateObject("p");
  GameObject& child = world.CreateObject("c", &parent.transform());
  parent.transform().SetPosition({10, 0, 0});
  parent.transform().SetEulerAngles({0, 90, 0});
  parent.transform().SetLocalScale({2, 2, 2});
  child.transform().SetLocalPosition({0, 0, 1});
  // Local (0, 0, 1) is scaled to (0, 0, 2), turned by the yaw to (2, 0, 0) and moved by the
  // parent's (10, 0, 0) to (12, 0, 0).
  ExpectNear(child.transform().position(), {12, 0, 0});
  ExpectNear(child.transform().forward(), {1, 0, 0});
  ExpectNear(child.transform().lossyScale(), {2, 2, 2});
  parent.transform().SetPosition({0, 5, 0});  // a moved parent moves the cached child
  ExpectNear(child.transform().position(), {2, 5, 0});
  child.transform().SetPosition({0, 5, 4});  // world +z is the parent's -x, at scale 2
  // The offset from the parent is (0, 0, 4). Along the parent's -x that is -4, and the scale of 2
  // makes it -2.
  ExpectNear(child.transform().localPosition(), {-2, 0, 0});
  ExpectNear(parent.transform().InverseTransformPoint({0, 5, 4}), {-2, 0, 0});
}

TEST(Transforms, ReparentingKeepsWorldPlacementOrLocalOnRequest) {
  World world;
  GameObject& a = world.CreateObject("a");
  GameObject& b = world.CreateObject("b");
  GameObject& c = world.CreateObject("c");
  a.transform().SetPosition({1, 2, 3});
  a.transform().SetEulerAngles({0, 45, 0});
  b.transform().SetPosition({-4, 0, 0});
  b.transform().SetEulerAngles({0, 90, 0});
  b.transform().SetLocalScale({2, 1, 1});
  // The world placement is saved before reparenting and is compared twice: under b, and again once
  // a is back at the root.
  const glm::vec3 pos = a.transform().position();
  const glm::vec3 fwd = a.transform().forward();
  a.transform().SetParent(&b.transform());
  ExpectNear(a.transform().position(), pos);
  ExpectNear(a.transform().forward(), fwd);
  EXPECT_EQ(b.transform().childCount(), 1);

  c.transform().SetLocalPosition({1, 0, 0});
  c.transform().SetParent(&b.transform(), /*worldPositionStays=*/false);
  ExpectNear(c.transform().localPosition(), {1, 0, 0});
  // Here the local values are kept, so the world position changes: (1, 0, 0) scales to (2, 0, 0),
  // turns to (0, 0, -2) and shifts by (-4, 0, 0).
  ExpectNear(c.transform().position(), {-4, 0, -2});  // +x of b is -z, scaled by 2

  b.transform().SetParent(&a.transform());  // would be a cycle: refused
  EXPECT_EQ(b.transform().parent(), nullptr);
  a.transform().SetParent(nullptr);
  ExpectNear(a.transform().position(), pos);
  // a has left, so the one remaining child is c.
  EXPECT_EQ(b.transform().childCount(), 1);
}

TEST(Transforms, ReparentingUnderInactiveParentDeactivates) {
  World world;
  Journal j;
  GameObject& off = world.CreateObject("off", nullptr, false);
  GameObject& go = world.CreateObject("go");
  go.AddComponent<Recorder>(j, "go");
  Take(j);
  // The object's own flag stays true, but its new parent is inactive, so it stops counting as
  // active and OnDisable runs inside SetParent.
  go.transform().SetParent(&off.transform());
  EXPECT_EQ(Take(j), (Journal{"go.OnDisable"}));
  go.transform().SetParent(nullptr);
  EXPECT_EQ(Take(j), (Journal{"go.OnEnable"}));
}

TEST(Transforms, LookAtAndSiblingOrder) {
  World world;
  GameObject& p = world.CreateObject("p");
  GameObject& a = world.CreateObject("a", &p.transform());
  GameObject& b = world.CreateObject("b", &p.transform());
  // The object sits at the origin, so the direction to the target is the target itself, cut to
  // length 1.
  a.transform().LookAt({0, 0, -5});
  ExpectNear(a.transform().forward(), {0, 0, -1});
  a.transform().LookAt({3, 0, 0});
  ExpectNear(a.transform().forward(), {1, 0, 0});
  ExpectNear(a.transform().up(), {0, 1, 0});
  // b was created second and moves to the front, which pushes a from index 0 to 1.
  b.transform().SetAsFirstSibling();
  EXPECT_EQ(p.transform().GetChild(0), &b.transform());
  EXPECT_EQ(a.transform().GetSiblingIndex(), 1);
}

TEST(Frame, FixedStepDriverAdvancesScaledAndUnscaledTime) {
  World world;
  platform::FixedStepDriver driver(world);
  // Sixty steps add up to one second, so each step is a sixtieth.
  driver.Step(60);
  EXPECT_EQ(world.time().frameCount, 60);
  EXPECT_NEAR(world.time().time, 1.0, 1e-4);
  world.time().timeScale = 0.0f;
  // At scale 0 the scaled clock stays at 1.0 while the unscaled one gains the half second and
  // reaches 1.5.
  driver.RunFor(0.5f);
  EXPECT_NEAR(world.time().time, 1.0, 1e-4);
  EXPECT_NEAR(world.time().unscaledTime, 1.5, 1e-4);
  EXPECT_EQ(world.time().deltaTime, 0.0f);
  world.RunFrame(5.0f);  // a stall counts as the maximum step
  EXPECT_FLOAT_EQ(world.time().unscaledDeltaTime, world.time().maximumDeltaTime);
  int frames = 0;
  // The condition first holds on its eleventh check, so RunUntil has to keep asking and report
  // success before the limit of 1.0 runs out.
  EXPECT_TRUE(driver.RunUntil([&] { return ++frames > 10; }, 1.0f));
}

namespace {

// Shared by the services and the component below, since a service is made by the world and gets
// nothing but the world. The tests clear it first because it outlives them.
std::vector<std::string> serviceJournal;

// A service that notes when it is made and destroyed, and whether every object was gone by then.
template <int N>
class TrackedService : public platform::WorldService {
 public:
  explicit TrackedService(World& world) : world_(world) { Note("made"); }
  // Reads the object list while the service is being destroyed, so the note tells whether the
  // objects went first.
  ~TrackedService() override { Note(world_.objects().empty() ? "gone" : "gone before objects"); }
  // A mark for the test: finding the same value on a later Get proves that the service was not
  // made again.
  int uses = 0;

 private:
  void Note(const char* what) { serviceJournal.push_back(std::to_string(N) + "." + what); }
  World& world_;
};

// Plugs into the physics and tween stages, so a frame shows where they run.
class StagedService : public platform::WorldService {
 public:
  explicit StagedService(World& world) {
    // Installing the stages in the constructor means that the first Get of this service is enough
    // to hook it into the frame.
    world.physicsStage = [] { serviceJournal.push_back("physics"); };
    world.tweenStage = [] { serviceJournal.push_back("tweens"); };
  }
};

class FrameNotes : public Component {
 public:
  void Update() override { serviceJournal.push_back("Update"); }
  void LateUpdate() override { serviceJournal.push_back("LateUpdate"); }
};

}  // namespace

TEST(Services, MadeOnFirstUseOncePerWorldAndGoneAfterTheObjectsNewestFirst) {
  serviceJournal.clear();
  {
    World world;
    world.CreateObject("thing").AddComponent<Idle>();
    EXPECT_TRUE(serviceJournal.empty());
    world.Get<TrackedService<1>>().uses = 3;
    world.Get<TrackedService<2>>();
    EXPECT_EQ(world.Get<TrackedService<1>>().uses, 3);
    World other;
    // The other world has a service of its own, so the 3 set above does not show here.
    EXPECT_EQ(other.Get<TrackedService<1>>().uses, 0);
  }
  // The last three notes come from the end of the block. "other" was declared last and goes first
  // with its "1.gone", then "world" drops service 2 before service 1.
  EXPECT_EQ(serviceJournal, (Journal{"1.made", "2.made", "1.made", "1.gone", "2.gone", "1.gone"}));
}

TEST(Services, StagesRunAtTheirPlaceInTheFrame) {
  serviceJournal.clear();
  World world;
  world.CreateObject("notes").AddComponent<FrameNotes>();
  world.RunFrame(1.0f / 60.0f);  // starts only
  // Drops what the first frame noted, so the journal holds the one frame that runs with the stages
  // installed.
  serviceJournal.clear();
  world.Get<StagedService>();
  world.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(serviceJournal, (Journal{"Update", "physics", "tweens", "LateUpdate"}));
}
