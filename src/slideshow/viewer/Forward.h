#pragma once
// Classes of the show viewer library.

class TFrame3DPanel;
class TFrameShowViewer;
class TPlayAnimator;
