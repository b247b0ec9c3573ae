// IGraphics: the panel's graphics object. It owns the control list (indices are fixed by the
// panel), hands parameter values to the controls bound to them, dispatches the mouse, and
// redraws the dirty area at each tick. IGraphicsLice adds the frame (one raster surface), the
// image cache and the bitmap drawing; IGraphicsMac adds text, the address opener, the value
// prompt and the editor view. A plain IGraphics draws nothing (headless probes in tests).
//
// Threads: the mouse calls, Tick and the window calls run on one GUI thread. Other threads
// reach controls only through their atomic value and flag operations (SetParameterFromPlug,
// SetValueFromPlug, SetDirty(false), Hide). The graphics object holds no lock of its own while
// it calls a control: handlers take the plug-in mutex, and threads holding that mutex write to
// controls.
#pragma once

#include <string>

#include "au/AUView.h"
#include "iplug/IControl.h"
#include "iplug/IGraphicsStructs.h"
#include "wdl/ptrlist.h"
#include "wdl/wdlstring.h"

class IGraphicsView;
class IParam;
class IPlugBase;
struct IMidiMsg;

class IGraphics
{
public:
  static constexpr int kDefaultFPS = 24;

  // A frame rate below 1 selects the default of 24 redraws a second.
  IGraphics(IPlugBase* plug, int width, int height, int fps = 0);
  virtual ~IGraphics();
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  // ---- building the panel (constructing thread) ------------------------------------------------
  // Loads an image of the given frame count; a plain graphics object has no images and returns
  // an empty bitmap.
  virtual IBitmap LoadIBitmap(int id, const char* name, int nStates = 1);
  // Loads the image with one frame and inserts at index 0 an IBitmapControl at (0, 0) with no
  // parameter and the opaque blend.
  void AttachBackground(int id, const char* name);
  // Appends the control and takes ownership; returns its index.
  int AttachControl(IControl* control);
  IControl* GetControl(int index) const { return mControls.Get(index); }
  int GetNControls() const { return mControls.GetSize(); }
  WDL_PtrList<IControl>* GetControls() { return &mControls; }

  // ---- values from the plug-in (any thread) ------------------------------------------------------
  // Gives a parameter's value (converted through the parameter when not normalised) to every
  // control bound to it.
  void SetParameterFromPlug(int paramIdx, double value, bool normalized);
  void SetAllControlsDirty();

  // ---- drawing, called by the controls' Draw (GUI thread) --------------------------------------
  // Frame `state` (from 1) of the image into the rectangle; its source rows start at
  // int(H x (state - 1) / N + 0.5), at row 0 for state 1 or a one-frame image.
  bool DrawBitmap(IBitmap* bitmap, IRECT* dest, int state, const IChannelBlend* blend);
  // The part of the image from (srcX, srcY) into the rectangle, clipped to the image and to
  // the area being redrawn. False when nothing could be drawn (no image, no raster).
  virtual bool DrawBitmap(IBitmap* bitmap, IRECT* dest, int srcX, int srcY, const IChannelBlend* blend);
  virtual bool DrawIText(IText* text, char* str, IRECT* dest);
  // Hands an address to the system's browser.
  virtual bool OpenURL(const char* url, const char* windowTitle = nullptr, const char* confirmText = nullptr,
                       const char* errorText = nullptr);
  // The typed-value box; shows nothing on this platform.
  virtual void PromptUserInput(IControl* control, IParam* param);

  // ---- the redraw tick (GUI thread) ----------------------------------------------------------------
  // Takes every control's dirty mark (hidden ones included) and unites the areas they paint;
  // when there are any, draws every visible control whose area meets the union in list order,
  // then marks every control clean. Returns whether it drew; *area gets the area drawn.
  // A control paints its drawing rectangle and the lines of the texts it has drawn, which may
  // reach past it (a readout's descenders hang below its slider's rectangle): the redraw takes
  // those lines in with the control, so a text that changes leaves none of its pixels behind.
  bool Tick(IRECT* area = nullptr);

  // ---- the mouse (GUI thread), in panel pixels ------------------------------------------------------
  void OnMouseDown(int x, int y, IMouseMod* mod);
  void OnMouseUp(int x, int y, IMouseMod* mod);
  // Only while a control holds the mouse, and only when the position changed.
  bool OnMouseDrag(int x, int y, IMouseMod* mod);
  // A further press of a double click.
  void OnMouseDblClick(int x, int y, IMouseMod* mod);
  void OnMouseWheel(int x, int y, IMouseMod* mod, int d);
  // The index of the control the mouse search finds at (x, y), -1 for none. Runs the virtual
  // IsHit of the controls it passes, with their side effects.
  int FindControl(int x, int y);
  int CapturedControl() const { return mMouseCapture; }

  // ---- the editor view (GUI thread) -----------------------------------------------------------------
  // Opens the editor view inside the parent (null: a view of its own); returns the view, an
  // AUView* (always the same one: this object owns it and deletes it with itself).
  virtual void* OpenWindow(void* parentView);
  // Closes the view; a press still held is ended first, as a release where it was last.
  virtual void CloseWindow();
  bool WindowIsOpen() const { return mWindowOpen; }
  // The frame the view shows; empty without a raster.
  virtual AUViewFrame GetFrame() const { return AUViewFrame{nullptr, 0, 0, 0}; }

  // ---- a watching host or tool ---------------------------------------------------------------------
  void SetObserver(AUViewObserver* observer) { mObserver = observer; }
  // Whether the view is shown in a window on a desktop (set by the window backend through the
  // view); only then may an address reach the desktop's browser.
  void SetOnDisplay(bool onDisplay) { mOnDisplay.store(onDisplay); }
  bool OnDisplay() const { return mOnDisplay.load(); }
  // The panel reports here the MIDI it sends to the instrument (keyboard, panic).
  void ReportPanelMidi(const IMidiMsg& msg);

  void SetBundleID(const char* bundleID) { mBundleID.Set(bundleID); }
  const char* GetBundleID() const { return mBundleID.Get(); }
  IPlugBase* GetPlug() const { return mPlug; }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  int FPS() const { return mFPS; }

protected:
  // The redraw's frame hooks: the raster layer clips to the area and flushes after.
  virtual void BeginRedraw(const IRECT& /*area*/) {}
  virtual void EndRedraw() {}
  // DrawIText tells here the line box a text is clipped to; it belongs to the control being
  // drawn (nothing is kept for a text drawn outside a redraw).
  void NoteTextLine(const IRECT& line);
  AUViewObserver* Observer() const { return mObserver; }

  IPlugBase* mPlug;
  int mWidth, mHeight, mFPS;
  bool mWindowOpen = false;
  WDL_String mBundleID;
  WDL_PtrList<IControl> mControls;

private:
  void ReleaseCapture();
  // Draws every visible control whose painted area meets the area, in list order.
  void RedrawArea(const IRECT& area);
  void BeginGesture(IControl* control);
  void EndGesture(IControl* control);

  // The mouse's state, GUI thread only.
  int mMouseCapture = -1;
  int mMouseX = 0, mMouseY = 0;
  int mGestureParam = -1;            // the parameter whose begin the host was told
  IControl* mGestureCtrl = nullptr;  // the control that received that begin
  AUViewObserver* mObserver = nullptr;
  std::atomic<bool> mOnDisplay{false};
  IGraphicsView* mView = nullptr;  // made at the first opening
  // The drawing side, GUI thread only: the control whose Draw runs, and what a redraw's texts
  // added to the controls' painted areas.
  IControl* mDrawing = nullptr;
  IRECT mNewTextLines;
};

// The raster layer: one premultiplied ARGB32 surface the size of the panel is the frame, read
// by the editor view, the window backend and the snapshot tool alike.
class IGraphicsLice : public IGraphics
{
public:
  IGraphicsLice(IPlugBase* plug, int width, int height, int fps = 0);
  ~IGraphicsLice() override;

  // From the process-wide cache by resource number; an image not cached yet is looked up by
  // the name's base name and extension ("png" or "jpg", any case) among the resources of the
  // bundle whose identifier this object holds. A missing or undecodable image gives an empty
  // bitmap (no size, never drawn) and is listed in MissingImages; the caller's frame count is
  // kept. Any thread.
  IBitmap LoadIBitmap(int id, const char* name, int nStates = 1) override;
  // The images this object could not load, with the reasons; empty when all loaded.
  const std::string& MissingImages() const { return mMissingImages; }
  // Tells on stderr, in one message, which images are missing, then opens the view.
  void* OpenWindow(void* parentView) override;
  AUViewFrame GetFrame() const override;
  using IGraphics::DrawBitmap;
  bool DrawBitmap(IBitmap* bitmap, IRECT* dest, int srcX, int srcY, const IChannelBlend* blend) override;

  // The frame: premultiplied ARGB32 in native byte order, Height() rows of FrameStride() bytes.
  const unsigned char* FrameData() const;
  int FrameStride() const;
  // The frame as a cairo surface (cairo_surface_t*), for the window backend.
  void* FrameSurface() const { return mSurface; }
  // Writes the frame to a PNG file; false when it cannot be written.
  bool WriteFramePNG(const char* path) const;

protected:
  void BeginRedraw(const IRECT& area) override;
  void EndRedraw() override;
  void* Context() const { return mContext; }  // cairo_t* of the frame, clipped while redrawing

private:
  void* mSurface = nullptr;  // cairo_surface_t*
  void* mContext = nullptr;  // cairo_t*
  std::string mMissingImages;
};

// The platform layer: text, the browser, the value prompt, the editor view.
class IGraphicsMac : public IGraphicsLice
{
public:
  using IGraphicsLice::IGraphicsLice;

  // The text in the style's font ("Arial" when none is given) at int(0.75 x mSize) points in
  // mColor, aligned in the rectangle by mAlign, antialiased above 11 points, with the top of
  // its line at the rectangle's top + int(points / 4) + 6. It is clipped to its line: the
  // rectangle's columns, from the line's top to the lowest of its descent and its glyphs (the
  // line may reach below the rectangle; the redraw takes it in with the control drawing it).
  bool DrawIText(IText* text, char* str, IRECT* dest) override;
  // Only a plain https address is accepted. It is recorded and told to the observer; once a
  // window backend has put the view on a display (SetOnDisplay), the desktop's opener is started
  // for it as well, without a shell and without waiting.
  bool OpenURL(const char* url, const char* windowTitle = nullptr, const char* confirmText = nullptr,
               const char* errorText = nullptr) override;
  // Shows nothing; the observer is told which parameter was asked for.
  void PromptUserInput(IControl* control, IParam* param) override;
  const char* LastURL() const { return mLastURL.Get(); }

private:
  WDL_String mLastURL;
};
