#include "files/resources/ResourceContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "MemoryStreams.h"
#include "files/MemoryStream.h"
#include "files/Stream.h"
#include "files/resources/ResImageHooks.h"
#include "TempFolder.h"

namespace {

// Images are opaque to the container: the fake hooks hand out addresses in
// these arrays, the index telling which icon was decoded and how.
char PngTokens[256];
char IcoTokens[256];
char BitmapTokens[256];

TImage* FakeLoadImage(TStream* S, const String& Ext) {
  if (Ext != u".png") return nullptr;
  S->SetPosition(8);
  return reinterpret_cast<TImage*>(&PngTokens[S->ReadByte()]);
}
TDirectBitmap* FakeLoadIco(TStream* S) {
  const uint8_t Kind = S->ReadByte();
  return Kind == 'I' ? reinterpret_cast<TDirectBitmap*>(&BitmapTokens[S->ReadByte()]) : nullptr;
}
TImage* FakeAlloc(TDirectBitmap* B, bool TakeOver, int32_t Flags) {
  EXPECT_TRUE(TakeOver);
  EXPECT_EQ(Flags, 0);
  return reinterpret_cast<TImage*>(&IcoTokens[reinterpret_cast<char*>(B) - BitmapTokens]);
}

class TFakeSource : public TResSource {
public:
  std::map<std::pair<String, String>, TByteArray> Data;
  static String Key(const TResType& T) {
    return T.BaseType == rbt_IconGroup ? u"G" : T.BaseType == rbt_Icon ? u"I" : T.Name;
  }
  TResList* GetResList(const TResType& T, int32_t) override {
    auto* L = new TResList(T);
    for (auto& [K, V] : Data)
      if (K.first == Key(T)) L->Add(K.second);
    return L;
  }
  TByteArray GetResData(const TResType& T, const String& Name) override {
    auto It = Data.find({Key(T), Name});
    return It == Data.end() ? TByteArray() : It->second;
  }
};

String Num(int N) {
  const std::string S = std::to_string(N);
  return String(S.begin(), S.end());
}

struct TIconSpec {
  uint8_t Size;  // 0 means 256
  uint16_t Bits;
  uint16_t ID;
};

TByteArray GroupBytes(const std::vector<TIconSpec>& Icons, uint16_t Type = 1) {
  TByteArray B = {0, 0, uint8_t(Type), uint8_t(Type >> 8), uint8_t(Icons.size()), uint8_t(Icons.size() >> 8)};
  for (auto& I : Icons) {
    const uint8_t E[14] = {I.Size, I.Size, 0, 0, 1, 0, uint8_t(I.Bits), uint8_t(I.Bits >> 8), 10, 0, 0, 0,
                           uint8_t(I.ID), uint8_t(I.ID >> 8)};
    B.insert(B.end(), E, E + 14);
  }
  return B;
}

TByteArray PngBytes(uint8_t Tag) { return {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, Tag}; }
TByteArray IcoBytes(uint8_t Tag) { return {'I', Tag, 0, 0}; }

// A container built by the writer from a fake source.
TRef<TMemoryStream> BuildContainer(TFakeSource* Src, const std::vector<std::pair<TResType, String>>& Adds) {
  TRef<TMemoryStream> M = MakeRef<TMemoryStream>();
  {
    TRef<TQzResWriter> W = TRef<TQzResWriter>::Adopt(new TQzResWriter(M.Get(), false));
    for (auto& [T, N] : Adds) EXPECT_TRUE(W->Add(Src, T, N, String())) << std::string(N.begin(), N.end());
  }
  return M;
}

class ResourceContainer : public testing::Test {
protected:
  void SetUp() override {
    Saved = ResImageHooks;
    ResImageHooks = {FakeLoadImage, FakeLoadIco, FakeAlloc};
    Src = MakeRef<TFakeSource>();
    // Sizes 16, 32, 48 and 256, all of 32 bits; icon n has tag n.
    Src->Data[{u"G", u"folder"}] = GroupBytes({{16, 32, 1}, {32, 32, 2}, {48, 32, 3}, {0, 32, 4}});
    for (int I = 1; I <= 4; ++I) Src->Data[{u"I", Num(I)}] = PngBytes(uint8_t(I));
    Src->Data[{u"I", u"9"}] = IcoBytes(9);
    Src->Data[{u"G", u"7"}] = GroupBytes({{16, 8, 9}});
    Src->Data[{u"G", u"zz"}] = GroupBytes({{16, 8, 9}});
    Src->Data[{u"data", u"blob"}] = {1, 2, 3};
    Src->Data[{u"data", u"12"}] = {4};
    Src->Data[{u"data", u"_x"}] = {5};
  }
  void TearDown() override { ResImageHooks = Saved; }

  TRef<TQzResSource> Open(TStream* S) {
    TRef<TQzResSource> R = MakeRef<TQzResSource>();
    EXPECT_TRUE(R->Open(S, false));
    return R;
  }

  TResImageHooks Saved;
  TRef<TFakeSource> Src;
  const TResType Data{rbt_Custom, u"data"};
};

TEST_F(ResourceContainer, WriteErrorsComeFromFinishNotFromTheRelease) {
  // Room for the magic and the block, not for the directory.
  TRef<TShortStream> S = MakeRef<TShortStream>(6 + 4 + 3);
  {
    TRef<TQzResWriter> W = TRef<TQzResWriter>::Adopt(new TQzResWriter(S.Get(), false));
    ASSERT_TRUE(W->Add(Src.Get(), Data, u"blob", String()));
    EXPECT_THROW(W->Finish(), EStreamWriteError);
    W->Finish();  // finished once: nothing more to report
  }
  {
    // Released unfinished over the failing stream: the release does not raise.
    S->SetSize(0);
    TRef<TQzResWriter> W = TRef<TQzResWriter>::Adopt(new TQzResWriter(S.Get(), false));
    ASSERT_TRUE(W->Add(Src.Get(), Data, u"blob", String()));
  }
  EXPECT_EQ(S->GetSize(), 6 + 4 + 3);
  // A finished writer's container opens.
  TRef<TMemoryStream> M = MakeRef<TMemoryStream>();
  TRef<TQzResWriter> W = TRef<TQzResWriter>::Adopt(new TQzResWriter(M.Get(), false));
  ASSERT_TRUE(W->Add(Src.Get(), Data, u"blob", String()));
  W->Finish();
  EXPECT_EQ(Open(M.Get())->GetResData(Data, u"blob"), (TByteArray{1, 2, 3}));
}

TEST_F(ResourceContainer, WriterAndReaderRoundTrip) {
  auto M = BuildContainer(Src.Get(), {{RESTYPE_ICONGROUP, u"folder"}, {Data, u"blob"}, {Data, u"12"}, {Data, u"_x"}});
  auto R = Open(M.Get());
  EXPECT_EQ(R->GetResData(Data, u"blob"), (TByteArray{1, 2, 3}));
  EXPECT_EQ(R->GetResData(RESTYPE_ICON, u"3"), PngBytes(3));  // the group's icons came along
  EXPECT_TRUE(R->GetResData(Data, u"missing").empty());
  TRef<TResList> L = TRef<TResList>::Adopt(R->GetResList(Data, 0));
  ASSERT_EQ(L->GetCount(), 3);
  EXPECT_EQ(L->Get(1), u"12");
  EXPECT_EQ(L->Get(2), u"_x");
  EXPECT_EQ(R->GetResData(Data, u"12"), TByteArray{4});
  EXPECT_EQ(R->GetResID(RESTYPE_ICONGROUP, 0), u"folder");
  EXPECT_EQ(R->GetResID(RESTYPE_ICONGROUP, 1), u"");
  // The bytes as laid out: magic, then the first block's length.
  M->SetPosition(0);
  char Magic[6];
  M->ReadBuffer(Magic, 6);
  EXPECT_EQ(std::string(Magic, 6), "QZRES0");
  EXPECT_EQ(M->ReadInteger(), int32_t(Src->Data[{u"G", u"folder"}].size()));
}

TEST_F(ResourceContainer, NearestImageDoesNotDependOnEntryOrder) {
  std::vector<TIconSpec> Icons = {{16, 32, 1}, {32, 32, 2}, {48, 32, 3}, {0, 32, 4}};
  std::sort(Icons.begin(), Icons.end(), [](auto& A, auto& B) { return A.ID < B.ID; });
  do {
    Src->Data[{u"G", u"g"}] = GroupBytes(Icons);
    TRef<TResIconGroup> G = TRef<TResIconGroup>::Adopt(new TResIconGroup(Src.Get(), false));
    ASSERT_TRUE(G->OpenGroup(u"g"));
    EXPECT_EQ(G->GetNearestImage(32, 32), reinterpret_cast<TImage*>(&PngTokens[2]));
    EXPECT_EQ(G->GetNearestImage(300, 300), reinterpret_cast<TImage*>(&PngTokens[4]));
    EXPECT_EQ(G->GetNearestImage(20, 20), reinterpret_cast<TImage*>(&PngTokens[2]));
    EXPECT_EQ(G->GetNearestImage(1, 1), reinterpret_cast<TImage*>(&PngTokens[1]));
  } while (std::next_permutation(Icons.begin(), Icons.end(), [](auto& A, auto& B) { return A.ID < B.ID; }));
  // Deeper colour breaks a tie of sizes.
  Src->Data[{u"G", u"g"}] = GroupBytes({{32, 8, 1}, {32, 32, 2}, {32, 4, 3}});
  TRef<TResIconGroup> G = TRef<TResIconGroup>::Adopt(new TResIconGroup(Src.Get(), false));
  ASSERT_TRUE(G->OpenGroup(u"g"));
  EXPECT_EQ(G->GetNearestImage(32, 32), reinterpret_cast<TImage*>(&PngTokens[2]));
}

TEST_F(ResourceContainer, IconBitmapsGoThroughTheBitmapHooks) {
  TRef<TResIconGroup> G = TRef<TResIconGroup>::Adopt(new TResIconGroup(Src.Get(), false));
  ASSERT_TRUE(G->OpenGroup(u"7"));
  EXPECT_EQ(G->GetImage(0), reinterpret_cast<TImage*>(&IcoTokens[9]));
  EXPECT_EQ(G->GetImage(1), nullptr);
  ResImageHooks = {};
  EXPECT_EQ(G->GetImage(0), nullptr);  // no image subsystem installed
}

TEST_F(ResourceContainer, MalformedGroupsDoNotOpen) {
  TByteArray Extra = GroupBytes({{16, 32, 1}});
  Extra.push_back(0);
  TByteArray Short = GroupBytes({{16, 32, 1}, {32, 32, 2}});
  Short.pop_back();
  const std::pair<const char*, TByteArray> Cases[] = {
      {"one byte too many", Extra},
      {"entry cut short", Short},
      {"type 2", GroupBytes({{16, 32, 1}}, 2)},
      {"no entries", GroupBytes({})},
      {"header only partly there", {0, 0, 1}},
  };
  for (auto& [What, Bytes] : Cases) {
    Src->Data[{u"G", u"bad"}] = Bytes;
    TRef<TResIconGroup> G = TRef<TResIconGroup>::Adopt(new TResIconGroup(Src.Get(), false));
    EXPECT_FALSE(G->OpenGroup(u"bad")) << What;
    EXPECT_EQ(G->GetCount(), 0) << What;
    EXPECT_EQ(G->GetNearestImage(16, 16), nullptr) << What;
  }
  TRef<TResIconGroup> G = TRef<TResIconGroup>::Adopt(new TResIconGroup(Src.Get(), false));
  EXPECT_FALSE(G->OpenGroup(u""));
}

TEST_F(ResourceContainer, DamagedContainersDoNotOpen) {
  auto Good = BuildContainer(Src.Get(), {{Data, u"blob"}});
  TByteArray Bytes(size_t(Good->GetSize()));
  Good->SetPosition(0);
  Good->ReadBuffer(Bytes.data(), int32_t(Bytes.size()));
  auto WithTrailer = [&](int32_t L) {
    TByteArray B = Bytes;
    for (int I = 0; I < 4; ++I) B[B.size() - 4 + size_t(I)] = uint8_t(uint32_t(L) >> (8 * I));
    return B;
  };
  const int32_t DirLen = int32_t(Bytes[Bytes.size() - 4] | Bytes[Bytes.size() - 3] << 8);
  TByteArray BadMagic = Bytes;
  BadMagic[5] = '1';
  const std::pair<const char*, TByteArray> Cases[] = {
      {"13 bytes", TByteArray(Bytes.begin(), Bytes.begin() + 13)},
      {"wrong magic", BadMagic},
      {"directory before byte 6", WithTrailer(int32_t(Bytes.size()))},
      {"directory past the trailer", WithTrailer(-1)},
      {"negative length", WithTrailer(INT32_MIN)},
      {"directory not INI", WithTrailer(DirLen + 3)},
  };
  for (auto& [What, B] : Cases) {
    TRef<TMemoryStream> M = MakeRef<TMemoryStream>();
    M->Write(std::span<const uint8_t>(B), int32_t(B.size()));
    TRef<TQzResSource> R = MakeRef<TQzResSource>();
    const bool Opened = R->Open(M.Get(), false);
    if (std::string(What) == "directory not INI") {
      // Three block bytes in front of the directory text: it may or may not
      // parse, but nothing may crash and no resource may come out wrong.
      if (Opened) {
        EXPECT_TRUE(R->GetResData(Data, u"blob").empty() || R->GetResData(Data, u"blob").size() == 3);
      }
      continue;
    }
    EXPECT_FALSE(Opened) << What;
    EXPECT_FALSE(R->IsOpen()) << What;
    EXPECT_EQ(M->RefCount(), 1) << What;
  }
}

TEST_F(ResourceContainer, DamagedBlocksReadAsMissing) {
  auto M = BuildContainer(Src.Get(), {{Data, u"blob"}});
  auto R = Open(M.Get());
  ASSERT_EQ(R->GetResData(Data, u"blob").size(), 3u);
  for (int32_t BadLen : {-1, INT32_MIN, INT32_MAX, int32_t(M->GetSize())}) {
    M->SetPosition(6);
    M->WriteInteger(BadLen);
    EXPECT_TRUE(R->GetResData(Data, u"blob").empty()) << BadLen;
    EXPECT_EQ(R->GetResStream(Data, u"blob"), nullptr) << BadLen;
  }
}

TEST_F(ResourceContainer, OpeningByFileNameAndIconReferences) {
  TTempFolder T;
  Src->Data[{u"G", u"a"}] = GroupBytes({{16, 32, 1}});
  Src->Data[{u"G", u"b"}] = GroupBytes({{16, 32, 2}});
  auto M = BuildContainer(Src.Get(), {{RESTYPE_ICONGROUP, u"a"},
                                      {RESTYPE_ICONGROUP, u"b"},
                                      {RESTYPE_ICONGROUP, u"folder"},
                                      {RESTYPE_ICONGROUP, u"7"}});
  TByteArray Bytes(size_t(M->GetSize()));
  M->SetPosition(0);
  M->ReadBuffer(Bytes.data(), int32_t(Bytes.size()));
  const String File = T / u"Icons.QZRES";
  ASSERT_TRUE(WriteBytesToFile(File, Bytes));
  EXPECT_EQ(OpenIcon(File + u",2", 32, 32), reinterpret_cast<TImage*>(&PngTokens[2]));  // third group
  EXPECT_EQ(OpenIcon(File + u",0", 16, 16), reinterpret_cast<TImage*>(&PngTokens[1]));
  EXPECT_EQ(OpenIcon(File + u",-7", 16, 16), reinterpret_cast<TImage*>(&IcoTokens[9]));
  EXPECT_EQ(OpenIcon(File + u",9", 16, 16), nullptr);
  EXPECT_EQ(OpenIcon(T / u"missing.qzres", 16, 16), nullptr);
  int32_t Index = 5;
  EXPECT_EQ(SplitIconID(u"/x/y.qzres,abc", Index), u"/x/y.qzres");
  EXPECT_EQ(Index, 0);
  // Other extensions go to the hook.
  static String Asked;
  OpenResFunc = [](const String& N) -> TResSource* {
    Asked = N;
    return nullptr;
  };
  EXPECT_EQ(OpenRes(T / u"icons.res"), nullptr);
  EXPECT_EQ(Asked, T / u"icons.res");
  OpenResFunc = nullptr;
}

}  // namespace
