/*
 * Supplies preview pictures for audio files: a music icon with the file's extension written near
 * its lower edge. GetAudioPreviewImage appends a special extension to the name, which leads the
 * image registry to LoadAudioPreview, so InstallAudioPreviews has to run first. The loader hands
 * out one shared store per extension, found through the locked cache. The store draws its picture
 * when GetOriginal is asked for level 0, and clears its cache slot when it is disposed.
 */
#include "slideshow/imagery/AudioPreview.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "base/StringList.h"
#include "base/SysString.h"
#include "files/FileUtils.h"
#include "files/MemoryStream.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"
#include "graphics/vectortext/VectorText.h"
#include "slideshow/imagery/MusicIconRes.h"
#include "slideshow/imagery/TextProducer.h"
#include "slideshow/imagery/VectorTextProducer.h"

namespace {

constexpr int32_t MusicIconSide = 256;
constexpr double LabelHeight = 50;
constexpr int32_t LabelBottomMargin = 21;
constexpr TFColorA LabelColor{98, 98, 98, 255};
// The same grey as the label at alpha 0, so mixing the two changes only the alpha.
constexpr TFColorA LabelBackground{98, 98, 98, 0};

class TMusIcoStore;

// Live stores by upper-case extension: an extension keeps its slot for the
// life of the process; a store clears its slot when it goes.
struct TMusIcoCache {
  // Guards both the map and the vector, which must agree: each value in Slots is an index into
  // Stores.
  std::mutex Lock;
  std::map<String, size_t> Slots;
  std::vector<TMusIcoStore*> Stores;  // not owned
};

TMusIcoCache& MusIcoCache() {
  // Never deleted, so a store disposed during program exit still finds a valid cache.
  static TMusIcoCache* C = new TMusIcoCache;
  return *C;
}

class TMusIcoStore : public TSysBitmapStore {
public:
  TMusIcoStore(const String& FN, size_t ASlot, const TLoadFilter& AFilter)
      : TSysBitmapStore(FN, {MusicIconSide, MusicIconSide}, PF_BGRA8, AFilter), Slot(ASlot) {}
  size_t Slot;

protected:
  TMipLevelResult GetOriginal(int32_t Level) override;
  void Dispose() override {
    {
      TMusIcoCache& C = MusIcoCache();
      std::lock_guard<std::mutex> G(C.Lock);
      // The slot is cleared only if it still names this store, so an entry for another one is left
      // alone. The lock is released before the base class does its own disposal.
      if (Slot < C.Stores.size() && C.Stores[Slot] == this) C.Stores[Slot] = nullptr;
    }
    TSysBitmapStore::Dispose();
  }
};

// The extension in capitals, rendered 50 pixels high in bold "Arial"; nil
// without a text producer or without ink.
TImage* RenderLabel(const String& Label) {
  if (!ALLOCTEXTPRODUCER) return nullptr;
  TRef<TTextProducer> Producer = TRef<TTextProducer>::Adopt(ALLOCTEXTPRODUCER());
  if (!Producer) return nullptr;
  TFontParams Font = DefFontParams();
  Font.Name = u"Arial";
  Font.Size = 72;
  Font.Style = FontStyleBit(fs_Bold);
  TRef<TStringList> Lines = MakeRef<TStringList>();
  Lines->Add(Label);
  TVectorText* Text = AllocVectorText(Font, Lines.Get());
  if (!Text) return nullptr;
  Producer->SetText(Text, true);
  // Measured at scale 1 to find the factor that makes the text 50 high: a height of 80 gives
  // 0.625. The test below also stops a division by zero.
  const TFloatSize S = Text->GetBmpSize(1.0, 0);
  if (!(S.cy > 0)) return nullptr;
  return Producer->GetBitmapEx(LabelColor, LabelBackground, false, false, u"audio preview label",
                               LabelHeight / S.cy, TFloatPoint{0, 0});
}

// Draws on a copy of the icon. Without an extension or a rendered label the plain icon is
// returned, while a missing icon gives an empty result.
TMipLevelResult TMusIcoStore::GetOriginal(int32_t Level) {
  if (Level != 0) return {};
  TRef<TImage> Icon = TRef<TImage>::Adopt(LoadImageFromStrRes(std::string(MUSICO_PNG), u".png"));
  TBitmap* IconBitmap = Icon ? Icon->GetOriginalBitmap() : nullptr;
  if (!IconBitmap) return {};
  TSysBitmap* D = AllocSysBitmap(IconBitmap->Width, IconBitmap->Height, PF_BGRA8);
  if (!D) return {};
  D->Assign(IconBitmap);
  // The label depends on the extension alone, as the store is shared by all files that have it.
  String Label = WideUpperCase(ExtractFileExt(Params.FileName));
  if (!Label.empty() && Label[0] == u'.') Label.erase(0, 1);
  TRef<TImage> Text = TRef<TImage>::Adopt(Label.empty() ? nullptr : RenderLabel(Label));
  if (TBitmap* L = Text ? Text->GetOriginalBitmap() : nullptr) {
    // The label is centred: 100 wide on a 256 wide icon starts at 78. A label wider than the icon
    // starts at 0 and is cut on the right by W.
    const int32_t X0 = std::max(0, (D->Width - L->Width) / 2);
    const int32_t Y0 = std::max(0, D->Height - L->Height - LabelBottomMargin);
    const int32_t W = std::min(D->Width - X0, L->Width), H = std::min(D->Height - Y0, L->Height);
    std::vector<TFColorA> Row(size_t(std::max(W, 0)));
    for (int32_t Y = 0; Y < H; ++Y) {
      L->GetPixels32(Row, 0, 0, Y, W);
      TFColorA* Dst = D->Pixels32(Y0 + Y) + X0;
      for (int32_t X = 0; X < W; ++X) DrawFColorAToFColorA(Dst[X], Row[size_t(X)]);
    }
  }
  return {D, true, 0};
}

TBitmapStore* LoadAudioPreview(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter) {
  String Name = FN;
  String Key = WideUpperCase(ExtractFileExt(Name));
  if (Key == u".AUDIOPREVIEW") {
    // For song.mp3.audiopreview this leaves song.mp3 and the key .MP3, so the name finds the same
    // slot as a plain MP3 file.
    Name = Name.substr(0, Name.size() - Key.size());
    Key = WideUpperCase(ExtractFileExt(Name));
  }
  TMusIcoStore* Store = nullptr;
  {
    TMusIcoCache& C = MusIcoCache();
    std::lock_guard<std::mutex> G(C.Lock);
    auto It = C.Slots.find(Key);
    size_t Slot;
    if (It != C.Slots.end()) {
      Slot = It->second;
    } else {
      // A new extension gets the next free index. Slots are not removed, so indexes held by stores
      // stay valid as the vector grows.
      Slot = C.Stores.size();
      C.Stores.push_back(nullptr);
      C.Slots.emplace(Key, Slot);
    }
    Store = C.Stores[Slot];
    if (!Store) {
      Store = new TMusIcoStore(Name, Slot, AFilter);
      C.Stores[Slot] = Store;
    } else {
      // A live store is shared as it is, with the name and filter of the call that made it; the
      // caller gets a reference of its own.
      TRefObject::AddRef(Store);
    }
  }
  if (TakeOwnership) TRefObject::Free(Src);
  return Store;
}

}  // namespace

TImage* GetAudioPreviewImage(const String& FileName) {
  // The loader never reads the stream; the registry wants one.
  TRef<TMemoryStream> Empty = MakeRef<TMemoryStream>();
  return LoadImage(Empty.Get(), FileName + u".audiopreview");
}

void InstallAudioPreviews() {
  // Repeated or simultaneous calls register the loader only once.
  static std::once_flag Once;
  std::call_once(Once, [] {
    RegisterImageLoader(&LoadAudioPreview, {u"mp3", u"wma", u"ogg", u"wav", u"m4a", u"flac", u".audiopreview"});
  });
}
