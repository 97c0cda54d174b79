#include "slideshow/files/FileAccessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/UTF8.h"
#include "files/Log.h"
#include "files/Stream.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"
#include "TempFolder.h"

namespace {

// A 24-bit BMP of W x H pixels in one colour.
void WriteBmp(const std::string& Path, int W, int H, uint8_t R, uint8_t G, uint8_t B) {
  int Row = (W * 3 + 3) & ~3;
  int Size = 54 + Row * H;
  std::vector<uint8_t> D(std::size_t(Size), 0);
  auto Put32 = [&](int At, uint32_t V) {
    for (int I = 0; I < 4; ++I) D[std::size_t(At + I)] = uint8_t(V >> (8 * I));
  };
  D[0] = 'B';
  D[1] = 'M';
  Put32(2, uint32_t(Size));
  Put32(10, 54);
  Put32(14, 40);
  Put32(18, uint32_t(W));
  Put32(22, uint32_t(H));
  D[26] = 1;
  D[28] = 24;
  Put32(34, uint32_t(Row * H));
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      std::size_t P = std::size_t(54 + Y * Row + X * 3);
      D[P] = B;
      D[P + 1] = G;
      D[P + 2] = R;
    }
  std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(D.data()), Size);
}

TFColorA PixelAt(TImage* Img, int X, int Y) {
  TFColorA C[1];
  Img->GetOriginalBitmap()->GetPixels32(C, 0, X, Y, 1);
  return C[0];
}

// Log lines written while the fixture lives.
struct TLogCapture {
  static inline std::vector<String> Lines;
  void (*Saved)(const String&) = LogOutProc;
  TLogCapture() {
    Lines.clear();
    LogOutProc = [](const String& S) { Lines.push_back(S); };
  }
  ~TLogCapture() { LogOutProc = Saved; }
};

class FileAccessor : public testing::Test {
protected:
  TTempFolder Tmp;
  std::string P(const std::string& Name) { return Tmp.SysPath() + "/" + Name; }
  String S(const std::string& Name) { return SysPathToString(P(Name)); }
  TRef<TFileAccessor> A = TRef<TFileAccessor>::Adopt(AllocRealFileAccessor());
};

}  // namespace

TEST_F(FileAccessor, OneSourceSharesAStoreTwoSourcesDoNot) {
  WriteBmp(P("a.bmp"), 3, 2, 200, 10, 20);
  auto I1 = TRef<TImage>::Adopt(A->GetImage(S("a.bmp")));
  auto I2 = TRef<TImage>::Adopt(A->GetImage(S("a.bmp")));
  ASSERT_TRUE(I1 && I2);
  EXPECT_EQ(I1->Store, I2->Store);
  EXPECT_EQ(I1->Width(), 3);
  TFColorA C = PixelAt(I1.Get(), 1, 1);
  EXPECT_EQ(C.R, 200);
  EXPECT_EQ(C.G, 10);
  EXPECT_EQ(C.B, 20);
  auto Dup = TRef<TFileAccessor>::Adopt(A->Duplicate());  // same source
  auto I3 = TRef<TImage>::Adopt(Dup->GetImage(S("a.bmp")));
  EXPECT_EQ(I3->Store, I1->Store);
  auto Other = TRef<TFileAccessor>::Adopt(AllocRealFileAccessor());
  auto I4 = TRef<TImage>::Adopt(Other->GetImage(S("a.bmp")));
  EXPECT_NE(I4->Store, I1->Store);
  EXPECT_EQ(ImageCacheHandleCount(), 2);
  auto I5 = TRef<TImage>::Adopt(I4->Duplicate());
  I1.Reset(), I2.Reset(), I3.Reset(), I4.Reset();
  EXPECT_EQ(ImageCacheHandleCount(), 1);
  I5.Reset();
  EXPECT_EQ(ImageCacheHandleCount(), 0);
}

// Linux names are case-sensitive: two files differing in case are two pictures.
TEST_F(FileAccessor, CacheKeyIsTheExactPath) {
  WriteBmp(P("pic.bmp"), 2, 2, 255, 0, 0);
  WriteBmp(P("PIC.bmp"), 2, 2, 0, 0, 255);
  auto Lower = TRef<TImage>::Adopt(A->GetImage(S("pic.bmp")));
  auto Upper = TRef<TImage>::Adopt(A->GetImage(S("PIC.bmp")));
  EXPECT_NE(Lower->Store, Upper->Store);
  EXPECT_EQ(PixelAt(Lower.Get(), 0, 0).R, 255);
  EXPECT_EQ(PixelAt(Upper.Get(), 0, 0).B, 255);
}

TEST_F(FileAccessor, MissingAndUnreadablePicturesArePlaceholders) {
  std::ofstream(P("broken.bmp")) << "not a picture";
  // A GIF whose one picture declares 30000 x 30000 pixels, past the cap.
  const unsigned char Huge[] = {'G', 'I', 'F', '8', '9', 'a', 0x30, 0x75, 0x30, 0x75, 0x80, 0, 0, 0, 0, 0, 255, 255,
                                255, 0x2C, 0, 0, 0, 0, 0x30, 0x75, 0x30, 0x75, 0, 2, 2, 0x44, 0x01, 0, 0x3B};
  std::ofstream(P("huge.gif"), std::ios::binary).write(reinterpret_cast<const char*>(Huge), sizeof Huge);
  // A PNG whose header declares 70000 x 40 pixels, past the longest side.
  {
    auto Crc = [](const std::string& Bytes) {
      uint32_t C = 0xFFFFFFFFu;
      for (unsigned char B : Bytes) {
        C ^= B;
        for (int K = 0; K < 8; ++K) C = (C >> 1) ^ (0xEDB88320u & (0u - (C & 1)));
      }
      return ~C;
    };
    auto BE = [](uint32_t V) { return std::string{char(V >> 24), char(V >> 16), char(V >> 8), char(V)}; };
    const std::string Ihdr = "IHDR" + BE(70000) + BE(40) + std::string{8, 2, 0, 0, 0};
    std::ofstream(P("huge.png"), std::ios::binary)
        << "\x89PNG\r\n\x1a\n" << BE(13) << Ihdr << BE(Crc(Ihdr)) << BE(0) << "IEND" << BE(Crc("IEND"));
  }
  // A JPEG whose header reads but whose first component names a
  // quantisation table the file never defines: no decode can start.
  ASSERT_EQ(std::system(("convert -size 16x16 xc:gray '" + P("noquant.jpg") + "'").c_str()), 0);
  {
    std::fstream F(P("noquant.jpg"), std::ios::in | std::ios::out | std::ios::binary);
    std::string Bytes((std::istreambuf_iterator<char>(F)), std::istreambuf_iterator<char>());
    const size_t Sof = Bytes.find("\xFF\xC0");
    ASSERT_NE(Sof, std::string::npos);
    F.seekp(std::streamoff(Sof + 12));  // the first component's table number
    F.put(3);
  }
  struct TCase {
    std::string File;
    const char16_t* Line;
    String Reason;
  };
  for (const TCase& C :
       {TCase{"missing.bmp", u" Image not found ", String()},
        TCase{"broken.bmp", u" Image load error: ", u"no picture reader knows its contents"},
        TCase{"huge.gif", u" Image load error: ",
              u"the picture is 30000 x 30000 pixels, beyond the picture limits (65535 a side, 268435456 pixels in "
              u"all)"},
        TCase{"huge.png", u" Image load error: ",
              u"the picture is 70000 x 40 pixels, beyond the picture limits (65535 a side, 268435456 pixels in all)"},
        TCase{"noquant.jpg", u" Image load error: ",
              u"it cannot be decoded: its data uses quantisation table 3, which it does not define"}}) {
    TLogCapture Log;
    auto Img = TRef<TImage>::Adopt(A->GetImage(S(C.File)));
    ASSERT_TRUE(Img) << C.File;
    TFColorA Px = PixelAt(Img.Get(), 5, 5);
    EXPECT_EQ(Px.R, 100);
    EXPECT_EQ(Px.G, 100);
    EXPECT_EQ(Px.B, 100);
    // A missing or unreadable picture is told to the user as well (the
    // console of a command-line encode), before the placeholder's line.
    const size_t Notice = 1;
    ASSERT_EQ(TLogCapture::Lines.size(), 1u + Notice);
    if (C.File == "missing.bmp") {
      EXPECT_EQ(TLogCapture::Lines[0], S(C.File) + u": a picture of the project is missing: a grey placeholder shows "
                                                   u"in its place");
    } else {
      EXPECT_EQ(TLogCapture::Lines[0], S(C.File) + u": a picture of the project cannot be read (" + C.Reason +
                                           u"): a grey placeholder shows in its place");
    }
    // An unreadable file is named in full, with the reason.
    EXPECT_EQ(TLogCapture::Lines[Notice], String(C.Line) + u" " + SysPathToString(C.File) + u" " +
                                              (C.Reason.empty() ? String() : u"(" + S(C.File) + u"): " + C.Reason));
    // A failed load is not retried while the picture stays cached.
    auto Again = TRef<TImage>::Adopt(A->GetImage(S(C.File)));
    EXPECT_EQ(Again->Store, Img->Store);
    EXPECT_EQ(TLogCapture::Lines.size(), 1u + Notice);
  }
  EXPECT_EQ(ErrorBitmapLines(u"/v/clip.mp4", true, true)[0], u" Video load error: ");
}

// A damaged picture whose reader gives up part-way (a cache file of five
// bytes) is the placeholder too, not an error out of the accessor; every
// unreadable file is told once per process, however often it is asked for.
TEST_F(FileAccessor, DamagedPicturesAreToldOnceWithTheirReason) {
  std::ofstream(P("damaged.qzgfx")) << "QZGFX";
  TLogCapture Log;
  for (int Round = 0; Round < 2; ++Round) {
    // A second accessor is a second source: the picture is loaded again.
    auto Own = TRef<TFileAccessor>::Adopt(AllocRealFileAccessor());
    TRef<TImage> Img;
    ASSERT_NO_THROW(Img = TRef<TImage>::Adopt(Own->GetImage(S("damaged.qzgfx"))));
    ASSERT_TRUE(Img);
    EXPECT_EQ(PixelAt(Img.Get(), 5, 5).G, 100);
  }
  // The user's line and the placeholder's line, once for both rounds.
  ASSERT_EQ(TLogCapture::Lines.size(), 2u);
  EXPECT_EQ(TLogCapture::Lines[0].rfind(S("damaged.qzgfx") + u": a picture of the project cannot be read (", 0), 0u);
  EXPECT_EQ(TLogCapture::Lines[1].rfind(u" Image load error:  damaged.qzgfx (" + S("damaged.qzgfx") +
                                            u"): it cannot be decoded: ",
                                        0),
            0u)
      << WideStringToUTF8(TLogCapture::Lines[1]);
  EXPECT_EQ(ErrorBitmapLines(u"C:\\v\\clip.mp4", false, true),
            (std::vector<String>{u" Video not found ", u" clip.mp4 "}));
}

// Placeholders drawn with their name hold at most their budget together:
// past it every missing file of a kind shows one shared picture, drawn once
// with the first line only; a named placeholder's pixels come back when it
// goes. The text drawer here is a stand-in of a megapixel a picture that
// records the lines it was given.
TEST_F(FileAccessor, NamedPlaceholdersWithinTheirBudgetThenOneSharedPerKind) {
  static std::vector<std::vector<String>> Drawn;
  Drawn.clear();
  const TPlaceholderTextFunc Saved = PLACEHOLDERTEXT;
  PLACEHOLDERTEXT = [](const std::vector<String>& Lines, const TFColorA&, const TFColorA&) -> TImage* {
    Drawn.push_back(Lines);
    auto* B = new TDirectBitmap(1024, 1024, PF_BGRA8);
    return AllocImageWrapper(B, true, String());
  };
  const int64_t Before = PlaceholderNamePixelsInUse();
  std::vector<TRef<TImage>> Named;
  while (PlaceholderNamePixelsInUse() < PlaceholderNamePixelBudget)
    Named.push_back(TRef<TImage>::Adopt(A->GetImage(S("gone" + std::to_string(Named.size()) + ".png"))));
  EXPECT_EQ(Named.size(), size_t((PlaceholderNamePixelBudget - Before + (1 << 20) - 1) >> 20));
  const size_t NamedDrawn = Drawn.size();
  auto P1 = TRef<TImage>::Adopt(A->GetImage(S("past1.png")));
  auto P2 = TRef<TImage>::Adopt(A->GetImage(S("past2.png")));
  auto V1 = TRef<TImage>::Adopt(CreateErrorBitmap(u"/v/a.mp4", false, true));
  auto V2 = TRef<TImage>::Adopt(CreateErrorBitmap(u"/v/b.mp4", false, true));
  ASSERT_TRUE(P1 && P2 && V1 && V2);
  EXPECT_EQ(P1->Store, P2->Store);
  EXPECT_EQ(V1->Store, V2->Store);
  EXPECT_NE(P1->Store, V1->Store);
  // Each shared picture was drawn at most once, with its first line only.
  for (size_t I = NamedDrawn; I < Drawn.size(); ++I) {
    ASSERT_EQ(Drawn[I].size(), 1u);
    EXPECT_TRUE(Drawn[I][0] == u" Image not found " || Drawn[I][0] == u" Video not found ")
        << WideStringToUTF8(Drawn[I][0]);
  }
  EXPECT_LE(Drawn.size(), NamedDrawn + 2);
  Named.clear();
  EXPECT_EQ(PlaceholderNamePixelsInUse(), Before);
  PLACEHOLDERTEXT = Saved;
}

TEST_F(FileAccessor, LoadCallbacksComeFirstUntilUnregistered) {
  WriteBmp(P("real.bmp"), 2, 2, 1, 2, 3);
  WriteBmp(P("given.bmp"), 4, 4, 9, 9, 9);
  int Calls = 0;
  String GivenPath = S("given.bmp");
  TCallbackHandle* H = A->GetSource()->RegisterLoadCallback([&](TRefObject*, const String& FN) -> TImage* {
    ++Calls;
    return FN.ends_with(u"real.bmp") ? LoadImageFromFile(GivenPath) : nullptr;
  });
  {
    auto Img = TRef<TImage>::Adopt(A->GetImage(S("real.bmp")));
    EXPECT_EQ(Img->Width(), 4);
  }
  TRefObject::Free(H);
  auto Img = TRef<TImage>::Adopt(A->GetImage(S("real.bmp")));
  EXPECT_EQ(Img->Width(), 2);
  EXPECT_EQ(Calls, 1);
}

TEST_F(FileAccessor, StreamsWithFallbacksAndDirectFiles) {
  std::ofstream(P("data.bin")) << "12345";
  auto St = TRef<TStream>::Adopt(A->GetStream(S("data.bin") + u"|7"));
  ASSERT_TRUE(St);
  EXPECT_EQ(St->GetSize(), 5);
  EXPECT_FALSE(A->GetStream(S("none.bin")));
  A->OnGetStream = [&](const String&) { return A->GetSource()->GetStream(S("data.bin")); };
  auto Fallback = TRef<TStream>::Adopt(A->GetStream(S("none.bin")));
  EXPECT_TRUE(Fallback);
  // A project moved from elsewhere: its picture is found by name in the show's folder.
  A->BaseFolder = Tmp.Path();
  String Name = u"/elsewhere/old/data.bin";
  EXPECT_TRUE(A->FindDirectFile(Name));
  EXPECT_EQ(Name, S("data.bin"));
  String Missing = u"/elsewhere/none.bin";
  EXPECT_FALSE(A->FindDirectFile(Missing));
  EXPECT_EQ(Missing, u"/elsewhere/none.bin");
  auto Direct = TRef<TStream>::Adopt(A->GetStreamDirect(u"C:\\old\\data.bin"));
  EXPECT_TRUE(Direct);
}

// Threads asking for one picture at once load it once.
TEST_F(FileAccessor, ConcurrentRequestsShareOneLoad) {
  WriteBmp(P("c.bmp"), 8, 8, 50, 60, 70);
  std::vector<TImage*> Got(6, nullptr);
  std::vector<std::thread> T;
  for (std::size_t I = 0; I < Got.size(); ++I) T.emplace_back([&, I] { Got[I] = A->GetImage(S("c.bmp")); });
  for (auto& X : T) X.join();
  for (TImage* I : Got) EXPECT_EQ(I->Store, Got[0]->Store);
  for (TImage* I : Got) TRefObject::Free(I);
  EXPECT_EQ(ImageCacheHandleCount(), 0);
}
