// The client's screen-capture service: the user cuts out a piece of the screen, which lands on
// the clipboard as a bitmap. A failure or a cancel answers an error and leaves the clipboard.
//
// The stand-in takes its answers from a test: a bitmap put on the clipboard (kCF_DIB), or a
// failure; without a queued answer the capture is cancelled.
#pragma once

#include "client/com/KWUnknown.h"
#include "client/pixora/KWPicture.h"

struct IKWScreenCaptureService : IUnknown {
  KW_DECLARE_IID("8E41B7C3-2F5A-4D06-9C18-A7E3D5B20C61");
  virtual HRESULT Capture(DWORD flags) = 0;

 protected:
  ~IKWScreenCaptureService() = default;
};

inline constexpr GUID SID_KWScreenCaptureService = KW_IID(IKWScreenCaptureService);

struct IKWScreenCaptureScript : IUnknown {
  KW_DECLARE_IID("8E41B7C3-2F5A-4D06-9C18-A7E3D5B20C62");
  // The next capture puts the bitmap on the clipboard.
  virtual void QueueCapture(const KWBitmap& bitmap) = 0;
  // The next capture fails with the result.
  virtual void QueueFailure(HRESULT result) = 0;
  virtual size_t Captures() = 0;

 protected:
  ~IKWScreenCaptureScript() = default;
};

HRESULT KWCreateScreenCaptureService(IKWScreenCaptureService** out);
