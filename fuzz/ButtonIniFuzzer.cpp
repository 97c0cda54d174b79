// libFuzzer target: button definitions ("btn.ini" of a bitmap preset, read
// from the show's buttons folder) and their piece texts.
//
// The input is INI text. The whole input is also read as one piece text,
// whose written form reads back the same. The definition is read and, when
// its source size is small, each state is widened at several widths from a
// source of that size: pieces that reach outside the source or the button
// must give the error bitmap or be clipped, never touch memory outside a
// bitmap (the sanitizers watch), and a finished bitmap has the asked size.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "base/UTF8.h"
#include "graphics/core/Bitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "slideshow/imagery/ButtonProducer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 14) return 0;
  const String Text = UTF8ToWideStringB(std::span<const uint8_t>(Data, Size), 0, int32_t(Size));
  const TBtnIniString Piece = ToBtnIniString(Text);
  if (Piece.Name.find(u',') == String::npos) {
    const TRect& R = Piece.Rect;
    const TBtnIniString Again = ToBtnIniString(Piece.Name + u"," + IntToStr(R.Left) + u"," + IntToStr(R.Top) + u"," +
                                               IntToStr(R.Right) + u"," + IntToStr(R.Bottom));
    FUZZ_CHECK(Again.Name == Piece.Name && Again.Rect == R);
  }

  // The program-wide source cache, for this input only.
  StartBtnBitmapCache();
  struct TStop {
    ~TStop() { StopBtnBitmapCache(); }
  } Stop;
  TRef<TMemoryStream> Stream = TRef<TMemoryStream>::Adopt(fuzz::StreamOf(fuzz::Bytes(Data, Size)));
  TRef<TButtonProducer> P = MakeRef<TButtonProducer>();
  (void)P->ReadFromStream(Stream.Get(), u"Fuzz");
  FUZZ_CHECK(P->Loaded);
  const TSize Src = P->IniFile.Size;
  if (Src.cx < 1 || Src.cy < 1 || Src.cx > 64 || Src.cy > 64) return 0;
  P->OnLoadImage = [Src](const String&) -> TImage* {
    auto* B = new TDirectBitmap(Src.cx, Src.cy, PF_BGRA8);
    return ALLOCIMAGEFROMBITMAP(B, true, u"source");
  };
  for (int32_t State = 0; State < 3; ++State)
    for (const int32_t W : {1, 7, Src.cx, 90}) {
      TRef<TImage> I = TRef<TImage>::Adopt(P->CreateBtnBitmap(TBTNState(State), false, W, 0, 0, 0));
      if (I && I->Params.FileName.starts_with(u"Button: ")) FUZZ_CHECK(I->Width() == W && I->Height() == Src.cy);
    }
  return 0;
}
