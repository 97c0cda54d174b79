#pragma once
// Forward declarations of the INI tree and text library.

class TTextWriter;
class TTextSaver;
class TStreamTextSaver;
class TBytesTextSaver;
class TValueTextSaver;
class TIniItem;
class TIniList;
class TIniObject;
class TIniSection;
class TIniFile;
class TObjectList;
class TSectionList;
class TPresetStore;
struct TIniParserParams;
struct TText;
