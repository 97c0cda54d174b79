/*
 * Raises an old project, held as an ini tree, to the current minor version. TKivLadder::Run reads
 * the stored version into MV and runs, in ascending order, the steps whose threshold lies above
 * it, so a step can count on the layout the earlier ones leave behind. The free functions mostly
 * walk an object tree recursively and change it in place. The ladder's members share state through
 * the owner's folders and slide times, the sorted KeyFrameList and the speed presets in SP, which
 * have to be set before the walks that read them.
 */
#include "project/convert/KivConverterSteps.h"

#include "base/CaseFolding.h"
#include <algorithm>
#include <atomic>
#include <mutex>
#include <cmath>
#include <span>
#include <string>

#include "base/BasicTypes.h"
#include "base/ByteStringList.h"
#include "base/MD5.h"
#include "base/StrUtils.h"
#include "files/FileUtils.h"
#include "files/Log.h"
#include "files/virtual/PathModifiers.h"
#include "files/MemoryStream.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/ColorTypes.h"
#include "ini/IniText.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageLoaders.h"
#include "slideshow/calc/CurveInterpolator.h"
#include "ini/IniFile.h"
#include "project/convert/KivProjectConverter1.h"
#include "project/convert/OldGeometrySteps.h"
#include "project/convert/OldMusicConverter.h"
#include "project/convert/OldProjectReader.h"
#include "project/format/PathFinder.h"
#include "project/format/IniQueries.h"
#include "project/model/MediaQueries.h"

namespace {

// The time from the slide point N - 1 to N of List, without wrapping
// (damaged points far apart): cut to 32 bits.
int32_t SynchPosStep(TIniList* List, int32_t N) {
  // A point that is not stored reads as 0, so without a point 0 the first slide lasts until
  // opt_synchpos1. With points 1 and 2 at 5000 and 12000, N = 2 gives 7000.
  const int64_t D = int64_t(TIniItem::ToInt(List->FindIdentNum(u"opt_synchpos", N), 0)) -
                    TIniItem::ToInt(List->FindIdentNum(u"opt_synchpos", N - 1), 0);
  return int32_t(std::clamp<int64_t>(D, INT32_MIN, INT32_MAX));
}

bool IsType(const TIniItem* O, const char16_t* Type) { return IsIniObjectType(O, Type); }

int32_t ObjectCount(const TIniList* L) { return TObjectList::GetCount(L->Objects); }
TIniList* ObjectAt(const TIniList* L, int32_t I) { return L->Objects->GetItem(I); }

bool IsKeyPoint(const TIniItem* O) { return IsType(O, u"KeyPoint"); }

String NewGUIDText() { return GUID2Str(CreateGUID()); }

// A "Colorization" filter of the grey or colour given, in O.
void AddColorization(TIniList* O, const TFColorA& Color, int32_t Amount) {
  auto* F = new TIniObject(O, u"Colorization", u"Filter");
  F->GetIdent(u"Amount")->SetInt(Amount);
  F->GetIdent(u"Color")->SetData(FColorAToByteStr(Color, cfHex, false));
  F->SetString(u"Preset", u"Custom");
}

const unsigned char SpeedCurveBmp[] = {
#include "project/convert/SpeedCurveTable.inc"
};

// Loaded on first use and kept for the process; a load that fails (no image
// loaders installed) is tried again next time.
TImage* SpeedCurveImage() {
  static std::atomic<TImage*> Image{nullptr};
  static std::mutex Lock;
  // This test spares later calls the lock. The second one, made under the lock, keeps two threads
  // that both saw null here from loading the image twice.
  if (TImage* I = Image.load()) return I;
  std::lock_guard<std::mutex> Guard(Lock);
  if (!Image.load()) {
    TImage* I = LoadImageFromStrRes(std::string(reinterpret_cast<const char*>(SpeedCurveBmp), sizeof SpeedCurveBmp),
                                    u".bmp");
    KeepForProcessLife(I);
    Image.store(I);
  }
  return Image.load();
}

// Ties an old speed key of an object to the new layout: Group becomes the first part of the
// modifier's "dst", and Bit is what AddModToKP takes off "grps". The bits are distinct powers of
// two, so taking one off leaves those of the other kinds set.
struct TSpeedKind {
  const char16_t* Key;
  const char16_t* Group;
  int32_t Bit;
};
constexpr TSpeedKind SpeedKinds[] = {{u"PanSpeed", u"Pos", 2}, {u"RotateSpeed", u"Angle", 8}, {u"ZoomSpeed", u"Scale", 4}};

}  // namespace

// Does nothing for a null list or a missing key, so callers need not look first.
void DeleteKey(TIniList* L, const String& Name) {
  if (TIniItem* I = L ? L->FindIdent(Name) : nullptr) TRefObject::Free(I);
}

// Digests of no page at all: the default help pages of the old versions are
// not known, so every help page is kept (under a dialog name).
std::array<THelpPageDigest, 2> DefaultHelpPageDigests = {
    THelpPageDigest{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00},
    THelpPageDigest{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01}};

namespace {

// Every section's first object of type "Root", in section order.
template <class Visit>
void ForEachSlide(TIniFile* Ini, Visit&& V) {
  // Counts up from Slide1 and stops at the first missing number, so a slide behind a gap is not
  // visited. The steps that need the slide number itself repeat this loop by hand.
  for (int32_t N = 1;; ++N) {
    TIniSection* S = Ini->FindSectionNum(u"Slide", N);
    if (!S) break;
    V(S);
  }
}

// Reaches slides, dialogs and custom effects alike, since from step 23 on their objects sit below
// a Root; a section without one is passed over. The loop goes by index, so a visitor must not
// remove sections.
template <class Visit>
void ForEachSectionRoot(TIniFile* Ini, Visit&& V) {
  for (int32_t I = 0; I < TObjectList::GetCount(Ini->Sections); ++I)
    if (TIniObject* Root = FindIniObjectByType(Ini->Sections->GetItem(I), u"Root", nullptr)) V(Root);
}

}  // namespace

// Splits the children of each viewport into a MaskContent and a MaskStencil. A viewport holding a
// mask, an image and a key point ends up with the key point, Content1 with the image and Stencil1
// with the former mask. The step is not repeatable: a second run would add another pair of
// containers to the same viewport.
void AddMaskStencilAndContainer(TIniList* L) {
  for (int32_t I = 0; I < ObjectCount(L); ++I) {
    TIniList* V = ObjectAt(L, I);
    if (IsKeyPoint(V)) continue;
    if (IsType(V, u"viewport")) {
      auto* Content = new TIniObject(V, u"Content1", u"MaskContent");
      Content->SetString(u"GUID", NewGUIDText());
      auto* Stencil = new TIniObject(V, u"Stencil1", u"MaskStencil");
      Stencil->SetString(u"GUID", NewGUIDText());
      int32_t K = 0;
      // The bound leaves out the last child, the Stencil just appended. K stands still after an
      // Add, because the child moves out of V and the next one takes its place; advancing there
      // would skip every other child.
      while (K < ObjectCount(V) - 1) {
        TIniList* O = ObjectAt(V, K);
        if (IsType(O, u"MaskStencil") || IsType(O, u"MaskContent") || IsKeyPoint(O)) {
          ++K;
        } else if (IsType(O, u"mask") || IsType(O, u"videomask")) {
          if (IsType(O, u"videomask")) {
            O->SetValue(u"Video");
            const bool Invert = TIniItem::ToBool(O->FindIdent(u"Invert"), false);
            // A video mask gets its look from filters on its direct children. They are hung below
            // Child and not below O, so the count this loop runs on does not grow.
            for (int32_t C = 0; C < ObjectCount(O); ++C) {
              TIniList* Child = ObjectAt(O, C);
              if (Invert) new TIniObject(Child, u"Invert", u"Filter");
              TFColorA Grey;
              Grey.R = Grey.G = Grey.B = 128;
              Grey.A = 255;
              AddColorization(Child, Grey, 100);
            }
          } else {
            O->SetValue(u"Image");
          }
          Stencil->Add(O);
        } else {
          Content->Add(O);
        }
      }
    }
    // The descent comes after the move, so a viewport nested in this one is met inside the new
    // container and split in its turn.
    AddMaskStencilAndContainer(V);
  }
}

void AddChromaEnable(TIniList* L) {
  for (int32_t I = 0; I < ObjectCount(L); ++I) {
    TIniList* O = ObjectAt(L, I);
    if (IsType(O, u"video") && TIniItem::ToFloat(O->FindIdent(u"ChromaDelta"), 0) > 0)
      O->GetIdent(u"ChromaEnable")->SetBool(true);
    AddChromaEnable(O);
  }
}

// Takes the picture's own zoom and offsets out of the comma list AspectParams (aspect, zoom in
// percent, x, y) and puts them on its key points. The list is deleted in any case, while the
// aspect stays with the object.
void MoveScaleOffsetToKPs(TIniList* L) {
  for (int32_t I = 0; I < ObjectCount(L); ++I) {
    TIniList* O = ObjectAt(L, I);
    float Zoom = 100, Ox = 0, Oy = 0;
    if (IsType(O, u"video") || IsType(O, u"image")) {
      const TCommaList C = TIniItem::GetCommaList(O->FindIdent(u"AspectParams"));
      Zoom = float(C.ToFloat(1, 100));
      Ox = float(C.ToFloat(2, 0));
      Oy = float(C.ToFloat(3, 0));
      O->GetIdent(u"Aspect")->SetFloat(C.ToFloat(0, 0));
      DeleteKey(O, u"AspectParams");
    }
    // Objects of other types keep the neutral 100, 0, 0 and so fail this test without a type check
    // of their own. The lower bound on Zoom also protects the division below.
    if (TIniItem::ToBool(O->FindIdent(u"EnableAspect"), false) && Zoom > 0.000001f &&
        (std::fabs(Zoom - 100) > 0.000001f || std::fabs(Ox) > 0.000001f || std::fabs(Oy) > 0.000001f)) {
      // Key points store the reciprocal, still in percent: a picture zoom of 200 becomes 50, one
      // of 50 becomes 200, and 100 stays 100.
      Zoom = 10000 / Zoom;
      for (int32_t K = 0; K < ObjectCount(O); ++K) {
        TIniList* KP = ObjectAt(O, K);
        if (!IsKeyPoint(KP)) continue;
        KP->GetIdent(u"Zoom")->SetFloat(Zoom);
        KP->GetIdent(u"OffsX")->SetFloat(Ox);
        KP->GetIdent(u"OffsY")->SetFloat(Oy);
      }
    }
    MoveScaleOffsetToKPs(O);
  }
}

// Looks up the two inner control points of a speed curve in a picture used as a table, with X
// choosing C's counterpart R and Y choosing C. X = 0.5 and Y = 0.5 give R = 49 and C = 50. The
// clamps keep both indices within 0 to 100 for values out of range.
void SpeedCurveFromTable(double X, double Y, double& C1, double& C2) {
  const int32_t R = std::clamp(int32_t(std::trunc(X * 99)), 0, 100);
  const int32_t C = std::clamp(int32_t(std::trunc(Y * 99)) + 1, 0, 100);
  // Starts as zeros so that a table that cannot be loaded still gives a usable curve: C1 = 0 and
  // C2 = 1, a straight line.
  TFColor Pixel{};
  TImage* Table = SpeedCurveImage();
  if (TBitmap* B = Table ? Table->GetOriginalBitmap() : nullptr) B->GetPixels24(std::span<TFColor>(&Pixel, 1), 0, C, R, 1);
  TCubicBezier Curve;
  Curve.P0 = TFloatPoint{0, 0};
  // Red sets the first control point and green the distance of the second from 1. Red 51 and green
  // 102 give C1 = 0.2 and C2 = 0.6, which AddModToKP then stores as x1 = 20 and x2 = 40.
  Curve.P1 = TFloatPoint{float(Pixel.R / 255.0), 0};
  Curve.P2 = TFloatPoint{float(1 - Pixel.G / 255.0), 1};
  Curve.P3 = TFloatPoint{1, 1};
  C1 = Curve.P1.X;
  C2 = Curve.P2.X;
}

void AddColorModifiers(TIniList* L) {
  for (int32_t I = 0; I < ObjectCount(L); ++I) {
    TIniList* O = ObjectAt(L, I);
    if (!IsKeyPoint(O)) {
      AddColorModifiers(O);
      continue;
    }
    const TCommaList C = TIniItem::GetCommaList(O->FindIdent(u"Colorisation"));
    // The value has to hold red, green, blue and a strength in tenths of a percent, so a strength
    // of 700 becomes the amount 70. A list of another length yields no filter, but the key is
    // removed all the same.
    if (C.GetCount() == 4) {
      TFColorA Color;
      Color.R = uint8_t(C.ToInt(0, 0));
      Color.G = uint8_t(C.ToInt(1, 0));
      Color.B = uint8_t(C.ToInt(2, 0));
      Color.A = 255;
      AddColorization(O, Color, int32_t(std::nearbyint(C.ToFloat(3, 0) * 0.1)));
    }
    DeleteKey(O, u"Colorisation");
  }
}

// Splits an old one-line text into its lines. "^&" ends a line, while any other "^" pair is copied
// unchanged, so the quoted text "One^&Two^^3" gives One and Two^^3. A text ending in "^&" gives a
// last empty line, and an empty text gives a single blank. The result is appended to Lines, which
// is not cleared here.
void Str2StringOld(const String& Source, std::vector<String>& Lines) {
  String Text = Source;
  if (Text.size() >= 2) {
    if (Text.front() == u'"') Text.erase(0, 1);
    if (!Text.empty() && Text.back() == u'"') Text.pop_back();
  }
  if (Text.empty()) Text = u" ";
  String Buffer;
  size_t Cut = 0, I = 0;
  while (I < Text.size()) {
    if (Text[I] != u'^') {
      ++I;
      continue;
    }
    Buffer += Text.substr(Cut, I - Cut);
    if (I + 1 < Text.size() && Text[I + 1] == u'&') {
      Lines.push_back(Buffer);
      Buffer.clear();
    } else {
      Buffer += Text.substr(I, 2);
    }
    I += 2;
    Cut = I;
  }
  if (Cut < Text.size()) Buffer += Text.substr(Cut);
  Lines.push_back(Buffer);
}

// Turns main pictures and main videos into ordinary ones marked by an ImageIndex. Used is shared
// by the whole walk of a slide and collects the indices met so far, whatever type of object
// carries them. With "1" and "3" in it, the next main picture without an index takes "2".
void ReplaceMainImageWithIdx(TIniList* L, std::vector<String>& Used) {
  for (int32_t I = 0; I < ObjectCount(L); ++I) {
    TIniList* O = ObjectAt(L, I);
    if (IsKeyPoint(O)) continue;
    const String Index = TIniItem::GetValue(O->FindIdent(u"ImageIndex"));
    if (!Index.empty()) Used.push_back(Index);
    if (IsType(O, u"mainimage") || IsType(O, u"mainvideo")) {
      // Drops the four letters "main" and keeps the five that follow: "MainImage" becomes "Image",
      // "MainVideo" becomes "Video".
      O->SetValue(O->GetValue().substr(4, 5));
      if (!O->FindIdent(u"ImageIndex")) {
        int32_t K = 1;
        while (std::find(Used.begin(), Used.end(), IntToStr(K)) != Used.end()) ++K;
        O->SetString(u"ImageIndex", IntToStr(K));
        Used.push_back(IntToStr(K));
      }
    }
    ReplaceMainImageWithIdx(O, Used);
  }
}

// Keeps fields 4, 1, 5 and 3 of the old six, counted from 0: "a,b,c,d,e,f" becomes "e,b,f,d". The
// result has four fields and fails the count test, so running this again over converted objects
// changes nothing.
void CropRectFrom6To4(TIniList* L) {
  for (int32_t I = 0; I < ObjectCount(L); ++I) {
    TIniList* O = ObjectAt(L, I);
    if (IsKeyPoint(O)) continue;
    if (IsType(O, u"Image")) {
      const TCommaList C = TIniItem::GetCommaList(O->FindIdent(u"CropRect"));
      if (C.GetCount() == 6)
        O->SetString(u"CropRect", C.GetItem(4) + u"," + C.GetItem(1) + u"," + C.GetItem(5) + u"," + C.GetItem(3));
    }
    CropRectFrom6To4(O);
  }
}

void TextNewLineReplace(TIniList* L) {
  for (int32_t I = 0; I < ObjectCount(L); ++I) {
    TIniList* O = ObjectAt(L, I);
    if (IsKeyPoint(O)) continue;
    // The type is changed before the next test, so a former TextComment goes through the text
    // conversion below as well.
    if (IsType(O, u"TextComment")) {
      O->GetIdent(u"IsComment")->SetBool(true);
      O->SetValue(u"Text");
    }
    if (IsType(O, u"Text")) {
      std::vector<String> Lines;
      Str2StringOld(TIniItem::GetValue(O->FindIdent(u"Text")), Lines);
      String Joined;
      for (size_t K = 0; K < Lines.size(); ++K) Joined += (K ? u"\r\n" : u"") + Lines[K];
      // From here on the text is in the new form. A second run would read it by the old rules
      // again and strip outer quotes that belong to the text, so a section must pass through here
      // once.
      O->GetIdent(u"Text")->SetData(Text2IniValue(Joined));
    }
    TextNewLineReplace(O);
  }
}

// Gathers the objects of a section below one new Root and gives those without a GUID a fresh one.
// Effect and music objects stay beside the Root, where later steps look for them directly in the
// section.
void CopyObjectsToRoot(TIniList* S) {
  auto* Root = new TIniObject(S, u"Container", u"Root");
  int32_t I = 0;
  while (I < ObjectCount(S) - 1) {
    TIniList* O = ObjectAt(S, I);
    if (IsType(O, u"Root") || IsType(O, u"AnEffect") || IsType(O, u"Music")) {
      ++I;
      continue;
    }
    if (TIniItem::GetData(O->FindIdent(u"GUID")).IsEmpty()) O->SetString(u"GUID", NewGUIDText());
    Root->Add(O);
  }
}

// Puts loose music items below the track that stands beside them; with several tracks the last one
// gets them. The items are collected first, because moving them inside the index loop would shift
// the children it still has to read.
void FixMusicObject(TIniList* M) {
  if (!M) return;
  TIniList* Track = nullptr;
  std::vector<TIniList*> Items;
  for (int32_t I = 0; I < ObjectCount(M); ++I) {
    TIniList* O = ObjectAt(M, I);
    if (IsType(O, u"tmusictrack")) Track = O;
    if (IsType(O, u"tmusicitem")) Items.push_back(O);
  }
  if (Track)
    for (TIniList* Item : Items) Track->Add(Item);
}

TIniObject* MakeCommentsTrack(TIniList* Main) {
  TIniObject* Music = FindIniObjectByType(Main, u"Music", nullptr);
  if (!Music) return nullptr;
  auto* Track = new TIniObject(Music, u"Comments", u"TMusicTrack");
  Track->SetString(u"FileName", String());
  return Track;
}

// Rebuilds a slide's sound comment as a music item of the shared track. The new GUID is the link
// between the two: it names the item and is appended to the slide's LinkedAudio, so links already
// there are kept.
void MoveSoundComment(TIniList* Track, TIniList* C, TIniList* S, int32_t Duration, int32_t N) {
  // Without a music object there is no track to hold the item: the comment
  // is dropped and the slide keeps its links unchanged.
  if (!Track) return;
  auto* Item = new TIniObject(Track, u"Item" + IntToStr(N), u"TMusicItem");
  const String G = NewGUIDText();
  Item->SetString(u"GUID", G);
  S->SetString(u"LinkedAudio", TIniItem::GetValue(S->FindIdent(u"LinkedAudio")) + G);
  Item->GetIdent(u"FileName")->SetData(TIniItem::GetData(C->FindIdent(u"FileName")));
  Item->GetIdent(u"StartTime")->SetInt(TIniItem::ToInt(C->FindIdent(u"StartTime"), 0));
  Item->GetIdent(u"Duration")->SetInt(Duration);
  for (const char16_t* Key : {u"Pause", u"FadeIn", u"FadeOut"})
    Item->GetIdent(Key)->SetInt(TIniItem::ToInt(C->FindIdent(Key), 0));
  Item->GetIdent(u"Volume")->SetInt(TIniItem::ToInt(C->FindIdent(u"Volume"), 100));
  Item->GetIdent(u"VolumeParams")->SetData(TIniItem::GetData(C->FindIdent(u"VolumeParams")));
}

void UpdateAnimatedImages(TIniList* L) {
  for (int32_t I = 0; I < ObjectCount(L); ++I) {
    TIniList* O = ObjectAt(L, I);
    if (IsKeyPoint(O)) continue;
    if (IsType(O, u"Image") && (TIniItem::ToInt(O->FindIdent(u"AnimColumns"), 1) > 1 ||
                                TIniItem::ToInt(O->FindIdent(u"AnimRows"), 1) > 1))
      O->GetIdent(u"AnimEnable")->SetBool(true);
    UpdateAnimatedImages(O);
  }
}

// Carries down whether the walk is inside a mask. A MaskStencil switches the flag on for
// everything below it, and a ViewPort inside that mask switches it off again until its own stencil
// is reached. The test looks at the parent L, so a picture is marked for where it hangs and not
// for what it is.
void SetRestoreAlphaToMasks(TIniList* L, bool InMask) {
  const bool Flag = InMask ? !IsType(L, u"ViewPort") : IsType(L, u"MaskStencil");
  for (int32_t I = 0; I < ObjectCount(L); ++I) {
    TIniList* O = ObjectAt(L, I);
    if (Flag && IsType(O, u"Image")) O->GetIdent(u"RestoreAlpha")->SetBool(true);
    SetRestoreAlphaToMasks(O, Flag);
  }
}

void ChangeFramesToTranspColor(TIniList* L) {
  for (int32_t I = 0; I < ObjectCount(L); ++I) {
    TIniList* O = ObjectAt(L, I);
    if (IsType(O, u"Box")) {
      // True for a box whose key points all have opacity 0, and also for a box without key points.
      // A missing opacity counts as 100 and clears it.
      bool FrameOnly = true;
      for (int32_t K = 0; K < ObjectCount(O); ++K) {
        TIniList* KP = ObjectAt(O, K);
        if (IsType(KP, u"KeyPoint") && TIniItem::ToInt(KP->FindIdent(u"Opacity"), 100) != 0) FrameOnly = false;
      }
      if (FrameOnly) {
        // The fill is made transparent by its colours, because the key points are raised to
        // opacity 100 just below; without this the box would start to show its fill. Opacities 0
        // and 0 become 100 and 100, while 0 and 50 leave the box as it is.
        O->SetString(u"FillMode", u"Solid");
        O->SetString(u"Color1", u"0,0,0,0");
        O->SetString(u"Color2", u"0,0,0,0");
        O->GetIdent(u"Alpha1")->SetInt(0);
        O->GetIdent(u"Alpha2")->SetInt(0);
        for (int32_t K = 0; K < ObjectCount(O); ++K) {
          TIniList* KP = ObjectAt(O, K);
          if (IsType(KP, u"KeyPoint")) KP->GetIdent(u"Opacity")->SetInt(100);
        }
      }
    }
    if (IsType(O, u"Text")) O->GetIdent(u"Rasterize")->SetBool(false);
    ChangeFramesToTranspColor(O);
  }
}

// Hashes the section as it would be saved in a file of its own, so the rest of the project has no
// influence. The digest depends on the exact bytes SaveToStream writes: a change there would stop
// known pages from matching.
THelpPageDigest HelpPageDigest(TIniSection* Section) {
  TRef<TIniFile> Page = MakeRef<TIniFile>();
  TIniSection* Copy = Page->GetSection(Section->GetName());
  Copy->Assign(Section);
  TRef<TMemoryStream> Bytes = MakeRef<TMemoryStream>();
  static_cast<void>(Page->SaveToStream(Bytes.Get(), true));
  TMemoryStream* M = Bytes.Get();
  return MD5HashBytes(M->GetMemory(), size_t(M->GetSize()));
}

// MV stays as read for the whole run, so an old project passes through all the later steps too. A
// missing version reads as 0, the oldest. The order of the steps is part of the format knowledge:
// moving one changes the layout it and its successors find.
void TKivLadder::Run() {
  MV = Ini->ReadInteger(u"main", u"MinorVersion", 0);
  TIniSection* Main = Ini->GetSection(u"main");
  // Preparation: project folder and the converter's questions.
  const String ProjectFile = TIniList::GetString(Main, u"ProjectFilePath", String());
  Owner->ProjectFolder.clear();
  if (!ProjectFile.empty()) {
    // Recorded on any system: its drive and backslashes are folded first, as
    // the stored resource names are, so the folder is cut where it ends.
    Owner->ProjectFolder = ExtractFilePath(DrivePathToUnix(ProjectFile), false);
    if (!Owner->ProjectFolder.empty() && Owner->ProjectFolder.back() != u'/') Owner->ProjectFolder += u'/';
  }
  Owner->ButtonsPath = Owner->OnExtraParams ? Owner->OnExtraParams(path_buttons) : String();
  const String& B = Owner->ButtonsPath;
  // Replaces the last 8 characters, the length of "Buttons/", by "Mods/": "data/Buttons/" gives
  // "data/Mods/". A path of 8 characters or fewer gives plain "Mods/". Below28 reads its speed
  // presets from this folder.
  Owner->ModsPath = (B.size() > 8 ? B.substr(0, B.size() - 8) : String()) + u"Mods/";

  // Has to be worked out before the steps run: step 13 overwrites the stored width and height with
  // this size and deletes the ratio it may come from.
  WorkingSize = PreparedWorkingSize();
  // Older than format 10: the pre-5.0 reader rebuilds the project first.
  if (MV < 10) Convert448To500Objects(Ini, Owner->FileName, WorkingSize);
  Ini->WriteString(u"main", u"PathToButtons", Owner->ButtonsPath);
  if (MV < 17) EarlyRungs();
  if (MV < 18) {
    TIniSection* M = Ini->GetSection(u"main");
    const bool Accel = TIniItem::ToBool(M->FindIdent(u"opt_scr_acceleration"), true);
    DeleteKey(M, u"opt_scr_acceleration");
    M->GetIdent(u"opt_scr_noexclusive")->SetBool(!Accel);
  }
  // Comes before Below20, which may add a Comments track to the same music object. FixMusicObject
  // uses the last track it finds and would then put loose music items among the comments.
  if (MV < 19) FixMusicObject(FindIniObjectByType(Ini->FindSection(u"main"), u"Music", nullptr));
  if (MV < 20) Below20();
  if (MV < 21)
    ForEachSlide(Ini, [](TIniSection* Slide) {
      std::vector<String> Used;
      ReplaceMainImageWithIdx(Slide, Used);
    });
  if (MV < 22) Below22();
  if (MV < 23) Below23();
  if (MV < 24) Below24();
  if (MV < 25) Below25();
  if (MV < 26) Below26();
  if (MV < 27) ForEachSlide(Ini, [](TIniSection* Slide) { UpdateAnimatedImages(Slide); });
  if (MV < 28) Below28();
  if (MV < 29)
    ForEachSectionRoot(Ini, [](TIniObject* Root) {
      // The masks go first, as they turn mask and videomask objects into Image and Video objects,
      // the types the two walks after it look for. Step 31 in turn needs the MaskStencil objects
      // made here.
      AddMaskStencilAndContainer(Root);
      AddChromaEnable(Root);
      MoveScaleOffsetToKPs(Root);
    });
  if (MV < 30) Below30();
  if (MV < 31)
    ForEachSectionRoot(Ini, [](TIniObject* Root) { SetRestoreAlphaToMasks(Root, false); });
  if (MV < 32) Below32();
  if (MV < 33) ForEachSectionRoot(Ini, [](TIniObject* Root) { ChangeFramesToTranspColor(Root); });
  Ini->WriteInteger(u"main", u"MinorVersion", CurrentMinorVersion);
}

// For a full-screen project the size is the stored ratio, 4:3 if missing, fitted into the screen
// of the machine that converts; otherwise it is the stored width and height, with 0 for a missing
// one.
TSize TKivLadder::PreparedWorkingSize() {
  TIniSection* Main = Ini->GetSection(u"main");
  TSize Size{0, 0};
  if (TIniItem::ToBool(Main->FindIdent(u"opt_scr_full"), false)) {
    const double Ratio = TIniItem::ToFloat(Main->FindIdent(u"opt_scr_ratio"), 1.333333);
    Size = FitRatioInScreen(GetScreenSizeFunc(), float(Ratio));
  } else {
    Size.cx = TIniItem::ToInt(Main->FindIdent(u"opt_scr_width"), 0);
    Size.cy = TIniItem::ToInt(Main->FindIdent(u"opt_scr_height"), 0);
  }
  return Size;
}

namespace {

// Pictures named by a path of the system that wrote the project take the
// path under which path recovery finds them now, as the music does, so the
// renderer opens what the converter measured. A name that leads nowhere is
// left as stored.
void RecoverPictureNames(TIniList* List, const String& ProjectFile, const String& RecordedFolder) {
  for (TIniObject* O = List->FindFirstObject(); O; O = TIniList::FindNextObject(O)) {
    if (IsIniObjectType(O, u"KeyPoint")) continue;
    if (TIniItem* Name = O->FindIdent(u"ImageName")) {
      const String Stored = Name->GetValue();
      // A frame atlas or another view of the file keeps its suffix.
      const size_t Bar = Stored.find(u'|');
      const String File = Stored.substr(0, Bar);
      if (!File.empty() && !FileExists(File)) {
        const String Found = RecoverResourceFilePath(File, ProjectFile, RecordedFolder);
        // A recovered path is taken only if a file is really there, and the part from the bar on
        // is put back. "old/a.png|2" with the picture found as "new/a.png" becomes "new/a.png|2".
        if (FileExists(Found)) Name->SetValue(Found + (Bar == String::npos ? String() : Stored.substr(Bar)));
      }
    }
    RecoverPictureNames(O, ProjectFile, RecordedFolder);
  }
}

}  // namespace

void TKivLadder::EarlyRungs() {
  TOldGeometrySteps Steps(Owner);
  TIniSection* Main = Ini->GetSection(u"main");
  // Done ahead of the geometry steps, which may need to open the pictures. It covers all sections,
  // not just the slides.
  for (int32_t I = 0; I < TObjectList::GetCount(Ini->Sections); ++I)
    RecoverPictureNames(Ini->Sections->GetItem(I), Owner->FileName, Owner->ProjectFolder);
  if (MV < 11) {
    // Cleared before the slides are walked and read after the last one, so it answers for the
    // project as a whole and not for a single slide.
    Owner->FixedSizeFound = false;
    ForEachSlide(Ini, [&](TIniSection* Slide) {
      if (TOldGeometrySteps::NeedConvert(Slide)) Steps.ParceObject(Slide, WorkingSize);
    });
    if (Owner->FixedSizeFound && TIniItem::ToBool(Main->FindIdent(u"opt_scr_full"), false))
      Main->GetIdent(u"opt_scr_fullfixedsize")->SetBool(true);
  }
  if (MV < 12) ForEachSlide(Ini, [&](TIniSection* Slide) { Steps.ParceObject2(Slide); });
  if (MV < 13) {
    // Freezes the size the geometry steps worked with. From here on a full-screen project carries
    // plain numbers too, so its ratio is no longer needed.
    Main->GetIdent(u"opt_scr_width")->SetInt(WorkingSize.cx);
    Main->GetIdent(u"opt_scr_height")->SetInt(WorkingSize.cy);
    DeleteKey(Main, u"opt_scr_ratio");
  }
  if (MV < 14)
    ForEachSlide(Ini, [&](TIniSection* Slide) {
      if (TOldGeometrySteps::HasButtons(Slide)) Steps.ParceObject3(Slide, WorkingSize);
    });
  if (MV < 15) ForEachSlide(Ini, [&](TIniSection* Slide) { Steps.ParceObject4(Slide); });
  if (MV < 16) {
    ConvertOldMusicToCompositeMusic(Ini, Owner->FileName, Owner->ProjectFolder);
    ForEachSlide(Ini, [&](TIniSection* Slide) { Steps.ParceObject5(Slide); });
  }
  if (TIniItem::ToBool(Main->FindIdent(u"comment_blur"), false)) Main->GetIdent(u"Comment_LodBias")->SetFloat(0.5);
  DeleteKey(Main, u"comment_blur");
  ForEachSlide(Ini, [&](TIniSection* Slide) { TOldGeometrySteps::ParceObject6(Slide); });
}

// Moves the first sound comment of each slide from the slide's own music object to one track in
// the main section, then drops that object. The slide points are still read from the main section
// here; they move to "times" in Below26.
void TKivLadder::Below20() {
  TIniSection* Main = Ini->GetSection(u"main");
  const bool Fully = TIniItem::GetValue(Main->FindIdent(u"opt_fullyplaysound")) == u"1";
  TIniObject* Track = nullptr;
  bool TrackMade = false;
  int32_t Count = 1;
  for (int32_t N = 1;; ++N) {
    TIniSection* Slide = Ini->FindSectionNum(u"Slide", N);
    if (!Slide) break;
    TIniObject* Music = FindIniObjectByType(Slide, u"Music", nullptr);
    TIniObject* Comment = Music ? FindIniObjectByType(Music, u"TSoundComment", nullptr) : nullptr;
    if (Comment) {
      const int32_t Duration =
          Fully ? TIniItem::ToInt(Comment->FindIdent(u"Duration"), 0)
                : SynchPosStep(Main, N);
      // The track is made at the first comment, so a project without comments gets no empty one.
      // TrackMade is kept apart from Track because the call can return null, and it should not be
      // repeated for each slide then.
      if (!TrackMade) {
        Track = MakeCommentsTrack(Main);
        TrackMade = true;
      }
      MoveSoundComment(Track, Comment, Slide, Duration, Count++);
    }
    // The comment is a child of Music, so this must follow MoveSoundComment, which still reads its
    // keys.
    if (Music) TRefObject::Free(Music);
  }
}

void TKivLadder::Below22() {
  TIniSection* Main = Ini->GetSection(u"main");
  ForEachSlide(Ini, [&](TIniSection* S) {
    // The slides are converted while the main section still has its old effect keys;
    // ReplaceEffectsMain follows after the loop for that reason.
    ReplaceEffectsSlide(S, Main);
    if (TIniItem::ToInt(S->FindIdent(u"CustomEffBg"), 0) > 0) S->GetIdent(u"bstyle")->SetInt(4);
    // Tested after CustomEffBg and stronger than it: a slide without Pers_Fon ends up with style 0
    // even if the line above has just set 4.
    if (!TIniItem::ToBool(S->FindIdent(u"Pers_Fon"), false)) S->GetIdent(u"bstyle")->SetInt(0);
    const int32_t Style = TIniItem::ToInt(S->FindIdent(u"bstyle"), 0);
    // The old bname held a colour or a file name depending on the style. Style 1 moves it to
    // bcolor as a number, style 2 to bfn as stored; other styles leave both keys alone.
    if (Style == 1) S->GetIdent(u"bcolor")->SetInt(TIniItem::ToInt(S->FindIdent(u"bname"), 0));
    if (Style == 2) S->GetIdent(u"bfn")->SetData(TIniItem::GetData(S->FindIdent(u"bname")));
    CropRectFrom6To4(S);
    TextNewLineReplace(S);
  });
  ReplaceEffectsMain(Main);
  const int32_t Style = TIniItem::ToInt(Main->FindIdent(u"opt_bstyle"), 0);
  if (Style == 1) Main->GetIdent(u"opt_bcolor")->SetInt(TIniItem::ToInt(Main->FindIdent(u"opt_bname"), 0));
  if (Style == 2) Main->GetIdent(u"opt_bfn")->SetData(TIniItem::GetData(Main->FindIdent(u"opt_bname")));
  DeleteKey(Main, u"opt_scr_unsharpthreshold");
  // Lines the file does not hold are not made up.
  const int32_t Count = HeldNumberedCount(Main, u"opt_defcomment", TIniItem::ToInt(Main->FindIdent(u"opt_defcomment_count"), 0));
  DeleteKey(Main, u"opt_defcomment_count");
  String Text;
  // Joins the numbered lines into one text and frees each as it is read: "A" and "B" become "A", a
  // line break and "B". The loop runs at least once, so Comment_DefText is written even when no
  // line is stored.
  for (int32_t N = 1; N <= std::max(Count, 1); ++N) {
    TIniItem* Line = Main->FindIdentNum(u"opt_defcomment", N);
    if (N > 1) Text += u"\r\n";
    Text += TIniItem::GetValue(Line);
    if (Line) TRefObject::Free(Line);
  }
  Main->GetIdent(u"Comment_DefText")->SetData(Text2IniValue(Text));
  const int32_t Seconds = TIniItem::ToInt(Main->FindIdent(u"opt_timerint"), 5);
  const int32_t Ms = TIniItem::ToInt(Main->FindIdent(u"opt_TimerMs"), 0);
  // Summed in 64 bits: a damaged default time past 32 bits of milliseconds
  // (24 days) is held at the 32-bit bound, and the log says so, rather
  // than wrapping to a few milliseconds or a negative time.
  const int64_t Default = int64_t(Seconds) * 1000 + Ms;
  const int32_t Held = int32_t(std::clamp<int64_t>(Default, INT32_MIN, INT32_MAX));
  if (Held != Default)
    LogOut(u"opt_timerint \"" + TIniItem::GetValue(Main->FindIdent(u"opt_timerint")) + u"\" and opt_TimerMs \"" +
           TIniItem::GetValue(Main->FindIdent(u"opt_TimerMs")) + u"\" give a default slide time of " +
           Int64ToStr(Default) + u" ms, past 32 bits: DefDuration is clamped to " + IntToStr(Held) + u" ms");
  Main->GetIdent(u"DefDuration")->SetInt(Held);
  // The two keys go last because the log message above quotes them as stored.
  DeleteKey(Main, u"opt_timerint");
  DeleteKey(Main, u"opt_TimerMs");
}

void TKivLadder::Below23() {
  auto Step = [](TIniList* S) {
    CropRectFrom6To4(S);
    TextNewLineReplace(S);
    CopyObjectsToRoot(S);
  };
  // Slides had their crop rectangles and texts converted in step 22 and only need their objects
  // gathered. The dialogs did not pass through that step, so they get all three conversions below.
  ForEachSlide(Ini, [](TIniSection* Slide) {
    CopyObjectsToRoot(Slide);
    const String Picture = TIniItem::GetValue(Slide->FindIdent(u"Picture"));
    // A slide without an ID is named after its old picture, without folder and extension:
    // "pics/Beach.jpg" gives "Beach". An ID already stored wins.
    if (!Picture.empty() && TIniItem::GetValue(Slide->FindIdent(u"SlideID")).empty())
      Slide->SetString(u"SlideID", ChangeFileExt(ExtractFileName(Picture), String()));
    DeleteKey(Slide, u"Picture");
  });
  auto Dialog = [&](TIniSection* S) {
    // Freed before the objects are gathered, since CopyObjectsToRoot leaves music objects in place
    // and it would stay in the dialog.
    if (TIniObject* Music = FindIniObjectByType(S, u"Music", nullptr)) TRefObject::Free(Music);
    Step(S);
  };
  for (int32_t N = 1;; ++N) {
    TIniSection* S = Ini->FindSection(u"dialog_" + IntToStr(N) + u"_");
    if (!S) break;
    Dialog(S);
  }
  if (TIniSection* Help = Ini->FindSection(u"dialog_help")) Dialog(Help);
}

namespace {

// The background of a custom effect from the [main] keys of its project:
// style 4 when Slide has its own effect background, else the project's.
void CopyEffectBackground(TIniList* Dst, TIniList* Main, TIniList* Slide) {
  auto Raw = [&](const char16_t* Key) { return TIniItem::GetData(Main->FindIdent(Key)); };
  if (TIniItem::ToInt(Slide->FindIdent(u"CustomEffBg"), 0) != 0)
    Dst->GetIdent(u"bstyle")->SetInt(4);
  else
    Dst->GetIdent(u"bstyle")->SetData(Raw(u"opt_bstyle"));
  // With opt_bcolorStyle 1 the single colour sits in opt_bname; otherwise the first gradient
  // colour stands in for it.
  Dst->GetIdent(u"bcolor")->SetData(TIniItem::ToInt(Main->FindIdent(u"opt_bcolorStyle"), 0) == 1 ? Raw(u"opt_bname")
                                                                                                 : Raw(u"opt_bcolor1"));
  for (const char16_t* Key : {u"bcolor1", u"bcolor2", u"bfn", u"bsize", u"bcolorStyle"})
    Dst->GetIdent(Key)->SetData(Raw((u"opt_" + String(Key)).c_str()));
}

}  // namespace

// Copies a custom effect from its own file into a new section "effect_" plus a GUID and returns
// that GUID, or an empty string when the file is found neither under its name nor beside the
// project. Callers store the GUID where the file name used to be.
String TKivLadder::AddCustEffectToProject(const String& N) {
  String Name = FilePathModifier(N);
  if (!FileExists(Name)) {
    Name = ExtractFilePath(Owner->FileName, true) + ExtractFileName(N);
    if (!FileExists(Name)) return String();
  }
  TRef<TIniFile> X = MakeRef<TIniFile>();
  static_cast<void>(X->LoadFromFile(Name));
  const String G = NewGUIDText();
  TIniSection* D = Ini->GetSection(u"effect_" + G);
  // Comes before the keys below are set, as they are laid over the copied slide.
  // CopyEffectBackground also depends on it: D is passed as the slide too and must already hold
  // CustomEffBg.
  if (TIniSection* Slide = X->FindSection(u"slide1")) D->Assign(Slide);
  TIniSection* XM = X->GetSection(u"main");
  auto Raw = [&](const char16_t* Key) { return TIniItem::GetData(XM->FindIdent(Key)); };
  D->GetIdent(u"opt_scr_width")->SetData(Raw(u"opt_scr_width"));
  D->GetIdent(u"opt_scr_height")->SetData(Raw(u"opt_scr_height"));
  CopyEffectBackground(D, XM, D);
  D->GetIdent(u"CustomEffTime")->SetInt(TIniItem::ToInt(XM->FindIdent(u"opt_synchpos1"), 2000));
  D->GetIdent(u"CustomEffectName")->SetData(Raw(u"CustomEffectName"));
  // The file's slide is still in the old layout, and steps 22 and 23 have already passed for this
  // project. The same three conversions are therefore made here, so that later steps find a Root
  // in this section as in the others.
  CropRectFrom6To4(D);
  TextNewLineReplace(D);
  CopyObjectsToRoot(D);
  return G;
}

void TKivLadder::Below24() {
  TIniSection* Main = Ini->GetSection(u"main");
  TIniObject* E = FindEffectObject(Main, false);
  const bool IsEffect = Owner->OnExtraParams && Owner->OnExtraParams(is_effect) == u"1";
  // The project is itself a custom effect: its only slide becomes the effect's section, and an
  // entry in the main effect object refers to it by GUID.
  if (IsEffect) {
    const String G = NewGUIDText();
    TIniSection* Slide1 = Ini->FindSection(u"Slide1");
    if (!E || !Slide1) return;
    auto* C = new TIniObject(E, G, u"custom");
    auto Raw = [&](const char16_t* Key) { return TIniItem::GetData(Main->FindIdent(Key)); };
    C->GetIdent(u"caption")->SetData(Raw(u"CustomEffectName"));
    C->SetString(u"group", u"GroupCustom");
    C->SetString(u"key", u"checked");
    C->SetString(u"slide_1", G);
    C->SetString(u"checked", u"1");
    Slide1->GetIdent(u"opt_scr_width")->SetData(Raw(u"opt_scr_width"));
    Slide1->GetIdent(u"opt_scr_height")->SetData(Raw(u"opt_scr_height"));
    CopyEffectBackground(C, Main, Slide1);
    C->GetIdent(u"TransparentBg")->SetData(TIniItem::GetData(Slide1->FindIdent(u"TransparentBg")));
    C->GetIdent(u"CustomEffBg")->SetData(TIniItem::GetData(Slide1->FindIdent(u"CustomEffBg")));
    Slide1->GetIdent(u"CustomEffTime")->SetInt(TIniItem::ToInt(Main->FindIdent(u"opt_synchpos1"), 2000));
    // After this the section no longer counts as a slide, so walks by slide number stop at once,
    // while the walks over all sections still take it. Below28 reads the CustomEffTime set above
    // as its duration.
    Slide1->SetName(u"effect_" + G);
    return;
  }
  // Parallel lists of the file names imported from the project's store and the GUIDs they got, so
  // a slide naming one of those files refers to the section already made instead of importing it
  // again.
  std::vector<String> OldNames, NewNames;
  const int32_t K = E ? HeldNumberedCount(E, u"custom", TIniItem::ToInt(E->FindIdent(u"custom_count"), 0), 0) : 0;
  for (int32_t I = 0; I < K; ++I) {
    TIniItem* Item = E->FindIdentNum(u"custom", I);
    if (!Item) continue;
    const TCommaList C = Item->GetCommaList();
    const String Name = C.GetItem(1);
    const String G = AddCustEffectToProject(Name);
    if (!G.empty()) {
      OldNames.push_back(Name);
      NewNames.push_back(G);
      // The flag in field 0 is kept and the file name in field 1 gives way to the GUID, the form
      // Below25 expects. An entry whose file is not found is removed.
      Item->SetValue(C.GetItem(0) + u"," + G);
    } else {
      TRefObject::Free(Item);
    }
  }
  ForEachSlide(Ini, [&](TIniSection* Slide) {
    TIniObject* S = FindEffectObject(Slide, false);
    if (!S || !CompareFold(TIniItem::GetValue(S->FindIdent(u"EffectClass")), u"custom")) return;
    const String P = TIniItem::GetValue(S->FindIdent(u"EffectParams"));
    auto It = std::find(OldNames.begin(), OldNames.end(), P);
    if (It != OldNames.end()) {
      S->SetString(u"EffectParams", NewNames[size_t(It - OldNames.begin())]);
    } else if (const String G = AddCustEffectToProject(P); !G.empty()) {
      S->SetString(u"EffectParams", G);
    } else {
      // The effect file cannot be found, so the slide falls back to a built-in transition rather
      // than keep a name that leads nowhere.
      S->SetString(u"EffectClass", u"dissolve");
    }
  });
}

namespace {

struct TStdEffect {
  const char16_t* Name;
  const char16_t* Key;
  std::vector<const char16_t*> Fields;  // by position in the flat value; one field takes it whole
  const char16_t* Group;
  const char16_t* StdIdx;
  bool Smooth;
};

// Describes how the flat value of each built-in transition is taken apart. Name serves as the old
// key and as the name and type of the new child, and the order of Fields has to match the
// positions in the old value.
const std::vector<TStdEffect>& StdEffects() {
  static const std::vector<TStdEffect> Table = {
      {u"dissolve", u"checked", {u"checked"}, u"GroupBasic", u"2", false},
      {u"hourhand", u"action,direction", {u"action", u"direction", u"offset"}, u"GroupStandart", u"4", true},
      {u"shapes", u"action,direction", {u"action", u"direction", u"centerx", u"centery"}, u"GroupStandart", u"5", true},
      {u"gates", u"direction", {u"direction"}, u"GroupStandart", u"6", true},
      {u"page", u"direction", {u"direction"}, u"GroupStandart", u"7", true},
      {u"mosaic", u"checked", {u"checked", u"cols", u"rows", u"appearence"}, u"GroupStandart", u"8", false},
      {u"push", u"direction", {u"direction"}, u"GroupStandart", u"9", false},
      {u"slide", u"direction", {u"direction"}, u"GroupStandart", u"10", false},
      {u"curling", u"action,direction",
       {u"action", u"direction", u"pipe", u"radius", u"usecolor", u"color", u"usevolume", u"3dvolume"}, u"GroupStandart",
       u"11", false},
      {u"flip", u"direction", {u"direction", u"3dvolume", u"spin_center", u"nonlinear_speed"}, u"Group3D", u"12", false},
      {u"swap", u"direction", {u"direction", u"depth", u"distance", u"angle"}, u"Group3D", u"13", false},
  };
  return Table;
}

}  // namespace

// Turns the flat transition values into child objects of the main effect object, then rewrites
// each slide to refer to one of them through "ref". The store is built first, because the slide
// loop checks it for missing custom entries.
void TKivLadder::Below25() {
  TIniSection* Main = Ini->GetSection(u"main");
  TIniObject* E = FindEffectObject(Main, false);
  if (E) {
    const double L = TIniItem::ToFloat(E->FindIdent(u"smoothline"), 0.35);
    DeleteKey(E, u"smoothline");
    for (const TStdEffect& Std : StdEffects()) {
      TIniItem* Flat = E->FindIdent(Std.Name);
      const TCommaList C = TIniItem::GetCommaList(Flat);
      auto* Child = new TIniObject(E, Std.Name, Std.Name);
      Child->SetString(u"caption", Std.Name);
      Child->SetString(u"key", Std.Key);
      // A single field takes the stored data whole, without splitting it at commas. Several are
      // filled by position: hourhand "1,0,30" gives action 1, direction 0 and offset 30.
      if (Std.Fields.size() == 1)
        Child->GetIdent(Std.Fields[0])->SetData(TIniItem::GetData(Flat));
      else
        for (size_t F = 0; F < Std.Fields.size(); ++F) Child->SetString(Std.Fields[F], C.GetItem(int32_t(F)));
      Child->SetString(u"group", Std.Group);
      Child->SetString(u"stdidx", Std.StdIdx);
      if (Std.Smooth) Child->GetIdent(u"smoothline")->SetFloat(L);
      if (Flat) TRefObject::Free(Flat);
    }
    const int32_t K = HeldNumberedCount(E, u"custom", TIniItem::ToInt(E->FindIdent(u"custom_count"), 0), 0);
    // Reads the entries as Below24 leaves them, a flag and a GUID, counted from 0. The caption
    // comes from the effect's own section, found by that GUID.
    for (int32_t I = 0; I < K; ++I) {
      TIniItem* Item = E->FindIdentNum(u"custom", I);
      if (!Item) continue;
      const TCommaList C = Item->GetCommaList();
      const String G = C.GetItem(1);
      auto* Custom = new TIniObject(E, G, u"custom");
      Custom->SetString(u"group", u"GroupCustom");
      TIniSection* Source = FindSlideWithGUID(Ini, G);
      Custom->GetIdent(u"caption")->SetData(TIniItem::GetData(Source ? Source->FindIdent(u"CustomEffectName") : nullptr));
      Custom->SetString(u"key", u"checked");
      Custom->SetString(u"checked", C.GetItem(0));
      Custom->SetString(u"slide_1", G);
      TRefObject::Free(Item);
    }
  }
  ForEachSlide(Ini, [&](TIniSection* Slide) {
    TIniObject* S = FindEffectObject(Slide, false);
    if (!S) return;
    auto Move = [&](const char16_t* From, const char16_t* To) {
      S->GetIdent(To)->SetData(TIniItem::GetData(S->FindIdent(From)));
      DeleteKey(S, From);
    };
    Move(u"EffectTime", u"time");
    Move(u"EffectSmoothline", u"smoothline");
    const String Class = TIniItem::GetValue(S->FindIdent(u"EffectClass"));
    S->SetString(u"ref", Class);
    const TCommaList C = TIniItem::GetCommaList(S->FindIdent(u"EffectParams"));
    auto Fields = [&](std::initializer_list<const char16_t*> Names, int32_t First) {
      int32_t I = First;
      for (const char16_t* N : Names) S->SetString(N, C.GetItem(I++));
    };
    auto Is = [&](std::initializer_list<const char16_t*> Names) {
      for (const char16_t* N : Names)
        if (CompareFold(Class, N)) return true;
      return false;
    };
    if (Is({u"default", u"defowntime", u"quick"})) {
    } else if (Is({u"dissolve"})) {
      // A slide that named its own transition got it whatever the show's
      // switches said; the store entry made above carries those switches.
      S->SetString(u"checked", u"1");
    } else if (Is({u"gates", u"page", u"push", u"slide"})) {
      Fields({u"direction"}, 0);
    } else if (Is({u"hourhand"})) {
      Fields({u"action", u"direction", u"offset"}, 0);
    } else if (Is({u"shapes"})) {
      Fields({u"action", u"direction", u"centerx", u"centery"}, 0);
    } else if (Is({u"mosaic"})) {
      // Starts at field 1 because field 0 is the checked flag, which a slide's own transition sets
      // to 1 regardless. "0,8,6,1" gives cols 8, rows 6 and appearence 1.
      Fields({u"cols", u"rows", u"appearence"}, 1);
      S->SetString(u"checked", u"1");
    } else if (Is({u"curling"})) {
      Fields({u"action", u"direction", u"pipe", u"radius", u"usecolor", u"color", u"usevolume", u"3dvolume"}, 0);
    } else if (Is({u"flip"})) {
      Fields({u"direction", u"3dvolume", u"spin_center", u"nonlinear_speed"}, 0);
    } else if (Is({u"swap"})) {
      Fields({u"direction", u"depth", u"distance", u"angle"}, 0);
    } else {
      // What is left is a custom effect, whose first parameter is the GUID written by Below24. If
      // the store has no entry for it, one is added with "checked" 0, so the slide's "ref" finds
      // its target.
      const String Ref = C.GetItem(0);
      S->SetString(u"ref", Ref);
      if (E && !E->FindObject(Ref)) {
        auto* Custom = new TIniObject(E, Ref, u"custom");
        Custom->SetString(u"group", u"GroupCustom");
        TIniSection* Source = FindSlideWithGUID(Ini, Ref);
        Custom->GetIdent(u"caption")->SetData(
            TIniItem::GetData(Source ? Source->FindIdent(u"CustomEffectName") : nullptr));
        Custom->SetString(u"key", u"checked");
        Custom->SetString(u"checked", u"0");
      }
    }
    DeleteKey(S, u"EffectClass");
    DeleteKey(S, u"EffectParams");
  });
}

void TKivLadder::Below26() {
  TIniSection* Main = Ini->GetSection(u"main");
  TIniSection* Times = Ini->GetSection(u"times");
  for (const char16_t* Key : {u"opt_synch_count", u"opt_synch_pointscount", u"opt_nav_hideonstartup", u"opt_autosynch",
                              u"opt_random", u"stw_show", u"stw_caption", u"opt_startupwidth", u"opt_startupheight",
                              u"opt_usemusic", u"opt_hc2_hideonstartup", u"opt_scr_noexclusive"})
    DeleteKey(Main, Key);
  TIniItem* Moved = Times->GetIdent(u"opt_slidescount");
  Moved->SetData(TIniItem::GetData(Main->FindIdent(u"opt_slidescount")));
  DeleteKey(Main, u"opt_slidescount");
  // Moves the slide points one by one and stops at the first gap. Below28 reads them from the
  // "times" section, so it depends on this step having run.
  for (int32_t N = 1;; ++N) {
    TIniItem* Pos = Main->FindIdentNum(u"opt_synchpos", N);
    if (!Pos) break;
    Times->GetIdent(u"opt_synchpos" + IntToStr(N))->SetData(Pos->GetData());
    TRefObject::Free(Pos);
  }
  // The count moves as stored unless it names more slides than the project
  // holds.
  if (SlidesHeld(Ini) < TIniItem::ToInt(Moved, 0)) Moved->SetInt(SlidesHeld(Ini));
}

// Converts a key point's time to milliseconds from the start of the slide, using the owner's three
// times, which Below28 sets per slide. With 2000 in, 7000 duration and 1500 out, Time -500 from
// SlideEnd gives 8000 and Time 0 from NextEffectBegin gives 7000. An origin not listed counts from
// the start.
int32_t TKivLadder::KeyFrameTime(TIniList* KP) const {
  const int32_t T = TIniItem::ToInt(KP->FindIdent(u"Time"), 0);
  const String Origin = TIniItem::GetValue(KP->FindIdent(u"Origin"));
  if (CompareFold(Origin, u"PrevEffectEnd")) return T + Owner->EffectInTime;
  if (CompareFold(Origin, u"NextEffectBegin")) return T + Owner->SlideDuration;
  if (CompareFold(Origin, u"SlideEnd")) return T + Owner->SlideDuration + Owner->EffectOutTime;
  return T;
}

// Refills the shared KeyFrameList with the direct key points of O in order of time. The segments
// in the old speed keys name key frames by their place in this order, not by their place in the
// tree.
void TKivLadder::ReorderKeyFrames(TIniList* O) {
  KeyFrameList.clear();
  for (int32_t I = 0; I < ObjectCount(O); ++I)
    if (IsKeyPoint(ObjectAt(O, I))) KeyFrameList.push_back(ObjectAt(O, I));
  // Stable: key points of equal time keep their child order.
  std::stable_sort(KeyFrameList.begin(), KeyFrameList.end(),
                   [this](TIniList* A, TIniList* B) { return KeyFrameTime(A) < KeyFrameTime(B); });
}

// Hangs a speed modifier on key frame A for the stretch up to B. The first preset serves as a
// template and is overwritten with the real values. A preset's name is kept only if both x1 and x2
// lie within 1 of the computed ones, and only the first three presets are compared.
void TKivLadder::AddModToKP(TIniList* O, int32_t A, int32_t B, int32_t Kind, double C1, double C2) {
  static_cast<void>(O);
  TIniList* K = KeyFrameList[size_t(A)];
  const int32_t X1 = int32_t(std::nearbyint(float(C1 * 100)));
  const int32_t X2 = int32_t(std::nearbyint(float(100 - C2 * 100)));
  TIniList* Presets[3] = {};
  for (int32_t I = 0; I < 3 && SP && I < ObjectCount(SP); ++I) Presets[I] = ObjectAt(SP, I);
  TByteString Preset;
  for (TIniList* P : Presets)
    if (P && std::abs(TIniItem::ToInt(P->FindIdent(u"x1"), 0) - X1) < 2 &&
        std::abs(TIniItem::ToInt(P->FindIdent(u"x2"), 0) - X2) < 2) {
      Preset = TIniItem::GetData(P->FindIdent(u"Preset"));
      break;
    }
  // Without the presets the modifier is still added, without a preset name.
  auto* Mod = new TIniObject(K, u"Speed", Presets[0] ? Presets[0]->GetValue() : String(u"Mod"));
  if (Presets[0]) Mod->Assign(Presets[0]);
  Mod->SetString(u"dst", String(SpeedKinds[Kind].Group) + u".t");
  Mod->GetIdent(u"x1")->SetInt(X1);
  Mod->GetIdent(u"x2")->SetInt(X2);
  // Assign has copied the template's own preset name, so it must be removed when no preset
  // matches.
  if (Preset.IsEmpty())
    DeleteKey(Mod, u"Preset");
  else
    Mod->GetIdent(u"Preset")->SetData(Preset);
  // Key frames strictly inside the stretch stop controlling this kind of motion. From the default
  // 255, Pos leaves 253, and Scale after it leaves 249. The bit is subtracted and not masked, so a
  // key frame may lie inside only one segment of a kind.
  for (int32_t M = A + 1; M < B; ++M) {
    TIniItem* Groups = KeyFrameList[size_t(M)]->GetIdent(u"grps");
    Groups->SetInt(Groups->ToInt(255) - SpeedKinds[Kind].Bit);
  }
}

void TKivLadder::AddSpeedModifiers(TIniList* L) {
  for (int32_t I = 0; I < ObjectCount(L); ++I) {
    TIniList* O = ObjectAt(L, I);
    if (IsKeyPoint(O)) continue;
    ReorderKeyFrames(O);
    for (int32_t Kind = 0; Kind < 3; ++Kind) {
      TIniItem* Key = O->FindIdent(SpeedKinds[Kind].Key);
      if (!Key) continue;
      const TCommaList List = Key->GetCommaList(';');
      // The value starts with a count of items to skip, then come those items, the number of
      // segments and four items per segment. In "2;a;b;1;0;2;0.5;0.3" S is 2, N is 1, and the
      // segment at item 4 runs from key frame 0 to 2 with X = 0.5 and Y = 0.3.
      const int32_t S = List.ToInt(0, 0);
      const int32_t N = List.ToInt(S + 1, 0);
      for (int32_t G = 0; G < N; ++G) {
        const int32_t At = S + 2 + G * 4;
        const int32_t A = List.ToInt(At, 0), B = List.ToInt(At + 1, 0);
        const double X = List.ToFloat(At + 2, 0), Y = List.ToFloat(At + 3, 0);
        // Segments naming key frames the object does not have are skipped.
        if (A >= B || A < 0 || B >= int32_t(KeyFrameList.size())) continue;
        if (std::fabs(X) <= 0.000001 && std::fabs(Y - 1) <= 0.000001) continue;
        double C1 = 0, C2 = 1;
        SpeedCurveFromTable(X, Y, C1, C2);
        AddModToKP(O, A, B, Kind, C1, C2);
      }
      TRefObject::Free(Key);
    }
    // The descent refills KeyFrameList for the children, so it has to wait until the three kinds
    // of this object are done.
    AddSpeedModifiers(O);
  }
}

// Needs the "ref" and "time" keys made in Below25. "default" takes the project's time and "quick"
// has none; any other transition, or a slide without an effect object, uses its own time or 2000.
int32_t TKivLadder::TransitionTime(TIniList* Slide, TIniList* MainEffect) {
  TIniObject* S = FindEffectObject(Slide, false);
  const String Ref = S ? S->GetIdent(u"ref")->GetValue() : String();
  if (CompareFold(Ref, u"default")) return TIniItem::ToInt(MainEffect ? MainEffect->FindIdent(u"time") : nullptr, 2000);
  if (CompareFold(Ref, u"quick")) return 0;
  return TIniItem::ToInt(S ? S->FindIdent(u"time") : nullptr, 2000);
}

void TKivLadder::Below28() {
  TRef<TIniFile> Mods = MakeRef<TIniFile>();
  static_cast<void>(Mods->LoadFromFile(Owner->ModsPath + u"mods.ini"));
  TIniSection* SpeedSection = Mods->FindSection(u"Speed");
  SP = SpeedSection ? SpeedSection->FindObject(u"Speed") : nullptr;
  TIniSection* Times = Ini->GetSection(u"times");
  TIniObject* E = FindEffectObject(Ini->FindSection(u"main"), false);
  for (int32_t N = 1;; ++N) {
    TIniSection* Slide = Ini->FindSectionNum(u"Slide", N);
    if (!Slide) break;
    Owner->SlideDuration = SynchPosStep(Times, N);
    // A transition belongs to the slide it leads into, so this slide's lead-in is the previous
    // slide's lead-out and must be taken before the line below replaces it. Transitions of 2000
    // and 1500 give slide 1 the times 2000 and 1500, and slide 2 starts with 1500.
    Owner->EffectInTime = N > 1 ? Owner->EffectOutTime : TransitionTime(Slide, E);
    TIniSection* Next = Ini->FindSectionNum(u"Slide", N + 1);
    Owner->EffectOutTime = Next ? TransitionTime(Next, E) : 0;
    TIniObject* Root = GetRootObjectInSlideSection(Slide);
    AddSpeedModifiers(Root);
    AddColorModifiers(Root);
  }
  for (int32_t I = 0; I < TObjectList::GetCount(Ini->Sections); ++I) {
    TIniSection* S = Ini->Sections->GetItem(I);
    const String Name = S->GetName();
    // Slides were handled above with their real times. The other sections, such as effects and
    // dialogs, have no neighbours and so no transition times.
    if (Name.size() >= 5 && CompareFold(Name.substr(0, 5), u"slide")) continue;
    Owner->SlideDuration = TIniItem::ToInt(S->FindIdent(u"CustomEffTime"), 2000);
    Owner->EffectInTime = 0;
    Owner->EffectOutTime = 0;
    TIniObject* Root = GetRootObjectInSlideSection(S);
    AddSpeedModifiers(Root);
    AddColorModifiers(Root);
  }
  // SP points into Mods, which is released when this method returns.
  SP = nullptr;
}

void TKivLadder::Below30() {
  TIniSection* Main = Ini->FindSection(u"main");
  TIniObject* Boss = FindIniObjectByType(Main, u"VideoBoss", nullptr);
  if (!Boss) return;
  // The content is copied to the section before the object it comes from is freed.
  Ini->GetSection(u"Tracks")->Assign(Boss);
  TRefObject::Free(Boss);
}

void TKivLadder::Below32() {
  if (TIniSection* Startup = Ini->FindSection(u"dialog_startup")) TRefObject::Free(Startup);
  TIniSection* Help = Ini->FindSection(u"dialog_help");
  if (!Help) return;
  // Taken before the page is renamed or given new keys, either of which would change what is
  // hashed.
  const THelpPageDigest D = HelpPageDigest(Help);
  for (const THelpPageDigest& Known : DefaultHelpPageDigests)
    if (D == Known) {
      TRefObject::Free(Help);
      return;
    }
  int32_t N = 1;
  while (Ini->FindSection(u"dialog_" + IntToStr(N) + u"_")) ++N;
  Help->SetName(u"dialog_" + IntToStr(N) + u"_");
  Help->SetString(u"SlideID", u"help");
  Help->GetIdent(u"help")->SetInt(1);
}
