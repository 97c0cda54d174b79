#pragma once
// Forward declarations of the project model queries.

struct TVideoIniParams;
class TKivFileScanner;
class TKivSlideConverter;
class TObjectFilesScanner;
