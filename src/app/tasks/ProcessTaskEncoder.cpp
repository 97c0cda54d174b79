#include "app/tasks/ProcessTaskEncoder.h"

#include "app/presets/VideoConvertBuilder.h"
#include "base/BasicTypes.h"
#include "base/ByteStringList.h"
#include "base/Clock.h"
#include "base/Exception.h"
#include "base/ProcessStart.h"
#include "files/FolderList.h"
#include "media/frames/VideoSource.h"

void TProcessTaskEncoder::Init(const String& ParamStr) {
  if (!RunProcessAndWait || !SelfExecutable) throw TCommonException(u"processes cannot be started");
  FParams = ParamStr;
  FOutput = StringToCommaList(ParamStr, '|').GetItem(2);
}

bool TProcessTaskEncoder::WaitForStop(int32_t) {
  if (FDone) return true;
  TFileParams Before;
  const bool Existed = GetFileInfo(FOutput, Before);
  const int64_t Start = TimeGetTimeEx();
  const int32_t Rc = RunProcessAndWait(SelfExecutable(), {u"-encoder", FParams});
  FElapsed = int32_t(TimeGetTimeEx() - Start);
  FDone = true;
  TFileParams After;
  const bool Written = GetFileInfo(FOutput, After) && After.Size > 0 &&
                       (!Existed || !(After.LastWriteTime == Before.LastWriteTime) || After.Size != Before.Size);
  if (Rc != 0) {
    FError = Rc < 0 ? String(u"the encoder process did not end normally")
                    : u"the encoder process ended with exit code " + IntToStr(Rc);
  } else if (!Written) {
    FError = u"the encoder wrote no output";
  } else {
    FSucceeded = true;
    const TVideoParams P = ProbeVideoFile(FOutput);
    if (FElapsed > 0) FFPS = double(P.FrameCount) * 1000.0 / FElapsed;
  }
  return true;
}

TTaskEncoder* AllocProcessTaskEncoder() { return new TProcessTaskEncoder; }
