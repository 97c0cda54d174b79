/*
 * Collects triangles as vertices in system memory and hands them to the device in a single draw
 * per batch. BeginPaint fixes the textures and stage count, the Add methods append vertices, and
 * EndPaint or Flush uploads them, picks a shader program and draws. Count is the shared cursor:
 * the next triangle starts at item 3 * Count. Flush forgets the textures and stages as well as the
 * vertices, so textured drawing needs a new BeginPaint after it.
 */
#include "gpu/VertexBuffer.h"

#include <algorithm>

#include "gpu/CustomTexture.h"
#include "gpu/Renderer3D.h"
#include "gpu/Screen3D.h"
#include "gpu/Shader.h"
#include "gpu/Texture3D.h"

TVertexBuffer::TVertexBuffer(T3DScreen* AScreen) : T3DObject(AScreen) {}

// Also runs when the vertex list asks to be destroyed. Capacity survives, so the next BeginPaint
// creates a list of the same size.
void TVertexBuffer::Clear3DObjects() {
  TRefObject::Free(std::exchange(Vertices, nullptr));
  Textures.clear();
  Items.clear();
  StageCount = BatchSize = Count = 0;
}

// Pending triangles go through EndPaint first. A list that is large enough is kept and only the
// flush threshold changes: 200 triangles on a capacity of 1024 just sets BatchSize to 200.
void TVertexBuffer::SetCount(int32_t Triangles, int32_t Stages) {
  EndPaint();
  if (Vertices && Triangles <= Capacity) {
    BatchSize = Triangles;
    return;
  }
  TRefObject::Free(std::exchange(Vertices, nullptr));
  Capacity = BatchSize = Triangles;
  // Before the screen is initialised no list is made, but Capacity remembers the request for a
  // later BeginPaint.
  if (Screen && Screen->GetInited()) {
    Vertices = Screen->Renderer->CreateVertexList(3 * Triangles, vf_Color, Stages);
    if (Vertices) Vertices->OnDestroyRequest = [this] { Clear3DObjects(); };
  }
}

void TVertexBuffer::BeginPaint(std::span<TCustomTexture* const> ATextures, int32_t Stages) {
  const size_t N = std::min<size_t>(size_t(std::max(Stages, 0)), ATextures.size());
  // A held batch is continued only if it already has triangles and the stage count and texture
  // pointers match in order.
  if (Hold && Count > 0 && !Colored && Stages == StageCount && Textures.size() == N &&
      std::equal(Textures.begin(), Textures.end(), ATextures.begin()))
    return;
  if (!Vertices)
    SetCount(Capacity == 0 ? 1024 : Capacity, Stages);
  else
    Flush();
  // Triangles are added behind EnsureRoom, which makes zeroed room.
  Items.clear();
  Items.reserve(size_t(3 * Capacity));
  Textures.assign(ATextures.begin(), ATextures.begin() + std::min<size_t>(size_t(std::max(Stages, 0)), ATextures.size()));
  StageCount = Stages;
  // This only ever switches the flag on; an opaque texture does not clear it.
  if (Textures.size() == 1 && Textures[0]) UseTextureAlpha = UseTextureAlpha || Textures[0]->Opacity < 255;
}

void TVertexBuffer::EnsureRoom() {
  if (size_t(3 * (Count + 1)) > Items.size()) Items.resize(size_t(3 * (Count + 1)));
}

void TVertexBuffer::AddTriangle3D2(const T3DPoint& A, const T3DPoint& B, const T3DPoint& C, const TFloatPoint& TA,
                                   const TFloatPoint& TB, const TFloatPoint& TC, const TFColorA& ColA,
                                   const TFColorA& ColB, const TFColorA& ColC, int32_t) {
  if (!Vertices) return;
  if (StageCount <= 1 && Count >= BatchSize) {
    // Flush empties Textures, so a copy is needed to reopen the batch. With BatchSize 1024, the
    // 1025th triangle draws the first 1024 and becomes the first of the next batch.
    const std::vector<TCustomTexture*> Saved = Textures;
    const int32_t Stages = StageCount;
    Flush();
    BeginPaint(Saved, Stages);
  }
  EnsureRoom();
  TVertexParams* V = &Items[size_t(3 * Count)];
  const T3DPoint P[3] = {A, B, C};
  const TFloatPoint T[3] = {TA, TB, TC};
  const TFColorA Col[3] = {ColA, ColB, ColC};
  for (int I = 0; I < 3; ++I) {
    V[I].Pos = P[I];
    V[I].Tex[0] = T[I];
    V[I].Color = Col[I];
  }
  ++Count;
}

// Fills in one stage's coordinates, leaving position, colour and the other stages as they are in
// the items at Count.
void TVertexBuffer::AppendTriangle(const T3DPoint&, const T3DPoint&, const T3DPoint&, const TFloatPoint& TA,
                                   const TFloatPoint& TB, const TFloatPoint& TC, const TFColorA&, const TFColorA&,
                                   const TFColorA&, int32_t Stage) {
  if (!Vertices || Stage < 0 || Stage >= 8) return;
  EnsureRoom();
  TVertexParams* V = &Items[size_t(3 * Count)];
  V[0].Tex[Stage] = TA;
  V[1].Tex[Stage] = TB;
  V[2].Tex[Stage] = TC;
  ++Count;
}

void TVertexBuffer::AddSlicedTriangle(const T3DPoint& A, const T3DPoint& B, const T3DPoint& C,
                                      std::span<const TFloatPoint> TA, std::span<const TFloatPoint> TB,
                                      std::span<const TFloatPoint> TC, const TFColorA& ColA, const TFColorA& ColB,
                                      const TFColorA& ColC, int32_t Stages) {
  if (!Screen || !Screen->GetInited()) return;
  // Scratch vertices: only their texture coordinates are passed on.
  TVertexParams V[3];
  const T3DPoint P[3] = {A, B, C};
  const std::span<const TFloatPoint> T[3] = {TA, TB, TC};
  for (int I = 0; I < 3; ++I) {
    V[I].Pos = P[I];
    if (Stages == 0) V[I].Tex[0] = {P[I].X, P[I].Y};
    for (int32_t S = 0; S < Stages && size_t(S) < Textures.size(); ++S)
      if (Textures[size_t(S)]) Textures[size_t(S)]->SetTexturePosEx(V[I], T[I][size_t(S)].X, T[I][size_t(S)].Y, S);
  }
  AddTriangle3D2(A, B, C, V[0].Tex[0], V[1].Tex[0], V[2].Tex[0], ColA, ColB, ColC, 0);
  for (int32_t S = 1; S < Stages; ++S) {
    // Stepping back makes AppendTriangle write into the triangle just added, then count it again:
    // Count goes 5, 6, 5, 6 for two stages.
    --Count;
    AppendTriangle(A, B, C, V[0].Tex[S], V[1].Tex[S], V[2].Tex[S], ColA, ColB, ColC, S);
  }
}

void TVertexBuffer::EndPaint() {
  if (!Hold) Flush();
}

void TVertexBuffer::Flush() {
  const auto Reset = [&] {
    Textures.clear();
    Items.clear();
    StageCount = 0;
    Count = 0;
  };
  if (!Vertices || !Screen || !Screen->GetInited() || Count == 0) {
    Reset();
    return;
  }
  Vertices->SetItems(0, Items, 0, 3 * Count);
  Vertices->SetRenderUsage(0, Count, pt_TriangleList);
  std::vector<T3DTexture*> Dev;
  bool AnyPrem = false;
  for (int32_t S = 0; S < StageCount; ++S) {
    TCustomTexture* CT = size_t(S) < Textures.size() ? Textures[size_t(S)] : nullptr;
    T3DTexture* T = CT ? CT->GetTexture() : nullptr;
    if (T) {
      AnyPrem = AnyPrem || T->Premultiplied;
      T->SetAddressMode(tam_Clamp, tam_Clamp);
      T->SetFiltering(CT->NearestFilter ? tf_Nearest : tf_Bilinear);
      T->SetMipLevelsUsage(CT->MipMaps);
      T->SetMipLODBias(float(CT->MipLODBias));
    }
    // Null entries are kept so that positions match stages and the completeness test below can
    // find them.
    Dev.push_back(T);
  }
  TShader* Program;
  if (StageCount > 0) {
    // The order matters: plain wins for a single uncoloured stage, then premultiplied textures or
    // colouring bring in vertex colour and alpha. Otherwise alpha is used only for a single stage
    // with UseTextureAlpha, so two ordinary stages get textures alone.
    if (Plain && StageCount == 1 && !Colored)
      Program = Screen->GetPlainShader();
    else if (AnyPrem || Colored)
      Program = Screen->GetShader(df_Textures | df_Color | df_Alpha, Dev, StageCount);
    else if (StageCount == 1 && UseTextureAlpha)
      Program = Screen->GetShader(df_Textures | df_Alpha, Dev, StageCount);
    else
      Program = Screen->GetShader(df_Textures, Dev, StageCount);
  } else {
    Program = Screen->GetShader(df_Color | df_Alpha, {}, 0);
  }
  // A stage whose texture could not be made is not drawn.
  const bool Complete = std::find(Dev.begin(), Dev.end(), nullptr) == Dev.end();
  if (Program && Complete)
    Screen->Renderer->DrawPrimitive(Dev, StageCount, Vertices, Program->GetOperator());
  // The batch is dropped even when nothing was drawn, so it is not retried.
  Reset();
}
