// HEIF box helpers: the "irot" rotation and the stream that hides "clap"
// properties, on synthetic box trees and on a HEIC written by ImageMagick.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ImageTestTools.h"
#include "TempFolder.h"
#include "base/UTF8.h"
#include "graphics/formats/HeifClapProxyStream.h"
#include "graphics/formats/HeifRotation.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Box(const std::string& Type, const Bytes& Body) {
  const uint32_t N = uint32_t(Body.size() + 8);
  Bytes B = {uint8_t(N >> 24), uint8_t(N >> 16), uint8_t(N >> 8), uint8_t(N)};
  B.insert(B.end(), Type.begin(), Type.end());
  B.insert(B.end(), Body.begin(), Body.end());
  return B;
}

Bytes Cat(std::initializer_list<Bytes> Parts) {
  Bytes B;
  for (const Bytes& P : Parts) B.insert(B.end(), P.begin(), P.end());
  return B;
}

// ftyp, then meta (full box) > iprp > ipco holding Props.
Bytes Heif(const Bytes& Props) {
  return Cat({Box("ftyp", {'h', 'e', 'i', 'c', 0, 0, 0, 0}),
              Box("meta", Cat({Bytes{0, 0, 0, 0}, Box("hdlr", Bytes(12)), Box("iprp", Box("ipco", Props))}))});
}

TEST(HeifRotation, IrotByteToClockwiseDegrees) {
  for (auto [Byte, Want] : {std::pair{0, 0}, {1, 270}, {2, 180}, {3, 90}, {0xFD, 270}}) {
    const Bytes F = Heif(Cat({Box("ispe", Bytes(12)), Box("irot", {uint8_t(Byte)})}));
    TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(F));
    S->SetPosition(5);
    EXPECT_EQ(ReadHeifRotation(S.Get()), Want) << Byte;
    EXPECT_EQ(S->GetPosition(), 5);
  }
  EXPECT_EQ(ReadHeifRotation(nullptr), 0);
}

TEST(HeifRotation, BrokenTreesGiveZero) {
  const Bytes Irot = Box("irot", {1});
  // 15 bytes; an empty irot; a meta whose 64-bit size passes the end; a
  // child larger than its parent; size-0 boxes running to the parent's end.
  Bytes Big = Cat({Bytes{0, 0, 0, 1, 'm', 'e', 't', 'a', 0, 0, 0, 0, 0, 0, 1, 0}, Bytes(40)});
  Bytes Over = Heif(Irot);
  Over[size_t(16 + 8 + 4 + 20 + 3)] = 0xFF;  // iprp's size grows past meta
  const Bytes SizeZero = Cat({Box("ftyp", {}), Bytes{0, 0, 0, 0, 'm', 'e', 't', 'a', 0, 0, 0, 0},
                              Box("iprp", Box("ipco", Irot))});
  for (auto [F, Want] : {std::pair{Bytes(15, 0), 0}, {Heif(Box("irot", {})), 0}, {Big, 0}, {Over, 0}, {SizeZero, 270}}) {
    TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(F));
    EXPECT_EQ(ReadHeifRotation(S.Get()), Want);
  }
}

TEST(HeifRotation, Extensions) {
  EXPECT_TRUE(IsHeifExt(u"/a/B.HEIC"));
  EXPECT_TRUE(IsHeifExt(u"b.avif"));
  EXPECT_FALSE(IsHeicExt(u"b.avif"));
  EXPECT_TRUE(IsHeicExt(u"b.Heif"));
  EXPECT_FALSE(IsHeifExt(u"b.heic.jpg"));
  EXPECT_EQ(ReadHeifRotationFromFile(u"/no/such/file.heic", true), 0);
}

TEST(HeifClap, TypeFieldsReadAsReplacement) {
  const Bytes F = Heif(Cat({Box("clap", Bytes(32, 7)), Box("irot", {3}), Box("clap", Bytes(32, 9))}));
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(F));
  TRef<THeifClapProxyStream> P = TRef<THeifClapProxyStream>::Adopt(WrapStreamWithClapProxy(S.Get(), u"x.HEIC", false));
  ASSERT_EQ(P->ClapCount(), 2);
  EXPECT_EQ(ReadHeifRotation(P.Get()), 90);
  // Every way of cutting the reads gives the same bytes.
  Bytes Want = F;
  for (int64_t Off : P->ClapOffsets) std::memcpy(Want.data() + Off, "clA0", 4);
  for (int32_t Chunk : {1, 2, 3, 5, 7, 64}) {
    Bytes Got;
    P->SetPosition(0);
    uint8_t Buf[64];
    for (int32_t N; (N = P->ReadBuffer(Buf, Chunk)) > 0;) Got.insert(Got.end(), Buf, Buf + N);
    EXPECT_EQ(Got, Want) << Chunk;
  }
  // AVIF is never changed; its rotation still reads.
  TRef<THeifClapProxyStream> A = TRef<THeifClapProxyStream>::Adopt(WrapStreamWithClapProxy(S.Get(), u"x.avif", false));
  EXPECT_EQ(A->ClapCount(), 0);
  EXPECT_EQ(ReadHeifRotation(A.Get()), 90);
  EXPECT_EQ(WrapStreamWithClapProxy(nullptr, u"x.heic", true), nullptr);
  // A 15-byte stream has no offsets.
  TRef<TMemoryStream> Short = TRef<TMemoryStream>::Adopt(StreamOf(Bytes(15, 0)));
  TRef<THeifClapProxyStream> Q = TRef<THeifClapProxyStream>::Adopt(WrapStreamWithClapProxy(Short.Get(), u"a.heic", false));
  EXPECT_EQ(Q->ClapCount(), 0);
}

TEST(HeifClap, OwnsItsSourceWhenAsked) {
  auto* S = StreamOf(Heif(Box("clap", Bytes(8))));
  TRef<THeifClapProxyStream> P = TRef<THeifClapProxyStream>::Adopt(WrapStreamWithClapProxy(S, u"a.heif", true));
  EXPECT_EQ(P->ClapCount(), 1);
}

TEST(HeifMagick, RotatedHeicFromImageMagick) {
  TTempFolder T;
  const std::string Src = T.SysPath() + "/src.pam", Out = T.SysPath() + "/a.heic";
  WritePam(Src, 32, 16, false);
  if (!RunShell("convert '" + Src + "' '" + Out + "'")) GTEST_SKIP() << "ImageMagick cannot write HEIC here";
  const Bytes File = ReadAll(Out);
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(File));
  // The writer stores no turn: 0; the wrapper finds the tree and passes the
  // bytes through unchanged apart from any clap type field.
  EXPECT_EQ(ReadHeifRotation(S.Get()), 0);
  TRef<THeifClapProxyStream> P = TRef<THeifClapProxyStream>::Adopt(WrapStreamWithClapProxy(S.Get(), u"a.heic", false));
  Bytes Got(File.size());
  P->SetPosition(0);
  ASSERT_EQ(P->ReadBuffer(Got.data(), int32_t(Got.size())), int32_t(Got.size()));
  Bytes Want = File;
  for (int64_t Off : P->ClapOffsets) std::memcpy(Want.data() + Off, "clA0", 4);
  EXPECT_EQ(Got, Want);
  int64_t End = 0;
  S->SetPosition(0);
  EXPECT_TRUE(FindHeifPropertyContainer(S.Get(), End));
  EXPECT_EQ(ReadHeifRotationFromFile(SysPathToString(Out), true), 0);
}

}  // namespace
