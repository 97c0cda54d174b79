/*
 * Answers the engine's folder questions from the fields of Prog(), read anew at each call so that
 * nothing is cached here, and sets the render path modifiers from two of the same folders.
 */
#include "app/tasks/EncoderProgData.h"

#include "app/core/ProgramData.h"
#include "project/model/RenderPathModifiers.h"

String TEncoderProgData::BaseDir() { return Prog()->AppSupportFolder; }
String TEncoderProgData::RootAppData_CurVer() { return Prog()->DataFolder; }
String TEncoderProgData::KivRootResources() { return Prog()->ResourcesFolder; }

void TEncoderProgData::InitPathModifiersForVideo(TIniFile* Ini) {
  SetRenderPathModifiers(DefaultRenderResourceFolders(Prog()->AppSupportFolder, Prog()->ResourcesFolder), Ini,
                         String());
}

TProgDummy* AllocEncoderProgData() { return new TEncoderProgData; }
