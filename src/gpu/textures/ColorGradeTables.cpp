/*
 * Builds the colour lookup tables for grading and keeps a shared set of them, one for images and
 * four for video. The 3-D builders write through IdentityRamp and ForEachCell, which fix the axis
 * order and the size checks for them. GetIdentityVideoProfile pushes the identity through a colour
 * transform and remembers the profile name it was made for. The cached tables are reached under
 * one mutex, while the builders take no lock and read EDGE as it stands.
 */
#include "gpu/textures/ColorGradeTables.h"

#include <array>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/RefObject.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/core/SysBitmap.h"
#include "slideshow/filters/ObjectFilter.h"

int32_t EDGE = 32;

// Call it before the first cached table is made: the cache compares profile names and not sizes,
// so a later change would leave tables of the old size in use.
void SetColorGradeEdge(int32_t Edge) { EDGE = Edge; }

// The second term stretches the ramp so that it ends at 255. With EDGE 32, index 31 gives 248 + 7
// = 255 and index 16 gives 128 + 4 = 132; with EDGE 64, index 63 gives 252 + 3 = 255.
uint8_t IdentityValue(int32_t I) {
  const int32_t T = I * 256 / EDGE;
  return uint8_t(T + T / EDGE);
}

namespace {

// The identity values of the current EDGE.
std::vector<uint8_t> IdentityRamp() {
  std::vector<uint8_t> V(static_cast<size_t>(EDGE));
  for (int32_t I = 0; I < EDGE; ++I) V[size_t(I)] = IdentityValue(I);
  return V;
}

// Calls Fn(pixel bytes, i, j, k) for every pixel of a 3-D table of PixelSize
// bytes per pixel, as far as the bitmap holds it.
template <typename F>
void ForEachCell(TSysBitmap* Bmp, int32_t PixelSize, F&& Fn) {
  if (!Bmp || Bmp->PixelSize() != PixelSize) return;
  const int32_t Rows = std::min(Bmp->Height, EDGE * EDGE);
  const int32_t Cols = std::min(Bmp->Width, EDGE);
  for (int32_t R = 0; R < Rows; ++R) {
    uint8_t* P = Bmp->Pixels8(R);
    for (int32_t K = 0; K < Cols; ++K, P += PixelSize) Fn(P, R / EDGE, R % EDGE, K);
  }
}

// The cast back to a byte wraps, so the two signs undo each other: 10 - 132 is stored as 134, and
// 134 + 132 comes back as 10.
template <int Sign>
void ShiftByIdentity(TSysBitmap* Bmp) {
  const auto Id = IdentityRamp();
  ForEachCell(Bmp, 3, [&](uint8_t* P, int32_t I, int32_t J, int32_t K) {
    P[0] = uint8_t(P[0] + Sign * Id[size_t(I)]);
    P[1] = uint8_t(P[1] + Sign * Id[size_t(J)]);
    P[2] = uint8_t(P[2] + Sign * Id[size_t(K)]);
  });
}

// A table of the cache: it and the pixels it owns live for the process.
TSysBitmap* NewTable() {
  auto* B = static_cast<TSysDirectWrapper*>(AllocDirectSysBitmap(EDGE, EDGE * EDGE, PF_BGRA8));
  KeepForProcessLife(B->Direct);
  KeepForProcessLife(B);
  return B;
}

// The cached tables: [flag][colour space] for video, one for images.
struct TTableCache {
  std::mutex Lock;
  std::array<std::array<TSysBitmap*, 2>, 2> Video{};
  std::array<std::array<String, 2>, 2> Names;
  // The table is the identity: no profile transform went into it.
  std::array<std::array<bool, 2>, 2> Identity{};
  TSysBitmap* Image = nullptr;
};

TTableCache& Cache() {
  static TTableCache C;
  return C;
}

}  // namespace

void GetIdentityVol24(TSysBitmap* Bmp) {
  const auto Id = IdentityRamp();
  ForEachCell(Bmp, 3, [&](uint8_t* P, int32_t I, int32_t J, int32_t K) {
    P[0] = Id[size_t(I)];
    P[1] = Id[size_t(J)];
    P[2] = Id[size_t(K)];
  });
}

void GetIdentityVolVideo24(TSysBitmap* Bmp) { GetIdentityVol24(Bmp); }

void GetIdentityVol32(TSysBitmap* Bmp) {
  const auto Id = IdentityRamp();
  ForEachCell(Bmp, 4, [&](uint8_t* P, int32_t I, int32_t J, int32_t K) {
    P[0] = Id[size_t(I)];
    P[1] = Id[size_t(J)];
    P[2] = Id[size_t(K)];
    P[3] = 255;
  });
}

TSysBitmap* AllocIdentityVol32(int32_t /*Mode*/, TSysBitmap* Bmp) {
  if (!Bmp) Bmp = AllocSysBitmap(EDGE, EDGE * EDGE, PF_BGRA8);
  GetIdentityVol32(Bmp);
  return Bmp;
}

void GetIdentityFlat32(TSysBitmap* Bmp) {
  if (!Bmp || Bmp->PixelSize() != 4 || Bmp->Height < 1) return;
  const int32_t N = std::min(Bmp->Width, FlatLUTWidth);
  TFColorA* Row0 = Bmp->Pixels32(0);
  for (int32_t V = 0; V < N; ++V) Row0[V] = TFColorA{uint8_t(V), uint8_t(V), uint8_t(V), 255};
  for (int32_t Y = 1; Y < Bmp->Height; ++Y) std::memcpy(Bmp->Pixels32(Y), Row0, size_t(N) * 4);
}

void SubstractIdentity(TSysBitmap* Bmp) { ShiftByIdentity<-1>(Bmp); }
void AddIdentity(TSysBitmap* Bmp) { ShiftByIdentity<1>(Bmp); }

void FillColorGradeTable(TSysBitmap* Bmp, TSysBitmap* Profile, TObjectFilter* Filter, bool Flat) {
  if (!Bmp) return;
  if (!Profile)
    Flat ? GetIdentityFlat32(Bmp) : GetIdentityVol32(Bmp);
  else
    Bmp->Assign(Profile);
  if (Filter) TObjectFilter::Transform(Filter, Bmp, Bmp->Width, Flat ? 1 : Bmp->Height);
}

TSysBitmap* BottomUpView(TSysBitmap* B) {
  if (!B) return nullptr;
  TScanLines Rows;
  // Row 0 of the view is B's last row. With EDGE 64, row r shows B's row 4095 - r, which mirrors
  // the slice and the row within it but leaves the columns alone.
  for (int32_t Y = B->Height; Y-- > 0;) Rows.push_back(B->Pixels8(Y));
  return new TSysBitmap(B->GetSize(), B->PixelFormat, std::move(Rows), -B->Stride);
}

TSysBitmap* GetIdentityImgProfile() {
  TTableCache& C = Cache();
  std::lock_guard Guard(C.Lock);
  if (!C.Image) {
    C.Image = NewTable();
    GetIdentityVol32(C.Image);
  }
  return C.Image;
}

TSysBitmap* GetIdentityVideoProfile(bool Flag, TColorProfile* Profile, TVideoColorSpace ColorSpace) {
  TTableCache& C = Cache();
  std::lock_guard Guard(C.Lock);
  const size_t F = Flag ? 1 : 0, S = ColorSpace == vcs_BT2020 ? 1 : 0;
  if (DisableColorManagement)
    Profile = nullptr;
  else if (!Profile)
    Profile = DefColorProfile();
  TSysBitmap*& Table = C.Video[F][S];
  String& Name = C.Names[F][S];
  // The name a later call compares with: empty while colour management is
  // off, so such a table is kept too.
  const String Wanted = Profile ? Profile->ProfileName : String();
  if (Table) {
    if (Name == Wanted) return Table;
    // This drops the cache's reference, so code that holds on to an earlier result needs one of
    // its own. The slot is emptied here and filled again only at the end, so an exception in
    // between makes the next call build afresh.
    TRefObject::Free(std::exchange(Table, nullptr));
  }
  TSysBitmap* Bmp = NewTable();
  Name.clear();
  // Wanted was taken above, so putting SRGB in place of nil does not change the name the table is
  // kept under.
  if (!Profile) Profile = SRGB;
  bool Identity = true;
  // Only BT.709 with colour management off skips the transform step; BT.2020 still asks for a
  // transform to SRGB then.
  if (!(DisableColorManagement && ColorSpace == vcs_BT709)) {
    TColorProfile* Source = (!Flag && ColorSpace == vcs_BT2020) ? BT2020_G24 : SRGB;
    if (Flag)
      GetIdentityVol32(Bmp);
    else
      AllocIdentityVol32(ColorSpace == vcs_BT2020 ? 2 : 1, Bmp);
    if (TRef<TColorTransform> T = TRef<TColorTransform>::Adopt(GetColorTransform(Source, Profile))) {
      T->ApplyProfile(Bmp);
      Identity = false;
    }
    Name = Wanted;
  } else {
    GetIdentityVol32(Bmp);
  }
  Table = Bmp;
  C.Identity[F][S] = Identity;
  return Table;
}

bool IsIdentityVideoTable(const TSysBitmap* Table) {
  if (!Table) return false;
  TTableCache& C = Cache();
  std::lock_guard Guard(C.Lock);
  for (size_t F = 0; F < 2; ++F)
    for (size_t S = 0; S < 2; ++S)
      if (C.Video[F][S] == Table) return C.Identity[F][S];
  return false;
}

void ReleaseColorGradeTables() {
  TTableCache& C = Cache();
  std::lock_guard Guard(C.Lock);
  for (auto& Row : C.Video)
    for (TSysBitmap*& T : Row) TRefObject::Free(std::exchange(T, nullptr));
  TRefObject::Free(std::exchange(C.Image, nullptr));
  // The Identity flags can stay as they are, since they are read only for a slot that holds the
  // table asked about.
  for (auto& Row : C.Names)
    for (String& N : Row) N.clear();
}
