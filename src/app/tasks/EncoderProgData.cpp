#include "app/tasks/EncoderProgData.h"

#include "app/core/ProgramData.h"

String TEncoderProgData::BaseDir() { return Prog()->AppSupportFolder; }
String TEncoderProgData::RootAppData_CurVer() { return Prog()->DataFolder; }
String TEncoderProgData::KivRootResources() { return Prog()->ResourcesFolder; }

TProgDummy* AllocEncoderProgData() { return new TEncoderProgData; }
