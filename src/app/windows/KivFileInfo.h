#pragma once
// The file information dialog: a resizable modal window listing what the
// program knows about one media file (name, type, folder, size and times;
// an image's pixel size, colour profile, EXIF and IPTC values; a video's stream, its audio
// stream and the container's tags), each value in a read-only field that
// can be selected and copied. Texts come from the language section
// "FileInfoFormEx" by number.
#include <cstdint>

#include "base/Types.h"
#include "toolkit/services/FrameDialogForm.h"

class TFrameOptionsList;
class TFrameButton;

enum TFileType : uint8_t { ftImage, ftAudio, ftVideo };

// The language section of the dialog's texts.
extern const char16_t* const FILEINFOLNGSECTION;

class TKivFileInfo : public TFrameDialogForm {
public:
  using TFrameDialogForm::TFrameDialogForm;

  TFrameOptionsList* Options = nullptr;
  String FileName;  // the expanded path
  TFileType FileType = ftVideo;
  TFrameButton* CloseButton = nullptr;

  // Sizes the window and builds every row and the Close button.
  void CreateControls();
  void CreateImageLabels();
  void CreateAudioVideoLabels();
  // A row: the caption left of the column boundary, the value (read-only)
  // right of it.
  void AddStr(const String& ACaption, const String& AValue);
  // AddStr when the value is not empty.
  void AddStr2(const String& ACaption, const String& AValue);
  // AddStr of the first value, when there is one.
  void AddStr3(const String& ACaption, const TDynStringArray& AValues);
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

private:
  void AddGroup(int32_t AKey);
};

// The text of key N of the dialog's section (English when the language file
// lacks it).
String FileInfoText(int32_t AKey);
// Whether the file holds a sound stream the audio decoder opens (the part
// the dialog shows under the sound heading).
bool FileHasSound(const String& FileName);
// A frame rate as the dialog shows it: at most 3 decimals, or the text of
// key 39 when either part is 0 or the rate is above 100.
String FileInfoFrameRateText(int32_t ANum, int32_t ADen);

// Builds the dialog for APath (its variables expanded) in a new resizable
// dialog window; nil when no file exists there or no window can be made.
// The caller shows it and frees its form services.
TKivFileInfo* AllocKivFileInfo(const String& APath, TFileType AType);

// Shows the dialog modally over AParent (nil: centred on the screen) and
// frees it; nothing when no file exists at APath.
void ShowKivFileInfoForm(const String& APath, TFileType AType, TFormServices* AParent);
