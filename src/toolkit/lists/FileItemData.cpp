/*
 * Keeps the link between a file entry and its visual control, and supplies the date the entry
 * sorts by. SetControl subscribes to the control's destruction, and EventProc clears the link when
 * that event arrives. Visibility follows Filtered, whichever of the two is set first. GetExifDate
 * runs the installed reader through GetExifData at most once, has the text parsed, and falls back
 * to the file's own date.
 */
#include "toolkit/lists/FileItemData.h"

#include <string>

#include "files/FileUtils.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/lists/FrameFileListHelper.h"
#include "toolkit/lists/ListViewItem.h"
#include "toolkit/lists/FrameFileListItem.h"
#include "toolkit/thumbnails/ImageTaskPool.h"

TReadExifDateTime FILELISTEXIFREADER = nullptr;

namespace {

// Reads the decimal number at the start of S, or Default.
int32_t ExifNumber(const std::string& S, int32_t Default) {
  size_t I = 0;
  while (I < S.size() && S[I] == ' ') ++I;
  if (I >= S.size() || S[I] < '0' || S[I] > '9') return Default;
  int64_t V = 0;
  for (; I < S.size() && S[I] >= '0' && S[I] <= '9'; ++I) {
    V = V * 10 + (S[I] - '0');
    // Checked after each digit, so V cannot overflow however long the text is, and the result fits
    // the 16-bit date fields. "65536" gives Default, "07abc" gives 7.
    if (V > 65535) return Default;
  }
  return int32_t(V);
}

// Splits S at ':' into up to three numbers.
void ExifFields(const std::string& S, int32_t (&Out)[3]) {
  size_t Start = 0;
  for (int I = 0; I < 3; ++I) {
    if (Start > S.size()) return;
    size_t End = S.find(':', Start);
    if (End == std::string::npos) End = S.size();
    Out[I] = ExifNumber(S.substr(Start, End - Start), Out[I]);
    Start = End + 1;
  }
}

bool IsJpegName(const String& Name) {
  for (const char16_t* E : {u".jpg", u".jpeg", u".jpe"})
    if (CheckFileExt(Name, E)) return true;
  return false;
}

}  // namespace

bool ParseExifDateTime(const TByteString& Text, TDateTime& Result) {
  const std::string S(Text.View());
  const size_t Blank = S.find(' ');
  const std::string DatePart = Blank == std::string::npos ? S : S.substr(0, Blank);
  const std::string TimePart = Blank == std::string::npos ? std::string() : S.substr(Blank + 1);
  // These lengths also keep the substr calls below in range: a date part of 5 characters yields an
  // empty rest, a shorter one would raise.
  if (DatePart.size() <= 4 || TimePart.size() <= 2) return false;
  int32_t D[3] = {1970, 1, 1};
  // The year is the first four characters; month and day follow the colon.
  D[0] = ExifNumber(DatePart.substr(0, 4), 1970);
  int32_t MD[3] = {1, 1, 0};
  // For "2021:07:09 14:05:30" the rest is "07:09", giving month 7 and day 9; the time part splits
  // the same way into 14, 5 and 30.
  ExifFields(DatePart.substr(5), MD);
  D[1] = MD[0];
  D[2] = MD[1];
  int32_t T[3] = {0, 0, 0};
  T[0] = ExifNumber(TimePart.substr(0, 2), 0);
  int32_t MS[3] = {0, 0, 0};
  ExifFields(TimePart.substr(3), MS);
  T[1] = MS[0];
  T[2] = MS[1];
  Result = TDateTime{};
  Result.Year = uint16_t(D[0]);
  Result.Month = uint16_t(D[1]);
  Result.Day = uint16_t(D[2]);
  Result.Hour = uint16_t(T[0]);
  Result.Minute = uint16_t(T[1]);
  Result.Second = uint16_t(T[2]);
  return true;
}

void TFileItemData::Dispose() {
  // Unsubscribes from the control first, so that its events no longer refer to this entry.
  SetControl(nullptr);
  TEventHandler::Dispose();
}

void TFileItemData::Assign(const TFileItemData* Source) {
  if (!Source) return;
  // Copied as a plain field: a control already linked here keeps its visibility until SetFiltered
  // or SetControl applies the value.
  Filtered = Source->Filtered;
  FileName = Source->FileName;
  IsFolder = Source->IsFolder;
  OwnPath = Source->OwnPath;
  Caption = Source->Caption;
  Name = Source->Name;
  Ext = Source->Ext;
  IconID = Source->IconID;
  Attributes = Source->Attributes;
  Size = Source->Size;
  Date = Source->Date;
}

void TFileItemData::SetControl(TFrameControl* AControl) {
  if (Control == AControl) return;
  if (TFrameControl* Old = Control) {
    if (Old->Events) Old->GetEvents()->RemoveAll(this);
    // The image task queued for the old item goes with it.
    if (Owner && Owner->ImagePool && (dynamic_cast<TListViewItem*>(Old) || dynamic_cast<TFrameFileListItem*>(Old)))
      Owner->ImagePool->DelTask(Old->GetName());
  }
  Control = AControl;
  if (Control) {
    Control->GetEvents()->Add(CTRL_EVENT_DESTROY, this);
    Control->SetVisible(Filtered);
  }
}

void TFileItemData::SetFiltered(bool Value) {
  // Remembered even without a control; SetControl applies it to the next one linked.
  Filtered = Value;
  if (Control) Control->SetVisible(Value);
}

void TFileItemData::GetExifData() {
  if (ExifRead) return;
  // Set before the reader runs, so that a read that raises still counts as the one attempt.
  ExifRead = true;
  if (!FILELISTEXIFREADER || !IsJpegName(FileName)) return;
  TByteString Text;
  if (FILELISTEXIFREADER(FileName, Text)) HasExifDate = ParseExifDateTime(Text, ExifDate);
}

TDateTime TFileItemData::GetExifDate() {
  try {
    GetExifData();
  } catch (...) {
    // A file whose EXIF block cannot be read sorts by its own date; the
    // read is not tried again.
    return Date;
  }
  return HasExifDate ? ExifDate : Date;
}

void TFileItemData::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  // The sender is compared with the current control, so a former one cannot clear a newer link.
  // The pointer is just dropped, since the control is already on its way out.
  if (EventID == CTRL_EVENT_DESTROY && Sender && Sender == Control) {
    Control = nullptr;
    return;
  }
  TEventHandler::EventProc(Sender, EventID, Data);
}
