/*
 * Packs small pictures into rows of equal cells on shared page textures and finds each one its
 * texels there. Place gives a picture a cell and marks it used, and Fill later writes the pixels
 * through Upload if the cell is not filled yet. A cell and its picture's texture point at each
 * other, so both sides are changed together under Lock. FSerial orders the uses: a cell stamped
 * with the current serial is not evicted until NextSerial moves on.
 */
#include "gpu/formdrawer/PictureAtlas.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "base/Threads.h"
#include "gpu/Renderer3D.h"
#include "gpu/Screen3D.h"
#include "gpu/formdrawer/ImageTexStore.h"
#include "gpu/textures/TextureManager.h"
#include "graphics/core/PixelFormat.h"

namespace {
// Rounds up to a multiple of CellStep: 102 gives (102 + 7) / 8 * 8 = 104, while 104 stays 104.
int32_t RoundUpToCellStep(int32_t V) {
  return (V + TPictureAtlas::CellStep - 1) / TPictureAtlas::CellStep * TPictureAtlas::CellStep;
}
}  // namespace

TAtlasPage::TAtlasPage(T3DScreen* AScreen, int32_t ASide, bool APremultiplied)
    : TCustomTexture(AScreen), Side(ASide) {
  SetSize({ASide, ASide});
  SetPremultipled(APremultiplied);
}

void TAtlasPage::DoUpdateTexture(TSysBitmap* Bitmap) {
  const size_t Row = size_t(Bitmap->Width) * size_t(Bitmap->PixelSize());
  for (int32_t Y = 0; Y < Bitmap->Height; ++Y) std::memset(Bitmap->Pixels8(Y), 0, Row);
}

// Only notes the loss; the cells are emptied by the next Place, which holds Lock. A page that had
// no device texture yet has nothing to lose.
void TAtlasPage::Clear3DObjects() {
  if (Texture) Lost = true;
  TCustomTexture::Clear3DObjects();
}

TPictureAtlas::TPictureAtlas(T3DScreen* AScreen, int32_t FirstPageSide, int32_t APageSide, int32_t AMaxPages)
    : Screen(AScreen),
      Lock(new TCriticalSection),
      FFirstPageSide(FirstPageSide),
      FPageSide(APageSide),
      FMaxPages(AMaxPages) {}

void TPictureAtlas::Dispose() {
  {
    // The guard's block ends before Lock is released below, so the mutex is not unlocked through a
    // released pointer. Textures that were placed hold their own reference to it.
    std::lock_guard G(*Lock);
    for (TCell& C : FCells) Detach(C);
    FCells.clear();
    FShelves.clear();
  }
  for (TAtlasPage* P : FPages) TRefObject::Free(P);
  FPages.clear();
  TRefObject::Free(std::exchange(Lock, nullptr));
  TRefObject::Dispose();
}

int32_t TPictureAtlas::CellsInUse() const {
  return int32_t(std::count_if(FCells.begin(), FCells.end(), [](const TCell& C) { return C.Owner != nullptr; }));
}

// Cuts the link on both sides. Page, Rect and LastUse stay, so the cell remains in its shelf as a
// free one; the texture also keeps its AtlasLock.
void TPictureAtlas::Detach(TCell& C) {
  C.Filled = false;
  if (TImageTex* T = std::exchange(C.Owner, nullptr)) {
    T->Atlas = nullptr;
    T->AtlasCell = -1;
  }
}

void TPictureAtlas::ReleaseCellLocked(TImageTex* Tex) {
  const int32_t I = Tex->AtlasCell;
  // The owner test keeps a stale index from emptying a cell that now belongs to another picture.
  if (I >= 0 && size_t(I) < FCells.size() && FCells[size_t(I)].Owner == Tex) Detach(FCells[size_t(I)]);
}

TAtlasPage* TPictureAtlas::Place(TImageTex* Tex, TPoint& Origin) {
  TBitmap* Src = Tex ? Tex->Source : nullptr;
  if (!Src || !Screen || !Screen->GetInited()) return nullptr;
  const int32_t W = Src->Width, H = Src->Height;
  if (W < 1 || H < 1 || W > MaxPictureSide || H > MaxPictureSide) return nullptr;
  std::lock_guard G(*Lock);
  // Must come before the test of Tex->Atlas: forgetting a page detaches its pictures, so Tex then
  // takes a new cell below instead of returning an empty one.
  for (TAtlasPage* P : FPages)
    if (P->Lost) ForgetPage(P);
  if (Tex->Atlas == this) {
    TCell& C = FCells[size_t(Tex->AtlasCell)];
    C.LastUse = FSerial;
    Origin = {C.Rect.Left + 1, C.Rect.Top + 1};
    return C.Page;
  }
  // The 2 is the border on both sides: a 100 x 60 picture needs 102 x 62 and gets a 104 x 64 cell.
  const int32_t I = TakeCell(RoundUpToCellStep(W + 2), RoundUpToCellStep(H + 2), Tex->Premultiplied);
  if (I < 0) return nullptr;
  TCell& C = FCells[size_t(I)];
  // Leaving here sets no owner, so the cell stays free for a later call.
  if (!C.Page->GetTexture()) return nullptr;
  if (!Tex->AtlasLock) {
    Tex->AtlasLock = Lock;
    TRefObject::AddRef(Lock);
  }
  C.Owner = Tex;
  C.LastUse = FSerial;
  C.Filled = false;
  Tex->Atlas = this;
  Tex->AtlasCell = I;
  Origin = {C.Rect.Left + 1, C.Rect.Top + 1};
  return C.Page;
}

void TPictureAtlas::Rewrite(TImageTex* Tex) {
  std::lock_guard G(*Lock);
  if (Tex && Tex->Atlas == this) FCells[size_t(Tex->AtlasCell)].Filled = false;
}

bool TPictureAtlas::Fill(TImageTex* Tex) {
  std::lock_guard G(*Lock);
  if (!Tex || Tex->Atlas != this || !Tex->Source) return false;
  TCell& C = FCells[size_t(Tex->AtlasCell)];
  if (C.Filled) return true;
  if (C.Page->Lost || !Upload(Tex, C)) return false;
  // Set only after a successful upload, so a failed one is tried again by the next Fill.
  C.Filled = true;
  ++Uploads;
  return true;
}

bool TPictureAtlas::Upload(TImageTex* Tex, const TCell& C) {
  TAtlasPage* P = C.Page;
  if (!P->GetTexture()) return false;
  // The picture with its border, not the rounded cell: 102 x 62 of a 104 x 64 cell. The remaining
  // texels are left as they were.
  const int32_t W = Tex->Source->Width + 2, H = Tex->Source->Height + 2;
  TSysBitmap* B = nullptr;
  if (!P->LockTexture(Rect(C.Rect.Left, C.Rect.Top, C.Rect.Left + W, C.Rect.Top + H), B, 0)) return false;
  // The texels the picture's own tile would get: its pixels converted as the
  // tile converts them (a premultiplied page takes premultiplied rows), and
  // the border repeating its edges.
  TSysBitmap* Into = B;
  if (P->Premultiplied)
    Into = new TSysBitmapPrem(B->GetSize(), PF_PREMULBGRA8, TScanLines(B->Scanlines(), B->Scanlines() + B->Height),
                              B->Stride);
  // The offset of -1 puts pixel (0, 0) at (1, 1), inside the border, which matches the Origin that
  // Place returns.
  Into->AssignPixels(Rect(0, 0, W, H), Tex->Source, {-1, -1}, 0);
  ExtendBorders(Into, Rect(1, 1, W - 1, H - 1));
  if (Into != B) TRefObject::Free(Into);
  return P->UnlockTexture(B, 0);
}

// Sizes must match exactly; a larger free cell is not used for a smaller picture.
int32_t TPictureAtlas::FreeCellOf(int32_t CW, int32_t CH, bool Premultiplied) const {
  for (const TShelf& S : FShelves) {
    if (S.CellW != CW || S.CellH != CH || S.Page->Premultiplied != Premultiplied) continue;
    for (int32_t I : S.Cells)
      if (!FCells[size_t(I)].Owner) return I;
  }
  return -1;
}

int32_t TPictureAtlas::AddShelf(TAtlasPage* Page, int32_t CW, int32_t CH, int32_t Space) {
  TShelf S;
  S.Page = Page;
  S.Top = Page->UsedHeight;
  S.Space = Space;
  // Space stays the shelf's height for good, even when ReshapeShelf later cuts it into lower
  // cells.
  Page->UsedHeight += Space;
  FShelves.push_back(S);
  ReshapeShelf(FShelves.back(), CW, CH);
  return FShelves.back().Cells.empty() ? -1 : FShelves.back().Cells[0];
}

void TPictureAtlas::ReshapeShelf(TShelf& S, int32_t CW, int32_t CH) {
  // The shelf's cells are renumbered into free cells of the new size; the
  // indexes of the old ones are reused first.
  std::vector<int32_t> Old;
  Old.swap(S.Cells);
  for (int32_t I : Old) Detach(FCells[size_t(I)]);
  S.CellW = CW;
  S.CellH = CH;
  // A page of side 512 with CW 104 gets cells at 0, 104, 208 and 312; the next would end at 520,
  // so the last 96 texels stay unused.
  for (int32_t X = 0; X + CW <= S.Page->Side; X += CW) {
    int32_t I;
    if (!Old.empty()) {
      I = Old.back();
      Old.pop_back();
    } else if (!FSpare.empty()) {
      I = FSpare.back();
      FSpare.pop_back();
    } else {
      I = int32_t(FCells.size());
      FCells.emplace_back();
    }
    TCell& C = FCells[size_t(I)];
    // Resets LastUse to 0, below any serial, so a cell not yet drawn counts as the oldest.
    C = TCell{S.Page, Rect(X, S.Top, X + CW, S.Top + CH), nullptr, 0};
    S.Cells.push_back(I);
  }
  // Cells left over when the new ones are wider wait for another shelf.
  for (int32_t I : Old) {
    FCells[size_t(I)] = TCell{};
    FSpare.push_back(I);
  }
}

void TPictureAtlas::ForgetPage(TAtlasPage* Page) {
  // The page's texels are gone: every picture on it goes back to having no
  // cell, and its shelves are laid anew.
  for (size_t I = 0; I < FCells.size(); ++I)
    if (FCells[I].Page == Page) {
      // Detach must come first: overwriting the cell would lose Owner and leave the texture
      // pointing at it. Cells already in FSpare have no Page, so they are not listed twice.
      Detach(FCells[I]);
      FCells[I] = TCell{};
      FSpare.push_back(int32_t(I));
    }
  std::erase_if(FShelves, [&](const TShelf& S) { return S.Page == Page; });
  // The page itself stays in FPages, and TakeCell can cut new shelves from its top.
  Page->UsedHeight = 0;
  Page->Lost = false;
}

// Tries the choices that disturb no picture first: a free cell, a new shelf, a new page. Only then
// does it evict one cell, and last a whole shelf.
int32_t TPictureAtlas::TakeCell(int32_t CW, int32_t CH, bool Premultiplied) {
  if (int32_t I = FreeCellOf(CW, CH, Premultiplied); I >= 0) return I;
  // A new shelf on a page of the kind with room left, or on a new page.
  for (TAtlasPage* P : FPages)
    if (P->Premultiplied == Premultiplied && CW <= P->Side && P->Side - P->UsedHeight >= CH)
      return AddShelf(P, CW, CH, CH);
  const int32_t Kind = int32_t(std::count_if(FPages.begin(), FPages.end(),
                                             [&](TAtlasPage* P) { return P->Premultiplied == Premultiplied; }));
  if (Kind < FMaxPages) {
    int32_t Side = Kind == 0 ? FFirstPageSide : FPageSide;
    if (Screen->Renderer && Screen->Renderer->MaxTextureSize > 0) Side = std::min(Side, Screen->Renderer->MaxTextureSize);
    if (CW <= Side && CH <= Side) {
      auto* P = new TAtlasPage(Screen, Side, Premultiplied);
      FPages.push_back(P);
      return AddShelf(P, CW, CH, CH);
    }
  }
  // Full: the cell of this size drawn longest ago.
  int32_t Best = -1;
  for (const TShelf& S : FShelves) {
    if (S.CellW != CW || S.CellH != CH || S.Page->Premultiplied != Premultiplied) continue;
    for (int32_t I : S.Cells) {
      const TCell& C = FCells[size_t(I)];
      // With FSerial 7 and uses 7, 5 and 6, the cell used at 5 is taken; the one at 7 may still be
      // read by a held draw.
      if (C.LastUse < FSerial && (Best < 0 || C.LastUse < FCells[size_t(Best)].LastUse)) Best = I;
    }
  }
  if (Best >= 0) {
    ++Evictions;
    Detach(FCells[size_t(Best)]);
    return Best;
  }
  // Or the shelf high enough whose newest use is oldest, cut anew.
  TShelf* Shelf = nullptr;
  uint64_t ShelfUse = 0;
  for (TShelf& S : FShelves) {
    // Compares Space, not CellH, so a shelf now cut into low cells can serve tall ones again.
    if (S.Space < CH || CW > S.Page->Side || S.Page->Premultiplied != Premultiplied) continue;
    uint64_t Newest = 0;
    for (int32_t I : S.Cells) Newest = std::max(Newest, FCells[size_t(I)].LastUse);
    // One recent cell protects its whole shelf: uses 3 and 9 at FSerial 9 give Newest 9, and the
    // shelf is passed over.
    if (Newest < FSerial && (!Shelf || Newest < ShelfUse)) {
      Shelf = &S;
      ShelfUse = Newest;
    }
  }
  if (!Shelf) return -1;
  // Counted before ReshapeShelf, which detaches the owners.
  for (int32_t I : Shelf->Cells)
    if (FCells[size_t(I)].Owner) ++Evictions;
  ReshapeShelf(*Shelf, CW, CH);
  return Shelf->Cells.empty() ? -1 : Shelf->Cells[0];
}
