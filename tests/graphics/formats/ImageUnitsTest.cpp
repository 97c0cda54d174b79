// The install routine: registry order, the allocation chain and the image
// hooks of the resource container.
#include "graphics/formats/HeifLoader.h"
#include "graphics/formats/ImageUnits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "files/resources/ResImageHooks.h"
#include "files/resources/ResourceContainer.h"
#include "graphics/formats/BmpSaver.h"
#include "graphics/images/FastDIB.h"
#include "graphics/formats/PsdLoader.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"
#include "ImageTestTools.h"

namespace {

TEST(ImageUnits, LoadersInTableOrderAndChainHead) {
  // The second call must leave the registry as the first one did. If it added its loaders again,
  // the size check below would see 18 entries instead of 9.
  InstallImageUnits();
  InstallImageUnits();  // idempotent
  const auto& R = ImageLoaders();
  ASSERT_EQ(R.size(), 9u);
  EXPECT_EQ(R[0].Extensions, (std::vector<String>{u".qzgfx", u".bmp", u".dib", u".png", u".gif|framesatlas"}));
  EXPECT_EQ(R[1].Extensions, (std::vector<String>{u".jpg", u".jpeg", u".jpe", u".jfif"}));
  EXPECT_EQ(R[2].Extensions, (std::vector<String>{u".png"}));
  EXPECT_EQ(R[3].Extensions, (std::vector<String>{u".bmp", u".dib"}));
  EXPECT_EQ(R[4].Extensions, (std::vector<String>{u".heic", u".heif", u".avif"}));
  EXPECT_EQ(R[4].Load, &LoadHeifStore);
  EXPECT_EQ(R[5].Extensions, (std::vector<String>{u".psd"}));
  EXPECT_EQ(R[5].Load, &LoadPsdStore);
  EXPECT_EQ(R[6].Extensions, (std::vector<String>{u".gif"}));
  EXPECT_EQ(R[7].Extensions, (std::vector<String>{u".gif_first_frame"}));
  EXPECT_EQ(R[8].Extensions, (std::vector<String>{u".gif|framesatlas"}));
  TSysBitmap* B = AllocSysBitmap(2, 2, PF_BGR8);
  EXPECT_NE(dynamic_cast<TDibBitmap*>(B), nullptr);
  TRefObject::Free(B);
}

TEST(ImageUnits, BmpDataLoadsUnderAnyListedOrEmptyName) {
  auto* D = new TDirectBitmap(3, 2, PF_BGR8);
  D->FillRect(Rect(0, 0, 3, 2), TFColorA{5, 6, 7, 255});
  auto* S = new TMemoryStream();
  ASSERT_TRUE(WriteBmpToStream(D, S));
  // One stream of BMP data serves the three names. It is rewound on each pass because the previous
  // load read from it. The upper-case DIB shows that the extension matches without regard to case.
  for (const char16_t* FN : {u"a.bmp", u"a.DIB", u""}) {
    S->SetPosition(0);
    TImage* I = LoadImage(S, FN);
    ASSERT_NE(I, nullptr);
    EXPECT_EQ(I->Params.Size, (TSize{3, 2}));
    EXPECT_EQ(GetDirectBitmap(I)->Row24(1)[2], (TFColor{5, 6, 7}));
    TRefObject::Free(I);
  }
  S->SetPosition(0);
  EXPECT_EQ(LoadImage(S, u"a.jpg"), nullptr);  // no loader lists it yet
  TRefObject::Free(S);
  TRefObject::Free(D);
}

// A resource source held in memory, keyed by base type and name, so the icon group can be read
// without an executable or resource file.
class TMapSource : public TResSource {
public:
  std::map<std::pair<int, String>, TByteArray> Data;
  TResList* GetResList(const TResType& T, int32_t) override {
    auto* L = new TResList(T);
    for (auto& [K, V] : Data)
      if (K.first == T.BaseType) L->Add(K.second);
    return L;
  }
  // An unknown key gives an empty array, so a lookup adds nothing to the map.
  TByteArray GetResData(const TResType& T, const String& Name) override {
    auto It = Data.find({T.BaseType, Name});
    return It == Data.end() ? TByteArray() : It->second;
  }
};

TEST(ImageUnits, ResourceIconsLoadThroughTheHooks) {
  ASSERT_NE(ResImageHooks.LoadIcoBitmap, nullptr);
  // One 2 x 2 icon of 32 bits with alpha.
  TByteArray Icon(40, 0);
  // The height in an icon's bitmap header covers the colour rows and the mask rows together, so 4
  // stands for a picture 2 pixels high.
  const int32_t HS = 40, W = 2, H = 4;
  std::memcpy(&Icon[0], &HS, 4), std::memcpy(&Icon[4], &W, 4), std::memcpy(&Icon[8], &H, 4);
  Icon[12] = 1, Icon[14] = 32;
  // The first byte of a pixel is its index in storage order, which lets the row check below tell
  // the rows apart.
  for (int I = 0; I < 4; ++I) Icon.insert(Icon.end(), {uint8_t(I), 2, 3, 200});
  // A mask row holds 2 bits padded to 4 bytes, so two rows take 8 bytes.
  Icon.insert(Icon.end(), 8, 0);  // the mask
  // A 6-byte directory head with a count of 1, then one 14-byte entry: 2 x 2, 1 plane, 32 bits,
  // the data size and the icon's id 7. The size is 40 + 16 + 8 = 64, so its low byte is enough.
  // The id leads to the resource stored under the name "7".
  TByteArray Group = {0, 0, 1, 0, 1, 0, 2, 2, 0, 0, 1, 0, 32, 0, uint8_t(Icon.size()), 0, 0, 0, 7, 0};
  auto* Src = new TMapSource();
  Src->Data[{rbt_IconGroup, u"app"}] = Group;
  Src->Data[{rbt_Icon, u"7"}] = Icon;
  auto* G = new TResIconGroup(Src, true);
  ASSERT_TRUE(G->OpenGroup(u"app"));
  TImage* I = G->GetImage(0);
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->Params.Size, (TSize{2, 2}));
  TDirectBitmap* B = GetDirectBitmap(I);
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->Row32(1)[0], (TFColorA{0, 2, 3, 200}));  // first stored row is the bottom one
  TRefObject::Free(I);
  TRefObject::Free(G);
}

}  // namespace
