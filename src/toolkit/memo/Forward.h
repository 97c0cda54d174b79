/*
 * Lets headers name the memo types by pointer without including one another.
 */
#pragma once
// The memo library's classes.

class TFrameMemo;
class TFrameMemoCaret;
class TFrameMultiline;
class TMemoUndo;
class TTextMemoInputClient;
class TTrasparent;
struct TMemoLine;
struct TMemoRun;
struct TMemoUndoItem;
