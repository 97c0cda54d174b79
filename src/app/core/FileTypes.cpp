/*
 * Classifies file names by extension and builds the filter texts of file dialogs from the same
 * lists. ScanWords cuts a list into words, and the lookup, the pattern builder and the array
 * builder each pass it a callback. A dialog filter joins a caption from FilterRows with a pattern
 * from FilterPattern, both picked by the same kind. Files are judged by name alone, except that
 * NotAVideoReason first asks whether the name is a folder.
 */
#include "app/core/FileTypes.h"

#include "base/CaseFolding.h"
#include "base/Localization.h"
#include "base/StringList.h"
#include "files/FileUtils.h"

// Word order counts, since CheckExtList returns a position and ExtList2DynArray keeps the order.
// The words carry no dot because ExtList2DotComFilter puts "*." before each.
String AudioExtList = u"mp3 wma ogg wav m4a flac";
String ImageExtList = u"bmp png gif jpeg jpg jpe jfif qzgfx tif tiff webp avif heic heif psd";
String EffectExtList = u"kivf";
String PackedExt = u"zip";
String KivEffExt = u"kiveff";
String OpenDocExt = u"*";
String KivShow = u"kivav kvshow exe";
String KivExt = u"kiv";
String ScrExt = u"scr";
String KivAV = u"kivav";
String ColorProfExt = u"icc icm";
const char16_t* const VideoExtList =
    u"avi mpg mpeg mpe mp2 mov mp4 m4v mkv divx xvid 3gp wmv flv rm ram rmvb mts m2ts m2v m2t f4v webm ts mxf";

namespace {

// Calls F(Word) for each run of characters above 32; stops when F says so.
template <class F>
void ScanWords(const String& List, F&& Fn) {
  const size_t N = List.size();
  size_t I = 0;
  while (I < N) {
    while (I < N && List[I] < 33) ++I;
    // Trailing blanks end the scan here, so the callback never gets an empty word.
    if (I >= N) return;
    const size_t Start = I;
    while (I < N && List[I] > 32) ++I;
    if (!Fn(List.substr(Start, I - Start))) return;
  }
}

struct TFilterRow {
  const char16_t* Key;
  const char16_t* Caption;
};

// Indexed by TDialogFilesFilter, so there must be one row per kind in the same order. Some kinds
// share a caption and differ only in their pattern.
constexpr TFilterRow FilterRows[] = {
    {u"OpenDialogAllFiles", u"All Files"},
    {u"OpenDialogImages", u"Graphic Files"},
    {u"OpenDialogAudio", u"Audio Files"},
    {u"OpenDialogVideo", u"Video Files"},
    {u"OpenDialogAllFormats", u"All Supported"},
    {u"OpenDialogEffects", u"Effect Files"},
    {u"SaveDialogZip", u"Zip archives"},
    {u"OpenDialogEffects", u"Effect Files"},
    {u"OpenDialogAllFormats", u"All Supported"},
    {u"OpenDialogApplicationFiles", u"Applications"},
    {u"SaveDialogKiv", u"Lumivex Projects"},
    {u"SaveDialogScr", u"ScreenSavers"},
    {u"OpenDialogColorProfiles", u"Color Profiles"},
    {u"SaveDialogKvshow", u"KIV AV Show"},
};

String FilterPattern(int32_t Kind) {
  const auto F = ExtList2DotComFilter;
  switch (Kind) {
    case dff_Images: return F(ImageExtList);
    case dff_Audio: return F(AudioExtList);
    case dff_Video: return F(VideoExtList);
    case dff_AllImagesVideo: return F(ImageExtList) + u";" + F(VideoExtList);
    case dff_Effect: return F(EffectExtList);
    case dff_Zip: return u"*.zip";
    case dff_NewEffect: return F(KivEffExt);
    case dff_AllEffect: return F(u"zip") + u";" + F(EffectExtList) + u";" + F(KivEffExt);
    case dff_OpenDoc: return F(OpenDocExt);
    case dff_Kiv: return u"*.kiv";
    case dff_Scr: return u"*.scr";
    case dff_ColorProfile: return F(ColorProfExt);
    case dff_KivShow: return F(KivShow);
    default: return u"*.*";
  }
}

}  // namespace

int32_t CheckExtList(const String& FileName, const String& List) {
  const int32_t Pos = GetFileExtPos(FileName);
  // A position beyond the end of the name counts as no extension; the test keeps substr within its
  // range.
  const String Ext = Pos <= int32_t(FileName.size()) ? FileName.substr(size_t(Pos)) : String();
  if (Ext.empty()) return -1;
  int32_t Index = 0, Found = -1;
  ScanWords(List, [&](const String& Word) {
    // Lengths are compared first, so "mp" cannot match "mp4". "Clip.MP4" in VideoExtList gives 6,
    // the place of "mp4" counted from 0. The scan stops at the first match, so a repeated word
    // would give its earlier position.
    if (Word.size() == Ext.size() && CompareFoldEx(Word, Ext, 1, 1, int32_t(Word.size()), int32_t(Ext.size())) == 0) {
      Found = Index;
      return false;
    }
    ++Index;
    return true;
  });
  return Found;
}

String ExtList2DotComFilter(const String& List) {
  String R;
  ScanWords(List, [&](const String& Word) {
    R += R.empty() ? u"*." : u";*.";
    R += Word;
    return true;
  });
  return R;
}

std::vector<String> ExtList2DynArray(const String& List, const String& Prefix) {
  std::vector<String> R;
  ScanWords(List, [&](const String& Word) {
    R.push_back(Prefix + Word);
    return true;
  });
  return R;
}

String GetDialogFilter(int32_t Kind) {
  // Must run before the row is taken, as FilterRows has no entry outside this range. The bound
  // names the last kind, so a kind added after dff_KivShow needs it moved too.
  if (Kind < 0 || Kind > dff_KivShow) Kind = dff_All;
  const TFilterRow& Row = FilterRows[Kind];
  return Lang(u"Messages", Row.Key, Row.Caption) + u"|" + FilterPattern(Kind);
}

String GetDialogFilterList(const std::vector<int32_t>& Kinds) {
  if (Kinds.empty()) return GetDialogFilter(dff_All);
  String R;
  for (size_t I = 0; I < Kinds.size(); ++I) {
    // The same "|" parts a caption from its pattern and one filter from the next, so a list of two
    // kinds has four parts.
    if (I) R += u"|";
    R += GetDialogFilter(Kinds[I]);
  }
  return R;
}

bool FilterSupportedFiles(TStringList* Files) {
  int32_t I = 0;
  while (I < Files->GetCount()) {
    if (CheckExtList(Files->GetString(I), VideoExtList) < 0)
      Files->Delete(I);
    else
      ++I;
  }
  return Files->GetCount() > 0;
}

String NotAVideoReason(const String& FileName) {
  // A folder is said as one, whatever its name ends with.
  if (FolderExists(FileName)) return u"is a folder; only video files are converted";
  // An empty result means the name is accepted, so callers must test for it before showing a
  // reason.
  if (CheckExtList(FileName, VideoExtList) >= 0) return String();
  if (CheckExtList(FileName, AudioExtList) >= 0) return u"the file has no picture; only video files are converted";
  return u"not a video file; only video files are converted";
}
