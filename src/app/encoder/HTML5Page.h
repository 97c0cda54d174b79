#pragma once
// The web page an HTML5 job (output type 4) writes beside its video: the
// template "videohtml.ini" of the resources folder expanded with the job's
// values and sections, saved under the video's name with the extension
// "html", and the page's video element kept as a snippet for the user to
// copy.
//
// Values: "name" (the video's file name without extension), "FileName"
// (with it), "FileURL" (the file name as a relative URL: its bytes
// percent-encoded but for letters, digits and "-._~", so "#", "?", "%" or
// ":" in a name still lead to the video), "value_w" and "value_h" (the
// page's video size, fields 3 and 4), "res_w" and "res_h" (the frame size);
// all others are empty. Every value is HTML-escaped, so a file name cannot
// inject markup. The page is written under a temporary name beside it and
// renamed over the page once complete (a link at either name is replaced,
// never followed). Sections:
// "if_cont", "if_auto" and "if_loop" follow flag bits 7, 8 and 9; all
// others are false. Main thread.

#include "base/RefObject.h"
#include "base/Types.h"
#include "media/encode/EncoderParams.h"

class TMustacheParser;

// A file name as a relative URL: every byte of its system form but ASCII
// letters, digits and "-._~" written as "%" and two upper-case hexadecimal
// digits.
String FileNameURL(const String& Name);

class THTML5Page : public TRefObject {
public:
  // Settings: the finished job's; Output: its video.
  THTML5Page(const TEncoderJobSettings& Settings, const String& Output);

  // The value callback (names compared exactly), escaped.
  String OnGetName(TMustacheParser* Parser, const String& Name);
  // The section callback.
  bool OnGetSection(TMustacheParser* Parser, const String& Name);

  // Expands TemplateFile (a missing or unreadable template expands as
  // empty) and saves the page; true when the page was written. Afterwards
  // Text() is the expanded page and Snippet() its first video element.
  bool Create(const String& TemplateFile);

  const String& Text() const { return FText; }
  const String& Snippet() const { return FSnippet; }
  const String& PageFile() const { return FPageFile; }

private:
  TEncoderJobSettings FSettings;
  String FOutput;
  String FPageFile;
  String FText;
  String FSnippet;
};

// The page of the video Output is HTML5PageFile(Output)
// (app/core/EncoderParamStr.h).
// From the first "<video" through the first "</video>" after it; empty when
// Text has no such element.
String HTML5VideoSnippet(const String& Text);
// The template in the program's resources folder.
String HTML5TemplateFile();
