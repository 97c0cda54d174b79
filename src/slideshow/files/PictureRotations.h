#pragma once
// How a picture file is turned when it is loaded: a rotation the user chose
// (kept per folder in "NorvaneFolderInfo2.ini" beside the pictures, the older
// "NorvaneFolderInfo.ini" read when it is missing) wins; otherwise a JPEG's
// EXIF orientation or a HEIF file's "irot" rotation. Installed into image
// loading as the real file accessor's load filter and the default load
// filter: quarter turns swap the reported width and height.
//
// Mirrored orientations (2, 4, 5, 7) load as stored. One process-wide lock
// serialises every read and write of the folder files.

#include <cstdint>

#include "base/Types.h"
#include "graphics/images/BitmapStore.h"

class TFileAccessor;

enum TCopyOrientation : uint8_t { co_Original = 1, co_Rotate180 = 3, co_RotateCW90 = 6, co_RotateCCW90 = 8 };

bool IsJpegFN(const String& FileName);
bool IsPictureFN(const String& FileName);
// The orientation to apply and, in Code, the code found (a manual code such
// as 2 is reported but applies nothing).
TCopyOrientation IsRotatedPicture(const String& FileName, int32_t& Code);
// Stores a manual rotation for an existing picture.
void WritePictureRotationInfo(const String& FileName, int32_t Code);
// The section of a picture in its folder file: the file name in lower case,
// "[" and "]" written "<" and ">".
String RotationSectionName(const String& FileName);

// The load filters: the turn for the file, width and height swapped for
// quarter turns; nil when none applies. The program does not repair alpha
// (see LoadRotationFilter): both answer the turn alone.
TBitmapFilter OnLoadRotation(TImageParams& Params);
TBitmapFilter OnLoadRotation_NoAlphaCorrect(TImageParams& Params);
// The filter OnLoadRotation chooses when CorrectAlpha says whether the alpha
// repair is on: the turn, followed by the repair for a picture stored with
// straight alpha (not premultiplied) whose name does not end ".qzgfx"; the
// repair alone for an unturned one.
TBitmapFilter LoadRotationFilter(TImageParams& Params, bool CorrectAlpha);
// The alpha repair: every fully transparent pixel of a straight-alpha level
// takes the colour of the visible pixels near it (it stays transparent). A
// level that is not an owned PF_BGRA8 TSysBitmap is copied into one first.
// Levels without alpha or premultiplied stay as they are.
void CorrectAlphaFilter(TBitmapStore* Store, TMipLevelResult& Res);
void SetRotationCallback(TFileAccessor* Accessor);
// Start-up: the real file accessor and DEFLOADFILTER get the rotation filter.
void InstallPictureRotations();
