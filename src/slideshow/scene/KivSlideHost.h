#pragma once
// The services that all slides of one show share: the show's file accessor,
// the list of open video extractors, the callbacks through which slide
// objects reach the show engine, and a few show-wide values.
//
// Slide objects ask the file accessor for pictures by name; pictures that
// are made rather than read (effect buffers, masks, generated imagery) have
// pseudo names that begin with a fixed prefix ("Mask: ", "EffectResource:",
// ...). The host registers a load callback with the accessor's file source
// that answers those names; a name without a prefix is left to the accessor,
// which reads the file. Texts, buttons, shadows and preset masks are made by
// the generated imagery. A generated picture that cannot be made (bad
// parameters, a cancelled generation, a text without ink, a button whose
// style is not loaded) answers nil; the accessor then shows its placeholder.
//
// The show engine serialises the loading of slides, but the preview loads
// them on its loader thread while the main thread draws: button styles and
// button pictures are made under one lock of the host, the shared button
// generator under another (a custom style being loaded asks the accessor
// for its generated state pictures).

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "slideshow/scene/Forward.h"

class TAbstractExtractorWrapper;
class TButtonGenerator;
class TButtonProducer;
class TButtonProducerHost;
class TCallbackHandle;
class TColorProfile;
class TFileAccessor;
class TShadowGenerator;
class TShowPixelBudget;
class TMaskGenerator;
class TImage;
class TIniList;
class TStream;
class TVideoFrameFactory;

// Image objects choose their mip level for their visible size times this.
inline constexpr float DEFLOADIMAGESCALECOEFF = 1.3333f;

// The prefixes of the pseudo file names, in the order they are tested.
enum TPseudoNameKind : uint8_t {
  pn_CustomButton,   // "CustomBtn:"
  pn_Button,         // "Button: "
  pn_Shadow,         // "Shadow: "
  pn_Text,           // "Text: "
  pn_Mask,           // "Mask: "
  pn_PresetMask,     // "PresetedMask:"
  pn_EffectBuffer,   // "SlideEffectBuffer:"
  pn_EffectResource, // "EffectResource:"
  pn_TextWithSize,   // "TextWithSize:"
  pn_None            // a real file
};
// The kind of Name: the first prefix (exact, case-sensitive) it begins with.
TPseudoNameKind PseudoNameKind(const String& Name);
// Shadows and preset masks: names only the host makes (never files).
bool IsGeneratedPictureName(const String& Name);
// The prefix of Kind ("" for pn_None).
const char16_t* PseudoNamePrefix(TPseudoNameKind Kind);

// The glyph storage key of a show's "ExeGUID" file: a LongInt count of
// UTF-16 characters and the characters. Empty when the stream is nil, too
// short or the count is negative.
String ReadExeGUID(TStream* Stream);

// Name (a file name found in the project) inside Folder: path delimiters
// are made Folder's own, "." parts and empty parts dropped. Empty when the
// name is empty, absolute (a leading delimiter or a drive) or has a ".."
// part, since a project may not reach outside the buttons folder.
String JoinInsideFolder(const String& Folder, const String& Name);

class TKivSlideHost : public TRefObject {
public:
  using TVisibleSizeFunc = std::function<TSize()>;
  using TFactoryFunc = std::function<TVideoFrameFactory*()>;
  // Section name ("Tracks", "Times") to the project's section, or nil.
  using TProjectSectionFunc = std::function<TIniList*(const String& Section)>;
  // The picture of an effect resource (new reference), or nil.
  using TEffectResourceFunc = std::function<TImage*(int32_t Index)>;
  using TSelectionFunc = std::function<bool(TKivObject* Obj)>;

  // Registers the pseudo-name callback with AAccessor's file source and
  // reads the show's "ExeGUID" through it. Takes a reference on AAccessor
  // when AOwnsAccessor (released with the host); otherwise the caller keeps
  // the accessor alive longer than the host.
  TKivSlideHost(TFileAccessor* AAccessor, bool AOwnsAccessor, const String& AButtonsPath,
                TVisibleSizeFunc OnGetVisibleSize, TFactoryFunc OnGetFactory, TProjectSectionFunc OnGetProjectSection,
                TEffectResourceFunc OnGetEffectResource);

  // ---- Set by the owner ----
  int32_t SlidesCount = 0;
  double LoadImageScaleCoeff = DEFLOADIMAGESCALECOEFF;
  TSize ProjectScreenSize{1920, 1080};  // [Main] "opt_scr_width", "opt_scr_height"
  // Two switches the slide producer turns on; the scene does not read them.
  bool OwnerSwitch1 = false, OwnerSwitch2 = false;
  bool ForEncoding = false;  // read by the video objects
  TSelectionFunc OnIsSelected;  // unset: no object is selected
  // The object a view port shows when its mask content is empty; never set
  // here. Not owned.
  TKivObject* DefaultMaskContent = nullptr;

  // The program's own buttons folder, tried for a style after the show's
  // buttons folder (a project without one, or naming a missing or empty
  // folder, still finds the shipped styles). Set before the first button.
  String ProgramButtonsPath;

  TFileAccessor* GetAccessor() const { return FAccessor; }
  // The pixels the show's pictures and texts hold together: each image and
  // text object charges the level or scale it draws at, which is made
  // smaller past the budget. Lives while the host or an object holds it.
  TShowPixelBudget* GetPixelBudget() const { return FPixelBudget; }
  const String& GetButtonsPath() const { return FButtonsPath; }
  // The key of the show's glyph storage, read from "ExeGUID" (empty without
  // one) and handed to the process's glyph storage.
  const String& GetGlyphStorageKey() const { return FGlyphStorageKey; }
  // The output's profile (not counted); slide colours are converted into it.
  TColorProfile* GetColorProfile() const { return FColorProfile; }
  // Keeps a reference to Profile (nil allowed).
  void SetColorProfile(TColorProfile* Profile);

  // The process-wide load callback; Abort is its negation.
  void OnProgress(TRefObject* Sender, bool& Abort);
  // The picture of a pseudo name (new reference), or nil: for a real file
  // name, and for one whose producer is missing or fails.
  TImage* OnLoadImageCallback(TRefObject* Sender, const String& Name);
  // A button picture (new reference) of the folder its style was read from
  // (the show's buttons folder for a style not read yet); nil for a name
  // that would leave the folder.
  TImage* GetButtonBitmap(const String& Name);
  // The producer of a button definition name, made on first use; the host
  // owns it.
  TButtonProducer* GetBtnProd(const String& Name);
  // Loads the style of a button theme, once per show and theme, and returns
  // its producer: "CustomBtn:" and an inline style, or a style folder below
  // the buttons path, else below ProgramButtonsPath, holding "btn.ini". A
  // style found in neither, and a theme holding a path delimiter or "..",
  // fall back to "Aqua" looked up the same way (Theme then says so); nil
  // when "Aqua" cannot be opened either.
  TButtonProducer* LoadButtonStyle(String& Theme);

  TSize GetSlideVisibleSize();
  TVideoFrameFactory* GetFactory();
  TIniList* GetProjectSection(const String& Section);

  // The first wrapper named exactly FileName with one more reference, or nil.
  TAbstractExtractorWrapper* FindVideoHost(const String& FileName);
  // The list holds no references (see TAbstractExtractorWrapper).
  void AddVideoHost(TAbstractExtractorWrapper* Wrapper);
  void RemVideoHost(TAbstractExtractorWrapper* Wrapper);

protected:
  void Dispose() override;

private:
  std::vector<TAbstractExtractorWrapper*> FVideoHosts;
  TVisibleSizeFunc FOnGetVisibleSize;
  TEffectResourceFunc FOnGetEffectResource;
  TCallbackHandle* FLoadCallback = nullptr;
  TFactoryFunc FOnGetFactory;
  TProjectSectionFunc FOnGetProjectSection;
  TFileAccessor* FAccessor = nullptr;
  TShowPixelBudget* FPixelBudget = nullptr;  // one reference
  bool FOwnsAccessor = false;
  String FButtonsPath;
  String FGlyphStorageKey;
  TColorProfile* FColorProfile = nullptr;
  TShadowGenerator* FShadowGenerator = nullptr;  // owned, made on the first shadow
  TMaskGenerator* FMaskGenerator = nullptr;      // owned, made on the first mask
  TButtonProducerHost* FButtonProducers = nullptr;  // owned
  TButtonGenerator* FButtonGenerator = nullptr;     // owned; under FGeneratorLock
  // The folder each style's "btn.ini" was read from; under FFolderLock.
  std::map<String, String> FStyleFolders;
  std::mutex FFolderLock;
  std::mutex FButtonLock;     // button styles and pictures
  std::mutex FGeneratorLock;  // the button generator

  TImage* LoadMask(const String& FileName);
  TImage* MakeEffectBuffer();
  TImage* MakeEffectResource(const String& Rest);
  // "Shadow: " names: one picture, or per-glyph shadows of a text source.
  TImage* MakeShadow(const String& Name);
  // "PresetedMask:" names: generated masks and normal maps.
  TImage* MakePresetMask(const String& Name);
  // "CustomBtn:" names: a state picture of an inline style.
  TImage* MakeCustomButton(const String& Name);
  // "Button: " names: a button picture of a loaded style at its width.
  TImage* MakeButton(const String& Name);
  // The definition stream of a style folder, or nil.
  // The "btn.ini" of Theme below Folder, or nil.
  TStream* OpenButtonDefinition(const String& Folder, const String& Theme);
  // "Text: " names: a text bitmap store of the identifier.
  TImage* MakeText(const String& Name);
  // "TextWithSize:" names: a placeholder box with its text centred.
  TImage* MakeSizedText(const String& Name);
};
