#pragma once
// Bitmap icons by name: dialog icons (error, warning, question,
// information) and file and folder icons.
//
// The icons are icon groups of the program's icon container
// (<resources>/Resources/icons.qzres, files/resources/ResourceContainer.h),
// one group per icon id with several PNG sizes. A replaceable TIconUtils
// maps dialog types, files and folders to icon ids and answers the images;
// the process-wide instance (IconUtils) is a TDefIconUtils made on first
// use. Every function answers nil for an icon it cannot find, never raises:
// callers then draw nothing.
//
// The container is read only from the program's resources folder
// (DEFICONSPATH, an absolute path; a relative one is refused, never
// resolved against the folder the program was started from), opened once
// on first need and not retried after a failure. Icons are asked for from
// the main thread and from thumbnail loader threads: making and replacing
// the instance, opening the container and reading its groups are
// serialised. Returned images belong to the caller.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "base/Types.h"

class TImage;
class TQzResSource;

// The default icon size in design pixels.
inline constexpr int32_t DEFICONSIZE = 32;
// The icon container's path. Empty (the default) means
// GetBundleResourcesDir() + "/Resources/icons.qzres"; the program sets it at
// start-up (SetDefIconsPath). Read once, when the container is first opened.
extern String DEFICONSPATH;
void SetDefIconsPath(const String& Path);

// A new image with red, green and blue inverted and alpha kept (an icon
// drawn for dark styles); Image is released. Image itself when it has no
// bitmap.
TImage* InvertIconImage(TImage* Image);

enum TDlgIconType : uint8_t { dit_None, dit_Error, dit_Warning, dit_Question, dit_Information, dit_File, dit_Folder };

struct TIconImage {
  TImage* Image = nullptr;  // a reference of the holder's
  TSize Size;               // the size at which the image is to be drawn
  // Size.cx / image width; 1.0 when Size.cx < 1, there is no image or its
  // width is below 1.
  double GetScale() const;
};

// The mapping of the base class answers nothing.
class TIconUtils : public TRefObject {
public:
  virtual String GetDlgIconID(TDlgIconType Typ);
  virtual String GetFileIconID(const String& FileName);
  virtual bool GetFolderIconID(const String& Folder, String& IconID);
  // Clears both; false.
  virtual bool GetFolderIconIDEx(const String& Folder, String& IconID, String& Caption);
  virtual String GetFileTypeIconID(const String& FileName);
  // A new image of the group IconID nearest to Width x Height, or nil.
  virtual TImage* GetIcon(const String& IconID, int32_t Width, int32_t Height);
};

// The icons of the program's icon container.
class TDefIconUtils : public TIconUtils {
public:
  String GetDlgIconID(TDlgIconType Typ) override;
  // "folder" for an existing folder, else "file".
  String GetFileIconID(const String& FileName) override;
  // "folder" for an empty path or an existing folder, else "file"; true.
  bool GetFolderIconID(const String& Folder, String& IconID) override;
  // As GetFolderIconID; Caption is left untouched.
  bool GetFolderIconIDEx(const String& Folder, String& IconID, String& Caption) override;
  String GetFileTypeIconID(const String& FileName) override;
  // The stored image nearest to the size; the "folder" icon recoloured
  // (SwapImageColors). Nil for an empty id, a missing group or when the
  // container cannot be opened.
  TImage* GetIcon(const String& IconID, int32_t Width, int32_t Height) override;

protected:
  void Dispose() override;

private:
  // Opens the container on the first call; nil when that failed.
  TQzResSource* NeedSource();
  TQzResSource* Source = nullptr;  // owned
  bool SourceTried = false;
};

// The process-wide icon utilities, a TDefIconUtils made on first call;
// nil once ReleaseIconUtils has run. Borrowed.
TIconUtils* IconUtils();
// Replaces the instance (taking over Utils, which may be nil), freeing the
// previous one.
void SetIconUtils(TIconUtils* Utils);
// Frees the instance for good at process end; IconUtils answers nil after.
void ReleaseIconUtils();

// IconUtils()->GetIcon with W < 1 read as DEFICONSIZE at the screen's pixels
// per inch and H < 1 as W; with Resize the result is exactly W x H (a
// bilinear resize of the nearest image). A new image, or nil.
TImage* GetIconByIconID(const String& IconID, bool Resize, int32_t Width, int32_t Height);
// Image (taken over) with the size to draw it at: Width and Height, each
// below 1 read as the image's own; (0, 0) for nil.
TIconImage IconImage(TImage* Image, int32_t Width, int32_t Height);
// The nearest stored size of IconID, to be drawn scaled to Width x Height.
TIconImage GetIconImage(const String& IconID, int32_t Width, int32_t Height);
// Exactly Width x Height; nil when either is below 1. The file icon falls
// back to the file type's icon.
TImage* GetFileIcon(const String& FileName, int32_t Width, int32_t Height);
TImage* GetFolderIcon(const String& Folder, int32_t Width, int32_t Height);
// Forwarders to the instance (empty or false without one).
String GetTypeIconID(const String& FileName);
String GetFileIconID(const String& FileName);
bool GetFolderIconID(const String& Folder, String& IconID);
bool GetFolderIconEx(const String& Folder, String& IconID, String& Caption);
// True when the utilities give a caption; otherwise Caption is the folder
// path's last component and the result false.
bool GetFolderCaption(const String& Folder, String& Caption);
// Image (taken over) replaced by a new image with red and blue exchanged
// and, where alpha is above 0, every colour channel scaled by 200 / 256. A
// nil image stays nil.
void SwapImageColors(TImage*& Image);
