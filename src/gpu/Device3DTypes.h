#pragma once
// Enumerations and records that pass between the scene layer and a GPU back
// end. Sets of flags are one byte.

#include <cstdint>
#include <functional>

#include "base/BasicTypes.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/geometry/FloatTypes.h"

enum TMatrixType : uint8_t { mt_World, mt_View, mt_Projection };
enum TRenderState : uint8_t { rs_Ok, rs_WaitInit, rs_DeviceLost };
enum TRenderError : uint8_t { re_OK, re_InvalidCall, re_OutOfMemory, re_Other };
enum TShaderAwaliability : uint8_t { sha_None, sha_Intel, sha_Ok };
enum TShaderType : uint8_t { sht_Pixel, sht_Vertex };
// How a shader's output is blended into the target:
// bf_Alpha  colour = src.rgb * src.a + dst.rgb * (1 - src.a), alpha = src.a + dst.a * (1 - src.a);
// bf_One    colour = src.rgb + dst.rgb * (1 - src.a), the same alpha (premultiplied over);
// bf_Bokeh  the source replaces the target.
enum TSrcBlendFactor : uint8_t { bf_Alpha, bf_One, bf_Bokeh };
enum TTextureType : uint8_t {
  tt_Managed,
  tt_RenderTarget,
  tt_AlphaRenderTarget,
  tt_AlphaRenderTargetTransparent,
  tt_8bit,
  tt_16bit,
  tt_RT64bit,
  tt_Volume,
  tt_CopyBuffer,
  tt_16bitAlpha,
  // A render target of half floats: colours beyond 0..1 (a video's Y'CbCr
  // outside the RGB cube) survive until an output program converts them back.
  tt_RTFloat,
  // A managed texture stored in the byte order of its BGRA rows, so that an
  // upload is a copy (a whole picture replaced often).
  tt_Picture
};
enum TTextureAddressMode : uint8_t { tam_Wrap, tam_Clamp, tam_Mirror };
enum TTextureFiltering : uint8_t { tf_Nearest, tf_Bilinear };
enum T3DPrimitiveType : uint8_t {
  pt_PointList,
  pt_LineList,
  pt_LineStrip,
  pt_TriangleList,
  pt_TriangleStrip,
  pt_TriangleFan
};
enum TShaderCodeType : uint8_t { sct_VS, sct_PS, sct_CS };

// One-byte flag sets.
enum TVertexFormatFlag : uint8_t { vf_Color = 1, vf_Normal = 2, vf_Specular = 4 };
using TVertexFormat = uint8_t;
enum TClearFlag : uint8_t { cf_BackBuffer = 1, cf_ZBuffer = 2 };
using TClearFlags = uint8_t;
enum TDrawFlag : uint8_t { df_Textures = 1, df_Color = 2, df_Alpha = 4, df_Lighting = 8 };
using TDrawFlags = uint8_t;

struct TDisplayMode {
  TRect Bounds;             // the monitor in global screen pixels
  int32_t RefreshRate = 0;  // Hz
  int32_t Reserved = 0;     // left as it was by the back end
};

struct TRendererParams {
  TDisplayMode Mode;
  int32_t Monitor = 0;
};

// Sixteen floats laid out as TMat4.
struct TTransformMatrix {
  float M[16] = {};
};

// One vertex as the scene layer builds it. The back end sends Pos, texture
// stages 0 and 1 and Color to the GPU.
struct TVertexParams {
  T3DPoint Pos;
  TFloatPoint Tex[8];
  TFColorA Color;
  TFColorA Specular;
  T3DPoint Normal;
};

// Where a scene is placed in the current render target.
struct TScreenState {
  TRect ViewRect;         // viewport in target pixels
  TFloatRect SceneRect;   // target rectangle the scene extent is zoomed onto
  TFloatSize SceneSize;   // scene plane size in scene units
  TFloatPoint Origin;     // target pixel of the scene's origin
  double ShiftX = 0;      // shift of the projected picture in clip units
  double ShiftY = 0;
};

// A release routine an owner stores in the objects it made.
using TDestroyRequest = std::function<void()>;
