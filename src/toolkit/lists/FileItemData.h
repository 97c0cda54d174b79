#pragma once
// One entry of the folder a file list shows. The list holds one reference
// for each of its collections that contains the entry; the entry knows its
// visual item (a thumbnail cell or a list row) while one exists, and shows
// it only while the entry passes the list's filter.

#include <cstdint>

#include "base/ByteString.h"
#include "base/DateTime.h"
#include "base/Events.h"
#include "base/Types.h"
#include "files/FolderList.h"

class TFileItemData;
class TFrameControl;
class TFrameFileListHelper_;

// An action that replaces the default opening of an entry.
using TFileItemEnter = TObjectMethod<TFileItemData*>;

// Reads the EXIF date-time text ("YYYY:MM:DD HH:MM:SS") of a JPEG file:
// true with the text, false when the file has none; raises when the file
// cannot be read. The program installs the image files' EXIF reader
// (ReadExifDateTimeOriginal); while it is nil the list sorts by the files'
// own dates.
using TReadExifDateTime = bool (*)(const String& FileName, TByteString& DateTime);
extern TReadExifDateTime FILELISTEXIFREADER;

// The EXIF date-time text as a date: false (Result untouched) unless both
// the date part (more than 4 characters) and the time part (more than 2)
// are there; unreadable fields take 1970-01-01 00:00:00.
bool ParseExifDateTime(const TByteString& Text, TDateTime& Result);

class TFileItemData : public TEventHandler {
public:
  explicit TFileItemData(TFrameFileListHelper_* AOwner) : Owner(AOwner) {}

  TFrameControl* Control = nullptr;  // the visual item, or nil
  bool Filtered = false;             // passes the filter and is shown
  TFrameFileListHelper_* Owner = nullptr;
  bool ExifRead = false;             // the EXIF read was attempted
  bool HasExifDate = false;          // the read found a date
  TDateTime ExifDate;
  String FileName;   // full path; a folder's ends with '/'
  bool IsFolder = false;
  bool OwnPath = false;  // the reader's entry carried its own full path
  String Caption;    // display name
  String Name;       // file name as listed
  String Ext;        // extension of Name with its dot, or empty
  String IconID;
  TFileAttributes Attributes = 0;
  int64_t Size = 0;
  TDateTime Date;    // modification time
  TFileItemEnter OnEnter;

  // Copies everything but the control and the EXIF state.
  void Assign(const TFileItemData* Source);
  // Unlinks the previous control (dropping the image task queued under its
  // name), links Control's destruction and shows it as Filtered.
  void SetControl(TFrameControl* AControl);
  void SetFiltered(bool Value);
  // Reads the EXIF date once, for JPEG names only. The first attempt's
  // failure passes on to the caller; the read is never repeated.
  void GetExifData();
  // The EXIF date-time when there is one, else Date.
  TDateTime GetExifDate();
  bool IsUpEntry() const { return Name == u".."; }

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;
};
