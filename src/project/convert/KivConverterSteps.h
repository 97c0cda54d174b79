#pragma once
// The version ladder of TKivConverter1 and the step operations its rungs
// call. Steps edit the tree in place; missing sections and keys make a step
// skip or use its default, never fail. Object types compare without regard
// to case.

#include <array>
#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Types.h"
#include "ini/Forward.h"

class TKivConverter1;

// One run of the ladder over one tree.
class TKivLadder {
public:
  TKivLadder(TKivConverter1* AOwner, TIniFile* AIni) : Owner(AOwner), Ini(AIni) {}
  void Run();

private:
  TKivConverter1* Owner;
  TIniFile* Ini;
  int32_t MV = 0;
  // The size the early rungs fit objects into: the stored output size, or
  // the screen fitted to the stored ratio for a full-screen project.
  TSize WorkingSize{0, 0};

  // The key points of the object in hand, by absolute time (borrowed).
  std::vector<TIniList*> KeyFrameList;
  TIniList* SP = nullptr;  // the Speed presets of "mods.ini", or nil

  TSize PreparedWorkingSize();
  // The rungs below format 17.
  void EarlyRungs();
  void Below20();
  void Below22();
  void Below23();
  void Below24();
  void Below25();
  void Below26();
  // Copies the user effect file N into a new "effect_" section; its GUID,
  // or empty when the file is found neither where it names nor next to the
  // project.
  String AddCustEffectToProject(const String& N);
  void Below28();
  int32_t KeyFrameTime(TIniList* KeyPoint) const;
  void ReorderKeyFrames(TIniList* O);
  void AddSpeedModifiers(TIniList* L);
  void AddModToKP(TIniList* O, int32_t A, int32_t B, int32_t Kind, double X1, double X2);
  int32_t TransitionTime(TIniList* Slide, TIniList* MainEffect);
  void Below30();
  void Below32();
};

// ---- mask, chroma and transparency ----
void AddMaskStencilAndContainer(TIniList* L);
void AddChromaEnable(TIniList* L);
void SetRestoreAlphaToMasks(TIniList* L, bool InMask);
void ChangeFramesToTranspColor(TIniList* L);

// Removes the key when present.
void DeleteKey(TIniList* L, const String& Name);

// ---- old transition settings ----
// The global effect object of [main] from its "opt_fx_" keys (deleted).
void ReplaceEffectsMain(TIniList* Main);
// The slide's effect object from its own effect keys.
void ReplaceEffectsSlide(TIniList* Slide, TIniList* Main);

// ---- slide content ----
// Appends the lines of an old multi-line value ("^&" between lines,
// optionally wrapped in double quotes) to Lines.
void Str2StringOld(const String& Text, std::vector<String>& Lines);
void ReplaceMainImageWithIdx(TIniList* L, std::vector<String>& Used);
void CropRectFrom6To4(TIniList* L);
void TextNewLineReplace(TIniList* L);
void CopyObjectsToRoot(TIniList* S);

// ---- music ----
void FixMusicObject(TIniList* M);
TIniObject* MakeCommentsTrack(TIniList* Main);
void MoveSoundComment(TIniList* Track, TIniList* C, TIniList* S, int32_t Duration, int32_t N);

// ---- key frames ----
// The control points' x of the easing curve of an old speed segment, from
// the speed curve table (pixel at row trunc(x x 99), column trunc(y x 99) + 1):
// red / 255 and 1 - green / 255.
void SpeedCurveFromTable(double X, double Y, double& C1, double& C2);
// Colour tints of key points become "Colorization" filters.
void AddColorModifiers(TIniList* L);
// Zoom and offset of aspect-corrected images and videos move to their key
// points.
void MoveScaleOffsetToKPs(TIniList* L);

void UpdateAnimatedImages(TIniList* L);

// ---- help page of the old formats ----
// The digests of the help pages earlier program versions created by
// default; a "dialog_help" whose saved text matches one is dropped. Tests
// replace them.
using THelpPageDigest = std::array<uint8_t, 16>;
extern std::array<THelpPageDigest, 2> DefaultHelpPageDigests;
// The digest the ladder compares: MD5 of the section alone in a tree, saved
// with a byte-order mark.
THelpPageDigest HelpPageDigest(TIniSection* Section);
