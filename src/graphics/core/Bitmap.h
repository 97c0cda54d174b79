#pragma once
// Bitmaps: a size, a pixel format and row access.
//
// TBitmap is the abstract picture. TDirectBitmap owns its zero-filled pixels;
// TSysBitmap (SysBitmap.h) views rows that live anywhere through a table of
// row addresses. New bitmaps of a wanted class come from the replaceable
// allocator ALLOCBITMAP, a chain of links each serving the classes it can make
// and passing every other request to the link installed before it.
//
// Bitmaps carry no lock: one thread at a time, or several readers while
// nobody writes. Long operations report progress through OnProgress (0 to 1)
// and stop early when it answers false.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/core/Forward.h"
#include "graphics/core/PixelFormat.h"

// Answers false to ask the running operation to stop.
using TOnBitmapProgress = std::function<bool(float Progress)>;

// Class identity for the allocation chain: a class serves a request for
// AClass when it is AClass or derives from it.
struct TBitmapClassInfo {
  const TBitmapClassInfo* Parent;
  const char* Name;
};
using TBitmapClass = const TBitmapClassInfo*;
bool ClassInheritsFrom(TBitmapClass C, TBitmapClass Base);

#define VC_BITMAP_CLASS(Self, ParentClass)                        \
  static TBitmapClass Class() {                                   \
    static const TBitmapClassInfo Info{ParentClass, #Self};       \
    return &Info;                                                 \
  }                                                               \
  TBitmapClass GetClass() const override { return Class(); }

class TBitmap : public TRefObject {
public:
  int32_t Width = 0;
  int32_t Height = 0;
  TPixelFormat* PixelFormat = nullptr;
  TOnBitmapProgress OnProgress;

  static TBitmapClass Class() {
    static const TBitmapClassInfo Info{nullptr, "TBitmap"};
    return &Info;
  }
  virtual TBitmapClass GetClass() const { return Class(); }
  bool InheritsFrom(TBitmapClass Base) const { return ClassInheritsFrom(GetClass(), Base); }

  TSize GetSize() const { return {Width, Height}; }
  // OnProgress's answer; true when none is set.
  bool DoProgress(float Progress);

  // A new bitmap (new reference) of the same class, format and size holding
  // a copy of the pixels; nil when no allocator link makes this class.
  virtual TBitmap* Duplicate();

  // Up to Count pixels of row Y from column X as raw bytes of the bitmap's
  // own format, written at DstOffset; returns the bytes written (0 for rows,
  // columns or offsets outside the bitmap or the destination).
  virtual int32_t GetPixels(std::span<uint8_t> Dst, int32_t DstOffset, int32_t X, int32_t Y, int32_t Count) = 0;
  // The same into typed arrays, without format conversion: the caller picks
  // the form that matches the bytes per pixel. Runs are cut to the bitmap and
  // to the destination.
  virtual void GetPixels8(std::span<uint8_t> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) = 0;
  virtual void GetPixels16(std::span<uint16_t> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) = 0;
  virtual void GetPixels24(std::span<TFColor> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) = 0;
  virtual void GetPixels32(std::span<TFColorA> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) = 0;
  virtual void GetPixels64(std::span<TFColor16> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) = 0;

protected:
  // Clips a run of row Y to the bitmap; false when nothing of it is inside.
  bool ClipRun(int32_t X, int32_t Y, int32_t& Count) const;
};

// Owns its pixels: Height rows of Width x BytesPerPixel bytes, zero-filled.
class TDirectBitmap : public TBitmap {
public:
  VC_BITMAP_CLASS(TDirectBitmap, TBitmap::Class())

  // Negative sizes count as 0.
  TDirectBitmap(int32_t W, int32_t H, TPixelFormat* PF);
  // The same with the pixels left unset, for a caller that writes every one
  // of them before anything reads them (a large picture skips a pass).
  struct TUnfilled {};
  TDirectBitmap(int32_t W, int32_t H, TPixelFormat* PF, TUnfilled);

  uint8_t* Row(int32_t Y) const { return FRows[size_t(Y)]; }
  uint8_t* Row8(int32_t Y) const { return FRows[size_t(Y)]; }
  uint16_t* Row16(int32_t Y) const { return reinterpret_cast<uint16_t*>(FRows[size_t(Y)]); }
  TFColor* Row24(int32_t Y) const { return reinterpret_cast<TFColor*>(FRows[size_t(Y)]); }
  TFColorA* Row32(int32_t Y) const { return reinterpret_cast<TFColorA*>(FRows[size_t(Y)]); }
  TFColor16* Row64(int32_t Y) const { return reinterpret_cast<TFColor16*>(FRows[size_t(Y)]); }
  // One address per row, row 0 first.
  uint8_t* const* RowTable() const { return FRows.data(); }

  int32_t GetPixels(std::span<uint8_t> Dst, int32_t DstOffset, int32_t X, int32_t Y, int32_t Count) override;
  void GetPixels8(std::span<uint8_t> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) override;
  void GetPixels16(std::span<uint16_t> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) override;
  void GetPixels24(std::span<TFColor> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) override;
  void GetPixels32(std::span<TFColorA> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) override;
  void GetPixels64(std::span<TFColor16> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) override;

  // Copies the block of Src whose top-left corner is SrcPos into DstRect,
  // converting formats; both sides are clipped (GetCommonRect).
  virtual void AssignPixels(const TRect& DstRect, TBitmap* Src, const TPoint& SrcPos);
  // The top-left part common to both, converted; the size stays.
  void Assign(TBitmap* Src) { AssignPixels(Rect(0, 0, Width, Height), Src, {0, 0}); }
  // One byte per pixel: (red + green + blue) div 3; PF_BGR8 and PF_BGRA8: the
  // colour (without alpha for 3 bytes); every other format up to 8 bytes: the
  // colour converted from PF_BGRA8 into its layout (so RGBA orders and
  // premultiplied formats get their own bytes).
  void FillRect(const TRect& R, const TFColorA& Color);
  // Byte 3 of every pixel in R; only for 4-byte pixels (others are left).
  void FillAlpha(const TRect& R, uint8_t Alpha);

private:
  template <class T>
  void CopyTyped(std::span<T> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count);
  void Allocate(int32_t W, int32_t H, TPixelFormat* PF, bool Zeroed);
  std::unique_ptr<uint8_t[]> FData;
  std::vector<uint8_t*> FRows;
};

// ---- Allocation -------------------------------------------------------------------

using TAllocBitmapFunc = TBitmap* (*)(int32_t W, int32_t H, TPixelFormat* APixelFormat, TBitmapClass AClass,
                                      TBitmap* ASrc, const TOnBitmapProgress& AOnProgress);
using TBitmapAllocator = TBitmap* (*)(int32_t W, int32_t H, TPixelFormat* APixelFormat);

// The head of the allocation chain. Links serve, in order: the system bitmap
// link (AClass nil, TSysDirectWrapper or an ancestor: a TSysDirectWrapper
// around a new TDirectBitmap), then the direct link (TDirectBitmap or an
// ancestor). A made bitmap gets AOnProgress and, when ASrc is given, a copy of
// ASrc's pixels (Assign). Returns a new reference, or nil when no link serves
// AClass.
extern TAllocBitmapFunc ALLOCBITMAP;
// The last link of the chain: makes a plain TDirectBitmap when that class
// serves AClass. Links installed later pass on to it.
TBitmap* AllocDirectBitmapLink(int32_t W, int32_t H, TPixelFormat* APixelFormat, TBitmapClass AClass,
                               TBitmap* ASrc, const TOnBitmapProgress& AOnProgress);

// ALLOCBITMAP with no class, source or handler.
TBitmap* AllocDefBitmap(int32_t W, int32_t H, TPixelFormat* PF);
// A new bitmap of Bitmap's size holding its pixels in PF (nil: Bitmap's own
// format) and class AClass; an unset handler means Bitmap's own.
TBitmap* ConvertBitmap(TBitmap* Bitmap, TPixelFormat* PF, TBitmapClass AClass,
                       const TOnBitmapProgress& AOnProgress = nullptr);
// PF nil or Bitmap's format, and AClass nil or an ancestor of Bitmap's class.
bool CheckBitmapFormat(TBitmap* Bitmap, TPixelFormat* PF, TBitmapClass AClass);

// Clips a W x H block at (X1, Y1) in a picture of Size1 together with the
// block at (X2, Y2) in a picture of Size2 that pairs with it, so that both lie
// inside their pictures; false when nothing remains.
bool GetCommonRect(int32_t& X1, int32_t& Y1, int32_t& W, int32_t& H, int32_t& X2, int32_t& Y2, const TSize& Size1,
                   const TSize& Size2);
