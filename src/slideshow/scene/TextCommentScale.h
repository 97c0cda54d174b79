#pragma once
// Keeping a text comment's size on screen when its wording changes: the
// scales of the comment's keyframes are multiplied by the ratio of the new
// text's height to the old one's, both laid out in the comment's font
// ("FontName", "FontStyle") with its "LineSpacing".

class TIniList;
class TStringList;

// Comment: the comment's INI object; NewLines: its new text. The keyframes'
// "ScaleX" and "ScaleY" (100 when missing, then written) are rescaled.
// Nothing changes when the old text has no height (no finite ratio).
void ScaleTextComment(TIniList* Comment, TStringList* NewLines);
// The same for a comment replaced by NewComment: each text is laid out in
// its own comment's font and line spacing, the texts taken as stored; the
// keyframes of NewComment are rescaled.
void ScaleTextCommentEx(TIniList* OldComment, TIniList* NewComment);
