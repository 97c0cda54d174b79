#pragma once
// Forward declarations of the streams, files and folders library.

class TStream;
class TMemoryStream;
class TStringStream;
class TFileStream;
class TFileInfo;
class TMaskPart;
class TSingleFileMask;
class TCompoundFileMask;
struct TFileParams;
