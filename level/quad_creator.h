// QuadCreator: one flat mesh of a whole picture, a unit square per opaque pixel, built when the
// component starts. Independent of the painting level.
#pragma once

#include <memory>

#include "level/pixel_art_image.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/render.h"

class QuadCreator : public platform::Behaviour {
 public:
  PixelArtImage* PixelImage = nullptr;

  /// Builds the mesh onto this object's MeshRenderer (added when absent), with a new material
  /// of the shader "Standard".
  void Start() override;

  /// The mesh of an image: pixel (column, row) is a square centred at (-column, 0, +row) with
  /// corners (x-0.5, z-0.5), (x-0.5, z+0.5), (x+0.5, z+0.5), (x+0.5, z-0.5), uvs (0,0), (0,1),
  /// (1,1), (1,0), normals up and triangles 1-2-3, 3-4-1. Every square appends its four corners;
  /// a triangle corner refers to the first vertex at that position, so squares share corners.
  static platform::Mesh BuildMesh(const platform::Image& image);
};
