#pragma once
// Renaming an entry of the file list in place: an edit over the entry's
// caption (thumbnails) or name cell (rows) holding the name without its
// extension; Return renames keeping the extension, Escape keeps the old
// name, losing the focus accepts. The new text must be a plain name: a text
// holding "/", an empty text, "." or ".." is refused with a message, so a
// rename never moves a file elsewhere or leaves it named by its bare
// extension.
#include "base/Types.h"

// The message a refused rename text gets; empty for a plain name.
String GetRenameRefusal(const String& Text);
// The path Path gets when renamed to Text: the same folder, the new name and
// the old extension (none for a folder, whose path may end in "/").
String GetRenamedPath(const String& Path, const String& Text, bool IsFolder);
// The edit's text for Path: the name without its extension; a folder's name.
String GetRenameEditText(const String& Path, bool IsFolder);
// Path without its trailing delimiters ("/" kept).
String StripRenameDelimiter(const String& Path);
