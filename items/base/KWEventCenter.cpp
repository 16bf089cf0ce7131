#include "items/base/KWEventCenter.h"

#include "core/base/KWModuleContext.h"

CKWEventCenter* CKWEventCenter::GetInstance() { return &CKWModuleContext::Singleton<CKWEventCenter>(); }

void CKWEventCenter::Reset() { CKWModuleContext::Drop<CKWEventCenter>(); }

HRESULT CKWEventCenter::Subscribe(DWORD key, IKWEventHandler* handler) {
  if (handler) handlers_[key].emplace_back(handler);
  return S_OK;
}

HRESULT CKWEventCenter::RemoveKey(DWORD key) {
  auto it = handlers_.find(key);
  if (it == handlers_.end()) return S_OK;
  // Released after the map no longer names them: a handler's release may reach the centre.
  std::vector<CKWComPtr<IKWEventHandler>> gone;
  gone.swap(it->second);
  handlers_.erase(it);
  return S_OK;
}

HRESULT CKWEventCenter::Fire(DWORD key, DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) {
  auto it = handlers_.find(key);
  if (it == handlers_.end()) return S_OK;
  // A copy holds every handler for its call, whatever the handlers do to the list.
  std::vector<CKWComPtr<IKWEventHandler>> calls = it->second;
  for (auto& handler : calls) handler->OnEvent(eventId, p2, p3 ? p3 : u"", data);
  return S_OK;
}

size_t CKWEventCenter::HandlerCount(DWORD key) const {
  auto it = handlers_.find(key);
  return it == handlers_.end() ? 0 : it->second.size();
}
