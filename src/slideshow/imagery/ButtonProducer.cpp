/*
 * Produces button bitmaps of a requested width and colour shift from a picture divided into nine
 * pieces. A producer is first filled by one of the Read methods, which all end in ReadIni;
 * GetBtnBitmap then checks the request, finds the source picture, lays out the pieces and adjusts
 * the colours. Source pictures come from the producer's own preset images or from a cache shared
 * by the whole process, which must be started beforehand. The host keeps producers and finds them
 * by name.
 */
#include "slideshow/imagery/ButtonProducer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/StringList.h"
#include "files/Stream.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "graphics/vector/NinePatch.h"
#include "ini/IniFile.h"
#include "project/format/ValueCodecs.h"
#include "slideshow/filters/HSLInt.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/imagery/ButtonGenerator.h"
#include "slideshow/imagery/IdentFields.h"
#include "slideshow/imagery/TextProducer.h"
#include "slideshow/imagery/VectorTextProducer.h"

namespace {

constexpr int32_t BtnCacheTableSize = 200;
constexpr const char16_t* BtnPresetPieces[BTNStateCount] = {u"preset_normal", u"preset_hover", u"preset_click"};
// The order in which the pieces of a bitmap preset are copied.
constexpr TBtnPiece BtnCopyOrder[BtnPieceCount] = {bp_Center, bp_Top,      bp_Bottom,      bp_Left,      bp_Right,
                                                   bp_LeftTop, bp_RightTop, bp_RightBottom, bp_LeftBottom};

// Guards only the pointer to the cache. The entries are guarded by the Lock inside each
// THashBitmaps.
std::mutex BtnCacheLock;
THashBitmaps* BtnCacheInstance = nullptr;  // counted; under BtnCacheLock

// A signed 32-bit integer, 0 for anything else.
int32_t BtnIntField(const String& S) {
  int32_t V = 0;
  return ReadIdentInt(S, V) ? V : 0;
}

// A state field: outside 0..255 no state at all (255) rather than a
// truncated one that lands on a valid state.
uint8_t BtnStateField(const String& S) {
  const int32_t V = BtnIntField(S);
  return V >= 0 && V <= 255 ? uint8_t(V) : 255;
}

String BtnTrimBlanks(const String& S) {
  size_t A = 0, B = S.size();
  while (A < B && (S[A] == u' ' || S[A] == u'\t')) ++A;
  while (B > A && (S[B - 1] == u' ' || S[B - 1] == u'\t')) --B;
  return S.substr(A, B - A);
}

// Right and Bottom are exclusive and may equal the size. Empty rectangles pass, reversed ones do
// not.
bool BtnRectInside(const TRect& R, const TSize& Size) {
  return R.Left >= 0 && R.Top >= 0 && R.Left <= R.Right && R.Top <= R.Bottom && R.Right <= Size.cx &&
         R.Bottom <= Size.cy;
}

bool BtnSizeIs(TImage* I, const TSize& Size) { return I && I->Width() == Size.cx && I->Height() == Size.cy; }

}  // namespace

// ---- THashBitmaps ---------------------------------------------------------------------------------

TImage* THashBitmaps::Lookup(const String& Name, bool& Found) {
  TKeyItem* K = nullptr;
  // Found is separate from the result because a name may be cached with a nil image. Call with
  // Lock held.
  Found = GetExistingKeyItem(Name, K) && K;
  return Found ? static_cast<TImage*>(K->First()) : nullptr;
}

// Returns a new reference that the caller must release. The name is looked up, loaded without the
// lock when missing, and looked up again before storing.
TImage* THashBitmaps::GetBitmap(const String& Name, TButtonProducer* Loader) {
  {
    std::lock_guard<std::mutex> G(Lock);
    bool Found = false;
    TImage* I = Lookup(Name, Found);
    if (Found) {
      TRefObject::AddRef(I);
      return I;
    }
  }
  // Loading goes through the show's accessor, which has locks of its own:
  // never hold the cache's while it runs.
  TImage* Loaded = Loader && Loader->OnLoadImage ? Loader->OnLoadImage(Name) : nullptr;
  std::lock_guard<std::mutex> G(Lock);
  bool Found = false;
  TImage* I = Lookup(Name, Found);
  // Another thread may have stored the same name during the load. The first stored image wins and
  // the duplicate is released, so all callers share one picture.
  if (Found) {
    TRefObject::Free(Loaded);
  } else {
    // The loader's reference passes to the cache, and the AddRef below makes the caller's own. A
    // failed load is stored as nil too, so the name is not loaded again while the entry stays.
    GetKeyItem(Name)->Add(Loaded);
    I = Loaded;
  }
  TRefObject::AddRef(I);
  return I;
}

// Takes over the caller's reference in both cases: the image is stored, or released when the name
// already has an entry. A caller that goes on using it needs a reference of its own.
void THashBitmaps::AddBitmap(const String& Name, TImage* Image) {
  std::lock_guard<std::mutex> G(Lock);
  bool Found = false;
  (void)Lookup(Name, Found);
  if (Found)
    TRefObject::Free(Image);
  else
    GetKeyItem(Name)->Add(Image);
}

void THashBitmaps::Dispose() {
  Clear(true);
  THashList::Dispose();
}

TRef<THashBitmaps> BtnBitmapCache() {
  std::lock_guard<std::mutex> G(BtnCacheLock);
  // The reference is taken under the lock, so StopBtnBitmapCache on another thread cannot release
  // the cache between reading the pointer and counting it. The result is empty while no cache
  // runs.
  return TRef<THashBitmaps>::Share(BtnCacheInstance);
}

void StartBtnBitmapCache() {
  std::lock_guard<std::mutex> G(BtnCacheLock);
  // A second start keeps the running cache and its entries.
  if (!BtnCacheInstance) BtnCacheInstance = new THashBitmaps(BtnCacheTableSize);
}

void StopBtnBitmapCache() {
  THashBitmaps* C = nullptr;
  {
    std::lock_guard<std::mutex> G(BtnCacheLock);
    // Only the detaching happens under the lock; the release comes after it. Code that still holds
    // a reference from BtnBitmapCache keeps the cache alive until it lets go.
    C = std::exchange(BtnCacheInstance, nullptr);
  }
  TRefObject::Free(C);
}

// ---- Names ----------------------------------------------------------------------------------------

String BtnParamsToString(const String& Name, uint8_t State, int32_t Width, int32_t Hue, int32_t Saturation,
                         int32_t Lightness) {
  // State 1, width 300 and no colour shift for "Foo" give "Button: 1:300:0:0:0:Foo". The name
  // stands last because it may hold colons itself.
  return u"Button: " + IntToStr(State) + u":" + IntToStr(Width) + u":" + IntToStr(Hue) + u":" +
         IntToStr(Saturation) + u":" + IntToStr(Lightness) + u":" + Name;
}

void StringToBtnParams(const String& Text, String& Name, uint8_t& State, int32_t& Width, int32_t& Hue,
                       int32_t& Saturation, int32_t& Lightness) {
  Name.clear();
  // The extra colon closes the last field, so a number at the very end of the text is still read.
  const String S = Text + u":";
  // Skips the eight characters of "Button: " without comparing them; a shorter text starts at its
  // end.
  size_t Pos = std::min<size_t>(8, Text.size());
  int32_t* const Numbers[4] = {&Width, &Hue, &Saturation, &Lightness};
  for (int32_t Field = 0; Field < 5; ++Field) {
    const size_t End = S.find(u':', Pos);
    // Fields that are not there leave the caller's variables as they were, so these should be set
    // beforehand. "Button: 1" sets the state and none of the four numbers.
    if (End == String::npos) return;
    const String F = S.substr(Pos, End - Pos);
    if (Field == 0)
      State = BtnStateField(F);
    else
      *Numbers[Field - 1] = BtnIntField(F);
    Pos = End + 1;
  }
  // Everything after the fifth field is the name, further colons included. Pos can lie one past
  // the text because of the added colon.
  if (Pos < Text.size()) Name = Text.substr(Pos);
}

// Reads the form "CustomBtn:1:{...}". Only the first two colons separate, so those within the JSON
// survive. Text without any colon leaves State untouched and StyleJSON empty.
void StringToBtnPresParams(const String& Text, uint8_t& State, String& StyleJSON) {
  StyleJSON.clear();
  const String S = Text + u":";
  const size_t P1 = S.find(u':');
  const size_t P2 = S.find(u':', P1 + 1);
  if (P2 == String::npos) return;
  State = BtnStateField(S.substr(P1 + 1, P2 - P1 - 1));
  if (P2 + 1 < Text.size()) StyleJSON = Text.substr(P2 + 1);
}

TBtnIniString ToBtnIniString(const String& Text) {
  const std::vector<String> F = SplitButtonFields(Text, u',');
  TBtnIniString R;
  // Field 0 exists even for empty text. The name is taken as it stands, whereas blanks around the
  // coordinates are trimmed.
  R.Name = F[0];
  int32_t* const Coords[4] = {&R.Rect.Left, &R.Rect.Top, &R.Rect.Right, &R.Rect.Bottom};
  // Coordinates the text lacks keep the values of a fresh TBtnIniString, and extra fields are
  // ignored.
  for (size_t I = 0; I < 4 && I + 1 < F.size(); ++I) *Coords[I] = BtnIntField(BtnTrimBlanks(F[I + 1]));
  return R;
}

// ---- TButtonProducer ------------------------------------------------------------------------------

TButtonProducer::TButtonProducer() : TextProducer(new TVectorTextProducer()) {}

void TButtonProducer::Dispose() {
  for (int32_t S = 0; S < BTNStateCount; ++S) SetPresetImage(S, nullptr);
  TRefObject::Free(std::exchange(TextProducer, nullptr));
  TRefObject::Dispose();
}

// Takes over the caller's reference to Image and releases the picture that was in the slot. State
// is not checked here.
void TButtonProducer::SetPresetImage(int32_t State, TImage* Image) {
  TRefObject::Free(std::exchange(PresetImages[State], Image));
}

bool TButtonProducer::ReadFromStream(TStream* Stream, const String& AName) {
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  const bool Ok = Stream && Ini->LoadFromStream(Stream);
  Name = AName;
  // Runs after a failed load as well, so the producer is named, its old sections are replaced and
  // Loaded is set. Only the return value reports the failure.
  ReadIni(Ini.Get());
  return Ok;
}

bool TButtonProducer::ReadFromFile(const String& FileName, const String& AName) {
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  const bool Ok = Ini->LoadFromFile(FileName);
  Name = AName;
  ReadIni(Ini.Get());
  return Ok;
}

// Turns a style text into an ini in memory, so that custom styles pass through the same ReadIni as
// preset files. The preset images have to be fetched first, since the outer edges of the pieces
// come from their sizes.
void TButtonProducer::ReadFromString(const String& StyleJSON, TFileAccessor* Accessor) {
  Name = u"CustomBtn:" + StyleJSON;
  TRef<TButtonGenerator> Generator = MakeRef<TButtonGenerator>();
  Generator->SetData(StyleJSON);
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  for (int32_t S = 0; S < BTNStateCount; ++S) {
    // The state number goes before the JSON, the order StringToBtnPresParams takes apart. Without
    // an accessor the slot becomes nil, and W and H below are 0.
    SetPresetImage(S, Accessor ? Accessor->GetImage(u"CustomBtn:" + IntToStr(S) + u":" + StyleJSON) : nullptr);
    const TRect M = Generator->GetMargins(TBTNState(S));
    const int32_t L = M.Left, T = M.Top, R = M.Right, B = M.Bottom;
    const int32_t W = PresetImages[S] ? PresetImages[S]->Width() : 0;
    const int32_t H = PresetImages[S] ? PresetImages[S]->Height() : 0;
    const String N = String(BtnPresetPieces[S]) + u",";
    auto Piece = [&](int32_t A, int32_t Bv, int32_t C, int32_t D) {
      return N + IntToStr(A) + u"," + IntToStr(Bv) + u"," + IntToStr(C) + u"," + IntToStr(D);
    };
    // Must stand in the order of BtnIniKeys. With margins {25, 25, 1175, 375} and a 1202 x 402
    // picture the right piece is 1175,25,1202,375, so it is 27 wide against 25 on the left: the
    // spare column belongs to it.
    const String Values[BtnPieceCount] = {Piece(0, 0, L, T), Piece(L, 0, R, T), Piece(R, 0, W, T),
                                          Piece(R, T, W, B), Piece(R, B, W, H), Piece(L, B, R, H),
                                          Piece(0, B, L, H), Piece(0, T, L, B), Piece(L, T, R, B)};
    for (int32_t K = 0; K < BtnPieceCount; ++K) Ini->WriteString(BtnIniSections[S], BtnIniKeys[K], Values[K]);
  }
  Ini->WriteString(u"TextParams", u"Color", u"0,0,0");
  Ini->WriteString(u"TextParams", u"BtnOffset", u"50");
  Ini->WriteString(u"TextParams", u"BtnMinWidth", u"100");
  Ini->WriteString(u"TextParams", u"Filtering", u"Default");
  ReadIni(Ini.Get());
}

void TButtonProducer::ReadIni(TIniFile* Ini) {
  TRef<TIniFile> Empty;
  // No ini reads like an empty one, so nothing of an earlier style remains.
  if (!Ini) {
    Empty = MakeRef<TIniFile>();
    Ini = Empty.Get();
  }
  for (int32_t S = 0; S < BTNStateCount; ++S)
    for (int32_t K = 0; K < BtnPieceCount; ++K)
      IniFile.Sections[S][size_t(K)] = ToBtnIniString(Ini->ReadString(BtnIniSections[S], BtnIniKeys[K], String()));
  TIniSection* P = Ini->FindSection(u"TextParams");
  auto Number = [&](const char16_t* Key) {
    const double V = TIniItem::ToFloat(TIniList::FindIdent(P, Key), 0);
    // Numbers that are not finite or reach 1e30 in size become 0, which keeps the conversion to
    // float within range.
    return std::isfinite(V) && std::fabs(V) < 1e30 ? float(V) : 0.0f;
  };
  IniFile.TextColor = ReadRGB(TIniList::FindIdent(P, u"Color"), CL_BLACK);
  IniFile.BtnOffset = Number(u"BtnOffset");
  IniFile.BtnMinWidth = Number(u"BtnMinWidth");
  IniFile.Filtering = TFilteringMode(
      TIniItem::Select(TIniList::FindIdent(P, u"Filtering"), {u"Nearest", u"Bilinear", u"Default"}, true, fm_Default));
  // One size for all three states, taken from the right and bottom pieces of the normal state,
  // hence after the loop. CreateBtnBitmap refuses a source picture of any other size.
  IniFile.Size = {IniFile.Sections[bs_Normal][bp_Right].Rect.Right, IniFile.Sections[bs_Normal][bp_Bottom].Rect.Bottom};
  Loaded = true;
}

TImage* TButtonProducer::GetBtnBitmap(TBTNState State, bool IsCustom, int32_t Width, int32_t Hue,
                                      int32_t Saturation, int32_t Lightness) {
  // The cache has to be running even for a producer whose preset images are all set.
  if (!BtnBitmapCache()) return GetErrTxtBitmap(u"FileOpenError");
  return CreateBtnBitmap(State, IsCustom, Width, Hue, Saturation, Lightness);
}

TImage* TButtonProducer::GetErrTxtBitmap(const String& Text) {
  TRef<TStringList> Lines = MakeRef<TStringList>();
  Lines->Add(Text);
  // The text producer is shared by all error pictures of this object, so each call replaces the
  // previous text.
  TextProducer->SetText(AllocVectorText(DefFontParams(), Lines.Get()), true);
  return TextProducer->GetBitmap(FColorA(255, 255, 0, 255), FColorA(0, 0, 255, 255), 1.0);
}

// Bad input gives a picture with an error text, whereas a cancelled run gives nil, so callers have
// to handle both. The height is that of the source; only the width can be chosen.
TImage* TButtonProducer::CreateBtnBitmap(TBTNState State, bool IsCustom, int32_t Width, int32_t Hue,
                                         int32_t Saturation, int32_t Lightness) {
  // Names come from projects: refuse what would index past the sections or
  // ask for a giant bitmap.
  if (State >= BTNStateCount || Width < 1 || Width > BTNMAXSIDE)
    return GetErrTxtBitmap(u"Incorrect Button: " + IntToStr(State) + u":" + IntToStr(Width));
  const TBtnIniSection& S = IniFile.Sections[State];
  const TSize Size = IniFile.Size;
  const int32_t H = Size.cy;
  if (H < 1 || H > BTNMAXSIDE || Size.cx < 1) return GetErrTxtBitmap(u"Incorrect Image: " + S[bp_Center].Name);

  TRef<TImage> Img = TRef<TImage>::Share(PresetImages[State]);
  TRef<THashBitmaps> Cache = BtnBitmapCache();
  // Loads on first use. Once Img is set it serves every piece, and the names of later pieces are
  // not looked up.
  auto Source = [&](const TBtnIniString& P) {
    if (!Img && Cache) Img = TRef<TImage>::Adopt(Cache->GetBitmap(Name + u"/" + P.Name, this));
    return BtnSizeIs(Img.Get(), Size);
  };
  const int32_t L = S[bp_Left].Rect.Right, T = S[bp_Top].Rect.Bottom;
  const int32_t RW = S[bp_Right].Rect.Right - S[bp_Right].Rect.Left;
  const int32_t BH = S[bp_Bottom].Rect.Bottom - S[bp_Bottom].Rect.Top;

  // Borrowed from Img, whose reference has to last until the drawing below is finished.
  TDirectBitmap* Src = nullptr;
  if (IsCustom) {
    if (!Source(S[bp_Center]) || !(Src = GetDirectBitmap(Img.Get())))
      return GetErrTxtBitmap(u"Incorrect Image: " + S[bp_Center].Name);
  } else {
    // Every piece must lie inside its source before anything is copied.
    for (TBtnPiece K : BtnCopyOrder)
      if (!Source(S[K]) || !BtnRectInside(S[K].Rect, Size)) return GetErrTxtBitmap(u"Incorrect Image: " + S[K].Name);
    Src = GetDirectBitmap(Img.Get());
    if (!Src) return GetErrTxtBitmap(u"Incorrect Image: " + S[bp_Center].Name);
  }

  // Held by a reference so that each early return releases it; Detach at the end hands it to the
  // image.
  TRef<TSysBitmap> D = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(Width, H, PF_BGRA8));
  TDirectBitmap* DD = D ? static_cast<TSysDirectWrapper*>(D.Get())->Direct : nullptr;
  if (!DD) return GetErrTxtBitmap(u"Incorrect Image: " + S[bp_Center].Name);
  if (IsCustom) {
    T9Patch Patch;
    // The nine-patch needs just the four border sizes, so the other piece rectangles play no part
    // for custom styles.
    Init9Patch(Patch, Src, L, T, RW, BH);
    Draw9PatchBitmap(DD, Rect(0, 0, Width, H), Patch);
    Free9Patch(Patch);
  } else if (!CopyPieces(DD, State, Src)) {
    return nullptr;
  }
  // With all three shifts at 0 the pixels are left as copied.
  if (Hue != 0 || Saturation != 0 || Lightness != 0) {
    AdjustColorS32(D.Get(), Rect(0, 0, Width, H), this, Hue, Saturation, Lightness);
    // The adjustment stops at the program's cancel: a partly shifted
    // bitmap must not be cached under the full name.
    if (LoadCallBack && !LoadCallBack(this)) return nullptr;
  }
  // The image carries the full parameter name, which StringToBtnParams can take apart again.
  return ALLOCIMAGEFROMBITMAP(D.Detach(), true, BtnParamsToString(Name, State, Width, Hue, Saturation, Lightness));
}

// Copies the pieces row by row without vertical scaling. The middle comes first and the corners
// last, so on a narrow button the later pieces overwrite the earlier ones where they meet. False
// means cancelled, with D only partly filled.
bool TButtonProducer::CopyPieces(TDirectBitmap* D, TBTNState State, TDirectBitmap* Src) {
  const TBtnIniSection& S = IniFile.Sections[State];
  const int32_t Width = D->Width, H = D->Height, SW = Src->Width;
  const int32_t L = S[bp_Left].Rect.Right, T = S[bp_Top].Rect.Bottom;
  const int32_t RW = S[bp_Right].Rect.Right - S[bp_Right].Rect.Left;
  const int32_t BH = S[bp_Bottom].Rect.Bottom - S[bp_Bottom].Rect.Top;
  // The stretched middle; empty when the width leaves no room for it.
  const int32_t MidX0 = std::clamp(L, 0, Width), MidX1 = std::clamp(Width - RW, 0, Width);
  for (TBtnPiece K : BtnCopyOrder) {
    const TRect& P = S[K].Rect;
    const bool MiddleRows = K == bp_Center || K == bp_Left || K == bp_Right;
    const bool BottomRows = K == bp_Bottom || K == bp_RightBottom || K == bp_LeftBottom;
    const bool Repeat = K == bp_Center || K == bp_Top || K == bp_Bottom;
    const bool RightSide = K == bp_Right || K == bp_RightTop || K == bp_RightBottom;
    // Source rows. Middle pieces use the span between the top and bottom borders instead of their
    // own Top and Bottom.
    const int32_t Y0 = MiddleRows ? T : P.Top, Y1 = MiddleRows ? H - BH : P.Bottom;
    // Moves a bottom piece so that its first row lands where the bottom border begins. It is 0
    // when the piece already starts there in the source.
    const int32_t DY = BottomRows ? H - BH - P.Top : 0;
    // Destination columns [X0, X1) and the source column of X0.
    int32_t X0 = 0, X1 = 0, SX = 0;
    if (Repeat) {
      // Width 300 with L 25 and RW 27 gives columns 25 to 272. At width 40 the range runs from 25
      // to 13, and nothing is drawn.
      X0 = MidX0;
      X1 = MidX1;
      SX = P.Left;
      if (SX >= SW) continue;  // an empty piece on the source's right edge
    } else if (RightSide) {
      X0 = Width - RW;
      X1 = X0 + (P.Right - P.Left);
      SX = P.Left;
      // On a button narrower than the right border the piece loses its left columns. Width 20 with
      // RW 27 gives X0 = -7, so copying starts 7 columns further into the source and fills columns
      // 0 to 19.
      if (X0 < 0) {
        SX -= X0;
        X0 = 0;
      }
      X1 = std::min(X1, Width);
    } else {
      X0 = P.Left;
      X1 = std::min(P.Right, Width);
      SX = P.Left;
    }
    for (int32_t Y = std::max(Y0, 0); Y < std::min(Y1, H); ++Y) {
      const int32_t DRow = Y + DY;
      if (DRow < 0 || DRow >= H) continue;
      if (X1 > X0) {
        // A stretched piece repeats a single source pixel per row, the one in its leftmost column;
        // the others are copied pixel by pixel.
        TFColorA* Dst = D->Row32(DRow);
        const TFColorA* Row = Src->Row32(Y);
        if (Repeat)
          std::fill(Dst + X0, Dst + X1, Row[SX]);
        else
          std::memcpy(Dst + X0, Row + SX, size_t(X1 - X0) * sizeof(TFColorA));
      }
      // Asked after each row, including rows where the width left nothing to copy.
      if (OnProgress) {
        bool Cancel = false;
        OnProgress(this, Cancel);
        if (Cancel) return false;
      }
    }
  }
  return true;
}

// ---- TButtonProducerHost --------------------------------------------------------------------------

TButtonProducer* TButtonProducerHost::GetProducer(const String& AName) {
  // The returned pointer is borrowed: the host keeps the reference. Searching from the back makes
  // the newest producer win when names repeat.
  std::lock_guard<std::mutex> G(Lock);
  for (auto It = Producers.rbegin(); It != Producers.rend(); ++It)
    if ((*It)->Name == AName) return *It;
  auto* P = new TButtonProducer();
  // The callbacks are copied at creation, so changing the host's later does not reach existing
  // producers. AName is not stored here; the producer can be found by name only after a Read
  // method has set it.
  P->OnLoadImage = OnLoadImage;
  P->OnProgress = OnProgress;
  Producers.push_back(P);
  return P;
}

// Unlike GetProducer this never creates one: an unknown name gives nil.
TButtonProducer* TButtonProducerHost::FindProducer(const String& AName) {
  std::lock_guard<std::mutex> G(Lock);
  for (auto It = Producers.rbegin(); It != Producers.rend(); ++It)
    if ((*It)->Name == AName) return *It;
  return nullptr;
}

int32_t TButtonProducerHost::Count() {
  std::lock_guard<std::mutex> G(Lock);
  return int32_t(Producers.size());
}

void TButtonProducerHost::Dispose() {
  // Drops the host's references, so pointers handed out earlier must not be used afterwards unless
  // their user holds a reference.
  for (TButtonProducer* P : Producers) TRefObject::Free(P);
  Producers.clear();
  TRefObject::Dispose();
}
