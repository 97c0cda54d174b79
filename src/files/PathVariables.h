#pragma once
// Stored paths to paths of this machine.
//
// Paths that projects, settings and resource files store may use '\' as
// delimiter, may be relative to the program's folder, and may begin with (or
// contain) path variables between percent signs such as "%APPDATA%" or
// "%TEMP%". The built-in variables are listed at GetEnvVariable; applications
// add their own with SetCustomEnv (names compare under case folding). Any
// other name is looked up in the process environment.
//
// The custom variables are defined at start-up and only read afterwards; the
// table takes no lock. At first use "%LIBPATH%" is defined as the folder
// "%QZROOT%\KivX\Common" when that folder exists.
//
// Positions in strings count from 1. Nothing here raises for file-system
// conditions: missing values give empty results.

#include <cstdint>
#include <span>

#include "base/Types.h"

// A fallback base folder for the icon utilities; "%QZROOT%\KivX\Main\".
extern String AltProductBase;

// ---- delimiters and roots ----
bool IsLastDelimiter(const String& Path);
// Path ends with '/' exactly when Delimiter is true; empty stays empty.
void CorrectLastDelim(String& Path, bool Delimiter);
// "/" and "//".
bool IsRootPath(const String& Path);
// '/' for an empty path or one beginning with '/', '\' otherwise.
char16_t RecognizePathDelimiter(const String& Path);
// Every '\' becomes '/'.
void RestPathDelimiters(String& Path);

// ---- relative paths ----
// Rel resolved against the folder Base: leading "../" groups climb folders of
// Base; a full Rel is returned as it is. Delim is the delimiter the stored
// paths use; other than '/', it is turned into '/' first. "./" is not
// special. With Base /a/b/c: ../x gives /a/b/x, ../ gives /a/b.
String RestoreAbsolutePath(const String& Base, const String& Rel, char16_t Delim);
// Against ProgramStartPath.
String RelativeToFullPath(const String& Rel, char16_t Delim);
// Against ProgramStartPath, or the current directory.
String RelativeToFullName(const String& Rel, bool FromProgramStart, char16_t Delim);

// ---- path variables ----
// Finds the next %NAME% of S from Pos (updated to just after it). With Search
// false only a variable at the very start counts. Name includes both percent
// signs, case-folded when FoldName. Without a closing '%' Pos becomes
// length + 1 and the result is false.
bool FindEnvVariable(const String& S, int32_t& Pos, String& Name, bool FoldName, bool Search);
// Replaces variables that have a value (a variable without value stays as
// text); with LeadingOnly only one at the very start. True when any was
// replaced. Inserted values are not scanned again.
bool ReplaceEnvVariables(String& S, bool LeadingOnly);
// The value of "%NAME%", ending with '/' exactly when WithDelimiter. A bare
// NAME is looked up as "%NAME%" and comes back without delimiter. Built in:
// %TEMP%, %TARGETOS% ("darwin"), %APPNAME%, %APPPATH%, %EXENAME%, %APPDATA%,
// %LOCALAPPDATA%, %PROGRAMDATA%, %SYSTEMROOT%; then custom variables; then
// the process environment.
String GetEnvVariable(const String& Name, bool WithDelimiter);
// Defines a custom variable; the name gets its percent signs when written
// without. With IsFolder the value is restored (RestorePath), loses one
// trailing '/', and is stored only when that folder exists. False for an
// empty name or a missing folder.
bool SetCustomEnv(const String& Name, const String& Value, bool IsFolder);
bool GetCustomEnv(const String& Name, String& Value);
// In place: delimiters, variables, then resolved against ProgramStartPath.
void RestPath(String& Path);
String RestorePath(const String& Path);

// ---- other ----
// Control characters become ' ', '\', ':' and '/' become Ch; returns the
// number replaced.
int32_t ReplaceIvalidFileNameChars(String& Name, char16_t Ch);
// True when Path is a folder with at least one subfolder (hidden ones, whose
// names begin with '.', only with IncludeHidden).
bool HasSubFolders(const String& Path, bool IncludeHidden);
// Copies up to min(Count, MaxIndex + 1, rest of S from Start) characters into
// Buffer (never past its end): 'a'..'z' upper-cased, 128 and above become
// Replacement. Returns the number copied.
int32_t UpperAsciiToBuffer(std::span<uint8_t> Buffer, int32_t MaxIndex, const String& S, int32_t Start,
                           int32_t Count, uint8_t Replacement);
