#pragma once
// Button bitmaps of slide button objects: one bitmap per state (normal,
// hover, click) at the button's own width.
//
// A definition cuts a source bitmap of each state into nine pieces (four
// corners, four edges, a centre); the producer widens it to the requested
// width by keeping the left and right pieces and repeating the middle
// column of the centre and of the top and bottom edges. A bitmap preset is a
// folder under the show's buttons folder with a "btn.ini" and the bitmaps it
// names; a custom style ("CustomBtn:" and the style JSON) becomes the same
// definition, with the generator's state bitmaps as sources and its margins
// as the cut lines. Button bitmaps travel through the show's file accessor
// under "Button: " names that carry every parameter, so the accessor's cache
// shares equal requests.
//
// Threads: the program-wide source cache (BtnBitmapCache) and the producer
// host are locked, since the preview's loader thread renders slides while
// the main thread draws; one producer makes one bitmap at a time. Names and
// definitions are outside input: a bad state, a width or height outside
// 1..BTNMAXSIDE, or a piece outside its source gives the error bitmap, never
// a read or write outside a bitmap.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "base/BasicTypes.h"
#include "base/HashList.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "gpu/compositor/Drawer3D.h"
#include "graphics/core/ColorTypes.h"
#include "slideshow/imagery/ButtonDescription.h"

class TDirectBitmap;
class TFileAccessor;
class TImage;
class TIniFile;
class TStream;
class TVectorTextProducer;
class TButtonProducer;

// The definition file of a bitmap preset.
inline constexpr const char16_t* DEF_INIFILE = u"btn.ini";
// The largest width and height of a button bitmap.
inline constexpr int32_t BTNMAXSIDE = 16384;

// One piece: a bitmap file name relative to the definition's folder and a
// rectangle of it (right and bottom exclusive).
struct TBtnIniString {
  String Name;
  TRect Rect;
};

// Piece indexes of a section, in the order of BtnIniKeys.
enum TBtnPiece : uint8_t { bp_LeftTop, bp_Top, bp_RightTop, bp_Right, bp_RightBottom, bp_Bottom, bp_LeftBottom, bp_Left, bp_Center };
inline constexpr int32_t BtnPieceCount = 9;
inline constexpr const char16_t* BtnIniKeys[BtnPieceCount] = {u"LeftTop", u"Top",        u"RightTop",
                                                              u"Right",   u"RightBottom", u"Bottom",
                                                              u"LeftBottom", u"Left",     u"Center"};
// The definition sections of the three states.
inline constexpr const char16_t* BtnIniSections[BTNStateCount] = {u"NormalState", u"HoverState", u"ClickState"};

using TBtnIniSection = std::array<TBtnIniString, BtnPieceCount>;

struct TBtnIniFile {
  TBtnIniSection Sections[BTNStateCount];
  TFColor TextColor = CL_BLACK;  // caption colour
  float BtnOffset = 0;           // vertical caption offset
  float BtnMinWidth = 0;         // minimum button width
  TFilteringMode Filtering = fm_Default;
  // A state's source size: the right edge of "Right" and the bottom edge of
  // "Bottom" of the normal section.
  TSize Size;
};

// Loads a source bitmap of a preset by its key: a new reference or nil.
using TBtnLoadImageFunc = std::function<TImage*(const String& Name)>;
// Called after every copied row; setting Cancel gives up the bitmap.
using TBtnProgressFunc = std::function<void(TRefObject* Sender, bool& Cancel)>;

// Loaded source bitmaps of bitmap presets by "definition name/file name"
// (case matters). Entries live until the cache is freed, so a preset's
// pieces are loaded once per run; a failed load is kept as nil and not
// retried. Thread-safe; a load runs outside the lock, so two threads that
// miss one key together may both load it and the first stored wins.
class THashBitmaps : public THashList {
public:
  explicit THashBitmaps(int32_t TableSize) : THashList(TableSize) {}

  // The image of the key (a new reference, or nil); on a miss the image
  // Loader's OnLoadImage gives, stored under the key first.
  TImage* GetBitmap(const String& Name, TButtonProducer* Loader);
  // Stores Image (taken over) under a new key; an existing key keeps its
  // image and Image is released.
  void AddBitmap(const String& Name, TImage* Image);

protected:
  void Dispose() override;

private:
  // Under Lock: the key's stored image (borrowed), Found false on a miss.
  TImage* Lookup(const String& Name, bool& Found);

  std::mutex Lock;
};

// The program-wide source cache (table size 200), created at program
// start and freed with its images at the end; a new reference, or nil
// outside that time.
TRef<THashBitmaps> BtnBitmapCache();
void StartBtnBitmapCache();
void StopBtnBitmapCache();

class TButtonProducer : public TRefObject {
public:
  TButtonProducer();

  TBtnIniFile IniFile;
  // The definition name: the preset name, or "CustomBtn:" and the style JSON.
  String Name;
  bool Loaded = false;  // true once a definition was read
  // The three state sources of a custom style (owned); nil for presets.
  TImage* PresetImages[BTNStateCount] = {};
  TBtnLoadImageFunc OnLoadImage;
  TBtnProgressFunc OnProgress;

  // Reads a "btn.ini" from the stream (the caller's); false when it cannot
  // be read, the definition then being empty.
  bool ReadFromStream(TStream* Stream, const String& AName);
  bool ReadFromFile(const String& FileName, const String& AName);
  // Builds the definition of a custom style: the three state bitmaps come
  // from the accessor ("CustomBtn:" state ":" StyleJSON), cut at the
  // generator's margins.
  void ReadFromString(const String& StyleJSON, TFileAccessor* Accessor);
  // Fills IniFile from the INI (nil reads as empty) and sets Loaded.
  void ReadIni(TIniFile* Ini);

  // CreateBtnBitmap, or the "FileOpenError" error bitmap when the source
  // cache does not exist (before start-up finished or after shutdown began).
  TImage* GetBtnBitmap(TBTNState State, bool IsCustom, int32_t Width, int32_t Hue, int32_t Saturation,
                       int32_t Lightness);
  // The state's bitmap at Width (a new reference named by BtnParamsToString):
  // the definition widened, then the hue shifted by Hue degrees and the
  // saturation and lightness by percent. The error bitmap for bad
  // arguments or sources; nil when OnProgress cancels.
  TImage* CreateBtnBitmap(TBTNState State, bool IsCustom, int32_t Width, int32_t Hue, int32_t Saturation,
                          int32_t Lightness);
  // Text in yellow on blue with the default font (a new reference).
  TImage* GetErrTxtBitmap(const String& Text);

protected:
  void Dispose() override;

private:
  void SetPresetImage(int32_t State, TImage* Image);
  // Copies the nine pieces of a bitmap preset; false when cancelled.
  bool CopyPieces(TDirectBitmap* D, TBTNState State, TDirectBitmap* Src);

  TVectorTextProducer* TextProducer;  // owned; draws error texts
};

// One producer per definition name for a show. Thread-safe.
class TButtonProducerHost : public TRefObject {
public:
  TBtnLoadImageFunc OnLoadImage;  // handed to every producer it creates
  TBtnProgressFunc OnProgress;

  // The last producer whose Name equals AName, else a new one (empty Name
  // until it reads a definition) with the host's callbacks; the host owns
  // it.
  TButtonProducer* GetProducer(const String& AName);
  // The last producer whose Name equals AName, or nil (nothing is made).
  TButtonProducer* FindProducer(const String& AName);
  int32_t Count();

protected:
  void Dispose() override;

private:
  std::mutex Lock;
  std::vector<TButtonProducer*> Producers;
};

// "Button: " state ":" width ":" hue ":" saturation ":" lightness ":" name.
String BtnParamsToString(const String& Name, uint8_t State, int32_t Width, int32_t Hue, int32_t Saturation,
                         int32_t Lightness);
// Reads a "Button: " name (its first 8 characters are skipped unread):
// Name is emptied, then each present field is stored; a number that is not
// an integer reads as 0, a state outside 0..255 as 255 (no state); the
// sixth field runs to the end, so a name may hold ":".
void StringToBtnParams(const String& Text, String& Name, uint8_t& State, int32_t& Width, int32_t& Hue,
                       int32_t& Saturation, int32_t& Lightness);
// Reads "CustomBtn:" state ":" style JSON: the state (not an integer reads
// as 0, outside 0..255 as 255) and the JSON (empty when absent).
void StringToBtnPresParams(const String& Text, uint8_t& State, String& StyleJSON);
// A piece text: file name "," left "," top "," right "," bottom; numbers
// that are missing or not integers read as 0, further fields are ignored.
TBtnIniString ToBtnIniString(const String& Text);
