/*
 * Finds a picture's pixel size. GetAnyImageSize opens the file and picks a reader by extension;
 * the PNG, GIF, BMP and container readers run inside Guarded, which turns a false result or a
 * std::exception into 0 x 0. Kinds without a reader here go through the image loader, whose image
 * object is freed once its size is taken. The header readers start at the stream's current
 * position, while IsJfifStream moves to an absolute one.
 */
#include "graphics/formats/ImageSize.h"

#include <array>

#include "base/Exception.h"
#include "base/RefObject.h"
#include "files/FileStream.h"
#include "base/SysString.h"
#include "files/FileUtils.h"
#include "graphics/formats/GfxLoader.h"
#include "graphics/formats/GifLoader.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageLoaders.h"

namespace {

// Exactly Count bytes or false.
bool ReadExact(TStream* S, uint8_t* Buf, int32_t Count) {
  // ReadBuffer may deliver less than asked for, so the rest is requested again until Count is
  // reached; a result of 0 or less ends the try.
  int32_t Done = 0;
  while (Done < Count) {
    const int32_t N = S->ReadBuffer(Buf + Done, Count - Done);
    if (N <= 0) return false;
    Done += N;
  }
  return true;
}

uint16_t LE16(const uint8_t* P) { return uint16_t(P[0] | (P[1] << 8)); }
uint16_t BE16(const uint8_t* P) { return uint16_t((P[0] << 8) | P[1]); }

// Body writes straight into Width and Height and may fail after that, so both are cleared again on
// the failure path.
template <class F>
bool Guarded(uint16_t& Width, uint16_t& Height, F&& Body) {
  Width = 0;
  Height = 0;
  try {
    if (Body()) return true;
  } catch (const std::exception&) {
  }
  Width = 0;
  Height = 0;
  return false;
}

bool GfxSize(TStream* S, const String& FileName, uint16_t& Width, uint16_t& Height) {
  return Guarded(Width, Height, [&] {
    TRef<TGfxImage> G = TRef<TGfxImage>::Adopt(new TGfxImage());
    if (!G->LoadFromStream(S, FileName, true)) return false;
    Width = uint16_t(G->Width);
    Height = uint16_t(G->Height);
    return true;
  });
}

}  // namespace

bool GetPngImageSize(TStream* S, uint16_t& Width, uint16_t& Height) {
  return Guarded(Width, Height, [&] {
    static constexpr std::array<uint8_t, 8> Signature{137, 80, 78, 71, 13, 10, 26, 10};
    std::array<uint8_t, 24> H{};
    if (!ReadExact(S, H.data(), 8)) return false;
    for (size_t I = 0; I < Signature.size(); ++I)
      if (H[I] != Signature[I]) return false;
    // Read only after the signature has matched, so a short file of another kind is turned down on
    // its first 8 bytes.
    if (!ReadExact(S, H.data() + 8, 16)) return false;
    // The big-endian 32-bit width and height stand at 16 and 20, so their low halves are at 18 and
    // 22: 70,000 answers 4,464.
    Width = BE16(&H[18]);
    Height = BE16(&H[22]);
    return true;
  });
}

bool GetGifImageSize(TStream* S, uint16_t& Width, uint16_t& Height) {
  return Guarded(Width, Height, [&] {
    std::array<uint8_t, 13> H{};
    if (!ReadExact(S, H.data(), 13)) return false;
    if (H[0] != 'G' || H[1] != 'I' || H[2] != 'F') return false;
    // The top bit announces a global colour table and the low three bits give its size: 7 means
    // 256 entries, 768 bytes to skip.
    if (H[10] & 0x80) {
      const int64_t Table = 3 * (int64_t(1) << ((H[10] & 7) + 1));
      // Where the GIF began, so that the jump also works for one that doesn't start at position 0.
      const int64_t Start = S->GetPosition() - 13;
      // A table cut short: the position reached is not past it.
      if (Start + 13 + Table > S->GetSize()) return false;
      S->SetPosition(Start + 13 + Table);
      if (S->GetPosition() != Start + 13 + Table) return false;
    }
    // Extension blocks up to the first image separator, each skipped by
    // its sub-block lengths: a 44 inside one (a delay of 0.44 s) is data.
    uint8_t B = 0;
    // B serves as block type, extension label and sub-block length in turn. An extension of 0x21,
    // a label, 4, four data bytes and 0 is skipped whole, and the next byte read is a block type
    // again.
    for (;;) {
      if (S->ReadBuffer(&B, 1) != 1) return false;
      if (B == 44) break;
      if (B != 0x21 || S->ReadBuffer(&B, 1) != 1) return false;  // a trailer or no block at all
      for (;;) {
        if (S->ReadBuffer(&B, 1) != 1) return false;
        if (B == 0) break;
        const int64_t Next = S->GetPosition() + B;
        if (Next > S->GetSize()) return false;
        S->SetPosition(Next);
      }
    }
    std::array<uint8_t, 10> D{};
    if (!ReadExact(S, D.data(), 10)) return false;
    // The ten bytes behind the separator begin with left and top, two bytes each, so width is at 4
    // and height at 6.
    Width = LE16(&D[4]);
    Height = LE16(&D[6]);
    // A GIF is loaded at the size of its screen (its images composed on
    // it), unless the screen is past what the atlas may hold.
    const int64_t ScreenW = LE16(&H[6]), ScreenH = LE16(&H[8]);
    // The product needs 64 bits: 65,535 x 65,535 is past the int32_t range.
    if (ScreenW > 0 && ScreenH > 0 && ScreenW * ScreenH <= GifAtlasLimit) {
      Width = uint16_t(ScreenW);
      Height = uint16_t(ScreenH);
    }
    return true;
  });
}

bool GetBmpImageSize(TStream* S, uint16_t& Width, uint16_t& Height) {
  return Guarded(Width, Height, [&] {
    std::array<uint8_t, 54> H{};
    if (!ReadExact(S, H.data(), 54)) return false;
    // The info header follows 14 bytes of file header and has its width at offset 4; the low 16
    // bits are taken.
    Width = LE16(&H[14 + 4]);
    // A negative height marks rows stored top-down: its size is the same.
    const int32_t Signed = int32_t(uint32_t(H[22]) | uint32_t(H[23]) << 8 | uint32_t(H[24]) << 16 |
                                   uint32_t(H[25]) << 24);
    // Negated in 64 bits because the lowest int32_t has no positive counterpart; -480 answers 480.
    Height = uint16_t(Signed < 0 ? -int64_t(Signed) : int64_t(Signed));
    return true;
  });
}

bool IsJfifStream(TStream* S) {
  try {
    // Counted from the stream's beginning, not its current position. After a full read the stream
    // stands at 9, so a caller that goes on reading must reposition it.
    S->SetPosition(5);
    std::array<uint8_t, 4> B{};
    if (!ReadExact(S, B.data(), 4)) return false;
    return B[0] == 16 && B[1] == 'J' && B[2] == 'F' && B[3] == 'I';
  } catch (const std::exception&) {
    return false;
  }
}

void GetAnyImageSize(const String& FileName, uint16_t& Width, uint16_t& Height) {
  Width = 0;
  Height = 0;
  if (FileName.empty() || !FileExists(FileName)) return;
  const String Ext = WideLowerCase(ExtractFileExt(FileName));
  enum { Png, Gif, Bmp, Gfx, Other } Kind = Other;
  if (Ext == u".png") Kind = Png;
  else if (Ext == u".gif") Kind = Gif;
  else if (Ext == u".bmp") Kind = Bmp;
  else if (Ext == u".qzgfx") Kind = Gfx;
  if (Kind == Other) {
    if (TImage* I = LoadImageFromFile(FileName)) {
      Width = uint16_t(I->Width());
      Height = uint16_t(I->Height());
      I->Free();
    }
    return;
  }
  // Closed when the reference goes, on every path.
  TRef<TFileStream> F;
  try {
    F = MakeRef<TFileStream>(FileName, am_Read, dm_DenyWrite, om_OpenExisting);
  } catch (const std::exception&) {
    return;
  }
  // The readers' results can be dropped, since a failing one has already left 0 x 0.
  switch (Kind) {
    case Png: GetPngImageSize(F.Get(), Width, Height); break;
    case Gif: GetGifImageSize(F.Get(), Width, Height); break;
    case Bmp: GetBmpImageSize(F.Get(), Width, Height); break;
    default: GfxSize(F.Get(), FileName, Width, Height); break;
  }
}
