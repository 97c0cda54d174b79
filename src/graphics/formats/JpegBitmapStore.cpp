/*
 * Serves JPEG pictures level by level from their compressed data. LoadJpegStore checks the
 * signature, has a TJpegLoader read the stream, hands that loader to a new TJpegBitmapStore and
 * then goes over the same bytes again for the colour profile. GetOriginal decodes a level through
 * JpegImage2Bmp, but first asks the process-wide list of failures, which all stores share under a
 * lock.
 */
#include "graphics/formats/JpegBitmapStore.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

#include "files/FolderList.h"

#include "files/Stream.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/formats/JpegICC.h"
#include "graphics/formats/JpegLoader.h"
#include "graphics/formats/PictureLimits.h"
#include "graphics/images/FastDIB.h"

namespace {

// Pictures whose decode failed, process-wide: the same file at the same
// date (and the same bytes) is not decoded again, at any level, by any
// store. The list keeps the latest failures only.
constexpr size_t MaxRememberedFailures = 256;
// Guards Failures during a look-up or an insertion, not during a decode. Two stores may thus fail
// on the same picture at once; RememberFailure's own search keeps the key from entering twice.
std::mutex FailuresLock;
std::deque<TJpegDecodeKey> Failures;

bool IsRememberedFailure(const TJpegDecodeKey& Key) {
  std::lock_guard<std::mutex> G(FailuresLock);
  for (const TJpegDecodeKey& K : Failures)
    if (K == Key) return true;
  return false;
}

void RememberFailure(const TJpegDecodeKey& Key) {
  std::lock_guard<std::mutex> G(FailuresLock);
  for (const TJpegDecodeKey& K : Failures)
    if (K == Key) return;
  // The oldest key leaves from the front, so the list stays at 256 entries at most.
  if (Failures.size() >= MaxRememberedFailures) Failures.pop_front();
  Failures.push_back(Key);
}

TJpegDecodeKey DecodeKeyOf(const String& FileName, const TByteArray& Data) {
  TJpegDecodeKey K;
  K.FileName = FileName;
  TFileParams P;
  // Without a name or file information Date keeps its default, and size and hash still tell
  // pictures apart.
  if (!FileName.empty() && GetFileInfo(FileName, P)) K.Date = P.LastWriteTime;
  K.Size = Data.size();
  // 64-bit FNV-1a over the whole compressed data: the XOR comes before the multiplication.
  uint64_t H = 14695981039346656037ull;
  for (uint8_t B : Data) H = (H ^ B) * 1099511628211ull;
  K.Hash = H;
  return K;
}

TPixelFormat* FormatOf(TJPEGPixelFormat F) {
  switch (F) {
    case jf_24Bit:
      return PF_BGR8;
    case jf_8Bit:
      return PF_GRAY8;
  }
  return nullptr;
}
}  // namespace

// ALoader must have loaded its picture already, because the base class is built from its size and
// pixel format.
TJpegBitmapStore::TJpegBitmapStore(const String& FileName, TJpegLoader* ALoader, const TLoadFilter& AFilter)
    : TSysBitmapStore(FileName, ALoader->GetSize(), FormatOf(ALoader->PixelFormat), AFilter), Loader(ALoader) {
  if (Loader->Image) DecodeKey = DecodeKeyOf(FileName, Loader->Image->Data);
  // For 8-bit pictures the decode fills only the first half of the progress (100 gives 0.5);
  // JpegImage2Bmp reports the second half while it widens the rows to 24 bits.
  Loader->OnProgress = [this](TRefObject*, TProgressStage, uint8_t PercentDone, bool, const TRect&,
                              const TByteString&) {
    if (OnProgress) OnProgress(float(PercentDone * (Loader->PixelFormat == jf_8Bit ? 0.005 : 0.01)));
  };
}

void TJpegBitmapStore::Dispose() {
  TSysBitmapStore::Dispose();
  TRefObject::Free(std::exchange(Loader, nullptr));
}

TDibBitmap* TJpegBitmapStore::JpegImage2Bmp(uint8_t Scale) {
  if (Loader->Image && Loader->Image->UnsupportedColorSpace) {
    // Black at the scale's size, as a decode would give it.
    const int32_t D = 1 << std::min<uint8_t>(Scale, 3);
    // Rounded up, so a remainder still gets a pixel: width 1001 at scale 3 gives (1001 + 7) / 8 =
    // 126.
    const int32_t W = (Loader->Image->Width + D - 1) / D, H = (Loader->Image->Height + D - 1) / D;
    if (!IsPictureSizeAllowed(W, H)) return nullptr;
    TDibBitmap* B = AllocDIBBitmap(W, H, 24);
    B->FillRect(Rect(0, 0, B->Width, B->Height), TFColorA{0, 0, 0, 255});
    return B;
  }
  TDibBitmap* B8 = Loader->GetBitmap(TJPEGScale(Scale));
  // A failed decode or a bitmap that isn't 8-bit goes to the caller as it is; only 8-bit ones need
  // the copy below.
  if (!B8 || B8->DIB->BitCount() != 8) return B8;
  const int32_t W = B8->Width, H = B8->Height;
  TDibBitmap* B24 = AllocDIBBitmap(W, H, 24);
  for (int32_t Y = 0; Y < H; ++Y) {
    if (OnProgress) OnProgress(float(0.5 + Y * (0.5 / H)));
    const uint8_t* S = B8->Pixels8(Y);
    uint8_t* D = B24->Pixels8(Y);
    // With a palette the pixel is an index to a three-byte entry; without one it is a grey value
    // repeated in all three channels.
    if (Loader->PaletteCount > 0) {
      for (int32_t X = 0; X < W; ++X, D += 3) std::memcpy(D, Loader->Palette[S[X]], 3);
    } else {
      for (int32_t X = 0; X < W; ++X, D += 3) D[0] = D[1] = D[2] = S[X];
    }
  }
  TRefObject::Free(B8);
  return B24;
}

TMipLevelResult TJpegBitmapStore::GetOriginal(int32_t Level) {
  if (Level < 0 || Level > 3) return {};
  // A scale past the thread's budget is not made here; that is no failure
  // of the picture's data.
  const int32_t D = 1 << Level;
  // Widened to 64 bits before D - 1 is added, so the rounding can't overflow. Returning ahead of
  // the failure handling keeps DecodeFailed and the list untouched.
  if (Loader->Image && !IsPictureSizeAllowed((int64_t(Loader->Image->Width) + D - 1) / D,
                                             (int64_t(Loader->Image->Height) + D - 1) / D))
    return {};
  if (!DecodeFailed && IsRememberedFailure(DecodeKey)) DecodeFailed = true;
  TDibBitmap* B = DecodeFailed ? nullptr : JpegImage2Bmp(uint8_t(Level));
  // Only a fresh failure is recorded; one already known skipped the decode and has nothing to add.
  if (!B && !DecodeFailed) {
    DecodeFailed = true;
    RememberFailure(DecodeKey);
  }
  if (Level == 0 && !B) return {};
  if (OnProgress) OnProgress(1.0f);
  return {B, true, Level};
}

TBitmapStore* LoadJpegStore(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter) {
  if (!Src) return nullptr;
  // The position to return to after the signature check, after a failed load and for the profile
  // search.
  const int64_t P0 = Src->GetPosition();
  uint8_t Sig[2] = {};
  const int32_t N = Src->ReadBuffer(Sig, 2);
  Src->SetPosition(P0);
  // On every null return past this point the stream is back at P0 and still the caller's, even
  // with TakeOwnership set.
  if (N != 2 || Sig[0] != 0xFF || Sig[1] != 0xD8) return nullptr;
  auto* L = new TJpegLoader();
  L->Performance = BestQuality ? jp_BestQuality : jp_BestSpeed;
  bool Ok = false;
  try {
    L->LoadFromStream(Src, 2147483647);
    const TSize S = L->GetSize();
    Ok = S.cx != 0 && S.cy != 0;
  } catch (const std::exception&) {
    Ok = false;
  }
  if (!Ok) {
    TRefObject::Free(L);
    Src->SetPosition(P0);
    return nullptr;
  }
  auto* Store = new TJpegBitmapStore(FN, L, AFilter);
  const int64_t P1 = Src->GetPosition();
  Src->SetPosition(P0);
  TByteArray Icc;
  // An exception here costs only the profile; the store is still returned.
  try {
    ExtractICC(Icc, Src);
  } catch (const std::exception&) {
    Icc.clear();
  }
  Store->ColorProfile = ColorProfileData2ColorProfile(Icc, FN);
  // Puts the stream back where the loader left it, undoing the profile search's moves.
  Src->SetPosition(P1);
  if (TakeOwnership) TRefObject::Free(Src);
  return Store;
}
