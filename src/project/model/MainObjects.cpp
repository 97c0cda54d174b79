/*
 * Finds and numbers a slide's main objects, the images and videos that carry an integer
 * "ImageIndex". The query functions share CollectMainObjects, which returns the objects in walk
 * order and lowers Min to the smallest index; they then filter that list. CorrectImgIdxOnPaste
 * instead fills two TIniObjStore tables, one for the pasted objects and one for the target, and
 * renumbers the pasted ones against the target. RecScanForMainImage does its own walk and reports
 * objects to a handler.
 */
#include "project/model/MainObjects.h"

#include <algorithm>
#include <vector>

#include "base/BasicTypes.h"
#include "base/IntHashList.h"
#include "ini/IniFile.h"
#include "project/format/IniQueries.h"
#include "project/format/ValueCodecs.h"
#include "project/model/MediaQueries.h"

namespace {

// Clip stays null for images and for videos whose clip is not found; FileName then comes from the
// object itself.
struct TIniObjectWrapper {
  TIniObject* Object = nullptr;
  TIniObject* Clip = nullptr;
  String FileName;
  int32_t Index = 0;
};

// The "ImageIndex" when it holds an integer.
bool ReadImageIndex(TIniList* Object, int32_t& Index) {
  TIniItem* I = Object->FindIdent(u"ImageIndex");
  return I && TryReadInt32(I->Data, Index);
}

bool IsPictureOrVideo(const TIniItem* O) { return IsIniObjectType(O, u"Image") || IsIniObjectType(O, u"Video"); }

// Min is only ever lowered, so callers must set it to NoMainObjIndex first. Callers that need just
// the indexes pass no Clips and ignore FileName.
std::vector<TIniObjectWrapper> CollectMainObjects(TIniList* List, TIniList* Clips, int32_t& Min) {
  std::vector<TIniObjectWrapper> Found;
  WalkIniObjects(List, true, [&](TIniObject* O) {
    TIniObjectWrapper W;
    if (!IsPictureOrVideo(O) || !ReadImageIndex(O, W.Index)) return false;
    W.Object = O;
    if (IsIniObjectType(O, u"Image")) {
      W.FileName = O->GetString(u"ImageName", String());
    } else {
      const String ClipGUID = O->GetString(u"ClipGUID", String());
      W.Clip = ClipGUID.empty() ? nullptr : FindVideoClipByGUID(Clips, ClipGUID);
      W.FileName = (W.Clip ? static_cast<TIniList*>(W.Clip) : O)->GetString(u"FileName", String());
    }
    Min = std::min(Min, W.Index);
    Found.push_back(W);
    return false;
  });
  return Found;
}

}  // namespace

TIniObject* FindMainObjectsWithIndex(TIniList* List, const TMainObjReplaceCallback& Callback, int32_t Index) {
  if (!List) return nullptr;
  int32_t Min = NoMainObjIndex;
  const std::vector<TIniObjectWrapper> Found = CollectMainObjects(List, nullptr, Min);
  // A negative Index asks for the objects with the smallest index present.
  if (Index < 0) Index = Min;
  TIniObject* Result = nullptr;
  // The list is complete before the first callback, so a callback may edit the tree without
  // upsetting the walk, but objects still to come must stay alive. With a callback the result is
  // null; without one, the last match is returned.
  for (const TIniObjectWrapper& W : Found) {
    if (W.Index != Index) continue;
    if (Callback)
      Callback(W.Object);
    else
      Result = W.Object;
  }
  return Result;
}

int32_t GetMinObjIndex(TIniList* List) {
  int32_t Min = NoMainObjIndex;
  CollectMainObjects(List, nullptr, Min);
  return Min;
}

int32_t GetMinUnusedMainObjIndex(TIniList* List) {
  if (!List) return 1;
  int32_t Min = NoMainObjIndex;
  const std::vector<TIniObjectWrapper> Found = CollectMainObjects(List, nullptr, Min);
  std::vector<int32_t> Used;
  for (const TIniObjectWrapper& W : Found) Used.push_back(W.Index);
  std::sort(Used.begin(), Used.end());
  int32_t N = 1;
  // Sorted indexes 1, 1, 2, 3, 5 move N to 2, leave it at the repeated 1, then move it to 3 and 4;
  // 5 does not match, so 4 is returned. Values below 1 match nothing and are ignored.
  for (const int32_t I : Used)
    if (I == N) ++N;
  return N;
}

String GetFNOfObjectWithMinIndex(TIniList* List, TIniList* Clips) {
  int32_t Min = NoMainObjIndex;
  String FN;
  // The range is built once before the loop body runs, so Min is already final at the first
  // comparison. If several objects share it, the last one's file is returned.
  for (const TIniObjectWrapper& W : CollectMainObjects(List, Clips, Min))
    if (W.Index == Min) FN = W.FileName;
  return FN;
}

bool GetMainVideoParams(TIniList* List, TIniList* Clips, TVideoIniParams& Params) {
  int32_t Min = NoMainObjIndex;
  for (const TIniObjectWrapper& W : CollectMainObjects(List, Clips, Min)) {
    // The smallest index is taken over images and videos together. With an image at 1 and a video
    // at 2 there is no main video, and the function returns false with Params untouched.
    if (W.Index != Min || !IsIniObjectType(W.Object, u"Video")) continue;
    TIniList* Source = W.Clip ? static_cast<TIniList*>(W.Clip) : W.Object;
    Params.FileName = Source->GetString(u"FileName", String());
    Params.StartVideoTime = TIniItem::ToInt(Source->FindIdent(u"StartVideoTime"), 0);
    Params.Duration = TIniItem::ToInt(Source->FindIdent(u"Duration"), 0);
    Params.FPSMultiplier = TIniItem::ToFloat(Source->FindIdent(u"FPSMultiplier"), 1.0);
    Params.StartKivTime = TIniItem::ToInt(Source->FindIdent(u"StartKivTime"), 0);
    Params.Mute = TIniItem::ToBool(Source->FindIdent(u"Mute"), false);
    Params.FromClip = W.Clip != nullptr;
    return true;
  }
  return false;
}

void SetMainVideoParams(TIniList* List, TIniList* Clips, const TVideoIniParams& Params) {
  int32_t Min = NoMainObjIndex;
  for (const TIniObjectWrapper& W : CollectMainObjects(List, Clips, Min)) {
    // Unlike GetMainVideoParams, which stops at the first match, this writes to all videos with
    // the smallest index. Whether the clip or the video is written is decided anew here;
    // Params.FromClip is not consulted.
    if (W.Index != Min || !IsIniObjectType(W.Object, u"Video")) continue;
    TIniList* Target = W.Clip ? static_cast<TIniList*>(W.Clip) : W.Object;
    Target->SetString(u"FileName", Params.FileName);
    Target->SetString(u"StartVideoTime", IntToStr(Params.StartVideoTime));
    Target->SetString(u"Duration", IntToStr(Params.Duration));
    Target->SetString(u"FPSMultiplier", Float2Str_(Params.FPSMultiplier));
    Target->SetString(u"StartKivTime", IntToStr(Params.StartKivTime));
    Target->SetString(u"Mute", Bool2Str_(Params.Mute));
  }
}

namespace {

struct TIniObjItem {
  TIniObject* Object = nullptr;
  String FileName;
  int32_t Index = 0;
};

// Main objects by "index|file", by index and by file (the first entry of
// each key wins).
struct TIniObjStore {
  // The hash lists hold positions in this vector, so entries may be appended but not removed or
  // reordered.
  std::vector<TIniObjItem> Items;
  TIntHashList ByIndexAndFile, ByIndex, ByFile;

  TIniObjStore() {
    IntHashList_Init(ByIndexAndFile);
    IntHashList_Init(ByIndex);
    IntHashList_Init(ByFile);
  }
  static TByteString Key(int32_t Index) { return IntToByteString(Index); }
  // Index 2 with file "a.jpg" gives "2|a.jpg". The number can't contain the bar, so two different
  // pairs can't form the same key.
  static TByteString Key(int32_t Index, const String& FN) {
    return StringToByteString(IntToStr(Index) + u"|" + FN);
  }
  void Add(TIniObject* O, const String& FN, int32_t Index) {
    const int32_t At = int32_t(Items.size());
    Items.push_back({O, FN, Index});
    auto Put = [At](TIntHashList& L, const TByteString& K) {
      if (!IntHashList_IsAssigned(L, K)) IntHashList_SetValue(L, K, At);
    };
    Put(ByIndexAndFile, Key(Index, FN));
    Put(ByIndex, Key(Index));
    Put(ByFile, StringToByteString(FN));
  }
  int32_t MaxIndex() const {
    // An empty store yields 0, which makes 1 the first number handed out on paste.
    int32_t M = 0;
    for (const TIniObjItem& I : Items) M = std::max(M, I.Index);
    return M;
  }
};

void CollectPasteStore(TIniList* List, TIniObjStore& Store) {
  WalkIniObjects(List, false, [&](TIniObject* O) {
    int32_t Index = 0;
    // Stricter than CollectMainObjects: indexes below 1 are left out, as are objects without a
    // file name, and a video's name is read from the video itself, not from its clip.
    if (!ReadImageIndex(O, Index) || Index < 1) return false;
    String FN;
    if (IsIniObjectType(O, u"Video"))
      FN = O->GetString(u"FileName", String());
    else if (IsIniObjectType(O, u"Image"))
      FN = O->GetString(u"ImageName", String());
    if (!FN.empty()) Store.Add(O, FN, Index);
    return false;
  });
}

}  // namespace

void CorrectImgIdxOnPaste(TIniList* Pasted, TIniList* Target) {
  if (!Pasted || !Target) return;
  TIniObjStore From, To;
  CollectPasteStore(Pasted, From);
  CollectPasteStore(Target, To);
  int32_t M = To.MaxIndex();
  // Say the target holds 1 for a.jpg and 2 for b.jpg. A pasted 1 for a.jpg stays 1; 1 for b.jpg
  // clashes and becomes 2, that file's number there; 2 for c.jpg clashes with no known file and
  // becomes 3; 7 for d.jpg is free and stays.
  for (const TIniObjItem& E : From.Items) {
    const int32_t Same = IntHashList_GetValue(To.ByIndexAndFile, TIniObjStore::Key(E.Index, E.FileName), -1);
    if (Same >= 0) {
      E.Object->SetString(u"ImageIndex", IntToStr(To.Items[size_t(Same)].Index));
    } else if (IntHashList_IsAssigned(To.ByIndex, TIniObjStore::Key(E.Index))) {
      const int32_t Other = IntHashList_GetValue(To.ByFile, StringToByteString(E.FileName), -1);
      const int32_t NewIndex = Other >= 0 ? To.Items[size_t(Other)].Index : ++M;
      E.Object->SetString(u"ImageIndex", IntToStr(NewIndex));
      // Recorded under its new number, so a later pasted object with the same file and a clashing
      // index gets that number too.
      To.Add(E.Object, E.FileName, NewIndex);
    } else {
      To.Add(E.Object, E.FileName, E.Index);
      // M must stay at or above all indexes in use, or the next ++M could hand out a taken one.
      M = std::max(M, E.Index);
    }
  }
}

void RecScanForMainImage(TRefObject* Sender, TIniList* List, const TOnFindIniObject& Handler) {
  if (!List) return;
  for (TIniObject* O = List->FindFirstObject(); O; O = TIniList::FindNextObject(O)) {
    // Any non-empty "ImageIndex" qualifies here, integer or not. The object is reported before its
    // children are scanned.
    if (Handler && IsPictureOrVideo(O) && !TIniList::GetString(O, u"ImageIndex", String()).empty()) {
      bool Cancel = false;
      Handler(Sender, O, Cancel);
      if (Cancel) return;
    }
    RecScanForMainImage(Sender, O, Handler);
  }
}
