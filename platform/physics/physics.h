// platform/physics: colliders and shapes, the physics world with its contacts and queries, the
// character controller, bodies and the cell grid trigger. Uses core.

// Physics of the engine layer in one include: colliders and layers, the cell grid trigger, the
// character capsule, bodies, and the PhysicsWorld with its trigger events and overlap queries.
#pragma once

#include "platform/physics/cell_grid_trigger.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_shapes.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
