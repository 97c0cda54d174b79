#pragma once
// The preset the property panel's tests build rows from, written into a
// scratch folder as "preset.xml" and read as the program reads one.

#include <fstream>
#include <string>

#include "TempFolder.h"
#include "app/presets/VideoPreset.h"
#include "base/RefObject.h"
#include "base/UTF8.h"

// One property of each kind, a choice whose option holds a further choice,
// a check box whose checked state holds a row, and a group of tied times
// with a trim bar.
inline constexpr const char* CPanelPresetXML = R"(<?xml version="1.0" encoding="utf-8"?>
<template name="Panel">
  <body>
    <properties>
      <prop guid="Title" subtype="edit" caption="Title text" default="Hello" multiselect="No"/>
      <prop guid="Speed" subtype="function" caption="Speed" a="0" b="10" dec="1" measure="times" default="2"/>
      <prop guid="Look" subtype="enum" caption="Look" default="Plain" isheader="0">
        <prop guid="Plain" caption="Plain"/>
        <prop guid="Framed" caption="Framed">
          <prop guid="Width" subtype="edit" caption="Frame width" default="4"/>
          <prop guid="Style" subtype="enum" caption="Style" default="Thin" isheader="0">
            <prop guid="Thin" caption="Thin"/>
            <prop guid="Double" caption="Double">
              <prop guid="Gap" subtype="edit" caption="Gap" default="1"/>
            </prop>
          </prop>
        </prop>
      </prop>
      <prop guid="Logo" subtype="opendialog" caption="Logo file" filemask="*.png"/>
      <prop guid="Back" subtype="color" caption="Background" default="0,0,255,255" global="Yes"/>
      <prop guid="Fade" subtype="checkbox" caption="Fade in" default="No" multiselect="No">
        <prop guid="NoFade" caption="Off"/>
        <prop guid="YesFade" caption="On">
          <prop guid="FadeTime" subtype="edit" caption="Fade length" default="500"/>
        </prop>
      </prop>
      <prop guid="Resolution" subtype="Resolution" caption="Resolution" global="Yes"/>
      <prop guid="Cut" caption="Cut" calc="Length">
        <prop guid="Start" subtype="time" caption="Start"/>
        <prop guid="Length" subtype="time" caption="Length" a="Start" b="End"/>
        <prop guid="End" subtype="time" caption="End"/>
        <prop guid="trim" subtype="trim" start="Start" duration="Length" last="End"/>
      </prop>
      <prop guid="Odd" subtype="slider" caption="Unknown kind"/>
    </properties>
  </body>
</template>
)";

inline TRef<TKIVVideoPreset> LoadPanelTestPreset(const TTempFolder& Folder) {
  const std::string Path = Folder.SysPath() + "/preset.xml";
  std::ofstream(Path, std::ios::binary) << CPanelPresetXML;
  return TRef<TKIVVideoPreset>::Adopt(AllocXMLPreset(SysPathToString(Path)));
}
