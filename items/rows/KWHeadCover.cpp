/*
 * Loads the avatar cover texture on demand and keeps one copy per user in a singleton, which
 * releases them when it is destroyed.
 */
#include "items/rows/KWHeadCover.h"

#include <utility>

#include "core/base/KWModuleContext.h"
#include "items/base/KWControlHelpers.h"

namespace {

constexpr const char16_t* kCoverFile = u"sysres:Misc\\HeadCover.gft";

// The two covers, loaded on first use, a singleton of the module context.
struct HeadCovers {
  ~HeadCovers() {
    for (IPWTexture*& cover : covers)
      if (IPWTexture* gone = std::exchange(cover, nullptr)) gone->Release();
  }
  IPWTexture* covers[2] = {nullptr, nullptr};
};

}  // namespace

// The slot keeps the reference from creation and the pointer is returned without another one, so
// callers must not release it.
IPWTexture* GetHeadCover(KWHeadCoverUser user) {
  IPWTexture*& slot = CKWModuleContext::Singleton<HeadCovers>().covers[user];
  if (slot) return slot;
  IPWTexture* cover = nullptr;
  if (!CreateTextureObject(&cover) || !cover) return nullptr;
  // A failed load leaves the slot empty, so the next call tries again.
  if (FAILED(cover->LoadFromFile(kCoverFile))) {
    cover->Release();
    return nullptr;
  }
  slot = cover;
  return cover;
}

bool HasHeadCover(KWHeadCoverUser user) {
  // Find does not create the singleton, so asking has no side effect.
  const HeadCovers* covers = CKWModuleContext::Find<HeadCovers>();
  return covers && covers->covers[user] != nullptr;
}
