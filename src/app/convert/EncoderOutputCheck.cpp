/*
 * Probes the disk and the setting file for the encoder options dialog and keeps no state between
 * calls. ExistingOutputs gathers names already on disk, KeepFilesInUse can cut such a list down to
 * the locked ones, and OutputNamesText makes question text of a list. The write tests really
 * create or open files, so an answer holds only for the moment of the call.
 */
#include "app/convert/EncoderOutputCheck.h"

#include "app/core/EncoderParamStr.h"
#include "app/core/EncoderSettings.h"
#include "app/tasks/ConverterCore.h"
#include "base/BasicTypes.h"
#include "base/Exception.h"
#include "base/StringList.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"

void ExistingOutputs(const String& Output, const String& Ext, bool SingleFile, TStringList* Sources,
                     TStringList* Existing, bool WithPage) {
  auto Check = [&](const String& Video) {
    // The two tests are independent: a page left on disk is listed even when its video is gone.
    if (FileExists(Video)) Existing->Add(Video);
    if (WithPage && FileExists(HTML5PageFile(Video))) Existing->Add(HTML5PageFile(Video));
  };
  if (SingleFile) {
    if (!Output.empty()) Check(Output);
    return;
  }
  if (!Sources) return;
  // The names Convert will give the sources, from the same rule.
  TRef<TStringList> Outputs = MakeRef<TStringList>();
  OneToOneOutputs(AddPathDelimiter(Output), Ext, Sources, Outputs.Get());
  for (int32_t I = 0; I < Outputs->GetCount(); ++I) Check(Outputs->GetString(I));
}

String OutputNamesText(TStringList* Names) {
  String S;
  // A null list counts as empty and gives an empty text.
  const int32_t Count = Names ? Names->GetCount() : 0;
  for (int32_t I = 0; I < Count && I < 5; ++I) {
    if (I) S += u"\r";
    S += Names->GetString(I);
  }
  if (Count > 5) S += u"\r...";
  return S;
}

bool FolderTakesFiles(const String& Folder) {
  // The fresh GUID keeps the probe from clashing with a user's file, which the deletes below would
  // otherwise remove.
  const String Probe = AddPathDelimiter(Folder) + GUID2Str(CreateGUID()) + u".test";
  try {
    TRef<TFileStream> F = MakeRef<TFileStream>(Probe, am_ReadWrite, dm_DenyNone, om_CreateNew);
    const char Mark = '!';
    if (F->WriteBuffer(&Mark, 1) != 1) {
      // Letting go of the stream closes the file before it is deleted.
      F.Reset();
      FileDelete(Probe);
      return false;
    }
  } catch (const Exception&) {
    return false;
  }
  FileDelete(Probe);
  // A folder that lets files be created but not deleted fails here.
  return !FileExists(Probe);
}

void KeepFilesInUse(TStringList* Files) {
  // Runs backwards because Delete moves the later entries down by one.
  for (int32_t I = Files->GetCount() - 1; I >= 0; --I) {
    bool Opens = false;
    try {
      TRef<TFileStream> F =
          MakeRef<TFileStream>(Files->GetString(I), am_Write, dm_DenyReadWrite, om_OpenExisting);
      // Any exception from the open, whatever its cause, leaves the name in the list as in use.
      Opens = true;
    } catch (const Exception&) {
      Opens = false;
    }
    if (Opens) Files->Delete(I);
  }
}

TDynStringArray FrameRateItems(TIniFile* SettingFile, bool Hosted, const String& AutoText) {
  TDynStringArray Items;
  if (Hosted) Items.push_back(AutoText);
  // A listed rate of "60" becomes the item "60p".
  for (const String& Rate : EncoderMainList(SettingFile, u"FPS")) Items.push_back(Rate + u"p");
  return Items;
}
