// The status strip of a collection window: the priority queue that shows one control at a time
// (the one of the highest priority), the factory that makes and updates the controls from a
// parameter tree (StatusCtrlKinds.h names its keys), and the three controls of the voice item,
// the download and the pushed tip. The framework's object factory makes the queue and the
// controls under these interfaces' ids.
#pragma once

#include "client/basalt/KWData.h"
#include "client/pw/IPWElement.h"

struct IKWStatusCtrlFactory : IUnknown {
  KW_DECLARE_IID("2E6B7C10-4A3D-4B9E-8F21-5C0D7E9A5301");
  // A control of the kind "eCtrlType" names, created hidden under the parent, counted. S_OK with
  // no control for a kind the factory does not make.
  virtual HRESULT CreateCtrl(IPWFrame* parent, IKWData* params, IPWFrame** control) = 0;
  // The fields of an existing control of that kind; E_FAIL for a control of another kind.
  virtual HRESULT UpdateCtrl(IPWFrame* control, IKWData* params) = 0;

 protected:
  ~IKWStatusCtrlFactory() = default;
};

struct IKWUIShowPriorityQue : IUnknown {
  KW_DECLARE_IID("2E6B7C10-4A3D-4B9E-8F21-5C0D7E9A5302");
  virtual HRESULT SetFrame(IPWFrame* frame) = 0;
  virtual HRESULT SetFactory(IKWStatusCtrlFactory* factory) = 0;
  // Files a new control under a priority no other control holds; the control pointer comes back
  // without a reference (the strip owns it).
  virtual HRESULT Add(IKWData* params, int priority, IPWFrame** control) = 0;
  // S_OK and nothing for a control the queue does not hold.
  virtual HRESULT Update(IPWFrame* control, IKWData* params) = 0;
  // Closes the control and shows the next one; always S_OK.
  virtual HRESULT Remove(IPWFrame* control) = 0;

 protected:
  ~IKWUIShowPriorityQue() = default;
};

// Every control is built by Create under the strip; a part missing from its skin is skipped by
// the setters.
struct IKWFileDownLoadStatusCtrl : IPWFrame {
  KW_DECLARE_IID("2E6B7C10-4A3D-4B9E-8F21-5C0D7E9A5303");
  // Reads the click callback "iCallbackPtr" from the parameters.
  virtual HRESULT Create(IPWFrame* parent, IKWData* params) = 0;
  virtual HRESULT SetItemId(DWORD itemId) = 0;
  virtual HRESULT SetImage(const char16_t* image) = 0;
  virtual HRESULT SetFileName(const char16_t* name) = 0;

 protected:
  ~IKWFileDownLoadStatusCtrl() = default;
};

struct IKWMusicPlayStatusCtrl : IPWFrame {
  KW_DECLARE_IID("2E6B7C10-4A3D-4B9E-8F21-5C0D7E9A5304");
  virtual HRESULT Create(IPWFrame* parent, IKWData* params) = 0;
  virtual HRESULT SetItemId(DWORD itemId) = 0;
  virtual HRESULT SetImage(const char16_t* image) = 0;
  virtual HRESULT SetPlayState(const char16_t* state) = 0;
  virtual HRESULT SetSongName(const char16_t* name) = 0;

 protected:
  ~IKWMusicPlayStatusCtrl() = default;
};

struct IKWServerPushTipStatusCtrl : IPWFrame {
  KW_DECLARE_IID("2E6B7C10-4A3D-4B9E-8F21-5C0D7E9A5305");
  // Reads the pushed tip's id "dwID" from the parameters.
  virtual HRESULT Create(IPWFrame* parent, IKWData* params) = 0;
  virtual HRESULT SetImage(const char16_t* image) = 0;
  // The tip's text is the frame's text (IPWFrame::SetText): it goes to the text part.
  virtual HRESULT SetJumpText(const char16_t* text) = 0;
  virtual HRESULT SetUrl(const char16_t* url) = 0;

 protected:
  ~IKWServerPushTipStatusCtrl() = default;
};
