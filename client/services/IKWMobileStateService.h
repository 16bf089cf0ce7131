// The client's mobile-client service: it asks the server about the user's mobile client and
// answers later, on the UI loop, with the code -2 and a tree whose "dwVelaVerStat" tells the
// state (0 current, 1 none installed, 2 old); it also passes requests on to the mobile client
// (6: push the mobile client's update).
//
// The stand-in keeps the callbacks it was handed until the host or a test answers them.
#pragma once

#include <vector>

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"
#include "client/services/IKWCallback.h"

inline constexpr int kKWMobileAnswerDone = -2;
inline constexpr DWORD kKWMobileStateCurrent = 0;
inline constexpr DWORD kKWMobileStateNone = 1;
inline constexpr DWORD kKWMobileStateOld = 2;
inline constexpr DWORD kKWMobileRequestPushUpdate = 6;

struct IKWMobileStateService : IUnknown {
  KW_DECLARE_IID("7A2F3B40-5C1D-4E9A-8B21-3D4C5E6F7A33");
  // Asks for the state of the user's mobile client; the answer goes to the callback.
  virtual HRESULT QueryMobileState(IKWCallback* callback) = 0;
  // Hands a request to the mobile client.
  virtual HRESULT SendMobileRequest(DWORD request, IKWCallback* callback) = 0;

 protected:
  ~IKWMobileStateService() = default;
};

inline constexpr GUID SID_KWMobileStateService = KW_IID(IKWMobileStateService);

// What a test does with the stand-in.
struct IKWMobileStateScript : IUnknown {
  KW_DECLARE_IID("7A2F3B40-5C1D-4E9A-8B21-3D4C5E6F7A34");
  // Answers every pending state query with (code, data) and forgets them; the number answered.
  virtual size_t AnswerStateQueries(int code, IKWData* data) = 0;
  virtual size_t PendingStateQueries() = 0;
  // The requests sent so far, in order.
  virtual std::vector<DWORD> SentRequests() = 0;

 protected:
  ~IKWMobileStateScript() = default;
};

HRESULT KWCreateMobileStateService(IKWMobileStateService** out);
