#include "slideshow/files/FileAccessor.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <utility>

#include "base/HashList.h"
#include "base/StrUtils.h"
#include "base/Threads.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/Log.h"
#include "files/StreamAdapters.h"
#include "files/virtual/PathModifiers.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/formats/PictureLimits.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"

// One loaded picture per file and source. The handle list of a name lives in
// the cache while handles exist; each handle has its own lock so a second
// caller waits for the first load instead of loading again.
class TImageHandle : public TRefObject {
public:
  TSafeCriticalSection* Lock = new TSafeCriticalSection;
  String Key;
  TBitmapStore* Store = nullptr;  // one reference
  bool Loaded = false;
  int32_t SourceID = 0;

protected:
  void Dispose() override;
};

TFileAccessor* RealFileAccessor = nullptr;

namespace {

constexpr int32_t ImageCacheBuckets = 9997;
constexpr int32_t PlaceholderWidth = 320;
constexpr int32_t PlaceholderHeight = 180;
// The most of a file's name a placeholder shows (its start and its end).
constexpr size_t PlaceholderNameChars = 100;

struct TAccessorImageCache {
  TSafeCriticalSection* Lock;
  THashList* Handles;
  int32_t LiveHandles = 0;
  int32_t NextSourceID = 0;
  TAccessorImageCache()
      : Lock(static_cast<TSafeCriticalSection*>(KeepForProcessLife(new TSafeCriticalSection))),
        Handles(static_cast<THashList*>(KeepForProcessLife(new THashList(ImageCacheBuckets)))) {}
};

TAccessorImageCache& Cache() {
  static TAccessorImageCache C;
  return C;
}

// Called under the cache lock: the key's handle of SourceID with one more
// reference, or a new one.
TImageHandle* AcquireHandleLocked(const String& Key, int32_t SourceID) {
  TAccessorImageCache& C = Cache();
  bool Created = false;
  TKeyItem* Item = C.Handles->GetKeyItemEx(Key, Created);
  if (Created) KeepForProcessLife(Item->GetHashItem());
  for (int32_t I = 0; I < Item->GetCount(); ++I) {
    auto* H = static_cast<TImageHandle*>(Item->GetItems(I));
    if (H && H->SourceID == SourceID) {
      H->_AddRef();
      return H;
    }
  }
  auto* H = new TImageHandle;
  H->Key = Key;
  H->SourceID = SourceID;
  Item->Add(H);
  ++C.LiveHandles;
  return H;
}

void ReleaseHandle(TImageHandle* H) {
  if (!H) return;
  std::lock_guard<TSafeCriticalSection> G(*Cache().Lock);
  H->Free();
}

}  // namespace

// Runs under the cache lock (every release of a handle takes it).
void TImageHandle::Dispose() {
  TAccessorImageCache& C = Cache();
  TKeyItem* Item = nullptr;
  if (C.Handles->GetExistingKeyItem(Key, Item)) {
    Item->Remove(this);
    if (Item->GetCount() == 0) C.Handles->DeleteKey(Key);
  }
  --C.LiveHandles;
  TRefObject::Free(std::exchange(Store, nullptr));
  TRefObject::Free(std::exchange(Lock, nullptr));
  TRefObject::Dispose();
}

int32_t ImageCacheHandleCount() {
  std::lock_guard<TSafeCriticalSection> G(*Cache().Lock);
  return Cache().LiveHandles;
}

// ---- Streams and sources ------------------------------------------------------------

int32_t TFileStreamEx::Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) {
  try {
    return TFileStream::Read(Buffer, Offset, Count);
  } catch (const Exception&) {
    return 0;
  }
}

void TCallbackHandle::Dispose() {
  if (Owner) {
    auto& L = Owner->Callbacks;
    L.erase(std::remove(L.begin(), L.end(), this), L.end());
    Owner = nullptr;
  }
  TRefObject::Dispose();
}

TFileSource::TFileSource() : Lock(new TSafeCriticalSection) {
  std::lock_guard<TSafeCriticalSection> G(*Cache().Lock);
  SourceID = ++Cache().NextSourceID;
}

void TFileSource::Dispose() {
  for (TCallbackHandle* H : Callbacks) H->Owner = nullptr;
  Callbacks.clear();
  TRefObject::Free(std::exchange(Lock, nullptr));
  TRefObject::Dispose();
}

TStream* TFileSource::GetStream(const String& Name) {
  TStream* S;
  {
    std::lock_guard<TSafeCriticalSection> G(*Lock);
    S = GetStreamInt(Name);
  }
  if (!S) return nullptr;
  try {
    auto* P = new TPartialStream(S, 0, S->GetSize(), true);
    P->SetProgressCallback([](TStream* Sender) { if (LoadCallBack) LoadCallBack(Sender); }, 32768);
    return P;
  } catch (const Exception&) {
    TRefObject::Free(S);
    return nullptr;
  }
}

TCallbackHandle* TFileSource::RegisterLoadCallback(const TLoadCallback& Callback) {
  auto* H = new TCallbackHandle;
  H->Owner = this;
  H->Callback = Callback;
  Callbacks.push_back(H);
  return H;
}

TImage* TFileSource::LoadCallbacks(const String& Name) {
  for (TCallbackHandle* H : std::vector<TCallbackHandle*>(Callbacks))
    if (H->Callback)
      if (TImage* Img = H->Callback(this, Name)) return Img;
  return nullptr;
}

TStream* TRealFileSource::GetStreamInt(const String& Name) {
  try {
    std::size_t Bar = Name.find(u'|');
    if (Bar != String::npos) return GetStreamInt(Name.substr(0, Bar));
    String Path = FilePathModifier(Name);
    if (!FileExists(Path)) return nullptr;
    return new TFileStreamEx(Path, am_Read, dm_DenyNone, om_OpenExisting);
  } catch (const Exception&) {
    return nullptr;
  }
}

// ---- The accessor ---------------------------------------------------------------------

TFileAccessor::TFileAccessor(TFileSource* ASource) : Source(ASource) { TRefObject::AddRef(Source); }

void TFileAccessor::Dispose() {
  TRefObject::Free(std::exchange(Source, nullptr));
  TRefObject::Dispose();
}

TFileAccessor* TFileAccessor::Duplicate() {
  auto* A = new TFileAccessor(Source);
  A->BaseFolder = BaseFolder;
  return A;
}

TStream* TFileAccessor::GetStream(const String& Name) {
  TStream* S = Source ? Source->GetStream(Name) : nullptr;
  if (S && OnModifyStream) OnModifyStream(Name, S);
  if (!S && OnGetStream) S = OnGetStream(Name);
  return S;
}

bool TFileAccessor::FindDirectFile(String& Name) {
  if (FileExists(Name)) return true;
  String Expanded = FilePathModifier(Name);
  if (FileExists(Expanded)) {
    Name = Expanded;
    return true;
  }
  if (!BaseFolder.empty()) {
    // Project paths may come from another system with '\' delimiters.
    String Bare = Name.substr(Name.find_last_of(u"/\\") == String::npos ? 0 : Name.find_last_of(u"/\\") + 1);
    String InBase = SmartConcatPath(BaseFolder, Bare);
    if (!Bare.empty() && FileExists(InBase)) {
      Name = InBase;
      return true;
    }
  }
  return false;
}

TStream* TFileAccessor::GetStreamDirect(const String& Name) {
  String Found = Name;
  if (!FindDirectFile(Found)) return nullptr;
  try {
    return new TFileStream(Found, am_Read, dm_DenyNone, om_OpenExisting);
  } catch (const Exception&) {
    return nullptr;
  }
}

bool TFileAccessor::DoStoreProgress(float) {
  if (LoadCallBack) LoadCallBack(this);
  return true;
}

TImage* TFileAccessor::GetImage(const String& Name) {
  // Names are case-sensitive here: the cache key is the exact resolved path.
  String Key = FilePathModifier(Name);
  TImageHandle* H;
  {
    std::lock_guard<TSafeCriticalSection> G(*Cache().Lock);
    H = AcquireHandleLocked(Key, Source ? Source->GetSourceID() : 0);
  }
  {
    std::lock_guard<TSafeCriticalSection> G(*H->Lock);
    if (!H->Loaded) {
      TBitmapStore* Store = nullptr;
      bool StreamFound = false, Generated = false;
      String Reason;
      if (TImage* Img = Source ? Source->LoadCallbacks(Name) : nullptr) {
        Store = Img->Store;
        TRefObject::AddRef(Store);
        TRefObject::Free(Img);
      } else if (Source && Source->IsGeneratedName && Source->IsGeneratedName(Name)) {
        // Not made now: nothing is cached, the next request asks again.
        Generated = true;
      } else if (TStream* S = GetStream(Name)) {
        StreamFound = true;
        // A damaged picture is the placeholder: the show goes on without it.
        try {
          RefusedPictureSize = {};
          RefusedPictureReason.clear();
          Store = LoadStore(S, Name, true, Source ? Source->LoadFilter : TLoadFilter());
          // A reader that knew the picture says why it refused it, or at
          // least the size it could not take.
          if (!Store && !RefusedPictureReason.empty())
            Reason = UTF8ToWideString(RefusedPictureReason);
          else if (!Store && (RefusedPictureSize.W || RefusedPictureSize.H))
            Reason = u"the picture is " + Int64ToStr(RefusedPictureSize.W) + u" x " +
                     Int64ToStr(RefusedPictureSize.H) + u" pixels, beyond the picture limits (" +
                     Int64ToStr(MaxPictureSide) + u" a side, " + Int64ToStr(MAX_IMAGE_PIXELS) + u" pixels in all)";
          else if (!Store)
            Reason = u"no picture reader knows its contents";
        } catch (const Exception& E) {
          Reason = u"it cannot be decoded: " + E.Message();
        } catch (const std::exception& E) {
          Reason = u"it cannot be decoded: " + UTF8ToWideString(E.what());
        }
      }
      // A picture that is not there is why the output differs from the
      // project: the user is told, not only the log.
      if (!Store && !Generated && !StreamFound)
        UserNotice(Name + u": a picture of the project is missing: a grey placeholder shows in its place");
      else if (!Store && !Generated)
        UserNotice(Name + u": a picture of the project cannot be read (" + Reason +
                   u"): a grey placeholder shows in its place");
      if (!Store && !Generated) {
        TImage* Err = MakeErrorBitmap(Name, StreamFound, false, Reason);
        if (Err) {
          Store = Err->Store;
          TRefObject::AddRef(Store);
          TRefObject::Free(Err);
        }
      }
      // The store outlives any accessor that loaded it: its progress goes
      // to the process-wide load callback with the store as sender.
      if (Store)
        Store->OnProgress = [Store](float) {
          if (LoadCallBack) LoadCallBack(Store);
          return true;
        };
      H->Store = Store;
      H->Loaded = !Generated;
    }
  }
  TImage* Result = H->Store ? new TAccessorImage(H) : nullptr;
  ReleaseHandle(H);
  return Result;
}

TAccessorImage::TAccessorImage(TImageHandle* AHandle) : TImage(AHandle->Store), Handle(AHandle) {
  Handle->_AddRef();
}

TImage* TAccessorImage::Duplicate() { return new TAccessorImage(Handle); }

void TAccessorImage::Dispose() {
  TImage::Dispose();
  ReleaseHandle(std::exchange(Handle, nullptr));
}

void InitRealFileAccessor() {
  if (!RealFileAccessor) RealFileAccessor = static_cast<TFileAccessor*>(KeepForProcessLife(AllocRealFileAccessor()));
}

TFileAccessor* AllocRealFileAccessor() {
  auto* Src = new TRealFileSource;
  auto* A = new TFileAccessor(Src);
  Src->Free();
  if (RealFileAccessor) {
    A->BaseFolder = RealFileAccessor->BaseFolder;
    // Real files load as the process-wide accessor loads them (turned by
    // their orientation once the rotations are installed).
    Src->LoadFilter = RealFileAccessor->GetSource()->LoadFilter;
  }
  return A;
}

// ---- Placeholders ----------------------------------------------------------------------

std::vector<String> ErrorBitmapLines(const String& FileName, bool LoadError, bool IsVideo) {
  const char16_t* First = IsVideo ? (LoadError ? u"Video load error:" : u"Video not found")
                                  : (LoadError ? u"Image load error:" : u"Image not found");
  std::size_t Slash = FileName.find_last_of(u"/\\");
  // Cut in its middle as the log cuts a long line, and with its control
  // characters escaped: a name of megabytes costs no more to lay out and
  // draw than a short one.
  const String Shown = ShortenMiddle(EscapeControlChars(Slash == String::npos ? FileName : FileName.substr(Slash + 1)),
                                     PlaceholderNameChars);
  return {u" " + String(First) + u" ", u" " + Shown + u" "};
}

TPlaceholderTextFunc PLACEHOLDERTEXT = nullptr;

namespace {

std::atomic<int64_t> PlaceholderNamePixels{0};

// The pixels of one placeholder drawn with its name, taken from the budget
// while its picture lives: a tag of its store.
class TPlaceholderCharge : public TRefObject {
public:
  TPlaceholderCharge(TBitmapStore* Store, int64_t APixels) : Pixels(APixels) {
    PlaceholderNamePixels.fetch_add(Pixels, std::memory_order_relaxed);
    Store->AddTag(this);  // the store's list takes the reference
  }

protected:
  void Dispose() override {
    PlaceholderNamePixels.fetch_sub(std::exchange(Pixels, 0), std::memory_order_relaxed);
    TRefObject::Dispose();
  }

private:
  int64_t Pixels;
};

// One picture per kind (missing or unreadable, picture or video) showing
// only its first line, made when first needed and kept for the process
// (its pixels copied into a bitmap of its own, so that all it holds is kept
// with it); nil when the text drawer gives none.
TImage* SharedPlaceholder(bool LoadError, bool IsVideo, const String& FirstLine, const TFColorA& Ink,
                          const TFColorA& Back) {
  static std::mutex Lock;
  static TBitmapStore* Stores[4] = {};
  const int Kind = (IsVideo ? 2 : 0) + (LoadError ? 1 : 0);
  std::lock_guard<std::mutex> G(Lock);
  if (!Stores[Kind]) {
    TImage* Made = PLACEHOLDERTEXT({FirstLine}, Ink, Back);
    TBitmap* Drawn = Made ? Made->GetOriginalBitmap() : nullptr;
    TSysBitmap* Copy = nullptr;
    if (Drawn) {
      auto* Pixels = new TDirectBitmap(Drawn->Width, Drawn->Height, PF_BGRA8);
      KeepForProcessLife(Pixels);
      Copy = new TSysDirectWrapper(Pixels, true);
      Copy->Assign(Drawn);
      KeepForProcessLife(Copy);
      Stores[Kind] = new TWrapperBitmapStore(String(), Copy, true, nullptr);
      KeepForProcessLife(Stores[Kind]);
    }
    TRefObject::Free(Made);
    if (!Stores[Kind]) return nullptr;
  }
  return new TImage(Stores[Kind]);
}

}  // namespace

TImage* CreateErrorBitmap(const String& FileName, bool LoadError, bool IsVideo) {
  return MakeErrorBitmap(FileName, LoadError, IsVideo, String());
}

TImage* MakeErrorBitmap(const String& FileName, bool LoadError, bool IsVideo, const String& Reason) {
  std::vector<String> Lines = ErrorBitmapLines(FileName, LoadError, IsVideo);
  if (Reason.empty()) {
    LogOut(Lines[0] + Lines[1]);
  } else {
    // Once per file and process: every slide and every render slot showing
    // the picture asks for it again.
    static std::mutex Lock;
    static std::set<String> Told;
    std::lock_guard<std::mutex> G(Lock);
    if (Told.insert(FileName).second) LogOut(Lines[0] + Lines[1] + u"(" + FileName + u"): " + Reason);
  }
  TFColorA Back;
  Back.B = Back.G = Back.R = 100;
  Back.A = 255;
  TFColorA Ink;
  Ink.B = Ink.G = Ink.R = 230;
  Ink.A = 255;
  // The name is drawn while the named placeholders alive are few; past
  // their budget each missing file shows its kind's one shared picture (the
  // log and the console name it).
  if (PLACEHOLDERTEXT && PlaceholderNamePixels.load(std::memory_order_relaxed) < PlaceholderNamePixelBudget)
    if (TImage* Text = PLACEHOLDERTEXT(Lines, Ink, Back)) {
      if (Text->Store) new TPlaceholderCharge(Text->Store, int64_t(Text->Width()) * Text->Height());
      return Text;
    }
  if (PLACEHOLDERTEXT)
    if (TImage* Shared = SharedPlaceholder(LoadError, IsVideo, Lines[0], Ink, Back)) return Shared;
  auto* B = new TDirectBitmap(PlaceholderWidth, PlaceholderHeight, PF_BGRA8);
  B->FillRect(TRect{0, 0, PlaceholderWidth, PlaceholderHeight}, Back);
  return AllocImageWrapper(B, true, FileName);
}

int64_t PlaceholderNamePixelsInUse() { return PlaceholderNamePixels.load(std::memory_order_relaxed); }
