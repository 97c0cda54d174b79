#include "gpu/formdrawer/Dev3DDrawer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/Threads.h"
#include "gpu/Device3DTypes.h"
#include "gpu/Engine3D.h"
#include "gpu/Renderer3D.h"
#include "gpu/Screen3D.h"
#include "gpu/Texture3D.h"
#include "gpu/VertexBuffer.h"
#include "gpu/formdrawer/ImageTexStore.h"
#include "gpu/formdrawer/PictureAtlas.h"
#include "gpu/textures/PictureTexture.h"
#include "gpu/textures/TextureManager.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "platform/forms/DevDrawSurface.h"
#include "platform/forms/DrawForm.h"

namespace {
TAllocFormDrawer PrevAllocFormDrawer = nullptr;
bool HardwareDrawerInstalled = false;

// More held draws than this are drawn at once: cutting is quadratic.
constexpr size_t MaxHeldDraws = 1024;

// The pixels whose centres an axis-aligned W x H picture placed by
// Transform covers, within Clip; empty when it is turned or slanted. As the
// device decides a centre on an edge: the left and the bottom edge take it
// (GL's rule on rows that run bottom-up), the right and the top do not.
TRect CoveredPixels(const TDrawTransform& Transform, int32_t W, int32_t H, const TRect& Clip) {
  if (Transform.VX.Y != 0 || Transform.VY.X != 0) return EmptyRect;
  const float X0 = Transform.Origin.X, X1 = X0 + Transform.VX.X * float(W);
  const float Y0 = Transform.Origin.Y, Y1 = Y0 + Transform.VY.Y * float(H);
  TRect R;
  // Column P when its centre P + 0.5 lies in [min, max).
  R.Left = int32_t(std::ceil(std::min(X0, X1) - 0.5f));
  R.Right = int32_t(std::ceil(std::max(X0, X1) - 0.5f));
  // Row P when its centre lies in (min, max].
  R.Top = int32_t(std::floor(std::min(Y0, Y1) - 0.5f)) + 1;
  R.Bottom = int32_t(std::floor(std::max(Y0, Y1) - 0.5f)) + 1;
  TRect C;
  return IntersectRect(C, R, Clip) ? C : EmptyRect;
}

// Draws of an opaque source replace the target's pixels while it lives.
class TOpaqueDrawing {
public:
  TOpaqueDrawing(T3DScreen* Screen, bool Opaque) : FRenderer(Opaque && Screen ? Screen->Renderer : nullptr) {
    if (FRenderer) FRenderer->OpaqueDrawing = true;
  }
  ~TOpaqueDrawing() {
    if (FRenderer) FRenderer->OpaqueDrawing = false;
  }
  TOpaqueDrawing(const TOpaqueDrawing&) = delete;
  TOpaqueDrawing& operator=(const TOpaqueDrawing&) = delete;

private:
  T3DRenderer* FRenderer;
};
}  // namespace

TDrawDevice2::TDrawDevice2(TDrawForm* AForm)
    : TDrawDevice(uint32_t(AForm->Controller->GetHandle())), Form(AForm) {}

TDev3DDrawer::TDev3DDrawer(TDrawDevice* ADevice) : Device(ADevice), Screen(new T3DScreen) {
  Screen->AssignDevice(Device);
}

void TDev3DDrawer::Dispose() {
  for (THeldDraw& D : FHeld) Release(D);
  FHeld.clear();
  TRefObject::Free(std::exchange(Atlas, nullptr));
  // The images' textures made for this window go with it: an image often
  // lives on (styles' pictures for the process) and would keep them, tiles
  // and all, until it is next drawn somewhere else.
  if (TextureManager) {
    std::vector<TImageTex*> Own;
    {
      std::lock_guard<TCriticalSection> G(*TextureManager->Lock);
      for (TMultiTexture6* M : TextureManager->MultiTextures)
        if (auto* T = dynamic_cast<TImageTex*>(M); T && T->Store) Own.push_back(T);
    }
    for (TImageTex* T : Own)
      if (TImageTexStore* S = T->Store) S->ReleaseTex(T);
  }
  TRefObject::Free(std::exchange(TextureManager, nullptr));
  TRefObject::Free(std::exchange(Screen, nullptr));
  TRefObject::Free(std::exchange(Device, nullptr));
  TDevDrawer::Dispose();
}

void TDev3DDrawer::SetDevParams(uint64_t AHandle, const TRect& Rect) {
  TDevDrawer::SetDevParams(AHandle, Rect);
  if (auto* D = dynamic_cast<TDrawDevice2*>(Device)) {
    D->Handle = uint32_t(AHandle);
    const TPoint P = D->Form->ClientToScreen(Rect.TopLeft());
    Device->SetParams(Rect, P, false);
  }
}

TTextureManager6* TDev3DDrawer::GetManager() {
  if (!TextureManager) TextureManager = new TTextureManager6(Screen);
  return TextureManager;
}

TPictureAtlas* TDev3DDrawer::GetAtlas() {
  if (!Atlas) Atlas = new TPictureAtlas(Screen);
  return Atlas;
}

bool TDev3DDrawer::SetClip(const TRect& Rect) {
  if (Rect == Clip || (IsRectEmpty(Rect) && IsRectEmpty(Clip))) return true;
  TRect C;
  if (!IntersectRect(C, Rect, SizeToRect(Size))) {
    Clip = EmptyRect;
    return false;
  }
  Clip = C;
  const float W = float(RectWidth(C)), H = float(RectHeight(C));
  TScreenState S;
  S.ViewRect = C;
  S.SceneRect = {0, 0, W, H};
  S.SceneSize = {W, H};
  S.Origin = {0, 0};
  S.ShiftX = S.ShiftY = 0;
  Screen->SetScreenState(S);
  return true;
}

void TDev3DDrawer::BeginUpdate(const TRect& Rect) {
  TDevDrawer::BeginUpdate(Rect);
  Screen->BeginScene();
  FFrameDraws = Screen->Renderer ? Screen->Renderer->DeviceDraws : 0;
  Clip = EmptyRect;  // the first clip of a paint is always applied
  ResetClip();
}

TRect TDev3DDrawer::EndUpdate() {
  FlushFills(true);
  Screen->EndScene(false);
  return TDevDrawer::EndUpdate();
}

bool TDev3DDrawer::Present(TRefreshParams* Params) {
  const TRect R = Params->Rect;
  LastPresent = R;
  return Screen->Present({&R, 1}, 1);
}

void TDev3DDrawer::FillRect(const TRect& Rect, const TFColorA& Color) {
  if (Color.A == 0 || IsRectEmpty(Rect)) return;
  if (Color.A == 255) HideUnder(Rect);
  THeldDraw D;
  D.Rect = Rect;
  D.Box = Rect;
  D.Color = Color;
  Hold(std::move(D));
}

TRect TDev3DDrawer::InnerPixels(const TDrawTransform& Transform, const TSize& ImageSize, const TRect& Clip) {
  // Only a picture drawn axis-aligned shows as a rectangle of pixels. A
  // hole keeps off its edge pixels: the pieces around it then have the
  // picture's own edges outside and whole pixel edges inside, and cover
  // exactly the pixels the whole picture covers outside the hole.
  const TRect Shown = CoveredPixels(Transform, ImageSize.cx, ImageSize.cy, Clip);
  if (IsRectEmpty(Shown) || Transform.VX.X == 0 || Transform.VY.Y == 0) return EmptyRect;
  const TRect Inner{Shown.Left + 1, Shown.Top + 1, Shown.Right - 1, Shown.Bottom - 1};
  return IsRectEmpty(Inner) ? EmptyRect : Inner;
}

void TDev3DDrawer::Release(THeldDraw& D) {
  TRefObject::Free(std::exchange(D.Tex, nullptr));
  TRefObject::Free(std::exchange(D.Pixels, nullptr));
}

void TDev3DDrawer::Hold(THeldDraw&& D) {
  if (FHeld.size() >= MaxHeldDraws) FlushFills();
  FHeld.push_back(std::move(D));
}

void TDev3DDrawer::HideUnder(const TRect& R) {
  if (IsRectEmpty(R)) return;
  bool Cuts = false;
  for (THeldDraw& F : FHeld) {
    TRect I;
    if (!F.Tex)
      Cuts = Cuts || IsIntersectRect(F.Rect, R);
    else if (IsRectEmpty(F.Hole) && IntersectRect(I, R, F.Inner))
      F.Hole = I;
  }
  if (!Cuts) return;
  std::vector<THeldDraw> Kept;
  Kept.reserve(FHeld.size() + 4);
  for (THeldDraw& F : FHeld) {
    const TRect H = F.Rect;
    TRect I;
    if (F.Tex || !IntersectRect(I, H, R)) {
      Kept.push_back(std::move(F));
      continue;
    }
    // What is left of a fill: the bands above and below R, then the pieces
    // left and right of it.
    const auto Piece = [&](const TRect& P) {
      THeldDraw D;
      D.Rect = D.Box = P;
      D.Color = F.Color;
      Kept.push_back(D);
    };
    if (I.Top > H.Top) Piece({H.Left, H.Top, H.Right, I.Top});
    if (I.Left > H.Left) Piece({H.Left, I.Top, I.Left, I.Bottom});
    if (I.Right < H.Right) Piece({I.Right, I.Top, H.Right, I.Bottom});
    if (I.Bottom < H.Bottom) Piece({H.Left, I.Bottom, H.Right, H.Bottom});
  }
  FHeld.swap(Kept);
}

void TDev3DDrawer::FlushFills(bool FrameEnd) {
  if (FHeld.empty()) return;
  std::vector<THeldDraw> Held;
  Held.swap(FHeld);
  const auto FreeAll = [&] {
    for (THeldDraw& D : Held) Release(D);
  };
  TVertexBuffer* Quads = Screen->QuadBuffer;
  try {
    const std::vector<size_t> Order = DrawOrder(Held);
    // Pictures whose pixels the CPU writes go first when nothing drawn
    // before them touches their pixels: written before the device has
    // anything queued for the back buffer, the write waits for no drawing.
    std::vector<bool> Early(Order.size(), false), OnCPU(Order.size(), false);
    for (size_t I = 0; I < Order.size(); ++I) {
      const THeldDraw& D = Held[Order[I]];
      if (!WritesOnCPU(D)) continue;
      TRect Written;
      if (!IntersectRect(Written, CPUWrittenPixels(D), D.Rect)) Written = EmptyRect;
      bool Touched = false;
      for (size_t K = 0; K < I && !Touched; ++K) Touched = !Early[K] && IsIntersectRect(Held[Order[K]].Box, Written);
      if (Touched) continue;
      Early[I] = true;
      if (I > 0) ++PicturesWrittenFirst;
      TOpaqueDrawing Replace(Screen, true);
      FWroteOnCPU = false;
      DrawHeldImage(D);
      OnCPU[I] = FWroteOnCPU;
    }
    const bool Composed = FrameEnd && ComposeOnCPU(Held, Order, Early, OnCPU);
    // At the frame's end, a picture written first that nothing drawn after
    // it touches (or that the CPU drew over too) shows at the present as
    // written.
    for (size_t I = 0; FrameEnd && Screen->Renderer && I < Order.size(); ++I) {
      TRect Pixels;
      if (!OnCPU[I] || !IntersectRect(Pixels, CPUWrittenPixels(Held[Order[I]]), Held[Order[I]].Rect)) continue;
      bool Touched = false;
      for (size_t K = 0; K < Order.size() && !Touched && !Composed; ++K)
        Touched = K != I && (!Early[K] || K > I) && IsIntersectRect(Held[Order[K]].Box, Pixels);
      if (!Touched) Screen->Renderer->WrittenRowsShown(Pixels);
    }
    // The device draws: pictures are written into their textures or atlas
    // cells first (an atlas picture that cannot be is drawn from its own
    // texture).
    for (size_t I = 0; I < Order.size() && !Composed; ++I) {
      THeldDraw& D = Held[Order[I]];
      if (!D.Tex || D.Tex->Whole || Early[I]) continue;
      if (D.Page && !(Atlas && Atlas->Fill(D.Tex))) D.Page = nullptr;
      if (!D.Page) {
        D.Tex->MipMaps = D.MipMaps;
        D.Tex->UploadNow();
      }
    }
    std::vector<THeldDraw> Fills;
    for (size_t I = 0; I < Order.size() && !Composed;) {
      if (Early[I]) {
        ++I;
        continue;
      }
      const THeldDraw& D = Held[Order[I]];
      size_t J = I + 1;
      if (!D.Tex) {
        // Fills in a row (the pieces of a cut fill among them) go in one
        // draw when they blend alike.
        const bool Opaque = D.Color.A == 255;
        while (J < Order.size() && !Held[Order[J]].Tex && (Held[Order[J]].Color.A == 255) == Opaque) ++J;
        Fills.clear();
        for (size_t K = I; K < J; ++K) Fills.push_back(Held[Order[K]]);
        DrawFills(Fills);
        I = J;
        continue;
      }
      while (J < Order.size() && !Early[J] && SameRun(D, Held[Order[J]])) ++J;
      TOpaqueDrawing Replace(Screen, D.Opaque);
      // A whole picture draws from its own texture, outside the quad batch.
      if (Quads) Quads->Hold = J - I > 1 && (D.Page || !D.Tex->Whole);
      for (size_t K = I; K < J; ++K) DrawHeldImage(Held[Order[K]]);
      if (Quads) {
        Quads->Hold = false;
        Quads->Flush();
      }
      I = J;
    }
  } catch (...) {
    if (Quads) {
      Quads->Hold = false;
      Quads->Flush();
    }
    FreeAll();
    if (Atlas) Atlas->NextSerial();
    throw;
  }
  FreeAll();
  // What was held is drawn: the atlas may reuse the cells it read.
  if (Atlas) Atlas->NextSerial();
}

namespace {

bool CPUFramesAllowed = true;

// A x B / 255, rounded, for bytes (as 8-bit blending computes it).
inline uint32_t MulDiv255(uint32_t A, uint32_t B) {
  const uint32_t X = A * B + 128;
  return (X + (X >> 8)) >> 8;
}

}  // namespace

void TDev3DDrawer::SetCPUFramesAllowed(bool Allowed) { CPUFramesAllowed = Allowed; }

bool TDev3DDrawer::ComposeOnCPU(std::span<const THeldDraw> Held, const std::vector<size_t>& Order,
                                const std::vector<bool>& Early, const std::vector<bool>& OnCPU) {
  T3DRenderer* R = Screen->Renderer;
  T3DSurface* Target = nullptr;
  if (!CPUFramesAllowed || !R || R->DeviceDraws != FFrameDraws || !R->GetBackBuffer(Target) || !Target ||
      R->GetRenderTarget() != Target || Target->GetPixelFormat() != PF_BGRA8)
    return false;
  // What each draw left to do covers, and whether every one can be drawn
  // here as the device draws it: opaque fills replace; pictures placed
  // pixel for pixel (from the atlas or from tiles of their own) show their
  // texels, replacing when opaque, else premultiplied over what lies under
  // them.
  const TRect Whole = SizeToRect(Size);
  TRect All = EmptyRect, Picture = EmptyRect;
  std::vector<TRect> Areas(Order.size(), EmptyRect);
  for (size_t I = 0; I < Order.size(); ++I) {
    const THeldDraw& D = Held[Order[I]];
    if (Early[I]) {
      TRect P;
      if (!OnCPU[I]) return false;
      if (IntersectRect(P, CPUWrittenPixels(D), D.Rect) && IntersectRect(P, P, Whole) &&
          int64_t(RectWidth(P)) * RectHeight(P) > int64_t(RectWidth(Picture)) * RectHeight(Picture))
        Picture = P;
      continue;
    }
    TRect A;
    if (!D.Tex) {
      if (D.Color.A != 255) return false;
      if (!IntersectRect(A, D.Rect, Whole)) continue;
    } else {
      if (D.Tex->Whole || (D.Opacity != 255 && D.Opacity != 0) || D.VX.X != 1 || D.VX.Y != 0 || D.VY.X != 0 ||
          D.VY.Y != 1 || D.Origin.X != std::floor(D.Origin.X) || D.Origin.Y != std::floor(D.Origin.Y))
        return false;
      auto* S = dynamic_cast<TSysBitmap*>(D.Tex->Source);
      if (!S || S->Width != D.ImageSize.cx || S->Height != D.ImageSize.cy) return false;
      const TPixelFormat* F = S->PixelFormat;
      if (D.Opaque ? F != PF_BGRA8 && F != PF_PREMULBGRA8 && F != PF_BGR8
                   : !(D.Page ? D.Page->Premultiplied : D.Tex->Premultiplied) || F != PF_PREMULBGRA8)
        return false;
      if (D.Opacity == 0) continue;
      const auto OX = int32_t(D.Origin.X), OY = int32_t(D.Origin.Y);
      if (!IntersectRect(A, Rect(OX, OY, OX + S->Width, OY + S->Height), D.Rect) || !IntersectRect(A, A, Whole))
        continue;
    }
    Areas[I] = A;
    if (IsRectEmpty(All))
      All = A;
    else
      UnionRect(All, All, A);
  }
  if (IsRectEmpty(All)) return false;
  // The pictures written first keep their rows unless something is drawn
  // over them; the rest of All is read from the back buffer first (what
  // lies under the draws and between them) and written back after.
  for (const TRect& A : Areas)
    if (IsIntersectRect(A, Picture)) Picture = EmptyRect;
  TRect Strips[4];
  CutRect(All, Picture, Strips);
  int32_t Stride = 0;
  uint8_t* Rows = Target->WindowRows(All, Stride);
  if (!Rows) return false;
  for (const TRect& S : Strips)
    if (!IsRectEmpty(S) && !Target->ReadWindowRows(S)) return false;
  const auto At = [&](int32_t X, int32_t Y) {
    return Rows + size_t(Y - All.Top) * size_t(Stride) + size_t(X - All.Left) * 4;
  };
  for (size_t I = 0; I < Order.size(); ++I) {
    const TRect& A = Areas[I];
    if (IsRectEmpty(A)) continue;
    const THeldDraw& D = Held[Order[I]];
    if (!D.Tex) {
      const uint8_t C[4] = {D.Color.B, D.Color.G, D.Color.R, 255};
      for (int32_t Y = A.Top; Y < A.Bottom; ++Y) {
        uint8_t* P = At(A.Left, Y);
        for (int32_t X = A.Left; X < A.Right; ++X, P += 4) std::memcpy(P, C, 4);
      }
      FilledPixels += int64_t(RectWidth(A)) * RectHeight(A);
      continue;
    }
    auto* S = static_cast<TSysBitmap*>(D.Tex->Source);
    const int32_t PS = S->PixelSize(), OX = int32_t(D.Origin.X), OY = int32_t(D.Origin.Y);
    for (int32_t Y = A.Top; Y < A.Bottom; ++Y) {
      const uint8_t* T = S->Pixels8(Y - OY) + size_t(A.Left - OX) * size_t(PS);
      uint8_t* P = At(A.Left, Y);
      for (int32_t X = A.Left; X < A.Right; ++X, P += 4, T += PS) {
        if (D.Opaque) {
          P[0] = T[0];
          P[1] = T[1];
          P[2] = T[2];
          P[3] = 255;
          continue;
        }
        const uint32_t Under = 255 - T[3];
        for (int C = 0; C < 4; ++C) P[C] = uint8_t(std::min<uint32_t>(255, T[C] + MulDiv255(P[C], Under)));
      }
    }
    PicturePixels += int64_t(RectWidth(A)) * RectHeight(A);
  }
  for (const TRect& S : Strips)
    if (!IsRectEmpty(S) && !Target->WriteRows(S, At(S.Left, S.Top), Stride)) return false;
  R->WrittenRowsShown(All);
  ++FramesPutTogetherOnCPU;
  return true;
}

TRect TDev3DDrawer::CPUWrittenPixels(const THeldDraw& D) const {
  TDrawTransform Placed;
  Placed.Origin = D.Origin;
  Placed.VX = D.VX;
  Placed.VY = D.VY;
  return CoveredPixels(Placed, D.ImageSize.cx, D.ImageSize.cy, SizeToRect(Size));
}

bool TDev3DDrawer::WritesOnCPU(const THeldDraw& D) {
  return D.Tex && D.Tex->Whole && !D.Page && D.Opaque && !D.Nearest && TPictureTexture::ReducesOnCPU(D.VX, D.VY);
}

bool TDev3DDrawer::SameRun(const THeldDraw& A, const THeldDraw& B) {
  return A.Tex && B.Tex && (A.Page ? B.Page == A.Page : B.Tex == A.Tex && !B.Page) && B.Rect == A.Rect && B.Opacity == A.Opacity && B.Opaque == A.Opaque &&
         B.Nearest == A.Nearest && B.MipMaps == A.MipMaps;
}

std::vector<size_t> TDev3DDrawer::DrawOrder(const std::vector<THeldDraw>& Held) {
  // A group's pixels are kept as a few boxes: a member's box widens the last
  // one when both lie in one row band (a row of a view's items) or when the
  // union covers nothing more than the two, else starts a new box, so the
  // space between a view's rows never blocks a draw.
  struct TGroup {
    size_t Lead;
    std::vector<TRect> Boxes;  // around every member's pixels
    std::vector<size_t> Members;
    bool Touches(const TRect& R) const {
      return std::any_of(Boxes.begin(), Boxes.end(), [&](const TRect& B) { return IsIntersectRect(B, R); });
    }
    void Add(const TRect& R) {
      if (IsRectEmpty(R)) return;
      if (!Boxes.empty()) {
        TRect& Last = Boxes.back();
        TRect U;
        UnionRect(U, Last, R);
        const auto Area = [](const TRect& A) { return int64_t(RectWidth(A)) * RectHeight(A); };
        if (RectHeight(U) <= std::max(RectHeight(Last), RectHeight(R)) || Area(U) <= Area(Last) + Area(R)) {
          Last = U;
          return;
        }
      }
      Boxes.push_back(R);
    }
  };
  std::vector<TGroup> Groups;
  for (size_t I = 0; I < Held.size(); ++I) {
    const THeldDraw& D = Held[I];
    TGroup* Into = nullptr;
    if (D.Tex)
      for (size_t G = Groups.size(); G-- > 0;) {
        if (SameRun(Held[Groups[G].Lead], D)) {
          Into = &Groups[G];
          break;
        }
        if (Groups[G].Touches(D.Box)) break;
      }
    if (!Into) {
      Groups.push_back({I, {}, {}});
      Into = &Groups.back();
    }
    Into->Add(D.Box);
    Into->Members.push_back(I);
  }
  std::vector<size_t> Order;
  Order.reserve(Held.size());
  for (const TGroup& G : Groups) Order.insert(Order.end(), G.Members.begin(), G.Members.end());
  return Order;
}

void TDev3DDrawer::DrawFills(std::span<const THeldDraw> Fills) {
  if (Fills.empty()) return;
  if (Fills.size() == 1) {
    DrawFill(Fills[0].Rect, Fills[0].Color);
    return;
  }
  std::vector<TRect> Rects;
  std::vector<TFColorA> Colors;
  Rects.reserve(Fills.size());
  Colors.reserve(Fills.size());
  bool Inside = true;
  for (const THeldDraw& F : Fills) {
    FilledPixels += int64_t(RectWidth(F.Rect)) * RectHeight(F.Rect);
    Inside = Inside && RectInRect(Clip, F.Rect);
    Rects.push_back(F.Rect);
    Colors.push_back(F.Color);
  }
  if (!Inside) ResetClip();
  TOpaqueDrawing Opaque(Screen, Fills[0].Color.A == 255);
  Screen->FillRects(Rects, Colors);
}

void TDev3DDrawer::DrawFill(const TRect& Rect, const TFColorA& Color) {
  FilledPixels += int64_t(RectWidth(Rect)) * RectHeight(Rect);
  if (!RectInRect(Clip, Rect)) ResetClip();
  if (Color.A == 255 && Rect.Left <= 0 && Rect.Top <= 0 && Rect.Right >= Size.cx && Rect.Bottom >= Size.cy) {
    Screen->ClearEx(Color, Rect);
    return;
  }
  const auto L = float(Rect.Left), T = float(Rect.Top), R = float(Rect.Right), B = float(Rect.Bottom);
  TOpaqueDrawing Opaque(Screen, Color.A == 255);
  Screen->Draw2Triangles(Color, Color, Color, Color, {L, T, 0}, {R, T, 0}, {L, B, 0}, {R, B, 0});
}

void TDev3DDrawer::DrawImage(TImage* Image, const TRect& Rect, const TDrawTransform& Transform) {
  TImageTexStore* Store = GetImageTexStore(Image);
  if (!Store) {
    SetClip(Rect);
    return;
  }
  // A picture changed in place (a control's buffer) keeps its texture,
  // written again when the device draws from it.
  if (TImageTex* Old = Store->FindTex(GetManager()); Old && Old->Version != Image->Store->GetVersion())
    Store->RefreshTex(Old, Image);
  TImageTex* T = Store->GetTex(GetManager(), Image);
  THeldDraw D;
  D.Rect = Rect;
  D.Origin = Transform.Origin;
  D.VX = Transform.VX;
  D.VY = Transform.VY;
  D.Opacity = int32_t(std::nearbyint(Transform.Opacity * 255.0f));
  D.Opaque = T->Opaque && D.Opacity >= 255;
  // A picture placed pixel for pixel (scale 1, whole-pixel origin) is
  // sampled at its texels' centres, where filtering gives the texel itself:
  // it is read once, the nearest texel, instead of four times.
  const bool PixelForPixel = Transform.VX.X == 1 && Transform.VX.Y == 0 && Transform.VY.X == 0 &&
                             Transform.VY.Y == 1 && Transform.Origin.X == std::floor(Transform.Origin.X) &&
                             Transform.Origin.Y == std::floor(Transform.Origin.Y);
  D.Nearest = Transform.Flag || PixelForPixel;
  D.ImageSize = {Image->Width(), Image->Height()};
  D.Inner = InnerPixels(Transform, D.ImageSize, Rect);
  if (!IntersectRect(D.Box, Transform.GetAroundBox(Image->Width(), Image->Height()), Rect)) D.Box = EmptyRect;
  const auto Len = [](const TFlatVector& V) { return std::sqrt(V.X * V.X + V.Y * V.Y); };
  constexpr float Half = 0.5f - 1e-3f;
  D.MipMaps = Len(Transform.VX) < Half || Len(Transform.VY) < Half;
  // Written into its texture or its atlas cell when the device draws it.
  T->MipMaps = D.MipMaps;
  if (!T->Whole && !D.MipMaps && UseAtlas) D.Page = GetAtlas()->Place(T, D.Cell);
  if (D.Opaque) HideUnder(CoveredPixels(Transform, Image->Width(), Image->Height(), Rect));
  TRefObject::AddRef(T);
  D.Tex = T;
  TRefObject::AddRef(Image->Store);
  D.Pixels = Image->Store;
  Hold(std::move(D));
}

void TDev3DDrawer::DrawHeldImage(const THeldDraw& D) {
  TImageTex* T = D.Tex;
  SetClip(D.Rect);
  const auto Area = [](const TRect& R) { return IsRectEmpty(R) ? 0 : int64_t(RectWidth(R)) * RectHeight(R); };
  if (TPictureTexture* P = T->Whole) {
    // One texture of the picture's size: drawn whole (a hole only saves
    // pixels that a later opaque draw covers anyway).
    PicturePixels += Area(D.Box);
    P->Opacity = uint8_t(std::clamp(D.Opacity, 0, 255));
    P->NearestFilter = D.Nearest;
    const bool OnCPU = WritesOnCPU(D);
    P->SetAnisotropic(D.MipMaps && !OnCPU);
    if (OnCPU) {
      const TRect Covered = CPUWrittenPixels(D);
      FWroteOnCPU = WriteReducedPicture(P, D, Covered);
      if (!FWroteOnCPU) P->DrawReduced(D.Origin, D.VX.X, D.VY.Y, Covered);
    } else {
      P->DrawQuad(D.Origin, D.VX, D.VY, D.Opaque);
    }
    return;
  }
  if (D.Page && D.Opacity == 0) return;
  PicturePixels += Area(D.Box) - Area(D.Hole);
  const float W = float(RectWidth(D.Rect)), H = float(RectHeight(D.Rect));
  const T3DPoint Eye{W * 0.5f, H * 0.5f, -H};
  if (!D.Page) {
    T->Opacity = D.Opacity;
    T->NearestFilter = D.Nearest;
    T->MipMaps = D.MipMaps;
    T->AntialiasEdges = false;
    T->Colored = false;
  }
  const float IW = float(D.ImageSize.cx), IH = float(D.ImageSize.cy);
  if (IsRectEmpty(D.Hole)) {
    if (D.Page)
      DrawAtlasPart(D, {0, 0, IW, IH});
    else
      T->DrawQuad(D.Origin, {0, 0}, Eye, D.VX, D.VY);
    return;
  }
  // The picture around the hole, in image pixels: the bands above and below
  // it, then the pieces left and right of it.
  const float X0 = (float(D.Hole.Left) - D.Origin.X) / D.VX.X, X1 = (float(D.Hole.Right) - D.Origin.X) / D.VX.X;
  const float Y0 = (float(D.Hole.Top) - D.Origin.Y) / D.VY.Y, Y1 = (float(D.Hole.Bottom) - D.Origin.Y) / D.VY.Y;
  const TFloatRect Hole{std::max(0.0f, std::min(X0, X1)), std::max(0.0f, std::min(Y0, Y1)),
                        std::min(IW, std::max(X0, X1)), std::min(IH, std::max(Y0, Y1))};
  const TFloatRect Parts[] = {{0, 0, IW, Hole.Top},
                              {0, Hole.Bottom, IW, IH},
                              {0, Hole.Top, Hole.Left, Hole.Bottom},
                              {Hole.Right, Hole.Top, IW, Hole.Bottom}};
  for (const TFloatRect& P : Parts) {
    if (P.Right <= P.Left || P.Bottom <= P.Top) continue;
    if (D.Page)
      DrawAtlasPart(D, P);
    else
      T->DrawQuadPart(D.Origin, {0, 0}, Eye, D.VX, D.VY, P);
  }
}

void TDev3DDrawer::DrawAtlasPart(const THeldDraw& D, const TFloatRect& Part) {
  TVertexBuffer* Q = Screen->QuadBuffer;
  if (!Q || !Screen->GetInited()) return;
  // Placed as the picture's own tile places it: image pixel (x, y) at
  // Origin + x VX + y VY, sampled at the page texel Cell + (x, y).
  T3DBasis B;
  _3DInitBasis(B, {D.Origin.X, D.Origin.Y, 0}, {D.VX.X, D.VX.Y, 0}, {D.VY.X, D.VY.Y, 0},
               {0, 0, D.VX.X * D.VY.Y - D.VX.Y * D.VY.X});
  const auto Corner = [&](double DX, double DY) {
    return T3DPoint{float(B.Origin.X + B.XAxis.X * DX + B.YAxis.X * DY),
                    float(B.Origin.Y + B.XAxis.Y * DX + B.YAxis.Y * DY),
                    float(B.Origin.Z + B.XAxis.Z * DX + B.YAxis.Z * DY)};
  };
  const float CX = float(D.Cell.X), CY = float(D.Cell.Y);
  const TFloatPoint TLB{CX + Part.Left, CY + Part.Bottom}, TLT{CX + Part.Left, CY + Part.Top},
      TRB{CX + Part.Right, CY + Part.Bottom}, TRT{CX + Part.Right, CY + Part.Top};
  const T3DPoint LB = Corner(Part.Left, Part.Bottom), LT = Corner(Part.Left, Part.Top),
                 RB = Corner(Part.Right, Part.Bottom), RT = Corner(Part.Right, Part.Top);
  TAtlasPage* Page = D.Page;
  Page->Opacity = uint8_t(D.Opacity);
  Page->NearestFilter = D.Nearest;
  const TFColorA K{255, 255, 255, uint8_t(D.Opacity)};
  TCustomTexture* Tex = Page;
  Q->Colored = false;
  Q->BeginPaint({&Tex, 1}, 1);
  Q->AddSlicedTriangle(LB, LT, RB, {&TLB, 1}, {&TLT, 1}, {&TRB, 1}, K, K, K, 1);
  Q->AddSlicedTriangle(RB, LT, RT, {&TRB, 1}, {&TLT, 1}, {&TRT, 1}, K, K, K, 1);
  Q->EndPaint();
}

bool TDev3DDrawer::WriteReducedPicture(TPictureTexture* P, const THeldDraw& D, const TRect& Covered) {
  // Only into the drawer's own back buffer, whose pixels are the drawer's;
  // what is queued for the device is drawn first.
  T3DRenderer* R = Screen->Renderer;
  T3DSurface* Target = nullptr;
  if (!R || !R->GetBackBuffer(Target) || !Target || R->GetRenderTarget() != Target) return false;
  TRect Part;
  if (!IntersectRect(Part, D.Rect, SizeToRect(Size))) return true;
  if (Screen->QuadBuffer) Screen->QuadBuffer->Flush();
  return P->WriteReduced(Target, D.Origin, D.VX.X, D.VY.Y, Covered, Part);
}

bool AllocDev3DFormDrawer(TDrawForm* Form, TDevDrawMode Mode) {
  bool Done = false;
  for (;;) {
    if (Form && Mode == ddm_Hardware && IS3DENABLED && IS3DENABLED()) {
      auto* D = new TDrawDevice2(Form);
      auto* R = new TDev3DDrawer(D);
      Form->SetSurface(new TDevDrawSurface(R));
      Done = true;
    }
    if (PrevAllocFormDrawer) Done = PrevAllocFormDrawer(Form, Mode);
    // There is no software drawer: a software request gets the GPU one.
    if (Done || Mode != ddm_Software) return Done;
    Mode = ddm_Hardware;
  }
}

void InstallHardwareFormDrawer() {
  if (HardwareDrawerInstalled) return;
  HardwareDrawerInstalled = true;
  PrevAllocFormDrawer = ALLOCFORMDRAWER;
  ALLOCFORMDRAWER = &AllocDev3DFormDrawer;
}
