/*
 * Answers picture requests whose names start with a fixed prefix by making the picture, and keeps
 * the state that the slides of a show share. A name reaches OnLoadImageCallback through the
 * accessor's source, is classified by its prefix, and goes to a maker that returns a new image or
 * nil. Makers may ask the accessor for their own source picture, so requests can nest. Button
 * pictures need an earlier LoadButtonStyle call, which reads the style and records its folder for
 * GetButtonBitmap. Three mutexes guard the styles, the style folders and the shared generator;
 * they are separate because loading a style can call back into the host.
 */
#include "slideshow/scene/KivSlideHost.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/Exception.h"
#include "base/SysString.h"
#include "files/Log.h"
#include "files/PathVariables.h"
#include "files/Stream.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ShowPixelBudget.h"
#include "graphics/images/SysImage.h"
#include "graphics/ops/AlphaUtils.h"
#include "graphics/ops/BilinearResize.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/imagery/ButtonGenerator.h"
#include "slideshow/imagery/ButtonProducer.h"
#include "slideshow/imagery/MaskGenerator.h"
#include "slideshow/imagery/ShadowGenerator.h"
#include "slideshow/imagery/TextBitmapStore.h"
#include "slideshow/imagery/VectorTextProducer.h"
#include "base/StringList.h"
#include "graphics/vectortext/GlyphCache.h"
#include "graphics/vectortext/VectorText.h"
#include "project/format/ValueCodecs.h"
#include "slideshow/scene/AbstractExtractorWrapper.h"

namespace {

// Indexed by TPseudoNameKind, so the order here must match the enum. A kind added to the enum
// without a prefix here would leave a null pointer that PseudoNameKind then compares against.
constexpr const char16_t* Prefixes[pn_None] = {u"CustomBtn:",   u"Button: ",          u"Shadow: ",
                                              u"Text: ",        u"Mask: ",            u"PresetedMask:",
                                              u"SlideEffectBuffer:", u"EffectResource:", u"TextWithSize:"};

bool IsDelimiter(char16_t C) { return C == u'/' || C == u'\\'; }

// Decides which names MakeShadow accepts as a source. The answer depends on the prefix alone;
// whether the picture exists is not looked at.
bool IsShadowSource(const String& Name) {
  switch (PseudoNameKind(Name)) {
    case pn_None:
    case pn_Text:
    case pn_Button:
    case pn_CustomButton:
      return true;
    // A mask passes when the rest of its name, after the 6 characters of the prefix, is a plain
    // file: "Mask: a.png" is accepted, "Mask: Shadow: ..." is not.
    case pn_Mask:
      // "Mask: " followed by the picture file the mask is made of.
      return PseudoNameKind(Name.substr(6)) == pn_None;
    default:
      return false;
  }
}

}  // namespace

// No prefix is the beginning of another ("Text: " and "TextWithSize:" part at the fifth
// character), so at most one can match. Keep that true when adding one, or the order of the tests
// starts to matter.
TPseudoNameKind PseudoNameKind(const String& Name) {
  for (int K = 0; K < pn_None; ++K)
    if (Name.starts_with(Prefixes[K])) return TPseudoNameKind(K);
  return pn_None;
}

bool IsGeneratedPictureName(const String& Name) {
  const TPseudoNameKind K = PseudoNameKind(Name);
  return K == pn_Shadow || K == pn_PresetMask;
}

// Prefixes has no entry for pn_None, so the comparison also keeps the index inside the array.
const char16_t* PseudoNamePrefix(TPseudoNameKind Kind) { return Kind < pn_None ? Prefixes[Kind] : u""; }

String ReadExeGUID(TStream* Stream) {
  if (!Stream) return String();
  try {
    // The size is checked before anything is allocated, so a damaged count cannot ask for a huge
    // string. A count of 38 needs 4 + 76 bytes from the current position.
    const int64_t Left = Stream->GetSize() - Stream->GetPosition();
    if (Left < 4) return String();
    const int32_t Count = Stream->ReadInteger();
    // The count is widened before doubling, because a large 32-bit count times 2 would overflow
    // and could pass the test. Zero also gives the empty key.
    if (Count <= 0 || int64_t(Count) * 2 > Left - 4) return String();
    String Text(size_t(Count), u'\0');
    if (Stream->ReadBuffer(Text.data(), Count * 2) != Count * 2) return String();
    return Text;
  } catch (const Exception&) {
    return String();
  }
}

String JoinInsideFolder(const String& Folder, const String& Name) {
  const char16_t Delim = RecognizePathDelimiter(Folder);
  if (Name.empty() || IsDelimiter(Name[0]) || (Name.size() >= 2 && Name[1] == u':')) return String();
  String Joined;
  size_t Start = 0;
  // The test is <= so that the last part is handled too: there End stops at the size and Start
  // becomes size + 1, which ends the loop. A trailing delimiter yields one empty part, which is
  // dropped.
  while (Start <= Name.size()) {
    size_t End = Start;
    while (End < Name.size() && !IsDelimiter(Name[End])) ++End;
    const String Part = Name.substr(Start, End - Start);
    // Just the exact part ".." is refused; a name such as "a..b" passes.
    if (Part == u"..") return String();
    if (!Part.empty() && Part != u".") {
      if (!Joined.empty()) Joined += Delim;
      Joined += Part;
    }
    Start = End + 1;
  }
  // A name made of nothing but "." and empty parts, such as "./", would otherwise resolve to the
  // folder itself.
  if (Joined.empty()) return String();
  if (Folder.empty()) return Joined;
  return IsDelimiter(Folder.back()) ? Folder + Joined : Folder + Delim + Joined;
}

// ---- The host -------------------------------------------------------------------------

TKivSlideHost::TKivSlideHost(TFileAccessor* AAccessor, bool AOwnsAccessor, const String& AButtonsPath,
                             TVisibleSizeFunc OnGetVisibleSize, TFactoryFunc OnGetFactory,
                             TProjectSectionFunc OnGetProjectSection, TEffectResourceFunc OnGetEffectResource)
    : FVideoHosts(),
      FOnGetVisibleSize(std::move(OnGetVisibleSize)),
      FOnGetEffectResource(std::move(OnGetEffectResource)),
      FOnGetFactory(std::move(OnGetFactory)),
      FOnGetProjectSection(std::move(OnGetProjectSection)),
      FAccessor(AAccessor),
      FOwnsAccessor(AOwnsAccessor),
      FButtonsPath(AButtonsPath) {
  // Dispose gives this reference back under the same flag, so FOwnsAccessor must not change in
  // between.
  if (FOwnsAccessor) TRefObject::AddRef(FAccessor);
  FPixelBudget = new TShowPixelBudget();
  FButtonProducers = new TButtonProducerHost;
  FButtonProducers->OnLoadImage = [this](const String& Name) { return GetButtonBitmap(Name); };
  FButtonProducers->OnProgress = [this](TRefObject* Sender, bool& Cancel) { OnProgress(Sender, Cancel); };
  FButtonGenerator = new TButtonGenerator;
  if (FAccessor && FAccessor->GetSource()) {
    // The callback captures this, so the handle is kept in FLoadCallback and released in Dispose
    // before the accessor is let go.
    FLoadCallback = FAccessor->GetSource()->RegisterLoadCallback(
        [this](TRefObject* Sender, const String& Name) { return OnLoadImageCallback(Sender, Name); });
    FAccessor->GetSource()->IsGeneratedName = IsGeneratedPictureName;
  }
  if (FAccessor) {
    try {
      // ReadExeGUID turns its own read errors into an empty key, so the stream is still freed
      // after a failed read. The outer catch covers opening it.
      TStream* S = FAccessor->GetStream(u"ExeGUID");
      FGlyphStorageKey = ReadExeGUID(S);
      TRefObject::Free(S);
    } catch (const Exception&) {
      FGlyphStorageKey.clear();
    }
  }
  // The glyphs of one show's fonts are kept under its key; another key
  // empties the storage.
  GlyphStorage()->SetGUID(FGlyphStorageKey);
}

// The generator, the producers and the load callback go first, since the latter two hold lambdas
// that call back into this host and its accessor. Fields passed through std::exchange are already
// null while their object is being released.
void TKivSlideHost::Dispose() {
  TRefObject::Free(std::exchange(FButtonGenerator, nullptr));
  TRefObject::Free(std::exchange(FButtonProducers, nullptr));
  TRefObject::Free(std::exchange(FLoadCallback, nullptr));
  if (FOwnsAccessor) TRefObject::Free(FAccessor);
  FAccessor = nullptr;
  // The wrappers can outlive the host because the list does not own them. Their back pointer is
  // cleared so that they do not reach a host that is gone, unless another host has since taken
  // them over.
  for (TAbstractExtractorWrapper* W : FVideoHosts)
    if (W->Host == this) W->Host = nullptr;
  FVideoHosts.clear();
  TRefObject::Free(std::exchange(FColorProfile, nullptr));
  TRefObject::Free(std::exchange(FShadowGenerator, nullptr));
  TRefObject::Free(std::exchange(FMaskGenerator, nullptr));
  TRefObject::Free(std::exchange(FPixelBudget, nullptr));
  TRefObject::Dispose();
}

void TKivSlideHost::SetColorProfile(TColorProfile* Profile) {
  if (Profile == FColorProfile) return;
  // The new profile is referenced before the old one is released, so it cannot disappear in
  // between.
  TRefObject::AddRef(Profile);
  TRefObject::Free(std::exchange(FColorProfile, Profile));
}

void TKivSlideHost::OnProgress(TRefObject* Sender, bool& Abort) {
  // LoadCallBack returns true to go on, so its result is inverted here. With no callback set,
  // nothing is aborted.
  Abort = LoadCallBack ? !LoadCallBack(Sender) : false;
}

TImage* TKivSlideHost::GetButtonBitmap(const String& Name) {
  // Names are the style's folder name, "/" and the picture's file name.
  String Folder = FButtonsPath;
  {
    // The lock covers just the lookup, and the folder is copied out, so the picture is read
    // without it. Being a different mutex from FButtonLock, it also lets a producer call here
    // while LoadButtonStyle or MakeButton holds that one.
    std::lock_guard<std::mutex> G(FFolderLock);
    // The style is the text before the first "/": "Aqua/up.png" looks up "Aqua". Without a "/" the
    // whole name is the key.
    const auto It = FStyleFolders.find(Name.substr(0, Name.find(u'/')));
    if (It != FStyleFolders.end()) Folder = It->second;
  }
  const String Path = JoinInsideFolder(Folder, Name);
  if (Path.empty()) {
    LogOut(u"Slide host: a button picture outside the buttons folder is refused: " + Name);
    return nullptr;
  }
  return FAccessor ? FAccessor->GetImage(Path) : nullptr;
}

TSize TKivSlideHost::GetSlideVisibleSize() { return FOnGetVisibleSize ? FOnGetVisibleSize() : TSize{}; }

TVideoFrameFactory* TKivSlideHost::GetFactory() { return FOnGetFactory ? FOnGetFactory() : nullptr; }

TIniList* TKivSlideHost::GetProjectSection(const String& Section) {
  return FOnGetProjectSection ? FOnGetProjectSection(Section) : nullptr;
}

TAbstractExtractorWrapper* TKivSlideHost::FindVideoHost(const String& FileName) {
  for (TAbstractExtractorWrapper* W : FVideoHosts)
    if (W->Name == FileName) {
      W->_AddRef();
      return W;
    }
  return nullptr;
}

void TKivSlideHost::AddVideoHost(TAbstractExtractorWrapper* Wrapper) {
  if (!Wrapper) return;
  FVideoHosts.push_back(Wrapper);
  Wrapper->Host = this;
}

void TKivSlideHost::RemVideoHost(TAbstractExtractorWrapper* Wrapper) {
  auto It = std::find(FVideoHosts.begin(), FVideoHosts.end(), Wrapper);
  if (It == FVideoHosts.end()) return;
  FVideoHosts.erase(It);
  // A wrapper that has since been added to another host keeps that host.
  if (Wrapper->Host == this) Wrapper->Host = nullptr;
}

// ---- Pseudo names ---------------------------------------------------------------------

TImage* TKivSlideHost::OnLoadImageCallback(TRefObject* /*Sender*/, const String& Name) {
  const TPseudoNameKind Kind = PseudoNameKind(Name);
  // Errors of the Exception family stop here and become a logged nil, so the makers below may
  // throw instead of reporting failure themselves.
  try {
    switch (Kind) {
      case pn_Mask:
        // Masks and effect resources get the name without its prefix (6 and 15 characters); the
        // other makers that take a name get all of it and parse it themselves.
        return LoadMask(Name.substr(6));
      case pn_EffectBuffer:
        return MakeEffectBuffer();
      case pn_EffectResource:
        return MakeEffectResource(Name.substr(15));
      case pn_Shadow:
        return MakeShadow(Name);
      case pn_PresetMask:
        return MakePresetMask(Name);
      case pn_Text:
        return MakeText(Name);
      case pn_TextWithSize:
        return MakeSizedText(Name);
      case pn_CustomButton:
        return MakeCustomButton(Name);
      case pn_Button:
        return MakeButton(Name);
      default:
        return nullptr;
    }
  } catch (const Exception& E) {
    LogOut(u"Slide host: " + Name + u": " + E.Message());
    return nullptr;
  }
}

TImage* TKivSlideHost::LoadMask(const String& FileName) {
  if (!FAccessor) return nullptr;
  TRef<TImage> Src = TRef<TImage>::Adopt(FAccessor->GetImage(FileName));
  if (!Src || !Src->Store) return nullptr;
  TBitmap* Original = Src->GetOriginalBitmap();
  TSysBitmap* Copy = Original ? AllocSysBitmap(Original->GetSize(), PF_BGRA8) : nullptr;
  if (!Copy) return nullptr;
  Copy->Assign(Original);
  // Asked of the original, because the copy has an alpha channel whatever the source had.
  const bool SourceAlpha = Original->PixelFormat && Original->PixelFormat->HasAlpha;
  // Without alpha, or with alpha that is opaque throughout, the shape of the mask can only lie in
  // the colours, so alpha is derived from them. A picture with real transparency keeps its own.
  if (!SourceAlpha || IsOpaqueBitmap(Copy)) RestoreAlphaChannelByRGB(Copy);
  return ALLOCIMAGEFROMBITMAP(Copy, true, u"Mask: " + FileName);
}

TImage* TKivSlideHost::MakeEffectBuffer() {
  const TSize S = GetSlideVisibleSize();
  if (S.cx <= 0 || S.cy <= 0) return nullptr;
  TSysBitmap* B = AllocSysBitmap(S, PF_BGR8);
  if (!B) return nullptr;
  // The buffer starts as opaque black at the visible size of the slide.
  B->FillRect({0, 0, S.cx, S.cy}, TFColorA{0, 0, 0, 255});
  return ALLOCIMAGEFROMBITMAP(B, true, u"zaglushka for slide-effect buffer");
}

TImage* TKivSlideHost::MakeEffectResource(const String& Rest) {
  // One digit: resources 0 to 9.
  if (Rest.empty() || Rest[0] < u'0' || Rest[0] > u'9' || !FOnGetEffectResource) return nullptr;
  // The first character alone selects the resource: "3" gives 3, and "12" gives 1.
  TRef<TImage> Res = TRef<TImage>::Adopt(FOnGetEffectResource(int32_t(Rest[0] - u'0')));
  const TSize S = GetSlideVisibleSize();
  if (!Res || !Res->Store || S.cx <= 0 || S.cy <= 0) return nullptr;
  TBitmap* Src = Res->Store->GetBitmap(0, PF_BGR8, TSysBitmap::Class());
  TSysBitmap* B = Src ? AllocSysBitmap(S, PF_BGR8) : nullptr;
  if (!B) return nullptr;
  // If the resize fails, the picture is plain black, so the new bitmap never goes out with
  // undefined pixels.
  if (!BilinearResizeAuto(B, Src)) B->FillRect({0, 0, S.cx, S.cy}, TFColorA{0, 0, 0, 255});
  return ALLOCIMAGEFROMBITMAP(B, true, u"effect resource");
}

TImage* TKivSlideHost::MakeShadow(const String& Name) {
  TShadowParams P;
  StringToShadowParams(Name, P);
  // Texts, buttons and masked pictures cast shadows like picture files; a
  // shadow of a shadow (or of a mask made from one) would recurse once per
  // level of the name and is refused.
  const TPseudoNameKind Source = PseudoNameKind(P.ImageName);
  // SHADOWBOXNAME is let through by name, before the check on the kind of source.
  if (P.ImageName != SHADOWBOXNAME && !IsShadowSource(P.ImageName)) {
    LogOut(u"Slide host: a shadow of a generated picture is refused: " + Name);
    return nullptr;
  }
  if (!FShadowGenerator)
    FShadowGenerator = new TShadowGenerator([this](TRefObject* Sender, bool& Cancel) { OnProgress(Sender, Cancel); });
  if (P.Multi && Source == pn_Text && FAccessor) {
    // Per-glyph shadows of a text whose store made one picture per glyph.
    TRef<TImage> Text = TRef<TImage>::Adopt(FAccessor->GetImage(P.ImageName));
    auto* Store = Text ? dynamic_cast<TTextBitmapStore*>(Text->Store) : nullptr;
    // Rendering an animated text's store makes its glyph pictures.
    if (Store && Store->LineImages.empty()) Text->GetOriginalBitmap();
    if (Store && !Store->LineImages.empty()) return FShadowGenerator->CreateShadowList(P, Store->LineImages);
  }
  // Reached for single shadows, and also for a Multi text that has no glyph pictures, which then
  // gets one shadow as a whole.
  return FShadowGenerator->CreateShadow(P, FAccessor);
}

TImage* TKivSlideHost::MakePresetMask(const String& Name) {
  TMaskParams P;
  StringToMaskParams(Name, P);
  if (!FMaskGenerator) {
    FMaskGenerator = new TMaskGenerator;
    FMaskGenerator->OnProgress = [this](TRefObject* Sender, bool& Cancel) { OnProgress(Sender, Cancel); };
  }
  return FMaskGenerator->CreateMask(P);
}

TImage* TKivSlideHost::MakeText(const String& Name) {
  TVectorText* Text = nullptr;
  TTextParams Params;
  TTextTransformParams Transform;
  TSize Size;
  try {
    // Text may already be set when this throws, so it is freed before the error travels on to
    // OnLoadImageCallback, which logs it.
    Size = GetSizeForTextBitmapStore(Name, FAccessor, Text, Params, Transform);
  } catch (...) {
    TRefObject::Free(Text);
    throw;
  }
  // A text without ink has nothing to show.
  if (!Text || Size.cx <= 0 || Size.cy <= 0) {
    TRefObject::Free(Text);
    return nullptr;
  }
  // From here on this method no longer frees Text, which is handed to the store. The local
  // reference to the store ends on return, so the image has to hold its own.
  TRef<TTextBitmapStore> Store =
      TRef<TTextBitmapStore>::Adopt(new TTextBitmapStore(Name, Size, PF_BGRA8, Text, nullptr, Params, Transform));
  return new TImage(Store.Get());
}

TImage* TKivSlideHost::MakeSizedText(const String& Name) {
  TSize Box{0, 0};
  const String Caption = String2TextAndSize(Name, Box);
  // The product is taken in 64 bits so that it cannot overflow. The limit is 67108864 pixels: 8192
  // x 8192 still passes.
  if (Box.cx <= 0 || Box.cy <= 0 || int64_t(Box.cx) * Box.cy > 64 * 1024 * 1024) return nullptr;
  const TFColorA Light{170, 170, 170, 255}, Dark{100, 100, 100, 255};
  TRef<TSysBitmap> Result = TRef<TSysBitmap>::Adopt(AllocSysBitmap(Box, PF_BGR8));
  if (!Result) return nullptr;
  Result->FillRect({0, 0, Box.cx, Box.cy}, Light);
  // The light frame is 2 % of the height on all sides: a height of 480 gives 9.6, rounded to 10.
  // In a box too narrow for two borders the dark inside is left out.
  const int32_t B = int32_t(std::nearbyint(0.02 * Box.cy));
  if (Box.cx - 2 * B > 0 && Box.cy - 2 * B > 0) Result->FillRect({B, B, Box.cx - B, Box.cy - B}, Dark);

  // Without a text producer the framed box is still returned, just without its caption.
  TRef<TTextProducer> Producer = TRef<TTextProducer>::Adopt(ALLOCTEXTPRODUCER ? ALLOCTEXTPRODUCER() : nullptr);
  if (Producer) {
    Producer->OnProgress = [this](bool& Cancel) { OnProgress(this, Cancel); };
    TRef<TStringList> Lines = MakeRef<TStringList>();
    Lines->Add(Caption);
    TVectorText* Text = AllocVectorText(DefFontParams(), Lines.Get());
    Producer->SetText(Text, true);
    const TFloatSize Natural = Text ? Text->GetBmpSize(1.0, 0) : TFloatSize{};
    // The text fits into 90 % of the width and 20 % of the height; a text
    // without ink leaves the box empty.
    if (Natural.cx > 0 && Natural.cy > 0) {
      // Compares the shape of the allowed area with that of the text to find the side that limits.
      // For a 1000 x 500 box the area is 900 x 100, a ratio of 9. Text of 600 x 50 (ratio 12) is
      // limited by width, scale 1.5; text of 300 x 50 (ratio 6) by height, scale 2.
      const double Scale = 0.9 * Box.cx / (0.2 * Box.cy) <= double(Natural.cx) / Natural.cy
                               ? 0.9 * Box.cx / Natural.cx
                               : 0.2 * Box.cy / Natural.cy;
      TRef<TImage> Picture = TRef<TImage>::Adopt(
          Producer->GetBitmapEx(Light, Dark, false, false, u"Text Zaglushka", Scale, TFloatPoint{0, 0}));
      if (TBitmap* TB = Picture ? Picture->GetOriginalBitmap() : nullptr) {
        // Centres the picture: 600 x 100 in a 1000 x 500 box lands at 200, 200.
        const int32_t L = (Box.cx - TB->Width) / 2, T = (Box.cy - TB->Height) / 2;
        Result->AssignPixels({L, T, L + TB->Width, T + TB->Height}, TB, {0, 0});
      }
    }
  }
  // Until Detach, the reference frees the bitmap if a step above throws; after it, the image is
  // responsible for the bitmap.
  return ALLOCIMAGEFROMBITMAP(Result.Detach(), true, u"Sized Text Zaglushka");
}

// ---- Buttons ----------------------------------------------------------------------------

TButtonProducer* TKivSlideHost::GetBtnProd(const String& Name) { return FButtonProducers->GetProducer(Name); }

TStream* TKivSlideHost::OpenButtonDefinition(const String& Folder, const String& Theme) {
  // A style is a folder right below the buttons folder: a theme from a
  // project may not name a path. No folder is no folder (never the
  // working directory).
  if (Theme.empty() || Theme.find_first_of(u"/\\") != String::npos || Theme.find(u"..") != String::npos)
    return nullptr;
  if (!FAccessor || Folder.empty()) return nullptr;
  // JoinInsideFolder also catches what the test above lets by, such as a theme starting with a
  // drive letter and colon; the empty path then gives nil.
  const String Path = JoinInsideFolder(Folder, Theme + RecognizePathDelimiter(Folder) + DEF_INIFILE);
  return Path.empty() ? nullptr : FAccessor->GetStream(Path);
}

TButtonProducer* TKivSlideHost::LoadButtonStyle(String& Theme) {
  // Held for the whole load, so two threads cannot load the same style at once. It is not
  // recursive: nothing called from here may come back to LoadButtonStyle or MakeButton.
  std::lock_guard<std::mutex> G(FButtonLock);
  if (Theme.starts_with(u"CustomBtn:")) {
    // The key is the full text including the inline style, so two different styles get two
    // producers. An existing one is returned without checking Loaded, unlike the folder styles
    // below.
    TButtonProducer* P = FButtonProducers->FindProducer(Theme);
    if (!P) {
      P = GetBtnProd(Theme);
      // Renders the three states through the accessor ("CustomBtn:" names).
      P->ReadFromString(Theme.substr(10), FAccessor);
    }
    return P;
  }
  // The list holds copies, so assigning Theme inside the loop does not alter the names being
  // tried.
  for (const String& Name : {Theme, String(u"Aqua")}) {
    if (TButtonProducer* P = FButtonProducers->FindProducer(Name); P && P->Loaded) {
      Theme = Name;
      return P;
    }
    TRef<TStream> Stream;
    for (const String& Folder : {FButtonsPath, ProgramButtonsPath}) {
      Stream = TRef<TStream>::Adopt(OpenButtonDefinition(Folder, Name));
      if (Stream) {
        // The folder is recorded before the definition is read, because GetButtonBitmap needs it
        // as soon as the producer asks for a picture of this style. Lock order is FButtonLock,
        // then FFolderLock.
        std::lock_guard<std::mutex> F(FFolderLock);
        FStyleFolders[Name] = Folder;
        break;
      }
    }
    // "Aqua" is tried just when no definition could be opened. One that opens but cannot be read
    // is logged, and its own producer is returned.
    if (!Stream) continue;
    Theme = Name;
    TButtonProducer* P = GetBtnProd(Name);
    if (!P->ReadFromStream(Stream.Get(), Name)) LogOut(u"Slide host: the button style cannot be read: " + Name);
    return P;
  }
  return nullptr;
}

TImage* TKivSlideHost::MakeCustomButton(const String& Name) {
  uint8_t State = 255;
  String Style;
  StringToBtnPresParams(Name, State, Style);
  if (Style.empty()) return nullptr;
  // This must not be FButtonLock: LoadButtonStyle holds that one while a custom style asks the
  // accessor for its state pictures, and those requests arrive here.
  std::lock_guard<std::mutex> G(FGeneratorLock);
  // The generator keeps its style when a text does not parse: start each
  // picture from the default style, so that a damaged style never shows the
  // one drawn before it.
  static const String DefaultStyle = MakeRef<TButtonGenerator>()->GetData();
  FButtonGenerator->SetData(DefaultStyle);
  FButtonGenerator->SetData(Style);
  return FButtonGenerator->GetButton(TBTNState(State));
}

TImage* TKivSlideHost::MakeButton(const String& Name) {
  String Style;
  uint8_t State = 255;
  int32_t Width = 0, Hue = 0, Saturation = 0, Lightness = 0;
  StringToBtnParams(Name, Style, State, Width, Hue, Saturation, Lightness);
  std::lock_guard<std::mutex> G(FButtonLock);
  // Looks the style up without loading it, so LoadButtonStyle must have run for it first, and
  // Style must match the theme name that call left in its argument.
  TButtonProducer* P = FButtonProducers->FindProducer(Style);
  if (!P || !P->Loaded) return nullptr;
  return P->GetBtnBitmap(TBTNState(State), Style.starts_with(u"CustomBtn:"), Width, Hue, Saturation, Lightness);
}
