// PhysicsWorld: the registry of a World's colliders and bodies, the uniform-grid broadphase,
// the per-step trigger and cell contacts with their enter/exit events, and overlap queries.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/world.h"
#include "platform/physics/collider.h"

namespace platform {

class World;
class Rigidbody;
class CellGridTrigger;
class CharacterController;

/// One cell of a grid found by a query.
struct CellHit {
  CellGridTrigger* grid = nullptr;
  int column = 0;
  int row = 0;
};

/// A World's service (World::Get<PhysicsWorld>()); Step runs as the frame's physics stage, after
/// Update.
///
/// Roles: a collider is a *mover* when it is a CharacterController or its object has an
/// active Rigidbody; every other collider is *static* and sits in a hash of square cells of
/// kBroadphaseCellSize world units on the x–z plane, re-inserted only when its bounds leave
/// the hash cells they covered. Contacts always use live shapes; the hash is re-read for up to
/// kStaticRefreshBudget statics per step, in turn, so with more statics than that one moved far
/// away is found at its new place within a few steps (cells belong in a CellGridTrigger, which
/// costs nothing per step). CellGridTriggers and containment boxes are kept apart.
///
/// Each step: bodies move; then every pair of a mover and a collider of which at least one is a
/// trigger, and every grid cell a mover overlaps, is compared with the previous step's set.
/// Exits, then entries, are delivered after the pass to every active and enabled component of
/// both objects, once per entry. A collider that is disabled, deactivated or destroyed while in
/// contact delivers its exits at once (from its OnDisable, or from the step that first sees it
/// inactive) to the components of both objects that are still active, so the remaining party
/// always hears that the contact ended. A side that never heard an entry hears no exit.
/// Contacts are evaluated every frame, also while the game clock is paused.
class PhysicsWorld : public WorldService {
 public:
  static constexpr float kBroadphaseCellSize = 4.0f;
  static constexpr int kStaticRefreshBudget = 1024;

  explicit PhysicsWorld(World& world);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  glm::vec3 gravity{0.0f, -9.81f, 0.0f};  ///< world units per second squared
  /// Height of the infinite floor that characters stand on and bodies bounce on.
  float floorHeight = 0.0f;

  /// One physics step of `deltaTime` scaled seconds (usually 1/60).
  void Step(float deltaTime);

  /// Active colliders on a layer of `layerMask` that overlap the sphere (triggers included,
  /// containment boxes never), in registration order. A grid is listed when one of its present
  /// cells overlaps; OverlapSphereCells names the cells.
  std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius,
                                       LayerMask layerMask = kAllLayers);
  /// Present cells of active grids on a layer of `layerMask` that overlap the sphere: grids in
  /// registration order, each row by row.
  void OverlapSphereCells(const glm::vec3& center, float radius, LayerMask layerMask,
                          const std::function<void(CellGridTrigger&, int column, int row)>& visit);
  std::vector<CellHit> OverlapSphereCells(const glm::vec3& center, float radius,
                                          LayerMask layerMask = kAllLayers);

  /// Counts, for tests and benchmarks.
  int colliderCount() const;
  int staticCount() const { return static_cast<int>(statics_.size()); }
  int moverCount() const { return static_cast<int>(movers_.size()); }
  int bodyCount() const { return static_cast<int>(bodies_.size()); }
  int contactCount() const;
  int cellContactCount() const;

 private:
  friend class Collider;
  friend class Rigidbody;
  friend class CharacterController;

  enum class Role { Pending, Static, Mover, Grid, Container };
  struct Proxy;
  struct PairState;
  struct CellState;
  struct Event;
  class SpatialHash;

  // Registration, called by the components themselves.
  void Add(Collider& c);
  void Remove(Collider& c);  // delivers the collider's exits
  void Forget(Collider& c);  // tear-down: no callbacks
  void Add(Rigidbody& body);
  void Remove(Rigidbody& body);
  void Forget(Rigidbody& body);
  // For CharacterController::Move: solid static shapes near `area`, containment boxes holding
  // `point`.
  void CollectSolids(const Bounds& area, std::vector<Shape>& out);
  void CollectContainers(const glm::vec3& point, std::vector<BoxShape>& out);

  void Unregister(Collider& c, bool deliver);
  // The exit of a contact that has ended, addressed to both of its parties.
  Event PairExit(const PairState& gone) const;
  Event CellExit(const CellState& gone) const;
  void Classify(int slot);
  void SetRole(int slot, Role role);
  void RolesOfObject(GameObject& object);
  void SyncPending();
  void RefreshStatics();
  void FindContacts();
  void Deliver(std::vector<Event>& events);
  void DeliverEnter(const Event& e);
  bool Active(int slot) const;
  template <class Visit>
  void ForEachStaticNear(const Bounds& area, Visit&& visit);

  World& world_;
  std::vector<Proxy> proxies_;
  std::vector<int> freeSlots_;
  std::vector<int> pending_, statics_, movers_, grids_, containers_;
  std::unique_ptr<SpatialHash> staticHash_;
  std::unique_ptr<SpatialHash> triggerMoverHash_;  // rebuilt each step
  std::vector<Rigidbody*> bodies_;
  std::vector<PairState> pairs_;  // sorted by key
  std::vector<CellState> cells_;  // sorted by (mover, grid, row, column)
  std::vector<PairState> scratchPairs_;
  std::vector<CellState> scratchCells_;
  std::vector<Shape> moverShapes_;  // per entry of movers_, this step
  std::vector<Event> stepExits_;    // FindContacts' events (a step never runs inside another)
  std::vector<Event> stepEnters_;
  std::uint64_t nextSerial_ = 0;
  std::uint32_t stamp_ = 0;
  size_t refreshCursor_ = 0;  // next static to re-read
};

}  // namespace platform
