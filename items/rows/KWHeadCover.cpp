#include "items/rows/KWHeadCover.h"

#include "client/relay/Relay.h"
#include "items/base/KWControlHelpers.h"
#include "items/base/UiEventIds.h"

namespace {

constexpr const char16_t* kCoverFile = u"sysres:Misc\\HeadCover.gft";

IPWTexture* g_covers[2] = {nullptr, nullptr};

void ReleaseCover(void* context) {
  auto user = static_cast<KWHeadCoverUser>(reinterpret_cast<intptr_t>(context));
  IPWTexture* gone = g_covers[user];
  g_covers[user] = nullptr;
  if (gone) gone->Release();
}

}  // namespace

IPWTexture* GetHeadCover(KWHeadCoverUser user) {
  if (g_covers[user]) return g_covers[user];
  IPWTexture* cover = nullptr;
  if (!CreateTextureObject(&cover) || !cover) return nullptr;
  if (FAILED(cover->LoadFromFile(kCoverFile))) {
    cover->Release();
    return nullptr;
  }
  g_covers[user] = cover;
  Util::Misc::AddToDeadQueue(kUiDeadQueuePriority, &ReleaseCover,
                             reinterpret_cast<void*>(static_cast<intptr_t>(user)));
  return cover;
}

bool HasHeadCover(KWHeadCoverUser user) { return g_covers[user] != nullptr; }
