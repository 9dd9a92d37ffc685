// PhysicsWorld: registration and roles, the spatial hash, the step (bodies, contacts, events)
// and the overlap queries.
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_map>

#include "platform/core/scratch_lists.h"
#include "platform/core/world.h"
#include "platform/physics/cell_grid_trigger.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/rigidbody.h"

namespace platform {

// Tracks which colliders touch and tells their objects when a contact begins or ends. A registered
// collider gets a slot and waits as pending until a step or query gives it a role, which decides
// the list it sits in and whether it is hashed. Each step moves the bodies, refreshes the statics,
// builds sorted contact lists and compares them with the previous step's to produce exits and
// enters. Handlers may register or remove colliders, so the lists are put in order before events
// go out. The queries read the same roles and the same static hash.
struct PhysicsWorld::Proxy {
  Collider* collider = nullptr;  // null: a free slot
  // Results of the casts made once in Add; null or false when the collider is of another type.
  BoxCollider* box = nullptr;
  CellGridTrigger* grid = nullptr;
  bool character = false;
  Role role = Role::Pending;
  int listIndex = -1;  // place in the list of its role
  Bounds bounds;       // statics: the bounds last hashed
  // Cell range a static was hashed under. Erase must get exactly this range, even after the
  // collider has moved.
  int x0 = 0, z0 = 0, x1 = -1, z1 = -1;
  // Equal to the world's stamp_ when the slot was already visited in the current pass.
  std::uint32_t stamp = 0;
  // Registration order. Slot numbers are reused, so they cannot tell which collider came first.
  std::uint64_t serial = 0;
};

// The heard flags travel with the contact from step to step, so its exit reaches just the sides
// that were told of the entry.
struct PhysicsWorld::PairState {
  std::uint64_t key = 0;  // lower slot in the high half
  bool heardA = false;    // the lower slot's side was told of the entry
  bool heardB = false;
};

struct PhysicsWorld::CellState {
  int mover = 0;
  int grid = 0;
  int row = 0;
  int column = 0;
  bool heardMover = false;
  bool heardGrid = false;

  // Leaves out the heard flags, so a cell contact found anew matches the one kept from the
  // previous step.
  auto Key() const { return std::make_tuple(mover, grid, row, column); }
  bool operator<(const CellState& o) const { return Key() < o.Key(); }
  bool SameCell(const CellState& o) const { return Key() == o.Key(); }
};

// Exits carry handles, because their contact is already gone from the lists; enters carry the key
// or cell, by which DeliverEnter looks up the standing contact.
struct PhysicsWorld::Event {
  enum class Kind { PairExit, CellExit, PairEnter, CellEnter };
  Kind kind = Kind::PairExit;
  Ref<Collider> a;  // the lower slot, or the mover of a cell contact
  Ref<Collider> b;  // the higher slot, or the grid
  bool heardA = false;
  bool heardB = false;
  std::uint64_t key = 0;
  CellState cell;
};

/// Square cells on the x–z plane, each listing the slots whose bounds reach into it. A slot
/// spanning too many cells is kept on a list that every query visits.
class PhysicsWorld::SpatialHash {
 public:
  // A range of 16 by 16 cells is still hashed; 17 by 16, or 272 cells, goes to the oversize list.
  static constexpr int kMaxCellsPerEntry = 256;

  explicit SpatialHash(float cellSize) : cellSize_(cellSize) {}

  void Range(const Bounds& b, int& x0, int& z0, int& x1, int& z1) const {
    x0 = Index(b.min().x);
    z0 = Index(b.min().z);
    x1 = Index(b.max().x);
    z1 = Index(b.max().z);
  }
  static bool Oversize(int x0, int z0, int x1, int z1) {
    // Widened first: Index allows cells up to 1e8 either way, so the product would overflow an
    // int.
    return (static_cast<long long>(x1) - x0 + 1) * (static_cast<long long>(z1) - z0 + 1) >
           kMaxCellsPerEntry;
  }

  void Insert(int slot, int x0, int z0, int x1, int z1) {
    if (Oversize(x0, z0, x1, z1)) {
      oversize_.push_back(slot);
      return;
    }
    for (int x = x0; x <= x1; ++x)
      for (int z = z0; z <= z1; ++z) buckets_[Key(x, z)].push_back(slot);
    // Counts hashed slots, not cells, and leaves out the oversize ones.
    ++entries_;
  }

  void Erase(int slot, int x0, int z0, int x1, int z1) {
    if (Oversize(x0, z0, x1, z1)) {
      // The same range leads to the same choice as in Insert, so the slot is looked for where it
      // was put.
      EraseFrom(oversize_, slot);
      return;
    }
    for (int x = x0; x <= x1; ++x)
      for (int z = z0; z <= z1; ++z) {
        auto it = buckets_.find(Key(x, z));
        if (it != buckets_.end()) EraseFrom(it->second, slot);
      }
    --entries_;
  }

  // Keeps the buckets' storage: the hash of trigger movers is refilled every step.
  void Clear() {
    // Movers that roam would leave an empty bucket behind in each cell they passed; past this size
    // the map starts afresh.
    if (buckets_.size() > 4096) {
      buckets_.clear();
    } else {
      for (auto& entry : buckets_) entry.second.clear();
    }
    oversize_.clear();
    entries_ = 0;
  }

  /// Calls `visit(slot)` for every slot listed in a cell `area` reaches; a slot spanning
  /// several of them is visited once per cell.
  template <class Visit>
  void Query(const Bounds& area, Visit&& visit) const {
    // Visited whatever the area, so a visitor that needs a true overlap has to test for it.
    for (int slot : oversize_) visit(slot);
    if (entries_ == 0) return;
    int x0, z0, x1, z1;
    Range(area, x0, z0, x1, z1);
    const long long cells =
        (static_cast<long long>(x1) - x0 + 1) * (static_cast<long long>(z1) - z0 + 1);
    // Walks whichever is shorter: an area of 100 by 100 cells over 300 buckets means 300 checks
    // instead of 10000 lookups.
    if (cells > static_cast<long long>(buckets_.size())) {
      for (const auto& entry : buckets_) {
        // Undoes Key; the cast through 32 signed bits brings negative cells back.
        const int x = static_cast<int>(static_cast<std::int32_t>(entry.first >> 32));
        const int z = static_cast<int>(static_cast<std::int32_t>(entry.first & 0xFFFFFFFFu));
        if (x < x0 || x > x1 || z < z0 || z > z1) continue;
        for (int slot : entry.second) visit(slot);
      }
      return;
    }
    for (int x = x0; x <= x1; ++x)
      for (int z = z0; z <= z1; ++z) {
        auto it = buckets_.find(Key(x, z));
        if (it == buckets_.end()) continue;
        for (int slot : it->second) visit(slot);
      }
  }

 private:
  static std::uint64_t Key(int x, int z) {
    // Going through 32 unsigned bits keeps a negative z from spreading its sign over the half that
    // holds x.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
           static_cast<std::uint32_t>(z);
  }
  // Far-away or non-finite coordinates fold onto the outermost cells.
  int Index(float v) const {
    // Floor, not truncation: with cells of size 2, -0.5 belongs to cell -1, while truncating would
    // put it in cell 0 along with 0.5.
    float c = std::floor(v / cellSize_);
    // Written as a negated comparison so that NaN, which fails every ordering, lands here as well.
    if (!(c > -1e8f)) c = -1e8f;
    if (!(c < 1e8f)) c = 1e8f;
    return static_cast<int>(c);
  }
  static void EraseFrom(std::vector<int>& list, int slot) {
    // Fills the gap with the last entry, as the order within a cell carries no meaning.
    auto it = std::find(list.begin(), list.end(), slot);
    if (it == list.end()) return;
    *it = list.back();
    list.pop_back();
  }

  float cellSize_;
  std::unordered_map<std::uint64_t, std::vector<int>> buckets_;
  std::vector<int> oversize_;
  int entries_ = 0;
};

namespace {

std::uint64_t PairKey(int a, int b) {
  // Either order gives one key: 7 and 3 both ways yield 3 in the high half and 7 in the low half.
  if (a > b) std::swap(a, b);
  return (static_cast<std::uint64_t>(a) << 32) | static_cast<std::uint32_t>(b);
}
int LowSlot(std::uint64_t key) {
  return static_cast<int>(key >> 32);
}
int HighSlot(std::uint64_t key) {
  return static_cast<int>(key & 0xFFFFFFFFu);
}

// Tells every active component of `self`'s object of a contact with `other`. Handlers may add
// components or change activity, so the list is re-read at each step.
template <class Call>
void Notify(Collider& self, Call&& call) {
  const auto& components = self.gameObject().components();
  for (size_t i = 0; i < components.size(); ++i) {
    Component* c = components[i].get();
    if (c->isActiveAndEnabled()) call(*c);
  }
}

void NotifyPair(Collider& self, Collider& other, bool enter) {
  Notify(self, [&](Component& c) {
    if (enter) {
      c.OnTriggerEnter(other);
    } else {
      c.OnTriggerExit(other);
    }
  });
}

void NotifyCell(Collider& self, Collider& other, int column, int row, bool enter) {
  Notify(self, [&](Component& c) {
    if (enter) {
      c.OnTriggerEnterCell(other, column, row);
    } else {
      c.OnTriggerExitCell(other, column, row);
    }
  });
}

}  // namespace

PhysicsWorld::PhysicsWorld(World& world)
    : world_(world),
      staticHash_(std::make_unique<SpatialHash>(kBroadphaseCellSize)),
      triggerMoverHash_(std::make_unique<SpatialHash>(kBroadphaseCellSize)) {
  // The time is read when the stage runs, so each step gets the value current then.
  world.physicsStage = [this] { Step(world_.time().deltaTime); };
}

PhysicsWorld::~PhysicsWorld() {
  for (Proxy& p : proxies_)
    if (p.collider) {
      // Colliders and bodies that outlive the world are left looking unregistered; no exits are
      // delivered here.
      p.collider->physics_ = nullptr;
      p.collider->slot_ = -1;
    }
  for (Rigidbody* body : bodies_) body->physics_ = nullptr;
}

int PhysicsWorld::colliderCount() const {
  // Each registered collider sits in exactly one of the five role lists, so their sizes add up to
  // the total.
  return static_cast<int>(pending_.size() + statics_.size() + movers_.size() + grids_.size() +
                          containers_.size());
}

int PhysicsWorld::contactCount() const {
  return static_cast<int>(pairs_.size());
}
int PhysicsWorld::cellContactCount() const {
  return static_cast<int>(cells_.size());
}

// ---- registration and roles -----------------------------------------------------------------

void PhysicsWorld::Add(Collider& c) {
  // One registration at a time: a collider already held by a physics world is left as it is.
  if (c.physics_) return;
  int slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = static_cast<int>(proxies_.size());
    proxies_.emplace_back();
  }
  Proxy& p = proxies_[static_cast<size_t>(slot)];
  // Wipes what the slot's last user left; listIndex -1 then tells SetRole that the slot is in no
  // list yet.
  p = Proxy();
  p.collider = &c;
  p.box = dynamic_cast<BoxCollider*>(&c);
  p.grid = dynamic_cast<CellGridTrigger*>(&c);
  p.character = dynamic_cast<CharacterController*>(&c) != nullptr;
  p.serial = nextSerial_++;
  c.physics_ = this;
  c.slot_ = slot;
  // Classified at the next step or query, once the creator has set the fields.
  SetRole(slot, Role::Pending);
}

void PhysicsWorld::Remove(Collider& c) {
  Unregister(c, /*deliver=*/true);
}
// Drops the collider's contacts like Remove, but tells nobody.
void PhysicsWorld::Forget(Collider& c) {
  Unregister(c, /*deliver=*/false);
}

PhysicsWorld::Event PhysicsWorld::PairExit(const PairState& gone) const {
  Event e;
  e.kind = Event::Kind::PairExit;
  // Goes through the slots, so an exit has to be built while both still hold their colliders;
  // Unregister does so before it resets the proxy.
  e.a = Ref<Collider>(proxies_[static_cast<size_t>(LowSlot(gone.key))].collider);
  e.b = Ref<Collider>(proxies_[static_cast<size_t>(HighSlot(gone.key))].collider);
  e.heardA = gone.heardA;
  e.heardB = gone.heardB;
  return e;
}

PhysicsWorld::Event PhysicsWorld::CellExit(const CellState& gone) const {
  Event e;
  e.kind = Event::Kind::CellExit;
  e.a = Ref<Collider>(proxies_[static_cast<size_t>(gone.mover)].collider);
  e.b = Ref<Collider>(proxies_[static_cast<size_t>(gone.grid)].collider);
  e.heardA = gone.heardMover;
  e.heardB = gone.heardGrid;
  e.cell = gone;
  return e;
}

void PhysicsWorld::Unregister(Collider& c, bool deliver) {
  if (c.physics_ != this) return;
  const int slot = c.slot_;
  // A handler of these exits may remove more colliders: each removal gets a list of its own.
  ScratchLists<Event>::Lease lease;
  std::vector<Event>& exits = lease.list();
  // remove_if keeps the remaining order, so the contacts stay sorted for the search in
  // DeliverEnter and the comparison in the next step.
  auto pairEnd = std::remove_if(pairs_.begin(), pairs_.end(), [&](const PairState& p) {
    if (LowSlot(p.key) != slot && HighSlot(p.key) != slot) return false;
    if (deliver) exits.push_back(PairExit(p));
    return true;
  });
  pairs_.erase(pairEnd, pairs_.end());
  auto cellEnd = std::remove_if(cells_.begin(), cells_.end(), [&](const CellState& s) {
    if (s.mover != slot && s.grid != slot) return false;
    if (deliver) exits.push_back(CellExit(s));
    return true;
  });
  cells_.erase(cellEnd, cells_.end());

  // Takes the slot out of its role's list and, for a static, out of the hash, so that only the
  // pending list is left to clean up.
  SetRole(slot, Role::Pending);
  auto& list = pending_;
  const int at = proxies_[static_cast<size_t>(slot)].listIndex;
  // The last slot fills the gap and must learn its new place. The proxy is reset only afterwards,
  // because the slot may itself be the last one.
  list[static_cast<size_t>(at)] = list.back();
  proxies_[static_cast<size_t>(list.back())].listIndex = at;
  list.pop_back();
  proxies_[static_cast<size_t>(slot)] = Proxy();
  freeSlots_.push_back(slot);
  c.physics_ = nullptr;
  c.slot_ = -1;
  // Delivered after the books are straight: a handler may enable or disable more colliders.
  if (deliver) Deliver(exits);
}

void PhysicsWorld::Classify(int slot) {
  Proxy& p = proxies_[static_cast<size_t>(slot)];
  Role role = Role::Static;
  // The order sets the precedence: a grid stays a grid and a containment box a container even when
  // a body sits on the same object.
  if (p.grid) {
    role = Role::Grid;
  } else if (p.character) {
    role = Role::Mover;
  } else if (p.box && p.box->containment) {
    role = Role::Container;
  } else {
    for (const auto& c : p.collider->gameObject().components()) {
      auto* body = dynamic_cast<Rigidbody*>(c.get());
      // Only a body registered here counts, so colliders of a body that has been removed fall back
      // to static.
      if (body && body->physics_ == this) role = Role::Mover;
    }
  }
  SetRole(slot, role);
}

void PhysicsWorld::SetRole(int slot, Role role) {
  Proxy& p = proxies_[static_cast<size_t>(slot)];
  auto listOf = [&](Role r) -> std::vector<int>& {
    switch (r) {
      case Role::Static:
        return statics_;
      case Role::Mover:
        return movers_;
      case Role::Grid:
        return grids_;
      case Role::Container:
        return containers_;
      case Role::Pending:
        break;
    }
    return pending_;
  };
  // Negative only for a slot fresh from Add, which has no old list to leave.
  if (p.listIndex >= 0) {
    if (p.role == role) return;
    std::vector<int>& old = listOf(p.role);
    old[static_cast<size_t>(p.listIndex)] = old.back();
    proxies_[static_cast<size_t>(old.back())].listIndex = p.listIndex;
    old.pop_back();
    // Uses the stored range, before the code below can overwrite it.
    if (p.role == Role::Static) staticHash_->Erase(slot, p.x0, p.z0, p.x1, p.z1);
  }
  p.role = role;
  std::vector<int>& list = listOf(role);
  p.listIndex = static_cast<int>(list.size());
  list.push_back(slot);
  if (role == Role::Static) {
    // Bounds and cell range are recorded together with the insertion; RefreshStatics compares
    // against them later.
    p.bounds = p.collider->bounds();
    staticHash_->Range(p.bounds, p.x0, p.z0, p.x1, p.z1);
    staticHash_->Insert(slot, p.x0, p.z0, p.x1, p.z1);
  }
}

void PhysicsWorld::RolesOfObject(GameObject& object) {
  for (const auto& c : object.components()) {
    auto* collider = dynamic_cast<Collider*>(c.get());
    if (!collider || collider->physics_ != this) continue;
    // Pending colliders are left alone, since SyncPending will classify them with the body's state
    // as it is then.
    if (proxies_[static_cast<size_t>(collider->slot_)].role != Role::Pending)
      Classify(collider->slot_);
  }
}

void PhysicsWorld::Add(Rigidbody& body) {
  if (body.physics_) return;
  body.physics_ = this;
  body.index_ = static_cast<int>(bodies_.size());
  bodies_.push_back(&body);
  // Colliders of this object that were classified as static before the body came now become
  // movers.
  RolesOfObject(body.gameObject());
}

void PhysicsWorld::Remove(Rigidbody& body) {
  if (body.physics_ != this) return;
  // Must come first: Classify looks at the body's physics_, and while that is set the colliders
  // would remain movers.
  Forget(body);
  RolesOfObject(body.gameObject());
}

// Leaves the roles of the object's colliders as they are; Remove recomputes them.
void PhysicsWorld::Forget(Rigidbody& body) {
  if (body.physics_ != this) return;
  const size_t at = static_cast<size_t>(body.index_);
  bodies_[at] = bodies_.back();
  bodies_[at]->index_ = body.index_;
  bodies_.pop_back();
  body.physics_ = nullptr;
  body.index_ = -1;
}

// Classify never assigns the pending role, so each call shortens the list and the loop ends.
void PhysicsWorld::SyncPending() {
  while (!pending_.empty()) Classify(pending_.back());
}

bool PhysicsWorld::Active(int slot) const {
  const Collider* c = proxies_[static_cast<size_t>(slot)].collider;
  return c && c->isActiveAndEnabled();
}

template <class Visit>
void PhysicsWorld::ForEachStaticNear(const Bounds& area, Visit&& visit) {
  // A new stamp outdates all earlier marks, so a static spanning several cells is visited once.
  // The visitor must not start another such pass or change a static's role: the first moves the
  // stamp, the second alters the lists being walked.
  ++stamp_;
  staticHash_->Query(area, [&](int slot) {
    Proxy& p = proxies_[static_cast<size_t>(slot)];
    if (p.stamp == stamp_) return;
    p.stamp = stamp_;
    visit(slot, p);
  });
}

// ---- the step -------------------------------------------------------------------------------

void PhysicsWorld::Step(float deltaTime) {
  // Roles come first so that new colliders take part in this step, and bodies move before the
  // contacts are sought, so contacts reflect the new positions.
  SyncPending();
  for (size_t i = 0; i < bodies_.size(); ++i)
    if (bodies_[i]->isActiveAndEnabled()) bodies_[i]->Integrate(deltaTime, gravity, floorHeight);
  RefreshStatics();
  FindContacts();
}

// A static whose bounds changed moves in the hash only when it reaches other cells. At most
// kStaticRefreshBudget statics are re-read per step, taken in turn.
void PhysicsWorld::RefreshStatics() {
  const size_t budget = std::min(statics_.size(), static_cast<size_t>(kStaticRefreshBudget));
  // Resumes where the last step stopped, so a long list is covered over several steps.
  size_t i = refreshCursor_;
  for (size_t done = 0; done < budget && !statics_.empty(); ++done) {
    if (i >= statics_.size()) i = 0;
    const int slot = statics_[i];
    Proxy& p = proxies_[static_cast<size_t>(slot)];
    if (p.box && p.box->containment) {
      SetRole(slot, Role::Container);  // another slot now sits at i
      continue;
    }
    ++i;
    const Bounds now = p.collider->bounds();
    if (now == p.bounds) continue;
    p.bounds = now;
    int x0, z0, x1, z1;
    staticHash_->Range(now, x0, z0, x1, z1);
    // Same cells: the hash is already right and only the stored bounds needed updating.
    if (x0 == p.x0 && z0 == p.z0 && x1 == p.x1 && z1 == p.z1) continue;
    staticHash_->Erase(slot, p.x0, p.z0, p.x1, p.z1);
    p.x0 = x0, p.z0 = z0, p.x1 = x1, p.z1 = z1;
    staticHash_->Insert(slot, x0, z0, x1, z1);
  }
  refreshCursor_ = i;
  // All containers are checked on each step. When one turns static, SetRole puts the last
  // container at i, so i stays put for it.
  for (size_t i = 0; i < containers_.size();) {
    const int slot = containers_[i];
    if (!proxies_[static_cast<size_t>(slot)].box->containment) {
      SetRole(slot, Role::Static);
      continue;
    }
    ++i;
  }
}

void PhysicsWorld::FindContacts() {
  scratchPairs_.clear();
  scratchCells_.clear();
  // Runs parallel to movers_, so a mover's listIndex also finds its shape. Entries of inactive
  // movers may be stale, but nothing below reads them.
  moverShapes_.resize(movers_.size());
  triggerMoverHash_->Clear();
  for (size_t i = 0; i < movers_.size(); ++i) {
    const int slot = movers_[i];
    if (!Active(slot)) continue;
    Collider& c = *proxies_[static_cast<size_t>(slot)].collider;
    moverShapes_[i] = c.shape();
    // Solid movers stay out of this hash: two solids make no contact, and a solid mover finds the
    // trigger ones from its own side.
    if (!c.isTrigger) continue;
    int x0, z0, x1, z1;
    triggerMoverHash_->Range(moverShapes_[i].bounds(), x0, z0, x1, z1);
    triggerMoverHash_->Insert(slot, x0, z0, x1, z1);
  }

  for (size_t i = 0; i < movers_.size(); ++i) {
    const int m = movers_[i];
    if (!Active(m)) continue;
    const Shape& shape = moverShapes_[i];
    const Bounds reach = shape.bounds();
    const bool moverIsTrigger = proxies_[static_cast<size_t>(m)].collider->isTrigger;
    ForEachStaticNear(reach, [&](int s, Proxy& p) {
      // A contact needs a trigger on at least one side.
      if (!moverIsTrigger && !p.collider->isTrigger) return;
      if (!p.collider->isActiveAndEnabled()) return;
      if (Overlaps(shape, p.collider->shape())) scratchPairs_.push_back({PairKey(m, s)});
    });
    // Two trigger movers would find each other twice: the lower slot keeps the pair.
    triggerMoverHash_->Query(reach, [&](int o) {
      Proxy& p = proxies_[static_cast<size_t>(o)];
      // Relies on the static pass just above having advanced the stamp for this mover. With
      // trigger movers in slots 4 and 9, slot 4 records the pair and slot 9 skips it; a solid
      // mover keeps any trigger it finds, as it is not in the hash itself.
      if (o == m || p.stamp == stamp_ || (moverIsTrigger && o < m)) return;
      p.stamp = stamp_;
      if (Overlaps(shape, moverShapes_[static_cast<size_t>(p.listIndex)]))
        scratchPairs_.push_back({PairKey(m, o)});
    });
    // Grids are in no hash, so each active one is asked about each active mover; statics never
    // meet grids.
    for (int g : grids_) {
      if (!Active(g)) continue;
      proxies_[static_cast<size_t>(g)].grid->ForEachCellOverlapping(
          shape, [&](int column, int row) {
            // The row goes before the column, following the field order of CellState.
            scratchCells_.push_back({m, g, row, column});
          });
    }
  }

  std::sort(scratchPairs_.begin(), scratchPairs_.end(),
            [](const PairState& x, const PairState& y) { return x.key < y.key; });
  std::sort(scratchCells_.begin(), scratchCells_.end());

  // Compare with the previous step: gone contacts exit, new ones enter, kept ones keep what
  // their parties have heard. The step's event lists are kept for the next step.
  std::vector<Event>& exits = stepExits_;
  std::vector<Event>& enters = stepEnters_;
  exits.clear();
  enters.clear();
  size_t o = 0;
  // Both lists are sorted, so one pass compares them. With old keys 2, 5, 8 and new keys 5, 9: 2
  // exits, 5 is kept, 8 exits and 9 enters.
  for (PairState& now : scratchPairs_) {
    for (; o < pairs_.size() && pairs_[o].key < now.key; ++o) {
      exits.push_back(PairExit(pairs_[o]));
    }
    if (o < pairs_.size() && pairs_[o].key == now.key) {
      // Takes over the old entry with its heard flags; the fresh one has them cleared.
      now = pairs_[o++];
      continue;
    }
    Event e;
    e.kind = Event::Kind::PairEnter;
    e.key = now.key;
    enters.push_back(std::move(e));
  }
  for (; o < pairs_.size(); ++o) exits.push_back(PairExit(pairs_[o]));
  // The new contacts must be in place before Deliver runs, because DeliverEnter looks them up in
  // pairs_.
  pairs_.swap(scratchPairs_);

  auto cellExit = [&](const CellState& gone) { exits.push_back(CellExit(gone)); };
  o = 0;
  // The same comparison for cells, ordered by mover, grid, row and column.
  for (CellState& now : scratchCells_) {
    for (; o < cells_.size() && cells_[o] < now; ++o) cellExit(cells_[o]);
    if (o < cells_.size() && cells_[o].SameCell(now)) {
      now = cells_[o++];
      continue;
    }
    Event e;
    e.kind = Event::Kind::CellEnter;
    e.cell = now;
    enters.push_back(std::move(e));
  }
  for (; o < cells_.size(); ++o) cellExit(cells_[o]);
  cells_.swap(scratchCells_);

  // Exits go out before any enter, so a mover crossing to the next cell leaves the old one first.
  for (Event& e : enters) exits.push_back(std::move(e));
  enters.clear();
  Deliver(exits);
  exits.clear();  // the colliders' handles go now, not at the next step
}

// ---- delivery -------------------------------------------------------------------------------

void PhysicsWorld::Deliver(std::vector<Event>& events) {
  for (const Event& e : events) {
    switch (e.kind) {
      case Event::Kind::PairExit:
        // The handles are tested again before the second call, since the first side's handlers may
        // have done away with either collider.
        if (e.heardA && e.a && e.b) NotifyPair(*e.a, *e.b, false);
        if (e.heardB && e.a && e.b) NotifyPair(*e.b, *e.a, false);
        break;
      case Event::Kind::CellExit:
        if (e.heardA && e.a && e.b) NotifyCell(*e.a, *e.b, e.cell.column, e.cell.row, false);
        if (e.heardB && e.a && e.b) NotifyCell(*e.b, *e.a, e.cell.column, e.cell.row, false);
        break;
      case Event::Kind::PairEnter:
      case Event::Kind::CellEnter:
        DeliverEnter(e);
        break;
    }
  }
}

// An entry is told to each side only while the contact still stands: a handler of the first
// side may have ended it (its exit then reaches only the side that heard the entry).
void PhysicsWorld::DeliverEnter(const Event& e) {
  // Read by slot at the moment of use. A contact that still stands has both slots filled, because
  // Unregister drops a collider's contacts before freeing its slot.
  auto collider = [&](int slot) { return proxies_[static_cast<size_t>(slot)].collider; };
  if (e.kind == Event::Kind::PairEnter) {
    auto find = [&]() -> PairState* {
      auto it = std::lower_bound(pairs_.begin(), pairs_.end(), e.key,
                                 [](const PairState& p, std::uint64_t k) { return p.key < k; });
      return it != pairs_.end() && it->key == e.key ? &*it : nullptr;
    };
    const int a = LowSlot(e.key);
    const int b = HighSlot(e.key);
    if (PairState* p = find()) {
      // Marked before the handlers run: if one of them ends the contact, this side still gets its
      // exit. The entry is then searched again, as the handler may have shifted the list.
      p->heardA = true;
      NotifyPair(*collider(a), *collider(b), true);
    }
    if (PairState* p = find()) {
      p->heardB = true;
      NotifyPair(*collider(b), *collider(a), true);
    }
    return;
  }
  auto find = [&]() -> CellState* {
    auto it = std::lower_bound(cells_.begin(), cells_.end(), e.cell);
    return it != cells_.end() && it->SameCell(e.cell) ? &*it : nullptr;
  };
  const CellState& s = e.cell;
  if (CellState* p = find()) {
    p->heardMover = true;
    NotifyCell(*collider(s.mover), *collider(s.grid), s.column, s.row, true);
  }
  if (CellState* p = find()) {
    p->heardGrid = true;
    NotifyCell(*collider(s.grid), *collider(s.mover), s.column, s.row, true);
  }
}

// ---- queries --------------------------------------------------------------------------------

void PhysicsWorld::CollectSolids(const Bounds& area, std::vector<Shape>& out) {
  SyncPending();
  out.clear();
  // Yields candidates by shared cells, without testing the shapes against the area; movers are not
  // among them.
  ForEachStaticNear(area, [&](int, Proxy& p) {
    if (p.collider->isTrigger || !p.collider->isActiveAndEnabled()) return;
    if (p.box && p.box->containment) return;  // turned containment since the last step
    out.push_back(p.collider->shape());
  });
}

void PhysicsWorld::CollectContainers(const glm::vec3& point, std::vector<BoxShape>& out) {
  SyncPending();
  out.clear();
  for (int slot : containers_) {
    if (!Active(slot)) continue;
    // Classify lets only box colliders into this list, so the box is read without checking the
    // shape's kind.
    const BoxShape box = proxies_[static_cast<size_t>(slot)].collider->shape().box;
    const glm::vec3 local = box.ToLocal(point);
    // The faces count as inside: with half-extents (2,1,2), a local point (2,0,-1) is contained
    // and (2,1.5,0) is not.
    if (glm::all(glm::lessThanEqual(glm::abs(local), box.half))) out.push_back(box);
  }
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius,
                                                   LayerMask layerMask) {
  SyncPending();
  // A capsule of zero length is a sphere, so the ordinary overlap tests serve. Containers are left
  // out of the results.
  CapsuleShape sphere{center, center, radius};
  const Shape probe = Shape::Of(sphere);
  std::vector<int> found;
  auto wanted = [&](int slot) {
    const Collider* c = proxies_[static_cast<size_t>(slot)].collider;
    return c->isActiveAndEnabled() && InMask(layerMask, c->layer());
  };
  ForEachStaticNear(probe.bounds(), [&](int slot, Proxy& p) {
    if (wanted(slot) && Overlaps(probe, p.collider->shape())) found.push_back(slot);
  });
  for (int slot : movers_)
    if (wanted(slot) && Overlaps(probe, proxies_[static_cast<size_t>(slot)].collider->shape()))
      found.push_back(slot);
  for (int slot : grids_) {
    if (!wanted(slot)) continue;
    bool any = false;
    // One overlapping cell is enough, and the grid is reported once however many it has.
    proxies_[static_cast<size_t>(slot)].grid->ForEachCellOverlapping(probe,
                                                                     [&](int, int) { any = true; });
    if (any) found.push_back(slot);
  }
  // Registration order makes the result independent of slot reuse and of the order in which the
  // hash yields its cells.
  std::sort(found.begin(), found.end(), [&](int x, int y) {
    return proxies_[static_cast<size_t>(x)].serial < proxies_[static_cast<size_t>(y)].serial;
  });
  std::vector<Collider*> out;
  out.reserve(found.size());
  for (int slot : found) out.push_back(proxies_[static_cast<size_t>(slot)].collider);
  return out;
}

void PhysicsWorld::OverlapSphereCells(
    const glm::vec3& center, float radius, LayerMask layerMask,
    const std::function<void(CellGridTrigger&, int column, int row)>& visit) {
  SyncPending();
  // Stays in scope until the visits are over, as the hits hold plain pointers taken from these
  // handles.
  std::vector<Ref<CellGridTrigger>> grids;
  // Sorts a copy: reordering grids_ itself would break the listIndex kept in each proxy.
  std::vector<int> order(grids_);
  std::sort(order.begin(), order.end(), [&](int x, int y) {
    return proxies_[static_cast<size_t>(x)].serial < proxies_[static_cast<size_t>(y)].serial;
  });
  for (int slot : order) {
    CellGridTrigger* grid = proxies_[static_cast<size_t>(slot)].grid;
    if (grid->isActiveAndEnabled() && InMask(layerMask, grid->layer())) grids.emplace_back(grid);
  }
  const Shape probe = Shape::Of(CapsuleShape{center, center, radius});
  // Cells are gathered before the visits, so a visitor may change the grids freely.
  std::vector<CellHit> hits;
  for (auto& ref : grids)
    ref->ForEachCellOverlapping(probe, [&](int column, int row) {
      hits.push_back({ref.get(), column, row});
    });
  for (const CellHit& hit : hits) visit(*hit.grid, hit.column, hit.row);
}

std::vector<CellHit> PhysicsWorld::OverlapSphereCells(const glm::vec3& center, float radius,
                                                      LayerMask layerMask) {
  std::vector<CellHit> out;
  // Collects what the visiting overload reports, grid by grid in registration order.
  OverlapSphereCells(center, radius, layerMask, [&](CellGridTrigger& grid, int column, int row) {
    out.push_back({&grid, column, row});
  });
  return out;
}

}  // namespace platform
