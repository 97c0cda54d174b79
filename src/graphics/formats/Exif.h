#pragma once
// A fixed set of EXIF values read from the first APP1 segment of a JPEG.
//
// The reader keeps what it found in public fields, partly as raw numbers and
// partly as display text (the texts are constants of this system, not
// translated). It reads only: nothing is ever written back.
//
// Finding the segment: the words at byte offsets 2, 4, ... 66 are compared
// with the marker FF E1, then the 2000 bytes from offset 68 are searched byte
// by byte; segment lengths are not followed. The TIFF header starts 10 bytes
// behind the marker (marker, length and the six-byte "Exif" signature, which
// is not checked). A first-directory count of 0 is read as 100 entries, up to
// the first entry with tag 0.
//
// Users create a reader, call ReadFromFile or ReadFromStream, read the fields
// they need and drop it. One thread at a time.

#include <cstdint>

#include "base/Types.h"

class TStream;
class TByteString;

class TExif {
public:
  TExif() { Init(); }

  // Clears every field: texts empty, numbers 0, flags false.
  void Init();
  // Reads the file when it exists; a missing file changes nothing. A file
  // that exists but cannot be opened raises the file layer's error.
  void ReadFromFile(const String& FileName);
  // Reads the stream from its beginning, whatever its position, and leaves
  // the position where reading ended. Never raises for bad data: what was
  // read before a fault stays. Stream is borrowed.
  void ReadFromStream(TStream* Stream);
  // With ExifFound: ISOSpeed as decimal text, "Auto" for 0. Without: empty.
  String GetIsoSpeedRating() const;

  String ImageDescription;        // 0x010E
  String Make;                    // 0x010F
  String Model;                   // 0x0110
  uint8_t Orientation;            // 0x0112, low byte
  String OrientationText;         // "Normal", "Rotated 90 right", ...
  String Copyright;               // 0x8298
  bool ExifFound;                 // an APP1 marker was found
  String DateTime;                // 0x0132
  String DateTimeOriginal;        // 0x9003
  String DateTimeDigitized;       // 0x9004
  String UserComment;             // 0x9286, "ASCII" code stripped
  String ExposureTime;            // 0x829A, "1/125 seconds"
  String FocalLength;             // 0x920A, "50/1 mm"
  String FNumber;                 // 0x829D, "2.8"
  String ShutterSpeed;            // 0x9201, "1/119 seconds"
  String Aperture;                // 0x9202, the stored APEX number
  String MaxAperture;             // 0x9205, the stored APEX number
  uint8_t ExposureProgram;        // 0x8822, low byte
  String ExposureProgramText;
  uint32_t ExifImageWidth;        // 0xA002
  uint32_t ExifImageHeight;       // 0xA003
  uint32_t XResolution;           // 0x011A, numerator
  uint32_t YResolution;           // 0x011B, numerator
  uint8_t MeteringMode;           // 0x9207, low byte
  String MeteringModeText;
  uint8_t LightSource;            // 0x9208, low byte
  String LightSourceText;
  uint8_t Flash;                  // 0x9209, low byte
  String FlashText;
  uint16_t ISOSpeed;              // 0x8827
  String Software;                // 0x0131
  String Artist;                  // 0x013B
  String CompressedBitsPerPixel;  // 0x9102
  uint32_t ExifOffset;            // 0x8769, the Exif directory from the TIFF header
  bool BigEndian;                 // the TIFF header says "MM"

  // The names of the coded values, as the fields above hold them.
  static String OrientationName(uint8_t Value);
  static String ExposureProgramName(uint32_t Value);
  static String MeteringModeName(uint32_t Value);
  static String LightSourceName(uint32_t Value);
  static String FlashName(uint32_t Value);
  // The display text of a shutter speed given as an APEX value:
  // "1/" + 2^v + " seconds" up to 16000, "1 seconds" from 65535 (a negative
  // value read unsigned lands there), empty between and for no value (NaN).
  static String ShutterSpeedText(float Apex);
  // A rational as decimal text with two decimals, one trailing "0" dropped
  // ("2.8", "4.0", "2.83"); empty for a zero denominator.
  static String DecimalRatioText(uint32_t Num, uint32_t Den);
  // A rational as a fraction, reduced to 1/(d/n) when n divides d; "0" for a
  // denominator of 1000000. Each part is written as a signed 32-bit number.
  static String FractionRatioText(uint32_t Num, uint32_t Den);
};

// The file list's EXIF date reader (the toolkit's FILELISTEXIFREADER): the
// original date-time text ("YYYY:MM:DD HH:MM:SS", tag 0x9003) of a JPEG
// file as UTF-8; false when the file has none (or no EXIF data, or is
// missing). Raises the file layer's error when the file exists but cannot
// be opened.
bool ReadExifDateTimeOriginal(const String& FileName, TByteString& DateTime);
