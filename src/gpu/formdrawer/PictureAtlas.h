#pragma once
// Small pictures of one form drawer packed into a few shared textures.
//
// A view of thumbnails draws one small picture and one caption after another;
// with a texture of its own for each, every picture is a texture switch and
// a draw of its own on the device. The atlas keeps such pictures (at most
// MaxPictureSide a side) in cells of a few page textures, so that the drawer
// can send the pictures of one page in one batch.
//
// A picture gets its cell when it is drawn, its texels when the device is to
// draw from them (Fill): a frame put together on the CPU reads the picture's
// own pixels, and a picture that only such frames show is never written.
//
// A page is cut into shelves (rows) of equal cells; a cell holds the picture
// with a one-texel border repeating its edge pixels, the texels a picture's
// own tiled texture would hold, so bilinear sampling never reads a
// neighbour. Straight pictures and premultiplied ones go to pages of their
// kind, drawn with the program their own texture would take. A cell is held
// by the picture's texture (TImageTex): it goes with it, and a full atlas
// takes back the cell that was drawn longest ago (never one used since the
// last NextSerial: a held draw may still read it), or a whole shelf of such
// cells for a picture of another cell size. A page the device dropped loses
// its cells at the next Place; their pictures are uploaded again on their
// next draw.
//
// Painting thread only, but for ReleaseCell: a picture's texture may go with
// its picture on any thread, and the cell table is changed under Lock.

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "gpu/CustomTexture.h"

class T3DScreen;
class TCriticalSection;
class TImageTex;

// One page texture of the atlas.
class TAtlasPage : public TCustomTexture {
public:
  TAtlasPage(T3DScreen* Screen, int32_t Side, bool APremultiplied);

  int32_t Side = 0;
  int32_t UsedHeight = 0;  // the shelves take the rows above
  bool Lost = false;       // the device texture went: every cell is empty

  // Clears the page (transparent black).
  void DoUpdateTexture(TSysBitmap* Bitmap) override;
  void Clear3DObjects() override;
};

class TPictureAtlas : public TRefObject {
public:
  static constexpr int32_t MaxPictureSide = 256;
  // Cells are rounded up to this many texels a side, so that pictures of
  // nearly the same size share shelves.
  static constexpr int32_t CellStep = 8;

  // Pages of FirstPageSide texels, then PageSide, at most MaxPages of each
  // kind (sides bounded by the renderer's largest texture).
  TPictureAtlas(T3DScreen* AScreen, int32_t FirstPageSide = 512, int32_t APageSide = 1024, int32_t AMaxPages = 4);

  T3DScreen* Screen = nullptr;       // not owned
  TCriticalSection* Lock = nullptr;  // one reference, and one per cell holder
  uint64_t Uploads = 0;              // pictures written into cells
  uint64_t Evictions = 0;            // cells taken from another picture

  // The page holding Tex's picture, its cell made when Tex has none; Origin
  // is the page texel of the picture's pixel (0, 0). Nil when the picture is
  // larger than a cell may be, has no pixels, or no cell can be had: the
  // caller draws it the other way.
  TAtlasPage* Place(TImageTex* Tex, TPoint& Origin);
  // Writes Tex's picture into its cell unless it is there already; false
  // when Tex has no cell here or the page cannot be written (the caller
  // draws the picture the other way). The picture's pixels must still live.
  bool Fill(TImageTex* Tex);
  // Tex's picture changed: its cell is written again by the next Fill.
  void Rewrite(TImageTex* Tex);
  // The cells placed so far may be taken back from now on (the drawer has
  // drawn what it held).
  void NextSerial() { ++FSerial; }
  // Empties the cell of Tex; under Lock (TImageTex's disposal).
  void ReleaseCellLocked(TImageTex* Tex);

  int32_t PageCount() const { return int32_t(FPages.size()); }
  TAtlasPage* GetPage(int32_t I) const { return FPages[size_t(I)]; }
  int32_t CellsInUse() const;

protected:
  void Dispose() override;

private:
  struct TCell {
    TAtlasPage* Page = nullptr;
    TRect Rect;                 // the cell's texels
    TImageTex* Owner = nullptr;  // nil while free
    uint64_t LastUse = 0;
    bool Filled = false;  // the owner's picture is written
  };
  struct TShelf {
    TAtlasPage* Page = nullptr;
    int32_t Top = 0, Space = 0;  // rows of the page
    int32_t CellW = 0, CellH = 0;
    std::vector<int32_t> Cells;  // indexes into FCells
  };
  std::vector<TAtlasPage*> FPages;  // one reference each
  std::vector<TCell> FCells;
  std::vector<TShelf> FShelves;
  std::vector<int32_t> FSpare;  // indexes of FCells no shelf lists
  uint64_t FSerial = 1;
  int32_t FFirstPageSide, FPageSide, FMaxPages;

  void Detach(TCell& C);
  // A free cell of CW x CH on a page of the kind, making shelves and pages
  // or taking cells back as needed; -1 when none.
  int32_t TakeCell(int32_t CW, int32_t CH, bool Premultiplied);
  int32_t FreeCellOf(int32_t CW, int32_t CH, bool Premultiplied) const;
  int32_t AddShelf(TAtlasPage* Page, int32_t CW, int32_t CH, int32_t Space);
  void ReshapeShelf(TShelf& S, int32_t CW, int32_t CH);
  void ForgetPage(TAtlasPage* Page);
  bool Upload(TImageTex* Tex, const TCell& C);
};
