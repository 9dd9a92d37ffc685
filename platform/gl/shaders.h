// The renderer's GLSL sources, written for GLSL 3.30 core and ES 3.00 alike (kGlslHeader goes
// in front): lit and unlit instanced meshes, the cell floor, atlas triangles, lines.
#pragma once

namespace platform::gl::shaders {

/// Attribute locations shared by the sources and the vertex layouts.
enum Attribute : unsigned {
  kPosition = 0,
  kNormal = 1,
  kColor = 2,
  // An attribute location holds at most four floats, so the matrix is passed as four vec4 columns
  // and joined again in the mesh vertex stage. A layout has to set up kModel + 0 to kModel + 3.
  kModel = 3,  // four columns: 3..6
  // The first number after the matrix columns. The mesh stage multiplies it with the vertex
  // colour, so a white tint leaves that colour as it is.
  kTint = 7,
  // Lies past the mesh numbers, so the atlas triangles' own inputs do not overlap the matrix or
  // the tint.
  kUv = 8,
  // A float per vertex instead of a uniform, so sprites and text can share one draw call. The
  // fragment stage splits the kinds at 0.5 and 1.5; the three corners of a triangle must carry the
  // same value, or interpolation would slide across those limits and change the kind inside it.
  kKind = 9,
};

// For an outline, each vertex is pushed away from the projected model origin by a fixed number of
// pixels, whatever the distance. The direction is scaled by the viewport to be measured in pixels,
// made unit length, then turned back into clip units; the factor clip.w cancels the later
// perspective divide. With a viewport 1000 wide and 4 pixels, a vertex straight to the right moves
// 4 * 2 / 1000 = 0.008, which is 4 pixels as the width spans 2 units. A vertex on the origin has
// no direction and stays, which avoids dividing by zero. The normal is normalised in the fragment
// stage.
inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aTint;
uniform mat4 uViewProjection;
uniform float uOutlinePixels;  // > 0: pushed out from the object's centre on screen
uniform vec2 uViewport;
out vec3 vNormal;
out vec4 vColor;
out vec3 vWorld;
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  vNormal = mat3(model) * aNormal;
  vColor = aColor * aTint;
  vWorld = world.xyz;
  vec4 clip = uViewProjection * world;
  if (uOutlinePixels > 0.0) {
    vec4 centre = uViewProjection * model[3];
    vec2 away = clip.xy / clip.w - centre.xy / centre.w;
    float len = length(away * uViewport);
    if (len > 1e-4) clip.xy += away * uViewport / len * uOutlinePixels * 2.0 / uViewport * clip.w;
  }
  gl_Position = clip;
}
)";

// Soft lit: a warm key light from above and in front, a strong ambient so colours stay bright,
// a little sky-coloured rim. uLit 0 gives the plain colour (Unlit, outlines).
inline constexpr const char* kMeshFragment = R"(
in vec3 vNormal;
in vec4 vColor;
in vec3 vWorld;
uniform int uLit;
uniform vec3 uLightDirection;  // toward the light
uniform vec3 uCameraPosition;
uniform vec4 uFlatColor;  // used when its alpha is above 0
out vec4 fragColor;
void main() {
  if (uFlatColor.a > 0.0) { fragColor = uFlatColor; return; }
  if (uLit == 0) { fragColor = vColor; return; }
  vec3 n = normalize(vNormal);
  float key = max(dot(n, uLightDirection), 0.0);
  float fill = max(dot(n, normalize(vec3(-0.4, 0.5, 0.6))), 0.0);
  vec3 view = normalize(uCameraPosition - vWorld);
  float rim = pow(1.0 - max(dot(n, view), 0.0), 3.0);
  vec3 light = vec3(0.60, 0.62, 0.66) + vec3(0.50, 0.46, 0.40) * key + vec3(0.08, 0.09, 0.12) * fill;
  vec3 colour = vColor.rgb * light + vec3(0.16, 0.18, 0.22) * rim;
  fragColor = vec4(min(colour, vec3(1.0)), vColor.a);
}
)";

// One quad carries the whole grid. Ten columns give vCell.x from -0.5 to 9.5, so the fragment
// stage finds the cell with floor(vCell + 0.5): 3.4 is cell 3, 3.6 is cell 4. Columns and rows run
// toward negative x and z. The number comes from two info bytes, less one: 45 and 1 give 45 + 256
// - 1 = 300, and zero means no number. Digits takes three decimal places, so 0 to 999 come out
// whole. Beside a symbol at scale 1, digits are 0.94 - 0.02 - 0.38 = 0.54 tall and centred at
// -0.18, ending at 0.09 where the symbol starts.
inline constexpr const char* kFloorVertex = R"(
layout(location = 0) in vec2 aCorner;  // 0..1 across the grid
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform float uCellSize;
uniform ivec2 uGrid;
out vec2 vCell;  // continuous cell coordinates: column, row; cell centres on whole numbers
void main() {
  vCell = aCorner * vec2(uGrid) - 0.5;
  gl_Position = uViewProjection * uModel * vec4(-vCell.x * uCellSize, 0.0, -vCell.y * uCellSize, 1.0);
}
)";

// Per cell: a soft rounded square in the tint with a hairline gap, the number in the middle
// from the atlas's digit fields (with the colour's symbol in the upper right corner when asked),
// or a settled sheet of paper raised a little with its shade (a light sheet with a darker rim, so
// it never reads as an unpainted cell).
inline constexpr const char* kFloorFragment = R"(
in vec2 vCell;
uniform sampler2D uTint;
uniform sampler2D uPaper;
uniform sampler2D uInfo;
uniform sampler2D uNumberTint;  // one row, a texel by number: a tint all its cells take (alpha 0: none)
uniform int uNumberTints;       // numbers below this may have one (0: none has, nothing to look up)
uniform sampler2D uAtlas;
uniform ivec2 uGrid;
uniform vec4 uNumberColor;
uniform vec4 uDigitUv[10];   // atlas texture rectangle: u0, v0, u1, v1
uniform vec4 uDigitBox[10];  // em units: offset x, y from the pen; extent x, y
uniform float uDigitAdvance[10];
uniform float uCapHeight;
uniform float uFieldSlope;  // distance field value per em
uniform float uNumberScale;  // 1: the usual size
uniform int uSymbols;        // 1: each number's symbol beside it
uniform vec4 uSymbolUv[16];  // atlas texture rectangle of each symbol sprite
out vec4 fragColor;

// The symbol's square in the cell's upper right corner, its side in cell units: smaller beside
// large numbers, which take the room. The digits stand below it, never smaller than without it.
const float kSymbolSide = 0.38;
const float kSymbolSideLarge = 0.31;
const float kCellInner = 0.47;  // the cell square's half side

float RoundBox(vec2 p, vec2 halfSize, float r) {
  vec2 q = abs(p) - halfSize + vec2(r);
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

// Coverage of the number's digits at p (cell units, centre 0).
// `rowPixel`: cell units per screen pixel up the rows (taken where every fragment runs).
// `height`: the tallest the digits may stand (cell units); `centreY`: where they are centred.
float Digits(int number, vec2 p, float pixel, float rowPixel, float height, float centreY) {
  int digits[3];
  int count = 0;
  int n = number;
  for (int i = 0; i < 3; ++i) {
    digits[2 - i] = n - (n / 10) * 10;
    n /= 10;
    ++count;
    if (n == 0) break;
  }
  int first = 3 - count;
  float em = height / uCapHeight;
  float width = 0.0;
  for (int i = first; i < 3; ++i) width += uDigitAdvance[digits[i]];
  em = min(em, 0.86 / max(width, 0.01));
  float penX = -0.5 * width * em;
  p.y -= centreY;
  float baseline = -0.5 * uCapHeight * em;
  // Most of a cell lies outside its number's box: no glyph lookups there.
  float reach = 0.15 * em;
  if (abs(p.x) > -penX + reach || abs(p.y) > -baseline + reach) return 0.0;
  float best = 0.0;
  for (int i = first; i < 3; ++i) {
    int d = digits[i];
    vec4 box = uDigitBox[d];
    vec2 lo = vec2(penX, baseline) + box.xy * em;
    vec2 t = (p - lo) / (box.zw * em);
    if (t.x >= 0.0 && t.y >= 0.0 && t.x <= 1.0 && t.y <= 1.0) {
      vec4 uv = uDigitUv[d];
      best = max(best, textureLod(uAtlas, mix(uv.xy, uv.zw, t), 0.0).a);
    }
    penX += uDigitAdvance[d] * em;
  }
  float w = clamp(uFieldSlope / em * pixel * 0.75, 0.01, 0.3);
  // A number is drawn readable or not at all: digits under 12 pixels tall on screen (a far row,
  // a whole big picture) fade out below 10, rather than blur into a smudge.
  float digitPixels = uCapHeight * em / max(rowPixel, 1e-5);
  return smoothstep(0.5 - w, 0.5 + w, best) * smoothstep(10.0, 12.0, digitPixels);
}

// Coverage of the number's symbol at p: four taps a pixel apart by a quarter, as the sprite is
// drawn far smaller than the atlas holds it. Faded out with the digits on far rows.
float Symbol(int number, vec2 p, float side, float pixel, float rowPixel) {
  vec2 t = (p - vec2(kCellInner - side)) / side;
  if (t.x < 0.0 || t.y < 0.0 || t.x > 1.0 || t.y > 1.0) return 0.0;
  vec4 uv = uSymbolUv[number - (number / 16) * 16];
  vec2 step = vec2(pixel / side * 0.25);
  float sum = 0.0;
  sum += textureLod(uAtlas, mix(uv.xy, uv.zw, t + vec2(step.x, 2.0 * step.y)), 0.0).a;
  sum += textureLod(uAtlas, mix(uv.xy, uv.zw, t + vec2(-2.0 * step.x, step.y)), 0.0).a;
  sum += textureLod(uAtlas, mix(uv.xy, uv.zw, t + vec2(-step.x, -2.0 * step.y)), 0.0).a;
  sum += textureLod(uAtlas, mix(uv.xy, uv.zw, t + vec2(2.0 * step.x, -step.y)), 0.0).a;
  return 0.25 * sum * smoothstep(8.0, 10.0, side / max(rowPixel, 1e-5));
}

void main() {
  ivec2 cell = ivec2(floor(vCell + 0.5));
  float pixel = max(fwidth(vCell.x) + fwidth(vCell.y), 1e-4) * 0.5;  // cell units per pixel
  float rowPixel = fwidth(vCell.y);
  if (cell.x < 0 || cell.y < 0 || cell.x >= uGrid.x || cell.y >= uGrid.y) discard;
  vec4 info = texelFetch(uInfo, cell, 0);
  if (info.r < 0.5) discard;
  vec2 p = vCell - vec2(cell);  // -0.5..0.5, x along the columns, y up the rows
  vec4 colour;
  float cover;
  if (info.a > 0.5) {
    vec4 paper = texelFetch(uPaper, cell, 0);
    // The sheet sits a little up and left of its shade.
    float sheet = RoundBox(p - vec2(-0.02, 0.025), vec2(0.455), 0.07);
    float shade = RoundBox(p - vec2(0.03, -0.035), vec2(0.46), 0.1);
    float sheetCover = 1.0 - smoothstep(-pixel, pixel, sheet);
    float shadeCover = (1.0 - smoothstep(-0.06, 0.05, shade)) * 0.35;
    vec3 c = paper.rgb * (0.94 + 0.1 * smoothstep(0.15, 0.45, p.y));
    c *= 1.0 - 0.1 * smoothstep(0.0, 0.9, (p.x - p.y) * 0.7 + 0.3);
    c = mix(c, vec3(1.0), 0.22 * smoothstep(0.36, 0.45, p.y - 0.025) * sheetCover);
    // A light sheet would read as an unpainted cell: its rim is drawn darker, a contrast floor.
    float light = smoothstep(0.72, 0.9, dot(paper.rgb, vec3(0.2126, 0.7152, 0.0722)));
    float rimBand = smoothstep(-0.075, -0.03, sheet);
    c = mix(c, c * 0.66, light * rimBand);
    cover = sheetCover + shadeCover * (1.0 - sheetCover);  // the sheet over its shade
    colour = vec4(c * sheetCover / max(cover, 1e-4), 1.0);
  } else {
    int number = int(info.g * 255.0 + 0.5) + 256 * int(info.b * 255.0 + 0.5) - 1;
    vec4 tint = texelFetch(uTint, cell, 0);
    if (number >= 0 && number < uNumberTints) {
      vec4 byNumber = texelFetch(uNumberTint, ivec2(number, 0), 0);
      if (byNumber.a > 0.0) tint = byNumber;
    }
    float box = RoundBox(p, vec2(0.47), 0.12);
    cover = (1.0 - smoothstep(-pixel, pixel, box)) * tint.a;
    // Soft squares: a touch darker toward the rim, most of all along the bottom edge.
    float rim = smoothstep(-0.09, 0.0, box);
    colour = vec4(tint.rgb * (1.0 - 0.05 * rim - 0.05 * rim * smoothstep(0.0, -0.45, p.y)), 1.0);
    if (number >= 0 && pixel < 0.25) {
      float height = min(0.55 * uNumberScale, 0.86);
      float centreY = 0.0;
      float side = uNumberScale > 1.0 ? kSymbolSideLarge : kSymbolSide;
      if (uSymbols == 1) {
        // Beside a symbol the digits keep to the cell's lower part, below the symbol's square.
        height = min(height, 2.0 * kCellInner - 0.02 - side);
        centreY = kCellInner - side - 0.5 * height;
      }
      // Digits under 10 pixels tall and symbols under 8 are not drawn at all (Digits, Symbol), and
      // the digits never stand taller than `height`: a far cell skips their lookups.
      float ink = 0.0;
      if (height > 10.0 * rowPixel) ink = Digits(number, p, pixel, rowPixel, height, centreY);
      if (uSymbols == 1 && side > 8.0 * rowPixel)
        ink = max(ink, Symbol(number, p, side, pixel, rowPixel));
      colour.rgb = mix(colour.rgb, uNumberColor.rgb, ink * uNumberColor.a);
    }
  }
  if (cover <= 0.0) discard;
  fragColor = vec4(colour.rgb, cover);
}
)";

// There is no model matrix: positions must already be in the space uViewProjection takes. In the
// fragment stage below, text has its edge where the sampled alpha is 0.5, softened by w on both
// sides; w follows the change per pixel, so the edge stays about equally sharp at different sizes.
// With a change of 0.1, w is 0.07 and ink ramps from 0.43 to 0.57. For kind 2, alpha 0.43 then has
// no ink but a full halo, giving the edge colour at 0.85 opacity. Dark text gets a white edge,
// light text a dark one. Nearly clear pixels are discarded, so they write no depth.
inline constexpr const char* kQuadVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 aColor;
layout(location = 8) in vec2 aUv;
layout(location = 9) in float aKind;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
out float vKind;
void main() {
  vUv = aUv;
  vColor = aColor;
  vKind = aKind;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Kind 0: atlas colour times colour; 1: distance-field text; 2: text with a soft outline in a
// contrasting shade.
inline constexpr const char* kQuadFragment = R"(
in vec2 vUv;
in vec4 vColor;
in float vKind;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  vec4 t = texture(uTexture, vUv);
  float w = max(fwidth(t.a) * 0.7, 0.004);
  if (vKind < 0.5) {
    fragColor = t * vColor;
  } else if (vKind < 1.5) {
    fragColor = vec4(vColor.rgb, vColor.a * smoothstep(0.5 - w, 0.5 + w, t.a));
  } else {
    float ink = smoothstep(0.5 - w, 0.5 + w, t.a);
    float halo = smoothstep(0.24 - w, 0.36 + w, t.a);
    float light = dot(vColor.rgb, vec3(0.3, 0.59, 0.11));
    vec3 edge = light < 0.5 ? vec3(1.0) : vec3(0.12, 0.13, 0.18);
    fragColor = vec4(mix(edge, vColor.rgb, ink), vColor.a * max(ink, halo * 0.85));
  }
  if (fragColor.a <= 0.002) discard;
}
)";

// Reads position and colour at the same locations as the atlas triangles and likewise applies no
// model matrix, so both ends must be given in the space uViewProjection takes. Two ends of
// different colours blend along the line, as vColor is interpolated.
inline constexpr const char* kLineVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// The alpha passes through unchanged and has an effect only with blending on. Nothing is discarded
// here, unlike in the atlas triangles' stage, so a clear line still writes depth where depth
// writes are enabled.
inline constexpr const char* kLineFragment = R"(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

}  // namespace platform::gl::shaders
