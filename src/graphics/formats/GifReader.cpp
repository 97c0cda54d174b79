/*
 * Decodes GIF images one at a time into 32-bit bitmaps, and tells looping or tiled files apart by
 * walking their blocks without decoding. InternalRead resets the reader, loads the header and
 * global palette and decodes the first image; InternalReadNext goes on from there, so it needs the
 * same reader and the stream where the last call left it. For each image the descriptor picks a
 * palette, AnalyzeHeader settles transparency and the kept rectangle, the LZW decoder fills
 * Indices, and the palette turns those into pixels. Graphic control fields, palettes and stream
 * position carry over between calls.
 */
#include "graphics/formats/GifReader.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "files/FileUtils.h"
#include "files/Log.h"
#include "files/Stream.h"
#include "graphics/core/Bitmap.h"
#include "graphics/formats/PictureLimits.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"

namespace {

// The image data of one frame: LZW codes packed least significant bit first
// into data sub-blocks that end with a zero-size block.
class TLzwDecoder {
public:
  // The table is not set up here: FFresh makes the first Next() act as if it had read a clear
  // code, which does it.
  TLzwDecoder(TStream* Stream, TGifReader* Reader, int32_t MinCodeSize)
      : FStream(Stream), FReader(Reader), FMin(MinCodeSize) {
    // With a minimum code size of 8, codes 0 to 255 are literal bytes, 256 clears the table, 257
    // ends the data and 258 is the first free entry.
    FClear = 1 << FMin;
    FEnd = FClear + 1;
  }

  // The next output index, or a negative value at the end (-1 no data, -2
  // end code, -3 a broken table).
  int32_t Next();
  // Moves the stream past the frame's remaining data sub-blocks, undecoded.
  void SkipRest() { SkipRemainingBlocks(); }

private:
  int32_t GetCode();
  bool FillBlock();
  void ResetTable();
  void SkipRemainingBlocks();

  TStream* FStream;
  // Used for progress reports.
  TGifReader* FReader;
  int32_t FMin;
  // FFree is the next table entry to fill; when it reaches FLimit, codes grow by one bit.
  int32_t FClear = 0, FEnd = 0, FFree = 0, FCodeSize = 0, FLimit = 0;
  // FFirst is the first byte of the string last put out and FOld its code; together they define
  // the next table entry.
  int32_t FFirst = 0, FOld = 0;
  bool FFresh = true;
  // Set at the terminator or when the data runs out; from then on no more sub-blocks are read.
  bool FZeroBlockSeen = false;
  // Bit buffer over the current sub-block.
  uint8_t FBlock[256] = {};
  int32_t FBlockLen = 0, FBlockPos = 0;
  // Codes have at most 12 bits, so at most 11 are left over when another byte is added and 32 bits
  // are ample.
  uint32_t FBits = 0;
  int32_t FBitCount = 0;
  // Entry N stands for the string of entry FPrefix[N] followed by the byte FSuffix[N].
  uint16_t FPrefix[4096] = {};
  uint8_t FSuffix[4096] = {};
  // Walking the prefixes yields a string last byte first; stacking the bytes lets Next() hand them
  // out in the right order.
  uint8_t FStack[8193] = {};
  int32_t FSp = 0;
};

// Loads one whole sub-block, so the stream stands at a sub-block boundary between calls.
// SkipRemainingBlocks relies on that. A missing size byte counts as the terminator.
bool TLzwDecoder::FillBlock() {
  if (FZeroBlockSeen) return false;
  uint8_t Size = 0;
  if (FStream->ReadBuffer(&Size, 1) != 1 || Size == 0) {
    FZeroBlockSeen = true;
    return false;
  }
  const int64_t Left = FStream->GetCount();
  int32_t N = Size;
  // A sub-block cut by the end of the stream is used as far as it goes, so the pixels it still
  // holds are decoded.
  if (Left < N) {
    Log->Str(u"GIFWarning: OutOfData! ");
    N = int32_t(std::max<int64_t>(Left, 0));
  }
  FBlockLen = N > 0 ? FStream->ReadBuffer(FBlock, N) : 0;
  FBlockPos = 0;
  if (FBlockLen <= 0) {
    FZeroBlockSeen = true;
    return false;
  }
  return true;
}

// Gathers whole bytes until a code is complete. At 9 bits with an empty buffer, two bytes are
// read, the low 9 bits are the code and 7 stay for the next one. Returns -1 when the data ends
// first.
int32_t TLzwDecoder::GetCode() {
  while (FBitCount < FCodeSize) {
    if (FBlockPos >= FBlockLen && !FillBlock()) {
      if (FBitCount == 0) Log->Str(u"GIFWarning: DecodeTooFewBits! ");
      return -1;
    }
    FBits |= uint32_t(FBlock[FBlockPos++]) << FBitCount;
    FBitCount += 8;
  }
  const int32_t Code = int32_t(FBits & ((1u << FCodeSize) - 1));
  FBits >>= FCodeSize;
  FBitCount -= FCodeSize;
  return Code;
}

// With FMin 2 the clear code is 4, the end code 5, the first free entry 6, codes have 3 bits and
// widen once entry 7 is filled.
void TLzwDecoder::ResetTable() {
  for (int32_t I = 0; I < 4096; ++I) {
    FPrefix[I] = 0;
    FSuffix[I] = I < FClear ? uint8_t(I) : 0;
  }
  FCodeSize = FMin + 1;
  FLimit = 2 * FClear;
  FFree = FClear + 2;
  FSp = 0;
}

// Bits already buffered are dropped. Once the terminator has been seen this does nothing, so a
// second call cannot run into the next block.
void TLzwDecoder::SkipRemainingBlocks() {
  while (!FZeroBlockSeen) {
    uint8_t Size = 0;
    if (FStream->ReadBuffer(&Size, 1) != 1 || Size == 0) break;
    FStream->SetPosition(FStream->GetPosition() + Size);
  }
  FZeroBlockSeen = true;
}

int32_t TLzwDecoder::Next() {
  // Bytes of the current string go out before another code is read.
  if (FSp > 0) return FStack[--FSp];
  int32_t Code;
  // Data that lacks the leading clear code still finds a valid table; if it has one, the loop
  // below swallows it.
  if (FFresh) {
    FFresh = false;
    Code = FClear;
  } else {
    Code = GetCode();
  }
  if (Code < 0) {
    bool Continue = true;
    const int64_t Size = FStream->GetSize();
    FReader->Progress(1, uint8_t(Size > 0 ? FStream->GetPosition() * 100 / Size : 0), false, TRect{}, TByteString(),
                      Continue);
    return Code;
  }
  if (Code == FClear) {
    ResetTable();
    // Several clear codes in a row count as one.
    do Code = GetCode();
    while (Code == FClear);
    if (Code < 0) return Code;
    if (Code == FEnd) {
      SkipRemainingBlocks();
      return -2;
    }
    // The first code after a clear has no string before it, so it goes out directly and adds no
    // table entry.
    FFirst = FOld = Code;
    return Code;
  }
  if (Code == FEnd) {
    if (!FZeroBlockSeen) SkipRemainingBlocks();
    return -2;
  }
  // FOld must become the code as read, while Code is changed by the walk below.
  const int32_t In = Code;
  // A code not yet in the table means the previous string plus its own first byte. With FMin 2,
  // code 1 followed by 6 (the free entry) stacks 1, goes on from code 1, gives out 1, 1 and stores
  // entry 6 as that pair.
  if (Code >= FFree) {
    FStack[FSp++] = uint8_t(FFirst);
    Code = FOld;
  }
  // Codes below FClear are literals and end the chain.
  while (Code >= FClear) {
    if (FPrefix[Code] == Code) {
      Log->Str(u"GIF Warning: DecodeCircular! ");
      return -3;
    }
    // A chain longer than the stack can only come from a cycle.
    if (FSp >= int32_t(sizeof(FStack)) - 1) return -3;
    FStack[FSp++] = FSuffix[Code];
    Code = FPrefix[Code];
  }
  FFirst = FSuffix[Code];
  FStack[FSp++] = uint8_t(FFirst);
  // A full table stays as it is until the next clear code.
  if (FFree < 4096) {
    FPrefix[FFree] = uint16_t(FOld);
    FSuffix[FFree] = uint8_t(FFirst);
    ++FFree;
    // With FMin 2, filling entry 7 brings FFree to 8, so the next code is read with 4 bits and
    // FLimit becomes 16. At 4096 the width stays at 12 bits.
    if (FFree >= FLimit && FLimit < 4096) {
      FLimit *= 2;
      ++FCodeSize;
    }
  }
  FOld = In;
  return FStack[--FSp];
}

void SkipSubBlocks(TStream* S) {
  for (;;) {
    const uint8_t Size = S->ReadByte();
    if (Size == 0) return;
    S->SetPosition(S->GetPosition() + Size);
  }
}

// For structures that are of no use half read: a short read becomes an exception.
void ReadExact(TStream* S, void* Buf, int32_t N) {
  if (S->ReadBuffer(Buf, N) != N) throw EStreamReadError(u"GIF data ends early");
}

// The bytes of the image data sub-blocks that follow the minimum code size
// at the stream's position, up to the zero-size block or the end of the
// stream; the position is restored.
int64_t ImageDataBytes(TStream* S) {
  // Gives ReadFrame a bound on the picture size before anything is allocated; nothing is decoded
  // here.
  const int64_t P = S->GetPosition();
  int64_t Total = 0;
  uint8_t Size = 0;
  if (S->ReadBuffer(&Size, 1) == 1) {
    while (S->ReadBuffer(&Size, 1) == 1 && Size != 0) {
      const int64_t Left = S->GetCount();
      // Counts only bytes that are present: a block of 200 with 50 bytes left adds 50.
      Total += std::min<int64_t>(Size, std::max<int64_t>(Left, 0));
      if (Left <= Size) break;
      S->SetPosition(S->GetPosition() + Size);
    }
  }
  S->SetPosition(P);
  return Total;
}

}  // namespace

// ---- Palette and reader base ------------------------------------------------------

void TImagePalette::Clear() {
  Colors.clear();
  Count = 0;
}

// Count is the number of colours in use, while Colors may be longer: it grows to 16, then doubles.
// Returns the index of the new colour.
int32_t TImagePalette::Add(const TFColorA& Color) {
  if (size_t(Count) >= Colors.size()) Colors.resize(Colors.empty() ? 16 : Colors.size() * 2);
  Colors[size_t(Count)] = Color;
  return Count++;
}

// Shrinking lowers Count alone; the entries beyond it stay in Colors.
void TImagePalette::SetCount(int32_t N) {
  N = std::max(N, 0);
  if (size_t(N) > Colors.size()) Colors.resize(size_t(N));
  Count = N;
}

void TCustomImageReader::Progress(int32_t Stage, uint8_t PercentDone, bool RedrawNow, const TRect& R,
                                  const TByteString& Msg, bool& Continue) {
  // Without a callback, or with one that leaves the flag alone, reading goes on.
  Continue = true;
  if (OnProgress) OnProgress(this, Stage, PercentDone, RedrawNow, R, Msg, Continue);
}

// Returns null for a wrong header or when no bitmap was made. An exception from the decoder passes
// on to the caller after the partial bitmap is freed.
TImage* TCustomImageReader::ReadFromStream(TStream* Stream, const String& FileName) {
  if (!InternalCheck(Stream)) return nullptr;
  TDirectBitmap* B = nullptr;
  try {
    InternalRead(Stream, B);
  } catch (...) {
    TRefObject::Free(B);
    throw;
  }
  return B ? ALLOCIMAGEFROMBITMAP(B, true, FileName) : nullptr;
}

// Unlike ReadFromStream, turns standard exceptions into null; the stream is declared outside the
// try block so that the handler can free it.
TImage* TCustomImageReader::ReadFromFile(const String& FileName) {
  TStream* S = nullptr;
  try {
    S = ReadFile(FileName);
    if (!S) return nullptr;
    TImage* I = ReadFromStream(S, FileName);
    TRefObject::Free(S);
    return I;
  } catch (const std::exception&) {
    TRefObject::Free(S);
    return nullptr;
  }
}

// ---- GIF reader -------------------------------------------------------------------

void TGifReader::Dispose() {
  TRefObject::Free(std::exchange(LocalPalette, nullptr));
  TRefObject::Free(std::exchange(GlobalPalette, nullptr));
  // These two only point at one of the palettes just freed; they own nothing.
  CurrentPalette = FChangedPalette = nullptr;
  Indices.clear();
  TCustomImageReader::Dispose();
}

// Looks at the stream's current position and puts it back, so a caller can try another format
// afterwards.
bool TGifReader::InternalCheck(TStream* Stream) {
  try {
    const int64_t P = Stream->GetPosition();
    TGIFHeader H{};
    const int32_t N = Stream->ReadBuffer(&H, sizeof(H));
    Stream->SetPosition(P);
    return N == int32_t(sizeof(H)) && std::memcmp(H.Signature, "GIF", 3) == 0 &&
           (std::memcmp(H.Version, "87a", 3) == 0 || std::memcmp(H.Version, "89a", 3) == 0);
  } catch (const std::exception&) {
    return false;
  }
}

// Reads up to the next block and returns its introducer: ',' with the stream at the image
// descriptor, ';' for the trailer, '!' after an extension was handled. Other bytes come back
// unchanged, and callers loop until ',' or ';', which passes over them.
uint8_t TGifReader::SkipBlock(TStream* Stream) {
  uint8_t B = 0;
  do {
    // The end of the stream reads as the trailer, so files without one end normally.
    if (Stream->ReadBuffer(&B, 1) != 1) return ';';
  } while (B == 0);
  if (B != '!') return B;
  const uint8_t Label = Stream->ReadByte();
  switch (Label) {
    case 0x01:
      Stream->SetPosition(Stream->GetPosition() + Stream->ReadByte());
      SkipSubBlocks(Stream);
      break;
    case 0xF9:
      // Applies to the next image; a second extension before that image replaces the first.
      ReadExact(Stream, &GraphicControl, sizeof(GraphicControl));
      GraphicControlSeen = true;
      break;
    case 0xFE:
      SkipSubBlocks(Stream);
      break;
    case 0xFF: {
      uint8_t Size = Stream->ReadByte();
      while (Size != 0) {
        if (Size == 11) {
          char Id[11];
          ReadExact(Stream, Id, 11);
          if (std::memcmp(Id, "NETSCAPE2.0", 11) == 0) {
            // The identifier is followed by sub-blocks of its own. After this branch Size already
            // holds the next sub-block's size, hence the continue that bypasses the read at the
            // loop's end.
            Size = Stream->ReadByte();
            if (Size == 3) {
              if (Stream->ReadByte() == 1) {
                Animated = true;
                LoopCount = Stream->ReadWord();
                // In this extension 0 means endless looping, and 65535 is treated the same.
                if (LoopCount == 65535) LoopCount = 0;
              } else {
                Stream->SetPosition(Stream->GetPosition() + 2);
              }
              Size = Stream->ReadByte();
            }
            continue;
          }
        } else {
          Stream->SetPosition(Stream->GetPosition() + Size);
        }
        Size = Stream->ReadByte();
      }
      break;
    }
    default:
      break;
  }
  return '!';
}

// N comes from a 3-bit field and so lies from 2 to 256, which the 768-byte buffer just covers.
void TGifReader::ReadPalette(TStream* Stream, TImagePalette* Palette, int32_t N) {
  Palette->SetCount(0);
  uint8_t Rgb[768];
  ReadExact(Stream, Rgb, 3 * N);
  // The file stores red, green, blue; the colour is built in the reverse order, fully opaque.
  for (int32_t I = 0; I < N; ++I) Palette->Add(TFColorA{Rgb[3 * I + 2], Rgb[3 * I + 1], Rgb[3 * I], 255});
  // Pads the table so that any 8-bit index finds an entry; the padding is transparent, and Count
  // stays N.
  if (N < 256) {
    Palette->Colors.resize(256);
    for (int32_t I = N; I < 256; ++I) Palette->Colors[size_t(I)] = TFColorA{};
  }
}

// Needs Descriptor and CurrentPalette set for this frame, and must run before the bitmap is made,
// since it decides the kept size.
void TGifReader::AnalyzeHeader() {
  TransparentIndex = Header.BackgroundIndex;
  FrameWidth = Descriptor.Width;
  FrameHeight = Descriptor.Height;
  Interlaced = (Descriptor.Flags & 0x40) != 0;
  // Without a graphic control extension, a nonzero background index is taken as the transparent
  // colour. An extension overrides this either way.
  Transparent = Header.BackgroundIndex != 0;
  if (GraphicControlSeen) {
    Transparent = (GraphicControl.Flags & 1) != 0;
    if (Transparent) TransparentIndex = GraphicControl.TransparentIndex;
  }
  Kept = Rect(0, 0, FrameWidth, FrameHeight);
  // Kept is in frame coordinates. On a screen 100 wide, a frame at 90 with width 30 keeps columns
  // 0 to 10 (end excluded); one at 120 keeps nothing.
  if (ClipToScreenPart) {
    Kept.Left = std::clamp<int32_t>(ScreenPart.Left - Descriptor.Left, 0, FrameWidth);
    Kept.Top = std::clamp<int32_t>(ScreenPart.Top - Descriptor.Top, 0, FrameHeight);
    Kept.Right = std::clamp<int32_t>(ScreenPart.Right - Descriptor.Left, Kept.Left, FrameWidth);
    Kept.Bottom = std::clamp<int32_t>(ScreenPart.Bottom - Descriptor.Top, Kept.Top, FrameHeight);
    if (Kept.Left == Kept.Right || Kept.Top == Kept.Bottom) Kept = {};
  }
  Indices.assign(size_t(Kept.Right - Kept.Left) * size_t(Kept.Bottom - Kept.Top), 0);
  // A frame without any colour table shows transparent black.
  if (CurrentPalette->Colors.size() < 256) CurrentPalette->Colors.resize(256);
  if (Transparent) {
    // The global palette serves later frames too, so the original colour is saved for
    // RestoreTransparentColor to put back.
    SavedColor = CurrentPalette->Colors[TransparentIndex];
    CurrentPalette->Colors[TransparentIndex].A = 0;
    FChangedPalette = CurrentPalette;
  }
}

// Fills Indices with the kept pixels. False means the codes ended or broke before the last kept
// pixel.
bool TGifReader::ReadScanLine(TStream* Stream) {
  uint8_t Min = 0;
  if (Stream->ReadBuffer(&Min, 1) != 1) return false;
  // Code sizes beyond the 12 bits of the format cannot decode.
  if (Min < 1 || Min > 11) Min = Min < 1 ? 1 : 11;
  // On the heap because the decoder's tables take about 20 KB.
  auto Lzw = std::make_unique<TLzwDecoder>(Stream, this, Min);
  const int32_t KeptWidth = Kept.Right - Kept.Left;
  // Rows come in file order: the interlaced passes take every 8th row from
  // 0, every 8th from 4, every 4th from 2, then every 2nd from 1.
  static const int32_t Start[4] = {0, 4, 2, 1}, Step[4] = {8, 8, 4, 2};
  // For an interlaced frame 10 rows high the order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9. Low frames
  // pass over whole passes, hence the loop.
  const auto NextY = [&](int32_t& Pass, int32_t Y) {
    if (!Interlaced) return Y + 1;
    Y += Step[Pass];
    while (Y >= FrameHeight && Pass < 3) Y = Start[++Pass];
    return Y;
  };
  // The last row in file order that lies in the kept part: the codes after
  // its last kept pixel make nothing that is kept, and are skipped
  // undecoded (a frame reaching far past a small screen costs the decode of
  // its rows on the screen, not of all its rows). -1: nothing is kept.
  int32_t LastRow = -1;
  if (KeptWidth > 0 && Kept.Bottom > Kept.Top) {
    if (!Interlaced) {
      LastRow = Kept.Bottom - 1;
    } else {
      // The last kept row can come early or late: with rows 0 and 1 kept out of 10, row 1 comes
      // sixth, so LastRow is 5.
      int32_t Pass = 0, Y = 0;
      for (int32_t Row = 0; Row < FrameHeight; ++Row, Y = NextY(Pass, Y))
        if (Y >= Kept.Top && Y < Kept.Bottom) LastRow = Row;
    }
  }
  int32_t Pass = 0, Y = 0;
  for (int32_t Row = 0; Row <= LastRow; ++Row, Y = NextY(Pass, Y)) {
    // Rows outside the kept part are still decoded, because each code depends on the ones before
    // it; their pixels are dropped.
    uint8_t* D = Y >= Kept.Top && Y < Kept.Bottom ? Indices.data() + size_t(Y - Kept.Top) * size_t(KeptWidth) : nullptr;
    const int32_t Width = Row == LastRow ? Kept.Right : FrameWidth;
    for (int32_t X = 0; X < Width; ++X) {
      const int32_t V = Lzw->Next();
      if (V < 0) return false;
      if (D && X >= Kept.Left && X < Kept.Right) D[X - Kept.Left] = uint8_t(V);
    }
  }
  // The next block starts after the frame's data, however much of it was
  // decoded.
  Lzw->SkipRest();
  return true;
}

// Needs a bitmap of exactly the kept size. AnalyzeHeader made the palette at least 256 entries
// long, so each index byte has a colour.
bool TGifReader::WriteScanLine(TDirectBitmap* Bitmap) {
  const TFColorA* Pal = CurrentPalette->Colors.data();
  const int32_t W = Kept.Right - Kept.Left, H = Kept.Bottom - Kept.Top;
  if (Bitmap->Width != W || Bitmap->Height != H) return false;
  for (int32_t Y = 0; Y < H; ++Y) {
    const uint8_t* S = Indices.data() + size_t(Y) * size_t(W);
    TFColorA* D = Bitmap->Row32(Y);
    for (int32_t X = 0; X < W; ++X) D[X] = Pal[S[X]];
  }
  return true;
}

// Expects the stream just after the ',' of an image.
bool TGifReader::ReadFrame(TStream* Stream, TDirectBitmap*& Bitmap) {
  ReadExact(Stream, &Descriptor, sizeof(Descriptor));
  if (Descriptor.Flags & 0x80) {
    if (!LocalPalette) LocalPalette = new TImagePalette();
    ReadPalette(Stream, LocalPalette, 1 << ((Descriptor.Flags & 7) + 1));
    CurrentPalette = LocalPalette;
  } else {
    CurrentPalette = GlobalPalette;
  }
  // An empty frame is refused, and so is one its code data cannot fill:
  // nothing is allocated for sizes the data does not back.
  if (!IsPictureSizeAllowed(Descriptor.Width, Descriptor.Height) ||
      !CanExpandTo(ImageDataBytes(Stream), MaxLzwRatio, int64_t(Descriptor.Width) * Descriptor.Height))
    return false;
  AnalyzeHeader();
  // The caller owns the bitmap from here on, even if decoding then fails; a refusal above leaves
  // it as it was.
  Bitmap = new TDirectBitmap(Kept.Right - Kept.Left, Kept.Bottom - Kept.Top, PF_BGRA8);
  if (!ReadScanLine(Stream)) return false;
  return WriteScanLine(Bitmap);
}

// Clears what an earlier read left behind, so one reader can be used again. Reading starts at
// position 0, whatever the position was.
void TGifReader::ReadScreen(TStream* Stream) {
  Animated = false;
  LoopCount = 1;
  GraphicControlSeen = FPendingControlSeen = false;
  if (!LocalPalette) LocalPalette = new TImagePalette();
  if (!GlobalPalette) GlobalPalette = new TImagePalette();
  LocalPalette->Clear();
  GlobalPalette->Clear();
  CurrentPalette = GlobalPalette;
  FChangedPalette = nullptr;
  Transparent = false;
  Indices.clear();
  Stream->SetPosition(0);
  ReadExact(Stream, &Header, sizeof(Header));
  if (Header.ScreenFlags & 0x80) ReadPalette(Stream, GlobalPalette, 1 << ((Header.ScreenFlags & 7) + 1));
}

void TGifReader::InternalRead(TStream* Stream, TDirectBitmap*& Bitmap) {
  Bitmap = nullptr;
  bool Continue = true;
  Progress(0, 0, false, TRect{}, TByteString(), Continue);
  if (!Continue) return;
  ReadScreen(Stream);
  const int64_t Size = Stream->GetSize();
  Progress(1, uint8_t(Size > 0 ? Stream->GetPosition() * 100 / Size : 0), false, TRect{}, TByteString(), Continue);
  if (!Continue) return;
  bool FrameRead = false, LookedAhead = false;
  TGifGraphicsControlExtension FirstControl{};
  bool FirstControlSeen = false;
  // The first round decodes an image; a second one only looks whether another image follows.
  for (;;) {
    uint8_t T;
    do T = SkipBlock(Stream);
    while (T != ',' && T != ';');
    if (T == ';') {
      Stream->SetPosition(Stream->GetPosition() - 1);
      break;
    }
    if (FrameRead) {
      Animated = true;
      // Puts the ',' back so that InternalReadNext finds the image.
      Stream->SetPosition(Stream->GetPosition() - 1);
      break;
    }
    FrameRead = true;
    if (!ReadFrame(Stream, Bitmap)) return;
    // A looping block has already settled the question, so there is no need to look ahead.
    if (Animated) break;
    LookedAhead = true;
    FirstControl = GraphicControl;
    FirstControlSeen = GraphicControlSeen;
    // Cleared so that an extension found while looking ahead can be told from the first image's
    // own.
    GraphicControlSeen = false;
  }
  if (LookedAhead) {
    // Looking for a second image may have read its graphic control
    // extension: that one waits for the next frame, and the fields go on
    // describing the first.
    FPendingControlSeen = GraphicControlSeen;
    FPendingControl = GraphicControl;
    GraphicControl = FirstControl;
    GraphicControlSeen = FirstControlSeen;
  }
  Progress(2, 100, false, TRect{0, 0, FrameWidth, FrameHeight}, TByteString(), Continue);
}

void TGifReader::RestoreTransparentColor() {
  // Entries past Count are padding, already transparent, and need no restoring.
  if (Transparent && FChangedPalette && TransparentIndex < FChangedPalette->Count)
    FChangedPalette->Colors[TransparentIndex] = SavedColor;
  FChangedPalette = nullptr;
}

// Bitmap stays null at the end of the file or when the frame is refused before allocation.
void TGifReader::InternalReadNext(TStream* Stream, TDirectBitmap*& Bitmap) {
  Bitmap = nullptr;
  Indices.clear();
  // Must come before ReadFrame, while Transparent and TransparentIndex still describe the previous
  // frame.
  RestoreTransparentColor();
  TakePendingControl();
  uint8_t T;
  do T = SkipBlock(Stream);
  while (T != ',' && T != ';');
  if (T == ';') return;
  ReadFrame(Stream, Bitmap);
}

// Starts a frame with the extension read ahead for it, or with none, so that the previous frame's
// extension does not carry over.
void TGifReader::TakePendingControl() {
  GraphicControlSeen = FPendingControlSeen;
  if (FPendingControlSeen) GraphicControl = FPendingControl;
  FPendingControlSeen = false;
}

// Steps over the next image without decoding it, leaving its Descriptor and graphic control
// readable. True only when its data reached the terminator.
bool TGifReader::InternalReadNext2(TStream* Stream) {
  TakePendingControl();
  SkippedDataBytes = 0;
  uint8_t T;
  do T = SkipBlock(Stream);
  while (T != ',' && T != ';');
  if (T == ';') return false;
  ReadExact(Stream, &Descriptor, sizeof(Descriptor));
  if (Descriptor.Flags & 0x80) Stream->SetPosition(Stream->GetPosition() + 3 * (1 << ((Descriptor.Flags & 7) + 1)));
  uint8_t Min = 0;
  if (Stream->ReadBuffer(&Min, 1) != 1) return false;
  for (;;) {
    uint8_t Size = 0;
    if (Stream->ReadBuffer(&Size, 1) != 1) return false;
    if (Size == 0) return true;
    if (Stream->GetCount() < Size) return false;
    Stream->SetPosition(Stream->GetPosition() + Size);
    // Counts data bytes alone, without the size bytes.
    SkippedDataBytes += Size;
  }
}

namespace {

// Reads one byte; false at the end of the stream.
bool GifByte(TStream* S, uint8_t& B) { return S->ReadBuffer(&B, 1) == 1; }

// Skips data sub-blocks up to and including the terminator; false at the
// end of the stream.
bool SkipGifSubBlocks(TStream* S) {
  uint8_t N = 0;
  for (;;) {
    if (!GifByte(S, N)) return false;
    if (N == 0) return true;
    // A sub-block that claims more than is left counts as the end of the stream.
    if (S->GetCount() < N) return false;
    S->SetPosition(S->GetPosition() + N);
  }
}

}  // namespace


// After an application extension's label: reads its identifier block and
// tells whether it is the looping block ("NETSCAPE2.0"); Ended when the
// stream ends first. The position is then at its sub-blocks.
bool IsLoopBlock(TStream* Stream, bool& Ended) {
  uint8_t N = 0;
  char Id[11] = {};
  Ended = !GifByte(Stream, N);
  if (Ended) return false;
  if (N == 11 && Stream->ReadBuffer(Id, 11) == 11 && std::memcmp(Id, "NETSCAPE2.0", 11) == 0) return true;
  // An identifier of 11 bytes has been read already; one of another size still has to be stepped
  // over.
  if (N != 11) Stream->SetPosition(Stream->GetPosition() + N);
  return false;
}

// Moves to the first block after the header and the global colour table;
// false when the stream holds no GIF header.
static bool SkipToFirstBlock(TStream* Stream, TSize* Screen = nullptr) {
  Stream->SetPosition(0);
  uint8_t Header[13] = {};
  if (Stream->ReadBuffer(Header, 13) != 13 || std::memcmp(Header, "GIF", 3) != 0) return false;
  // Sizes are little-endian 16-bit values: bytes 0x40, 0x01 give 320.
  if (Screen) *Screen = {Header[6] | Header[7] << 8, Header[8] | Header[9] << 8};
  // A size field of 7 means 256 colours, so the first block starts at 13 + 768 = 781.
  if (Header[10] & 0x80) Stream->SetPosition(13 + 3 * (int64_t(1) << ((Header[10] & 7) + 1)));
  return true;
}

// Looks no further than the first image and restores the stream position.
bool HasGifLoopBlock(TStream* Stream) {
  if (!Stream) return false;
  const int64_t P0 = Stream->GetPosition();
  bool Found = false;
  try {
    if (SkipToFirstBlock(Stream)) {
      uint8_t B = 0, Label = 0;
      // Extensions up to the first image.
      while (!Found && GifByte(Stream, B) && B == 0x21 && GifByte(Stream, Label)) {
        if (Label == 0xFF) {
          bool Ended = false;
          Found = IsLoopBlock(Stream, Ended);
          if (Found || Ended) break;
        }
        if (!SkipGifSubBlocks(Stream)) break;
      }
    }
  } catch (const std::exception&) {
    Found = false;
  }
  Stream->SetPosition(P0);
  return Found;
}

// Judges by structure alone: several images, no sign of animation, and at least one that does not
// cover the screen. Two 50 x 100 images side by side on a 100 x 100 screen are tiled.
bool IsTiledGif(TStream* Stream) {
  if (!Stream) return false;
  const int64_t P0 = Stream->GetPosition();
  int32_t Images = 0;
  bool Control = false, AllWhole = true;
  try {
    TSize Screen{};
    if (SkipToFirstBlock(Stream, &Screen)) {
      uint8_t B = 0, Label = 0;
      // Every block to the trailer (or the end of what can be read).
      while (!Control && GifByte(Stream, B)) {
        if (B == 0x21) {
          if (!GifByte(Stream, Label)) break;
          // A graphic control extension, or a looping block: an animation.
          Control = Label == 0xF9;
          if (Label == 0xFF) {
            bool Ended = false;
            Control = IsLoopBlock(Stream, Ended);
            if (Control || Ended) break;
          }
          if (!SkipGifSubBlocks(Stream)) break;
        } else if (B == 0x2C) {
          TGifImageDescriptor D{};
          if (Stream->ReadBuffer(&D, int32_t(sizeof(D))) != int32_t(sizeof(D))) break;
          // Counted before its data is passed over, so an image cut by the end of the stream
          // counts too.
          ++Images;
          // Images that each cover the whole screen would hide one another, so they are not taken
          // for tiles.
          AllWhole = AllWhole && D.Left == 0 && D.Top == 0 && D.Width >= Screen.cx && D.Height >= Screen.cy;
          if (D.Flags & 0x80) Stream->SetPosition(Stream->GetPosition() + 3 * (int64_t(1) << ((D.Flags & 7) + 1)));
          uint8_t MinCode = 0;
          if (!GifByte(Stream, MinCode) || !SkipGifSubBlocks(Stream)) break;
        } else {
          break;
        }
      }
    }
  } catch (const std::exception&) {
    // After a read error the answer is no, whatever was counted so far.
    Images = 0;
  }
  Stream->SetPosition(P0);
  return !Control && !AllWhole && Images > 1;
}

// Tells by the looping block alone: a file with several images but no such block before the first
// gives false.
bool IsAnimatedGifEx(const String& FileName, int64_t& FileSize) {
  if (!CheckFileExt(FileName, u".gif") || !ReadFile) return false;
  TStream* S = ReadFile(FileName);
  if (!S) return false;
  bool Result = false;
  try {
    // Set once the file opens, even if it is no GIF; when it does not open, the caller's value
    // stays.
    FileSize = S->GetSize();
    auto* Reader = new TGifReader();
    const bool Ok = Reader->InternalCheck(S);
    TRefObject::Free(Reader);
    Result = Ok && HasGifLoopBlock(S);
  } catch (const std::exception&) {
    Result = false;
  }
  TRefObject::Free(S);
  return Result;
}

bool IsAnimatedGif(const String& FileName) {
  int64_t Size = 0;
  return IsAnimatedGifEx(FileName, Size);
}
