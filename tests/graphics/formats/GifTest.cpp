// The GIF reader and loaders: ImageMagick pictures compared with giflib's
// decode, hand-built files for the block rules, transparency, interlacing
// and hostile code streams, the frame atlas and the animation parameters.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ImageTestTools.h"
#include "TempFolder.h"
#include "base/UTF8.h"
#include "files/Log.h"
#include "graphics/formats/GifLoader.h"
#include "graphics/formats/GifReader.h"
#include "graphics/formats/ImageAnimation.h"
#include "graphics/formats/ImageSize.h"
#include "graphics/images/ImageLoaders.h"

// Frames are written with designated initialisers that leave the rest at
// their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using Bytes = std::vector<uint8_t>;

// ---- A small GIF writer -----------------------------------------------------------

// LZW codes of Bits bits packed least significant bit first into sub-blocks.
Bytes PackCodes(uint8_t MinCode, const std::vector<std::pair<int, int>>& Codes) {
  Bytes Data;
  uint32_t Acc = 0;
  int N = 0;
  for (auto [Code, Bits] : Codes) {
    Acc |= uint32_t(Code) << N;
    N += Bits;
    while (N >= 8) {
      Data.push_back(uint8_t(Acc));
      Acc >>= 8;
      N -= 8;
    }
  }
  if (N > 0) Data.push_back(uint8_t(Acc));
  Bytes Out = {MinCode};
  for (size_t I = 0; I < Data.size(); I += 255) {
    const size_t L = std::min<size_t>(255, Data.size() - I);
    Out.push_back(uint8_t(L));
    Out.insert(Out.end(), Data.begin() + long(I), Data.begin() + long(I + L));
  }
  Out.push_back(0);
  return Out;
}

// Indices coded without growing the table: a clear code before the table
// would need a wider code.
Bytes Encode(const Bytes& Indices, uint8_t MinCode = 8) {
  const int C = 1 << MinCode, Bits = MinCode + 1;
  std::vector<std::pair<int, int>> Codes = {{C, Bits}};
  int Run = 0;
  for (uint8_t V : Indices) {
    if (Run == C - 3) {
      Codes.push_back({C, Bits});
      Run = 0;
    }
    Codes.push_back({V, Bits});
    ++Run;
  }
  Codes.push_back({C + 1, Bits});
  return PackCodes(MinCode, Codes);
}

struct TFrame {
  uint16_t Left = 0, Top = 0, W = 1, H = 1;
  Bytes Indices;
  bool Gce = false;
  uint8_t Disposal = 0;
  uint16_t Delay = 0;
  int Transparent = -1;
  bool Interlaced = false;
  Bytes Data;  // image data as written; empty: Encode(Indices)
};

void Put16(Bytes& B, uint16_t V) { B.insert(B.end(), {uint8_t(V), uint8_t(V >> 8)}); }

// A GIF with a global table of Colors entries (2^n), entry i = (i, 2i, 3i).
Bytes MakeGif(uint16_t W, uint16_t H, int Colors, const std::vector<TFrame>& Frames, int Loop = -1,
              const char* Version = "89a", uint8_t Background = 0) {
  Bytes B = {'G', 'I', 'F', uint8_t(Version[0]), uint8_t(Version[1]), uint8_t(Version[2])};
  Put16(B, W);
  Put16(B, H);
  int Bits = 0;
  while ((2 << Bits) < Colors) ++Bits;
  B.insert(B.end(), {uint8_t(Colors ? 0x80 | Bits : 0), Background, 0});
  for (int I = 0; I < (Colors ? (2 << Bits) : 0); ++I) B.insert(B.end(), {uint8_t(I), uint8_t(2 * I), uint8_t(3 * I)});
  if (Loop >= 0) {
    B.insert(B.end(), {0x21, 0xFF, 11});
    for (char Ch : std::string("NETSCAPE2.0")) B.push_back(uint8_t(Ch));
    B.insert(B.end(), {3, 1});
    Put16(B, uint16_t(Loop));
    B.push_back(0);
  }
  for (const TFrame& F : Frames) {
    if (F.Gce) {
      B.insert(B.end(), {0x21, 0xF9, 4, uint8_t(F.Disposal << 2 | (F.Transparent >= 0 ? 1 : 0))});
      Put16(B, F.Delay);
      B.insert(B.end(), {uint8_t(F.Transparent >= 0 ? F.Transparent : 0), 0});
    }
    B.push_back(',');
    Put16(B, F.Left);
    Put16(B, F.Top);
    Put16(B, F.W);
    Put16(B, F.H);
    B.push_back(F.Interlaced ? 0x40 : 0);
    const Bytes D = F.Data.empty() ? Encode(F.Indices) : F.Data;
    B.insert(B.end(), D.begin(), D.end());
  }
  B.push_back(';');
  return B;
}

TDirectBitmap* ReadFirst(TGifReader* R, TStream* S) {
  TDirectBitmap* B = nullptr;
  R->InternalRead(S, B);
  return B;
}

TFColorA Px(TDirectBitmap* B, int X, int Y) { return B->Row32(Y)[X]; }

// ---- Compared with giflib -----------------------------------------------------------

int ReadMem(GifFileType* G, GifByteType* Buf, int N) {
  auto* Src = static_cast<std::pair<const Bytes*, size_t>*>(G->UserData);
  const int K = int(std::min<size_t>(size_t(N), Src->first->size() - Src->second));
  std::memcpy(Buf, Src->first->data() + Src->second, size_t(K));
  Src->second += size_t(K);
  return K;
}

// giflib's first frame, expanded through its colour table, with the graphic
// control's transparent index at alpha 0.
Bytes GiflibFirstFrame(const Bytes& File, int& W, int& H) {
  std::pair<const Bytes*, size_t> Src{&File, 0};
  int Err = 0;
  GifFileType* G = DGifOpen(&Src, &ReadMem, &Err);
  if (!G) return {};
  Bytes Out;
  if (DGifSlurp(G) == GIF_OK && G->ImageCount > 0) {
    const SavedImage& I = G->SavedImages[0];
    const ColorMapObject* Map = I.ImageDesc.ColorMap ? I.ImageDesc.ColorMap : G->SColorMap;
    GraphicsControlBlock Gcb{};
    Gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(G, 0, &Gcb);
    W = I.ImageDesc.Width;
    H = I.ImageDesc.Height;
    for (int K = 0; K < W * H; ++K) {
      const int V = I.RasterBits[K];
      const GifColorType C = Map->Colors[V];
      Out.insert(Out.end(), {C.Red, C.Green, C.Blue, uint8_t(V == Gcb.TransparentColor ? 0 : 255)});
    }
  }
  DGifCloseFile(G, &Err);
  return Out;
}

class GifMagick : public testing::TestWithParam<const char*> {};

TEST_P(GifMagick, FirstFrameMatchesGiflib) {
  TTempFolder T;
  const std::string Src = T.SysPath() + "/src.pam", Out = T.SysPath() + "/a.gif";
  WritePam(Src, 45, 31, true);
  ASSERT_TRUE(RunShell("convert '" + Src + "' " + GetParam() + " '" + Out + "'"));
  const Bytes File = ReadAll(Out);
  int W = 0, H = 0;
  Bytes Ref = GiflibFirstFrame(File, W, H);
  ASSERT_FALSE(Ref.empty());
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(File));
  TRef<TBitmapStore> Store = TRef<TBitmapStore>::Adopt(LoadGifStore(S.Get(), u"a.gif", false, nullptr));
  ASSERT_TRUE(Store);
  Bytes Ours = AsRGBA(Store->GetBitmap(0, nullptr, nullptr));
  // Transparent pixels compare by their alpha only.
  for (size_t I = 0; I < Ref.size(); I += 4)
    if (Ref[I + 3] == 0) std::fill(Ref.begin() + long(I), Ref.begin() + long(I + 3), 0);
  for (size_t I = 0; I < Ours.size(); I += 4)
    if (Ours[I + 3] == 0) std::fill(Ours.begin() + long(I), Ours.begin() + long(I + 3), 0);
  EXPECT_TRUE(Ours == Ref);
}

INSTANTIATE_TEST_SUITE_P(Options, GifMagick,
                         testing::Values("-colors 200", "-interlace GIF -colors 64", "-colors 7",
                                         "-channel A -threshold 50% +channel -colors 30"));

// ---- Reader rules -----------------------------------------------------------------

TEST(GifReader, LoopBlockAndAnimation) {
  for (auto [Loop, Want] : {std::pair{0, 0}, {65535, 0}, {3, 3}}) {
    TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(MakeGif(1, 1, 2, {{.Indices = {1}}}, Loop)));
    auto* R = new TGifReader();
    TRefObject::Free(ReadFirst(R, S.Get()));
    EXPECT_EQ(R->LoopCount, Want);
    EXPECT_TRUE(R->Animated);
    TRefObject::Free(R);
  }
  // No looping block: one image is no animation; two are, and the stream
  // stays at the second image separator.
  const Bytes One = MakeGif(1, 1, 2, {{.Indices = {1}}});
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(One));
  auto* R = new TGifReader();
  TRefObject::Free(ReadFirst(R, S.Get()));
  EXPECT_EQ(R->LoopCount, 1);
  EXPECT_FALSE(R->Animated);
  const Bytes Two = MakeGif(1, 1, 2, {{.Indices = {1}}, {.Indices = {0}}});
  TRef<TMemoryStream> S2 = TRef<TMemoryStream>::Adopt(StreamOf(Two));
  TRefObject::Free(ReadFirst(R, S2.Get()));
  EXPECT_TRUE(R->Animated);
  EXPECT_EQ(Two[size_t(S2->GetPosition())], ',');
  TRefObject::Free(R);
}

TEST(GifReader, TransparencyRules) {
  // GIF87a, background index 5, no graphic control: entry 5 is transparent.
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(MakeGif(2, 1, 8, {{.W = 2, .Indices = {5, 4}}}, -1, "87a", 5)));
  auto* R = new TGifReader();
  TDirectBitmap* B = ReadFirst(R, S.Get());
  ASSERT_TRUE(B);
  EXPECT_EQ(Px(B, 0, 0).A, 0);
  EXPECT_EQ(Px(B, 1, 0).A, 255);
  EXPECT_EQ(Px(B, 1, 0).R, 4);
  EXPECT_EQ(Px(B, 1, 0).G, 8);
  TRefObject::Free(B);
  // A table of 4 entries leaves 4 to 255 transparent.
  EXPECT_EQ(R->GlobalPalette->Count, 8);
  TRef<TMemoryStream> S2 = TRef<TMemoryStream>::Adopt(StreamOf(MakeGif(1, 1, 4, {{.Indices = {9}}})));
  B = ReadFirst(R, S2.Get());
  EXPECT_EQ(R->GlobalPalette->Count, 4);
  EXPECT_EQ(Px(B, 0, 0).A, 0);
  TRefObject::Free(B);
  // The previous frame's transparent colour is opaque again in the next.
  const Bytes File = MakeGif(1, 1, 4, {{.Indices = {1}, .Gce = true, .Transparent = 1},
                                       {.Indices = {1}, .Gce = true, .Transparent = 2}});
  TRef<TMemoryStream> S3 = TRef<TMemoryStream>::Adopt(StreamOf(File));
  B = ReadFirst(R, S3.Get());
  EXPECT_EQ(Px(B, 0, 0).A, 0);
  TRefObject::Free(B);
  B = nullptr;
  R->InternalReadNext(S3.Get(), B);
  ASSERT_TRUE(B);
  EXPECT_EQ(Px(B, 0, 0).A, 255);
  EXPECT_EQ(Px(B, 0, 0).R, 1);
  TRefObject::Free(B);
  R->InternalReadNext(S3.Get(), B);
  EXPECT_EQ(B, nullptr);
  TRefObject::Free(R);
}

TEST(GifReader, InterlacedRowsAndSkippedFrames) {
  Bytes Idx;
  for (uint8_t Row = 0; Row < 10; ++Row) Idx.push_back(Row);  // stored order
  const Bytes File = MakeGif(1, 10, 16, {{.H = 10, .Indices = Idx, .Interlaced = true},
                                         {.H = 10, .Indices = Idx, .Gce = true, .Delay = 9},
                                         {.Indices = {3}}});
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(File));
  auto* R = new TGifReader();
  TDirectBitmap* B = ReadFirst(R, S.Get());
  ASSERT_TRUE(B);
  const int Order[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};  // image rows in stored order
  for (int K = 0; K < 10; ++K) EXPECT_EQ(Px(B, 0, Order[K]).R, K) << K;
  TRefObject::Free(B);
  EXPECT_TRUE(R->InternalReadNext2(S.Get()));
  EXPECT_EQ(R->GraphicControl.Delay, 9);
  B = nullptr;
  R->InternalReadNext(S.Get(), B);
  ASSERT_TRUE(B);
  EXPECT_EQ(Px(B, 0, 0).R, 3);
  // Without its own extension the frame keeps the last one read.
  EXPECT_EQ(R->GraphicControl.Delay, 9);
  TRefObject::Free(B);
  EXPECT_FALSE(R->InternalReadNext2(S.Get()));
  TRefObject::Free(R);
}

// A reader asked for a part of the screen keeps only the part of each
// frame inside it (interlaced or not), at the frame's offset, and tells
// where that part lies in the frame; a frame outside it keeps nothing, and
// the read goes on past its data.
TEST(GifReader, FramesKeepOnlyTheAskedPartOfTheScreen) {
  Bytes Idx;  // pixel (x, y) = 10 y + x, rows in stored order when interlaced
  const int Order[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
  for (bool Interlaced : {false, true}) {
    SCOPED_TRACE(Interlaced ? "interlaced" : "progressive");
    Idx.clear();
    for (int K = 0; K < 10; ++K)
      for (int X = 0; X < 6; ++X) Idx.push_back(uint8_t(10 * (Interlaced ? Order[K] : K) + X));
    const Bytes File = MakeGif(8, 12, 128,
                               {{.Left = 2, .Top = 1, .W = 6, .H = 10, .Indices = Idx, .Interlaced = Interlaced},
                                {.Left = 7, .Top = 11, .Indices = {5}},
                                {.Left = 1, .Top = 1, .Indices = {6}}});
    TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(File));
    auto* R = new TGifReader();
    R->ClipToScreenPart = true;
    R->ScreenPart = Rect(3, 4, 6, 20);  // frame columns 1..3, rows 3..9
    TDirectBitmap* B = ReadFirst(R, S.Get());
    ASSERT_TRUE(B);
    EXPECT_EQ(R->Kept, Rect(1, 3, 4, 10));
    ASSERT_EQ(B->Width, 3);
    ASSERT_EQ(B->Height, 7);
    for (int Y = 0; Y < 7; ++Y)
      for (int X = 0; X < 3; ++X) EXPECT_EQ(Px(B, X, Y).R, 10 * (Y + 3) + X + 1) << X << "," << Y;
    TRefObject::Free(B);
    B = nullptr;
    R->InternalReadNext(S.Get(), B);
    ASSERT_TRUE(B);
    EXPECT_EQ(B->Width * B->Height, 0);
    TRefObject::Free(B);
    B = nullptr;
    R->InternalReadNext(S.Get(), B);
    ASSERT_TRUE(B);
    EXPECT_EQ(B->Width * B->Height, 0);
    TRefObject::Free(B);
    TRefObject::Free(R);
  }
}

// A reader asked for a part of the screen decodes a frame's codes only
// down to the last pixel it keeps: a frame whose codes end right after
// that pixel (interlaced or not) shows every kept pixel, where decoding on
// would fail the frame, and the next frame is read from after its data.
TEST(GifReader, DecodingStopsAfterTheLastKeptPixel) {
  const int Order[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
  for (bool Interlaced : {false, true}) {
    SCOPED_TRACE(Interlaced ? "interlaced" : "progressive");
    // Frame rows 3..5, columns 1..3 are kept; pixel (x, y) = 10 y + x.
    // Interlaced, the last kept row in the file is row 5 (the 8th stored).
    const int LastStored = Interlaced ? 7 : 5;
    Bytes Idx;
    for (int K = 0; K <= LastStored; ++K)
      for (int X = 0; X < (K == LastStored ? 4 : 6); ++X) Idx.push_back(uint8_t(10 * (Interlaced ? Order[K] : K) + X));
    const Bytes File = MakeGif(8, 12, 128,
                               {{.Left = 2, .Top = 1, .W = 6, .H = 10, .Indices = Idx, .Interlaced = Interlaced},
                                {.Left = 3, .Top = 4, .Indices = {77}}});
    TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(File));
    auto* R = new TGifReader();
    R->ClipToScreenPart = true;
    R->ScreenPart = Rect(3, 4, 6, 7);
    TDirectBitmap* B = ReadFirst(R, S.Get());
    ASSERT_TRUE(B);
    EXPECT_EQ(R->Kept, Rect(1, 3, 4, 6));
    ASSERT_EQ(B->Width, 3);
    ASSERT_EQ(B->Height, 3);
    for (int Y = 0; Y < 3; ++Y)
      for (int X = 0; X < 3; ++X) {
        EXPECT_EQ(Px(B, X, Y).R, 10 * (Y + 3) + X + 1) << X << "," << Y;
        EXPECT_EQ(Px(B, X, Y).A, 255) << X << "," << Y;
      }
    TRefObject::Free(B);
    B = nullptr;
    R->InternalReadNext(S.Get(), B);
    ASSERT_TRUE(B);
    ASSERT_EQ(B->Width * B->Height, 1);
    EXPECT_EQ(Px(B, 0, 0).R, 77);
    TRefObject::Free(B);
    TRefObject::Free(R);
  }
  // The whole frame asked for: the same codes are too few, and the frame
  // fails as before.
  Bytes Idx(34, 1);
  TRef<TMemoryStream> S =
      TRef<TMemoryStream>::Adopt(StreamOf(MakeGif(8, 12, 128, {{.W = 6, .H = 10, .Indices = Idx}})));
  auto* R = new TGifReader();
  TDirectBitmap* B = ReadFirst(R, S.Get());
  ASSERT_TRUE(B);
  EXPECT_EQ(Px(B, 0, 0).A, 0);
  TRefObject::Free(B);
  TRefObject::Free(R);
}

TEST(GifReader, HostileCodeStreamsFailTheFrame) {
  std::vector<String> Lines;
  TLog* Current = Log;
  TRefObject::AddRef(Current);
  auto* Mine = new TLog;
  Mine->OutProc = [&](const String& L) { Lines.push_back(L); };
  SetLog(Mine);
  // Codes 4, 0, 7, 7 make entry 7 its own prefix; the next 7 walks it.
  const Bytes Cyclic = PackCodes(2, {{4, 3}, {0, 3}, {7, 3}, {7, 3}, {7, 4}, {5, 4}});
  // Codes past the free code everywhere.
  const Bytes Wild = PackCodes(2, {{4, 3}, {1, 3}, {7, 3}, {6, 3}, {7, 3}, {15, 4}, {14, 4}, {15, 4}, {13, 4}});
  for (const Bytes* D : {&Cyclic, &Wild}) {
    const Bytes& Data = *D;
    TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(MakeGif(4, 4, 4, {{.W = 4, .H = 4, .Data = Data}})));
    auto* R = new TGifReader();
    TDirectBitmap* B = ReadFirst(R, S.Get());
    ASSERT_TRUE(B);  // created; the cyclic one never written
    if (&Data == &Cyclic) {
      EXPECT_EQ(Px(B, 0, 0).A, 0);
    }
    TRefObject::Free(B);
    TRefObject::Free(R);
  }
  SetLog(Current);
  bool Circular = false;
  for (const String& L : Lines) Circular = Circular || L.find(u"GIF Warning: DecodeCircular! ") != String::npos;
  EXPECT_TRUE(Circular);
}

TEST(GifReader, CutAndOversizedFiles) {
  const Bytes File = MakeGif(3, 3, 4, {{.W = 3, .H = 3, .Indices = {1, 2, 3, 1, 2, 3, 1, 2, 3}}});
  for (size_t N = 0; N < File.size(); ++N) {
    const Bytes Cut(File.begin(), File.begin() + long(N));
    TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(Cut));
    TBitmapStore* St = LoadGifStore(S.Get(), u"c.gif", false, nullptr);
    TRefObject::Free(St);
  }
  // A frame past the pixel cap is never allocated.
  TRef<TMemoryStream> S =
      TRef<TMemoryStream>::Adopt(StreamOf(MakeGif(10, 10, 4, {{.W = 65535, .H = 65535, .Indices = {1}}})));
  EXPECT_EQ(LoadGifStore(S.Get(), u"c.gif", false, nullptr), nullptr);
}

TEST(GifReader, EmptyFramesAndFramesTheirDataCannotFillAreRefused) {
  // Zero width or height: no picture.
  for (auto [W, H] : {std::pair<uint16_t, uint16_t>{0, 1}, {1, 0}}) {
    TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(MakeGif(1, 1, 2, {{.W = W, .H = H, .Indices = {}}})));
    EXPECT_EQ(LoadGifStore(S.Get(), u"z.gif", false, nullptr), nullptr) << W << "x" << H;
  }
  // 65535 x 4096 pixels declared with a few bytes of codes: refused before
  // the frame is allocated.
  TRef<TMemoryStream> S =
      TRef<TMemoryStream>::Adopt(StreamOf(MakeGif(16, 16, 4, {{.W = 65535, .H = 4096, .Indices = {1, 1, 1}}})));
  EXPECT_EQ(LoadGifStore(S.Get(), u"h.gif", false, nullptr), nullptr);
  // Data that can fill its frame still decodes, also when it ends early.
  const Bytes Cut = MakeGif(300, 10, 4, {{.W = 300, .H = 10, .Indices = Bytes(1500, 2)}});
  TRef<TMemoryStream> S2 = TRef<TMemoryStream>::Adopt(StreamOf(Cut));
  TRef<TBitmapStore> St = TRef<TBitmapStore>::Adopt(LoadGifStore(S2.Get(), u"c.gif", false, nullptr));
  ASSERT_TRUE(St);
  EXPECT_EQ(St->Params.Size.cx, 300);
}

// ---- Loaders and atlas ------------------------------------------------------------

// The atlas of File as cells of W x H pixels, each pixel its red value, or
// 1000 where it is transparent; the tag's delays text through Delays.
std::vector<std::vector<int>> GifAtlasCells(const Bytes& File, int W, int H, std::string* Delays = nullptr) {
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(File));
  TRef<TBitmapStore> A = TRef<TBitmapStore>::Adopt(LoadGifAtlasStore(S.Get(), u"a.gif|framesatlas", false, nullptr));
  if (!A || !A->FindTag<TTilesTag>()) return {};
  if (Delays) *Delays = std::string(A->FindTag<TTilesTag>()->DelaysText.View());
  const Bytes Px = AsRGBA(A->GetBitmap(0, nullptr, nullptr));
  const int N = A->FindTag<TTilesTag>()->FrameCount;
  std::vector<std::vector<int>> Cells(static_cast<size_t>(N));
  for (int C = 0; C < N; ++C)
    for (int Y = 0; Y < H; ++Y)
      for (int X = 0; X < W; ++X) {
        const size_t At = (size_t(Y) * size_t(W * N) + size_t(C * W + X)) * 4;
        Cells[size_t(C)].push_back(Px[At + 3] ? int(Px[At]) : 1000);
      }
  return Cells;
}

using GifCells = std::vector<std::vector<int>>;
constexpr int Clear = 1000;

TEST(GifAtlas, DelaysTagAndNames) {
  const Bytes File = MakeGif(2, 1, 4,
                             {{.W = 2, .Indices = {1, 1}, .Gce = true, .Delay = 5},
                              {.W = 2, .Indices = {2, 2}, .Gce = true, .Delay = 7},
                              {.W = 2, .Indices = {3, 3}, .Gce = true, .Delay = 20}},
                             0);
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(File));
  TRef<TBitmapStore> A = TRef<TBitmapStore>::Adopt(LoadStore(S.Get(), u"/x/a.gif|framesatlas", false, nullptr));
  ASSERT_TRUE(A);
  auto* Tag = A->FindTag<TTilesTag>();
  ASSERT_TRUE(Tag);
  EXPECT_EQ(Tag->FrameCount, 3);
  EXPECT_EQ(Tag->Columns, 3);
  EXPECT_EQ(Tag->Rows, 1);
  EXPECT_EQ(Tag->TileWidth, 2);
  EXPECT_EQ(Tag->TileHeight, 1);
  EXPECT_EQ(Tag->Duration, 320);
  EXPECT_EQ(Tag->AverageDelay, 106);
  EXPECT_EQ(std::string(Tag->DelaysText.View()), "50,70,200");
  EXPECT_EQ(Tag->RepCount, 0);
  EXPECT_EQ(A->Params.Size.cx, 6);
  const Bytes Px = AsRGBA(A->GetBitmap(0, nullptr, nullptr));
  EXPECT_EQ(Px[0], 1);
  EXPECT_EQ(Px[8], 2);
  EXPECT_EQ(Px[16], 3);
  // The plain names give the first frame without a tag.
  for (const char16_t* Name : {u"a.gif", u"a.gif_first_frame"}) {
    S->SetPosition(0);
    TRef<TBitmapStore> F = TRef<TBitmapStore>::Adopt(LoadStore(S.Get(), Name, false, nullptr));
    ASSERT_TRUE(F);
    EXPECT_EQ(F->Params.Size.cx, 2);
    EXPECT_EQ(F->FindTag<TTilesTag>(), nullptr);
  }
  // A single image with a looping block: one cell.
  TRef<TMemoryStream> One = TRef<TMemoryStream>::Adopt(StreamOf(MakeGif(2, 2, 4, {{.Indices = {1}}}, 0)));
  TRef<TBitmapStore> O = TRef<TBitmapStore>::Adopt(LoadStore(One.Get(), u"b.gif|framesatlas", false, nullptr));
  ASSERT_TRUE(O);
  ASSERT_TRUE(O->FindTag<TTilesTag>());
  EXPECT_EQ(O->FindTag<TTilesTag>()->FrameCount, 1);
}

TEST(GifAtlas, DisposalAndClipping) {
  // Screen 3 x 1. Frame 0 fills the screen; frame 1 (disposal none) covers
  // pixel 1 only; frame 2 after a disposal-2 frame; frame 3 after a
  // disposal-3 frame; frame 4 sticks out of the screen to the right.
  const Bytes File = MakeGif(
      3, 1, 16,
      {{.W = 3, .Indices = {1, 2, 3}, .Gce = true, .Disposal = 1, .Delay = 10},
       {.Left = 1, .Indices = {4}, .Gce = true, .Disposal = 2, .Delay = 10},
       {.W = 3, .Indices = {5, 0, 0}, .Gce = true, .Disposal = 3, .Delay = 10, .Transparent = 0},
       {.W = 3, .Indices = {0, 6, 0}, .Gce = true, .Disposal = 1, .Delay = 10, .Transparent = 0},
       {.Left = 2, .W = 2, .Indices = {7, 8}, .Gce = true, .Delay = 10},
       {.Left = 2, .Indices = {9}, .Gce = true, .Delay = 10}},
      0);
  // The screen as a player shows it after each frame: disposal 2 clears the
  // frame's rectangle afterwards, disposal 3 puts back the screen as it was
  // before the frame (not the frame itself).
  const GifCells Want = {{1, 2, 3}, {1, 4, 3}, {5, Clear, 3}, {1, 6, 3}, {1, 6, 7}, {1, 6, 9}};
  EXPECT_EQ(GifAtlasCells(File, 3, 1), Want);
}

TEST(GifAtlas, FramesAsPlayersShowThem) {
  // Four 1 x 1 images without graphic control extensions: four frames of
  // no delay, so each keeps its cell with the default delay.
  const Bytes Tiles = MakeGif(2, 2, 8,
                              {{.Left = 0, .Top = 0, .Indices = {1}},
                               {.Left = 1, .Top = 0, .Indices = {2}},
                               {.Left = 0, .Top = 1, .Indices = {3}},
                               {.Left = 1, .Top = 1, .Indices = {4}}},
                              0);
  std::string Delays;
  EXPECT_EQ(GifAtlasCells(Tiles, 2, 2, &Delays),
            (GifCells{{1, Clear, Clear, Clear}, {1, 2, Clear, Clear}, {1, 2, 3, Clear}, {1, 2, 3, 4}}));
  EXPECT_EQ(Delays, "50,50,50,50");
  // Images of delay 0, and images without an extension, show in the next
  // frame: the pixel 3 stays hidden. Seven images, three frames.
  const Bytes Mixed = MakeGif(3, 1, 8,
                              {{.Left = 0, .Indices = {1}, .Gce = true, .Delay = 0},
                               {.Left = 1, .Indices = {2}, .Gce = true, .Delay = 10},
                               {.Left = 2, .Indices = {3}},
                               {.Left = 0, .Indices = {4}, .Gce = true, .Delay = 0},
                               {.Left = 1, .Indices = {5}, .Gce = true, .Delay = 0},
                               {.Left = 2, .Indices = {6}, .Gce = true, .Delay = 20},
                               {.Left = 0, .Indices = {7}, .Gce = true, .Delay = 0}},
                              0);
  EXPECT_EQ(GifAtlasCells(Mixed, 3, 1, &Delays), (GifCells{{1, 2, Clear}, {4, 5, 6}, {7, 5, 6}}));
  EXPECT_EQ(Delays, "100,200,50");
  // When every frame has delay 0, each frame keeps its cell with the
  // default delay.
  const Bytes Zero = MakeGif(2, 1, 8,
                             {{.Left = 0, .Indices = {1}, .Gce = true}, {.Left = 1, .Indices = {2}, .Gce = true}}, 0);
  EXPECT_EQ(GifAtlasCells(Zero, 2, 1, &Delays), (GifCells{{1, Clear}, {1, 2}}));
  EXPECT_EQ(Delays, "50,50");
}

TEST(GifAtlas, ImagesWithoutAnExtensionAreFramesOfTheirOwn) {
  std::string Delays;
  // Full frames of delay 50 with a one-pixel image between each two, that
  // has no extension: the next frame covers it, so it never shows.
  std::vector<TFrame> Multi;
  for (int I = 0; I < 4; ++I) {
    Multi.push_back({.W = 2, .Indices = {uint8_t(1 + I), uint8_t(5 + I)}, .Gce = true, .Delay = 50});
    if (I < 3) Multi.push_back({.Left = uint16_t(I % 2), .Indices = {15}});
  }
  EXPECT_EQ(GifAtlasCells(MakeGif(2, 1, 16, Multi, 0), 2, 1, &Delays),
            (GifCells{{1, 5}, {2, 6}, {3, 7}, {4, 8}}));
  EXPECT_EQ(Delays, "500,500,500,500");
  // No extension at all but a looping block: every image is a frame of
  // the default delay (without one, TiledGifsAreOnePicture).
  std::vector<TFrame> Plain;
  for (int I = 0; I < 4; ++I) Plain.push_back({.W = 2, .Indices = {uint8_t(1 + I), uint8_t(1 + I)}});
  const GifCells Four = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
  EXPECT_EQ(GifAtlasCells(MakeGif(2, 1, 8, Plain, 0), 2, 1, &Delays), Four);
  EXPECT_EQ(Delays, "50,50,50,50");
}

// Several images without any graphic control extension and without a
// looping block (a tiled GIF: images at offsets meant as one picture) are
// composed on the screen as viewers and ImageMagick show them, on the still
// road and the atlas's alike (an atlas of one frame); a looping block, one
// control extension, or images that each cover the whole screen (an
// animation of the first GIF version) keep them frames. Every picture is
// the size of the screen, a first image smaller than it in its place, as
// the size probe answers.
TEST(GifLoader, TiledGifsAreOnePicture) {
  // Four 1 x 1 tiles of a 2 x 2 screen (one at 1, 1 drawn over by a later
  // one), and two 2 x 1 rows.
  const std::vector<TFrame> Quarters = {{.Left = 0, .Top = 0, .Indices = {1}},
                                        {.Left = 1, .Top = 0, .Indices = {2}},
                                        {.Left = 0, .Top = 1, .Indices = {3}},
                                        {.Left = 1, .Top = 1, .Indices = {9}},
                                        {.Left = 1, .Top = 1, .Indices = {4}}};
  std::vector<TFrame> OneControl = Quarters;
  OneControl[2].Gce = true;
  const std::vector<TFrame> Rows = {{.W = 2, .Indices = {5, 6}}, {.Top = 1, .W = 2, .Indices = {7, 8}}};
  std::vector<TFrame> WholeScreens;
  for (uint8_t C = 1; C <= 4; ++C) WholeScreens.push_back({.W = 2, .H = 2, .Indices = Bytes(4, C)});
  struct {
    const char* Name;
    Bytes File;
    bool Tiled;
    std::vector<int> Picture;  // the still road's picture, red values row by row
    int AtlasFrames;           // 0: no tag
  } const Cases[] = {
      {"89a quarters", MakeGif(2, 2, 16, Quarters), true, {1, 2, 3, 4}, 1},
      {"87a quarters", MakeGif(2, 2, 16, Quarters, -1, "87a"), true, {1, 2, 3, 4}, 1},
      {"rows", MakeGif(2, 2, 16, Rows), true, {5, 6, 7, 8}, 1},
      {"a looping block", MakeGif(2, 2, 16, Quarters, 0), false, {1, Clear, Clear, Clear}, 5},
      {"one control extension", MakeGif(2, 2, 16, OneControl), false, {1, Clear, Clear, Clear}, 5},
      {"a single image", MakeGif(2, 2, 16, {{.Left = 1, .Indices = {2}}}), false, {Clear, 2, Clear, Clear}, 0},
      {"87a images covering the screen", MakeGif(2, 2, 16, WholeScreens, -1, "87a"), false, {1, 1, 1, 1}, 4},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(C.File));
    EXPECT_EQ(IsTiledGif(S.Get()), C.Tiled);
    EXPECT_EQ(S->GetPosition(), 0);
    uint16_t W = 0, H = 0;
    EXPECT_TRUE(GetGifImageSize(S.Get(), W, H));
    EXPECT_EQ(int(W) * H, int(C.Picture.size()));
    for (const String Name : {u"t.gif", u"t.gif_first_frame", u"t.gif|framesatlas"}) {
      SCOPED_TRACE(WideStringToUTF8(Name));
      S->SetPosition(0);
      TRef<TBitmapStore> P = TRef<TBitmapStore>::Adopt(LoadStore(S.Get(), Name, false, nullptr));
      ASSERT_TRUE(P);
      auto* Tag = P->FindTag<TTilesTag>();
      const bool Atlas = Name.find(u'|') != String::npos;
      EXPECT_EQ(Tag ? Tag->FrameCount : 0, Atlas ? C.AtlasFrames : 0);
      // An atlas of one frame is that frame.
      if (Tag && Tag->FrameCount != 1) continue;
      if (Tag) {
        EXPECT_EQ(Tag->Columns * Tag->Rows, 1);
      }
      const Bytes Px = AsRGBA(P->GetBitmap(0, nullptr, nullptr));
      std::vector<int> Red;
      for (size_t I = 0; I < Px.size(); I += 4) Red.push_back(Px[I + 3] ? Px[I] : Clear);
      EXPECT_EQ(Red, C.Picture);
    }
  }
}

TEST(GifAtlas, SecondFrameKeepsItsExtensionWithoutALoopBlock) {
  // Without a looping block the first read looks ahead to the second image
  // and meets its extension: delay and transparency still belong to it.
  const Bytes File = MakeGif(2, 1, 8,
                             {{.W = 2, .Indices = {1, 2}, .Gce = true, .Delay = 3},
                              {.W = 2, .Indices = {5, 6}, .Gce = true, .Delay = 9, .Transparent = 6}});
  std::string Delays;
  EXPECT_EQ(GifAtlasCells(File, 2, 1, &Delays), (GifCells{{1, 2}, {5, 2}}));
  EXPECT_EQ(Delays, "30,90");
}

TEST(GifAtlas, LimitDropsFrames) {
  std::vector<TFrame> Frames(60, TFrame{.W = 1, .Indices = {1}, .Gce = true, .Delay = 4});
  // 1000 x 1000 screen: 52 frames fit in 52428800 pixels.
  const Bytes File = MakeGif(1000, 1000, 4, Frames, 0);
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(File));
  TRef<TBitmapStore> A = TRef<TBitmapStore>::Adopt(LoadGifAtlasStore(S.Get(), u"a.gif|framesatlas", false, nullptr));
  ASSERT_TRUE(A);
  EXPECT_EQ(A->FindTag<TTilesTag>()->FrameCount, 52);
  EXPECT_EQ(A->Params.Size.cx, 52000);
}

TEST(ImageAnimation, DelaysEqualityAndCells) {
  TImageAnimationParams P = DEF_ANIMPARAMS;
  P.Count = 4;
  StringToDelays(Data2ByteString("40,60", 5), P);
  EXPECT_EQ(P.Delays, (std::vector<int32_t>{40, 60, 60, 60}));
  StringToDelays(TByteString(), P);
  EXPECT_EQ(P.Delays, (std::vector<int32_t>{100, 100, 100, 100}));
  P.Count = 2;
  StringToDelays(Data2ByteString("10,20,30", 8), P);
  EXPECT_EQ(P.Delays, (std::vector<int32_t>{10, 20}));
  TImageAnimationParams Q = P;
  EXPECT_TRUE(IsEqualAnimParams(P, Q));
  Q.Delays[1] = 21;
  EXPECT_FALSE(IsEqualAnimParams(P, Q));
  const TFloatRect R = CalcRect(300, 100, 3, 1, 2, 0);
  EXPECT_EQ(R.Left, 200);
  EXPECT_EQ(R.Top, 0);
  EXPECT_EQ(R.Right, 300);
  EXPECT_EQ(R.Bottom, 100);
}

}  // namespace
