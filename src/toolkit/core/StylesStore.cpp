/*
 * Turns the sheet text into cached look-ups: a style name picks a section, a state name in it
 * resolves to a state object, and that object with a scale gives a shared TStyleState whose
 * generator makes the views. The state cache is an index into States, written as a hidden key into
 * the state object itself, so aliases of one object end at one state. Colour expressions rest on
 * the colour section and on MinColor and MaxColor, so the constructor sets these first. The image
 * functions at the end recolour bitmaps by a store's palette or toward one colour.
 */
#include "toolkit/core/StylesStore.h"

#include <algorithm>
#include <cmath>

#include "base/CaseFolding.h"
#include "base/List.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/SystemFolders.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "graphics/text/FontUtils.h"
#include "graphics/vector/VectorIcon.h"
#include "ini/IniFile.h"
#include "toolkit/core/BoxGenerator.h"

bool DARKMODE = true;
TGetCustomStyle ONGETCUSTOMSTYLE = &LightButtonStyleRule;

namespace {

// Colour keys followed deeper than this are taken as a cycle.
constexpr int32_t MaxColorDepth = 16;

TStylesStore* GStores[2] = {nullptr, nullptr};
bool GTried[2] = {false, false};

TRefObject* Keep(TStylesStore* S, TRefObject* O) { return S->KeepObjects ? KeepForProcessLife(O) : O; }

// Marks the items present at the time of the call; keys added to the tree later go through
// SetIndexKey, which marks a new one itself.
void KeepTree(TIniList* L) {
  if (!L) return;
  KeepForProcessLife(L);
  for (int32_t I = 0; I < L->GetCount(); ++I) {
    TIniItem* It = L->GetItem(I);
    if (It->IsA(ic_List))
      KeepTree(static_cast<TIniList*>(It));
    else
      KeepForProcessLife(It);
  }
}

bool HasPoint(const TByteString& S) { return S.View().find('.') != std::string_view::npos; }

// The range test comes before the cast because converting an out-of-range float to uint8_t is
// undefined.
uint8_t ClampChannel(float V) {
  const float R = std::nearbyint(V);
  return uint8_t(R < 0 ? 0 : (R > 255 ? 255 : R));
}

void SetIndexKey(TStylesStore* S, TIniObject* Obj, const String& Key, int32_t Index) {
  const bool Existed = Obj->FindIdent(Key) != nullptr;
  TIniItem* It = Obj->GetIdent(Key);
  It->SetInt(Index);
  if (!Existed) Keep(S, It);
}

// A size a sheet gives in pixels: a finite number within 0 .. Max (a
// larger one, infinity included, is Max; a negative one or no number is 0).
float SheetSize(TIniItem* Item, float Max) {
  const double V = TIniItem::ToFloat(Item, 0);
  // Written as a negated test so that NaN, which compares false with everything, also ends as 0.
  if (!(V > 0)) return 0;
  return V < Max ? float(V) : Max;
}

// Frame widths and corner radii beyond these draw nothing more on any box.
constexpr float MaxSheetFrame = 256, MaxSheetRound = 4096;

}  // namespace

TByteString BuiltinStylesText() { return Data2ByteString(STYLES_TXT, STYLES_TXT_LEN); }

TIniSection* LightButtonStyleRule(TStylesStore* Store, const String& Name) {
  if (!Store || Store->Dark) return nullptr;
  const String F = FoldCase(Name);
  if (F != u"btn" && F != u"spdbtn") return nullptr;
  // Nil when the sheet lacks the light section, and ChooseSection then goes on to the section of
  // the plain name.
  return Store->Ini->FindSection(u"light_" + Name);
}

String StateIndexKey(float Scale) {
  if (Scale == 1.0f) return u"%idx";
  // Scales that round to the same percentage share a key: 1.5 gives "%idx150", and both 1.25 and
  // 1.251 give "%idx125".
  return u"%idx" + IntToStr(int32_t(std::nearbyint(double(Scale) * 100.0)));
}

// ---- Items ----------------------------------------------------------------------------

TList* TStyleItem::GetTags() {
  if (!Tags) Tags = static_cast<TList*>(Keep(Store, new TList));
  return Tags;
}

TStyleState* TStyleItem::GetState(const String& State, float Scale) {
  return Store->StateOfObject(Store->ResolveStateObject(Section, State), Scale);
}

void TStyleItem::Dispose() {
  if (Tags) {
    Tags->FreeItems();
    TRefObject::Free(std::exchange(Tags, nullptr));
  }
  TRefObject::Dispose();
}

// ---- States ---------------------------------------------------------------------------

TFColorA TStyleState::GetColor(const String& Key, const TFColorA& Default) {
  TIniItem* It = Obj ? Obj->FindIdent(Key) : nullptr;
  return It ? Store->ColorExpression(It->Data, Default) : Default;
}

void TStyleState::Init() {
  Color = GetColor(u"color", Store->DefColor);
  Fone = GetColor(u"fone", Store->DefFone);
  Font = Store->Font;
  Font.Colors = FontColors(Color.Color(), Fone.Color(), true);
  // Until here Color is the text colour, and Font has just taken it. Reading "framecolor" any
  // earlier would colour the text like the frame.
  Color = GetColor(u"framecolor", Color);
  const String T = FoldCase(TIniList::GetString(Obj, u"typ", u""));
  Typ = T == u"9patch" ? st_NinePatch : st_Box;
}

void TStyleState::Update() {
  if (Typ != st_Box) return;
  const float Frame = SheetSize(Obj ? Obj->FindIdent(u"frame") : nullptr, MaxSheetFrame);
  const float Round = SheetSize(Obj ? Obj->FindIdent(u"round") : nullptr, MaxSheetRound);
  // A state viewed while its scale was 0 already has a generator; it is replaced so that later
  // views use the present Scale. Views still held from the old one keep working without it.
  TRefObject::Free(Generator);
  Generator = static_cast<TStageGenerator*>(Keep(Store, new TBoxGenerator(Scale, Fone, Color, Frame, Round)));
}

TStageView* TStyleState::GetView(int32_t Width, int32_t Height) {
  if (!Generator) Update();
  return Generator ? Generator->GetView(Width, Height) : nullptr;
}

bool TStyleState::UpdateView(TStyleState* State, TStageView*& View, int32_t Width, int32_t Height) {
  if (!State) {
    const bool Had = View != nullptr;
    FreeView(View);
    return Had;
  }
  // The new view is fetched before the old one is released. For an unchanged size both are the
  // same object, which then keeps a reference throughout, so its image is not rendered again and
  // Changed is false.
  TStageView* N = State->GetView(Width, Height);
  const bool Changed = N != View;
  FreeView(View);
  View = N;
  return Changed;
}

void TStyleState::FreeView(TStageView*& View) { TRefObject::Free(std::exchange(View, nullptr)); }

void TStyleState::Dispose() {
  TRefObject::Free(std::exchange(Generator, nullptr));
  TRefObject::Dispose();
}

// ---- Store ----------------------------------------------------------------------------

TStylesStore::TStylesStore(const TByteString& Text, const String& ColorSectionName) {
  Ini = new TIniFile;
  // A sheet nested too deep loads as an empty one: the defaults below.
  Ini->LoadFromText(Text);
  ColorSection = Ini->GetSection(ColorSectionName);
  DefaultSection = Ini->GetSection(u"default");
  DefObject = DefaultSection->FindObject(u"def");
  // An empty object stands in for a missing "def", so ResolveStateObject has a last resort that is
  // not nil.
  if (!DefObject) DefObject = new TIniObject(DefaultSection, u"def", u"");
  // The order matters: numeric expressions are tones between MinColor and MaxColor, so both must
  // be set before DefFone, DefColor and the palette are worked out.
  MinColor = GetColor(u"min", CLA_WHITE);
  MaxColor = GetColor(u"max", CLA_BLACK);
  DefFone = ColorExpression(TIniItem::GetData(DefObject->FindIdent(u"fone")), MinColor);
  DefColor = ColorExpression(TIniItem::GetData(DefObject->FindIdent(u"color")), MaxColor);
  Dark = (int32_t(MinColor.B) + MinColor.G + MinColor.R) / 3 < 128;
  // Entry 0 is MinColor and entry 255 is MaxColor, which is the scale AdaptColor indexes.
  for (int32_t I = 0; I < 256; ++I) Palette[I] = GetRangeColor(float(I) * (1.0f / 255.0f));
  if (TFontUtils* U = FontUtils())
    U->GetDefFont(Font);
  else
    Font = FontParams(u"Arial", 9, 0, FontColors(CL_BLACK, CL_WHITE, true));
}

void TStylesStore::Dispose() {
  while (FirstItem) {
    TStyleItem* I = FirstItem;
    FirstItem = I->Next;
    I->Free();
  }
  Items.clear();
  for (TStyleState* S : States) S->Free();
  States.clear();
  TRefObject::Free(std::exchange(Icon, nullptr));
  TRefObject::Free(std::exchange(Ini, nullptr));
  TRefObject::Dispose();
}

TFColorA TStylesStore::GetRangeColor(float F) const {
  // From 255 to 0, F = 0.25 gives 191.25 and so 191; F = -0.1 gives 280.5, which is clamped to
  // 255.
  auto Ch = [&](uint8_t Lo, uint8_t Hi) { return ClampChannel(float(Lo) + (float(Hi) - float(Lo)) * F); };
  return {Ch(MinColor.B, MaxColor.B), Ch(MinColor.G, MaxColor.G), Ch(MinColor.R, MaxColor.R),
          Ch(MinColor.A, MaxColor.A)};
}

TFColorA TStylesStore::ColorExpression(const TByteString& S, const TFColorA& D, int32_t Depth) {
  if (S.IsEmpty()) return D;
  const uint8_t C0 = S.GetChar(0);
  if (C0 == '#') return ByteStrToFColorA(S, D);
  if (C0 == '-' || (C0 >= '0' && C0 <= '9')) {
    const int32_t N = S.GetLen();
    int32_t I = 1;
    while (I < N && S.GetChar(I) >= '0' && S.GetChar(I) <= '9') ++I;
    // A point belongs to the number only when a digit follows it, so "1.x" is read as 1 and "0.5x"
    // as 0.5. The step of 2 passes the point and that first digit.
    if (I + 1 < N && S.GetChar(I) == '.' && S.GetChar(I + 1) >= '0' && S.GetChar(I + 1) <= '9') {
      I += 2;
      while (I < N && S.GetChar(I) >= '0' && S.GetChar(I) <= '9') ++I;
    }
    const double F = S.ToFloatDef(0, 0, I);
    // The value is bounded before it is narrowed to float; one that is not finite becomes tone 0,
    // which is MinColor.
    return GetRangeColor(std::isfinite(F) ? float(std::clamp(F, -1e6, 1e6)) : 0.0f);
  }
  // Tested after the literal forms, so a colour or number reached at the last step still counts
  // and only a further key is refused.
  if (Depth >= MaxColorDepth) return D;
  TIniItem* K = ColorSection ? ColorSection->FindIdentEx(S, 0, S.GetLen()) : nullptr;
  // An unknown key goes on as an empty string, which the first test of the next call turns into D.
  return ColorExpression(K ? K->Data : TByteString(), D, Depth + 1);
}

TFColorA TStylesStore::GetColorBytes(const TByteString& Name, const TFColorA& D) {
  if (Name.IsEmpty()) return D;
  // The key is tried first, so a colour key that starts with a digit or '#' is found here, though
  // ColorExpression would read it as a literal. Depth starts at 1 because one key has already been
  // followed.
  if (TIniItem* K = ColorSection ? ColorSection->FindIdentEx(Name, 0, Name.GetLen()) : nullptr)
    return ColorExpression(K->Data, D, 1);
  return ColorExpression(Name, D);
}

TFColorA TStylesStore::GetColor(const String& Name, const TFColorA& D) {
  return GetColorBytes(StringToByteString(Name), D);
}

TIniSection* TStylesStore::ChooseSection(const String& Name) {
  if (ONGETCUSTOMSTYLE)
    if (TIniSection* S = ONGETCUSTOMSTYLE(this, Name)) return S;
  if (TIniSection* S = Ini->FindSection(Name)) return S;
  return DefaultSection;
}

TIniObject* TStylesStore::LookupState(TIniSection* Section, const String& State) {
  if (!Section) return nullptr;
  if (TIniItem* K = Section->FindIdent(State)) {
    const TByteString V = K->Data;
    // An alias without a point names an object of "default", not of the section that holds the
    // alias. "btn.hot" splits at the first point into section "btn" and object "hot". The target
    // is sought as an object only, so an alias to another alias is not followed.
    if (!HasPoint(V)) return DefaultSection->FindObject(V.ToString());
    const std::string_view View = V.View();
    const size_t Dot = View.find('.');
    TIniSection* Sec = Ini->FindSection(V.ToString(0, int32_t(Dot)));
    return Sec ? Sec->FindObject(V.ToString(int32_t(Dot) + 1)) : nullptr;
  }
  return Section->FindObject(State);
}

// An alias with a missing target counts as not found and falls through to the next choice. The
// result must not be nil, as StateOfObject uses it unchecked.
TIniObject* TStylesStore::ResolveStateObject(TIniSection* Section, const String& State) {
  if (TIniObject* O = LookupState(Section, State)) return O;
  if (TIniObject* O = LookupState(DefaultSection, State)) return O;
  return DefObject;
}

TStyleState* TStylesStore::StateOfObject(TIniObject* Obj, float Scale) {
  const String Key = StateIndexKey(Scale);
  auto Cached = [&](const String& K) -> TStyleState* {
    // An absent key gives -1, and an index outside States counts as a miss, since the sheet text
    // could hold a key of this name too.
    const int32_t I = TIniItem::ToInt(Obj->FindIdent(K), -1);
    return I >= 0 && size_t(I) < States.size() ? States[size_t(I)] : nullptr;
  };
  if (TStyleState* S = Cached(Key)) return S;
  TStyleState* Zero = Cached(u"%idx0");
  // Requests at 0, 1.5 and 2 show the scheme: the first makes state n under "%idx0", the second
  // gives that same state scale 1.5 and adds "%idx150" = n, and the third finds Zero already
  // scaled and makes a new state under "%idx200". Pointers handed out at scale 0 stay valid
  // throughout.
  if (Scale > 0 && Zero && Zero->Scale == 0) {
    // An unscaled state is adopted by the first scaled request.
    Zero->Scale = Scale;
    Zero->Update();
    SetIndexKey(this, Obj, Key, TIniItem::ToInt(Obj->FindIdent(u"%idx0"), 0));
    return Zero;
  }
  auto* S = static_cast<TStyleState*>(Keep(this, new TStyleState(this, Scale, Obj)));
  S->Init();
  if (Scale > 0) S->Update();
  States.push_back(S);
  const int32_t Index = int32_t(States.size()) - 1;
  SetIndexKey(this, Obj, Key, Index);
  // Lets a later request at scale 0, such as GetStateColor makes, reuse this state instead of
  // making another.
  if (Scale > 0 && !Zero) SetIndexKey(this, Obj, u"%idx0", Index);
  return S;
}

TStyleItem* TStylesStore::GetStyle(const String& Name) {
  const String F = FoldCase(Name);
  auto It = Items.find(F);
  if (It != Items.end()) return It->second;
  auto* I = static_cast<TStyleItem*>(Keep(this, new TStyleItem));
  I->Name = StringToByteString(Name);
  I->Store = this;
  // Chosen once per folded name: a change of ONGETCUSTOMSTYLE does not reach items already made.
  I->Section = ChooseSection(Name);
  I->Next = FirstItem;
  FirstItem = I;
  Items[F] = I;
  return I;
}

TStyleState* TStylesStore::GetState(const String& Style, const String& State, float Scale) {
  return GetStyle(Style)->GetState(State, Scale);
}

TFColorA TStylesStore::GetStateColor(const String& Style, const String& State, const String& Key,
                                     const TFColorA& Default) {
  // Scale 0 fetches the state without building a generator for it, as a colour needs none.
  return GetState(Style, State, 0)->GetColor(Key, Default);
}

TImage* TStylesStore::LoadIcon(const String& Name, int32_t Width, int32_t Height, const TFColorA& Color,
                               int32_t Angle) {
  TIniSection* Icons = Ini->FindSection(u"icons");
  TIniObject* Obj = Icons ? Icons->FindObject(Name) : nullptr;
  if (!Obj) return nullptr;
  // One parser object serves all icons and is filled anew by each ParseIconObj. Its callback holds
  // a plain pointer to this store, so the icon must not be used after the store is gone.
  if (!Icon) {
    Icon = static_cast<TVectorIcon*>(Keep(this, new TVectorIcon));
    Icon->OnGetColor = [this](const String& Text, const TFColorA& D) { return GetColor(Text, D); };
  }
  if (!Icon->ParseIconObj(Obj)) return nullptr;
  return Icon->GetImage(Width, Height, Color, Angle);
}

// ---- Shared stores --------------------------------------------------------------------

TByteString LoadStylesText() {
  const String Dir = GetBundleResourcesDir();
  if (!Dir.empty()) {
    const String File = AddPathDelimiter(Dir) + u"styles.txt";
    if (FileExists(File)) {
      try {
        auto F = MakeRef<TFileStream>(File, am_Read, dm_DenyNone, om_OpenExisting);
        const int64_t Size = F->GetSize();
        // A sheet is a few kilobytes; anything past 1 MB is not one.
        if (Size > 0 && Size <= (1 << 20)) {
          std::vector<uint8_t> Bytes(size_t(Size), 0);
          // A short read returns nothing here and ends at the built-in text. The 1 MB limit also
          // keeps the casts of Size to int32_t exact.
          if (F->ReadBuffer(Bytes.data(), int32_t(Size)) == int32_t(Size))
            return Data2ByteString(Bytes.data(), int32_t(Size));
        }
      } catch (...) {
        // Unreadable: the built-in sheet serves.
      }
    }
  }
  return BuiltinStylesText();
}

TStylesStore* GetStyles(bool Dark) {
  const int32_t I = Dark ? 1 : 0;
  if (GStores[I] || GTried[I]) return GStores[I];
  // Set before the store is built, so if construction throws, later calls return nil instead of
  // trying again.
  GTried[I] = true;
  auto* S = new TStylesStore(LoadStylesText(), Dark ? u"darkcolors" : u"lightcolors");
  // Switched on only after the constructor has run: KeepTree marks the tree built there, and Keep
  // takes care of what is added from now on.
  S->KeepObjects = true;
  KeepForProcessLife(S);
  KeepTree(S->Ini);
  GStores[I] = S;
  return S;
}

// ---- Dark adaptation and tinting ----------------------------------------------------

TFColorA AdaptColor(const TFColorA& C, const TFColorA* P) {
  return {P[255 - C.B].B, P[255 - C.G].G, P[255 - C.R].R, C.A};
}

TImage* AdaptImage(TStylesStore* Store, TImage* Image) {
  if (!Store || !Store->Dark || !Image) return Image;
  TBitmap* Src = Image->GetOriginalBitmap();
  if (!Src) return Image;
  const bool Alpha = Image->Params.PixelFormat && Image->Params.PixelFormat->HasAlpha;
  auto* B = new TDirectBitmap(Src->Width, Src->Height, Alpha ? PF_BGRA8 : PF_BGR8);
  B->Assign(Src);
  // Released only after Assign has copied the pixels, because Src was obtained from Image. The
  // early returns above hand back the caller's own reference, so in each case the result replaces
  // Image.
  TRefObject::Free(Image);
  for (int32_t Y = 0; Y < B->Height; ++Y) {
    if (Alpha) {
      TFColorA* R = B->Row32(Y);
      for (int32_t X = 0; X < B->Width; ++X) R[X] = AdaptColor(R[X], Store->Palette);
    } else {
      TFColor* R = B->Row24(Y);
      for (int32_t X = 0; X < B->Width; ++X) R[X] = AdaptColor(FColorToFColorA(R[X], 255), Store->Palette).Color();
    }
  }
  return ALLOCIMAGEFROMBITMAP(B, true, u"adapted");
}

TDirectBitmap* GetColorizedBitmap(TImage* Image, const TFColor& C) {
  TBitmap* Src = Image ? Image->GetOriginalBitmap() : nullptr;
  if (!Src) return nullptr;
  auto* B = new TDirectBitmap(Src->Width, Src->Height, PF_BGRA8);
  B->Assign(Src);
  int32_t MaxS = 0;
  for (int32_t Y = 0; Y < B->Height; ++Y) {
    TFColorA* R = B->Row32(Y);
    for (int32_t X = 0; X < B->Width; ++X) {
      TFColorA& P = R[X];
      // The first pass stores lightness in B and colour strength in G for the second. Blue 0,
      // green 0, red 200 gives L = 50 and S = 150; a grey pixel gives its own value and S = 0.
      const int32_t L = (P.B + 2 * P.G + P.R) >> 2;
      const int32_t S = Max(Max(std::abs(P.R - L), std::abs(P.B - L)), std::abs(P.G - L));
      P.B = uint8_t(L);
      P.G = uint8_t(S);
      MaxS = Max(MaxS, S);
    }
  }
  // K stretches the strongest colour in the image to nearly full strength in 16.16 fixed point:
  // MaxS = 150 gives K = 436, and 150 * 436 / 256 is 255. Min is needed for a MaxS such as 1,
  // which would give 256.
  const int32_t K = MaxS > 0 ? 65536 / MaxS : 0;
  for (int32_t Y = 0; Y < B->Height; ++Y) {
    TFColorA* R = B->Row32(Y);
    for (int32_t X = 0; X < B->Width; ++X) {
      TFColorA& P = R[X];
      const int32_t L = P.B;
      const int32_t S = MaxS > 0 ? Min(255, P.G * K / 256) : P.G;
      // Moves each channel from the lightness toward C by S / 256. With L = 50, S = 255 and C.R =
      // 255, red becomes 50 + 204 = 254; with S = 0 the pixel stays grey. Alpha is left as it was.
      P.B = uint8_t(L + S * (C.B - L) / 256);
      P.G = uint8_t(L + S * (C.G - L) / 256);
      P.R = uint8_t(L + S * (C.R - L) / 256);
    }
  }
  return B;
}
