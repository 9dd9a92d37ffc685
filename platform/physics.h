// Physics of the engine layer in one include: colliders and layers, the cell grid trigger, the
// character capsule, bodies, and the PhysicsWorld with its trigger events and overlap queries.
#pragma once

#include "platform/cell_grid_trigger.h"
#include "platform/character_controller.h"
#include "platform/collider.h"
#include "platform/physics_shapes.h"
#include "platform/physics_world.h"
#include "platform/rigidbody.h"
