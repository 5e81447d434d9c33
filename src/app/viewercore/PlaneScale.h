#pragma once

#include <cstdint>

// One 8-bit plane of samples (a JPEG's Y, Cb or Cr), rows stride bytes apart.
struct Plane {
  std::uint8_t *data;
  int width, height, stride;
};

struct ConstPlane {
  const std::uint8_t *data;
  int width, height, stride;
};

// How far apart samples are, as a ratio of the whole pictures' sizes: a subsampled colour plane
// rounds its size up (175 samples for a picture 349 wide), so its own size would place its samples
// off by a fraction; the pictures' sizes place them where the brightness is.
struct PlaneRatio {
  int source, target;
};

// Bilinear resampling of a whole plane onto another of any size, pixel centres mapped onto pixel
// centres, edges repeated. Looks right for shrinking by less than half (past that it skips source
// samples and aliases). Vertical pass first, so the row pass works on the fewer output rows; that
// one runs on strips of rows turned on their side, where it blends whole vectors of samples.
void scalePlaneBilinear(ConstPlane source, Plane target);
void scalePlaneBilinear(ConstPlane source, Plane target, PlaneRatio across, PlaneRatio down);
