/*
 * Maps files, folders and dialog types to icon ids and turns an id into an image the caller owns.
 * The free functions ask the current instance first for an id, then for the nearest stored image,
 * and resize it where an exact size is wanted. TDefIconUtils reads its images from a container
 * that it opens lazily and keeps. Two locks divide the work: one guards replacing the instance,
 * the other guards the container's stream. Failures come back as null or an empty id, which the
 * next step accepts and passes on.
 */
#include "toolkit/core/IconUtils.h"

#include <mutex>
#include <utility>

#include "base/StrUtils.h"
#include "files/FileUtils.h"
#include "files/Log.h"
#include "files/Stream.h"
#include "files/SystemFolders.h"
#include "files/resources/ResourceContainer.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "graphics/ops/BilinearResize.h"
#include "platform/forms/Screen.h"

String DEFICONSPATH;

namespace {

// Serialises making and replacing the instance.
std::mutex& InstanceLock() {
  static std::mutex M;
  return M;
}
// Serialises the container's opening and reads (one stream, one position).
std::mutex& SourceLock() {
  // One lock for all TDefIconUtils objects. It is separate from InstanceLock, so a slow read does
  // not hold up a change of instance.
  static std::mutex M;
  return M;
}
TIconUtils* Instance = nullptr;
// Never goes back to false; it keeps IconUtils from making a new default instance during shutdown.
bool Finalized = false;

// A new PF_BGRA8 copy of Image's full-size bitmap; nil without one.
TDirectBitmap* CopyToBGRA(TImage* Image) {
  // Image stays the caller's. The fixed format matters to the callers that walk the copy's rows as
  // four-byte TFColorA pixels.
  TBitmap* Src = Image ? Image->GetOriginalBitmap() : nullptr;
  if (!Src || Src->Width < 1 || Src->Height < 1) return nullptr;
  auto* B = new TDirectBitmap(Src->Width, Src->Height, PF_BGRA8);
  B->Assign(Src);
  return B;
}

String IconsContainerPath() {
  if (!DEFICONSPATH.empty()) return DEFICONSPATH;
  return AddPathDelimiter(GetBundleResourcesDir()) + u"Resources/icons.qzres";
}

}  // namespace

void SetDefIconsPath(const String& Path) { DEFICONSPATH = Path; }

double TIconImage::GetScale() const {
  // The width alone decides: a 32 pixel wide image to be drawn at 48 gives 1.5.
  if (Size.cx < 1 || !Image || Image->Width() < 1) return 1.0;
  return double(Size.cx) / double(Image->Width());
}

// ---------------------------------------------------------------- base mapping

String TIconUtils::GetDlgIconID(TDlgIconType) { return String(); }

// Goes through the virtual call, so a subclass that overrides just GetFileTypeIconID changes file
// icons too.
String TIconUtils::GetFileIconID(const String& FileName) { return GetFileTypeIconID(FileName); }

bool TIconUtils::GetFolderIconID(const String& Folder, String& IconID) {
  String Caption;
  return GetFolderIconIDEx(Folder, IconID, Caption);
}

bool TIconUtils::GetFolderIconIDEx(const String&, String& IconID, String& Caption) {
  IconID.clear();
  Caption.clear();
  return false;
}

String TIconUtils::GetFileTypeIconID(const String&) { return String(); }

TImage* TIconUtils::GetIcon(const String&, int32_t, int32_t) { return nullptr; }

// ---------------------------------------------------------------- default utilities

String TDefIconUtils::GetDlgIconID(TDlgIconType Typ) {
  switch (Typ) {
    case dit_None: break;
    case dit_Error: return u"dlg_error";
    case dit_Warning: return u"dlg_warning";
    case dit_Question: return u"dlg_question";
    case dit_Information: return u"dlg_information";
    case dit_File: return u"file";
    case dit_Folder: return u"folder";
  }
  // Reached for dit_None; GetIcon answers null for the empty id.
  return String();
}

String TDefIconUtils::GetFileIconID(const String& FileName) {
  // Asks the file system, so a path that does not exist counts as a file.
  return !FileName.empty() && FolderExists(FileName) ? u"folder" : u"file";
}

bool TDefIconUtils::GetFolderIconID(const String& Folder, String& IconID) {
  IconID = Folder.empty() || FolderExists(Folder) ? u"folder" : u"file";
  return true;
}

bool TDefIconUtils::GetFolderIconIDEx(const String& Folder, String& IconID, String&) {
  return GetFolderIconID(Folder, IconID);
}

String TDefIconUtils::GetFileTypeIconID(const String&) { return u"file"; }

void TDefIconUtils::Dispose() {
  TRefObject::Free(std::exchange(Source, nullptr));
  TIconUtils::Dispose();
}

// Call with SourceLock held: it changes Source and SourceTried without a lock of its own.
TQzResSource* TDefIconUtils::NeedSource() {
  if (SourceTried) return Source;
  // Set before the attempt, so each failure below is final and later calls return the null Source
  // at once.
  SourceTried = true;
  const String Path = IconsContainerPath();
  // Only an absolute path: a relative one would follow whatever folder the
  // program was started from.
  if (Path.empty() || Path[0] != u'/') {
    LogOut(u"Icons: the icon container path is not absolute; no icons: " + Path);
    return nullptr;
  }
  auto* Src = new TQzResSource();
  bool Ok = false;
  try {
    TStream* F = ReadFile ? ReadFile(Path) : nullptr;
    // A missing ReadFile hook, a null stream, a refused container and an exception all end in the
    // same cleanup below.
    Ok = F && Src->Open(F, true);
  } catch (const Exception&) {
    Ok = false;
  }
  if (!Ok) {
    Src->Free();
    LogOut(u"Icons: cannot open the icon container " + Path);
    return nullptr;
  }
  Source = Src;
  return Source;
}

TImage* TDefIconUtils::GetIcon(const String& IconID, int32_t Width, int32_t Height) {
  if (IconID.empty()) return nullptr;
  TImage* Image = nullptr;
  {
    // Held through opening, group lookup and image read, since they share one stream position.
    std::lock_guard<std::mutex> Guard(SourceLock());
    TQzResSource* Src = NeedSource();
    if (!Src) return nullptr;
    try {
      // Lives inside the try block, so the group is released while the lock is still held.
      TRef<TResIconGroup> G = TRef<TResIconGroup>::Adopt(new TResIconGroup(Src, false));
      if (G->OpenGroup(IconID)) Image = G->GetNearestImage(Width, Height);
    } catch (const Exception&) {
      Image = nullptr;
    }
  }
  // Recolouring works on this call's own image and so runs after the lock is released.
  if (Image && IconID == u"folder") SwapImageColors(Image);
  return Image;
}

// ---------------------------------------------------------------- instance

TIconUtils* IconUtils() {
  if (Instance) return Instance;
  std::lock_guard<std::mutex> Guard(InstanceLock());
  if (!Instance && !Finalized) Instance = new TDefIconUtils();
  return Instance;
}

void SetIconUtils(TIconUtils* Utils) {
  TIconUtils* Old;
  {
    std::lock_guard<std::mutex> Guard(InstanceLock());
    // Only the pointer swap is locked. The old instance is freed afterwards, so its destruction
    // may call IconUtils without locking the same mutex twice.
    Old = std::exchange(Instance, Utils);
  }
  TRefObject::Free(Old);
}

void ReleaseIconUtils() {
  {
    std::lock_guard<std::mutex> Guard(InstanceLock());
    // Set before the instance is removed; otherwise a call to IconUtils in between could make a
    // new one. The block ends first because SetIconUtils takes the same non-recursive lock.
    Finalized = true;
  }
  SetIconUtils(nullptr);
}

// ---------------------------------------------------------------- free functions

TImage* GetIconByIconID(const String& IconID, bool Resize, int32_t Width, int32_t Height) {
  if (IconID.empty()) return nullptr;
  if (Width < 1) {
    TScreen* S = Screen();
    const int32_t PPI = S ? S->GetPPI().cx : DEFAULTPPI.cx;
    // Multiplies before dividing: at 120 pixels per inch 32 * 120 / 96 gives 40, while 120 / 96
    // first would round down to 1 and give 32.
    Width = DEFICONSIZE * PPI / 96;
  }
  if (Height < 1) Height = Width;
  TIconUtils* U = IconUtils();
  TImage* Image = U ? U->GetIcon(IconID, Width, Height) : nullptr;
  if (!Resize || !Image || (Image->Width() == Width && Image->Height() == Height)) return Image;
  // The pixels are copied before Image is freed, because the source bitmap belongs to it.
  TDirectBitmap* Src = CopyToBGRA(Image);
  FreeImage(Image);
  if (!Src) return nullptr;
  // Releases the copy on each return below; Dst has no such holder and is freed by hand on
  // failure.
  TRef<TDirectBitmap> SrcRef = TRef<TDirectBitmap>::Adopt(Src);
  auto* Dst = new TDirectBitmap(Width, Height, Src->PixelFormat);
  if (!BilinearResizeAuto(Dst, Src) || !ALLOCIMAGEFROMBITMAP) {
    Dst->Free();
    return nullptr;
  }
  return ALLOCIMAGEFROMBITMAP(Dst, true, String());
}

TIconImage IconImage(TImage* Image, int32_t Width, int32_t Height) {
  TIconImage R;
  R.Image = Image;
  // Each side falls back separately: a 48 x 48 image with Width 32 and Height 0 gets the size 32 x
  // 48.
  if (Image) R.Size = {Width < 1 ? Image->Width() : Width, Height < 1 ? Image->Height() : Height};
  return R;
}

TIconImage GetIconImage(const String& IconID, int32_t Width, int32_t Height) {
  return IconImage(GetIconByIconID(IconID, false, Width, Height), Width, Height);
}

TImage* GetFileIcon(const String& FileName, int32_t Width, int32_t Height) {
  // Tested here because GetIconByIconID would read a size below 1 as a request for the default
  // size.
  if (Width < 1 || Height < 1) return nullptr;
  TImage* R = GetIconByIconID(GetFileIconID(FileName), true, Width, Height);
  if (!R) R = GetIconByIconID(GetTypeIconID(FileName), true, Width, Height);
  return R;
}

TImage* GetFolderIcon(const String& Folder, int32_t Width, int32_t Height) {
  if (Width < 1 || Height < 1) return nullptr;
  String ID;
  (void)GetFolderIconID(Folder, ID);
  return GetIconByIconID(ID, true, Width, Height);
}

String GetTypeIconID(const String& FileName) {
  TIconUtils* U = IconUtils();
  return U ? U->GetFileTypeIconID(FileName) : String();
}

String GetFileIconID(const String& FileName) {
  TIconUtils* U = IconUtils();
  return U ? U->GetFileIconID(FileName) : String();
}

bool GetFolderIconID(const String& Folder, String& IconID) {
  TIconUtils* U = IconUtils();
  if (U) return U->GetFolderIconID(Folder, IconID);
  IconID.clear();
  return false;
}

bool GetFolderIconEx(const String& Folder, String& IconID, String& Caption) {
  TIconUtils* U = IconUtils();
  if (U) return U->GetFolderIconIDEx(Folder, IconID, Caption);
  IconID.clear();
  return false;
}

bool GetFolderCaption(const String& Folder, String& Caption) {
  String ID;
  // Cleared first, since TDefIconUtils and the path without an instance leave Caption untouched,
  // and old text would pass for a found caption.
  Caption.clear();
  (void)GetFolderIconEx(Folder, ID, Caption);
  if (!Caption.empty()) return true;
  // Trailing slashes would leave an empty last component: "/home/docs/" becomes "/home/docs" and
  // yields "docs". The size test keeps the root "/" whole.
  String F = Folder;
  while (F.size() > 1 && F.back() == u'/') F.pop_back();
  Caption = ExtractFileName(F);
  return false;
}

void SwapImageColors(TImage*& Image) {
  if (!Image) return;
  TDirectBitmap* B = CopyToBGRA(Image);
  FreeImage(Image);
  if (!B) return;
  for (int32_t Y = 0; Y < B->Height; ++Y) {
    TFColorA* P = B->Row32(Y);
    for (int32_t X = 0; X < B->Width; ++X, ++P) {
      // Worked pixel: B 255, G 128, R 0 with alpha 255 becomes B 0, G 128, R 255 by the swap, then
      // B 0, G 100, R 199 by the scaling. With alpha 0 just the swap happens.
      std::swap(P->B, P->R);
      if (P->A > 0) {
        P->B = uint8_t(P->B * 200 / 256);
        P->G = uint8_t(P->G * 200 / 256);
        P->R = uint8_t(P->R * 200 / 256);
      }
    }
  }
  if (!ALLOCIMAGEFROMBITMAP) {
    B->Free();
    return;
  }
  Image = ALLOCIMAGEFROMBITMAP(B, true, String());
}

TImage* InvertIconImage(TImage* Image) {
  TBitmap* Src = Image ? Image->GetOriginalBitmap() : nullptr;
  // Without a bitmap the caller gets its own image back, still unreleased.
  if (!Src) return Image;
  auto* B = new TDirectBitmap(Src->Width, Src->Height, PF_BGRA8);
  B->Assign(Src);
  for (int32_t Y = 0; Y < B->Height; ++Y) {
    TFColorA* P = B->Row32(Y);
    for (int32_t X = 0; X < B->Width; ++X) P[X] = InvertFColorA(P[X]);
  }
  // Freed only after Assign has read Src, which belongs to Image.
  FreeImage(Image);
  return ALLOCIMAGEFROMBITMAP(B, true, String());
}
