#pragma once
// Forward declarations of the project format library.

struct TBaseSlideTimes;
struct TGUIDStore;
class TDataTag;
class TKeyPointParser;
class TKIVFilePathParser;
